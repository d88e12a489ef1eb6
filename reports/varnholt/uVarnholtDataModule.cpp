/*
 * Turns the discharge rows into a landscape A4 document with a page header, a page footer and one
 * table. The setters keep what they get as texts, images and flags and drop any built document;
 * Report builds it when next asked and keeps it until another setter runs. Page header and table
 * take their columns from one function, so heads and figures line up. The table's callbacks read
 * this object's rows, which ties the use of the document to the life of the module.
 */
#include "reports/varnholt/uVarnholtDataModule.h"

#include "reports/uColorTheme.h"
#include "reports/uReportFooter.h"
#include "reports/uReportPaginator.h"
#include "reports/varnholt/uVarnholtRecords.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <array>

namespace reports {

namespace {

constexpr double RowHeight = 17;
// Shared by the heads and the table; a different value in one of them would shift heads against
// cells.
constexpr double CellPadding = 2;
constexpr double DetailsCaptionWidth = 220;
const QColor HeadingColor(0xD5, 0xE0, 0xEE);
const QColor GridColor(0xB0, 0xB8, 0xC4);

// The detail line's columns, left to right: the header's heads stand over
// them.
enum TColumnIndex { ciSite, ciString, ciLessThan1Min, ciOneTo10Min, ciGreaterThan10Min, ciTotal, ciDuration, ciAh };
// Must equal the number of TColumnIndex values. A new column also needs a width in ColumnPlaces,
// where a forgotten one silently becomes 0, and a case in BuildBody.
constexpr int ColumnCount = 8;

struct TColumnPlace {
    double Left = 0;
    double Width = 0;
};

// The system name takes what the fixed columns leave of the width.
std::array<TColumnPlace, ColumnCount> ColumnPlaces(double width)
{
    // The fixed widths add up to 730. At a width of 1000 the system name gets 270, the string
    // starts at 270, the first count at 470, the duration at 810 and the ampere-hours at 910.
    // Below 730 the system name's width would turn negative.
    constexpr std::array<double, ColumnCount> fixed = {0, 200, 85, 85, 85, 85, 100, 90};
    double taken = 0;
    for (double w : fixed)
        taken += w;
    std::array<TColumnPlace, ColumnCount> places;
    double left = 0;
    for (int c = 0; c < ColumnCount; ++c) {
        places[c] = {left, c == ciSite ? width - taken : fixed[c]};
        left += places[c].Width;
    }
    return places;
}

QString Q(const std::string &text)
{
    return QString::fromStdString(text);
}

} // namespace

TdmVarnholt::TdmVarnholt(const TReportLocale &locale) : FLocale(locale) {}

void TdmVarnholt::SetLogoBitmap(const std::optional<QImage> &logo)
{
    FLogo = logo ? *logo : QImage();
    // As in the other setters, this ends the life of the document, so a reference got from Report
    // earlier must not be used any more.
    FDocument.reset();
}

void TdmVarnholt::SetCompanyLogo(const std::optional<QImage> &logo)
{
    // A null image stands for no logo; BuildHeader tests for it and then places the details
    // higher.
    FCompanyLogo = logo ? *logo : QImage();
    FDocument.reset();
}

// The texts are taken now, so later changes to the list do not reach the report. StringName is
// fetched both ways, which lets SetByString come after this call. Values go in by position and all
// but the last are strings, so a swapped pair would compile and print under the wrong head.
void TdmVarnholt::SetData(const TDischargeSummaryDatas &rows, const std::string &period, bool ignoreShort,
                          TDateTime generated, const std::string &error)
{
    FRows.clear();
    FRows.reserve(rows.Count());
    for (const TDischargeSummaryData *row : rows.Records())
        FRows.push_back({Q(row->GetFieldAsString("SiteName", true)), Q(row->GetFieldAsString("StringName", true)),
                         Q(row->GetFieldAsString("StringName", false)), Q(row->GetFieldAsString("LessThan1Min", true)),
                         Q(row->GetFieldAsString("OneTo10Min", true)),
                         Q(row->GetFieldAsString("GreaterThan10Min", true)),
                         Q(row->GetFieldAsString("TotalDischargesEx", true)),
                         Q(row->GetFieldAsString("TotalDuration", true)), Q(row->GetFieldAsString("TotalAh", true)),
                         row->GetDataMissing()});
    FPeriod = Q(period);
    FIgnoreShort = ignoreShort;
    FGenerated = generated;
    FError = Q(error);
    FDocument.reset();
}

void TdmVarnholt::SetUserNote(const std::vector<std::string> &lines)
{
    // An empty list counts as blank too, as all_of is true for it. Once one line has text, empty
    // lines are kept, so a gap between paragraphs survives.
    const bool blank = std::all_of(lines.begin(), lines.end(), [](const std::string &line) { return line.empty(); });
    FUserNote.clear();
    if (!blank)
        for (size_t i = 0; i < lines.size(); ++i)
            FUserNote += (i == 0 ? QString() : QStringLiteral("\n")) + Q(lines[i]);
    FDocument.reset();
}

void TdmVarnholt::SetByString(bool byString)
{
    FByString = byString;
    FDocument.reset();
}

TReportDocument &TdmVarnholt::Report()
{
    if (!FDocument) {
        // Built apart and stored only when complete, so an exception on the way leaves no
        // half-built document for the next call.
        auto document = std::make_unique<TReportDocument>();
        document->Setup.Paper = TPaperSize::A4;
        document->Setup.Orientation = QPageLayout::Landscape;
        document->Setup.MarginsMm = QMarginsF(15.081, 12.7, 15.081, 12.7);
        document->Setup.Title = Title;
        document->Setup.Creator = "Velto";
        // Derived from paper, orientation and margins, which must therefore be set before it.
        const double width = PrintableSizeOf(document->Setup).width();
        BuildHeader(*document, width);
        BuildFooter(*document, width);
        BuildBody(*document, width);
        FDocument = std::move(document);
    }
    return *FDocument;
}

// On every page: the title with the company logo at its right, the report's
// details, and the column heads, the counts and the duration and ampere-hour
// totals each under a head of its group.
void TdmVarnholt::BuildHeader(TReportDocument &document, double width) const
{
    TFreeRow &header = document.PageHeader;
    header.Items.push_back({.Rect = {0, 4, width - 170, 30}, .Name = "Title", .Text = Title, .Font = {18, true}});
    double top = 40;
    if (!FCompanyLogo.isNull()) {
        header.Items.push_back({.Kind = TFreeItemKind::Image,
                                .Rect = FitImage(FCompanyLogo, {width - 160, 0, 160, 60}, true),
                                .Name = "CompanyLogo",
                                .Image = FCompanyLogo});
        // The logo's box reaches down to 60, so the details start at 64 instead of 40 to clear it.
        top = 64;
    }
    const TFontStyle caption{10, true};
    const double valueWidth = width - DetailsCaptionWidth;
    header.Items.push_back({.Rect = {0, top, width, 20}, .Text = "Report Details", .Font = {12, true}});
    header.Items.push_back({.Rect = {0, top + 24, DetailsCaptionWidth, 16}, .Text = "Period:", .Font = caption});
    header.Items.push_back({.Rect = {DetailsCaptionWidth, top + 24, valueWidth, 16}, .Name = "Period", .Text = FPeriod});
    header.Items.push_back(
        {.Rect = {0, top + 40, DetailsCaptionWidth, 16}, .Text = "Ignore very short discharges:", .Font = caption});
    header.Items.push_back({.Rect = {DetailsCaptionWidth, top + 40, valueWidth, 16},
                            .Name = "IgnoreShort",
                            .Text = FIgnoreShort ? "Yes" : "No"});
    header.Items.push_back({.Rect = {0, top + 64, width, 20}, .Text = "Report Data", .Font = {12, true}});

    const double headsTop = top + 88;
    constexpr double line = 16;
    const auto places = ColumnPlaces(width);
    header.Items.push_back({.Kind = TFreeItemKind::Rectangle,
                            .Rect = {0, headsTop, width, 2 * line + 4},
                            .Color = GridColor,
                            .Fill = HeadingColor});
    const auto head = [&](int first, int last, int row, const QString &text, Qt::Alignment align) {
        const double left = places[first].Left + CellPadding;
        const double right = places[last].Left + places[last].Width - CellPadding;
        header.Items.push_back({.Rect = {left, headsTop + 2 + row * line, right - left, line},
                                .Text = text,
                                .Font = caption,
                                .Align = align | Qt::AlignTop});
    };
    head(ciSite, ciSite, 1, "System Name", Qt::AlignLeft);
    head(ciString, ciString, 1, "String", Qt::AlignLeft);
    head(ciLessThan1Min, ciTotal, 0, "Number of Discharges", Qt::AlignHCenter);
    head(ciLessThan1Min, ciLessThan1Min, 1, "< 1 min", Qt::AlignRight);
    head(ciOneTo10Min, ciOneTo10Min, 1, "1 - 10 min", Qt::AlignRight);
    head(ciGreaterThan10Min, ciGreaterThan10Min, 1, "> 10 min", Qt::AlignRight);
    head(ciTotal, ciTotal, 1, "Total", Qt::AlignRight);
    head(ciDuration, ciDuration, 0, "Total Duration", Qt::AlignRight);
    head(ciDuration, ciDuration, 1, "hh:mm", Qt::AlignRight);
    head(ciAh, ciAh, 0, "Total", Qt::AlignRight);
    head(ciAh, ciAh, 1, "(Ah)", Qt::AlignRight);
    // The bottom of the heading box: 40 + 88 + 36 = 164 without a company logo, 188 with one.
    header.Height = headsTop + 2 * line + 4;
}

// The shared footer under the footnote (when some site missed data) and the
// error (when the gathering stopped), which push it down.
void TdmVarnholt::BuildFooter(TReportDocument &document, double width) const
{
    const TDateTimeParts generated = DecodeDateTime(FGenerated);
    const QString printedOn =
        FLocale.Locale.toString(QDate(generated.Year, generated.Month, generated.Day), FLocale.ShortDate) + ' ' +
        FLocale.Locale.toString(QTime(generated.Hour, generated.Minute, generated.Second), FLocale.ShortTime);
    // Comes first because the steps below shift and extend the footer it sets up.
    SetReportFooter(document, width, "Discharge Summary", FLogo, printedOn);

    const bool dataMissing = std::any_of(FRows.begin(), FRows.end(), [](const TRowTexts &row) { return row.DataMissing; });
    std::vector<TFreeItem> region;
    double height = 0;
    // A hidden line is added too but takes no height. With both shown, the footnote is at 0, the
    // error at 14 and the shared footer moves down by 28; with the error alone, it is at 0 and the
    // move is 14.
    const auto add = [&](const char *name, const QString &text, bool shown) {
        TFreeItem item{.Rect = {0, height, width, 14}, .Name = name, .Visible = shown, .Text = text, .Font = {8}};
        if (shown)
            height += 14;
        region.push_back(std::move(item));
    };
    add("Footnote", Footnote, dataMissing);
    add("ErrorLabel", FError.isEmpty() ? QString() : "Error: " + FError, !FError.isEmpty());
    TFreeRow &footer = document.PageFooter;
    // Only the shared items move, so this has to happen before the new lines, already at their
    // places, join them.
    for (TFreeItem &item : footer.Items)
        item.Rect.translate(0, height);
    footer.Items.insert(footer.Items.begin(), region.begin(), region.end());
    footer.Height += height;
}

// One banded line per row, then the user's notes when there are any.
void TdmVarnholt::BuildBody(TReportDocument &document, double width) const
{
    TTableBlock &table = document.Body.AddTable();
    const auto places = ColumnPlaces(width);
    for (int c = 0; c < ColumnCount; ++c) {
        const bool text = c == ciSite || c == ciString;
        // No captions: the page header holds the heads.
        table.AddColumn({}, places[c].Width, text ? Qt::AlignLeft : Qt::AlignRight).WordWrap = text;
    }
    table.GridColor = QColor();
    table.Padding = CellPadding;
    // A count fixed now, while CellOf indexes FRows when called; they agree because SetData drops
    // the document when it replaces the rows.
    table.RowCount = static_cast<int>(FRows.size());
    table.RowBackgroundOf = [](int row) { return TRowBackground{GetAlternateRowColor(row)}; };
    table.RowHeightOf = [](int) { return RowHeight; };
    // Captures the module by pointer, so the module must stay alive and in place until the
    // document is printed.
    table.CellOf = [this](int row, int column) -> TCell {
        const TRowTexts &line = FRows[row];
        // The default serves the ampere-hours; a column without a case of its own would show them
        // too.
        switch (column) {
        case ciSite: return {line.SiteName};
        case ciString: return {FByString ? line.StringName : line.SiteStringName};
        case ciLessThan1Min: return {line.LessThan1Min};
        case ciOneTo10Min: return {line.OneTo10Min};
        case ciGreaterThan10Min: return {line.GreaterThan10Min};
        case ciTotal: return {line.TotalDischargesEx};
        case ciDuration: return {line.TotalDuration};
        default: return {line.TotalAh};
        }
    };

    TRegion &notes = document.Body.AddRegion();
    // The region is added in either case; without a note it is hidden, together with its spacer
    // and heading.
    notes.Visible = !FUserNote.isEmpty();
    notes.KeepTogether = true;
    notes.AddSpacer(12);
    notes.AddText("User Notes:", {11, true});
    notes.AddMemo(FUserNote);
}

} // namespace reports
