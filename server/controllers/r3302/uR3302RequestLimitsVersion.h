#pragma once

#include "server/controllers/r3302/uR3302Request.h"
#include "server/settings/uServerNamespace.h"

namespace server {

// The version of the controller's limits document (GET
// "api-velto-v1.0/limits/version": "version"), which the server compares
// with the version it stored. A reply without the member, or with null,
// answers 0; one that holds something other than a number fails.
class TR3302RequestLimitsVersion : public TR3302Request {
public:
    explicit TR3302RequestLimitsVersion(TR3302Connection &connection) : TR3302Request(connection) {}

    // Valid after Execute.
    int LimitsVersion() const { return FLimitsVersion; }

protected:
    void DoExecute() override;

private:
    int FLimitsVersion = 0;
};

} // namespace server
