/*
 * Sets up the flat tool buttons and paints the search icon in code. TCvSearchButton adds to the
 * base button's look an icon from SearchGlyph, which draws one magnifier shape in two colour sets.
 */
#include "client/foundation/uVeltoButtons.h"

#include <QIcon>
#include <QPainter>
#include <QPen>
#include <QPixmap>

namespace {

// Sizes the pixmap and the icon; the drawing coordinates in MagnifierGlyph are fixed and do not
// follow it.
constexpr int GlyphSize = 16;

// A magnifying glass: a round lens with a handle to the lower right.
QPixmap MagnifierGlyph(const QColor &rim, const QColor &lens)
{
    QPixmap glyph(GlyphSize, GlyphSize);
    // A new pixmap's contents are undefined until filled.
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(rim, 2));
    painter.setBrush(lens);
    painter.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    // The round cap adds half the pen width, so the handle ends at 14.5 + 1.5 = 16, just at the
    // pixmap's edge.
    painter.setPen(QPen(rim, 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
    return glyph;
}

QIcon SearchGlyph()
{
    QIcon icon;
    icon.addPixmap(MagnifierGlyph(QColor(0x20, 0x20, 0x20), QColor(0xcc, 0xe4, 0xff)), QIcon::Normal);
    icon.addPixmap(MagnifierGlyph(QColor(0x99, 0x99, 0x99), QColor(0xee, 0xee, 0xee)), QIcon::Disabled);
    return icon;
}

} // namespace

TVeltoButton::TVeltoButton(QWidget *parent) : QToolButton(parent)
{
    setAutoRaise(true);
    // A click leaves the keyboard focus in the field being edited.
    setFocusPolicy(Qt::NoFocus);
}

TCvSearchButton::TCvSearchButton(QWidget *parent) : TVeltoButton(parent)
{
    setIcon(SearchGlyph());
    setIconSize(QSize(GlyphSize, GlyphSize));
    setToolTip(QStringLiteral("Search"));
}
