/*
 * Builds a fixed sample report that exercises the report blocks: page header and footer, title
 * band, memo, tables, free band, charts, regions and page break. The constructor draws the two
 * charts through their helpers first, then Build adds them to the document together with the other
 * blocks. Table cells and band rows are supplied by callbacks that compute their text from the row
 * number. Build ends by paginating once to measure, then sizes a spacer so that the keep-together
 * group meets a page end.
 */
#include "reports/tests/DemoReport.h"

#include "KroShare/uItemClass.h"
#include "KroShare/uKroDateTime.h"
#include "reports/uReportPaginator.h"

#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

// One bar of the demo's bar chart: a block's voltage with its limits.
#define TDemoBarRecord_FIELDS(F) \
    F(Integer, DemoBarRecordID)  \
    F(Double, Number)            \
    F(Double, Value)             \
    F(Double, Low)               \
    F(Double, High)

using namespace kroshare;

// The chart settings refer to these fields by name, as text: DrawBarChart passes "Number",
// "Value", "Low" and "High". Renaming a field in the list above means changing those strings too,
// which the compiler will not point out.
class TDemoBarRecord : public TItem {
    KRO_ITEM(TDemoBarRecord, TItem, TDemoBarRecord_FIELDS)
};
KRO_ITEM_RULES(TDemoBarRecord, TDemoBarRecord_FIELDS)
class TDemoBarRecords : public TItems {
    KRO_ITEMS(TDemoBarRecords, TDemoBarRecord)
};
KRO_ITEM_IMPLEMENTATION(TDemoBarRecord, TDemoBarRecord_RulesBase, "DemoBarRecord", "DemoBarRecordID", 1,
                        TDemoBarRecord_FIELDS)

using namespace reports;

namespace {

// The measurement codes' "no value".
constexpr double NoValue = -1000000;

// Indexed by row % 2, so even rows are white and odd rows light blue.
const QColor BandColors[2] = {QColor(0xFF, 0xFF, 0xFF), QColor(0xE8, 0xF0, 0xFF)};

// Appends one finished record; EndUpdate comes after all the values are set. A bar without limits
// passes NoValue for low and high.
void AddBar(TDemoBarRecords &records, double number, double value, double low, double high)
{
    TDemoBarRecord &record = *records.Add();
    record.SetNumber(number);
    record.SetValue(value);
    record.SetLow(low);
    record.SetHigh(high);
    record.EndUpdate();
}

} // namespace

// Returns the heading followed by eight lines. Build also searches the laid-out pages for the
// first and last of these texts, so they must not occur elsewhere in the report.
QStringList TDemoReport::GroupLines()
{
    QStringList lines{"Keep-together group: installation summary"};
    for (int i = 1; i <= 8; ++i)
        lines << QString("Group line %1").arg(i);
    return lines;
}

QStringList TDemoReport::RegionLines()
{
    QStringList lines;
    for (int i = 1; i <= 6; ++i)
        lines << QString("Region memo line %1").arg(i);
    return lines;
}

// Draws a picture, encodes it as JPEG in memory and decodes it again, so the report receives an
// image that has really been through the format.
QImage TDemoReport::Jpeg(const QSize &size, const QColor &color)
{
    // A new QImage has undefined pixels; the gradient fill below covers every one of them.
    QImage image(size, QImage::Format_RGB32);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, size.width(), size.height());
        gradient.setColorAt(0, color);
        gradient.setColorAt(1, Qt::white);
        painter.fillRect(image.rect(), gradient);
        painter.setPen(QPen(color.darker(), 3));
        // The inset leaves room for the outline, 3 pixels wide, inside the image.
        painter.drawEllipse(QRect(QPoint(3, 3), size - QSize(7, 7)));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    image.save(&buffer, "JPG");
    return QImage::fromData(bytes, "JPG");
}

TDemoReport::TDemoReport()
    : FBars(std::make_unique<TDemoBarRecords>()), FBarsAbove(std::make_unique<TDemoBarRecords>())
{
    // Both charts are drawn before Build, which places them in the document and already runs a
    // pagination.
    DrawLineChart();
    DrawBarChart();
    Build();
}

TDemoReport::~TDemoReport() = default;

// Two strings sampled every five minutes, the second with a gap; dashed
// limit lines.
void TDemoReport::DrawLineChart()
{
    // A reference to the helper's own settings: the changes below take effect because Execute, at
    // the end, reads them from the helper.
    TLineChartHelperSettings &settings = FLineHelper.Settings();
    settings.SetTitle(LineChartTitle);
    settings.SetTitleVisible(true);
    settings.SetLegendPosition(laBottom);
    settings.SetHighLimit(14.4);
    settings.SetLowLimit(10.8);
    settings.SetHighLimitDashed(true);
    settings.SetLowLimitDashed(true);
    settings.SetLimitLineColor(QColor(200, 0, 0));
    settings.SetLimitLineWidth(2);
    const TDateTime start = EncodeDateTime(2024, 3, 5, 8, 0, 0, 0);
    const struct {
        const char *Title;
        QColor Color;
        double Base;
    } strings[] = {{"String 1", QColor(0, 90, 200), 12.6}, {"String 2", QColor(0, 150, 60), 13.2}};
    for (const auto &string : strings) {
        TSeriesSetup &setup = *settings.GetList().Add();
        setup.SetTitle(string.Title);
        setup.SetColor(string.Color);
        constexpr int samples = 36;
        for (int i = 0; i < samples; ++i) {
            TDeviceInputDataDetail &sample = *setup.GetData().Add();
            // TDateTime counts days and a day has 1440 minutes, so sample 1 is at 08:05 and the
            // last, sample 35, at 10:55. Dividing by 1440.0 keeps the fraction.
            sample.SetRecordedTime(start + i * 5 / 1440.0);
            // Only the second string has a base above 13. Its samples 14 to 18, from 09:10 to
            // 09:30, carry NoValue and form the gap.
            const bool gap = string.Base > 13 && i >= 14 && i < 19;
            // The sine moves each string 0.8 V about its base, so the values stay between 11.8 and
            // 14.0, inside the limits of 10.8 and 14.4.
            sample.SetValue(static_cast<float>(gap ? NoValue : string.Base + 0.8 * std::sin(i / 5.0)));
            sample.EndUpdate();
        }
        setup.SetDataStartPos(0);
        // The end position is the index of the last sample, 35, not the count.
        setup.SetDataEndPos(samples - 1);
        setup.EndUpdate();
    }
    FLineChart.xAxis->setLabel("Time");
    FLineChart.yAxis->setLabel("String voltage (V)");
    FLineHelper.Execute(&FLineChart);
}

// Twelve blocks within or outside their limits, a ripple stacked on each.
void TDemoReport::DrawBarChart()
{
    TBarChartHelperSettings &settings = FBarHelper.Settings();
    settings.SetTitle(BarChartTitle);
    settings.SetTitleVisible(true);
    settings.SetLegendVisible(true);
    settings.SetLegendPosition(laBottom);
    settings.SetXValueField("Number");
    settings.SetYValueField("Value");
    settings.SetLowLimitField("Low");
    settings.SetHighLimitField("High");
    // These two are switches here; the levels come from each record through the Low and High
    // fields. In the line settings the same names take the level itself.
    settings.SetLowLimit(true);
    settings.SetHighLimit(true);
    settings.SetShowLimits(true);
    // Both series use the same record class, so the field names repeat; the second series differs
    // by the list passed to Execute.
    settings.SetXValueField2("Number");
    settings.SetYValueField2("Value");
    settings.SetBarLegendTitle("Block voltage");
    settings.SetBar2LegendTitle("Ripple");
    settings.SetLimitLineColor(QColor(40, 40, 40));
    settings.SetLimitLineWidth(2);
    settings.SetAutoScale(true);
    // The casts hold because the constructor creates both lists as TDemoBarRecords.
    auto &bars = static_cast<TDemoBarRecords &>(*FBars);
    auto &above = static_cast<TDemoBarRecords &>(*FBarsAbove);
    // Against the limits 11.5 and 13.8, blocks 3 and 10 are too low, at 11.2 and 10.9, and block 6
    // is too high, at 14.1; the other nine lie within.
    const double values[] = {12.9, 13.1, 11.2, 13.0, 12.8, 14.1, 13.2, 12.7, 13.0, 10.9, 12.9, 13.1};
    for (int i = 0; i < 12; ++i) {
        AddBar(bars, i + 1, values[i], 11.5, 13.8);
        // Ripples repeat 0.20, 0.25, 0.30 and 0.35 and have no limits of their own.
        AddBar(above, i + 1, 0.2 + 0.05 * (i % 4), NoValue, NoValue);
    }
    FBarChart.xAxis->setLabel("Block");
    FBarChart.yAxis->setLabel("Block voltage (V)");
    FBarHelper.Execute(&FBarChart, bars, "stacked", above);
}

void TDemoReport::Build()
{
    TReportDocument &document = FDocument;
    document.Setup.Title = Title;
    document.Setup.Creator = "Velto report tests";
    // The printable width is used for the header, the footer, the band and the charts, so they
    // follow the page setup.
    const QSizeF printable = PrintableSizeOf(document.Setup);
    const double width = printable.width();

    document.PageHeader.Height = 28;
    document.PageHeader.Items.push_back({.Rect = {0, 0, width, 18}, .Text = Title, .Font = {9, false, true}});
    document.PageHeader.Items.push_back(
        {.Kind = TFreeItemKind::Line, .Rect = {0, 20, width, 0}, .Color = Qt::darkGray});
    document.PageFooter.Height = 28;
    document.PageFooter.Items.push_back(
        {.Kind = TFreeItemKind::Line, .Rect = {0, 4, width, 0}, .Color = Qt::darkGray});
    // The page number comes from a callback instead of fixed text, since the number of pages is
    // not known until the report is laid out.
    document.PageFooter.Items.push_back(
        {.Rect = {width - 200, 8, 200, 18}, .PageText = PageNOfM(), .Align = Qt::AlignRight | Qt::AlignTop});

    // The title band: the logo beside the report's name.
    document.Title.AddImage(Jpeg({96, 48}, QColor(0, 110, 180)), {96, 48});
    document.Title.AddText("Battery Installation Demo Report", {18, true});
    document.Title.AddText("Site North, installation 7", {11});
    document.Title.AddSpacer(8);

    TBlockList &body = document.Body;
    body.AddMemo("This report shows every kind of block the report programs use. The memo wraps its words "
                 "within the printable width of the page, so that a long paragraph of explanations, notes and "
                 "remarks reads as plain text, broken between words only, however long it grows. The table "
                 "that follows holds one row per block of the installation, banded in two colours, with its "
                 "heading repeated at the top of every page it reaches.");
    body.AddSpacer(8);

    TTableBlock &banded = body.AddTable();
    banded.AddColumn({"Block"}, 90);
    banded.AddColumn({"String"}, 90);
    banded.AddColumn({"Voltage", "(V)"}, 100, Qt::AlignRight);
    banded.AddColumn({"Temperature", "(C)"}, 110, Qt::AlignRight);
    banded.AddColumn({"State"}, 180);
    banded.RowCount = BandedRows;
    // Rows count from 0, texts from 1: row 0 reads Block 01, and String 2 begins at row 20. Every
    // thirteenth row from row 5 on is a red low-voltage row, so Block 06 is the first.
    banded.CellOf = [](int row, int column) -> TCell {
        switch (column) {
        case 0:
            return {QString("Block %1").arg(row + 1, 2, 10, QChar('0'))};
        case 1:
            return {QString("String %1").arg(row / 20 + 1)};
        case 2:
            return {QString::number(12.5 + (row % 7) * 0.1, 'f', 2)};
        case 3:
            return {QString::number(21.0 + (row % 5) * 0.5, 'f', 1)};
        default:
            return row % 13 == 5 ? TCell{"Voltage low", Qt::red} : TCell{"Normal"};
        }
    };
    banded.RowBackgroundOf = [](int row) { return TRowBackground{BandColors[row % 2]}; };
    banded.RowHeightOf = [](int) { return 18.0; };
    body.AddSpacer(16);

    // A table whose tag-1 column is hidden and whose tag-2 column closes up
    // over it.
    TTableBlock &tagged = body.AddTable();
    tagged.AddColumn({"Device"}, 120);
    tagged.AddColumn({TagHiddenCaption}, 110, Qt::AlignLeft, 1);
    tagged.AddColumn({TagMovedCaption, "(tag 2)"}, 140, Qt::AlignLeft, 2);
    // AddColumn returns the new column, so word wrap can be switched on for this one alone.
    tagged.AddColumn({"Note"}, 200, Qt::AlignLeft).WordWrap = true;
    tagged.RowCount = 4;
    // The third row has the long note. Unlike the banded table, this one sets no RowHeightOf, so
    // no fixed height is imposed on the wrapped cell.
    tagged.CellOf = [](int row, int column) -> TCell {
        switch (column) {
        case 0:
            return {QString("Controller %1").arg(row + 1)};
        case 1:
            return {QString("KEY-%1").arg(row + 1)};
        case 2:
            return {QString("Moved value %1").arg(row + 1)};
        default:
            return {row == 2 ? "A longer note that wraps onto a second line of its cell" : "Short note"};
        }
    };
    body.AddSpacer(16);

    // A free band once per device: its picture, and texts at pixel positions.
    TFreeBlock &devices = body.AddFreeBand(56);
    // The names given to the items below are the keys OnRow uses to fill them, so the two must
    // agree.
    devices.AddItem({.Kind = TFreeItemKind::Rectangle, .Rect = {0, 2, width, 52}, .Color = Qt::lightGray});
    devices.AddItem({.Kind = TFreeItemKind::Image, .Rect = {6, 6, 44, 44}, .Name = "picture"});
    devices.AddItem({.Rect = {60, 8, 250, 18}, .Name = "name", .Font = {10, true}});
    devices.AddItem({.Rect = {60, 30, 250, 18}, .Name = "serial"});
    devices.AddItem({.Rect = {330, 8, 150, 18}, .Name = "internal", .Tag = 1});
    devices.AddItem({.Rect = {500, 8, 200, 18}, .Name = "place", .Tag = 2});
    devices.RowCount = 4;
    const QImage pictures[] = {Jpeg({44, 44}, QColor(200, 60, 40)), Jpeg({44, 44}, QColor(40, 160, 60)),
                               Jpeg({44, 44}, QColor(40, 60, 200)), Jpeg({44, 44}, QColor(180, 140, 20))};
    // The pictures are captured by value because the callback is kept in the document and runs
    // after this function's local array is gone. The modulo keeps the index within its four
    // entries.
    devices.OnRow = [pictures](int row, TFreeRow &band) {
        band.Item("picture").Image = pictures[row % 4];
        band.Item("name").Text = QString("Monitoring unit %1").arg(row + 1);
        band.Item("serial").Text = QString("Serial SN-%1").arg(4100 + row);
        band.Item("internal").Text = QString("Hidden item %1").arg(row + 1);
        band.Item("place").Text = QString("Cabinet %1").arg(row + 1);
    };
    // Comes after the tagged table and the free band, which hold the tagged parts. 170 is the
    // distance between the band's two tagged items, 500 - 330.
    ApplyTagRule(body, 1, 2, 170);
    body.AddPageBreak();

    body.AddChart(FLineChart, {width, 330});
    body.AddSpacer(12);
    body.AddChart(FBarChart, {width, 330});
    // Starts at height 0 and gets its real height at the end of Build. The references push and
    // before are used after further blocks are added, so they rely on blocks staying at the same
    // address.
    TSpacerBlock &push = body.AddSpacer(0);
    const TTextBlock &before = body.AddText(BeforeGroup);

    TRegion &group = body.AddRegion();
    group.KeepTogether = true;
    const QStringList lines = GroupLines();
    group.AddText(lines.front(), {12, true});
    TCaptionValueBlock &summary = group.AddCaptionValues();
    for (qsizetype i = 1; i < lines.size(); ++i)
        summary.Add(lines[i], QString("Group value %1").arg(i));
    body.AddSpacer(12);

    TRegion &region = body.AddRegion();
    TTableBlock &inRegion = region.AddTable();
    inRegion.AddColumn({"Alarm"}, 200);
    inRegion.AddColumn({"Count"}, 80, Qt::AlignRight);
    inRegion.RowCount = 3;
    inRegion.CellOf = [](int row, int column) -> TCell {
        return {column == 0 ? QString("Alarm kind %1").arg(row + 1) : QString::number(row * 3 + 1)};
    };
    region.AddMemo(RegionLines().join('\n'));
    body.AddText(AfterRegion);

    // The spacer puts the group's top half-way through its height above the
    // body's end, so that it would straddle the page end.
    const TPaginatedReport first = Paginate(document);
    const double bodyEnd = first.PrintableSize.height() - document.PageFooter.Height;
    for (const TPage &page : first.Pages) {
        // Finds an item by its exact text on the page at hand; a result equal to end means that
        // the page does not have it.
        const auto find = [&](const QString &text) {
            return std::find_if(page.Items.begin(), page.Items.end(),
                                [&](const TPageItem &item) { return item.Text == text; });
        };
        const auto beforeItem = find(before.Text);
        const auto top = find(lines.front());
        const auto bottom = find(lines.back());
        // All three texts must be on one page, as positions from different pages cannot be
        // subtracted. If no page has them all, the spacer keeps height 0.
        if (beforeItem != page.Items.end() && top != page.Items.end() && bottom != page.Items.end()) {
            const double height = bottom->Rect.bottom() - top->Rect.top();
            // With a body end of 700, a group top of 300 and a height of 200, the spacer becomes
            // 700 - 300 - 100 = 300. The group would then start at 600 and reach 800, half of it
            // past the end. If the group already starts lower than that, the maximum with 0
            // prevents a negative height.
            push.Height = std::max(0.0, bodyEnd - top->Rect.top() - height / 2);
        }
    }
}
