/*
 * Builds a controller's strings, monoblock locations, assets, device inputs and the joins between
 * them as records in memory, then stores them together. SetOODB must come first, because SetR3300
 * already loads the stored groups through it. A caller then finds or makes a group, adds strings
 * to it and ends with SaveAll. Records refer to each other by key, so each key is drawn when its
 * record is made and the joins are complete before the structure is saved.
 */
#include "server/engine/uCvVirtualSiteManagement.h"

#include "KroShare/uIntegerList.h"
#include "model/inputs/uDeviceInputImpedance.h"
#include "model/inputs/uDeviceInputMBPostTemp.h"
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/measurements/uStringRTData.h"
#include "model/sites/uCvR3300.h"
#include "model/rules/uDeviceInputUtils.h"
#include "server/controllers/r3300/uCvR3kDetectedMonoblocks.h"
#include "server/controllers/r3300/uR3300Procedures.h"
#include "server/engine/uDeviceInputControl.h"
#include "server/engine/uVeltoServerOODB.h"
#include "server/settings/uServerServices.h"

namespace server {

namespace {

int FirstOf(std::uint32_t range)
{
    return static_cast<int>(range & 0xFFFFu);
}

int LastOf(std::uint32_t range)
{
    return static_cast<int>(range >> 16);
}

} // namespace

std::uint32_t PackMonoblockRange(int first, int last)
{
    // The mask keeps a wide first out of the upper half; the shift itself discards the upper bits
    // of last. For example, 1 and 24 pack to 24 * 65536 + 1 = 1572865, from which FirstOf gives 1
    // and LastOf 24. Each number survives only within 0 to 65535: a first of -1 reads back as
    // 65535.
    return (static_cast<std::uint32_t>(first) & 0xFFFFu) | (static_cast<std::uint32_t>(last) << 16);
}

void TCvVirtualSiteManagement::SetR3300(const TCvR3300 &r3300)
{
    FR3300 = &r3300;
    LoadStringGroups();
}

void TCvVirtualSiteManagement::LoadStringGroups()
{
    // Also drops groups that were added here but not yet saved.
    FStringGroups.Clear();
    // Keeps the list of keys and the reads of the groups in one transaction.
    TOODBTransaction transaction(*FOODB);
    TIntegerList keys;
    FOODB->GetMonoblockStringGroupIDs(FR3300->GetR3300ID(), keys);
    for (int i = 0; i < keys.Count(); ++i)
        FOODB->GetMonoblockStringGroupByID(keys.Get(i), FStringGroups);
}

int TCvVirtualSiteManagement::NewKey(TItemClass itemClass)
{
    TOODBTransaction transaction(*FOODB);
    return FOODB->NewPrimaryKey(itemClass, 1);
}

TMonoblockStringGroup &TCvVirtualSiteManagement::NewGroup()
{
    // The key is drawn before the record is added, so a draw that throws leaves no record without
    // a key in the list. The other methods that add records keep the same order.
    const int key = NewKey(&TMonoblockStringGroup::StaticClass());
    TMonoblockStringGroup &group = *FStringGroups.Add();
    TItemUpdate bracket(group, false);
    group.SetMonoblockStringGroupID(key);
    group.SetR3300ID(FR3300->GetR3300ID());
    return group;
}

TMonoblockStringGroup &TCvVirtualSiteManagement::GetGroupByID(int groupId, bool &created)
{
    // Matches the group's own number, not its primary key, which GetMonoblockStringGroupID would
    // return. Groups made earlier in this build are found too.
    for (TMonoblockStringGroup *group : FStringGroups.Records())
        if (group->GetGroupID() == groupId) {
            created = false;
            return *group;
        }
    TMonoblockStringGroup &group = NewGroup();
    group.SetGroupID(groupId);
    created = true;
    return group;
}

void TCvVirtualSiteManagement::ScanAndValidateRange(std::uint32_t range)
{
    const int first = FirstOf(range);
    const int last = LastOf(range);
    // Monoblock numbers are compared across the whole controller, not just within one string, and
    // strings already added to the held groups count as well. Both ends are inclusive: with a
    // location 30 present, the range 20-30 conflicts and 31-40 does not. A range whose last is
    // below its first matches nothing and passes.
    for (const TMonoblockStringGroup *group : FStringGroups.Records())
        for (const TMonoblockString *string : group->GetMonoblockStrings().Records())
            for (const TMonoblockLocation *location : string->GetMonoblockLocations().Records())
                if (location->GetMonoblockIndex() >= first && location->GetMonoblockIndex() <= last)
                    throw ECvVirtualSiteManagement("New Monoblock Range " + std::to_string(first) + "-" +
                                                   std::to_string(last) + " conflicts with existing locations");
}

TMonoblockString &TCvVirtualSiteManagement::AddStringToGroup(TMonoblockStringGroup &group, int stringNumber,
                                                             std::uint32_t range)
{
    // This and the limit test below come before the first record is made, so a refused range
    // leaves the structure as it was.
    ScanAndValidateRange(range);
    const int first = FirstOf(range);
    const int last = LastOf(range);
    // The range comes from the controller: numbers past its mapping would
    // make tens of thousands of records, and a monoblock 0 would pass for
    // the string itself.
    if (last >= first && (first < 1 || last > TCvR3kDetectedMonoblocks::MaxMonoblocks))
        throw ERangeError("Monoblock number outside range. Value=" + std::to_string(first < 1 ? first : last));
    const int r3300Id = FR3300->GetR3300ID();
    // This answer and the next hold for the whole string, so the controller is asked once for each
    // rather than for every monoblock.
    const bool ohmic = TR3300Procedures::HasImpedanceMeasurements(FServices, r3300Id);
    const bool postTemperatures = IsPostTempPresent(r3300Id, stringNumber);

    // Every key of the string in one transaction, which waits for no
    // controller: each outermost one is a database connection of its own.
    TOODBTransaction keys(*FOODB);
    const int stringKey = NewKey(&TMonoblockString::StaticClass());
    TMonoblockString &string = *group.GetMonoblockStrings().Add();
    {
        TItemUpdate bracket(string, false);
        string.SetMonoblockStringID(stringKey);
        string.SetStringIndex(stringNumber);
    }
    // The last number is included: 1-24 makes 24 locations, each with its asset, asset join and
    // voltage input, so 24 voltage inputs, and 24 impedance inputs more when the controller
    // measures ohmic values.
    for (int mb = first; mb <= last; ++mb) {
        const int locationKey = NewKey(&TMonoblockLocation::StaticClass());
        TMonoblockLocation &location = *string.GetMonoblockLocations().Add();
        {
            TItemUpdate bracket(location, false);
            location.SetMonoblockLocationID(locationKey);
            location.SetMonoblockIndex(mb);
        }
        const int assetKey = NewKey(&TMonoblockAsset::StaticClass());
        TMonoblockAsset &asset = *FMonoblockAssets.Add();
        {
            TItemUpdate bracket(asset, false);
            asset.SetMonoblockAssetID(assetKey);
        }
        // Drawn after the location and asset keys because the join holds both; it is the only link
        // made here between the two records.
        const int joinKey = NewKey(&TMonoblockAssetLocationJoin::StaticClass());
        TMonoblockAssetLocationJoin &join = *FMonoblockAssetLocationJoins.Add();
        {
            TItemUpdate bracket(join, false);
            join.SetMonoblockAssetLocationJoinID(joinKey);
            join.SetMonoblockAssetID(assetKey);
            join.SetMonoblockLocationID(locationKey);
            join.SetR3300ID(r3300Id);
        }

        // Every kind of input at a monoblock gets the same connection string, made from the string
        // and monoblock numbers, although the helper's name speaks of voltage. The two indexes
        // must therefore be set on the records before this runs.
        const auto addInput = [&](TItemClass kind) {
            TDeviceInput &input = AddDeviceToMonoblockLocation(kind, location);
            TItemUpdate bracket(input);
            input.SetConnectionString(GenerateDeviceInputMonoblockVoltageConnectionString(string, location));
            input.SetMBStringNum(stringNumber);
            input.SetMBNum(mb);
        };
        addInput(&TDeviceInputMonoblockVoltage::StaticClass());
        if (ohmic)
            addInput(&TDeviceInputImpedance::StaticClass());
        // The first flag comes from the controller for the whole string, the second from the
        // detected modules for this monoblock. If no modules were set, no post-temperature input
        // is made, whatever the string reports.
        if (postTemperatures && MBPostTempPresent(mb))
            addInput(&TDeviceInputMBPostTemp::StaticClass());
    }
    return string;
}

TDeviceInput &TCvVirtualSiteManagement::AddDevice(TItemClass inputKind)
{
    const int key = NewKey(inputKind);
    TDeviceInput &input = *FDeviceInputs.Add(inputKind);
    TItemUpdate bracket(input, false);
    input.SetDeviceInputID(key);
    input.SetR3300ID(FR3300->GetR3300ID());
    // Derived from the class the record was created with, so the stored type and the kind of input
    // agree.
    input.SetDeviceType(DIClassToStringID(inputKind));
    return input;
}

TDeviceInput &TCvVirtualSiteManagement::AddDeviceToMonoblockLocation(TItemClass inputKind,
                                                                    const TMonoblockLocation &location)
{
    TDeviceInput &input = AddDevice(inputKind);
    // Done here and not in AddDevice, so inputs joined to a string do not go through this step.
    SetDefaultDeviceInputLimits(input);
    const int joinKey = NewKey(&TMonoblockLocationDeviceInputJoin::StaticClass());
    TMonoblockLocationDeviceInputJoin &join = *FMonoblockLocationDeviceInputJoins.Add();
    TItemUpdate bracket(join, false);
    join.SetMonoblockLocationDeviceInputJoinID(joinKey);
    join.SetMonoblockLocationID(location.GetMonoblockLocationID());
    join.SetDeviceInputID(input.GetDeviceInputID());
    join.SetR3300ID(FR3300->GetR3300ID());
    return input;
}

TDeviceInput &TCvVirtualSiteManagement::AddDeviceToString(TItemClass inputKind, const TMonoblockString &string)
{
    // Only the key, controller and device type are filled in; the connection string is left to the
    // caller.
    TDeviceInput &input = AddDevice(inputKind);
    const int joinKey = NewKey(&TMonoblockStringDeviceInputJoin::StaticClass());
    TMonoblockStringDeviceInputJoin &join = *FMonoblockStringDeviceInputJoins.Add();
    TItemUpdate bracket(join, false);
    join.SetMonoblockStringDeviceInputJoinID(joinKey);
    join.SetDeviceInputID(input.GetDeviceInputID());
    join.SetMonoblockStringID(string.GetMonoblockStringID());
    join.SetR3300ID(FR3300->GetR3300ID());
    return input;
}

std::string TCvVirtualSiteManagement::GenerateDeviceInputMonoblockVoltageConnectionString(
    const TMonoblockString &string, const TMonoblockLocation &location)
{
    return EncodeMBConnString(string.GetStringIndex(), location.GetMonoblockIndex());
}

bool TCvVirtualSiteManagement::IsPostTempPresent(int r3300Id, int stringNumber) const
{
    const std::unique_ptr<TStringRTData> rtData = TStringRTData::Create();
    // The record serves as both request and reply: the string number set here selects the string,
    // and the call fills in the flag returned below.
    rtData->SetStringNum(stringNumber);
    rtData->EndUpdate();
    TR3300Procedures::GetStringRTData(FServices, r3300Id, *rtData);
    return rtData->GetPostTemperaturePresent();
}

bool TCvVirtualSiteManagement::MBPostTempPresent(int monoblockNumber) const
{
    // Without detected modules the answer is false, so the pointer is not followed when null.
    return FR3kDetectedModules && FR3kDetectedModules->GetPostTemperature(monoblockNumber);
}

// The reload registered at the end captures the services by reference and the controller's ID by
// value. It therefore needs neither this object nor the controller record when it runs, which
// matters if an enclosing transaction commits later.
void TCvVirtualSiteManagement::SaveAll()
{
    TOODBTransaction transaction(*FOODB);
    // Each set of joins is saved after the records at both its ends: locations and strings go in
    // with their groups, then assets before asset joins, and inputs before the joins that name
    // them.
    FOODB->SaveMonoblockStringGroups(FStringGroups);
    // Despite its name, this call also takes the assets and the asset joins, not just joins to
    // device inputs.
    FOODB->SaveMonoblockDeviceInputJoins(FMonoblockAssets);
    FOODB->SaveMonoblockDeviceInputJoins(FMonoblockAssetLocationJoins);
    FOODB->SaveDeviceInputs(FDeviceInputs);
    FOODB->SaveMonoblockDeviceInputJoins(FMonoblockLocationDeviceInputJoins);
    FOODB->SaveMonoblockDeviceInputJoins(FMonoblockStringDeviceInputJoins);
    // The store changes only through its own saves and its reloads: without
    // reading the controller's inputs again it would not know the new ones
    // until the server restarts. Every input built is the controller's.
    if (FR3300)
        FOODB->AfterCommit(
            [&services = FServices, r3300Id = FR3300->GetR3300ID()] { services.DeviceInputs().ReloadR3300(r3300Id); });
}

} // namespace server
