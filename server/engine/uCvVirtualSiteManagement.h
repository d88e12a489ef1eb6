#pragma once

#include "KroShare/uItemClass.h"
#include "KroShare/uKroExceptions.h"
#include "model/inputs/uDeviceInput.h"
#include "model/topology/uMonoblockAsset.h"
#include "model/topology/uMonoblockAssetLocationJoin.h"
#include "model/topology/uMonoblockLocationDeviceInputJoin.h"
#include "model/topology/uMonoblockStringDeviceInputJoin.h"
#include "model/topology/uMonoblockStringGroup.h"
#include "server/settings/uServerNamespace.h"

#include <cstdint>
#include <memory>
#include <string>

namespace model {
class TCvR3300;
} // namespace model

namespace server {

class TCvR3kDetectedMonoblocks;
class TServerServices;
class TVeltoServerOODB;

KRO_DECLARE_EXCEPTION(ECvVirtualSiteManagement, Exception);

// A monoblock range as the site structure passes it: the first monoblock
// number in the low 16 bits, the last in the high 16 bits.
std::uint32_t PackMonoblockRange(int first, int last);

// Builds a controller's site structure in memory: its string groups with
// their strings and monoblock locations, an asset at each location, the
// device inputs, and the joins that attach each input to its location or
// string; SaveAll stores the lot. Every new record gets its key when it is
// added, so that the joins can name it.
//
// One object serves one build on one thread. The services, whose
// device-input store learns of the saved inputs, must outlive it.
class TCvVirtualSiteManagement {
public:
    explicit TCvVirtualSiteManagement(const TServerServices &services) : FServices(services) {}
    TCvVirtualSiteManagement(const TCvVirtualSiteManagement &) = delete;
    const TServerServices &Services() const { return FServices; }
    TCvVirtualSiteManagement &operator=(const TCvVirtualSiteManagement &) = delete;

    // The query layer through which keys are drawn, groups loaded and the
    // structure saved, each in a transaction of its own or nested in the
    // caller's; it must outlive the manager's use of it.
    void SetOODB(TVeltoServerOODB &oodb) { FOODB = &oodb; }
    TVeltoServerOODB &OODB() const { return *FOODB; }
    // Keeps the controller, which must outlive the manager's use of it, and
    // loads its string groups.
    void SetR3300(const TCvR3300 &r3300);
    const TCvR3300 &R3300() const { return *FR3300; }
    // Replaces the groups held with the controller's stored ones, with their
    // strings and locations.
    void LoadStringGroups();

    // A new group of the controller with a new key.
    TMonoblockStringGroup &NewGroup();
    // The group held whose GroupID is groupId, else a NewGroup with that
    // GroupID (created then tells so).
    TMonoblockStringGroup &GetGroupByID(int groupId, bool &created);
    // ECvVirtualSiteManagement "New Monoblock Range <first>-<last> conflicts
    // with existing locations" when a location of any string of any group
    // held lies within the range.
    void ScanAndValidateRange(std::uint32_t range);
    // A new string of the number in the group, and for each monoblock of the
    // range a location, an asset at it and the monoblock's inputs (their keys
    // drawn in one transaction): its
    // voltage, its ohmic value when the R3300 measures them, and its post
    // temperature when the string reports post temperatures and its module
    // has a sensor (SetR3kDetectedModules first). A range whose last number
    // is below its first gives no locations; one that reaches outside the
    // controller's monoblocks 1 to 1280 raises ERangeError "Monoblock number
    // outside range. Value=<the number outside>" and adds nothing. Asks the R3300 whether
    // it measures ohmic values and whether the string has post temperatures.
    TMonoblockString &AddStringToGroup(TMonoblockStringGroup &group, int stringNumber, std::uint32_t range);
    // A new input of the kind, with its device type and every limit unset,
    // joined to the location.
    TDeviceInput &AddDeviceToMonoblockLocation(TItemClass inputKind, const TMonoblockLocation &location);
    // A new input of the kind, with its device type, joined to the string.
    TDeviceInput &AddDeviceToString(TItemClass inputKind, const TMonoblockString &string);
    static std::string GenerateDeviceInputMonoblockVoltageConnectionString(const TMonoblockString &string,
                                                                           const TMonoblockLocation &location);
    // The string's post-temperature flag read from the R3300.
    bool IsPostTempPresent(int r3300Id, int stringNumber) const;
    // The monoblock's post-temperature flag in the detected modules given.
    bool MBPostTempPresent(int monoblockNumber) const;
    // The detected modules of the string being built.
    void SetR3kDetectedModules(std::shared_ptr<const TCvR3kDetectedMonoblocks> modules)
    {
        FR3kDetectedModules = std::move(modules);
    }

    // In one transaction: the groups with their strings and locations, the
    // assets, the asset joins, the inputs, their location joins and their
    // string joins, in this order. The inputs are written past the
    // device-input store, so the store reads the controller's inputs again
    // once the transaction has committed.
    void SaveAll();

    const TMonoblockStringGroups &StringGroups() const { return FStringGroups; }

private:
    int NewKey(TItemClass itemClass);
    // An input of the kind in FDeviceInputs, with a new key, the controller
    // and its device type.
    TDeviceInput &AddDevice(TItemClass inputKind);

    // Constant after construction.
    const TServerServices &FServices;
    // Borrowed, set before use.
    TVeltoServerOODB *FOODB = nullptr;
    const TCvR3300 *FR3300 = nullptr;

    TMonoblockStringGroups FStringGroups;
    TMonoblockAssets FMonoblockAssets;
    TMonoblockAssetLocationJoins FMonoblockAssetLocationJoins;
    TDeviceInputs FDeviceInputs;
    TMonoblockLocationDeviceInputJoins FMonoblockLocationDeviceInputJoins;
    TMonoblockStringDeviceInputJoins FMonoblockStringDeviceInputJoins;
    std::shared_ptr<const TCvR3kDetectedMonoblocks> FR3kDetectedModules;
};

} // namespace server
