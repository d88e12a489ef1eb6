#include "client/foundation/uCvGradientPanel.h"

#include "client/foundation/uControlColours.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

QColor Shifted(const QColor &colour, int offset)
{
    const auto channel = [offset](int value) { return std::clamp(value + offset, 0, 255); };
    return QColor(channel(colour.red()), channel(colour.green()), channel(colour.blue()));
}

} // namespace

TCvGradientPanel::TCvGradientPanel(QWidget *parent) : QFrame(parent), FBaseColor(ButtonFaceColour())
{
    setFrameShape(QFrame::NoFrame);
}

void TCvGradientPanel::SetBaseColor(const QColor &colour)
{
    FBaseColor = colour;
    update();
}

void TCvGradientPanel::SetGradientBeginOffset(int offset)
{
    FGradientBeginOffset = offset;
    update();
}

void TCvGradientPanel::SetGradientEndOffset(int offset)
{
    FGradientEndOffset = offset;
    update();
}

void TCvGradientPanel::SetGradientUnderline(bool value)
{
    FGradientUnderline = value;
    update();
}

void TCvGradientPanel::SetGradientUnderlineDarkness(int darkness)
{
    FGradientUnderlineDarkness = darkness;
    update();
}

void TCvGradientPanel::SetShowGradient(bool value)
{
    FShowGradient = value;
    update();
}

void TCvGradientPanel::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (!FShowGradient) {
        painter.fillRect(rect(), FBaseColor);
    } else {
        // Row by row from the top, each row's colour rounded from the
        // running sum: the top row is the begin colour at any height.
        const QColor begin = Shifted(FBaseColor, FGradientBeginOffset);
        const QColor end = Shifted(FBaseColor, FGradientEndOffset);
        const int rows = std::max(height(), 1);
        const double stepRed = double(end.red() - begin.red()) / rows;
        const double stepGreen = double(end.green() - begin.green()) / rows;
        const double stepBlue = double(end.blue() - begin.blue()) / rows;
        double red = begin.red(), green = begin.green(), blue = begin.blue();
        for (int y = 0; y < height(); ++y) {
            painter.fillRect(0, y, width(), 1,
                             QColor(int(std::lround(red)), int(std::lround(green)), int(std::lround(blue))));
            red += stepRed;
            green += stepGreen;
            blue += stepBlue;
        }
        if (FGradientUnderline) {
            painter.setPen(Shifted(FBaseColor, -FGradientUnderlineDarkness));
            painter.drawLine(0, height() - 1, width() - 1, height() - 1);
        }
    }
    QFrame::paintEvent(event);
}
