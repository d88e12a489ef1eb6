/*
 * Paints the panel from its base colour and offsets. The setters store a value and ask for a
 * repaint, and paintEvent derives the shades anew each time, so no computed colour can go stale.
 */
#include "client/foundation/uCvGradientPanel.h"

#include "client/foundation/uControlColours.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace {

// Moves the three channels by the same offset and stops at the ends of the range: 250 shifted by
// 20 gives 255, not an overflow. The result is opaque, whatever the alpha of the input.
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
        // Spans the current height, so the shades stretch with the panel when it is resized.
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, Shifted(FBaseColor, FGradientBeginOffset));
        gradient.setColorAt(1, Shifted(FBaseColor, FGradientEndOffset));
        painter.fillRect(rect(), gradient);
        if (FGradientUnderline) {
            // Negated because a positive darkness must lower the channels.
            painter.setPen(Shifted(FBaseColor, -FGradientUnderlineDarkness));
            painter.drawLine(0, height() - 1, width() - 1, height() - 1);
        }
    }
    // Comes last, or the fill would cover a frame set later.
    QFrame::paintEvent(event);
}
