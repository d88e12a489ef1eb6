#include "server/controllers/r3302/uR3302RequestForceImpedance.h"

#include "KroShare/uKroLog.h"
#include "server/controllers/r3302/uR3302Connection.h"

namespace server {

void TR3302RequestForceImpedance::DoImpedance()
{
    // Members are written in name order, which is the order the controller
    // documents.
    const nlohmann::json body = {{"do_baseline", FDoBaseline}, {"sh_id", FSHID}};
    KroLog("[TR3302RequestForceImpedance.DoImpedance]RequestImpedance:" + body.dump(), kltDebug);
    Connection().Post("api-velto-v1.0/ohmic/force", body);
}

} // namespace server
