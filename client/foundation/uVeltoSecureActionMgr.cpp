#include "client/foundation/uVeltoSecureActionMgr.h"

#include <memory>

void TVeltoSecureActionMgr::SetAccessLevel(int level)
{
    FCurrentUserAccessLevel = level;
    FClientVeltoActionSettingsList.SetAccessLevel(level);
    FClientVeltoActionSettingsList.LoadItems();
}

void TVeltoSecureActionMgr::LoadActionIDs()
{
    Clear();
    for (const TVeltoActionSetting *setting : FClientVeltoActionSettingsList.Settings().Records()) {
        const TVeltoActionFlags flags = DecodeVeltoActionSettings(setting->GetSettings());
        AddSettings(setting->GetVeltoActionCode(),
                    std::make_unique<TSecureActionSettings>(TSecureActionSettings{flags.Visible, flags.Enabled}));
    }
}
