/*
 * Animates a warning strip from ready-made pictures: a step moves the rectangle the background is
 * painted into, while the picture itself stays unchanged. SetPanelStatus picks the pictures for a
 * status and writes the captions onto copies of them, Animate works out where the layers lie, and
 * painting and mouse handling use those stored bitmaps and rectangles. Setup has to supply the
 * pictures before a status can show them. No timer runs here, so the caller sets the pace.
 */
#include "client/shell/uThermalRunawayBanner.h"

#include <QFont>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int StatusWarning = 1;
constexpr int StatusSignalled = 2;

constexpr double LastPos = 172;
// The background is 512 + 3584 = 4096 pixels wide. Its left edge moves between -512 and -340 and
// its right edge between 3584 and 3756, so a banner up to 3584 pixels wide stays covered at every
// position.
constexpr int BackgroundLeft = -512;
constexpr int BackgroundRight = 3584;
constexpr int BackgroundBottom = 110;
constexpr int TitleTop = 10;
constexpr int TitleTopAlone = 24;
constexpr int TitleHeight = 38;
constexpr int ButtonWidth = 128;
constexpr int ButtonTopFromBottom = 32;
constexpr int ButtonBottomFromBottom = 8;

// A stripe and a gap: 86 pixels divide the 172-pixel jump back, so the
// scroll runs on without a visible seam.
constexpr int StripePeriod = 86;

QImage Stripes(const QColor &stripe, const QColor &gap)
{
    QImage picture(BackgroundRight - BackgroundLeft, BackgroundBottom, QImage::Format_RGB32);
    const QRgb colours[2] = {stripe.rgb(), gap.rgb()};
    for (int y = 0; y < picture.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        // Adding y to x shifts the pattern one pixel left per line, which slants the stripes.
        // Remainders 0 to 42 take the stripe colour, 43 to 85 the gap.
        for (int x = 0; x < picture.width(); ++x)
            line[x] = colours[(x + y) % StripePeriod < StripePeriod / 2 ? 0 : 1];
    }
    return picture;
}

QImage RoundedPicture(QSize size, const QColor &fill, const QColor &border, qreal radius)
{
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so the corners outside the rounded rectangle must be
    // cleared first.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(border, 1.5));
    painter.setBrush(fill);
    // The inset of 1 pixel keeps the border inside the picture, as a 1.5 pen reaches 0.75 beyond
    // the outline.
    painter.drawRoundedRect(QRectF(QPointF(1, 1), QSizeF(size) - QSizeF(2, 2)), radius, radius);
    return picture;
}

// Only the warning and the signalled state have pictures.
bool HasPictures(int status)
{
    return status == StatusWarning || status == StatusSignalled;
}

// The text in white, bold, centred across the picture at the given top.
void DrawCaption(QImage &picture, const QString &text, int points, bool underline, int top)
{
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(points);
    font.setBold(true);
    font.setUnderline(underline);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, top, picture.width(), picture.height() - top), Qt::AlignHCenter | Qt::AlignTop, text);
}

} // namespace

TThermalRunawayPictures ThermalRunawayBannerPictures()
{
    // The sizes, 480 by 38 and 128 by 32 - 8 = 24, match the rectangles Animate computes, so the
    // pictures are drawn unscaled.
    const QSize backdrop(480, TitleHeight);
    const QSize button(ButtonWidth, ButtonTopFromBottom - ButtonBottomFromBottom);
    return {
        .BackgroundWarning = Stripes(QColor(242, 163, 26), QColor(74, 52, 18)),
        .BackgroundSignalled = Stripes(QColor(206, 38, 30), QColor(70, 12, 10)),
        .TextWarning = RoundedPicture(backdrop, QColor(156, 84, 0, 235), QColor(255, 214, 150), 8),
        .TextSignalled = RoundedPicture(backdrop, QColor(128, 0, 0, 235), QColor(255, 160, 150), 8),
        .ButtonWarning = RoundedPicture(button, QColor(120, 66, 0), QColor(255, 214, 150), 5),
        .ButtonSignalled = RoundedPicture(button, QColor(100, 0, 0), QColor(255, 160, 150), 5),
    };
}

TThermalRunawayBanner::TThermalRunawayBanner(QWidget *parent) : QWidget(parent)
{
    // Qt then leaves the old pixels in place before a paint, so paintEvent has to cover the whole
    // widget; its black fill does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves arrive only while a mouse button is held, and hovering would not
    // change the cursor.
    setMouseTracking(true);
}

QString TThermalRunawayBanner::TitleFor(int status)
{
    switch (status) {
    case StatusWarning:
        return QStringLiteral("Thermal Runaway Detected");
    case StatusSignalled:
        return QStringLiteral("Thermal Runaway Detected & Signalled");
    default:
        return QStringLiteral("?");
    }
}

QString TThermalRunawayBanner::ButtonTextFor(int status)
{
    return HasPictures(status) ? QStringLiteral("Show Details") : QStringLiteral("?");
}

void TThermalRunawayBanner::Setup(const TThermalRunawayPictures &pictures)
{
    FPictures = pictures;
    UpdateBackground();
    UpdateTitle();
    update();
}

void TThermalRunawayBanner::SetButtonVisibility(bool visible)
{
    FButtonVisible = visible;
    update();
}

void TThermalRunawayBanner::SetPanelStatus(int status)
{
    FBannerStatus = status;
    // Set before UpdateTitle, which draws this text.
    FTextTitle = TitleFor(status);
    Animate();
    UpdateBackground();
    UpdateTitle();
    UpdateButton();
    update();
}

void TThermalRunawayBanner::UpdateBackground()
{
    if (HasPictures(FBannerStatus))
        FBackgroundBitmap = FBannerStatus == StatusWarning ? FPictures.BackgroundWarning : FPictures.BackgroundSignalled;
}

void TThermalRunawayBanner::UpdateTitle()
{
    if (HasPictures(FBannerStatus)) {
        // Starting from a fresh copy keeps captions from piling up. Painting detaches the shared
        // QImage data, so the picture in FPictures stays without text.
        FTextBitmap = FBannerStatus == StatusWarning ? FPictures.TextWarning : FPictures.TextSignalled;
        DrawCaption(FTextBitmap, FTextTitle, 15, false, 6);
    }
}

void TThermalRunawayBanner::UpdateButton()
{
    if (HasPictures(FBannerStatus)) {
        FButtonBitmap = FBannerStatus == StatusWarning ? FPictures.ButtonWarning : FPictures.ButtonSignalled;
        DrawCaption(FButtonBitmap, ButtonTextFor(FBannerStatus), 10, true, 2);
    }
}

void TThermalRunawayBanner::Animate()
{
    FTextBaseWidth = FTextBitmap.width();
    FPos += 1;
    if (FPos > LastPos)
        FPos = 0;
    FBackgroundLocation = QRectF(QPointF(FPos + BackgroundLeft, 0), QPointF(FPos + BackgroundRight, BackgroundBottom));
    // In a banner 1000 wide and 110 high, a title 480 wide starts at 500 - 240 = 260, and the
    // button spans 436 to 564 across and 78 to 102 down.
    const double titleLeft = width() / 2.0 - FTextBaseWidth / 2.0;
    FTextLocation = QRectF(titleLeft, FButtonVisible ? TitleTop : TitleTopAlone, FTextBaseWidth, TitleHeight);
    const double buttonLeft = width() / 2.0 - FButtonBitmap.width() / 2.0;
    FButtonLocation = QRectF(QPointF(buttonLeft, height() - ButtonTopFromBottom),
                             QPointF(buttonLeft + ButtonWidth, height() - ButtonBottomFromBottom));
    update();
}

bool TThermalRunawayBanner::InsideButton(QPointF point) const
{
    // Until the first step the rectangle is empty, so no point counts as inside.
    return FButtonVisible && point.x() > FButtonLocation.left() && point.x() < FButtonLocation.right()
           && point.y() > FButtonLocation.top() && point.y() < FButtonLocation.bottom();
}

void TThermalRunawayBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!FBackgroundBitmap.isNull())
        painter.drawImage(FBackgroundLocation, FBackgroundBitmap);
    if (!FTextBitmap.isNull())
        painter.drawImage(FTextLocation, FTextBitmap);
    if (FButtonVisible && !FButtonBitmap.isNull())
        painter.drawImage(FButtonLocation, FButtonBitmap);
}

void TThermalRunawayBanner::mouseMoveEvent(QMouseEvent *event)
{
    if (InsideButton(event->position()))
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void TThermalRunawayBanner::mouseReleaseEvent(QMouseEvent *event)
{
    // Calling an empty std::function throws, hence the test for a handler.
    if (InsideButton(event->position()) && FOnBannerButtonClick)
        FOnBannerButtonClick();
}
