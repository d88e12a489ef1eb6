#pragma once

#include "KroShare/uKroExceptions.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kroshare {

enum TIntToStrType { ilToStrings = 0, ilFromStrings = 1 };

// An ordered list of 32-bit integers, duplicates allowed. Its comma text
// (CommaDelimited) is how lists of numbers travel in settings and calls.
class TIntegerList {
public:
    // Appends; answers the new value's position.
    int Add(std::int32_t value);
    std::int32_t Get(int index) const;
    void Put(int index, std::int32_t value);
    // The first position of the value, -1 when absent.
    int IndexOf(std::int32_t value) const;
    int Count() const { return static_cast<int>(FItems.size()); }
    void Clear() { FItems.clear(); }

    // ilToStrings: `strings` becomes the values in decimal. ilFromStrings:
    // the list becomes the texts as integers, 0 for a text that is no number.
    void AssignStrings(std::vector<std::string> &strings, TIntToStrType direction);

    // "3,17,-2"; empty text for an empty list.
    std::string GetCommaDelimited() const;
    // Items are separated by commas and by blanks outside double quotes;
    // a quoted item loses its quotes ("" inside stands for one quote).
    // Each item is read as in AssignStrings.
    void SetCommaDelimited(std::string_view text);

private:
    void CheckIndex(int index) const;

    std::vector<std::int32_t> FItems;
};

} // namespace kroshare
