/*
 * Draws dashboard tiles into off-screen images and reads single pixels back, so shape, colour and
 * animation are checked without a visible window. A test sets a state on a tile, paints it at a
 * chosen step and compares points picked just inside or just outside each expected shape. The step
 * alone drives flashing and movement, so no timer or waiting is involved. Label cutting, clicks
 * and the picture sets are checked through return values and a callback instead.
 */
#include "client/shell/tests/WidgetPixels.h"
#include "client/shell/uDashboardPictures.h"
#include "client/shell/uDashboardStringPanel.h"
#include "qtplatform/tests/QtTestApplication.h"

#include <gtest/gtest.h>

#include <QMouseEvent>

#include <vector>

namespace {

// Blue is none of the colours a tile is expected to show, so a blue pixel proves that the tile
// painted nothing there.
const QColor Ground(0, 0, 255);
const QColor Green(35, 174, 84);
const QColor Amber(255, 182, 28);
const QColor Red(233, 75, 59);
// Serves both as the flash colour of the two flashing states and as the constant fill of
// downloading, updating and offline.
const QColor Silver(192, 192, 192);
const QColor LightGrey(232, 232, 232);

// The tile alone on the ground, without a window's background, as it lies
// on its row.
QImage Paint(TDashboardStringPanel &tile, int step)
{
    // The step must be set before rendering, because it selects the frame that is drawn.
    tile.Update(step);
    QImage image(tile.size(), QImage::Format_RGB32);
    image.fill(Ground);
    // DrawChildren without DrawWindowBackground keeps Qt from filling the widget's rectangle
    // first, which would hide the ground at the rounded corners.
    tile.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Whether any pixel of the rectangle is white.
bool HasWhite(const QImage &image, const QRect &area)
{
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence <=.
    // Only exact white counts: silver, light grey and blended glyph edges do not.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (Pixel(image, x, y) == QColor(Qt::white))
                return true;
    return false;
}

void Release(QWidget &widget, Qt::MouseButton button)
{
    const QPoint point(5, 5);
    // The position is local to the widget, and the held buttons are empty because the button is
    // already up. No press is sent first, so the release alone has to raise the click.
    QMouseEvent event(QEvent::MouseButtonRelease, point, widget.mapToGlobal(point), button, Qt::NoButton,
                      Qt::NoModifier);
    // sendEvent delivers synchronously, so the event can live on the stack and a click callback
    // has already run on return.
    QApplication::sendEvent(&widget, &event);
}

} // namespace

TEST(DashboardStringPanel, FillsARoundedTileByStateAndFlashesSilverOnEvenSteps)
{
    struct TCase {
        TDashboardStringPanelState State;
        // Fill at odd and at even steps; the two differ only for the flashing states.
        QColor Odd, Even;
    };
    const std::vector<TCase> cases = {
        {PANEL_STATE_OK, Green, Green},
        {PANEL_STATE_WARNING, Amber, Amber},
        {PANEL_STATE_WARNING_FLASHING, Amber, Silver},
        {PANEL_STATE_ALARM, Red, Red},
        {PANEL_STATE_ALARM_FLASHING, Red, Silver},
        {PANEL_STATE_DOWNLOADING, Silver, Silver},
        {PANEL_STATE_UPDATING, Silver, Silver},
        {PANEL_STATE_OFFLINE, Silver, Silver},
    };
    // One tile goes through all states and steps, so a colour kept from the previous round would
    // show up as a failure.
    TDashboardStringPanel tile(3);
    tile.resize(32, 32);
    for (const TCase &test : cases) {
        SCOPED_TRACE(test.State);
        tile.SetState(test.State);
        for (int step : {1, 2, 7, 0, -3}) {
            SCOPED_TRACE(step);
            const QImage image = Paint(tile, step);
            EXPECT_EQ(tile.Step(), step);
            // Comparing with 0 rather than 1 matters for negative steps: -3 % 2 is -1 in C++,
            // which still counts as odd.
            const QColor expected = step % 2 != 0 ? test.Odd : test.Even;
            // Four points just inside the rounded corners and one near the top edge, all clear of
            // the triangle and dots drawn around the middle.
            for (QPoint point : {QPoint(2, 2), QPoint(29, 2), QPoint(2, 29), QPoint(29, 29), QPoint(16, 3)})
                EXPECT_EQ(Pixel(image, point.x(), point.y()), expected) << point.x() << "," << point.y();
            // The corners are rounded off: the ground shows there.
            EXPECT_EQ(Pixel(image, 0, 0), Ground);
            EXPECT_EQ(Pixel(image, 31, 31), Ground);
        }
    }
}

TEST(DashboardStringPanel, TheDownloadingTriangleBobsThroughThreePlaces)
{
    TDashboardStringPanel tile(1);
    tile.resize(40, 32);
    tile.SetState(PANEL_STATE_DOWNLOADING);
    const int centreX = 20;
    // Six steps cover the cycle of three twice, so the return from the lowest place to the highest
    // is checked too.
    for (int step = 0; step < 6; ++step) {
        SCOPED_TRACE(step);
        const QImage image = Paint(tile, step);
        for (int place = 0; place < 3; ++place) {
            // The triangle's middle: 3 above, at and 3 below the centre (16).
            const int middle = 16 + 3 * (place - 1);
            // Near its top edge the triangle is wide; the places overlap
            // only in the middle column.
            const QColor wide = place == step % 3 ? LightGrey : Silver;
            // Step 4, for example, gives place 1 with its middle at 16: row 14 is light grey four
            // columns off centre, while rows 11 and 17 are silver there. Row 17 does cross the
            // triangle, but close to its tip, where it is too narrow.
            EXPECT_EQ(Pixel(image, centreX - 4, middle - 2), wide) << "place " << place;
            EXPECT_EQ(Pixel(image, centreX + 4, middle - 2), wide) << "place " << place;
        }
        // 12 wide, 6 high, pointing down.
        const int middle = 16 + 3 * (step % 3 - 1);
        EXPECT_EQ(Pixel(image, centreX, middle - 2), LightGrey);
        EXPECT_EQ(Pixel(image, centreX, middle + 2), LightGrey);
        EXPECT_EQ(Pixel(image, centreX - 8, middle - 2), Silver);
        EXPECT_EQ(Pixel(image, centreX + 8, middle - 2), Silver);
        // Near the tip even five columns off is outside, which tells a downward triangle from a
        // rectangle or an upward one.
        EXPECT_EQ(Pixel(image, centreX - 5, middle + 2), Silver);
        EXPECT_EQ(Pixel(image, centreX, middle + 5), Silver);
        EXPECT_EQ(Pixel(image, centreX, middle - 5), Silver);
    }
}

TEST(DashboardStringPanel, TheLargeUpdatingDotWalksAndNarrowTilesHaveOnlyTheCentreDot)
{
    struct TCase {
        int Width;
        bool ThreeDots;
    };
    // 60 and 61 sit on either side of the limit: the outer dots appear only above a width of 60.
    for (const TCase test : {TCase{32, false}, TCase{60, false}, TCase{61, true}, TCase{96, true}}) {
        SCOPED_TRACE(test.Width);
        TDashboardStringPanel tile(1);
        tile.resize(test.Width, 32);
        tile.SetState(PANEL_STATE_UPDATING);
        const int centreX = test.Width / 2;
        const int line = 17; // one below the centre
        for (int step = 0; step < 3; ++step) {
            SCOPED_TRACE(step);
            const QImage image = Paint(tile, step);
            for (int dot = 0; dot < 3; ++dot) {
                // Dots are 14 apart: a width of 61 has its centre at 30 and dots at 16, 30 and 44.
                // At 32 the outer places, 2 and 30, still lie on the tile and must be plain
                // silver.
                const int x = centreX + 14 * (dot - 1);
                const bool drawn = dot == 1 || test.ThreeDots;
                // Steps stop at 2, so the step is itself the index of the large dot. On a narrow
                // tile steps 0 and 2 therefore leave the centre dot small.
                const bool large = drawn && dot == step;
                EXPECT_EQ(Pixel(image, x, line), drawn ? LightGrey : Silver) << "dot " << dot;
                // 8 across, or 12 for the large one.
                EXPECT_EQ(Pixel(image, x, line - 5), large ? LightGrey : Silver) << "dot " << dot;
                // A small dot centred on 17 covers rows 13 to 20 and a large one rows 11 to 22, so
                // row 21 belongs to the large one only and row 23 to neither.
                EXPECT_EQ(Pixel(image, x, line + 4), large ? LightGrey : Silver) << "dot " << dot;
                EXPECT_EQ(Pixel(image, x, line + 6), Silver) << "dot " << dot;
                if (drawn) {
                    EXPECT_EQ(Pixel(image, x, line - 3), LightGrey) << "dot " << dot;
                    EXPECT_EQ(Pixel(image, x + 3, line), LightGrey) << "dot " << dot;
                }
            }
        }
    }
}

TEST(DashboardStringPanel, NamesAreWrittenInTheColouredStatesAndCutWithDotsToTheWidthLess20)
{
    TDashboardStringPanel tile(2);
    tile.resize(100, 32);
    tile.SetLabelText(QStringLiteral("Rack B String 2 of the east hall"));
    tile.SetState(PANEL_STATE_OK);
    EXPECT_FALSE(HasWhite(Paint(tile, 1), tile.rect())) << "names hidden";

    tile.SetLabelShow(true);
    EXPECT_EQ(tile.LabelSize(), 10);
    const QString shown = tile.ShownLabel();
    // Fatal on failure, because the last three characters are chopped off next as the dots.
    ASSERT_TRUE(shown.endsWith(QStringLiteral("...")));
    const QString kept = shown.chopped(3);
    EXPECT_TRUE(tile.LabelText().startsWith(kept));
    // Must match the font the tile measures with, or the limit of 80, which is the width of 100
    // less 20, would be compared against other widths.
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    const QFontMetrics metrics(font);
    EXPECT_LE(metrics.horizontalAdvance(shown), 80);
    // One character more would not have fitted.
    EXPECT_GT(metrics.horizontalAdvance(tile.LabelText().left(kept.size() + 1) + "..."), 80);

    for (TDashboardStringPanelState state : {PANEL_STATE_OK, PANEL_STATE_WARNING, PANEL_STATE_WARNING_FLASHING,
                                             PANEL_STATE_ALARM, PANEL_STATE_ALARM_FLASHING}) {
        SCOPED_TRACE(state);
        tile.SetState(state);
        // An odd and an even step, so the name is also required on the silver frame of a flashing
        // state.
        for (int step : {1, 2}) {
            const QImage image = Paint(tile, step);
            // Centred and at most 80 wide: white only between 10 and 90.
            EXPECT_TRUE(HasWhite(image, QRect(10, 0, 80, 32)));
            EXPECT_FALSE(HasWhite(image, QRect(0, 0, 10, 32)));
            EXPECT_FALSE(HasWhite(image, QRect(90, 0, 10, 32)));
        }
    }
    for (TDashboardStringPanelState state : {PANEL_STATE_DOWNLOADING, PANEL_STATE_UPDATING, PANEL_STATE_OFFLINE}) {
        SCOPED_TRACE(state);
        tile.SetState(state);
        // Label display is still switched on here, so it is the state that suppresses the name.
        EXPECT_FALSE(HasWhite(Paint(tile, 1), tile.rect()));
    }

    // A name that fits stays whole; a larger font cuts sooner.
    tile.SetLabelText(QStringLiteral("S 2"));
    EXPECT_EQ(tile.ShownLabel(), QStringLiteral("S 2"));
    tile.SetLabelText(QStringLiteral("String 12 North"));
    const QString atTen = tile.ShownLabel();
    tile.SetLabelSize(16);
    // No repaint lies between the two calls: changing the size alone has to shorten the shown
    // text.
    EXPECT_LT(tile.ShownLabel().size(), atTen.size());
    EXPECT_TRUE(tile.ShownLabel().endsWith(QStringLiteral("...")));
}

TEST(DashboardStringPanel, ALeftButtonReleaseRaisesTheClickWithTheStringNumber)
{
    TDashboardStringPanel tile(11);
    tile.resize(32, 32);
    std::vector<int> clicks;
    tile.SetOnClick([&](int stringNumber) { clicks.push_back(stringNumber); });
    Release(tile, Qt::RightButton);
    EXPECT_TRUE(clicks.empty());
    Release(tile, Qt::LeftButton);
    // Comparing the whole vector also rules out a second call for the same release.
    EXPECT_EQ(clicks, std::vector<int>{11});
}

TEST(DashboardPictures, EachSetHoldsTheAlarmIndicatorAndItsFlashFrameAtTheirPlaces)
{
    for (int pixels : {16, 24, 32}) {
        SCOPED_TRACE(pixels);
        const TDashboardImageList images = DashboardImages(pixels);
        // Fatal on failure, since the images are indexed by fixed places below.
        ASSERT_EQ(images.size(), 16);
        for (int index = 0; index < images.size(); ++index) {
            const bool drawn = index == DashboardAlarmImage || index == DashboardAlarmFlashImage;
            // Undrawn places hold null pixmaps rather than being left out, which keeps each
            // picture at its own index.
            EXPECT_EQ(images[index].isNull(), !drawn) << index;
            if (drawn)
                EXPECT_EQ(images[index].size(), QSize(pixels, pixels)) << index;
        }
        // The frames differ in the middle, so that the indicator visibly flashes.
        const QImage steady = images[DashboardAlarmImage].toImage();
        const QImage flash = images[DashboardAlarmFlashImage].toImage();
        // A point left of the middle in the lower part, scaled with the size: (5, 12) for 16
        // pixels and (10, 24) for 32.
        const QPoint inside(pixels / 2 - pixels / 5, pixels * 3 / 4);
        EXPECT_NE(steady.pixel(inside), flash.pixel(inside));
        EXPECT_EQ(qAlpha(steady.pixel(0, 0)), 0) << "transparent around the sign";
    }
}
