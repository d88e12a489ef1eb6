/*
 * Checks the header and detail bands that TReportBuilderTableHelper prints, from the column layout
 * down to single painted pixels. A test describes columns and cells as plain specs; TTable feeds
 * them to the helper, calls BeforeReportPrint and paginates, and the assertions then search the
 * page by piece colour, text or exact rectangle. Row positions are read from the left picture
 * piece of each row, so cell checks can be relative to the row's top. Expected colours of even
 * rows come from the helper's own Brightness, which the last test checks against fixed numbers.
 */
#include "client/reporting/tests/ReportBandItems.h"
#include "client/reporting/uReportBuilderTableHelper.h"

#include "qtplatform/tests/QtTestApplication.h"
#include "reports/uReportPagePainter.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace reports;

// Each piece of its own colour; the row pieces' channels are chosen so that
// 2 % more is a whole step up (50 → 51, 100 → 102, 150 → 153).
const QColor HeaderLeft(10, 0, 0), HeaderRight(20, 0, 0), HeaderBand(30, 0, 0), HeaderDevider(40, 0, 0);
const QColor RowLeft(50, 50, 50), RowRight(100, 50, 50), RowBand(150, 50, 50), RowDevider(50, 100, 50);

// Uses the same 2 % as the even rows, so a comparison with it tells which rows are brightened, not
// whether the arithmetic is right.
QColor Brightened(QColor colour)
{
    QImage image = SolidPiece(colour);
    TReportBuilderTableHelper::Brightness(image, 2);
    return image.pixelColor(0, 0);
}

struct TColumnSpec {
    std::string Header1, Header2, Header3;
    int Width = 100;
    bool Enabled = true;
    // The key by which a cell finds its column; the captions play no part in that.
    std::string Field;
    // 1 shows the value in one text, 2 repeats it in two halves, 3 puts the value and the
    // sub-value side by side.
    int Kind = 1;
    // 0 is left, 1 centre, 2 right. It governs the cell values and the second caption line, while
    // the first and third lines stay centred.
    int Alignment = 0;
};

struct TCellSpec {
    // Has to equal a column's Field; a cell with an unknown name is dropped without an error.
    std::string Column;
    int Row = 0;
    std::string Value;
    std::string SubValue;
    bool Highlight = false;
    // Holds red in the low byte. With Highlight set it fills the value's background, and the
    // value's text turns white.
    int HighlightColor = 0;
};

// A document whose body holds one table, paginated.
struct TTable {
    // Declared before Helper so that it outlives it: members are destroyed in reverse order, and
    // the helper is built on this document's body.
    TReportDocument Document;
    std::unique_ptr<TReportBuilderTableHelper> Helper;
    TPaginatedReport Report;

    // rowCount < 0: no AddData.
    TTable(const std::vector<TColumnSpec> &columns, const std::vector<TCellSpec> &cells, int rowCount)
    {
        Helper = std::make_unique<TReportBuilderTableHelper>(Document.Body);
        Helper->SetPictures(SolidPiece(HeaderLeft), SolidPiece(HeaderRight), SolidPiece(HeaderBand),
                            SolidPiece(HeaderDevider), SolidPiece(RowLeft), SolidPiece(RowRight),
                            SolidPiece(RowBand), SolidPiece(RowDevider));
        for (const TColumnSpec &c : columns)
            Helper->AddColumn(c.Header1, c.Header2, c.Header3, c.Width, c.Enabled, c.Field, c.Kind, c.Alignment);
        // Zero is a valid count and still reaches AddData; a negative one leaves the helper
        // without data, which is how the five empty rows are tested.
        if (rowCount >= 0) {
            TReportTableDatas list;
            for (const TCellSpec &c : cells) {
                TReportTableData &cell = *list.Add();
                cell.SetColumnName(c.Column);
                cell.SetRowNumber(c.Row);
                cell.SetValue(c.Value);
                cell.SetSubValue(c.SubValue);
                cell.SetHighlight(c.Highlight);
                cell.SetHighlightColor(c.HighlightColor);
                cell.EndUpdate();
            }
            Helper->AddData(list, rowCount);
        }
        // Has to follow the columns and the data and precede Paginate, which takes the bands as
        // they then stand.
        Helper->BeforeReportPrint();
        Report = Paginate(Document);
    }

    const TPage &Page() const { return Report.Pages.front(); }
    double HeaderHeight() const { return PiecesOf(Page(), HeaderLeft).front()->Rect.height(); }
    // The top of detail row r, from its left piece (normal or brightened).
    std::vector<double> RowTops() const
    {
        // A row has one left piece, so the size of the result is the number of rows printed, and
        // page order makes index r row r. Both colours are accepted because even rows are
        // brightened.
        std::vector<double> tops;
        for (const TPageItem *item : ItemsOfKind(Page(), TPageItemKind::Image))
            if (PieceColour(*item) == RowLeft || PieceColour(*item) == Brightened(RowLeft))
                tops.push_back(item->Rect.top());
        return tops;
    }
    // The texts of a detail row, left to right.
    std::vector<const TPageItem *> RowTexts(int row, double offset = 5) const
    {
        // Values stand 5 below the row's top and sub-values 7, hence the offset. For a row that
        // was not printed, at() throws instead of reading past the end.
        return TextsAt(Page(), RowTops().at(std::size_t(row)) + offset);
    }
};

} // namespace

TEST(ReportBuilderTableHelper, HeaderHeightFollowsTheCaptionLines)
{
    struct TCase {
        const char *Name;
        std::vector<TColumnSpec> Columns;
        double Height;
    };
    // The height is 5 plus 20 for each caption line. The kind-3 column has three captions but only
    // two lines, because its second and third share one, so it gives 45 and not 65.
    const TCase cases[] = {
        {"Header1 only", {{"Block", "", "", 60, true, "Block"}, {"Error", "", "", 120, true, "number"}}, 25},
        {"one kind-3 column",
         {{"Block", "", "", 60, true, "Block"}, {"V (V)", "Value", "Critical Limit", 130, true, "1", 3, 2}},
         45},
        {"three lines", {{"Block", "", "", 60, true, "Block"}, {"a", "b", "c", 100, true, "x"}}, 65},
        {"a disabled column's lines do not count",
         {{"Block", "", "", 60, true, "Block"}, {"a", "b", "c", 100, false, "x"}},
         25},
    };
    for (const TCase &c : cases) {
        TTable table(c.Columns, {}, 2);
        EXPECT_EQ(table.Helper->HeaderBand().Template.Height, c.Height) << c.Name;
        for (const QColor piece : {HeaderLeft, HeaderRight, HeaderBand})
            for (const TPageItem *item : PiecesOf(table.Page(), piece)) {
                // The pieces start at 1 but have the band's full height, so with 25 they end at 26
                // and overlap the first row, which begins at 25, by 1.
                EXPECT_EQ(item->Rect.top(), 1) << c.Name;
                EXPECT_EQ(item->Rect.height(), c.Height) << c.Name;
            }
        EXPECT_EQ(table.RowTops().front(), c.Height) << c.Name; // the detail band follows the header's height
    }
}

TEST(ReportBuilderTableHelper, HeaderCaptionsStandAtTheirLinesAndColumns)
{
    // Column "a" has three lines, which puts the captions at 9, 29 and 49. The second line of kind
    // 3 is divided: 130 div 3 = 43 for "Value" from 75, then 83 for "Critical Limit" from 120,
    // which ends at 203, 2 short of the column's edge.
    TTable table({{"Block", "", "", 60, true, "Block"},
                  {"V (V)", "Value", "Critical Limit", 130, true, "1", 3, 2},
                  {"a", "b", "c", 100, true, "x", 1, 2}},
                 {}, 1);
    struct TCase {
        QString Text;
        QRectF Rect;
        Qt::Alignment Align;
    };
    // x: left piece to 10, Block 10..70, divider, kind 3 at 75..205, divider, 210..310.
    const TCase cases[] = {
        {"Block", {10, 9, 60, 18}, Qt::AlignHCenter},
        {"V (V)", {75, 9, 130, 18}, Qt::AlignHCenter},
        {"Value", {75, 29, 43, 18}, Qt::AlignRight},
        {"Critical Limit", {75 + 43 + 2, 29, 130 - 43 - 4, 18}, Qt::AlignRight},
        {"a", {210, 9, 100, 18}, Qt::AlignHCenter},
        {"b", {210, 29, 100, 18}, Qt::AlignRight}, // the second line follows the column's alignment
        {"c", {210, 49, 100, 18}, Qt::AlignHCenter},
    };
    for (const TCase &c : cases) {
        const TPageItem *item = TextOf(table.Page(), c.Text);
        ASSERT_NE(item, nullptr) << c.Text.toStdString();
        EXPECT_EQ(item->Rect, c.Rect) << c.Text.toStdString();
        EXPECT_EQ(item->Align & Qt::AlignHorizontal_Mask, c.Align) << c.Text.toStdString();
        EXPECT_TRUE(item->Font.bold()) << c.Text.toStdString();
        EXPECT_EQ(item->Color, QColor(91, 89, 88)) << c.Text.toStdString();
    }
    // The right piece follows the last column directly, at 210 + 100, with no divider because no
    // further column was added.
    EXPECT_EQ(PiecesOf(table.Page(), HeaderRight).front()->Rect, QRectF(310, 1, 5, 65));
}

TEST(ReportBuilderTableHelper, EvenRowsStandOnTheBrightenedPiecesOddRowsOnTheNormalOnes)
{
    TTable table({{"Block", "", "", 60, true, "Block"}, {"V", "", "", 100, true, "1"}}, {}, 4);
    ASSERT_EQ(table.RowTops().size(), 4u);
    struct TCase {
        QColor Piece;
        double Left, Width;
    };
    // Each piece starts where the one before it ends: 5 + 5 = 10, 10 + 60 = 70, 70 + 5 = 75, 75 +
    // 100 = 175.
    const TCase pieces[] = {{RowLeft, 5, 5}, {RowBand, 10, 60}, {RowDevider, 70, 5}, {RowBand, 75, 100},
                            {RowRight, 175, 5}};
    for (int r = 0; r < 4; ++r) {
        const double top = table.RowTops()[std::size_t(r)];
        EXPECT_EQ(top, 25 + 23 * r);
        // Header pieces start at 1, so matching by top leaves only this row's images. The tops are
        // whole numbers, which doubles compare exactly.
        std::vector<const TPageItem *> images;
        for (const TPageItem *item : ItemsOfKind(table.Page(), TPageItemKind::Image))
            if (item->Rect.top() == top)
                images.push_back(item);
        ASSERT_EQ(images.size(), std::size(pieces)) << r;
        for (std::size_t i = 0; i < std::size(pieces); ++i) {
            const QColor expected = r % 2 == 0 ? Brightened(pieces[i].Piece) : pieces[i].Piece;
            EXPECT_EQ(PieceColour(*images[i]), expected) << "row " << r << " piece " << i;
            EXPECT_EQ(images[i]->Rect, QRectF(pieces[i].Left, top, pieces[i].Width, 23)) << r;
        }
    }
    // If the two colours were equal, the alternation above would pass even with no row brightened.
    EXPECT_NE(Brightened(RowLeft), RowLeft);
}

TEST(ReportBuilderTableHelper, CellsShowTheirValuesSubValuesAndHighlights)
{
    // 233 + 75 * 256 + 59 * 65536 = 3886057, with red in the low byte.
    const int alarm = 3886057; // red 233, green 75, blue 59
    TTable table({{"Block", "", "", 60, true, "Block"},
                  {"V (V)", "Value", "Critical Limit", 130, true, "1", 3, 2},
                  {"Ohm", "Value", "", 100, true, "12", 1, 2}},
                 {{"Block", 0, "1"},
                  {"1", 0, "13.52", "12.00 -  14.40"},
                  {"12", 0, "3.10"},
                  {"Block", 1, "2"},
                  {"1", 1, "15.10", "", true, alarm}, // an empty sub-value stays empty
                  {"nowhere", 1, "lost"},             // no such column
                  {"Block", 2, "beyond"}},            // beyond the record count
                 2);
    struct TCase {
        int Row;
        QString Text;
        QRectF Rect; // relative to the row's top
        Qt::Alignment Align;
        bool Bold;
        QColor Color;
        double PointSize;
    };
    // Plain cells are inset by 4 on both sides: Block at 10, 60 wide, gives 14 and 52. The
    // sub-value starts 2 after the value, at 79 + 43 + 2 = 124, in 9 point instead of 10. Values
    // are bold, while sub-values and a value without a cell are not.
    const QColor grey(91, 89, 88);
    // Kind 3 at x = 75, 130 wide: value 130 div 3 = 43 wide at 79, sub-value beside it.
    const TCase cases[] = {
        {0, "1", {14, 5, 52, 16}, Qt::AlignLeft, true, grey, 10},
        {0, "13.52", {79, 5, 43, 16}, Qt::AlignRight, true, grey, 10},
        {0, "12.00 -  14.40", {124, 7, 79, 16}, Qt::AlignRight, false, grey, 9},
        {0, "3.10", {214, 5, 92, 16}, Qt::AlignRight, true, grey, 10},
        {1, "2", {14, 5, 52, 16}, Qt::AlignLeft, true, grey, 10},
        {1, "15.10", {79, 5, 43, 16}, Qt::AlignRight, true, Qt::white, 10},
        {1, "", {124, 7, 79, 16}, Qt::AlignRight, false, grey, 9},
        {1, "", {214, 5, 92, 16}, Qt::AlignRight, false, grey, 10}, // no cell for "12" in row 1
    };
    for (const TCase &c : cases) {
        const double top = table.RowTops().at(std::size_t(c.Row));
        const QRectF rect = c.Rect.translated(0, top);
        // The search goes by rectangle because two of the expected texts are empty and their
        // content could not tell them apart.
        const TPageItem *found = nullptr;
        for (const TPageItem *item : ItemsOfKind(table.Page(), TPageItemKind::Text))
            if (item->Rect == rect)
                found = item;
        ASSERT_NE(found, nullptr) << c.Row << " " << c.Text.toStdString();
        EXPECT_EQ(found->Text, c.Text) << c.Row;
        EXPECT_EQ(found->Align & Qt::AlignHorizontal_Mask, c.Align) << c.Text.toStdString();
        EXPECT_EQ(found->Font.bold(), c.Bold) << c.Text.toStdString();
        EXPECT_EQ(found->Color, c.Color) << c.Text.toStdString();
        EXPECT_EQ(found->Font.pointSizeF(), c.PointSize) << c.Text.toStdString();
    }
    for (const QString lost : {"lost", "beyond"})
        EXPECT_EQ(TextOf(table.Page(), lost), nullptr) << lost.toStdString();
    // The count given to AddData decides how many rows print; the cell for row 2 does not add one.
    EXPECT_EQ(table.RowTops().size(), 2u);

    // The highlight is the one filled rectangle, under the value's text.
    const auto backgrounds = ItemsOfKind(table.Page(), TPageItemKind::Rectangle);
    ASSERT_EQ(backgrounds.size(), 1u);
    EXPECT_EQ(backgrounds[0]->Fill, QColor(233, 75, 59));
    EXPECT_EQ(backgrounds[0]->Rect, TextOf(table.Page(), "15.10")->Rect);

    // Painted: the highlighted cell's corner is the alarm colour, the row's band elsewhere.
    QImage page(400, 120, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        PaintPage(painter, table.Page());
    }
    const double top = table.RowTops()[1];
    // Row 1 starts at 48 and its value rectangle at 53, so y = 54 falls on the fill and y = 49
    // above it, on the normal band of an odd row.
    EXPECT_EQ(page.pixelColor(80, int(top) + 6), QColor(233, 75, 59));
    EXPECT_EQ(page.pixelColor(80, int(top) + 1), RowBand);
}

TEST(ReportBuilderTableHelper, ADisabledLastColumnStillLeavesADividerAfterTheLastEnabledOne)
{
    // Column "V" runs from 75 to 175. As the last one added it would be followed by the right
    // piece at 175; the disabled column behind it puts a divider there and moves the right piece
    // to 180, but takes no width itself.
    TTable table({{"Block", "", "", 60, true, "Block"}, {"V", "", "", 100, true, "1"},
                  {"Hidden", "", "", 100, false, "2"}},
                 {{"2", 0, "never"}}, 1);
    const auto headerDividers = PiecesOf(table.Page(), HeaderDevider);
    ASSERT_EQ(headerDividers.size(), 2u);
    EXPECT_EQ(headerDividers[1]->Rect.left(), 175);
    EXPECT_EQ(PiecesOf(table.Page(), HeaderRight).front()->Rect.left(), 180);
    EXPECT_EQ(PiecesOf(table.Page(), HeaderBand).size(), 2u);
    // The only row is row 0, an even one, so its pieces have the brightened colours.
    const auto rowDividers = PiecesOf(table.Page(), Brightened(RowDevider));
    ASSERT_EQ(rowDividers.size(), 2u);
    EXPECT_EQ(rowDividers[1]->Rect.left(), 175);
    EXPECT_EQ(PiecesOf(table.Page(), Brightened(RowRight)).front()->Rect.left(), 180);
    EXPECT_EQ(TextOf(table.Page(), "Hidden"), nullptr);
    EXPECT_EQ(TextOf(table.Page(), "never"), nullptr);
}

TEST(ReportBuilderTableHelper, WithoutDataTheTablePrintsFiveEmptyRows)
{
    // The count of -1 makes TTable skip AddData. The text items are still made for each row, only
    // with nothing in them.
    TTable table({{"Block", "", "", 60, true, "Block"}, {"V (V)", "Value", "Critical Limit", 130, true, "1", 3, 2},
                  {"Two", "", "", 100, true, "2", 2, 0}},
                 {}, -1);
    ASSERT_EQ(table.RowTops().size(), 5u);
    for (int r = 0; r < 5; ++r) {
        // Block, the kind-3 value and the kind-2 halves at 5; the sub-value at 7.
        const auto values = table.RowTexts(r);
        const auto subValues = table.RowTexts(r, 7);
        EXPECT_EQ(values.size(), 4u) << r;
        EXPECT_EQ(subValues.size(), 1u) << r;
        for (const auto &texts : {values, subValues})
            for (const TPageItem *item : texts)
                EXPECT_EQ(item->Text, "") << r;
    }
}

TEST(ReportBuilderTableHelper, ATwoHalvesColumnShowsItsValueInBothHalves)
{
    TTable table({{"Two", "", "", 100, true, "2", 2, 1}}, {{"2", 0, "x"}}, 1);
    // The only column runs from 10 to 110. Inset by 4 on both sides it leaves 92, so each half is
    // 46 wide, from 14 and from 60; y = 30 is the header's 25 plus 5.
    const auto texts = table.RowTexts(0);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->Rect, QRectF(14, 30, 46, 16));
    EXPECT_EQ(texts[1]->Rect, QRectF(60, 30, 46, 16));
    for (const TPageItem *item : texts) {
        EXPECT_EQ(item->Text, "x");
        EXPECT_EQ(item->Align & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    }
}

TEST(ReportBuilderTableHelper, BrightnessScalesEachChannelRoundingHalvesAwayFromZero)
{
    struct TCase {
        QColor In;
        int Percent;
        QColor Out;
    };
    // The change is rounded, not the result: 25 at -2 % changes by -0.5, which becomes -1 and
    // gives 24, whereas rounding 24.5 away from zero would give 25. The sum is then held between 0
    // and 255.
    const TCase cases[] = {
        {{25, 75, 125}, 2, {26, 77, 128}},    // 0.5, 1.5 and 2.5 round up
        {{24, 0, 255}, 2, {24, 0, 255}},      // 0.48 rounds down; 260.1 held at 255
        {{25, 75, 125}, -2, {24, 73, 122}},   // -0.5, -1.5, -2.5 round away from zero
        {{200, 100, 10}, 50, {255, 150, 15}}, // 300 held at 255
        {{200, 100, 10}, -200, {0, 0, 0}},    // below 0 held at 0
    };
    for (const TCase &c : cases) {
        // Starting from another format shows that Brightness converts the image in place. An
        // RGB888 row of 3 pixels has 9 bytes, padded to 12 by QImage, so the second row comes out
        // right only if the padding is stepped over.
        QImage image(3, 2, QImage::Format_ARGB32);
        image.fill(c.In);
        TReportBuilderTableHelper::Brightness(image, c.Percent);
        EXPECT_EQ(image.format(), QImage::Format_RGB888);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(image.pixelColor(x, y), c.Out) << c.In.name().toStdString() << " " << c.Percent;
    }
}
