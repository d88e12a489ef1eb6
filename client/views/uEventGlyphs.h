#pragma once

#include <QPixmap>

// The pictures of the event kinds, drawn here rather than loaded: the event
// filter's type buttons and the event list's legend show them. Window
// thread only (they are pixmaps).

// A charge: a green arrow up, size × size pixels.
QPixmap ChargeEventGlyph(int size);
// A discharge: a red arrow down.
QPixmap DischargeEventGlyph(int size);
// Both kinds: the two arrows side by side.
QPixmap ChargeAndDischargeEventGlyph(int size);
