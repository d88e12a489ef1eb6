#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/measurements/uDataPoint.h"
#include "server/settings/uServerNamespace.h"

#include <nlohmann/json.hpp>

namespace server {

// What the two real-time requests share of the reply.
namespace R3302RealtimeReply {

// One tuple [sh_id, type, value] of "measurements".
struct TReading {
    int SHID = 0;
    int Type = 0;
    float Value = 0;
};

// A tuple read tolerantly: a missing, null or non-string element counts as
// no value. A tuple that is not a list raises EJSONError.
TReading ReadTolerant(const nlohmann::json &tuple);

// A reading on an error channel marks the points of the input of the type
// the channel belongs to: those without a value take the code. Codes of 0
// or less, and a missing code, mark nothing.
void ApplyErrorCode(const TDeviceInputs &inputs, TDataPoints &points, const TReading &reading);

} // namespace R3302RealtimeReply

} // namespace server
