// Battery table texts ("60=12.5,120=7"), which arrive with battery type
// records from clients and imports. A table the reader accepts writes a
// text that reads to the same table.

#include "KroShare/uKroExceptions.h"
#include "fuzz/FuzzSupport.h"
#include "model/topology/uBatteryType.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace kroshare;
using namespace model;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    std::vector<std::int32_t> keys;
    std::vector<double> values;
    try {
        LoadArraysFromString(keys, values, text);
    } catch (const EConvertError &) {
        Require(keys.empty() && values.empty(), "a refused table leaves the arrays as they were");
        return 0;
    }
    Require(keys.size() == values.size(), "a table has as many keys as values");

    const std::string written = ArraysAsString(keys, values);
    std::vector<std::int32_t> readKeys;
    std::vector<double> readValues;
    LoadArraysFromString(readKeys, readValues, written);
    Require(readKeys == keys && readValues.size() == values.size(), "a written table reads to the same keys");
    Require(ArraysAsString(readKeys, readValues) == written, "a written table reads to the same values");
    return 0;
}
