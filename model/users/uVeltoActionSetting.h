#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

#include <string>
#include <string_view>

// What one access level may do with one guarded action. The client finds
// the setting of one of its actions by VeltoActionCode (a TVeltoActionCode);
// Settings is the text of EncodeVeltoActionSettings.

#define TVeltoActionSetting_FIELDS(F)   \
    F(Integer, VeltoActionSettingID)    \
    F(Integer, VeltoActionID)           \
    F(Integer, AccessLevelID)           \
    F(String<255>, Settings)            \
    F(Integer, VeltoActionCode)

namespace model {

class TVeltoActionSetting : public TItem {
    KRO_ITEM(TVeltoActionSetting, TItem, TVeltoActionSetting_FIELDS)
};
KRO_ITEM_RULES(TVeltoActionSetting, TVeltoActionSetting_FIELDS)

class TVeltoActionSettings : public TItems {
    KRO_ITEMS(TVeltoActionSettings, TVeltoActionSetting)
};

struct TVeltoActionFlags {
    bool Enabled = false;
    bool Visible = false;
};

// "Visible=<visible>,Enabled=<enabled>", each flag "True" or "False".
std::string EncodeVeltoActionSettings(bool enabled, bool visible);

// Reads the text as comma-separated name=value pairs: a flag is set when the
// value of its name ("Enabled", "Visible") is "True", and clear for any
// other value or a missing name.
TVeltoActionFlags DecodeVeltoActionSettings(std::string_view settings);

} // namespace model
