#include "model/topology/uBatteryType.h"

#include "KroShare/uKroStrings.h"
#include "KroShare/uKroUtils.h"
#include "model/topology/uBatteryType_Rules.h"

#include <utility>

KRO_ITEM_IMPLEMENTATION(TBatteryType, TBatteryType_Rules, "BatteryType", "BatteryTypeID", 21, TBatteryType_FIELDS)

void LoadArraysFromString(std::vector<std::int32_t> &keys, std::vector<double> &values, std::string_view text)
{
    std::vector<std::int32_t> readKeys;
    std::vector<double> readValues;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const bool last = comma == std::string_view::npos;
        const std::string_view pair = Trim(text.substr(0, comma));
        text = last ? std::string_view() : text.substr(comma + 1);

        const std::size_t equals = pair.find('=');
        const std::string_view keyText = Trim(pair.substr(0, equals));
        const std::string_view valueText = equals == std::string_view::npos ? std::string_view()
                                                                             : Trim(pair.substr(equals + 1));
        if (last && valueText.empty())
            break;
        int key = 0;
        if (!TryStrToInt(keyText, key))
            throw EConvertError("'" + std::string(keyText) + "' is not a valid integer value");
        readKeys.push_back(key);
        readValues.push_back(KroStrToFloat(valueText));
    }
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
