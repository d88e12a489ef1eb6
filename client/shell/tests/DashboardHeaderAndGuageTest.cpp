/*
 * Checks the geometry and the painted pixels of the dashboard's column header and of its ring
 * gauge. Both widgets are rendered over a blue ground, and the tests then count or sample colours
 * at positions worked out from the widget's size. For the header these are caption places measured
 * from the right edge, for the gauge points on a ring around the centre. The gauge tests share
 * TGuage, which fixes size, colours and thickness, so the sample points hold only for those
 * settings.
 */
#include "client/shell/tests/WidgetPixels.h"
#include "client/shell/uDashboardHeaderPanel.h"
#include "client/shell/uVeltoGuage.h"
#include "qtplatform/tests/QtTestApplication.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A colour neither widget is expected to paint, so any pixel of it left in the image is one the
// widget didn't cover.
const QColor Ground(0, 0, 255);
const QColor Caption(30, 30, 30);

// Pixels that are not white: where text is drawn.
int Inked(const QImage &image, const QRect &area)
{
    // Anything but pure white counts, including the blended edges of letters and any ground left
    // uncovered.
    return area.width() * area.height() - CountOf(image, area, Qt::white);
}

} // namespace

TEST(DashboardHeaderPanel, CaptionsStandOverTheTilesCountedFromTheRightEdge)
{
    TDashboardHeaderPanel header;
    // The 40 is asked for on purpose: the header keeps its height of 20 whatever it is given.
    header.resize(800, 40);
    header.show();
    EXPECT_EQ(header.height(), 20);
    EXPECT_EQ(header.DashboardSize(), 64);
    EXPECT_EQ(header.MaxStringNumber(), 0);
    for (int i = 1; i <= 16; ++i)
        EXPECT_FALSE(header.CaptionVisible(i));

    struct TCase {
        int TileWidth, Columns;
    };
    // The column counts fall from 16 to 0, so captions shown by one case must be hidden again by
    // the next. With 1200 wide tiles, caption 1 starts at 800 - 1202 * 2 - 26 = -1630: places left
    // of the header are not clamped.
    for (const TCase test : {TCase{32, 16}, TCase{32, 4}, TCase{1200, 2}, TCase{32, 0}}) {
        SCOPED_TRACE(test.Columns);
        header.SetSize(test.TileWidth, test.Columns);
        EXPECT_EQ(header.DashboardSize(), test.TileWidth);
        EXPECT_EQ(header.MaxStringNumber(), test.Columns);
        for (int i = 1; i <= 16; ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(header.CaptionVisible(i), i <= test.Columns);
            if (i <= test.Columns)
                EXPECT_EQ(header.CaptionRect(i),
                          QRect(800 - (test.TileWidth + 2) * (test.Columns - i + 1) - 26, 1, test.TileWidth, 18));
        }
    }

    header.SetSize(32, 3);
    const QImage image = Render(header, Ground);
    EXPECT_EQ(CountOf(image, header.rect(), Ground), 0) << "white all over";
    // "Name" in its colour from left 5; the numbers over their tiles.
    EXPECT_EQ(TDashboardHeaderPanel::LabelRect(), QRect(5, 0, 150, 20));
    EXPECT_GT(CountOf(image, QRect(5, 0, 50, 20), Caption), 0);
    EXPECT_EQ(Inked(image, QRect(0, 0, 5, 20)), 0);
    // The gap between name and captions: it runs from 60 up to 672, where caption 1 starts (800 -
    // 3 * 34 - 26).
    EXPECT_EQ(Inked(image, QRect(60, 0, 800 - 60 - 26 - 3 * 34, 20)), 0);
    for (int i = 1; i <= 3; ++i)
        EXPECT_GT(CountOf(image, header.CaptionRect(i), Caption), 0) << i;
    EXPECT_EQ(Inked(image, QRect(800 - 26, 0, 26, 20)), 0);

    // A wider header places them again from its new right edge.
    header.resize(900, 20);
    // Caption 3 moves from 740 to 840, as far as the right edge moved.
    EXPECT_EQ(header.CaptionRect(3), QRect(900 - 34 - 26, 1, 32, 18));
}

namespace {

const QColor Base(153, 234, 182);
const QColor Track(35, 174, 84);

// At 100 by 100 the disc has radius 48 around (50, 50), and thickness 12 leaves a ring from radius
// 36 to 48.
struct TGuage {
    TVeltoGuage Guage;
    TGuage()
    {
        Guage.resize(100, 100);
        Guage.SetBaseColor(Base);
        Guage.SetTrackColor(Track);
        Guage.SetThickness(12);
        Guage.SetFontSize(12);
    }
    QImage Paint(int total, int position)
    {
        Guage.SetTotal(total);
        Guage.SetPosition(position);
        return Render(Guage, Ground);
    }
};

// The ring's middle (radius 48 - 6) at an angle clockwise from the top.
QColor RingAt(const QImage &image, double degrees)
{
    // Sine gives x and the negated cosine gives y, because y grows downwards: 0 degrees is (50, 8)
    // and 90 degrees is (92, 50).
    const double angle = degrees * M_PI / 180;
    return Pixel(image, static_cast<int>(std::lround(50 + 42 * std::sin(angle))),
                 static_cast<int>(std::lround(50 - 42 * std::cos(angle))));
}

} // namespace

TEST(VeltoGuage, StartsAsCreatedAndTakesItsShareInWholePercent)
{
    TVeltoGuage guage;
    EXPECT_EQ(guage.Thickness(), 25);
    EXPECT_EQ(guage.Total(), 100);
    EXPECT_EQ(guage.Position(), 0);
    EXPECT_EQ(guage.FontSize(), 18);
    struct TCase {
        int Total, Position, Percent;
    };
    // The share is cut, not rounded: 2 of 3 is 66, not 67. A total of zero or less gives 0
    // whatever the position, so nothing is divided by it.
    for (const TCase test : {TCase{100, 25, 25}, TCase{3, 1, 33}, TCase{3, 2, 66}, TCase{3, 3, 100}, TCase{0, 0, 0},
                             TCase{0, 4, 0}, TCase{-1, 5, 0}}) {
        guage.SetTotal(test.Total);
        guage.SetPosition(test.Position);
        EXPECT_EQ(guage.Percent(), test.Percent) << test.Position << " of " << test.Total;
    }
}

TEST(VeltoGuage, PaintsBaseTrackFromTheTopClockwiseWhiteCentreAndThePosition)
{
    TGuage guage;
    struct TCase {
        int Total, Position;
        double TrackEndsAt; // degrees clockwise from the top
    };
    // The track follows the whole percent, so 2 of 3 ends at 66% of 360 = 237.6 degrees rather
    // than 240.
    for (const TCase test : {TCase{4, 1, 90}, TCase{3, 2, 237.6}, TCase{3, 3, 360}, TCase{0, 0, 0}, TCase{0, 2, 0},
                             TCase{3, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << test.Position << " of " << test.Total);
        const QImage image = guage.Paint(test.Total, test.Position);
        EXPECT_EQ(image, guage.Guage.Buffer());
        // White outside the disc of radius 48 and inside the ring.
        for (QPoint point :
             {QPoint(0, 0), QPoint(99, 99), QPoint(0, 50), QPoint(50, 99), QPoint(50, 30), QPoint(70, 50)})
            EXPECT_EQ(Pixel(image, point.x(), point.y()), QColor(Qt::white)) << point.x() << "," << point.y();
        // Samples within 4 degrees of the track's end are skipped, since blended edge pixels have
        // neither colour. For 2 of 3 this leaves out 235; for 1 of 4, 85 must still be track and
        // 95 base.
        for (double degrees = 5; degrees < 360; degrees += 10) {
            const bool onTrack = degrees < test.TrackEndsAt - 4;
            const bool offTrack = degrees > test.TrackEndsAt + 4;
            if (onTrack || offTrack)
                EXPECT_EQ(RingAt(image, degrees), onTrack ? Track : Base) << degrees;
        }
        // The position in the track colour in the middle.
        EXPECT_GT(CountOf(image, QRect(35, 35, 30, 30), Track), 10);
    }
}

TEST(VeltoGuage, ARingThickerThanTheRadiusIsAWholeDisc)
{
    TGuage guage;
    guage.Guage.resize(20, 20); // radius 8, thickness 12
    // Keeps the number in the middle small; larger text could cover the pixels sampled below.
    guage.Guage.SetFontSize(4);
    const QImage image = guage.Paint(4, 1);
    // Seen from the centre (10, 10), this point lies about 22 degrees clockwise from the top,
    // inside the quarter that 1 of 4 fills. The other three points lie in the left half, outside
    // it.
    EXPECT_EQ(Pixel(image, 12, 5), Track) << "the track's quarter, into the middle";
    EXPECT_EQ(Pixel(image, 5, 5), Base);
    EXPECT_EQ(Pixel(image, 5, 14), Base);
    EXPECT_EQ(Pixel(image, 7, 12), Base) << "no white centre";
}
