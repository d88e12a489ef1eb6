#pragma once

#include <QImage>

// Small pictures that the report layouts draw rather than load. Any thread:
// each call paints an image of its own.

namespace reports {

// The status picture of a table row or a warning, 32 × 32 pixels on a
// transparent ground: an amber triangle with a mark for a warning, else a
// green tick in a circle.
QImage StatusIcon(bool warning);

} // namespace reports
