#include "server/controllers/r3302/uR3302RequestDigitalInputsConfiguration.h"

#include "server/controllers/r3302/uR3302Connection.h"
#include "server/controllers/r3302/uR3302RequestResults.h"

namespace server {

void TR3302RequestDigitalInputsConfiguration::DoExecute()
{
    TR3302ResultsGuard results(FInputConfigurations);
    const std::optional<nlohmann::json> reply = Connection().Get("api-velto-v1.0/digital-input/configuration");
    const nlohmann::json &document = TJSONUtils::AsObject(reply ? &*reply : nullptr);
    for (const nlohmann::json &entry : TJSONUtils::ListMember(document, "configurations")) {
        TJSONUtils::BooleanMember(entry, "alarm_when_closed");
        const std::string description = TJSONUtils::StringMember(entry, "description");
        const int index = TJSONUtils::IntegerMember(entry, "index");
        const bool isEnabled = TJSONUtils::BooleanMember(entry, "is_enabled");
        TJSONUtils::IntegerMember(entry, "sh_id");
        TInputConfiguration &configuration = *FInputConfigurations.Add();
        configuration.SetInputConfigurationID(index);
        configuration.SetInputIndex(index);
        configuration.SetAlarmEnabled(isEnabled);
        configuration.SetDescription(description);
        configuration.EndUpdate();
    }
    results.Commit();
}

} // namespace server
