#pragma once

#include "client/foundation/uManagedItems.h"
#include "model/topology/uBatteryType.h"

#include <string>

using namespace model;

// The battery types of the catalogue, sorted by manufacturer and model, over
// the server's battery-type calls and its "MLEVENT_BATTERYTYPEUPDATED" and
// "MLEVENT_BATTERYTYPEDELETED" messages. A new type starts with the usual
// design life, rate hours, design temperature and temperature coefficient.
// Window thread only, as every managed list.
class TClientBatteryTypeList : public TManagedItems {
public:
    TClientBatteryTypeList();

    TBatteryTypes &BatteryTypes() const { return static_cast<TBatteryTypes &>(Items()); }
    TBatteryType *GetITemByPKey(int key) const
    {
        return static_cast<TBatteryType *>(TManagedItems::GetITemByPKey(key));
    }
    // Nothing for a key that is not cached. A coefficient of 0 is stored as
    // "no value" (-1000000), since the calculations take 0 for a real one.
    void SaveItem(int key) override;

protected:
    int GetPrimaryKey(TItemClass itemClass) override;
    std::string GetUpdateMessageString() const override;
    std::string GetDeleteMessageString() const override;
    void LoadItem(int key, TItem &item) override;
    void DoDeleteItem(int key) override;
    void SetItemDefaults(TItem &item) override;
    void DoLoadItems() override;
};
