#pragma once

#include "model/inputs/uInputState.h"
#include "server/controllers/r3302/uR3302Request.h"
#include "server/settings/uServerNamespace.h"

namespace server {

// The states of an R3302's digital inputs (GET
// "api-velto-v1.0/digital-input/state"): one TInputState per entry, keyed by
// the input's index. An input is closed (InputState true) exactly when
// "is_open" is the text "false" in any case.
class TR3302RequestDigitalInputs : public TR3302Request {
public:
    explicit TR3302RequestDigitalInputs(TR3302Connection &connection) : TR3302Request(connection) {}

    // Valid after Execute; empty after a failure.
    const TInputStates &InputStates() const { return FInputStates; }

protected:
    void DoExecute() override;

private:
    TInputStates FInputStates;
};

} // namespace server
