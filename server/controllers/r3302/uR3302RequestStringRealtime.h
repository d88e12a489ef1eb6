#pragma once

#include "KroShare/uIntegerList.h"
#include "model/inputs/uDeviceInput.h"
#include "model/measurements/uDataPoint.h"
#include "model/measurements/uStringRTData.h"
#include "server/controllers/r3302/uR3302Request.h"
#include "server/settings/uServerNamespace.h"

namespace server {

// The string-level and system-level readings of an R3302 with the string
// states (GET "api-velto-v1.0/realtime"): one data point per reading of a
// system or string input, and on demand one summary per string asked for.
// Readings that match no device input are skipped. A reading without a
// value takes the error code the controller reports on the input's error
// channel (-1000000 with code 3 becomes -1000003).
class TR3302RequestStringRealtime : public TR3302Request {
public:
    // The inputs and the string numbers are copied.
    TR3302RequestStringRealtime(TR3302Connection &connection, const TDeviceInputs &deviceInputs,
                                const TIntegerList &stringNumbers, bool populateRTData);

    // Valid after Execute; empty after a failure.
    const TDataPoints &DataPoints() const { return FDataPoints; }
    // Only with populateRTData: one per string asked for that had a value.
    const TStringRTDatas &Data() const { return FData; }

protected:
    void DoExecute() override;

private:
    void AddToSummary(const TDeviceInput &input, int type, float value);
    TStringRTData &Summary(int stringNumber);

    // Constant after construction.
    const TIntegerList FStringNumbers;
    TDeviceInputs FDeviceInputs;
    const bool FPopulateRTData;

    TStringRTDatas FData;
    TDataPoints FDataPoints;
};

} // namespace server
