// The stubs of a controller's strings, monoblocks and measurement inputs.

#include "model/inputs/uDeviceInput.h"
#include "model/inputs/uInputConfiguration.h"
#include "model/inputs/uInputState.h"
#include "model/inputs/uSupportedMeasurementType.h"
#include "model/measurements/uMBImpedance.h"
#include "model/sites/uConnectionInfo.h"
#include "model/topology/uStringDetail.h"
#include "protocol/uCvServerModule.h"

namespace protocol {

void TCvServerModule::GetNumOfString(int r3300Id, TIntegerList &stringNumbers)
{
    FConnection->Call(
        "GETNUMOFSTRINGS", [&](TCvParamWIndyCompression &w) { w.AddInteger(r3300Id); },
        [&](TCvParamRIndyCompression &r) { r.GetIntegers(stringNumbers); });
}

void TCvServerModule::GetStringsAndMonoblockForSite(int r3300Id, TIntegerList &stringNumbers,
                                                    TIntegerList &monoblockCounts)
{
    FConnection->Call(
        "GETSTRINGANDMONOBLOCKFORSITE", [&](TCvParamWIndyCompression &w) { w.AddInteger(r3300Id); },
        [&](TCvParamRIndyCompression &r) {
            r.GetIntegers(stringNumbers);
            r.GetIntegers(monoblockCounts);
        });
}

void TCvServerModule::GetMonoblockRangeForString(int r3300Id, int stringNumber, int &firstMonoblock,
                                                 int &lastMonoblock)
{
    GetMonoblockRangeForString(r3300Id, stringNumber, firstMonoblock, lastMonoblock, *FConnection);
}

void TCvServerModule::GetMonoblockRangeForString(int r3300Id, int stringNumber, int &firstMonoblock,
                                                 int &lastMonoblock, ICvRemoteProcClient &connection)
{
    TJobLock lock(connection);
    connection.Call(
        "GETMONOBLOCKRANGEFORSTRING",
        [&](TCvParamWIndyCompression &w) {
            w.AddInteger(r3300Id);
            w.AddInteger(stringNumber);
        },
        [&](TCvParamRIndyCompression &r) {
            firstMonoblock = r.GetInteger();
            lastMonoblock = r.GetInteger();
        });
}

void TCvServerModule::GetStringDetails(int r3300Id, const TIntegerList &stringNumbers, TStringDetails &details)
{
    FConnection->Call(
        "RPC_GET_STRING_DETAILS",
        [&](TCvParamWIndyCompression &w) {
            w.AddInteger(r3300Id);
            w.AddIntegers(stringNumbers);
        },
        [&](TCvParamRIndyCompression &r) { r.GetItems(details); });
}

void TCvServerModule::GetStringDetailsForMonitor(int r3300Id, TStringDetails &details)
{
    FConnection->Call(
        "RPC_GET_STRING_DETAILS_FOR_MONITOR", [&](TCvParamWIndyCompression &w) { w.AddInteger(r3300Id); },
        [&](TCvParamRIndyCompression &r) { r.GetItems(details); });
}

void TCvServerModule::GetStringDetailsForMonitorFromHardware(const TConnectionInfo &connectionInfo,
                                                             TStringDetails &details)
{
    FConnection->Call(
        "RPC_GET_STRING_DETAILS_FOR_MONITOR_FROM_HARDWARE",
        [&](TCvParamWIndyCompression &w) { w.AddItem(&connectionInfo); },
        [&](TCvParamRIndyCompression &r) { r.GetItems(details); });
}

// The reader refuses a record of another class than the list's.
TDeviceInput *TCvServerModule::GetDeviceInputByID(int deviceInputId, TDeviceInputs &inputs)
{
    TDeviceInput *input = nullptr;
    FConnection->Call(
        "GETDEVICEINPUTBYID", [&](TCvParamWIndyCompression &w) { w.AddInteger(deviceInputId); },
        [&](TCvParamRIndyCompression &r) { input = static_cast<TDeviceInput *>(r.GetItem(inputs)); });
    return input;
}

void TCvServerModule::GetItemsByID(std::string_view call, const TIntegerList &keys, TItems &list)
{
    FConnection->Call(
        call, [&](TCvParamWIndyCompression &w) { w.AddIntegers(keys); },
        [&](TCvParamRIndyCompression &r) { r.GetItems(list); });
}

void TCvServerModule::GetDeviceInputsByID(const TIntegerList &deviceInputIds, TDeviceInputs &inputs)
{
    GetItemsByID("GETDEVICEINPUTSBYID", deviceInputIds, inputs);
}

void TCvServerModule::GetDeviceInputIDsForR3300(int r3300Id, TIntegerList &deviceInputIds)
{
    FConnection->Call(
        "GETDEVICEINPUTIDSFORR3300", [&](TCvParamWIndyCompression &w) { w.AddInteger(r3300Id); },
        [&](TCvParamRIndyCompression &r) { r.GetIntegers(deviceInputIds); });
}

void TCvServerModule::GetDeviceInputsForR3300ByType(int r3300Id, int deviceType, TDeviceInputs &inputs)
{
    FConnection->Call(
        "RPC_GETDEVICEINPUTSFORR3300BYTYPE",
        [&](TCvParamWIndyCompression &w) {
            w.AddInteger(r3300Id);
            w.AddInteger(deviceType);
        },
        [&](TCvParamRIndyCompression &r) { r.GetItems(inputs); });
}

void TCvServerModule::GetDeviceInputsForMBString(int r3300Id, int stringNumber, int deviceType,
                                                 TDeviceInputs &inputs)
{
    GetDeviceInputsForMBString(r3300Id, stringNumber, deviceType, inputs, *FConnection);
}

void TCvServerModule::GetDeviceInputsForMBString(int r3300Id, int stringNumber, int deviceType,
                                                 TDeviceInputs &inputs, ICvRemoteProcClient &connection)
{
    TJobLock lock(connection);
    connection.Call(
        "GETDEVICEINPUTSFORMBSTRING",
        [&](TCvParamWIndyCompression &w) {
            w.AddInteger(r3300Id);
            w.AddInteger(stringNumber);
            w.AddInteger(deviceType);
        },
        [&](TCvParamRIndyCompression &r) { r.GetItems(inputs); });
}

// The server reads the monoblock before the device type.
int TCvServerModule::GetDeviceInputId(int r3300Id, int stringNumber, int monoblockNumber, int deviceType)
{
    int deviceInputId = -1;
    FConnection->Call(
        "RPC_GETDEVICEINPUTID",
        [&](TCvParamWIndyCompression &w) {
            w.AddInteger(r3300Id);
            w.AddInteger(stringNumber);
            w.AddInteger(monoblockNumber);
            w.AddInteger(deviceType);
        },
        [&](TCvParamRIndyCompression &r) { deviceInputId = r.GetInteger(); });
    return deviceInputId;
}

void TCvServerModule::GetSupportedMeasurementTypes(int r3300Id, const TIntegerList &stringNumbers, int level,
                                                   TSupportedMeasurementTypes &types)
{
    FConnection->Call(
        "RPC_GET_SUPPORTED_MEASUREMENT_TYPES",
        [&](TCvParamWIndyCompression &w) {
            w.AddInteger(r3300Id);
            w.AddIntegers(stringNumbers);
            w.AddInteger(level);
        },
        [&](TCvParamRIndyCompression &r) { r.GetItems(types); });
}

void TCvServerModule::GetSupportedMeasurementTypes(int r3300Id, int stringNumber, int level,
                                                   TSupportedMeasurementTypes &types)
{
    TIntegerList stringNumbers;
    stringNumbers.Add(stringNumber);
    GetSupportedMeasurementTypes(r3300Id, stringNumbers, level, types);
}

void TCvServerModule::GetMBImpedancesLimitSugestion(int r3300Id, int stringNumber, int monoblocksToAverage,
                                                    TMBImpedances &impedances)
{
    FConnection->Call(
        "RPC_GETMBIMPEDANCESLIMITSUGESTION",
        [&](TCvParamWIndyCompression &w) {
            w.AddInteger(r3300Id);
            w.AddInteger(stringNumber);
            w.AddInteger(monoblocksToAverage);
            w.AddItems(impedances);
        },
        [&](TCvParamRIndyCompression &r) { r.GetItems(impedances); });
}

void TCvServerModule::GetInputConfigurations(int r3300Id, int first, int second,
                                             TInputConfigurations &configurations, ICvRemoteProcClient &connection)
{
    TJobLock lock(connection);
    connection.Call(
        "RPC_GETINPUTCONFIGURATIONS",
        [&](TCvParamWIndyCompression &w) {
            w.AddInteger(r3300Id);
            w.AddInteger(first);
            w.AddInteger(second);
        },
        [&](TCvParamRIndyCompression &r) { r.GetItems(configurations); });
}

void TCvServerModule::GetInputsStatus(int r3300Id, TInputStates &states, ICvRemoteProcClient &connection)
{
    TJobLock lock(connection);
    connection.Call(
        "RPC_GETINPUTSSTATUS", [&](TCvParamWIndyCompression &w) { w.AddInteger(r3300Id); },
        [&](TCvParamRIndyCompression &r) { r.GetItems(states); });
}

} // namespace protocol
