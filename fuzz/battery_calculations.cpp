// The calculations over a battery type's table texts, which arrive with
// battery type records from clients and imports: whatever the text, the
// capacity and cycles answer a number or -1 without raising, and sorting a
// table keeps every pair and orders the values that compare.

#include "KroShare/uKroExceptions.h"
#include "fuzz/FuzzSupport.h"
#include "model/topology/uBatteryType.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace kroshare;
using namespace model;

namespace {

// The first 8 bytes, when there are so many, are the current or depth.
double ReadOperand(const std::uint8_t *&data, std::size_t &size)
{
    double operand = 30;
    if (size >= sizeof operand) {
        std::memcpy(&operand, data, sizeof operand);
        data += sizeof operand;
        size -= sizeof operand;
    }
    return operand;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const double operand = ReadOperand(data, size);
    const std::string text(reinterpret_cast<const char *>(data), size);
    if (text.size() > BatteryTableLength)
        return 0;

    auto type = TBatteryType::Create();
    type->SetCapacityTable(text);
    type->SetLifetimeCyclesTable(text);
    type->EndUpdate();
    const double capacity = BatteryCapacity(type.get(), operand);
    Require(!std::isnan(operand) || capacity == -1, "no current gives no capacity");
    BatteryCycles(type.get(), operand);

    std::vector<std::int32_t> keys;
    std::vector<double> values;
    try {
        LoadArraysFromString(keys, values, text);
    } catch (const Exception &) {
        // The system's own errors only: any other is a fault.
        Require(capacity == -1, "an unreadable table gives no capacity");
        return 0;
    }
    std::vector<std::pair<std::int32_t, double>> before;
    for (std::size_t i = 0; i < keys.size(); ++i)
        before.emplace_back(keys[i], values[i]);
    // A value that is not a number stops nothing but orders nothing either.
    const bool allCompare = std::none_of(values.begin(), values.end(), [](double v) { return std::isnan(v); });
    SortBatterySpecTable(keys, values);
    Require(keys.size() == before.size() && values.size() == before.size(), "a sort keeps every entry");
    for (std::size_t i = 0; i < keys.size(); ++i) {
        Require(std::find_if(before.begin(), before.end(), [&](const auto &pair) {
                    return pair.first == keys[i] && std::memcmp(&pair.second, &values[i], sizeof(double)) == 0;
                }) != before.end(),
                "a sort keeps the pairs together");
        if (i > 0 && allCompare)
            Require(values[i - 1] >= values[i], "a sort orders by decreasing value");
    }
    return 0;
}
