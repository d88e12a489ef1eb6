#include "server/controllers/r3302/uR3302RequestLimitsVersion.h"

#include "server/controllers/r3302/uR3302Connection.h"

namespace server {

void TR3302RequestLimitsVersion::DoExecute()
{
    FLimitsVersion = 0;
    const std::optional<nlohmann::json> reply = Connection().Get("api-velto-v1.0/limits/version");
    const nlohmann::json &document = TJSONUtils::AsObject(reply ? &*reply : nullptr);
    if (CheckJSONFieldByName(&document, "version"))
        FLimitsVersion = TJSONUtils::IntegerMember(document, "version");
}

} // namespace server
