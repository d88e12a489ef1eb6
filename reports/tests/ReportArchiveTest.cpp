/*
 * Checks that a report archive gives back the report written to it, and that damaged, oversized or
 * unreadable archives raise an error with an exact message. The round trip goes through files,
 * while the damage and limit tests hand bytes straight to ReportOfArchiveBytes. TArchiveLayout
 * computes where the fields of a sample archive lie, so that a test can overwrite one field and
 * leave the rest valid. ErrorOf gives the error's type and message, or "no error", which lets
 * refused and accepted input be compared the same way.
 */
#include "reports/tests/ReportArchiveSamples.h"
#include "reports/uReportArchive.h"

#include "qtplatform/tests/QtTestApplication.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <filesystem>
#include <functional>

namespace {

using reports::EReportArchiveError;
using reports::TArchiveLimits;
using reports::TRecordedReport;

// Pages are compared by their recorded bytes, as QPicture has no comparison of its own. The result
// is a copy and does not depend on the picture.
QByteArray PictureBytes(const QPicture &picture)
{
    return QByteArray(picture.data(), picture.size());
}

void ExpectSameReport(const TRecordedReport &read, const TRecordedReport &written)
{
    EXPECT_EQ(read.Setup, written.Setup);
    // Stops here when the counts differ, since the loop indexes both lists by the written count.
    ASSERT_EQ(read.Pages.size(), written.Pages.size());
    for (std::size_t page = 0; page < written.Pages.size(); ++page)
        EXPECT_EQ(PictureBytes(read.Pages[page]), PictureBytes(written.Pages[page])) << "page " << page + 1;
}

TEST(ReportArchive, AFileGivesBackTheSetupAndEveryPage)
{
    TTempFolder folder;
    TRecordedReport written = SampleReport(3);
    written.Setup.Paper = reports::TPaperSize::Letter;
    written.Setup.Orientation = QPageLayout::Landscape;
    // Such a page must survive as a page, or the count and the numbers of later pages would shift.
    written.Pages.push_back(QPicture()); // a page on which nothing was drawn
    const std::string file = folder.File("Report12.raf");
    reports::WriteReportArchive(written, file);
    ExpectSameReport(reports::ReadReportArchive(file), written);

    // Writing again replaces the archive.
    const TRecordedReport shorter = SampleReport(1);
    // The second report is shorter, so anything left over from the first would show as extra pages
    // or trailing data.
    reports::WriteReportArchive(shorter, file);
    ExpectSameReport(reports::ReadReportArchive(file), shorter);
}

// The archive's layout, for building damaged ones: the header (with the
// page count) is what a report without pages holds; each page is its length,
// then qCompress's stated size and the zlib stream.
struct TArchiveLayout {
    // The members are initialised in this order, and FirstPageAt needs PageCountAt, so the order
    // must stay.
    QByteArray Bytes = reports::ArchiveBytesOf(SampleReport(2));
    // A report without pages ends with its four-byte page count. The offset holds for Bytes too,
    // because both samples have the same setup and thus headers of equal length.
    qsizetype PageCountAt = reports::ArchiveBytesOf(SampleReport(0)).size() - 4;
    qsizetype FirstPageAt = PageCountAt + 4;
    quint32 FirstPageLength() const { return qFromBigEndian<quint32>(Bytes.constData() + FirstPageAt); }
    // Skips the first page's length field and its data: with a length of 100, the second page
    // starts 104 bytes after the first.
    qsizetype SecondPageAt() const { return FirstPageAt + 4 + FirstPageLength(); }
    // The expanded size that qCompress puts before the zlib stream. It is part of the page's
    // length.
    quint32 FirstPageStated() const { return qFromBigEndian<quint32>(Bytes.constData() + FirstPageAt + 4); }

    // Overwrites the four bytes from at, big-endian, in a copy, so one layout serves many cases.
    // The offset must leave four bytes before the end.
    QByteArray With(qsizetype at, quint32 value) const
    {
        QByteArray changed = Bytes;
        qToBigEndian(value, changed.data() + at);
        return changed;
    }
};

TEST(ReportArchive, DamagedArchivesGiveClearErrors)
{
    const TArchiveLayout layout;
    // Past the page's length and its stated size, four bytes each.
    const qsizetype zlibAt = layout.FirstPageAt + 8;
    QByteArray garbledPage = layout.Bytes;
    // The overwritten bytes include the zlib header, whose low four bits must be 8 for deflate and
    // are 10 in 0x5a. The length and the stated size stay valid, so only the expansion can fail.
    for (qsizetype at = zlibAt; at < zlibAt + 16; ++at)
        garbledPage[at] = char(0x5a);
    struct TCase {
        const char *Name;
        QByteArray Bytes;
        std::string Error;
    };
    // The fixed offsets follow the header: three four-byte fields at 0, 4 and 8, the paper's byte
    // at 12, four margins of eight bytes from 14, and the title's length at 46, as 14 + 4 * 8 =
    // 46. Writing 0x07000000 at 12 therefore puts 7 in the paper's byte. The margin cases replace
    // the upper half of a double, giving -1 and a NaN. A title is stored as two-byte characters,
    // so a length of 3 is damage. A page length of 3 cannot even hold the four-byte stated size,
    // hence the message without a size.
    const TCase cases[] = {
        {"empty", QByteArray(), "EReportArchiveError: The report archive is truncated in its header"},
        {"cut in the header", layout.Bytes.left(20), "EReportArchiveError: The report archive is truncated in its header"},
        {"cut before the page count", layout.Bytes.left(layout.PageCountAt + 2),
         "EReportArchiveError: The report archive is truncated in its header"},
        {"cut in a page's length", layout.Bytes.left(layout.FirstPageAt + 2),
         "EReportArchiveError: The report archive is truncated in its page 1"},
        {"cut in a page", layout.Bytes.left(layout.FirstPageAt + 20),
         "EReportArchiveError: The report archive is truncated in its page 1"},
        {"cut in the last page", layout.Bytes.left(layout.Bytes.size() - 1),
         "EReportArchiveError: The report archive is truncated in its page 2"},
        {"a page missing", layout.With(layout.PageCountAt, 3).left(layout.Bytes.size()),
         "EReportArchiveError: The report archive is truncated in its page 3"},
        {"wrong magic", layout.With(0, 0x25504446), "EReportArchiveError: The file is not a report archive"},
        {"unknown format version", layout.With(4, 2),
         "EReportArchiveError: The report archive has the unknown format version 2"},
        {"unknown stream version", layout.With(8, 999),
         "EReportArchiveError: The report archive has the unknown stream version 999"},
        {"unknown paper", layout.With(12, 0x07000000),
         "EReportArchiveError: The report archive names an unknown paper size 7"},
        {"a title of an odd byte count", layout.With(46, 3),
         "EReportArchiveError: The report archive is damaged in its header"},
        {"a negative margin", layout.With(14, 0xbff00000),
         "EReportArchiveError: The report archive states margins outside 0 to 200 mm"},
        {"a margin that is no number", layout.With(22, 0x7ff80000),
         "EReportArchiveError: The report archive states margins outside 0 to 200 mm"},
        {"a page that does not expand", garbledPage,
         "EReportArchiveError: The report archive's page 1 does not expand to its stated " +
             std::to_string(layout.FirstPageStated()) + " bytes"},
        // A stated size below the real one must not make the reader grow
        // its buffer past what the size check allowed.
        {"a page larger than it states", layout.With(layout.FirstPageAt + 4, layout.FirstPageStated() - 1),
         "EReportArchiveError: The report archive's page 1 does not expand to its stated " +
             std::to_string(layout.FirstPageStated() - 1) + " bytes"},
        {"a page length past the file", layout.With(layout.FirstPageAt, 0x7fffffff),
         "EReportArchiveError: The report archive is truncated in its page 1"},
        {"a page too short for its size", layout.With(layout.FirstPageAt, 3),
         "EReportArchiveError: The report archive's page 1 does not expand"},
        {"data after the last page", layout.Bytes + "x",
         "EReportArchiveError: The report archive holds data after its last page"},
    };
    // Comparing the whole text also checks the exception's type and the page number, which counts
    // from 1.
    for (const TCase &c : cases)
        EXPECT_EQ(ErrorOf([&] { reports::ReportOfArchiveBytes(c.Bytes); }), c.Error) << c.Name;
}

// The caps (and the margins' range) hold at their exact edge, and are checked before anything of the
// page is expanded.
TEST(ReportArchive, PageCountAndPageSizeAreCapped)
{
    const TArchiveLayout layout;
    // The limits below are set relative to this size, because the recorded bytes may vary with the
    // Qt version and fonts.
    const quint32 pageBytes = layout.FirstPageStated();
    // Two pages under a limit of two are accepted. The 50 spare bytes are for the second page,
    // which may expand to slightly more than the first.
    EXPECT_EQ(ErrorOf([&] { reports::ReportOfArchiveBytes(layout.Bytes, TArchiveLimits{2, pageBytes + 50}); }),
              "no error");
    EXPECT_EQ(ErrorOf([&] { reports::ReportOfArchiveBytes(layout.Bytes, TArchiveLimits{1, pageBytes + 50}); }),
              "EReportArchiveError: The report archive states 2 pages, more than the limit of 1");

    // Both sample pages expand to about the same size; the cap at the first
    // page's size lets it through.
    EXPECT_EQ(ErrorOf([&] {
                  // The count is lowered to 1 and the second page cut off together; with the count
                  // alone changed, the rest would be refused as data after the last page.
                  reports::ReportOfArchiveBytes(layout.With(layout.PageCountAt, 1).left(layout.SecondPageAt()),
                                                TArchiveLimits{1, pageBytes});
              }),
              "no error");
    // One byte below the stated size is enough to refuse the page.
    EXPECT_EQ(ErrorOf([&] { reports::ReportOfArchiveBytes(layout.Bytes, TArchiveLimits{2, pageBytes - 1}); }),
              "EReportArchiveError: The report archive's page 1 states " + std::to_string(pageBytes) +
                  " bytes, more than the limit of " + std::to_string(pageBytes - 1));

    TRecordedReport wide = SampleReport(1);
    // The second value is the top margin: 200 itself is allowed, and 200.5 below is not.
    wide.Setup.MarginsMm = QMarginsF(0, 200, 0, 0);
    EXPECT_EQ(ErrorOf([&] { reports::ReportOfArchiveBytes(reports::ArchiveBytesOf(wide)); }), "no error");
    wide.Setup.MarginsMm = QMarginsF(0, 200.5, 0, 0);
    EXPECT_EQ(ErrorOf([&] { reports::ReportOfArchiveBytes(reports::ArchiveBytesOf(wide)); }),
              "EReportArchiveError: The report archive states margins outside 0 to 200 mm");

    // A page that states 4 GiB is refused by its size alone: its zlib stream
    // is never looked at.
    QByteArray huge = layout.With(layout.FirstPageAt + 4, 0xffffffff);
    // Called without limits, so the defaults apply. The stated size must be handled as unsigned:
    // as a signed 32-bit number it would be -1 and pass below any limit.
    EXPECT_EQ(ErrorOf([&] { reports::ReportOfArchiveBytes(huge); }),
              "EReportArchiveError: The report archive's page 1 states 4294967295 bytes, more than the limit of " +
                  std::to_string(TArchiveLimits{}.MaxPageBytes));
}

TEST(ReportArchive, FilesThatCannotBeReadOrWrittenGiveClearErrors)
{
    TTempFolder folder;
    EXPECT_EQ(ErrorOf([&] { reports::ReadReportArchive(folder.File("Missing.raf")); }),
              "EReportArchiveError: The report archive " + folder.File("Missing.raf") +
                  " cannot be opened: No such file or directory");
    // The same directory serves the read and the write below, which fail with different reasons
    // from the system layer.
    std::filesystem::create_directory(folder / "Folder.raf");
    EXPECT_EQ(ErrorOf([&] { reports::ReadReportArchive(folder.File("Folder.raf")); }),
              "EReportArchiveError: The report archive " + folder.File("Folder.raf") +
                  " cannot be opened: file to open is a directory");
    EXPECT_EQ(ErrorOf([&] { reports::WriteReportArchive(SampleReport(1), folder.File("Folder.raf")); }),
              "EReportArchiveError: The report archive " + folder.File("Folder.raf") +
                  " cannot be created: Filename refers to a directory");
    // The refused write must not have removed or replaced the directory.
    EXPECT_TRUE(std::filesystem::is_directory(folder / "Folder.raf"));
}

} // namespace
