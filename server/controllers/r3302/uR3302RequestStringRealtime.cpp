#include "server/controllers/r3302/uR3302RequestStringRealtime.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroUtils.h"
#include "model/rules/uDeviceInputUtils.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "server/controllers/r3302/uR3302Connection.h"
#include "server/controllers/r3302/uR3302RealtimeReply.h"
#include "server/controllers/r3302/uR3302RequestResults.h"

namespace server {

using namespace R3302RealtimeReply;

namespace {

constexpr double NoValue = -1000000;

bool IsSystemOrStringLevel(const TDeviceInput &input)
{
    return input.GetDeviceLevel() == 1 || input.GetDeviceLevel() == 2;
}

// A running minimum and maximum, each with the monoblock that gave it; the
// first value sets both.
void KeepRange(double value, int monoblock, double &minimum, int &minimumAt, double &maximum, int &maximumAt)
{
    if (value == NoValue)
        return;
    if (minimum == NoValue) {
        minimum = value;
        minimumAt = monoblock;
    } else if (maximum == NoValue) {
        maximum = value;
        maximumAt = monoblock;
    }
    if (value < minimum) {
        minimum = value;
        minimumAt = monoblock;
    } else if (value > maximum) {
        maximum = value;
        maximumAt = monoblock;
    }
}

} // namespace

TR3302RequestStringRealtime::TR3302RequestStringRealtime(TR3302Connection &connection,
                                                         const TDeviceInputs &deviceInputs,
                                                         const TIntegerList &stringNumbers, bool populateRTData)
    : TR3302Request(connection), FStringNumbers(stringNumbers), FPopulateRTData(populateRTData)
{
    FDeviceInputs.Assign(deviceInputs);
}

void TR3302RequestStringRealtime::DoExecute()
{
    TR3302ResultsGuard dataPoints(FDataPoints);
    TR3302ResultsGuard data(FData);
    const std::optional<nlohmann::json> reply = Connection().Get("api-velto-v1.0/realtime");
    const nlohmann::json &document = TJSONUtils::AsObject(reply ? &*reply : nullptr);
    const nlohmann::json &measurements = TJSONUtils::ListMember(document, "measurements");
    const nlohmann::json &stringStates = TJSONUtils::ListMember(document, "string_states");

    for (const nlohmann::json &tuple : measurements) {
        const TReading reading = ReadTolerant(tuple);
        const TDeviceInput *input = FindDeviceInputByScopeId(FDeviceInputs, reading.SHID, reading.Type);
        if (!input || !IsSystemOrStringLevel(*input))
            continue;
        TDataPoint &point = *FDataPoints.Add();
        point.SetMeasurementType(StrToIntDef(input->GetDeviceType(), 0));
        point.SetTimestamp(Now());
        point.SetValue(reading.Value);
        point.SetStringState(5);
        point.SetDeviceInputId(input->GetDeviceInputID());
        point.SetR3300ID(input->GetR3300ID());
        point.SetStringNumber(input->GetMBStringNum());
        point.SetMonoblockNumber(input->GetMBNum());
        point.SetIsProcessing(false);
        point.SetIsProcessingNext(false);
        point.EndUpdate();
        if (FPopulateRTData)
            AddToSummary(*input, reading.Type, reading.Value);
    }
    for (const nlohmann::json &tuple : measurements)
        ApplyErrorCode(FDeviceInputs, FDataPoints, ReadTolerant(tuple));

    for (const nlohmann::json &tuple : stringStates) {
        const nlohmann::json &list = TJSONUtils::AsList(tuple, "string state");
        const int shId = R3302StringToInt(ReadJSONStringByIndex(&list, 0, "null"));
        const int state = R3302StringToInt(ReadJSONStringByIndex(&list, 1, "null"));
        const int stringNumber = FindStringNumberFromScopeHierarchy(FDeviceInputs, shId);
        for (TDataPoint *point : FDataPoints.Records())
            if (point->GetStringNumber() == stringNumber)
                point->SetStringState(R3302ToR3300StringState(state));
        if (FPopulateRTData && FStringNumbers.IndexOf(stringNumber) >= 0)
            Summary(stringNumber).SetMode(R3302StringStateToString(state));
    }
    dataPoints.Commit();
    data.Commit();
}

TStringRTData &TR3302RequestStringRealtime::Summary(int stringNumber)
{
    if (TStringRTData *found = FData.GetItemByPrimaryKey(stringNumber))
        return *found;
    TStringRTData &summary = *FData.Add();
    summary.SetStringRTDataID(stringNumber);
    summary.SetStringNum(stringNumber);
    summary.SetCurrent(NoValue);
    summary.SetVoltage(NoValue);
    summary.SetTemperature(NoValue);
    summary.SetMinMBVoltage(NoValue);
    summary.SetMaxMBVoltage(NoValue);
    summary.SetMinImpedance(NoValue);
    summary.SetMaxImpedance(NoValue);
    summary.SetMinTemperature(NoValue);
    summary.SetMaxTemperature(NoValue);
    summary.SetPostTemperaturePresent(false);
    summary.EndUpdate();
    return summary;
}

void TR3302RequestStringRealtime::AddToSummary(const TDeviceInput &input, int type, float value)
{
    if (FStringNumbers.IndexOf(input.GetMBStringNum()) < 0)
        return;
    TStringRTData &summary = Summary(input.GetMBStringNum());
    const int monoblock = input.GetMBNum();
    double minimum = 0, maximum = 0;
    int minimumAt = 0, maximumAt = 0;
    switch (type) {
    case 4:
        summary.SetCurrent(value);
        return;
    case 7:
        summary.SetVoltage(value);
        return;
    case 24:
        summary.SetHumidity(value);
        return;
    case 26:
        summary.SetRippleCurrent(value);
        return;
    case 20:
        summary.SetBlockTemperatureVar(value);
        return;
    case 23:
        summary.SetAmbientVar(value);
        return;
    case 34:
        summary.SetAmbientMedian(value);
        return;
    case 35:
        summary.SetBlockTemperatureMedian(value);
        return;
    case 22:
        if (monoblock == 1)
            summary.SetTemperature(value);
        else if (monoblock == 2)
            summary.SetTemperature2(value);
        return;
    case 1:
        minimum = summary.GetMinMBVoltage(), minimumAt = summary.GetMinMBIndex();
        maximum = summary.GetMaxMBVoltage(), maximumAt = summary.GetMaxMBIndex();
        KeepRange(value, monoblock, minimum, minimumAt, maximum, maximumAt);
        summary.SetMinMBVoltage(minimum), summary.SetMinMBIndex(minimumAt);
        summary.SetMaxMBVoltage(maximum), summary.SetMaxMBIndex(maximumAt);
        return;
    case 3:
        summary.SetPostTemperaturePresent(true);
        minimum = summary.GetMinTemperature(), minimumAt = summary.GetMinMBTemperature();
        maximum = summary.GetMaxTemperature(), maximumAt = summary.GetMaxMBTemperature();
        KeepRange(value, monoblock, minimum, minimumAt, maximum, maximumAt);
        summary.SetMinTemperature(minimum), summary.SetMinMBTemperature(minimumAt);
        summary.SetMaxTemperature(maximum), summary.SetMaxMBTemperature(maximumAt);
        return;
    case 5:
        minimum = summary.GetMinImpedance(), minimumAt = summary.GetMinMBImpedance();
        maximum = summary.GetMaxImpedance(), maximumAt = summary.GetMaxMBImpedance();
        KeepRange(value, monoblock, minimum, minimumAt, maximum, maximumAt);
        summary.SetMinImpedance(minimum), summary.SetMinMBImpedance(minimumAt);
        summary.SetMaxImpedance(maximum), summary.SetMaxMBImpedance(maximumAt);
        return;
    default:
        return;
    }
}

} // namespace server
