#pragma once

#include "client/foundation/uClientVeltoActionSettingsList.h"
#include "client/foundation/uSecureActionMgr.h"

// The client's rights table: the action settings that the server stores for
// the logged-in user's access level. The shell registers this class at
// program start. Window thread only.
class TVeltoSecureActionMgr : public TSecureActionMgr {
public:
    // Reads the level's settings from the server; a failing call leaves the
    // table as it was.
    void SetAccessLevel(int level) override;
    // The table of the settings read; a second setting of one action code
    // raises ESecureActionMgr and keeps those before it.
    void LoadActionIDs() override;

    int CurrentUserAccessLevel() const { return FCurrentUserAccessLevel; }
    TClientVeltoActionSettingsList &ClientVeltoActionSettingsList() { return FClientVeltoActionSettingsList; }

private:
    TClientVeltoActionSettingsList FClientVeltoActionSettingsList;
    int FCurrentUserAccessLevel = 0;
};
