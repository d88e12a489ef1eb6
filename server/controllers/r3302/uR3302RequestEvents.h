#pragma once

#include "model/events/uR3302EventDetail.h"
#include "server/controllers/r3302/uR3302Request.h"
#include "server/settings/uServerNamespace.h"

#include <optional>

namespace server {

// Adds one TR3302EventDetail per element of the alarms document's
// "active_alarms", stamped with r3302Id, the thermal-runaway alarms with the
// details of their string's "trp_status" entry. With trpTimes given, the
// three thermal-runaway times of every alarm start at that time and keep it
// unless an entry sets them. Raises when the list or an element cannot be
// read ("active_alarms" missing or no list, an element no object).
void ReadR3302ActiveAlarms(const nlohmann::json &document, int r3302Id, std::optional<TDateTime> trpTimes,
                           TR3302EventDetails &target);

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
    TR3302EventDetails FData;
};

} // namespace server
