/*
 * Reduces a list of controller strings to plain values, in list order, that a test can compare
 * with == and print.
 */
#pragma once

#include "model/topology/uR3300MBString.h"

#include <ostream>
#include <vector>

using namespace model;

// A controller's string as its number and its first and last monoblock.
struct TStringRange {
    int Number, First, Last;
    bool operator==(const TStringRange &) const = default;
};

// GoogleTest uses this operator in failure messages, so a range reads like "{2: 5-8}" instead of
// raw bytes.
inline std::ostream &operator<<(std::ostream &out, const TStringRange &range)
{
    return out << "{" << range.Number << ": " << range.First << "-" << range.Last << "}";
}

inline std::vector<TStringRange> Ranges(const TR3300MBStringList &strings)
{
    std::vector<TStringRange> ranges;
    for (const TR3300MBString *string : strings.Records())
        ranges.push_back({string->GetNumber(), string->GetMBFirst(), string->GetMBLast()});
    return ranges;
}
