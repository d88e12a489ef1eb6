#include "server/controllers/r3302/uR3302RequestSitename.h"

#include "KroShare/uKroUtils.h"
#include "server/controllers/r3302/uR3302Connection.h"

namespace server {

void TR3302RequestSitename::DoExecute()
{
    const std::optional<nlohmann::json> reply = Connection().Get("api-v1.0/system-settings/names");
    if (reply)
        TJSONUtils::AsObject(&*reply);
    std::string facility;
    std::string name;
    try {
        const nlohmann::json &data = TJSONUtils::ObjectMember(TJSONUtils::AsObject(reply ? &*reply : nullptr), "data");
        facility = TJSONUtils::StringMember(data, "facility");
        name = TJSONUtils::StringMember(data, "name");
    } catch (const Exception &) {
        throw ECvR3302RequestError("Json Accessor Error");
    }
    FFacilityName = facility;
    FSitename = Replace(name, "_");
}

} // namespace server
