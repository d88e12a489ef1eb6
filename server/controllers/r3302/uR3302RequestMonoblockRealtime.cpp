#include "server/controllers/r3302/uR3302RequestMonoblockRealtime.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroUtils.h"
#include "model/rules/uDeviceInputUtils.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "server/controllers/r3302/uR3302Connection.h"
#include "server/controllers/r3302/uR3302RealtimeReply.h"
#include "server/controllers/r3302/uR3302RequestResults.h"
#include "server/settings/uServerParameters.h"

namespace server {

using namespace R3302RealtimeReply;

namespace {

constexpr float NoValue = -1000000;
constexpr int OhmicValue = 5;

// A tuple of exactly the form the monoblock reply must have.
TReading ReadStrict(const nlohmann::json &tuple)
{
    const nlohmann::json &list = TJSONUtils::AsList(tuple, "measurement");
    const nlohmann::json &value = TJSONUtils::Element(list, 2);
    return {R3302StringToInt(TJSONUtils::AsString(TJSONUtils::Element(list, 0), "element 0")),
            R3302StringToInt(TJSONUtils::AsString(TJSONUtils::Element(list, 1), "element 1")),
            value.is_null() ? NoValue : R3302StringToFloat(TJSONUtils::AsString(value, "element 2"))};
}

std::string Described(const TReading &reading)
{
    return "SHID:" + std::to_string(reading.SHID) + " MTID:" + std::to_string(reading.Type) +
           " Value:" + KroFloatToStr(reading.Value);
}

} // namespace

TR3302RequestMonoblockRealtime::TR3302RequestMonoblockRealtime(TR3302Connection &connection,
                                                               const TDeviceInputs &deviceInputs, int stringSHID)
    : TR3302Request(connection), FStringSHID(stringSHID)
{
    FDeviceInputs.Assign(deviceInputs);
}

void TR3302RequestMonoblockRealtime::DoExecute()
{
    TR3302ResultsGuard results(FData);
    FID = 0;
    const bool logging = Connection().Services().Settings().Log.LogR3302RealTime;
    const auto log = [logging](const std::string &line) {
        if (logging)
            KroLog("[TR3302RequestMonoblockRealtime]:" + line, kltDebug);
    };

    const std::optional<nlohmann::json> reply =
        Connection().Get("api-velto-v1.0/realtime/" + std::to_string(FStringSHID));
    const nlohmann::json &document = TJSONUtils::AsObject(reply ? &*reply : nullptr);
    const nlohmann::json &measurements = TJSONUtils::ListMember(document, "measurements");
    log("Received " + std::to_string(measurements.size()) + " measurements");

    for (const nlohmann::json &tuple : measurements) {
        const TReading reading = ReadStrict(tuple);
        log("Add Data: " + Described(reading));
        const TDeviceInput *input = FindDeviceInputByScopeId(FDeviceInputs, reading.SHID, reading.Type);
        if (!input || (input->GetDeviceLevel() != 3 && input->GetDeviceLevel() != 4))
            continue;
        TDataPoint &point = *FData.Add();
        point.SetDataPointID(++FID);
        point.SetTimestamp(Now());
        point.SetDeviceInputId(input->GetDeviceInputID());
        point.SetR3300ID(input->GetR3300ID());
        point.SetStringNumber(input->GetMBStringNum());
        point.SetMonoblockNumber(input->GetMBNum());
        point.SetMeasurementType(StrToIntDef(input->GetDeviceType(), 0));
        point.SetValue(reading.Value);
        point.EndUpdate();
    }
    for (const nlohmann::json &tuple : measurements) {
        const TReading reading = ReadStrict(tuple);
        log("Add Error Code: " + Described(reading));
        ApplyErrorCode(FDeviceInputs, FData, reading);
    }

    if (CheckJSONFieldByName(&document, "active_impedance_sh_ids"))
        for (const nlohmann::json &id : TJSONUtils::ListMember(document, "active_impedance_sh_ids"))
            if (const TDeviceInput *input =
                    FindDeviceInputByScopeId(FDeviceInputs, TJSONUtils::AsInteger(id, "scope id"), OhmicValue))
                for (TDataPoint *point : FData.Records())
                    if (point->GetDeviceInputId() == input->GetDeviceInputID())
                        point->SetIsProcessing(true);
    results.Commit();
}

} // namespace server
