/*
 * Lays out small column grids with TReportBuilderColumnTableHelper and checks the items that reach
 * the paginated page. Each test hands TGrid a callback that adds columns and cells; TGrid then
 * calls Build and paginates, so the assertions mainly read finished rectangles, texts and picture
 * pieces. Pieces are told apart by colour and texts by their top edge: titles at 8, rows from 29
 * in steps of 21.
 */
#include "client/reporting/tests/ReportBandItems.h"
#include "client/reporting/uReportBuilderColumnTableHelper.h"

#include "qtplatform/tests/QtTestApplication.h"
#include "reports/uReportPagePainter.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace reports;

const QColor Left(10, 0, 0), Right(20, 0, 0), Clear(230, 230, 230), Shaded(200, 200, 210), Devider(40, 0, 0);
const QColor Grey(91, 89, 88);

// A document whose body holds one grid and, below it, the text "after".
struct TGrid {
    TReportDocument Document;
    std::unique_ptr<TReportBuilderColumnTableHelper> Helper;
    TPaginatedReport Report;

    // The pictures and the callback's columns and cells have to be in place before Build, and
    // Build before Paginate, for the page to show them.
    TGrid(int rowCount, const std::function<void(TReportBuilderColumnTableHelper &)> &fill)
    {
        Helper = std::make_unique<TReportBuilderColumnTableHelper>(Document.Body, rowCount);
        Document.Body.AddText("after");
        Helper->SetPictures(SolidPiece(Left), SolidPiece(Right), SolidPiece(Clear), SolidPiece(Shaded),
                            SolidPiece(Devider));
        fill(*Helper);
        Helper->Build();
        Report = Paginate(Document);
    }

    // The item pointers that Row returns point into this page, so they hold only while the TGrid
    // lives.
    const TPage &Page() const { return Report.Pages.front(); }
    // The texts of row r (the titles stand at 8), left to right.
    std::vector<const TPageItem *> Row(int r) const { return TextsAt(Page(), 29 + 21 * r); }
};

} // namespace

TEST(ReportBuilderColumnTableHelper, ASplitCellShowsTheBlockLeftAndTheValueRight)
{
    struct TCase {
        const char *Text;
        QString Left, Right;
    };
    // One colon splits the text, without a colon the whole text goes right, and with two, as in
    // "a:b:c", both halves stay empty.
    const TCase cases[] = {{"#12:2.31", "#12", "2.31"}, {"2.25", "", "2.25"}, {"x:", "x", ""}, {"", "", ""},
                           {"a:b:c", "", ""}};
    TGrid grid(5, [&](TReportBuilderColumnTableHelper &helper) {
        helper.AddColumn(0, "V (V)", 140, 2);
        for (int r = 0; r < int(std::size(cases)); ++r)
            helper.SetCell(0, r, cases[r].Text);
    });
    for (int r = 0; r < int(std::size(cases)); ++r) {
        const auto texts = grid.Row(r);
        ASSERT_EQ(texts.size(), 2u) << r;
        EXPECT_EQ(texts[0]->Text, cases[r].Left) << cases[r].Text;
        EXPECT_EQ(texts[1]->Text, cases[r].Right) << cases[r].Text;
        // 140 div 2 - 4 = 66 wide each, from x + 2 (x = 5 after the left edge).
        EXPECT_EQ(texts[0]->Rect, QRectF(7, 29 + 21 * r, 66, 17));
        EXPECT_EQ(texts[1]->Rect, QRectF(73, 29 + 21 * r, 66, 17));
        for (const TPageItem *item : texts)
            EXPECT_EQ(item->Align & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    }
}

TEST(ReportBuilderColumnTableHelper, StylesPlaceTitlesTextsAndBackgrounds)
{
    TGrid grid(7, [](TReportBuilderColumnTableHelper &helper) {
        // The last argument is the style: 1 takes the shaded piece and left-aligned text, 0 the
        // clear piece and right-aligned text, 2 the clear piece and two text halves.
        helper.AddColumn(0, "Details", 100, 1);
        helper.AddColumn(1, "", 100, 0);
        helper.AddColumn(0, "Split", 140, 2);
        helper.SetCell(0, 0, "String");
        helper.SetCell(1, 0, "South 1");
    });
    // x: left edge 4..5, shaded 5..105, divider, clear 108..208, divider, split 211..351, right edge.
    const auto shaded = PiecesOf(grid.Page(), Shaded);
    const auto clear = PiecesOf(grid.Page(), Clear);
    ASSERT_EQ(shaded.size(), 1u);
    ASSERT_EQ(clear.size(), 2u);
    // For seven rows this is 169, so the pieces run from y = 4 to 173; the right edge is one
    // shorter.
    const double height = 7 * 21 + 22;
    EXPECT_EQ(shaded[0]->Rect, QRectF(5, 4, 100, height));
    EXPECT_EQ(clear[0]->Rect, QRectF(108, 4, 100, height));
    EXPECT_EQ(clear[1]->Rect, QRectF(211, 4, 140, height));
    EXPECT_EQ(PiecesOf(grid.Page(), Left).front()->Rect, QRectF(4, 4, 1, height));
    EXPECT_EQ(PiecesOf(grid.Page(), Right).front()->Rect, QRectF(351, 4, 1, height - 1));

    const auto titles = TextsAt(grid.Page(), 8);
    ASSERT_EQ(titles.size(), 3u);
    EXPECT_EQ(titles[0]->Text, "Details");
    EXPECT_EQ(titles[0]->Rect, QRectF(7, 8, 96, 17));
    EXPECT_TRUE(titles[0]->Font.bold());
    EXPECT_EQ(titles[0]->Align & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(titles[2]->Text, "Split");

    const auto row = grid.Row(0);
    // One text each for the shaded and clear columns and two for the split one; cells that were
    // not set still have their empty texts.
    ASSERT_EQ(row.size(), 4u);
    EXPECT_EQ(row[0]->Text, "String");
    EXPECT_EQ(row[0]->Align & Qt::AlignHorizontal_Mask, Qt::AlignLeft); // shaded
    EXPECT_EQ(row[1]->Text, "South 1");
    EXPECT_EQ(row[1]->Rect, QRectF(110, 29, 96, 17));
    EXPECT_EQ(row[1]->Align & Qt::AlignHorizontal_Mask, Qt::AlignRight); // clear
    for (const TPageItem *item : row) {
        EXPECT_EQ(item->Color, Grey);
        EXPECT_FALSE(item->Font.bold());
    }
}

TEST(ReportBuilderColumnTableHelper, AKeyRegisteredInTwoCellsFillsAndColoursBoth)
{
    // Red is the low byte: 255 + 182 * 256 + 28 * 65536 = 1881855.
    const int warning = 1881855; // red 255, green 182, blue 28
    TGrid grid(7, [&](TReportBuilderColumnTableHelper &helper) {
        helper.AddColumn(0, "", 100, 0);
        helper.AddColumn(0, "", 140, 2);
        // The second registration of "3,1" adds an address and does not replace the first, so the
        // calls by key below reach both cells.
        helper.RegisterCell(0, 2, "3,1");
        helper.RegisterCell(1, 4, "3,1");
        helper.RegisterCell(0, 5, "4,1");
        helper.SetCellById("3,1", "#4:13.20");
        helper.SetCellById("4,1", "2.1 A");
        helper.SetCellBackgroundColor("3,1", warning);
    });
    EXPECT_EQ(grid.Row(2).front()->Text, "#4:13.20"); // a clear cell does not split
    EXPECT_EQ(grid.Row(4)[1]->Text, "#4");
    EXPECT_EQ(grid.Row(4)[2]->Text, "13.20");
    EXPECT_EQ(grid.Row(5).front()->Text, "2.1 A");
    // Row 4 starts with the empty text of column 0, so the split halves are at 1 and 2. The list
    // is in page order, which lets the loop below pair each text with its background.
    const std::vector<const TPageItem *> coloured = {grid.Row(2)[0], grid.Row(4)[1], grid.Row(4)[2]};
    for (const TPageItem *item : coloured) {
        EXPECT_EQ(item->Color, Qt::white);
        EXPECT_TRUE(item->Font.bold());
    }
    EXPECT_EQ(grid.Row(5).front()->Color, Grey);
    const auto backgrounds = ItemsOfKind(grid.Page(), TPageItemKind::Rectangle);
    ASSERT_EQ(backgrounds.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(backgrounds[i]->Rect, coloured[i]->Rect);
        EXPECT_EQ(backgrounds[i]->Fill, QColor(255, 182, 28));
    }

    QImage page(400, 220, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        PaintPage(painter, grid.Page());
    }
    // x = 8 lies just inside the text rectangle, away from the right-aligned digits. y = 72 hits
    // the fill of row 2; y = 93 hits row 3, which has none and shows the picture piece.
    EXPECT_EQ(page.pixelColor(8, 29 + 21 * 2 + 1), QColor(255, 182, 28));
    EXPECT_EQ(page.pixelColor(8, 29 + 21 * 3 + 1), Clear);
}

TEST(ReportBuilderColumnTableHelper, EightRowsAreDrawnWhateverTheRowCount)
{
    // The count sets the height of pieces and band, not the number of text rows: row 7 stands at
    // 29 + 147 = 176, though the pieces for five rows end at 131.
    TGrid grid(5, [](TReportBuilderColumnTableHelper &helper) {
        helper.AddColumn(0, "", 100, 1);
        helper.SetCell(0, 7, "eighth");
    });
    for (int r = 0; r < 8; ++r)
        EXPECT_EQ(grid.Row(r).size(), 1u) << r;
    EXPECT_EQ(grid.Row(7).front()->Text, "eighth");
    EXPECT_EQ(grid.Row(8).size(), 0u);
}

TEST(ReportBuilderColumnTableHelper, ThreeColumnsHaveTwoDividers)
{
    TGrid grid(5, [](TReportBuilderColumnTableHelper &helper) {
        helper.AddColumn(0, "", 120, 1);
        helper.AddColumn(0, "", 140, 2);
        helper.AddColumn(0, "", 140, 2);
    });
    const auto dividers = PiecesOf(grid.Page(), Devider);
    ASSERT_EQ(dividers.size(), 2u);
    // The first column ends at 5 + 120 = 125 and a divider is 3 wide, so the second runs from 128
    // to 268 and the third from 271 to 411.
    EXPECT_EQ(dividers[0]->Rect, QRectF(125, 4, 3, 5 * 21 + 22));
    EXPECT_EQ(dividers[1]->Rect, QRectF(268, 4, 3, 5 * 21 + 22));
    EXPECT_EQ(PiecesOf(grid.Page(), Right).front()->Rect.left(), 411);
}

TEST(ReportBuilderColumnTableHelper, AddressesOutsideTheGridAndColumnsNotAddedAreIgnored)
{
    TGrid grid(5, [](TReportBuilderColumnTableHelper &helper) {
        helper.AddColumn(0, "", 100, 0);
        // Each pair is one step outside one bound: columns run from 0 to 31, rows from 0 to 7.
        for (const auto &[column, row] : {std::pair{-1, 0}, {32, 0}, {0, -1}, {0, 8}}) {
            helper.SetCell(column, row, "outside");
            helper.RegisterCell(column, row, "k");
        }
        helper.SetCellById("k", "outside");
        // These two addresses are within the bounds, but only column 0 was added.
        helper.SetCell(5, 0, "not added");
        helper.SetCell(31, 7, "not added");
    });
    for (const TPageItem *item : ItemsOfKind(grid.Page(), TPageItemKind::Text))
        EXPECT_TRUE(item->Text.isEmpty() || item->Text == "after") << item->Text.toStdString();
    // Covers columns that were not added too, since a stray registration there would not show on
    // the page.
    for (int c = 0; c < TReportBuilderColumnTableHelper::MaxColumns; ++c)
        for (const TColumnData &cell : grid.Helper->Column(c).Row)
            EXPECT_TRUE(cell.Id.empty()) << c;
}

TEST(ReportBuilderColumnTableHelper, AThirtyThirdColumnIsIgnored)
{
    TGrid grid(1, [](TReportBuilderColumnTableHelper &helper) {
        for (int c = 0; c < 33; ++c)
            helper.AddColumn(c, "c" + std::to_string(c), 10, 0);
    });
    EXPECT_EQ(grid.Helper->ColCount(), 32);
    EXPECT_NE(TextOf(grid.Page(), "c31"), nullptr);
    EXPECT_EQ(TextOf(grid.Page(), "c32"), nullptr);
    // Dividers stand between neighbours only, so 32 columns give 31.
    EXPECT_EQ(PiecesOf(grid.Page(), Devider).size(), 31u);
}

TEST(ReportBuilderColumnTableHelper, TheBandIsTheRowsTimes21PlusOneHigh)
{
    for (const int rows : {5, 6, 7}) {
        TGrid grid(rows, [](TReportBuilderColumnTableHelper &helper) { helper.AddColumn(0, "", 100, 0); });
        EXPECT_EQ(grid.Helper->Band().Template.Height, rows * 21 + 1);
        ASSERT_NE(TextOf(grid.Page(), "after"), nullptr);
        // The next text starts where the band ends, at 106 for five rows, although the picture
        // pieces reach further down.
        EXPECT_EQ(TextOf(grid.Page(), "after")->Rect.top(), rows * 21 + 1) << rows;
    }
}

TEST(ReportBuilderColumnTableHelper, DestroyControlsTakesTheGridOffTheBand)
{
    TGrid grid(5, [](TReportBuilderColumnTableHelper &helper) { helper.AddColumn(0, "", 100, 0); });
    // Shows that there was something to remove; otherwise the last check would also pass on a grid
    // that was never built.
    EXPECT_FALSE(grid.Helper->Band().Template.Items.empty());
    grid.Helper->DestroyControls();
    EXPECT_TRUE(grid.Helper->Band().Template.Items.empty());
}
