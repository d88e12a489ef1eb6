#include "client/shell/uVeltoGuage.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace {

constexpr int Points = 100;
constexpr double TrackStart = 4.71; // the top, the track running clockwise

QPolygonF Disc(QPointF centre, double radius)
{
    QPolygonF polygon;
    for (int i = 0; i < Points; ++i) {
        const double angle = 2 * M_PI * i / Points;
        polygon << centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
    }
    return polygon;
}

QPolygonF Pie(QPointF centre, double radius, double start, double sweep)
{
    QPolygonF polygon{centre};
    for (int i = 0; i < Points; ++i) {
        const double angle = start + sweep * i / (Points - 1);
        polygon << centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
    }
    return polygon;
}

} // namespace

TVeltoGuage::TVeltoGuage(QWidget *parent) : QWidget(parent) {}

void TVeltoGuage::SetPosition(int position)
{
    FPosition = position;
    update();
}

int TVeltoGuage::Percent() const
{
    return FTotal > 0 ? FPosition * 100 / FTotal : 0;
}

void TVeltoGuage::PaintBuffer()
{
    FBuffer = QImage(size(), QImage::Format_RGB32);
    FBuffer.fill(Qt::white);
    QPainter painter(&FBuffer);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const int radius = std::min(width(), height()) / 2 - 2;
    const QPointF centre(width() / 2, height() / 2);
    painter.setBrush(FBaseColor);
    painter.drawPolygon(Disc(centre, radius));
    const int percent = Percent();
    if (percent != 0) {
        painter.setBrush(FTrackColor);
        painter.drawPolygon(Pie(centre, radius + 0.5, TrackStart, percent * 3.14 * 2 / 100));
    }
    painter.setBrush(Qt::white);
    if (radius > FThickness)
        painter.drawPolygon(Disc(centre, radius - FThickness));
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(FFontSize);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(FTrackColor);
    painter.drawText(FBuffer.rect(), Qt::AlignCenter, QString::number(FPosition));
}

void TVeltoGuage::paintEvent(QPaintEvent *)
{
    PaintBuffer();
    QPainter(this).drawImage(0, 0, FBuffer);
}
