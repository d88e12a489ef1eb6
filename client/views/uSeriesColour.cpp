/*
 * Finds a random colour by rejection: draw three components, test them for paleness and against
 * the traces that have a series, and draw again on failure. The random source comes in as a
 * function, so the search itself holds no state.
 */
#include "client/views/uSeriesColour.h"

#include "client/reporting/uGraphDetailRef.h"

#include <cstdlib>
#include <memory>
#include <random>

namespace {

constexpr int MaxDraws = 257;
constexpr int PaleAbove = 200;
constexpr int CloseBelow = 32;

bool TooPale(const QColor &colour)
{
    return colour.red() > PaleAbove && colour.green() > PaleAbove && colour.blue() > PaleAbove;
}

bool TooClose(const QColor &a, const QColor &b)
{
    // All three components must be near at once: red 10 and 41 clash when green and blue match,
    // while red 10 and 42 are far enough apart on their own.
    return std::abs(a.red() - b.red()) < CloseBelow && std::abs(a.green() - b.green()) < CloseBelow &&
           std::abs(a.blue() - b.blue()) < CloseBelow;
}

} // namespace

TColourDraw DefaultColourDraw()
{
    // Shared, so copies of the draw keep one sequence.
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    return [engine]() { return std::uniform_int_distribution<int>(0, 255)(*engine); };
}

QColor GetSeriesColor(const TGraphDetailRefs &existing, const TColourDraw &draw)
{
    QColor colour;
    for (int attempt = 0; attempt < MaxDraws; ++attempt) {
        const int red = draw();
        const int green = draw();
        const int blue = draw();
        colour = QColor(red, green, blue);
        bool rejected = TooPale(colour);
        for (const TGraphDetailRef *trace : existing.Records())
            if (!rejected && trace->Series() && TooClose(colour, trace->GetColor()))
                rejected = true;
        if (!rejected)
            break;
    }
    return colour;
}
