/*
 * Answers calls about the battery catalogue, a controller's strings and inputs, its limits and its
 * impedance tests. Small helpers unpack one-field requests and send one-value replies; the
 * operations in between pass the arguments to an engine store and return what it finds. Two
 * commands leave that path: ForceImpedance sends no reply, and ForceMonoblockLimitUpdate queues a
 * job instead of doing the work. The table at the end binds the call names to the operations,
 * partly through the StringsToList template.
 */
#include "server/calls/uRPCR3300Operations.h"

#include "KroShare/uIntegerItem.h"
#include "KroShare/uIntegerList.h"
#include "model/inputs/uInputConfiguration.h"
#include "model/inputs/uInputState.h"
#include "model/inputs/uSupportedMeasurementType.h"
#include "model/limits/uStringLimit.h"
#include "model/measurements/uMBImpedance.h"
#include "model/topology/uBatteryType.h"
#include "model/topology/uStringDetail.h"
#include "server/calls/uCvControllerJobs.h"
#include "server/calls/uCvHandlerRecords.h"
#include "server/calls/uRPCR3300Handler.h"
#include "server/calls/uRPCR3300StringLists.h"
#include "server/controllers/r3300/uR3300Procedures.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/actions/uCvActionForceMonoblockLimitsUpdate.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace server {

namespace {

// Carries two kinds of reply: a real yes or no, as from HasMeasurementType, and a constant true
// with which commands report that nothing was raised.
void ReplyBoolean(TRPCR3300Handler &h, bool value)
{
    const auto writer = h.NewWriter(true);
    writer->AddBoolean(value);
    writer->Commit();
}

void ReplyInteger(TRPCR3300Handler &h, int value)
{
    const auto writer = h.NewWriter(true);
    writer->AddInteger(value);
    writer->Commit();
}

// Takes the common base of the record lists, so one helper serves them all. An empty list is sent
// as such, not left out.
void ReplyItems(TRPCR3300Handler &h, const TItems &items)
{
    const auto writer = h.NewWriter(true);
    writer->AddItems(items);
    writer->Commit();
}

// Fits requests that hold the id and nothing more; calls with several fields read them through one
// reader of their own.
int ReadController(TRPCR3300Handler &h)
{
    return h.NewReader()->GetInteger();
}

// ---- battery types ----

void GetBatteryTypes(TRPCR3300Handler &h)
{
    // No reader is opened: the call takes no arguments and returns the catalogue's whole list.
    TBatteryTypes types;
    h.GetEngine().Catalogue().GetBatteryTypes(types);
    ReplyItems(h, types);
}

// An unknown key answers a missing record.
void GetBatteryType(TRPCR3300Handler &h)
{
    const int key = h.NewReader()->GetInteger();
    const std::unique_ptr<TBatteryType> type = h.GetEngine().Catalogue().GetBatteryType(key);
    const auto writer = h.NewWriter(true);
    // The writer is lent the plain pointer, which is null for an unknown key; ownership stays with
    // the unique_ptr, and that outlives the commit.
    writer->AddItem(type.get());
    writer->Commit();
}

// The record belongs to this function and is lent to the catalogue for the call. Neither a key nor
// the saved record goes back.
void SaveBatteryType(TRPCR3300Handler &h)
{
    const auto type = RecordAs<TBatteryType>(h.NewReader()->GetItem());
    h.GetEngine().Catalogue().SaveBatteryType(*type);
    ReplyBoolean(h, true);
}

// True follows whenever the catalogue raises nothing; the reply does not say whether a record was
// there to delete.
void DeleteBatteryType(TRPCR3300Handler &h)
{
    const int key = h.NewReader()->GetInteger();
    h.GetEngine().Catalogue().DeleteBatteryType(key);
    ReplyBoolean(h, true);
}

// ---- strings and measurement inputs ----

void GetStringDetailsForMonitor(TRPCR3300Handler &h)
{
    // This overload takes no string numbers and so covers the controller as a whole. The
    // RPC_GET_STRING_DETAILS entry uses the other overload, which is limited to the strings the
    // client lists.
    const int r3300Id = ReadController(h);
    TStringDetails details;
    h.GetEngine().DeviceInputs().GetStringDetails(r3300Id, details);
    ReplyItems(h, details);
}

// The engine leaves its numbers in load order, or sorted as texts once it
// has met a duplicate; the client lists strings by number, so the reply is
// put in numeric order, each number once.
void GetNumOfStrings(TRPCR3300Handler &h)
{
    const int r3300Id = ReadController(h);
    TIntegerList found;
    h.GetEngine().DeviceInputs().GetNumOfStrings(r3300Id, found);
    // The numbers move into a vector because the standard algorithms below need iterators, while
    // the list is read here by index.
    std::vector<int> numbers;
    for (int i = 0; i < found.Count(); ++i)
        numbers.push_back(found.Get(i));
    // Sorting has to come first, since std::unique drops equal neighbours and no others. Found 1,
    // 10, 2, 2 in text order, the numbers become 1, 2, 2, 10 here and 1, 2, 10 after the next
    // line.
    std::ranges::sort(numbers);
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    TIntegerList stringNumbers;
    for (const int number : numbers)
        stringNumbers.Add(number);
    const auto writer = h.NewWriter(true);
    writer->AddIntegers(stringNumbers);
    writer->Commit();
}

// Two integer lists share one reply, strings before monoblocks; nothing but their order tells the
// client which is which.
void GetStringsAndMonoblockForSite(TRPCR3300Handler &h)
{
    const int r3300Id = ReadController(h);
    TIntegerList stringNumbers;
    TIntegerList monoblockNumbers;
    h.GetEngine().DeviceInputs().GetStringsAndMonoblockForSite(r3300Id, stringNumbers, monoblockNumbers);
    const auto writer = h.NewWriter(true);
    writer->AddIntegers(stringNumbers);
    writer->AddIntegers(monoblockNumbers);
    writer->Commit();
}

void GetDeviceInputId(TRPCR3300Handler &h)
{
    int r3300Id = 0, stringNumber = 0, monoblockNumber = 0, deviceType = 0;
    {
        const auto reader = h.NewReader();
        r3300Id = reader->GetInteger();
        stringNumber = reader->GetInteger();
        monoblockNumber = reader->GetInteger();
        deviceType = reader->GetInteger();
    }
    // The engine's answer goes out unchanged, so whatever it returns for an input it does not find
    // reaches the client too.
    ReplyInteger(h, h.GetEngine().DeviceInputs().GetDeviceInputId(r3300Id, stringNumber, monoblockNumber, deviceType));
}

// StringsToList does not fit here because a device level follows the string numbers; the list must
// be read completely before that integer can be.
void GetSupportedMeasurementTypes(TRPCR3300Handler &h)
{
    int r3300Id = 0, deviceLevel = 0;
    TIntegerList stringNumbers;
    {
        const auto reader = h.NewReader();
        r3300Id = reader->GetInteger();
        reader->GetIntegers(stringNumbers);
        deviceLevel = reader->GetInteger();
    }
    TSupportedMeasurementTypes types;
    h.GetEngine().RealTime().GetSupportedMeasurementTypes(r3300Id, stringNumbers, deviceLevel, types);
    ReplyItems(h, types);
}

// A controller and a device type.
struct TControllerAndType {
    int R3300Id = 0;
    int DeviceType = 0;
};

// CountMeasurementType and HasMeasurementType have the same request, so both read it here. The
// named fields keep the two integers from being mixed up on the way to the engine.
TControllerAndType ReadControllerAndType(TRPCR3300Handler &h)
{
    const auto reader = h.NewReader();
    TControllerAndType read;
    read.R3300Id = reader->GetInteger();
    read.DeviceType = reader->GetInteger();
    return read;
}

void CountMeasurementType(TRPCR3300Handler &h)
{
    const TControllerAndType read = ReadControllerAndType(h);
    ReplyInteger(h, h.GetEngine().DeviceInputs().CountDeviceInputType(read.R3300Id, read.DeviceType));
}

// Asks the engine a question of its own; the answer is not worked out from CountMeasurementType's
// number.
void HasMeasurementType(TRPCR3300Handler &h)
{
    const TControllerAndType read = ReadControllerAndType(h);
    ReplyBoolean(h, h.GetEngine().DeviceInputs().HasDeviceInputType(read.R3300Id, read.DeviceType));
}

// The client gets a yes or no for the site, not an impedance value. GetSitePostTemperature and
// GetSiteMinMaxImpedance answer in the same way.
void GetSiteImpedance(TRPCR3300Handler &h)
{
    const int r3300Id = ReadController(h);
    ReplyBoolean(h, h.GetEngine().DeviceInputs().GetSiteImpedance(r3300Id));
}

void GetSitePostTemperature(TRPCR3300Handler &h)
{
    const int r3300Id = ReadController(h);
    ReplyBoolean(h, h.GetEngine().DeviceInputs().GetSitePostTemperature(r3300Id));
}

void GetSiteMinMaxImpedance(TRPCR3300Handler &h)
{
    const int r3300Id = ReadController(h);
    // Comes from the statistics store, while the two calls before it ask the device inputs.
    ReplyBoolean(h, h.GetEngine().Statistics().GetSiteMinMaxImpedance(r3300Id));
}

// The two integers after the controller are read and not used.
void GetInputConfigurations(TRPCR3300Handler &h)
{
    int r3300Id = 0, unused1 = 0, unused2 = 0;
    {
        const auto reader = h.NewReader();
        r3300Id = reader->GetInteger();
        unused1 = reader->GetInteger();
        unused2 = reader->GetInteger();
    }
    TInputConfigurations configurations;
    // The engine's signature has places for both integers, so they are handed on as received.
    h.GetEngine().RealTime().GetInputConfigurations(r3300Id, unused1, unused2, configurations);
    ReplyItems(h, configurations);
}

void GetInputsStatus(TRPCR3300Handler &h)
{
    const int r3300Id = ReadController(h);
    TInputStates states;
    h.GetEngine().RealTime().GetInputsStatus(r3300Id, states);
    ReplyItems(h, states);
}

// ---- limits ----

void GetImpedanceLimitsTable(TRPCR3300Handler &h)
{
    // The table goes out as a list of integer items, the same type in which ReadMonoblockStats
    // takes its limit table.
    const int r3300Id = ReadController(h);
    TIntegerItems items;
    h.GetEngine().RealTime().GetImpedanceLimitsTable(r3300Id, items);
    ReplyItems(h, items);
}

// The records received come back first, in their order, then what the
// engine suggests.
void GetMBImpedancesLimitSuggestion(TRPCR3300Handler &h)
{
    int r3300Id = 0, stringNumber = 0, count = 0;
    TMBImpedances impedances;
    {
        const auto reader = h.NewReader();
        r3300Id = reader->GetInteger();
        stringNumber = reader->GetInteger();
        count = reader->GetInteger();
        reader->GetItems(impedances);
    }
    // The list is input and output at once: the engine adds to the records it is given. Three
    // records sent and two suggested make a reply of five, with the client's three in front.
    // Clearing the list before the call would lose them.
    h.GetEngine().Statistics().GetMBImpedancesLimitSugestion(r3300Id, stringNumber, count, impedances);
    ReplyItems(h, impedances);
}

void GetMBIdleVoltageLimit(TRPCR3300Handler &h)
{
    int r3300Id = 0, stringNumber = 0;
    {
        const auto reader = h.NewReader();
        r3300Id = reader->GetInteger();
        stringNumber = reader->GetInteger();
    }
    // A single number for the whole string; the request names no monoblock.
    const double limit = h.GetEngine().RealTime().GetMBIdleVoltageLimit(r3300Id, stringNumber);
    const auto writer = h.NewWriter(true);
    writer->AddDouble(limit);
    writer->Commit();
}

// Queued with the urgent flag, once: a request for a controller whose
// update already waits adds nothing.
void ForceMonoblockLimitUpdate(TRPCR3300Handler &h)
{
    const int r3300Id = ReadController(h);
    // True in the reply means that an update is waiting, not that the limits have changed. Two
    // requests for controller 7 before the first one runs leave a single job, and both clients are
    // told true.
    QueueControllerJob(TCvActionForceMonoblockLimitsUpdate::GetActionIdentifier(), r3300Id, true, "limits update");
    ReplyBoolean(h, true);
}

// One answer for the controller as a whole; the reply does not tell which string is out of float.
void CheckAllStringsInFloat(TRPCR3300Handler &h)
{
    const int r3300Id = ReadController(h);
    ReplyBoolean(h, h.GetEngine().Connections().CheckAllStringsAreFloat(r3300Id));
}

// ---- impedance tests ----

// One-way: the client reads no reply, so nothing is written, and a failure
// reaches only the server's log.
void ForceImpedance(TRPCR3300Handler &h)
{
    // The test type stands between the string and the monoblock number. All four are plain
    // integers, so reading them in another order would start a different test with no error from
    // the compiler.
    int r3300Id = 0, stringNumber = 0, testType = 0, monoblockNumber = 0;
    {
        const auto reader = h.NewReader();
        r3300Id = reader->GetInteger();
        stringNumber = reader->GetInteger();
        testType = reader->GetInteger();
        monoblockNumber = reader->GetInteger();
    }
    // The function ends without a writer on purpose: a reply added here would send data the client
    // is not waiting for.
    h.GetEngine().Connections().ForceImpedance(r3300Id, stringNumber, testType, monoblockNumber);
}

// The monoblock number goes to the controller as it was sent: one outside
// the controller's range is refused by the read, never cut to 16 bits and
// so taken for another monoblock.
void ReadImpedanceTime(TRPCR3300Handler &h)
{
    int r3300Id = 0, monoblockNumber = 0;
    {
        const auto reader = h.NewReader();
        r3300Id = reader->GetInteger();
        monoblockNumber = reader->GetInteger();
    }
    TDateTime time;
    // A float because the procedure fills it by reference. The reply widens it to a double, which
    // is exact but shows the float's rounding: 0.1 arrives as about 0.100000001.
    float impedance = 0;
    // Bypasses the engine's stores: the procedure is called directly with the engine's services
    // and reads from the controller. If it raises, no writer has been opened yet.
    TR3300Procedures::ReadImpedanceTime(h.GetEngine().Services(), r3300Id, monoblockNumber, time, impedance);
    const auto writer = h.NewWriter(true);
    writer->AddDateTime(time);
    writer->AddDouble(impedance);
    writer->Commit();
}

// Clients call by these names, so changing a spelling here cuts off those that use it. A third
// value restricts the call to users who hold one of the listed actions. Entries spell out their
// type so that the array can deduce its element type and length.
const std::array Operations{
    TR3300OperationEntry{"GETBATTYPES", GetBatteryTypes},
    TR3300OperationEntry{"GETBATTERYTYPE", GetBatteryType},
    // The battery types that sites are configured with.
    TR3300OperationEntry{"DELETEBATTERYTYPE", DeleteBatteryType, ForAnyAction({ACTION_BATTERY_TYPES_EDIT})},
    TR3300OperationEntry{"SAVEBATTERYTYPE", SaveBatteryType, ForAnyAction({ACTION_BATTERY_TYPES_EDIT})},
    TR3300OperationEntry{
        "GETSTRINGLIMITS",
        StringsToList<TStringLimits, &TVeltoServerEngine::RealTime, &TEngineRealTime::GetStringLimits>},
    TR3300OperationEntry{"GETNUMOFSTRINGS", GetNumOfStrings},
    TR3300OperationEntry{"RPC_GETINPUTSSTATUS", GetInputsStatus},
    TR3300OperationEntry{"RPC_GETINPUTCONFIGURATIONS", GetInputConfigurations},
    TR3300OperationEntry{"RPC_COUNTS_MEASUREMENT_TYPE", CountMeasurementType},
    TR3300OperationEntry{"RPC_HAS_MEASUREMENT_TYPE", HasMeasurementType},
    TR3300OperationEntry{"GETSITEIMPEDANCE", GetSiteImpedance},
    TR3300OperationEntry{"RPC_GETIMPEDANCELIMITSTABLE", GetImpedanceLimitsTable},
    TR3300OperationEntry{"RPC_FORCEIMPEDANCE", ForceImpedance},
    TR3300OperationEntry{"RPC_READIMPEDANCETIME", ReadImpedanceTime},
    TR3300OperationEntry{"RPC_GETMBIMPEDANCESLIMITSUGESTION", GetMBImpedancesLimitSuggestion},
    TR3300OperationEntry{"RPC_CHECKALLSTRINGSINFLOAT", CheckAllStringsInFloat},
    TR3300OperationEntry{"RPC_GETMBIDLEVOLTAGELIMIT", GetMBIdleVoltageLimit},
    TR3300OperationEntry{"RPC_GETSITEPOSTTEMPERATURE", GetSitePostTemperature},
    TR3300OperationEntry{
        "RPC_GET_STRING_DETAILS",
        StringsToList<TStringDetails, &TVeltoServerEngine::DeviceInputs, &TEngineDeviceInputs::GetStringDetails>},
    TR3300OperationEntry{"RPC_GET_STRING_DETAILS_FOR_MONITOR", GetStringDetailsForMonitor},
    TR3300OperationEntry{"GETSTRINGANDMONOBLOCKFORSITE", GetStringsAndMonoblockForSite},
    TR3300OperationEntry{"RPC_GETDEVICEINPUTID", GetDeviceInputId},
    TR3300OperationEntry{"GETSITEMINMAXIMPEDANCE", GetSiteMinMaxImpedance},
    TR3300OperationEntry{"RPC_FORCE_MONOBLOCK_LIMIT_UPDATE", ForceMonoblockLimitUpdate,
                         ForAnyAction({ACTION_SITE_CONFIG_EDIT})},
    TR3300OperationEntry{"RPC_GET_SUPPORTED_MEASUREMENT_TYPES", GetSupportedMeasurementTypes},
};

} // namespace

std::span<const TR3300OperationEntry> R3300StringOperations()
{
    // The span points into the table above and stays valid for the life of the program; callers
    // can read the entries but not change them.
    return Operations;
}

} // namespace server
