// The demo report from layout to PDF, with no display: printed directly,
// and written as an archive that the conversion library turns into a PDF
// in a plain C caller's process. Both PDFs must hold the same pages.

#include "reports/tests/DemoReport.h"
#include "reports/uReportArchive.h"
#include "reports/uReportPrinter.h"

#include "qtplatform/tests/QtTestApplication.h"
#include "testing/uTestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRectF>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace reports;

QString OutputOf(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ' '
                                     << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString Q(const fs::path &path)
{
    return QString::fromStdString(path.string());
}

// The text of one page, or of all pages (page 0), in reading order.
QString TextOf(const fs::path &pdf, int page = 0)
{
    QStringList arguments{"-layout"};
    if (page > 0)
        arguments << "-f" << QString::number(page) << "-l" << QString::number(page);
    return OutputOf("pdftotext", arguments << Q(pdf) << "-");
}

// The index of the first line holding the text; -1 when none does.
template <class TText> qsizetype LineOf(const QStringList &lines, const TText &pattern)
{
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].contains(pattern))
            return i;
    return -1;
}

// The words of one page with their boxes, in points from the page's top.
struct TWord {
    QString Text;
    QRectF Box;
};

std::vector<TWord> WordsOf(const fs::path &pdf, int page)
{
    static const QRegularExpression word(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>");
    std::vector<TWord> words;
    const QString number = QString::number(page);
    for (const QRegularExpressionMatch &match :
         word.globalMatch(OutputOf("pdftotext", {"-bbox", "-f", number, "-l", number, Q(pdf), "-"}))) {
        const QPointF topLeft(match.captured(1).toDouble(), match.captured(2).toDouble());
        const QPointF bottomRight(match.captured(3).toDouble(), match.captured(4).toDouble());
        words.push_back({match.captured(5), QRectF(topLeft, bottomRight)});
    }
    return words;
}

// The box of the first word of that text on the page; an empty box for none.
QRectF BoxOf(const std::vector<TWord> &words, const QString &text)
{
    for (const TWord &word : words)
        if (word.Text == text)
            return word.Box;
    return {};
}

int PageCountOf(const fs::path &pdf)
{
    const QRegularExpressionMatch match =
        QRegularExpression("Pages:\\s+(\\d+)\\n").match(OutputOf("pdfinfo", {Q(pdf)}));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The first page holding the text, 0 for none.
int PageWith(const fs::path &pdf, const QString &text)
{
    for (int page = 1; page <= PageCountOf(pdf); ++page)
        if (TextOf(pdf, page).contains(text))
            return page;
    return 0;
}

class ReportEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Folder = new TTempFolder;
        fs::create_directories(Bin());
        fs::create_directories(Archives());
        fs::copy_file(TOBRELLE_LIBRARY, Bin() / "libTobrelle.so");
        fs::copy_file(TOBRELLE_CONVERT, Bin() / "tobrelle_convert");

        TDemoReport demo;
        const TRecordedReport recorded = Record(demo.Document());
        PrintToPdf(recorded, Q(Direct()));
        WriteReportArchive(recorded, Archive().string());

        // The C caller, with no display and no Qt platform named.
        QProcess convert;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(name);
        convert.setProcessEnvironment(environment);
        convert.start(Q(Bin() / "tobrelle_convert"), {Q(Bin() / "libTobrelle.so"), Q(Archive())});
        ASSERT_TRUE(convert.waitForFinished(120000));
        ConvertExit = convert.exitCode();
        ConvertOut = convert.readAllStandardOutput().toStdString();
        ConvertErr = convert.readAllStandardError().toStdString();

        // To look at the pages: VELTO_REPORT_DEMO_OUTPUT names a folder that
        // gets a copy of the archive and of both PDFs.
        if (const char *output = std::getenv("VELTO_REPORT_DEMO_OUTPUT")) {
            fs::create_directories(output);
            for (const fs::path &file : {Archive(), Direct(), Converted()})
                if (fs::exists(file))
                    fs::copy_file(file, fs::path(output) / file.filename(), fs::copy_options::overwrite_existing);
        }
    }

    static void TearDownTestSuite()
    {
        delete Folder;
        Folder = nullptr;
    }

    static fs::path Bin() { return *Folder / "bin"; }
    static fs::path Archives() { return *Folder / "archives"; }
    static fs::path Archive() { return Archives() / "Demo Report.raf"; }
    static fs::path Converted() { return Archives() / "Demo Report.PDF"; }
    static fs::path Direct() { return *Folder / "Demo direct.pdf"; }

    static inline TTempFolder *Folder = nullptr;
    static inline int ConvertExit = -1;
    static inline std::string ConvertOut;
    static inline std::string ConvertErr;
};

TEST_F(ReportEndToEnd, TheCallerConvertsTheArchiveBesideIt)
{
    EXPECT_EQ(ConvertExit, 0) << ConvertErr;
    EXPECT_NE(ConvertOut.find("result 0\n"), std::string::npos) << ConvertOut << ConvertErr;
    EXPECT_TRUE(fs::is_regular_file(Converted())) << ConvertErr;
    EXPECT_FALSE(fs::exists(Bin() / "libTobrelle.txt"));
}

TEST_F(ReportEndToEnd, BothPdfsHaveThePagesTheTitleAndTheText)
{
    ASSERT_TRUE(fs::is_regular_file(Converted())) << ConvertErr;
    const QString direct = TextOf(Direct());
    EXPECT_EQ(TextOf(Converted()), direct);
    for (const fs::path &pdf : {Direct(), Converted()}) {
        const QString info = OutputOf("pdfinfo", {Q(pdf)});
        EXPECT_EQ(PageCountOf(pdf), TDemoReport::ExpectedPages) << info.toStdString();
        EXPECT_TRUE(info.contains(QRegularExpression("Page size:.*\\(A4\\)"))) << info.toStdString();
        EXPECT_TRUE(info.contains(QRegularExpression(QString("Title:\\s+%1\\n").arg(TDemoReport::Title))))
            << info.toStdString();
        // Every font embedded: "yes" in the embedded column of each font.
        const QStringList fonts = OutputOf("pdffonts", {Q(pdf)}).split('\n', Qt::SkipEmptyParts).mid(2);
        EXPECT_FALSE(fonts.isEmpty());
        for (const QString &line : fonts)
            EXPECT_TRUE(line.contains(QRegularExpression("\\byes\\s+(yes|no)\\s+(yes|no)\\s+\\d+")))
                << line.toStdString();
    }
    for (int page = 1; page <= TDemoReport::ExpectedPages; ++page)
        EXPECT_TRUE(TextOf(Direct(), page).contains(
            QString("Page %1 of %2").arg(page).arg(TDemoReport::ExpectedPages)))
            << page;

    const QStringList present = {
        "Battery Installation Demo Report", "Block 01", "Block 60", "Voltage low", "Temperature",
        "Controller 4", "Moved value 1", TDemoReport::TagMovedCaption, "A longer note that wraps", "of its cell",
        "Monitoring unit 4", "Serial SN-4103", "Cabinet 1",
        // The charts: titles, axis titles, legend entries.
        TDemoReport::LineChartTitle, "Time", "09:00", "String voltage (V)", "String 1", "String 2",
        "High Limit", "Low Limit", TDemoReport::BarChartTitle, "Block voltage (V)", "Block voltage",
        "Ripple",
    };
    for (const QString &text : present)
        EXPECT_TRUE(direct.contains(text)) << text.toStdString();
    // The tag-1 column and items are hidden, and the tag-2 ones take their place.
    const QStringList lines = direct.split('\n');
    EXPECT_GE(LineOf(lines, QRegularExpression("Controller 1 +Moved value 1 +Short note")), 0);
    EXPECT_GE(LineOf(lines, QRegularExpression("Monitoring unit 1 +Cabinet 1$")), 0);
    for (const QString &text : {QString(TDemoReport::TagHiddenCaption), QString("KEY-1"), QString("Hidden item")})
        EXPECT_FALSE(direct.contains(text)) << text.toStdString();
}

TEST_F(ReportEndToEnd, TheBandedTableRepeatsItsHeadingOnEveryPage)
{
    const int first = PageWith(Direct(), "Block 01");
    const int last = PageWith(Direct(), "Block 60");
    ASSERT_GT(first, 0);
    ASSERT_GT(last, first);
    for (int page = first; page <= last; ++page) {
        const QStringList lines = TextOf(Direct(), page).split('\n');
        const qsizetype heading = LineOf(lines, "Temperature");
        ASSERT_GE(heading, 0) << page;
        const qsizetype row = LineOf(lines, QRegularExpression("Block \\d\\d"));
        EXPECT_GT(row, heading) << page;
    }
}

TEST_F(ReportEndToEnd, TheGroupGoesWholeOntoTheNextPage)
{
    const int before = PageWith(Direct(), TDemoReport::BeforeGroup);
    ASSERT_GT(before, 0);
    const QStringList lines = TextOf(Direct(), before + 1).split('\n');
    qsizetype previous = -1;
    for (const QString &line : TDemoReport::GroupLines()) {
        const qsizetype at = LineOf(lines, line);
        EXPECT_GT(at, previous) << line.toStdString();
        previous = at;
    }
    // It would not have fitted below the text before it: that text's bottom
    // and the group's height reach past the top of the page number.
    const std::vector<TWord> groupPage = WordsOf(Direct(), before + 1);
    const double height = BoxOf(groupPage, "8").bottom() - BoxOf(groupPage, "Keep-together").top();
    const std::vector<TWord> beforePage = WordsOf(Direct(), before);
    EXPECT_GT(BoxOf(beforePage, "line.").bottom() + height, BoxOf(beforePage, "Page").top());
    // Nothing of it on the page before, where it would have started.
    const QString beforeText = TextOf(Direct(), before);
    for (const QString &line : TDemoReport::GroupLines())
        EXPECT_FALSE(beforeText.contains(line)) << line.toStdString();
}

TEST_F(ReportEndToEnd, TheTextAfterTheGrowingRegionComesBelowItsLastLine)
{
    const int page = PageWith(Direct(), TDemoReport::AfterRegion);
    ASSERT_GT(page, 0);
    const QStringList lines = TextOf(Direct(), page).split('\n');
    const qsizetype last = LineOf(lines, TDemoReport::RegionLines().back());
    ASSERT_GE(last, 0);
    EXPECT_GT(LineOf(lines, TDemoReport::AfterRegion), last);
    EXPECT_GT(last, LineOf(lines, "Alarm kind 3"));
}

} // namespace
