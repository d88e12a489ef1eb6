/*
 * Turns the battery type's two table texts into parallel arrays and back, and works out capacity
 * and cycle counts from them. BatteryCapacity and BatteryCycles parse their text anew on each call
 * through ReadBatteryTable, which turns a parse error into their -1 result. Neither sorts nor
 * checks the order: a capacity table must already run by decreasing current, as
 * SortBatterySpecTable leaves it, and a lifetime table by increasing depth.
 */
#include "model/topology/uBatteryType.h"

#include "KroShare/uKroStrings.h"
#include "KroShare/uKroUtils.h"
#include "model/topology/uBatteryType_Rules.h"

#include <cmath>
#include <limits>
#include <utility>

namespace model {

KRO_ITEM_IMPLEMENTATION(TBatteryType, TBatteryType_Rules, "BatteryType", "BatteryTypeID", 21, TBatteryType_FIELDS)

void LoadArraysFromString(std::vector<std::int32_t> &keys, std::vector<double> &values, std::string_view text)
{
    std::vector<std::int32_t> readKeys;
    std::vector<double> readValues;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const bool last = comma == std::string_view::npos;
        const std::string_view pair = Trim(text.substr(0, comma));
        // After "60=12.5," the rest is empty and the loop ends, so a trailing comma adds no pair.
        text = last ? std::string_view() : text.substr(comma + 1);

        const std::size_t equals = pair.find('=');
        const std::string_view keyText = Trim(pair.substr(0, equals));
        const std::string_view valueText = equals == std::string_view::npos ? std::string_view()
                                                                             : Trim(pair.substr(equals + 1));
        // Tested before the key is parsed, so a last piece such as "90=" or plain blanks ends the
        // table without an error, while the first pair of "60=,120=7" goes on to KroStrToFloat
        // with an empty text.
        if (last && valueText.empty())
            break;
        int key = 0;
        if (!TryStrToInt(keyText, key))
            throw EConvertError("'" + std::string(keyText) + "' is not a valid integer value");
        readKeys.push_back(key);
        readValues.push_back(KroStrToFloat(valueText));
    }
    // Handed over only once the whole text has parsed, so a throw above cannot leave the caller
    // with half a table.
    keys = std::move(readKeys);
    values = std::move(readValues);
}

std::string ArraysAsString(std::span<const std::int32_t> keys, std::span<const double> values)
{
    if (keys.size() != values.size())
        throw EAssertionFailed("Battery table has " + std::to_string(keys.size()) + " keys but " +
                               std::to_string(values.size()) + " values");
    std::string text;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0)
            text += ',';
        text += IntToStr(keys[i]);
        text += '=';
        text += KroFloatToStr(values[i]);
    }
    return text;
}

void SortBatterySpecTable(std::vector<std::int32_t> &keys, std::vector<double> &values)
{
    if (keys.size() != values.size())
        throw EAssertionFailed("Battery table has " + std::to_string(keys.size()) + " keys but " +
                               std::to_string(values.size()) + " values");
    // An insertion sort: stable, and well defined for values that do not
    // compare (NaN), which would break a library sort's ordering rule.
    for (std::size_t i = 1; i < values.size(); ++i) {
        const std::int32_t key = keys[i];
        const double value = values[i];
        std::size_t j = i;
        // Currents 7, 12.5, 7 with keys 120, 60, 90 become 12.5, 7, 7 with keys 60, 120, 90: only
        // a strictly smaller value moves aside, so the equal entries keep their order.
        for (; j > 0 && values[j - 1] < value; --j) {
            keys[j] = keys[j - 1];
            values[j] = values[j - 1];
        }
        keys[j] = key;
        values[j] = value;
    }
}

namespace {

// The table read from its text; false when it is empty or does not read.
bool ReadBatteryTable(const std::string &text, std::vector<std::int32_t> &keys, std::vector<double> &values)
{
    try {
        LoadArraysFromString(keys, values, text);
    } catch (const std::exception &) {
        return false;
    }
    // An empty table counts as unreadable, so the callers can use back() and index 0 without a
    // check.
    return !keys.empty();
}

} // namespace

double BatteryCapacity(const TBatteryType *batteryType, double current)
{
    std::vector<std::int32_t> minutes;
    std::vector<double> currents;
    if (batteryType == nullptr || std::isnan(current) ||
        !ReadBatteryTable(batteryType->GetCapacityTable(), minutes, currents))
        return -1;

    // n becomes the first entry below the current. With "60=12.5,120=7" and 10 A it is 1, the time
    // is 120 + 3 * (60 - 120) / 5.5 = 87.3 minutes, and the result 10 * 87.3 / 60 = 14.5 Ah.
    std::size_t n = 0;
    while (n < currents.size() && !(currents[n] < current))
        ++n;
    if (n == currents.size())
        return currents.back() * minutes.back() / 60;
    if (n == 0)
        return currents[0] * minutes[0] / 60;
    // currents[n] < current <= currents[n - 1], so the span is not empty.
    const double time = minutes[n] + (current - currents[n]) * (double(minutes[n - 1]) - minutes[n]) /
                                         (currents[n - 1] - currents[n]);
    return current * time / 60;
}

std::int32_t BatteryCycles(const TBatteryType *batteryType, double depth)
{
    std::vector<std::int32_t> depths;
    std::vector<double> cycles;
    if (batteryType == nullptr || std::isnan(depth) ||
        !ReadBatteryTable(batteryType->GetLifetimeCyclesTable(), depths, cycles))
        return -1;

    // With "20=1000,50=400" a depth of 30 gives n = 1 and 400 + 20 * 600 / 30 = 800 cycles; a
    // depth of 10 gives n = 0 and 1000 + 10 * 600 / 30 = 1200.
    std::size_t n = 0;
    while (n < depths.size() && !(depths[n] > depth))
        ++n;
    double result = 0;
    if (n == depths.size())
        result = cycles.back();
    else if (n > 0)
        // depths[n - 1] <= depth < depths[n], so the span is not empty.
        result = cycles[n] + (depths[n] - depth) * (cycles[n - 1] - cycles[n]) /
                                 (double(depths[n]) - depths[n - 1]);
    else if (depths.size() == 1 || depths[1] == depths[0])
        result = cycles[0];
    else
        result = cycles[0] + (depths[0] - depth) * (cycles[0] - cycles[1]) / (double(depths[1]) - depths[0]);

    // The default rounding mode rounds halves to even.
    result = std::nearbyint(result);
    // The negated range test also catches NaN; casting NaN or an out-of-range value to an integer
    // would be undefined.
    if (!(result >= std::numeric_limits<std::int32_t>::min() && result <= std::numeric_limits<std::int32_t>::max()))
        return -1;
    return static_cast<std::int32_t>(result);
}

} // namespace model
