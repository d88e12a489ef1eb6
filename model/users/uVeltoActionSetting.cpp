/*
 * Writes the two flags of an access setting as text and reads them back through ValueOf, which
 * searches the pairs by name, so their order in the text does not matter.
 */
#include "model/users/uVeltoActionSetting.h"

#include <optional>

namespace model {

KRO_ITEM_IMPLEMENTATION(TVeltoActionSetting, TVeltoActionSetting_RulesBase, "VeltoActionSetting",
                        "VeltoActionSettingID", 21, TVeltoActionSetting_FIELDS)

namespace {

const char *BoolText(bool value)
{
    return value ? "True" : "False";
}

// The value of the first pair of that name, if there is one.
std::optional<std::string_view> ValueOf(std::string_view settings, std::string_view name)
{
    // For "Enabled" in "Visible=True,Enabled=False" the first pass ends at the comma at index 12
    // and drops 13 characters; the second finds no comma, takes the rest as the pair and returns
    // "False".
    while (true) {
        const std::size_t comma = settings.find(',');
        const std::string_view pair = settings.substr(0, comma);
        const std::size_t equals = pair.find('=');
        if (equals != std::string_view::npos && pair.substr(0, equals) == name)
            return pair.substr(equals + 1);
        if (comma == std::string_view::npos)
            return std::nullopt;
        settings.remove_prefix(comma + 1);
    }
}

} // namespace

std::string EncodeVeltoActionSettings(bool enabled, bool visible)
{
    // The text puts Visible first although the parameters start with enabled: (true, false) gives
    // "Visible=False,Enabled=True".
    return std::string("Visible=") + BoolText(visible) + ",Enabled=" + BoolText(enabled);
}

TVeltoActionFlags DecodeVeltoActionSettings(std::string_view settings)
{
    // A missing name yields an empty optional, which never equals "True". The comparison is exact,
    // so "true" or " True" leaves the flag clear.
    return {.Enabled = ValueOf(settings, "Enabled") == "True", .Visible = ValueOf(settings, "Visible") == "True"};
}

} // namespace model
