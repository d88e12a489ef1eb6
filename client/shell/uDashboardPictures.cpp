#include "client/shell/uDashboardPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace {

const QColor AlarmRed(233, 75, 59);
const QColor AlarmRedDark(170, 40, 30);

// A warning sign: a rounded triangle with an exclamation mark, filled red
// (the steady picture) or outlined on white (the flash frame), so that the
// two frames alternate visibly.
QPixmap AlarmSign(int pixels, bool flashFrame)
{
    QPixmap picture(pixels, pixels);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal unit = pixels / 16.0;
    QPainterPath sign;
    sign.moveTo(8 * unit, 1.5 * unit);
    sign.lineTo(15 * unit, 14.5 * unit);
    sign.lineTo(1 * unit, 14.5 * unit);
    sign.closeSubpath();
    painter.setPen(QPen(AlarmRedDark, unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(flashFrame ? QColor(Qt::white) : AlarmRed);
    painter.drawPath(sign);
    painter.setPen(QPen(flashFrame ? AlarmRed : QColor(Qt::white), 1.6 * unit, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(8 * unit, 6 * unit), QPointF(8 * unit, 9.8 * unit));
    painter.drawPoint(QPointF(8 * unit, 12.3 * unit));
    return picture;
}

} // namespace

TDashboardImageList DashboardImages(int pixels)
{
    TDashboardImageList images(16);
    images[DashboardAlarmImage] = AlarmSign(pixels, false);
    images[DashboardAlarmFlashImage] = AlarmSign(pixels, true);
    return images;
}
