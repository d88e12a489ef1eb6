/*
 * Turns the strings configured for one R3300 into a stored site structure. Build refuses a manager
 * that already holds string groups, loads the configured strings through TR3300Procedures, passes
 * them to CreateLinksForGroup and calls SaveAll last. All the work lands in the one
 * TCvVirtualSiteManagement behind FSiteMgr, so an exception while the strings are being added
 * skips the save.
 */
#include "server/engine/uR3300VirtualSiteAdapter.h"

#include "model/inputs/uDeviceInputAmbientTemperature.h"
#include "model/inputs/uDeviceInputCurrent.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/sites/uCvR3300.h"
#include "model/topology/uR3300MBString.h"
#include "model/rules/uDeviceInputUtils.h"
#include "server/controllers/r3300/uCvR3kDetectedMonoblocks.h"
#include "server/controllers/r3300/uR3300Procedures.h"
#include "server/engine/uCvVirtualSiteManagement.h"
#include "server/engine/uVeltoServerOODB.h"

#include <cstdint>
#include <string>

namespace server {

namespace {

constexpr int SystemGroup = 1;
constexpr double NoValue = -1000000;

// A string-level input of the kind on the string, with every limit unset.
TDeviceInput &AddStringInput(TCvVirtualSiteManagement &siteMgr, TItemClass kind, const TMonoblockString &string,
                             int stringNumber)
{
    TDeviceInput &input = siteMgr.AddDeviceToString(kind, string);
    // Lives until the function returns, so the settings below all fall within one update of the
    // input.
    TItemUpdate bracket(input);
    input.SetConnectionString(EncodeConnString(stringNumber));
    input.SetMBStringNum(stringNumber);
    SetDefaultDeviceInputLimits(input);
    return input;
}

} // namespace

void TR3300VirtualSiteAdapter::Build()
{
    const int r3300Id = FSiteMgr.R3300().GetR3300ID();
    // Tested outside the try block, so this message reaches the caller without the "Unable to
    // create" text in front.
    if (!FSiteMgr.StringGroups().IsEmpty())
        throw ER3300VirtualSiteAdapter("Site already build, R3300ID=" + std::to_string(r3300Id));
    try {
        TR3300MBStringList strings;
        TR3300Procedures::GetConfiguredStrings(FSiteMgr.Services(), r3300Id, strings);
        CreateLinksForGroup(strings);
        FSiteMgr.SaveAll();
    } catch (const std::exception &e) {
        throw ER3300VirtualSiteAdapter(std::string("Unable to create Battery monitor configuration.") + e.what());
    }
}

void TR3300VirtualSiteAdapter::CreateLinksForGroup(const TR3300MBStringList &strings)
{
    const TCvR3300 &r3300 = FSiteMgr.R3300();
    bool created = false;
    // `created` is not looked at: a found group and a new one both get the description and the
    // strings below.
    TMonoblockStringGroup &group = FSiteMgr.GetGroupByID(SystemGroup, created);
    group.SetDescription("System1");
    for (const TR3300MBString *configured : strings.Records()) {
        const int number = configured->GetNumber();
        // Asked anew for each string, ahead of adding it, and limited to that string's number and
        // monoblock range. The Modbus address must fit in 0 to 255, since the cast keeps only its
        // low eight bits.
        FSiteMgr.SetR3kDetectedModules(TR3300Procedures::GetDetectedModules(
            FSiteMgr.Services(), r3300.GetR3300ID(), static_cast<std::uint8_t>(r3300.GetModBusAddress()), number,
            configured->GetMBFirst(), configured->GetMBLast()));
        const TMonoblockString &string = FSiteMgr.AddStringToGroup(
            group, number, PackMonoblockRange(configured->GetMBFirst(), configured->GetMBLast()));
        // The string inputs' keys in one transaction: each outermost one is a
        // database connection of its own.
        TOODBTransaction keys(FSiteMgr.OODB());
        if (IsR3300CurrentConfigured(configured->GetCurrentR3300(), configured->GetCurrentLoc())) {
            // The cast is unchecked and holds because the kind passed in is TDeviceInputCurrent;
            // change both together.
            auto &current = static_cast<TDeviceInputCurrent &>(
                AddStringInput(FSiteMgr, &TDeviceInputCurrent::StaticClass(), string, number));
            // Comes after the default limits that AddStringInput applies, so this value stands
            // whatever they set.
            current.SetDischargeThreshold(NoValue);
        }
        // Needs no transducer, so every string gets this input without a test.
        AddStringInput(FSiteMgr, &TDeviceInputStringVoltage::StaticClass(), string, number);
        if (IsR3300TempConfigured(configured->GetTempR3300(), configured->GetTempLoc()))
            AddStringInput(FSiteMgr, &TDeviceInputAmbientTemperature::StaticClass(), string, number);
    }
}

} // namespace server
