/*
 * Checks the banner by giving it a status, advancing it a step with Animate and comparing rendered
 * pixels with test pictures whose colours tell layer, state and column apart. The expected
 * background column depends on the scroll position, so Pos is read after the step and before the
 * comparison. Clicks and hovering are mouse events sent straight to the widget, observed through a
 * counting handler and the cursor shape. The last two tests use the banner's own pictures instead,
 * one for their sizes and repeat, the other for saved shots.
 */
#include "client/shell/tests/WidgetPixels.h"
#include "client/shell/uThermalRunawayBanner.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "qtplatform/tests/WindowShot.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>

#include <string>
#include <vector>

namespace {

// The rectangles expected below follow from this size: a 600 wide title starts at (800 - 600) / 2
// = 100, and a button 32 above the bottom starts at 96 - 32 = 64.
constexpr int BannerWidth = 800;
constexpr int BannerHeight = 96;

// Backgrounds whose every column tells where it came from: red and green
// hold x, blue the state.
QImage ColumnCoded(int blue)
{
    // Red alone would repeat every 256 columns, so green carries the rest: column 600 is red 88,
    // green 2, as 2 * 256 + 88 = 600. Green reaches at most 15, for column 4095.
    QImage picture(4096, 110, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x % 256, x / 256, blue));
    return picture;
}

QImage Solid(QSize size, const QColor &colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// The coded backgrounds have a green of at most 15 and a blue of 0 or 200, so none of their pixels
// can be mistaken for one of these four.
const QColor TitleWarning(0, 0, 255);
const QColor TitleSignalled(255, 0, 255);
const QColor ButtonWarning(0, 255, 0);
const QColor ButtonSignalled(0, 128, 128);

TThermalRunawayPictures TestPictures()
{
    // The values are positional: background, title, button, each with warning before signalled.
    // The button pictures are 100 wide although the button is drawn 128 wide, which lets the tests
    // tell the picture's width from the button's.
    return {ColumnCoded(0),
            ColumnCoded(200),
            Solid(QSize(600, 38), TitleWarning),
            Solid(QSize(600, 38), TitleSignalled),
            Solid(QSize(100, 24), ButtonWarning),
            Solid(QSize(100, 24), ButtonSignalled)};
}

QImage Render(QWidget &widget)
{
    // Gray is neither the black expected of an empty banner nor a colour of any test picture.
    return Render(widget, Qt::gray);
}

// The background's pixel that lands at x when the banner is at pos.
QColor BackgroundAt(int x, double pos, int blue)
{
    // Position 0 shows source column 512 at the left edge. With pos 2, x 0 gives 0 - 2 + 512 =
    // 510, so red 254, green 1.
    const int source = x - static_cast<int>(pos) + 512;
    return QColor(source % 256, source / 256, blue);
}

void Release(QWidget &widget, QPoint point, Qt::MouseButton button = Qt::LeftButton)
{
    // No press goes before it, so the tests pin down that the release by itself is the click.
    // sendEvent delivers synchronously, so a click is counted by the time this returns.
    QMouseEvent event(QEvent::MouseButtonRelease, point, widget.mapToGlobal(point), button, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

void Move(QWidget &widget, QPoint point)
{
    // Sent directly, the move reaches the widget with no button held, whether or not mouse
    // tracking is on.
    QMouseEvent event(QEvent::MouseMove, point, widget.mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

struct TBanner {
    TThermalRunawayBanner Banner;
    TBanner()
    {
        Banner.resize(BannerWidth, BannerHeight);
        Banner.Setup(TestPictures());
    }
};

} // namespace

TEST(ThermalRunawayBanner, TitlesPerState)
{
    struct TCase {
        int Status;
        const char *Title, *Button;
    };
    // Statuses other than 1 and 2 have no texts and give "?", yet BannerStatus still returns them
    // unchanged, even -1.
    const std::vector<TCase> cases = {
        {0, "?", "?"},
        {1, "Thermal Runaway Detected", "Show Details"},
        {2, "Thermal Runaway Detected & Signalled", "Show Details"},
        {3, "?", "?"},
        {-1, "?", "?"},
    };
    TBanner banner;
    EXPECT_EQ(banner.Banner.TextTitle(), "?");
    for (const TCase &test : cases) {
        SCOPED_TRACE(test.Status);
        banner.Banner.SetPanelStatus(test.Status);
        EXPECT_EQ(banner.Banner.BannerStatus(), test.Status);
        EXPECT_EQ(banner.Banner.TextTitle(), test.Title);
        EXPECT_EQ(TThermalRunawayBanner::ButtonTextFor(test.Status), test.Button);
    }
}

TEST(ThermalRunawayBanner, DrawsTheStatesLayersWhereTheyBelongAndKeepsThemInStatusNone)
{
    TBanner banner;
    // Nothing is drawn before a state with pictures.
    banner.Banner.Animate();
    // The points include (101, 11) and (400, 76), where the title and the button will later lie,
    // so a layer drawn too early is noticed.
    const QImage empty = Render(banner.Banner);
    for (QPoint point : {QPoint(0, 0), QPoint(101, 11), QPoint(400, 76), QPoint(799, 95)})
        EXPECT_EQ(Pixel(empty, point.x(), point.y()), QColor(Qt::black));

    struct TStep {
        int Status;
        int Blue; // the background's state
        QColor Title, Button;
    };
    // Status 0 follows both 1 and 2, to show that it keeps whichever layers were last set and not
    // a fixed pair. The unknown 7 does the same, and the final 1 proves that signalled can go back
    // to warning.
    const std::vector<TStep> steps = {
        {1, 0, TitleWarning, ButtonWarning},
        {0, 0, TitleWarning, ButtonWarning},
        {2, 200, TitleSignalled, ButtonSignalled},
        {0, 200, TitleSignalled, ButtonSignalled},
        {7, 200, TitleSignalled, ButtonSignalled},
        {1, 0, TitleWarning, ButtonWarning},
    };
    for (const TStep &step : steps) {
        SCOPED_TRACE(step.Status);
        // A new status's layers are placed by the next step.
        banner.Banner.SetPanelStatus(step.Status);
        banner.Banner.Animate();
        const double pos = banner.Banner.Pos();
        const QImage image = Render(banner.Banner);
        // The background: 4096 by 110 from pos - 512.
        EXPECT_EQ(banner.Banner.BackgroundLocation(), QRectF(pos - 512, 0, 4096, 110));
        for (QPoint point : {QPoint(0, 0), QPoint(5, 60), QPoint(799, 95), QPoint(99, 20), QPoint(700, 20)})
            EXPECT_EQ(Pixel(image, point.x(), point.y()), BackgroundAt(point.x(), pos, step.Blue));
        // The title's backdrop: 600 by 38, centred, 10 from the top.
        EXPECT_EQ(banner.Banner.TextLocation(), QRectF(100, 10, 600, 38));
        for (QPoint point : {QPoint(100, 10), QPoint(699, 10), QPoint(100, 47), QPoint(699, 47)})
            EXPECT_EQ(Pixel(image, point.x(), point.y()), step.Title);
        for (QPoint point : {QPoint(100, 9), QPoint(100, 48)})
            EXPECT_EQ(Pixel(image, point.x(), point.y()), BackgroundAt(point.x(), pos, step.Blue));
        // The button: 128 wide from the middle less half the picture, from
        // 32 to 8 pixels above the bottom.
        EXPECT_EQ(banner.Banner.ButtonLocation(), QRectF(350, 64, 128, 24));
        // The four corners of the drawn button. Column 477 is 127 right of 350, so the 100 wide
        // picture has to fill all 128 pixels. The points checked next lie one pixel outside each
        // edge.
        for (QPoint point : {QPoint(350, 64), QPoint(477, 64), QPoint(350, 87), QPoint(477, 87)})
            EXPECT_EQ(Pixel(image, point.x(), point.y()), step.Button);
        for (QPoint point : {QPoint(349, 70), QPoint(478, 70), QPoint(400, 63), QPoint(400, 88)})
            EXPECT_EQ(Pixel(image, point.x(), point.y()), BackgroundAt(point.x(), pos, step.Blue));
    }
}

TEST(ThermalRunawayBanner, TheBackgroundScrollsRightOnePixelAStepAndIsBackAfter173)
{
    TBanner banner;
    banner.Banner.SetPanelStatus(1);
    // Setting the status already leaves the position at 1, so the Animate below makes it 2, the
    // offset used in the loop.
    ASSERT_EQ(banner.Banner.Pos(), 1);
    banner.Banner.Animate();
    const QImage start = Render(banner.Banner);
    for (int step = 1; step <= 2 * 173; ++step) {
        banner.Banner.Animate();
        // Positions run from 0 to 172. Step 170 gives 172, step 171 wraps to 0 and step 173 is
        // back at 2, where start was taken. Two full rounds show that the wrap repeats.
        ASSERT_EQ(banner.Banner.Pos(), (2 + step) % 173) << "step " << step;
        // At pos 3, x 6 shows source column 6 - 3 + 512 = 515, the same one x 5 showed at pos 2.
        if (step == 1)
            EXPECT_EQ(Pixel(Render(banner.Banner), 6, 60), Pixel(start, 5, 60));
        if (step == 172)
            EXPECT_NE(Render(banner.Banner), start);
        if (step == 173)
            EXPECT_EQ(Render(banner.Banner), start);
    }
}

TEST(ThermalRunawayBanner, WithTheButtonHiddenTheTitleMovesTo24AndNothingIsClickable)
{
    TBanner banner;
    int clicks = 0;
    banner.Banner.SetOnBannerButtonClick([&] { ++clicks; });
    banner.Banner.SetPanelStatus(1);
    banner.Banner.SetButtonVisibility(false);
    EXPECT_FALSE(banner.Banner.ButtonVisible());
    banner.Banner.Animate();
    const double pos = banner.Banner.Pos();
    const QImage image = Render(banner.Banner);
    EXPECT_EQ(banner.Banner.TextLocation(), QRectF(100, 24, 600, 38));
    for (QPoint point : {QPoint(100, 24), QPoint(699, 61)})
        EXPECT_EQ(Pixel(image, point.x(), point.y()), TitleWarning);
    // The first two points touch the moved title, which covers rows 24 to 61. The other two lie
    // where the button would be and must show plain background.
    for (QPoint point : {QPoint(100, 23), QPoint(100, 62), QPoint(351, 80), QPoint(414, 86)})
        EXPECT_EQ(Pixel(image, point.x(), point.y()), BackgroundAt(point.x(), pos, 0));
    // Two points within the hidden button's rectangle, one on the background and one on the title.
    for (QPoint point : {QPoint(414, 76), QPoint(351, 65), QPoint(10, 10), QPoint(400, 40)})
        Release(banner.Banner, point);
    EXPECT_EQ(clicks, 0);
    Move(banner.Banner, QPoint(414, 76));
    EXPECT_EQ(banner.Banner.cursor().shape(), Qt::ArrowCursor);

    // Shown again, at the next step the title goes back up and the button works.
    banner.Banner.SetButtonVisibility(true);
    banner.Banner.Animate();
    EXPECT_EQ(banner.Banner.TextLocation().top(), 10);
    Release(banner.Banner, QPoint(414, 76));
    EXPECT_EQ(clicks, 1);
}

TEST(ThermalRunawayBanner, OnlyAReleaseStrictlyInsideTheButtonClicksAndShowsTheHand)
{
    TBanner banner;
    int clicks = 0;
    banner.Banner.SetOnBannerButtonClick([&] { ++clicks; });
    banner.Banner.SetPanelStatus(2);
    banner.Banner.Animate();
    ASSERT_EQ(banner.Banner.ButtonLocation(), QRectF(350, 64, 128, 24));
    struct TCase {
        QPoint Point;
        bool Inside;
    };
    // The rectangle's edges are 350 and 478 across, 64 and 88 down, and all four are outside.
    // Column 350 and row 64 are therefore painted as button but do not click.
    const std::vector<TCase> cases = {
        {{414, 76}, true},  {{350, 76}, false}, {{351, 76}, true}, {{477, 76}, true},  {{478, 76}, false},
        {{414, 64}, false}, {{414, 65}, true},  {{414, 87}, true}, {{414, 88}, false}, {{10, 10}, false},
    };
    for (const TCase &test : cases) {
        SCOPED_TRACE(testing::Message() << test.Point.x() << "," << test.Point.y());
        EXPECT_EQ(banner.Banner.InsideButton(test.Point), test.Inside);
        // Inside and outside points alternate, so the cursor also has to change back to the arrow,
        // as from 477 to 478.
        Move(banner.Banner, test.Point);
        EXPECT_EQ(banner.Banner.cursor().shape(), test.Inside ? Qt::PointingHandCursor : Qt::ArrowCursor);
        const int before = clicks;
        Release(banner.Banner, test.Point);
        EXPECT_EQ(clicks - before, test.Inside ? 1 : 0);
    }
    // Any mouse button counts.
    Release(banner.Banner, QPoint(414, 76), Qt::RightButton);
    // Five of the cases above are inside, and the right button adds the sixth.
    EXPECT_EQ(clicks, 6);
    // Without a handler a click is harmless.
    banner.Banner.SetOnBannerButtonClick({});
    Release(banner.Banner, QPoint(414, 76));
}

TEST(ThermalRunawayBanner, ItsOwnPicturesFitTheLayersAndScrollWithoutASeam)
{
    const TThermalRunawayPictures pictures = ThermalRunawayBannerPictures();
    for (const QImage *background : {&pictures.BackgroundWarning, &pictures.BackgroundSignalled}) {
        EXPECT_EQ(background->size(), QSize(4096, 110));
        // Striped, so the scroll shows, and the same again 172 pixels on,
        // so the jump back does not.
        EXPECT_NE(background->pixel(0, 50), background->pixel(43, 50));
        // Positions 172 and 0 put source columns x + 340 and x + 512 at the same place, exactly
        // 172 apart, so the wrap shows an identical picture.
        for (int x : {0, 30, 100, 1000, 3000})
            for (int y : {0, 50, 109})
                EXPECT_EQ(background->pixel(x, y), background->pixel(x + 172, y)) << x << "," << y;
    }
    EXPECT_NE(pictures.BackgroundWarning.pixel(0, 0), pictures.BackgroundSignalled.pixel(0, 0));
    for (const QImage *title : {&pictures.TextWarning, &pictures.TextSignalled})
        EXPECT_EQ(title->height(), 38);
    // These have the drawn button's own width of 128, unlike the 100 wide test pictures.
    for (const QImage *button : {&pictures.ButtonWarning, &pictures.ButtonSignalled})
        EXPECT_EQ(button->size(), QSize(128, 24));
}

TEST(ThermalRunawayBanner, Screenshots)
{
    for (const auto &[status, name] : std::vector<std::pair<int, std::string>>{
             {1, "ThermalRunawayBannerWarning"}, {2, "ThermalRunawayBannerSignalled"}}) {
        // A new banner for each status, so no layers carry over from the one before.
        TThermalRunawayBanner banner;
        banner.resize(1000, BannerHeight);
        banner.Setup(ThermalRunawayBannerPictures());
        banner.show();
        banner.SetPanelStatus(status);
        for (int step = 0; step < 40; ++step)
            banner.Animate();
        EXPECT_EQ(banner.TextTitle(), TThermalRunawayBanner::TitleFor(status));
        SaveWindowShot(banner, name);
    }
}
