/*
 * Checks where the paginator puts each text, image, rectangle and chart of a document. A test
 * builds a document, calls Paginate and looks texts up with Find or AllOf, or walks the page items
 * itself, comparing their page and rectangle with positions worked out from line heights, cell
 * padding and the end of the body. Positions are in 96 dpi pixels from the corner of the printable
 * area, so the first line of a page without a header has its top at 0. Expected heights come from
 * the same font metrics as LineHeightOf, not from fixed numbers, while many tests compare doubles
 * exactly and leave a small tolerance only at page ends. Tests with a table of cases mostly build
 * a new document for each case, so that nothing carries over from the one before.
 */
#include "reports/uReportLayout.h"
#include "reports/uReportPaginator.h"

#include "KroShare/uKroExceptions.h"
#include "qtplatform/tests/QtTestApplication.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPicture>

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <optional>

using namespace kroshare;

namespace {

using namespace reports;

constexpr double Padding = 2; // the tables' default cell padding

// Where a text was placed: its page (from 0) and its rectangle.
struct TPlaced {
    // Stays -1 when Find has nothing to return, so that a later comparison with a real page fails
    // too.
    int Page = -1;
    QRectF Rect;
};

// Matches whole texts only, so a wrapped text is found by its single lines and not by its full
// wording. Results come in page order, which lets tests use the page number as an index for a text
// that stands once on each page.
std::vector<TPlaced> AllOf(const TPaginatedReport &report, const QString &text)
{
    std::vector<TPlaced> found;
    for (int p = 0; p < int(report.Pages.size()); ++p)
        for (const TPageItem &item : report.Pages[p].Items)
            if (item.Kind == TPageItemKind::Text && item.Text == text)
                found.push_back({p, item.Rect});
    return found;
}

// For texts that must appear exactly once in the whole report. A missing or repeated text fails
// the test without stopping it; the caller then gets an empty place or the first one found.
TPlaced Find(const TPaginatedReport &report, const QString &text)
{
    const std::vector<TPlaced> found = AllOf(report, text);
    EXPECT_EQ(found.size(), 1u) << text.toStdString();
    return found.empty() ? TPlaced{} : found.front();
}

// The height of one line in the document's font, bold and size adjustment included. The adjusted
// size has to stay above zero, as the lower limit of 1 point that the document applies is not
// repeated here.
double LineHeightOf(const TReportDocument &document, TFontStyle style)
{
    QFont font(document.FontFamily);
    font.setPointSizeF(style.PointSize + document.FontSizeAdjust);
    font.setBold(style.Bold);
    // The metrics are taken for a QPicture, as font metrics depend on the resolution of the device
    // they are made for.
    QPicture device;
    return QFontMetricsF(font, &device).lineSpacing();
}

// A document whose body ends at y = BodyBottom, with a footer band.
struct TLayoutFixture : ::testing::Test {
    static constexpr double FooterHeight = 40;

    TLayoutFixture()
    {
        Document.Setup.Title = "Layout";
        Document.PageFooter.Height = FooterHeight;
    }
    // Counts from the top of the printable area, so a page header does not change it. Tests that
    // build their own document may use it as long as they keep the default page setup and set the
    // same footer height.
    double BodyBottom() const { return PrintableSizeOf(Document.Setup).height() - FooterHeight; }
    // Spacers up to `room` pixels above the end of the first page's body.
    void FillFirstPageUpTo(double room) { Document.Body.AddSpacer(BodyBottom() - room); }

    TReportDocument Document;
};

TEST(ReportLayout, ThePrintableAreaIsThePaperLessItsMargins)
{
    struct TCase {
        TPaperSize Paper;
        QPageLayout::Orientation Orientation;
        QMarginsF Margins;
        QSizeF Size;
    };
    // Margins are in millimetres and 96 / 25.4 pixels make one. A4 upright leaves 210 - 20 = 190
    // by 297 - 20 = 277 mm, about 718 by 1047 pixels. Lying, the left and right margins come off
    // the long side: 297 - 30 = 267 mm. Letter is given in inches, 8.5 by 11.
    const TCase cases[] = {
        {TPaperSize::A4, QPageLayout::Portrait, {10, 10, 10, 10}, {190 * 96 / 25.4, 277 * 96 / 25.4}},
        {TPaperSize::A4, QPageLayout::Landscape, {15, 10, 15, 10}, {267 * 96 / 25.4, 190 * 96 / 25.4}},
        {TPaperSize::Letter, QPageLayout::Portrait, {15.081, 12.7, 15.081, 12.7},
         {8.5 * 96 - 2 * 15.081 * 96 / 25.4, 11 * 96 - 2 * 12.7 * 96 / 25.4}},
    };
    for (const TCase &c : cases) {
        TReportPageSetup setup;
        setup.Paper = c.Paper;
        setup.Orientation = c.Orientation;
        setup.MarginsMm = c.Margins;
        const QSizeF size = PrintableSizeOf(setup);
        EXPECT_NEAR(size.width(), c.Size.width(), 0.5) << int(c.Orientation);
        EXPECT_NEAR(size.height(), c.Size.height(), 0.5) << int(c.Orientation);
    }
}

TEST_F(TLayoutFixture, TagOneColumnsAreHiddenAndTagTwoColumnsMoveLeft)
{
    // The columns start at 10, 50, 110, 160 and 205. With both tag 1 columns hidden, those behind
    // them close the gap of 60 + 50 = 110, so "Start" moves from 160 to 50 and "End" from 205 to
    // 95.
    TTableBlock &table = Document.Body.AddTable();
    table.Left = 10;
    table.AddColumn({"MB"}, 40);
    table.AddColumn({"Pre Discharge", "Ohmic"}, 60, Qt::AlignLeft, 1);
    table.AddColumn({"Temp"}, 50, Qt::AlignLeft, 1);
    table.AddColumn({"Start"}, 45, Qt::AlignLeft, 2);
    table.AddColumn({"End"}, 45, Qt::AlignLeft, 2);
    table.RowCount = 1;
    table.CellOf = [](int, int column) { return TCell{QString("cell%1").arg(column)}; };
    TFreeBlock &band = Document.Body.AddFreeBand(20);
    // Free items have no neighbours to close up to, so a tag 2 item moves by the distance given to
    // the rule: 400 - 177 = 223. The untagged one stays at 500.
    band.AddItem({.Rect = {300, 0, 40, 16}, .Tag = 1, .Text = "pre"});
    band.AddItem({.Rect = {400, 0, 40, 16}, .Tag = 2, .Text = "post"});
    band.AddItem({.Rect = {500, 0, 40, 16}, .Text = "still"});

    // Table texts sit inside their cell's padding; free items where placed.
    struct TCase {
        QString Text;
        double ShownLeft; // without the rule
        std::optional<double> RuledLeft; // with it; none: hidden
    };
    const TCase cases[] = {
        {"MB", 10 + Padding, 10 + Padding},
        {"Pre Discharge", 50 + Padding, std::nullopt},
        {"Ohmic", 50 + Padding, std::nullopt},
        {"cell1", 50 + Padding, std::nullopt},
        {"Temp", 110 + Padding, std::nullopt},
        {"Start", 160 + Padding, 50 + Padding},
        {"cell3", 160 + Padding, 50 + Padding},
        {"End", 205 + Padding, 95 + Padding},
        {"cell4", 205 + Padding, 95 + Padding},
        {"pre", 300, std::nullopt},
        {"post", 400, 223},
        {"still", 500, 500},
    };
    // Has to come before ApplyTagRule, which changes the body itself; paginating the same document
    // again then shows the effect.
    const TPaginatedReport shown = Paginate(Document);
    ApplyTagRule(Document.Body, 1, 2, 177);
    const TPaginatedReport ruled = Paginate(Document);
    for (const TCase &c : cases) {
        EXPECT_DOUBLE_EQ(Find(shown, c.Text).Rect.left(), c.ShownLeft) << c.Text.toStdString();
        if (c.RuledLeft)
            EXPECT_DOUBLE_EQ(Find(ruled, c.Text).Rect.left(), *c.RuledLeft)
                << c.Text.toStdString();
        else
            EXPECT_TRUE(AllOf(ruled, c.Text).empty()) << c.Text.toStdString();
    }
}

TEST_F(TLayoutFixture, RowsGrowWithTheirWrappedCells)
{
    const double line = LineHeightOf(Document, {});
    // 116 pixels, the limit that the lines are measured against below.
    constexpr double Width = 120 - 2 * Padding; // the text column's inner width
    struct TCase {
        QString Text;
        int MinLines; // exact when MaxLines is the same
        int MaxLines;
        double LeastHeight = 0;
    };
    // Where the count depends on the widths of the font's letters, a range is given. An empty text
    // still counts as one line and must yield a text item. The least height of 42 decides for "x",
    // while the one of 21 must give way to the wrapped text.
    const TCase cases[] = {
        {"short", 1, 1},
        {"", 1, 1},
        {"one two three four five six seven eight nine ten eleven twelve", 3, 5},
        {"first\nsecond", 2, 2},
        {"x", 1, 1, 42},
        {"a text that wraps and makes its row taller than its least height of 21", 3, 6, 21},
        {"Unbreakableunbreakableunbreakableunbreakableunbreakable", 2, 5},
        {"last", 1, 1},
    };
    TTableBlock &table = Document.Body.AddTable();
    table.AddColumn({"No"}, 40, Qt::AlignRight);
    table.AddColumn({"Text"}, 120).WordWrap = true;
    table.RowCount = int(std::size(cases));
    table.CellOf = [&](int row, int column) {
        return TCell{column == 0 ? QString("#%1").arg(row) : cases[row].Text};
    };
    // A least height and not a fixed one: the row takes the larger of this and what its lines
    // need.
    table.RowHeightOf = [&](int row) { return cases[row].LeastHeight; };
    const TPaginatedReport report = Paginate(Document);
    QPicture device;

    double top = Find(report, "Text").Rect.bottom() + Padding; // below the heading
    // A row's height is read as the distance to the next row's top, so the last case only marks
    // the end of the one before it and is not checked itself.
    for (int r = 0; r + 1 < int(std::size(cases)); ++r) {
        const TCase &c = cases[r];
        EXPECT_DOUBLE_EQ(Find(report, QString("#%1").arg(r)).Rect.top(), top + Padding) << r;
        const double next = Find(report, QString("#%1").arg(r + 1)).Rect.top() - Padding;
        // The cell's lines: each within the width, none that could have
        // taken the next line's first word, and together the whole text.
        QStringList lines;
        QFont font;
        // The text column is recognised by its left edge, 40 + 2, and the row by the tops of its
        // own and the next row. The heading lies above the first top and so drops out.
        for (const TPageItem &item : report.Pages[0].Items)
            if (item.Kind == TPageItemKind::Text && item.Rect.left() == 40 + Padding &&
                item.Rect.top() >= top && item.Rect.top() < next) {
                lines << item.Text;
                font = item.Font;
                EXPECT_DOUBLE_EQ(item.Rect.top(), top + Padding + (lines.size() - 1) * line) << r;
            }
        EXPECT_GE(lines.size(), c.MinLines) << r;
        EXPECT_LE(lines.size(), c.MaxLines) << r;
        // Two lines need 2 * line + 4, for example: the padding is added once above and once below
        // the row, not for each line.
        const double height = std::max(c.LeastHeight, lines.size() * line + 2 * Padding);
        EXPECT_DOUBLE_EQ(next - top, height) << r;
        const QFontMetricsF metrics(font, &device);
        const bool words = c.Text.contains(' ');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            EXPECT_LE(metrics.horizontalAdvance(lines[i]), Width) << r;
            // Only texts with spaces are held to this. An unbreakable text is split inside the
            // word, and "first" and "second" are parted by their line break however much room is
            // left.
            if (words && i + 1 < lines.size()) {
                EXPECT_GT(metrics.horizontalAdvance(lines[i] + ' ' + lines[i + 1].section(' ', 0, 0)),
                          Width)
                    << r;
            }
        }
        // Wrapping at a space drops that space, so it is put back when joining. Texts without
        // spaces are joined directly, and the line break is taken out of the expected text to
        // match.
        EXPECT_EQ(lines.join(words ? " " : "").toStdString(),
                  QString(c.Text).remove('\n').toStdString())
            << r;
        top = next;
    }
}

TEST_F(TLayoutFixture, TheHeadingRepeatsOnEveryPageAndEveryRowAppearsOnce)
{
    constexpr int Rows = 120;
    TTableBlock &table = Document.Body.AddTable();
    table.AddColumn({"Str #", "(no.)"}, 60);
    table.AddColumn({"Name"}, 200);
    table.RowCount = Rows;
    table.CellOf = [](int row, int column) {
        return TCell{column == 0 ? QString::number(row) : QString("String %1").arg(row)};
    };
    // An invalid QColor stands for no background, which the count of rectangles at the end relies
    // on.
    table.RowBackgroundOf = [](int row) {
        return TRowBackground{row % 2 ? QColor(Qt::lightGray) : QColor()};
    };
    table.Footer = {{"Total"}, {QString::number(Rows)}};
    const TPaginatedReport report = Paginate(Document);

    ASSERT_GE(report.Pages.size(), 3u);
    const std::vector<TPlaced> headings = AllOf(report, "Str #");
    // Must stop the test when it fails, as the loop uses the page number as an index into the
    // headings.
    ASSERT_EQ(headings.size(), report.Pages.size());
    for (int p = 0; p < int(report.Pages.size()); ++p) {
        EXPECT_EQ(headings[p].Page, p);
        // The heading starts at the very top of the body, with only the cell padding above its
        // text.
        EXPECT_DOUBLE_EQ(headings[p].Rect.top(), Padding) << p;
        EXPECT_EQ(AllOf(report, "(no.)")[p].Page, p);
    }
    TPlaced previous;
    for (int r = 0; r < Rows; ++r) {
        const TPlaced row = Find(report, QString("String %1").arg(r));
        // The text plus its lower padding has to fit, so the whole row ends within the body. The
        // 1e-9 absorbs rounding in the summed row heights.
        EXPECT_LE(row.Rect.bottom() + Padding, BodyBottom() + 1e-9) << r;
        if (r > 0 && row.Page == previous.Page) {
            EXPECT_GT(row.Rect.top(), previous.Rect.top()) << r;
        } else if (r > 0) {
            // Rows may go on to the next page but may not skip one.
            EXPECT_EQ(row.Page, previous.Page + 1) << r;
        }
        previous = row;
    }
    const TPlaced total = Find(report, "Total");
    EXPECT_EQ(total.Page, previous.Page);
    EXPECT_GT(total.Rect.top(), previous.Rect.top());
    // Odd rows carry their background, even rows none.
    int backgrounds = 0;
    for (const TPage &page : report.Pages)
        for (const TPageItem &item : page.Items)
            if (item.Kind == TPageItemKind::Rectangle && item.Fill == QColor(Qt::lightGray))
                ++backgrounds;
    // Rows 1, 3 and so on to 119 make 60 rectangles. More would mean that a row's background was
    // drawn twice or in pieces.
    EXPECT_EQ(backgrounds, Rows / 2);
}

TEST_F(TLayoutFixture, AFooterRowThatDoesNotFitGoesUnderTheHeadingOnTheNextPage)
{
    const double row = LineHeightOf(Document, {}) + 2 * Padding;
    const double heading = LineHeightOf(Document, {10, true}) + 2 * Padding;
    struct TCase {
        const char *Name;
        double Room; // left on the first page when the table starts
        int FooterPage;
    };
    // The first case has room for the heading, the row, the footer row and one spare pixel, which
    // keeps rounding from deciding the outcome. In the second, half a row is left after the data
    // row, so the footer row has to move.
    const TCase cases[] = {
        {"fits", heading + 2 * row + 1, 0},
        {"does not fit", heading + 1.5 * row, 1},
    };
    for (const TCase &c : cases) {
        TReportDocument document;
        document.PageFooter.Height = FooterHeight;
        document.Body.AddSpacer(BodyBottom() - c.Room);
        TTableBlock &table = document.Body.AddTable();
        table.AddColumn({"Alarm Type"}, 150);
        table.AddColumn({"Count"}, 60, Qt::AlignRight);
        table.RowCount = 1;
        table.CellOf = [](int, int column) { return TCell{column == 0 ? "Email" : "3"}; };
        table.Footer = {{"Total"}, {"3"}};
        const TPaginatedReport report = Paginate(document);
        EXPECT_EQ(Find(report, "Email").Page, 0) << c.Name;
        const TPlaced total = Find(report, "Total");
        EXPECT_EQ(total.Page, c.FooterPage) << c.Name;
        // The heading is repeated for the footer row alone: "Count" appears twice when the footer
        // row goes to page 1.
        EXPECT_EQ(AllOf(report, "Count").size(), size_t(c.FooterPage + 1)) << c.Name;
        if (c.FooterPage == 1) {
            // Directly below the repeated heading, with no data row taken along.
            EXPECT_DOUBLE_EQ(total.Rect.top(), heading + Padding) << c.Name;
        }
    }
}

TEST_F(TLayoutFixture, ARowTallerThanAPageGoesOnOverTheNextPages)
{
    constexpr int Lines = 150; // a page holds about sixty
    QStringList text;
    for (int i = 0; i < Lines; ++i)
        text << QString("block %1").arg(i);
    TTableBlock &table = Document.Body.AddTable();
    table.AddColumn({"Str #"}, 50);
    table.AddColumn({"Monoblocks Below Limit"}, 200).WordWrap = true;
    table.RowCount = 3;
    table.CellOf = [&](int row, int column) {
        // Row 1 holds all 150 lines in a single cell; rows 0 and 2 are ordinary rows around it.
        return TCell{column == 0 ? QString("row %1").arg(row) : row == 1 ? text.join('\n') : QString("-")};
    };
    table.RowBackgroundOf = [](int) { return TRowBackground{Qt::cyan}; };
    const TPaginatedReport report = Paginate(Document);

    ASSERT_EQ(report.Pages.size(), 3u);
    EXPECT_EQ(AllOf(report, "Str #").size(), 3u);
    // Find also checks that the short cell of the tall row is not repeated on the pages where the
    // row goes on.
    TPlaced previous = Find(report, "row 1");
    EXPECT_EQ(previous.Page, 0); // it starts at once
    for (int i = 0; i < Lines; ++i) {
        const TPlaced line = Find(report, QString("block %1").arg(i));
        EXPECT_LE(line.Rect.bottom(), BodyBottom()) << i;
        // The first line shares its top with the cell "row 1", which is why equal tops are allowed
        // here.
        if (i == 0 || line.Page == previous.Page) {
            EXPECT_EQ(line.Page, previous.Page) << i;
            EXPECT_GE(line.Rect.top(), previous.Rect.top()) << i;
        } else {
            EXPECT_EQ(line.Page, previous.Page + 1) << i;
        }
        previous = line;
    }
    const TPlaced after = Find(report, "row 2");
    // The next row uses the rest of the page on which the tall one ends, instead of starting a new
    // page.
    EXPECT_EQ(after.Page, 2);
    EXPECT_GT(after.Rect.top(), previous.Rect.bottom());
    // The cells and backgrounds of the tall row end within each page's body.
    for (const TPage &page : report.Pages)
        for (const TPageItem &item : page.Items) {
            // The page footer has a height but no items, so all the items on these pages belong to
            // the table and can be held to the body's end.
            EXPECT_LE(item.Rect.bottom(), BodyBottom() + 1e-9);
            EXPECT_GE(item.Rect.top(), 0);
        }
}

TEST_F(TLayoutFixture, AHeadingStaysWithItsFirstRowAndCellsCarryTheirOwnMarks)
{
    const double line = LineHeightOf(Document, {});
    // Leaves one and a half rows: enough for the heading alone, but not for the heading with its
    // first row, so both have to move.
    FillFirstPageUpTo(1.5 * (line + 2 * Padding));
    TTableBlock &table = Document.Body.AddTable();
    table.AddColumn({"Str #"}, 50);
    table.AddColumn({"Status"}, 60);
    table.AddColumn({"Alarm"}, 40);
    table.RowCount = 2;
    QImage icon(12, 12, QImage::Format_RGB32);
    icon.fill(Qt::green);
    table.CellOf = [&](int row, int column) {
        // Icon cells get a text as well, to show that the icon replaces it.
        TCell cell{QString::number(row)};
        if (column == 0 && row == 1) {
            cell.Color = Qt::red;
            cell.Background = Qt::yellow;
        } else if (column == 1) {
            cell.Icon = icon;
        } else if (column == 2) {
            cell.Marker = row == 1;
            cell.Text = row == 1 ? "" : "-";
        }
        return cell;
    };
    const TPaginatedReport report = Paginate(Document);

    ASSERT_EQ(report.Pages.size(), 2u);
    EXPECT_EQ(Find(report, "Str #").Page, 1);
    // The spacer draws nothing, so an empty first page means that no part of the heading was left
    // behind.
    EXPECT_TRUE(report.Pages[0].Items.empty());
    // Finds a single "1" only because the icon cell of the same row, whose text is also "1", does
    // not show it.
    const double rowTop = Find(report, "1").Rect.top() - Padding;
    // The columns are 50, 60 and 40 wide, so the second cell starts at 50 and the third at 110.
    // Row 0 has an icon too, but its centre is elsewhere, so the count below is 1.
    const QRectF statusCell(50, rowTop, 60, line + 2 * Padding);
    const QRectF alarmCell(110, rowTop, 40, line + 2 * Padding);
    int icons = 0, markers = 0, backgrounds = 0;
    for (const TPageItem &item : report.Pages[1].Items) {
        // The icon keeps its own 12 by 12 pixels and is centred in the cell, not stretched to it.
        if (item.Kind == TPageItemKind::Image && item.Rect.center() == statusCell.center() &&
            item.Rect.size() == QSizeF(12, 12))
            ++icons;
        if (item.Kind == TPageItemKind::Ellipse && item.Rect.center() == alarmCell.center() &&
            item.Fill == QColor(Qt::red))
            ++markers;
        if (item.Kind == TPageItemKind::Rectangle && item.Fill == QColor(Qt::yellow) &&
            item.Rect == QRectF(0, rowTop, 50, line + 2 * Padding))
            ++backgrounds;
        // Besides the heading "Status", no text may start at this column's left edge.
        if (item.Kind == TPageItemKind::Text && item.Rect.left() == 50 + Padding &&
            item.Text != "Status")
            ADD_FAILURE() << "an icon cell shows its text too: " << item.Text.toStdString();
    }
    EXPECT_EQ(icons, 1);
    EXPECT_EQ(markers, 1);
    EXPECT_EQ(backgrounds, 1);
    EXPECT_EQ(Find(report, "-").Page, 1);
    EXPECT_EQ(AllOf(report, "1").front().Page, 1);
    for (const TPageItem &item : report.Pages[1].Items)
        if (item.Kind == TPageItemKind::Text && item.Text == "1" && item.Rect.left() == Padding) {
            EXPECT_EQ(item.Color, QColor(Qt::red));
        }
}

TEST_F(TLayoutFixture, TheDocumentsFontAndSizeAdjustmentApplyToEveryText)
{
    struct TCase {
        double Adjust;
        double Points; // of a 10 pt text
    };
    // The adjustment is added to the point size: 10 - 3 = 7. 10 - 20 would be -10, so the size
    // stops at 1 point.
    const TCase cases[] = {{0, 10}, {2, 12}, {-3, 7}, {-20, 1}};
    for (const TCase &c : cases) {
        TReportDocument document;
        document.FontSizeAdjust = c.Adjust;
        document.Body.AddText("plain");
        document.Body.AddMemo("memo");
        document.PageFooter.Height = 20;
        document.PageFooter.Items.push_back({.Rect = {0, 0, 100, 20}, .Text = "footer"});
        const TPaginatedReport report = Paginate(document);
        for (const char *text : {"plain", "memo", "footer"}) {
            for (const TPageItem &item : report.Pages[0].Items)
                if (item.Text == text) {
                    EXPECT_EQ(item.Font.family(), "Arial") << text;
                    EXPECT_DOUBLE_EQ(item.Font.pointSizeF(), c.Points) << text << c.Adjust;
                }
        }
        QPicture device;
        QFont font("Arial");
        font.setPointSizeF(c.Points);
        // The bold font is made from a copy, as the regular one is still needed for the metrics
        // below.
        EXPECT_EQ(document.FontOf({10, true}), [&] {
            QFont bold = font;
            bold.setBold(true);
            return bold;
        }());
        // The memo starts one line down, so the line height follows the adjusted size as well and
        // not only the drawn letters.
        EXPECT_DOUBLE_EQ(Find(report, "memo").Rect.top(), QFontMetricsF(font, &device).lineSpacing());
        // "Arial" is drawn with a metric-compatible face, not a fallback.
        EXPECT_EQ(QFontInfo(font).family(), "Liberation Sans");
    }
}

TEST_F(TLayoutFixture, AChartInABandRepeatedPerRowIsDrawnAsItStoodForEachRow)
{
    QCustomPlot chart;
    chart.addGraph();
    TFreeBlock &band = Document.Body.AddFreeBand(200);
    band.AddItem({.Kind = TFreeItemKind::Chart, .Rect = {0, 0, 300, 180}, .Chart = &chart});
    band.RowCount = 2;
    // Both rows share this one chart, so its picture must be taken after each call and before the
    // next. Row 0 plots 1, 3, 2 and row 1 a flat 2, 2, 2; pictures taken only at the end would be
    // equal.
    band.OnRow = [&](int row, TFreeRow &) {
        chart.graph(0)->setData({0, 1, 2}, {1.0 + row, 3.0 - row, 2.0});
        chart.rescaleAxes();
    };
    const TPaginatedReport report = Paginate(Document);
    std::vector<std::shared_ptr<const QPicture>> drawn;
    for (const TPageItem &item : report.Pages[0].Items)
        if (item.Kind == TPageItemKind::Chart)
            drawn.push_back(item.Picture);
    ASSERT_EQ(drawn.size(), 2u);
    ASSERT_TRUE(drawn[0] && drawn[1]);
    EXPECT_NE(QByteArray(drawn[0]->data(), drawn[0]->size()),
              QByteArray(drawn[1]->data(), drawn[1]->size()));
}

TEST_F(TLayoutFixture, HiddenBlocksAndPageBreaksPlaceWhatFollows)
{
    TBlockList &body = Document.Body;
    body.AddText("A");
    body.AddText("hidden text").Visible = false;
    TRegion &hidden = body.AddRegion();
    hidden.Visible = false;
    hidden.AddText("in hidden region");
    // A break inside a hidden region must not count either, otherwise B would start a new page.
    hidden.AddPageBreak();
    body.AddText("B");
    body.AddPageBreak();
    body.AddText("C");
    body.AddPageBreak().Visible = false;
    body.AddText("D");
    TCaptionValueBlock &details = body.AddCaptionValues();
    details.Add("Model:", "12V100").Add("Age At Installation:", "2 years").Add("Capacity:", "100 Ah");
    // The row after a hidden one moves up, so "Capacity:" stands on the line directly below
    // "Model:", at 3 * line.
    details.Rows[1].Visible = false;
    body.AddPageBreak();
    body.AddPageBreak(); // on an empty page: no blank page
    TRegion &shown = body.AddRegion();
    shown.AddText("E");
    shown.AddPageBreak();
    shown.AddText("F");
    body.AddPageBreak(); // at the end: no blank page
    const double line = LineHeightOf(Document, {});

    struct TCase {
        QString Text;
        int Page;
        double Top;
    };
    // The breaks that count are the one after B, the first of the two after the details and the
    // one inside the shown region, which gives four pages. A caption and its value share the same
    // top.
    const TCase cases[] = {
        {"A", 0, 0},          {"B", 0, line},         {"C", 1, 0},
        {"D", 1, line},       {"Model:", 1, 2 * line}, {"12V100", 1, 2 * line},
        {"Capacity:", 1, 3 * line}, {"100 Ah", 1, 3 * line}, {"E", 2, 0},
        {"F", 3, 0},
    };
    const TPaginatedReport report = Paginate(Document);
    EXPECT_EQ(report.Pages.size(), 4u);
    for (const TCase &c : cases) {
        const TPlaced placed = Find(report, c.Text);
        EXPECT_EQ(placed.Page, c.Page) << c.Text.toStdString();
        EXPECT_DOUBLE_EQ(placed.Rect.top(), c.Top) << c.Text.toStdString();
    }
    for (const char *text : {"hidden text", "in hidden region", "Age At Installation:", "2 years"})
        EXPECT_TRUE(AllOf(report, text).empty()) << text;
}

// A kept group moves as a whole only if the move lets it fit on one page.
TEST_F(TLayoutFixture, AKeepTogetherGroupStartsOnTheNextPageWhenItWouldStraddle)
{
    const double line = LineHeightOf(Document, {});
    struct TCase {
        const char *Name;
        bool KeepTogether;
        int Lines;
        int FirstPage; // of the group's first line
        double FirstTop;
    };
    // The group starts 3.5 lines above the end of the first page's body;
    // FirstTop -1: where it starts.
    const TCase cases[] = {
        {"fits", true, 3, 0, -1},
        {"straddles", true, 5, 1, 0},
        {"straddles, not kept", false, 5, 0, -1},
        {"taller than a page flows", true, 200, 0, -1},
    };
    for (const TCase &c : cases) {
        TReportDocument document;
        document.PageFooter.Height = FooterHeight;
        const double bodyBottom = PrintableSizeOf(document.Setup).height() - FooterHeight;
        const double groupTop = bodyBottom - 3.5 * line;
        document.Body.AddSpacer(groupTop);
        TRegion &group = document.Body.AddRegion();
        group.KeepTogether = c.KeepTogether;
        for (int i = 0; i < c.Lines; ++i)
            group.AddText(QString("line %1").arg(i));
        document.Body.AddText("after");
        const TPaginatedReport report = Paginate(document);

        const TPlaced first = Find(report, "line 0");
        EXPECT_EQ(first.Page, c.FirstPage) << c.Name;
        // A negative FirstTop is replaced by the group's start, which is only known once the line
        // height has been measured.
        EXPECT_DOUBLE_EQ(first.Rect.top(), c.FirstTop < 0 ? groupTop : c.FirstTop) << c.Name;
        // Lines follow one another without a gap, across a page end too.
        TPlaced previous = first;
        // This also shows that no line is lost or doubled, as Find wants each of them exactly
        // once.
        for (int i = 1; i < c.Lines; ++i) {
            const TPlaced placed = Find(report, QString("line %1").arg(i));
            if (placed.Page == previous.Page) {
                EXPECT_DOUBLE_EQ(placed.Rect.top(), previous.Rect.bottom()) << c.Name << i;
            } else {
                EXPECT_EQ(placed.Rect.top(), 0) << c.Name << i;
            }
            EXPECT_LE(placed.Rect.bottom(), bodyBottom + 1e-9) << c.Name << i;
            previous = placed;
        }
        if (c.KeepTogether && c.Lines < 10) { // a kept group stays on one page
            EXPECT_EQ(previous.Page, first.Page) << c.Name;
        }
        // What follows comes right after the group, or on top of the next page.
        const TPlaced after = Find(report, "after");
        // In the first case half a line is left below the group, so "after" goes to the next page.
        if (after.Page == previous.Page) {
            EXPECT_DOUBLE_EQ(after.Rect.top(), previous.Rect.bottom()) << c.Name;
        } else {
            EXPECT_EQ(after.Page, previous.Page + 1) << c.Name;
            EXPECT_EQ(after.Rect.top(), 0) << c.Name;
        }
    }
}

TEST_F(TLayoutFixture, AKeepTogetherGroupAsTallAsAPageMovesAndATallerOneFlows)
{
    const double line = LineHeightOf(Document, {});
    const double body = BodyBottom();
    struct TCase {
        const char *Name;
        double Height; // of the group
        int Page; // of its first line
    };
    // One hundredth of a pixel either side of the body's height pins down the limit. The smaller
    // group still fits on an empty page and moves there; the larger one would not fit there
    // either, so it stays.
    const TCase cases[] = {
        {"just below a page", body - 0.01, 1},
        {"just above a page", body + 0.01, 0},
    };
    for (const TCase &c : cases) {
        TReportDocument document;
        document.PageFooter.Height = FooterHeight;
        // Takes the first line, so the group cannot start at the top of page 0 and has to choose
        // between moving and flowing.
        document.Body.AddText("before");
        TRegion &group = document.Body.AddRegion();
        group.KeepTogether = true;
        group.AddText("group top");
        // The two texts take a line each, so the spacer brings the group to exactly c.Height.
        group.AddSpacer(c.Height - 2 * line);
        group.AddText("group end");
        const TPaginatedReport report = Paginate(document);
        const TPlaced top = Find(report, "group top");
        EXPECT_EQ(top.Page, c.Page) << c.Name;
        EXPECT_DOUBLE_EQ(top.Rect.top(), c.Page == 0 ? line : 0) << c.Name;
    }
}

TEST_F(TLayoutFixture, AGrowingRegionPushesWhatFollowsDownAcrossThePageEnd)
{
    const double line = LineHeightOf(Document, {});
    // "Notes:" uses one of the four lines, so the memo has three left on this page and must go on
    // over its end.
    FillFirstPageUpTo(4 * line);
    TRegion &region = Document.Body.AddRegion();
    TCaptionValueBlock &rows = region.AddCaptionValues();
    rows.Add("Notes:", "");
    QStringList words;
    for (int i = 0; i < 400; ++i)
        words << QString("w%1").arg(i);
    TTextBlock &memo = region.AddMemo(words.join(' '));
    memo.Width = 300;
    Document.Body.AddText("after the notes");
    const TPaginatedReport report = Paginate(Document);

    // Every memo line, in order, within the body; the last one on a later page.
    int lines = 0;
    TPlaced last;
    // The words all begin with "w", and so does each line of the memo, wherever it was wrapped.
    // The walk follows page and item order, so the last match is the memo's end.
    for (int p = 0; p < int(report.Pages.size()); ++p)
        for (const TPageItem &item : report.Pages[p].Items)
            if (item.Kind == TPageItemKind::Text && item.Text.startsWith("w")) {
                EXPECT_LE(item.Rect.bottom(), BodyBottom() + 1e-9);
                EXPECT_LE(item.Rect.width(), 300);
                last = {p, item.Rect};
                ++lines;
            }
    EXPECT_GT(lines, 10);
    int firstPage = -1;
    for (int p = 0; p < int(report.Pages.size()) && firstPage < 0; ++p)
        for (const TPageItem &item : report.Pages[p].Items)
            if (item.Text.startsWith("w0 "))
                firstPage = p;
    // The memo may not move to the next page as a block: its first line stays below "Notes:".
    EXPECT_EQ(firstPage, 0);
    EXPECT_GE(last.Page, 1);
    const TPlaced after = Find(report, "after the notes");
    EXPECT_EQ(after.Page, last.Page);
    // What follows the region is placed by the memo's real end on the later page, with no gap.
    EXPECT_DOUBLE_EQ(after.Rect.top(), last.Rect.bottom());
    EXPECT_EQ(Find(report, "Notes:").Page, 0);
}

TEST_F(TLayoutFixture, PageNOfMStandsRightInTheFooterOfEveryPage)
{
    const double width = PrintableSizeOf(Document.Setup).width();
    Document.PageFooter.Items.push_back({.Rect = {width - 150, 10, 150, 20},
                                         .PageText = PageNOfM(),
                                         .Align = Qt::AlignRight | Qt::AlignVCenter});
    Document.PageFooter.Items.push_back({.Rect = {0, 10, 300, 20}, .Text = "Discharge Report"});
    Document.PageHeader.Height = 30;
    Document.PageHeader.Items.push_back({.Rect = {0, 0, 300, 20}, .Text = "Header"});
    Document.Title.AddText("Title");
    for (int i = 0; i < 3; ++i) {
        Document.Body.AddText(QString("page %1").arg(i));
        // The break after the third text comes at the end of the document and adds no page, so the
        // total stays 3.
        Document.Body.AddPageBreak();
    }
    const TPaginatedReport report = Paginate(Document);

    ASSERT_EQ(report.Pages.size(), 3u);
    for (int p = 0; p < 3; ++p) {
        // The total is already right on the first page, although the later pages come after it.
        const TPlaced footer = Find(report, QString("Page %1 of 3").arg(p + 1));
        EXPECT_EQ(footer.Page, p);
        EXPECT_DOUBLE_EQ(footer.Rect.right(), width);
        // Footer items are placed from the top of the footer band, which starts where the body
        // ends.
        EXPECT_DOUBLE_EQ(footer.Rect.top(), BodyBottom() + 10);
        EXPECT_EQ(AllOf(report, "Header")[p].Page, p);
        EXPECT_EQ(AllOf(report, "Discharge Report")[p].Page, p);
    }
    // The header takes the first 30 pixels, the title comes below it and the body below the title.
    // Find also makes sure that the title is not repeated as the header is.
    EXPECT_EQ(Find(report, "Title").Rect.top(), 30);
    EXPECT_EQ(Find(report, "page 0").Rect.top(), 30 + LineHeightOf(Document, {}));
}

TEST_F(TLayoutFixture, AFreeBandRepeatsPerRowWithItsCallbacksValues)
{
    TFreeBlock &band = Document.Body.AddFreeBand(30);
    band.AddItem({.Rect = {20, 4, 100, 16}, .Name = "caption", .Text = "template"});
    band.AddItem({.Kind = TFreeItemKind::Image, .Rect = {200, 2, 24, 24}, .Name = "logo",
                  .Image = QImage(48, 48, QImage::Format_RGB32)});
    band.AddItem({.Kind = TFreeItemKind::Line, .Rect = {0, 29, 500, 0}});
    band.RowCount = 4;
    band.OnRow = [](int row, TFreeRow &instance) {
        // The callback changes the row's instance of the items, reached by name, so the template's
        // own text must not show up.
        instance.Item("caption").Text = QString("row %1").arg(row);
        instance.Item("logo").Visible = row != 2;
        if (row == 3)
            instance.Height = 60; // a computed height
    };
    Document.Body.AddText("below");
    const TPaginatedReport report = Paginate(Document);

    struct TCase {
        QString Text;
        double Top;
    };
    // The rows start at 0, 30, 60 and 90, and the caption lies 4 pixels below each start. The last
    // row is 60 high, so "below" stands at 90 + 60 = 150, not at 120.
    const TCase cases[] = {{"row 0", 4}, {"row 1", 34}, {"row 2", 64}, {"row 3", 94}, {"below", 150}};
    for (const TCase &c : cases)
        EXPECT_DOUBLE_EQ(Find(report, c.Text).Rect.top(), c.Top) << c.Text.toStdString();
    EXPECT_TRUE(AllOf(report, "template").empty());
    std::vector<double> images;
    for (const TPageItem &item : report.Pages[0].Items)
        if (item.Kind == TPageItemKind::Image)
            images.push_back(item.Rect.top());
    // Row 2 would have its image at 62, but hides it; the row keeps its height all the same.
    EXPECT_EQ(images, (std::vector<double>{2, 32, 92}));

    TFreeRow row;
    // An unknown name raises instead of giving back an empty item, so a misspelt name in a
    // callback shows at once.
    EXPECT_THROW(row.Item("missing"), EAssertionFailed);
}

TEST_F(TLayoutFixture, AFreeBandGrowsToHoldItsWrappedText)
{
    const double line = LineHeightOf(Document, {});
    struct TCase {
        QString Text;
        bool WordWrap;
        double Height; // of the band
    };
    // The text starts 5 pixels down, so three wrapped lines end at 5 + 3 * line and the band ends
    // right there, with nothing added below. Shorter texts leave the 30 as it is: the band grows
    // but does not shrink.
    const TCase cases[] = {
        {"short", true, 30},
        {"first\nsecond\nthird", true, 5 + 3 * line},
        {"first\nsecond\nthird", false, 30}, // unwrapped: the band keeps its height
        {"", true, 30},
    };
    for (const TCase &c : cases) {
        TReportDocument document;
        TFreeBlock &band = document.Body.AddFreeBand(30);
        band.AddItem({.Rect = {10, 5, 200, 16}, .Text = c.Text, .WordWrap = c.WordWrap});
        document.Body.AddText("after");
        const TPaginatedReport report = Paginate(document);
        // The band draws no frame to measure, so its height is read from the top of the text after
        // it.
        EXPECT_DOUBLE_EQ(Find(report, "after").Rect.top(), c.Height) << c.Text.toStdString();
    }
}

TEST_F(TLayoutFixture, AChartIsDrawnIntoItsRectangle)
{
    QCustomPlot chart;
    chart.addGraph();
    chart.graph(0)->setData({0, 1, 2}, {1, 3, 2});
    chart.plotLayout()->insertRow(0);
    chart.plotLayout()->addElement(0, 0, new QCPTextElement(&chart, "String Voltage"));
    Document.Body.AddText("above");
    Document.Body.AddChart(chart, {500, 250}, 20);
    const TPaginatedReport report = Paginate(Document);

    const auto it = std::find_if(report.Pages[0].Items.begin(), report.Pages[0].Items.end(),
                                 [](const TPageItem &item) { return item.Kind == TPageItemKind::Chart; });
    ASSERT_NE(it, report.Pages[0].Items.end());
    // The third argument of AddChart is the left edge, and the chart starts below the one line of
    // text.
    EXPECT_EQ(it->Rect, QRectF(20, LineHeightOf(Document, {}), 500, 250));
    ASSERT_TRUE(it->Picture);
    const QRect drawn = it->Picture->boundingRect();
    EXPECT_GT(drawn.width(), 400);
    // The picture has its own origin at the chart's corner, so its limits are 500 and 250, without
    // the left edge of 20 or the line above.
    EXPECT_LE(drawn.right(), 500);
    EXPECT_LE(drawn.bottom(), 250);
}

} // namespace
