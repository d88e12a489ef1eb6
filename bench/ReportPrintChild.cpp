// One run of the report printing benchmark in a process of its own, so that
// the peak memory its parent reads from wait4 is this run's alone:
//
//   ReportPrintChild direct  <folder>
//   ReportPrintChild archive <folder> <conversion library>
//
// Both build the same 500-page document (a heading, a 30-row table and a
// line chart of 300 samples per page). "direct" prints it to a PDF; "archive"
// records it, writes the report archive, lets the recorded pages go and has
// the conversion library, loaded with dlopen as the report programs load it,
// turn the archive into its PDF. Prints one "name value" line per figure;
// exits 0 only when the PDF was written.

#include "KroShare/uKroDateTime.h"
#include "reports/uChartHelper.h"
#include "reports/uReportArchive.h"
#include "reports/uReportLayout.h"
#include "reports/uReportPaginator.h"
#include "reports/uReportPrinter.h"

#include <QApplication>

#include <qcustomplot.h>

#include <dlfcn.h>
#include <sys/resource.h>

#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;

namespace {

using namespace reports;

constexpr int Pages = 500;
constexpr int RowsPerPage = 30;
constexpr int SamplesPerChart = 300;

// The charts are widgets the pagination draws from: they live as long as
// the document.
struct TBenchDocument {
    TReportDocument Document;
    std::vector<std::unique_ptr<QCustomPlot>> Charts;
};

// Peak resident memory of this process so far, in KiB.
long PeakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void Figure(const char *name, double value)
{
    std::printf("%s %.6g\n", name, value);
}

class TStopwatch {
public:
    double Seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count();
    }

private:
    std::chrono::steady_clock::time_point FStart = std::chrono::steady_clock::now();
};

// The samples of a string voltage, ten minutes apart, different on each page.
void FillChart(TLineChartHelper &helper, QCustomPlot &chart, int page)
{
    TLineChartHelperSettings &settings = helper.Settings();
    settings.GetList().Clear();
    settings.SetHighLimit(14.4);
    settings.SetLowLimit(12.6);
    settings.SetHighLimitDashed(true);
    settings.SetLowLimitDashed(true);
    TSeriesSetup &setup = *settings.GetList().Add();
    setup.SetTitle("String " + std::to_string(page % 8 + 1));
    setup.SetColor(QColor(0, 90, 160));
    const TDateTime start = EncodeDateTime(2024, 3, 5, 0, 0, 0, 0) + page;
    for (int i = 0; i < SamplesPerChart; ++i) {
        TDeviceInputDataDetail &sample = *setup.GetData().Add();
        sample.SetRecordedTime(start + i * 10.0 / 1440.0);
        sample.SetValue(static_cast<float>(13.5 + 0.8 * std::sin((i + page) / 17.0)));
        sample.EndUpdate();
    }
    setup.SetDataStartPos(0);
    setup.SetDataEndPos(SamplesPerChart - 1);
    setup.EndUpdate();
    helper.Execute(&chart);
}

std::unique_ptr<TBenchDocument> BuildDocument()
{
    auto bench = std::make_unique<TBenchDocument>();
    TReportDocument &document = bench->Document;
    document.Setup.Title = "String Voltage History";
    document.Setup.Creator = "Velto";
    const double width = PrintableSizeOf(document.Setup).width();
    document.PageFooter.Height = 30;
    document.PageFooter.Items.push_back(
        {.Rect = {width - 150, 5, 150, 20}, .PageText = PageNOfM(), .Align = Qt::AlignRight});
    TLineChartHelper helper;
    for (int page = 0; page < Pages; ++page) {
        if (page > 0)
            document.Body.AddPageBreak();
        document.Body.AddText(QString("Site %1, string %2").arg(page / 8 + 1).arg(page % 8 + 1), {14, true});
        TTableBlock &table = document.Body.AddTable();
        table.AddColumn({"Date and Time"}, 150);
        table.AddColumn({"Input"}, 200);
        table.AddColumn({"Value"}, 80, Qt::AlignRight);
        table.AddColumn({"Low", "Limit"}, 80, Qt::AlignRight);
        table.AddColumn({"High", "Limit"}, 80, Qt::AlignRight);
        table.RowCount = RowsPerPage;
        table.CellOf = [page](int row, int column) {
            switch (column) {
            case 0:
                return TCell{QString("05/03/2024 %1:%2").arg(row / 4, 2, 10, QChar('0')).arg(row % 4 * 15, 2, 10, QChar('0'))};
            case 1:
                return TCell{QString("Monoblock %1 voltage").arg(row + 1)};
            case 2:
                return TCell{QString::number(13.2 + 0.01 * ((row * 7 + page) % 50), 'f', 3)};
            case 3:
                return TCell{"12.600"};
            default:
                return TCell{"14.400"};
            }
        };
        auto chart = std::make_unique<QCustomPlot>();
        FillChart(helper, *chart, page);
        document.Body.AddChart(*chart, {width, 320});
        bench->Charts.push_back(std::move(chart));
    }
    return bench;
}

double SumOfPictureBytes(const TRecordedReport &report)
{
    double bytes = 0;
    for (const QPicture &page : report.Pages)
        bytes += page.size();
    return bytes;
}

double FileBytes(const std::string &path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? -1 : static_cast<double>(size);
}

// Paginate then Record, as Record(document) does, with the figures of each
// step; the pages' items (each chart among them as a picture of its own) go
// once the pages are recorded.
TRecordedReport RecordWithFigures(const TReportDocument &document)
{
    TStopwatch stopwatch;
    const TPaginatedReport paginated = Paginate(document);
    Figure("paginate_s", stopwatch.Seconds());
    double chartBytes = 0;
    for (const TPage &page : paginated.Pages)
        for (const TPageItem &item : page.Items)
            if (item.Picture)
                chartBytes += item.Picture->size();
    Figure("chart_pictures_bytes", chartBytes);
    Figure("peak_after_paginate_kb", static_cast<double>(PeakKb()));
    TStopwatch recording;
    TRecordedReport recorded = Record(paginated);
    Figure("record_s", recording.Seconds());
    Figure("pages", static_cast<double>(recorded.Pages.size()));
    Figure("pictures_bytes", SumOfPictureBytes(recorded));
    Figure("peak_after_record_kb", static_cast<double>(PeakKb()));
    return recorded;
}

int PrintDirect(const TReportDocument &document, const std::string &folder)
{
    const std::string pdf = folder + "/Direct.pdf";
    // PrintToPdf(document) in its steps, to time each.
    const TRecordedReport recorded = RecordWithFigures(document);
    TStopwatch printing;
    PrintToPdf(recorded, QString::fromStdString(pdf));
    Figure("print_s", printing.Seconds());
    Figure("peak_after_print_kb", static_cast<double>(PeakKb()));
    Figure("pdf_bytes", FileBytes(pdf));
    return FileBytes(pdf) > 0 ? 0 : 1;
}

int PrintThroughArchive(const TReportDocument &document, const std::string &folder, const char *library)
{
    const std::string archive = folder + "/Report.raf";
    {
        const TRecordedReport recorded = RecordWithFigures(document);
        TStopwatch writing;
        WriteReportArchive(recorded, archive);
        Figure("archive_write_s", writing.Seconds());
        Figure("archive_bytes", FileBytes(archive));
    }
    TStopwatch stopwatch;
    void *handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "dlopen: %s\n", dlerror());
        return 1;
    }
    using TConvert = std::int32_t (*)(const char *);
    const auto convert = reinterpret_cast<TConvert>(dlsym(handle, "ConvertRBArchiveToPDF"));
    if (convert == nullptr) {
        std::fprintf(stderr, "dlsym: %s\n", dlerror());
        return 1;
    }
    const std::int32_t result = convert(archive.c_str());
    Figure("convert_s", stopwatch.Seconds());
    Figure("peak_after_convert_kb", static_cast<double>(PeakKb()));
    const std::string pdf = PdfNameOf(archive);
    Figure("pdf_bytes", FileBytes(pdf));
    if (result != 0)
        std::fprintf(stderr, "ConvertRBArchiveToPDF returned %d\n", static_cast<int>(result));
    return result == 0 && FileBytes(pdf) > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (argc < 3 || (mode != "direct" && mode != "archive") || (mode == "archive" && argc < 4)) {
        std::fprintf(stderr, "usage: ReportPrintChild direct <folder> | archive <folder> <library>\n");
        return 64;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    // Qt sets the numeric locale from the environment; numbers written as
    // text (the PDF's among them) need the C form.
    std::setlocale(LC_NUMERIC, "C");
    try {
        TStopwatch stopwatch;
        const std::unique_ptr<TBenchDocument> bench = BuildDocument();
        Figure("build_s", stopwatch.Seconds());
        Figure("peak_after_build_kb", static_cast<double>(PeakKb()));
        const std::string folder = argv[2];
        return mode == "direct" ? PrintDirect(bench->Document, folder)
                                : PrintThroughArchive(bench->Document, folder, argv[3]);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
