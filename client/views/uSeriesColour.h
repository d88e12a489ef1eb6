#pragma once

#include <QColor>

#include <functional>

class TGraphDetailRefs;

// The colour of a new trace on an event graph: random, not too pale for
// the white chart and not too close to a trace already there. Stateless
// apart from the draw passed in; window thread (the traces' series are
// read).

// Draws one colour component, 0..255. Tests inject a seeded or scripted source.
using TColourDraw = std::function<int()>;
// Uniform, seeded from std::random_device.
TColourDraw DefaultColourDraw();
// Draws R, G, B in that order until a draw is neither pale (all three above
// 200) nor within 32 of an existing trace's colour on every component; 257
// draws at most, the last one used when every draw was rejected.
QColor GetSeriesColor(const TGraphDetailRefs &existing, const TColourDraw &draw);
