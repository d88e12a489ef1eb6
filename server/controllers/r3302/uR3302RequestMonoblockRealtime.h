#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/measurements/uDataPoint.h"
#include "server/controllers/r3302/uR3302Request.h"
#include "server/settings/uServerNamespace.h"

namespace server {

// The monoblock-level and module-level readings of one string of an R3302
// (GET "api-velto-v1.0/realtime/<string sh_id>"): one data point per
// reading of such an input, keyed 1, 2, 3, ... A reading without a value
// takes the error code of the input's error channel; the points of the
// ohmic-value inputs being measured are marked as processing. Unlike the
// string request, each tuple must be a list of three elements whose first
// two are strings.
class TR3302RequestMonoblockRealtime : public TR3302Request {
public:
    // The inputs are copied.
    TR3302RequestMonoblockRealtime(TR3302Connection &connection, const TDeviceInputs &deviceInputs, int stringSHID);

    // Valid after Execute; empty after a failure.
    const TDataPoints &Data() const { return FData; }

protected:
    void DoExecute() override;

private:
    // Constant after construction.
    TDeviceInputs FDeviceInputs;
    const int FStringSHID;

    TDataPoints FData;
    // The last data-point key handed out.
    int FID = 0;
};

} // namespace server
