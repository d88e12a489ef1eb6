#pragma once

#include "model/events/uR3302EventDetail.h"
#include "server/controllers/uR3302Request.h"

// The active alarms of an R3302 (GET "api-velto-v1.0/alarms"): one
// TR3302EventDetail per alarm, stamped with the connection's controller id
// as R3302ID. The thermal-runaway alarms (definitions 94, 95, 96 and 98)
// take the details of the "trp_status" entry of their string.
//
// A reply that is no JSON object, or whose alarm list cannot be read, fails
// with "[Request][Alarms]Bad JSON Data"; a JSON value that is not an object
// fails with "Invalid class typecast".
class TR3302RequestEvents : public TR3302Request {
public:
    explicit TR3302RequestEvents(TR3302Connection &connection) : TR3302Request(connection) {}

    // Valid after Execute; empty after a failure.
    const TR3302EventDetails &Data() const { return FData; }

protected:
    void DoExecute() override;

private:
    void ReadAlarms(const nlohmann::json &document);

    TR3302EventDetails FData;
};
