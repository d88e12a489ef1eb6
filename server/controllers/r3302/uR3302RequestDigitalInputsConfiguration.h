#pragma once

#include "model/inputs/uInputConfiguration.h"
#include "server/controllers/r3302/uR3302Request.h"
#include "server/settings/uServerNamespace.h"

namespace server {

// The configuration of an R3302's digital inputs (GET
// "api-velto-v1.0/digital-input/configuration"): one TInputConfiguration per
// entry, keyed by the input's index.
class TR3302RequestDigitalInputsConfiguration : public TR3302Request {
public:
    explicit TR3302RequestDigitalInputsConfiguration(TR3302Connection &connection) : TR3302Request(connection) {}

    // Valid after Execute; empty after a failure.
    const TInputConfigurations &InputConfigurations() const { return FInputConfigurations; }

protected:
    void DoExecute() override;

private:
    TInputConfigurations FInputConfigurations;
};

} // namespace server
