#pragma once

#include "KroShare/uKroDateTime.h"
#include "model/inputs/uDeviceInput.h"
#include "model/topology/uMonoblockAssetLocationJoin.h"
#include "model/topology/uMonoblockLocationDeviceInputJoin.h"
#include "model/topology/uMonoblockStringDeviceInputJoin.h"
#include "model/topology/uMonoblockStringGroup.h"
#include "model/topology/uMonoblockStringGroupDeviceInputJoin.h"
#include "model/topology/uR3300DeviceInputJoin.h"
#include "server/settings/uServerNamespace.h"

namespace server {

class TVeltoServerEngine;

// A controller's whole stored site structure in memory: its device inputs,
// string groups (with strings and locations) and every join record, the
// joins indexed by the record they join to. Where they come from is the
// subclass's: each loader fills its list.
//
// One object serves one thread.
class TVirtualSiteJoinManager {
public:
    TVirtualSiteJoinManager();
    virtual ~TVirtualSiteJoinManager() = default;
    TVirtualSiteJoinManager(const TVirtualSiteJoinManager &) = delete;
    TVirtualSiteJoinManager &operator=(const TVirtualSiteJoinManager &) = delete;

    // Forgets what was held and, for a key other than 0, loads the
    // controller's structure and reports how long that took.
    void SetR3300ID(int r3300Id);
    int R3300ID() const { return FR3300ID; }

    const TDeviceInputs &DeviceInputs() const { return FDeviceInputs; }
    const TMonoblockStringGroups &StringGroups() const { return FStringGroups; }
    // Indexed by MonoblockLocationID.
    const TMonoblockLocationDeviceInputJoins &MonoblockLocationDeviceInputJoins() const
    {
        return FMonoblockLocationDeviceInputJoins;
    }
    // Indexed by MonoblockLocationID.
    const TMonoblockAssetLocationJoins &MonoblockAssetLocationJoins() const { return FMonoblockAssetLocationJoins; }
    // Indexed by R3300ID.
    const TR3300DeviceInputJoins &R3300DeviceInputJoins() const { return FR3300DeviceInputJoins; }
    // Indexed by MonoblockStringID.
    const TMonoblockStringDeviceInputJoins &MonoblockStringDeviceInputJoins() const
    {
        return FMonoblockStringDeviceInputJoins;
    }
    // Indexed by MonoblockStringGroupID.
    const TMonoblockStringGroupDeviceInputJoins &MonoblockStringGroupDeviceInputJoins() const
    {
        return FMonoblockStringGroupDeviceInputJoins;
    }

protected:
    virtual void GetMonoblockLocationDeviceInputJoins() = 0;
    virtual void GetR3300DeviceInputJoins() = 0;
    virtual void GetMonoblockAssetLocationJoins() = 0;
    virtual void GetMonoblockStringDeviceInputJoins() = 0;
    virtual void GetMonoblockStringGroupDeviceInputJoins() = 0;
    virtual void GetDeviceInputs() = 0;
    virtual void GetMonoblockStringGroups() = 0;
    virtual void DoLogTime(TDateTime start, TDateTime end) = 0;

    // The controller being loaded.
    int FR3300ID = 0;
    TDeviceInputs FDeviceInputs;
    TMonoblockStringGroups FStringGroups;
    TMonoblockLocationDeviceInputJoins FMonoblockLocationDeviceInputJoins;
    TMonoblockAssetLocationJoins FMonoblockAssetLocationJoins;
    TR3300DeviceInputJoins FR3300DeviceInputJoins;
    TMonoblockStringDeviceInputJoins FMonoblockStringDeviceInputJoins;
    TMonoblockStringGroupDeviceInputJoins FMonoblockStringGroupDeviceInputJoins;
};

// The structure as the server's engine stores it: each loader lists the
// controller's keys with the engine and loads those records (device inputs
// from the device-input store), and the load time is logged at verbose
// level against the controller.
class TVirtualSiteJoinManagerServer : public TVirtualSiteJoinManager {
public:
    // `engine` must outlive the manager's loads.
    explicit TVirtualSiteJoinManagerServer(TVeltoServerEngine &engine) : FEngine(engine) {}

protected:
    void GetMonoblockLocationDeviceInputJoins() override;
    void GetR3300DeviceInputJoins() override;
    void GetMonoblockAssetLocationJoins() override;
    void GetMonoblockStringDeviceInputJoins() override;
    void GetMonoblockStringGroupDeviceInputJoins() override;
    void GetDeviceInputs() override;
    void GetMonoblockStringGroups() override;
    // "System Manager Performance - START: <start> END: <end>", each as
    // "yyyy-mm-dd hh:nn:ss:zzz".
    void DoLogTime(TDateTime start, TDateTime end) override;

private:
    TVeltoServerEngine &FEngine;
};

} // namespace server
