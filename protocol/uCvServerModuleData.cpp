#include "protocol/uCvServerModule.h"

#include "model/inputs/uDeviceInput.h"
#include "model/measurements/uDataPointWithLimit.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/measurements/uMinMaxData.h"

namespace protocol {

namespace {

// The date-time the call answers for a monitor's string.
TDateTime StringDate(ICvRemoteProcClient &connection, std::string_view call, int r3300Id, int stringNumber)
{
    TDateTime date;
    connection.Call(
        call,
        [&](TCvParamWIndyCompression &w) {
            w.AddInteger(r3300Id);
            w.AddInteger(stringNumber);
        },
        [&](TCvParamRIndyCompression &r) { date = r.GetDateTime(); });
    return date;
}

} // namespace

void TCvServerModule::GetDeviceInputDataHeaderIdsByDateRange(int deviceInputId, TDateTime from, TDateTime to,
                                                             TIntegerList &headerIds)
{
    FConnection->Call(
        "RPC_GETDEVICEINPUTHEADERIDSBYDATERANGE",
        [&](TCvParamWIndyCompression &w) {
            w.AddInteger(deviceInputId);
            w.AddDateTime(from);
            w.AddDateTime(to);
        },
        [&](TCvParamRIndyCompression &r) { r.GetIntegers(headerIds); });
}

void TCvServerModule::GetDeviceInputDataHeaders(const TIntegerList &headerIds, TDeviceInputDataHeaders &list)
{
    FConnection->Call(
        "RPC_GETDEVICEINPUTHEADERBYID", [&](TCvParamWIndyCompression &w) { w.AddIntegers(headerIds); },
        [&](TCvParamRIndyCompression &r) { r.GetItems(list); });
}

void TCvServerModule::GetDeviceInputHeadersByFilter(int deviceInputId, TDateTime from, TDateTime to,
                                                    const std::string &mode, int minimumMinutes, int maximumMinutes,
                                                    TDeviceInputDataHeaders &list)
{
    FConnection->Call(
        "RPC_GETDEVICEINPUTSBYFILTER",
        [&](TCvParamWIndyCompression &w) {
            w.AddInteger(deviceInputId);
            w.AddDateTime(from);
            w.AddDateTime(to);
            w.AddParam(mode);
            w.AddInteger(minimumMinutes);
            w.AddInteger(maximumMinutes);
        },
        [&](TCvParamRIndyCompression &r) { r.GetItems(list); });
}

TDeviceInputDataHeader *TCvServerModule::GetDeviceInputDataHeaderAndDetails(int deviceInputId, TDateTime from,
                                                                            TDateTime to, const std::string &mode,
                                                                            TDeviceInputDataHeaders &headers,
                                                                            TDeviceInputDataDetails &details)
{
    TDeviceInputDataHeader *header = nullptr;
    FConnection->Call(
        "RPC_GETDEVICEINPUTDATAHEADERANDDETAILS",
        [&](TCvParamWIndyCompression &w) {
            w.AddInteger(deviceInputId);
            w.AddDateTime(from);
            w.AddDateTime(to);
            w.AddParam(mode);
        },
        [&](TCvParamRIndyCompression &r) {
            // The reader refuses a record of a class the list does not hold.
            header = static_cast<TDeviceInputDataHeader *>(r.GetItem(headers));
            r.GetItems(details);
        });
    return header;
}

void TCvServerModule::GetDeviceInputDataDetailIDs(int headerId, TIntegerList &detailIds)
{
    FConnection->Call(
        "RPC_GETDEVICEINPUTDETAILIDS", [&](TCvParamWIndyCompression &w) { w.AddInteger(headerId); },
        [&](TCvParamRIndyCompression &r) { r.GetIntegers(detailIds); });
}

void TCvServerModule::GetDeviceInputDataDetails(const TIntegerList &detailIds, TDeviceInputDataDetails &list)
{
    FConnection->Call(
        "RPC_GETDEVICEINPUTDETAILBYID", [&](TCvParamWIndyCompression &w) { w.AddIntegers(detailIds); },
        [&](TCvParamRIndyCompression &r) { r.GetItems(list); });
}

void TCvServerModule::GetDeviceInputSummariesByDateRange(const TIntegerList &deviceInputIds, TDateTime from,
                                                         TDateTime to, TDeviceInputSummarys &list)
{
    FConnection->Call(
        "RPC_GETDEVICEINPUTSUMMARIESBYDATERANGE",
        [&](TCvParamWIndyCompression &w) {
            w.AddIntegers(deviceInputIds);
            w.AddDateTime(from);
            w.AddDateTime(to);
        },
        [&](TCvParamRIndyCompression &r) { r.GetItems(list); });
}

void TCvServerModule::GetDeviceInputRTDataHeaders(const TDeviceInput &input, TDeviceInputDataHeaders &list)
{
    FConnection->Call(
        "RPC_GETDEVICEINPUTRTHEADERS", [&](TCvParamWIndyCompression &w) { w.AddItem(&input); },
        [&](TCvParamRIndyCompression &r) { r.GetItems(list); });
}

void TCvServerModule::GetDeviceInputRTData(const TDeviceInput &input, const TDeviceInputDataHeader &header,
                                           TDeviceInputDataDetails &list)
{
    GetDeviceInputRTData(input, header, list, *FConnection);
}

void TCvServerModule::GetDeviceInputRTData(const TDeviceInput &input, const TDeviceInputDataHeader &header,
                                           TDeviceInputDataDetails &list, ICvRemoteProcClient &connection)
{
    TJobLock lock(connection);
    connection.Call(
        "RPC_GETDEVICEINPUTRTDATA",
        [&](TCvParamWIndyCompression &w) {
            w.AddItem(&input);
            w.AddItem(&header);
        },
        [&](TCvParamRIndyCompression &r) { r.GetItems(list); });
}

void TCvServerModule::GetHistoricDataPointWithLimits(int r3300Id, int stringNumber, int stringState, TDateTime day,
                                                     TDataPointWithLimits &list)
{
    FConnection->Call(
        "RPC_GET_HISTORIC_DATA_POINTS",
        [&](TCvParamWIndyCompression &w) {
            w.AddInteger(r3300Id);
            w.AddInteger(stringNumber);
            w.AddInteger(stringState);
            w.AddDateTime(day);
        },
        [&](TCvParamRIndyCompression &r) { r.GetItems(list); });
}

namespace {

void StringsCall(ICvRemoteProcClient &connection, std::string_view call, int r3300Id,
                 const TIntegerList &stringNumbers, TItems &list)
{
    connection.Call(
        call,
        [&](TCvParamWIndyCompression &w) {
            w.AddInteger(r3300Id);
            w.AddIntegers(stringNumbers);
        },
        [&](TCvParamRIndyCompression &r) { r.GetItems(list); });
}

void RealTimeWithLimits(ICvRemoteProcClient &connection, int r3300Id, int stringNumber, int stringState,
                        TDataPointWithLimits &list)
{
    connection.Call(
        "RPC_GET_REAL_TIME_WITH_LIMITS",
        [&](TCvParamWIndyCompression &w) {
            w.AddInteger(r3300Id);
            w.AddInteger(stringNumber);
            w.AddInteger(stringState);
        },
        [&](TCvParamRIndyCompression &r) { r.GetItems(list); });
}

} // namespace

void TCvServerModule::GetRealTimeDataPointsWithLimitsForStrings(int r3300Id, const TIntegerList &stringNumbers,
                                                                TDataPointWithLimits &list)
{
    StringsCall(*FConnection, "RPC_GET_REAL_TIME_MEASUREMENTS_FOR_STRING", r3300Id, stringNumbers, list);
}

void TCvServerModule::GetRealTimeDataPointsWithLimitsForStringsJob(int r3300Id, const TIntegerList &stringNumbers,
                                                                   TDataPointWithLimits &list,
                                                                   ICvRemoteProcClient &connection)
{
    TJobLock lock(connection);
    StringsCall(connection, "RPC_GET_REAL_TIME_MEASUREMENTS_FOR_STRING", r3300Id, stringNumbers, list);
}

void TCvServerModule::GetRealTimeWithLimits(int r3300Id, int stringNumber, int stringState,
                                            TDataPointWithLimits &list)
{
    RealTimeWithLimits(*FConnection, r3300Id, stringNumber, stringState, list);
}

void TCvServerModule::GetRealTimeWithLimitsJob(int r3300Id, int stringNumber, int stringState,
                                               TDataPointWithLimits &list, ICvRemoteProcClient &connection)
{
    TJobLock lock(connection);
    RealTimeWithLimits(connection, r3300Id, stringNumber, stringState, list);
}

void TCvServerModule::GetRealTimeMinMaxJob(int r3300Id, const TIntegerList &stringNumbers, TMinMaxDatas &list,
                                           ICvRemoteProcClient &connection)
{
    TJobLock lock(connection);
    StringsCall(connection, "RPC_GET_REAL_TIME_MIN_MAX", r3300Id, stringNumbers, list);
}

TDateTime TCvServerModule::GetLastEventTimestamp(int deviceInputId, const std::string &mode)
{
    TDateTime date;
    FConnection->Call(
        "RPC_GETLASTEVENTTIMESTAMP",
        [&](TCvParamWIndyCompression &w) {
            w.AddInteger(deviceInputId);
            w.AddParam(mode);
        },
        [&](TCvParamRIndyCompression &r) { date = r.GetDateTime(); });
    return date;
}

void TCvServerModule::GetDatabaseEntryDateRange(int r3300Id, TDateTime &firstStored, TDateTime &lastStored)
{
    FConnection->Call(
        "RPC_GET_DATABASE_ENTRY_DATE_RANGE", [&](TCvParamWIndyCompression &w) { w.AddInteger(r3300Id); },
        [&](TCvParamRIndyCompression &r) {
            firstStored = r.GetDateTime();
            lastStored = r.GetDateTime();
        });
}

TDateTime TCvServerModule::GetFirstImpedanceMeassurement(int r3300Id, int stringNumber)
{
    return StringDate(*FConnection, "RPC_GETFIRSTIMPEDANCEMEASSUREMENT", r3300Id, stringNumber);
}

TDateTime TCvServerModule::GetFirstVoltageMeassurement(int r3300Id, int stringNumber)
{
    return StringDate(*FConnection, "RPC_GETFIRSTVOLTAGEMEASSUREMENT", r3300Id, stringNumber);
}

TDateTime TCvServerModule::GetLastVoltageMeassurement(int r3300Id, int stringNumber)
{
    return StringDate(*FConnection, "RPC_GETLASTVOLTAGEMEASSUREMENT", r3300Id, stringNumber);
}

TDateTime TCvServerModule::GetLastImpedanceMeassurement(int r3300Id, int stringNumber)
{
    return StringDate(*FConnection, "RPC_GETLASTIMPEDANCEMEASSUREMENT", r3300Id, stringNumber);
}

bool TCvServerModule::CheckMonitorHasDischarges(int r3300Id)
{
    bool has = false;
    FConnection->Call(
        "RPC_CHECK_MONITOR_HAS_DISCHARGES", [&](TCvParamWIndyCompression &w) { w.AddInteger(r3300Id); },
        [&](TCvParamRIndyCompression &r) { has = r.GetBoolean(); });
    return has;
}

void TCvServerModule::Test()
{
    FConnection->Call(
        "RPC_TEST",
        [](TCvParamWIndyCompression &w) {
            w.AddInteger(1);
            w.AddInteger(2);
            w.AddInteger(3);
        },
        [](TCvParamRIndyCompression &r) {
            TDataPointWithLimits points;
            r.GetItems(points);
        });
}

} // namespace protocol
