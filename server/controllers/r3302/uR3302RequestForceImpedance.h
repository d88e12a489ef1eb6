#pragma once

#include "server/controllers/r3302/uR3302Request.h"
#include "server/settings/uServerNamespace.h"

namespace server {

// Starts an ohmic measurement at one scope of an R3302 (POST
// "api-velto-v1.0/ohmic/force" with "do_baseline" and "sh_id"); the reply is
// dropped.
class TR3302RequestForceImpedance : public TR3302Request {
public:
    explicit TR3302RequestForceImpedance(TR3302Connection &connection) : TR3302Request(connection) {}

    // Set between construction and Execute.
    void SetSHID(int shId) { FSHID = shId; }
    void SetDoBaseline(bool doBaseline) { FDoBaseline = doBaseline; }

protected:
    void DoExecute() override { DoImpedance(); }

private:
    void DoImpedance();

    int FSHID = 0;
    bool FDoBaseline = false;
};

} // namespace server
