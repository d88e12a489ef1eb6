#include "server/controllers/r3302/uR3302RealtimeReply.h"

#include "model/rules/uDeviceInputUtils.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "server/controllers/r3302/uJSONUtils.h"

namespace server {

namespace R3302RealtimeReply {

TReading ReadTolerant(const nlohmann::json &tuple)
{
    const nlohmann::json &list = TJSONUtils::AsList(tuple, "measurement");
    return {R3302StringToInt(TJSONUtils::ReadJSONStringByIndex(&list, 0, "null")),
            R3302StringToInt(TJSONUtils::ReadJSONStringByIndex(&list, 1, "null")),
            R3302StringToFloat(TJSONUtils::ReadJSONStringByIndex(&list, 2, "null"))};
}

void ApplyErrorCode(const TDeviceInputs &inputs, TDataPoints &points, const TReading &reading)
{
    const int type = GetR3302MeasurementTypeForR3302ErrorChannel(reading.Type);
    if (type == -1 || reading.Value <= 0)
        return;
    const TDeviceInput *input = FindDeviceInputByScopeId(inputs, reading.SHID, type);
    if (!input)
        return;
    // Codes are whole numbers; a reading carries at most a fraction more.
    const int code = static_cast<int>(reading.Value);
    for (TDataPoint *point : points.Records())
        if (point->GetDeviceInputId() == input->GetDeviceInputID())
            point->ApplyErrorCode(code);
}

} // namespace R3302RealtimeReply

} // namespace server
