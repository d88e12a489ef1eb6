#pragma once

#include "server/calls/uCompanyLogoImage.h"

#include <algorithm>
#include <cstdlib>

using namespace server;

// The mean difference of the colour values of two pictures, 0 to 255: how
// far a lossy round trip moved them.
inline double MeanDifference(const TRgbImage &a, const TRgbImage &b)
{
    double sum = 0;
    for (std::size_t i = 0; i < std::min(a.Pixels.size(), b.Pixels.size()); ++i)
        sum += std::abs(a.Pixels[i] - b.Pixels[i]);
    return sum / static_cast<double>(a.Pixels.size());
}
