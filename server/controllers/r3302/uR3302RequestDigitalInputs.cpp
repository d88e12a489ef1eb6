#include "server/controllers/r3302/uR3302RequestDigitalInputs.h"

#include "KroShare/uKroStrings.h"
#include "server/controllers/r3302/uR3302Connection.h"
#include "server/controllers/r3302/uR3302RequestResults.h"

namespace server {

void TR3302RequestDigitalInputs::DoExecute()
{
    TR3302ResultsGuard results(FInputStates);
    const std::optional<nlohmann::json> reply = Connection().Get("api-velto-v1.0/digital-input/state");
    const nlohmann::json &document = TJSONUtils::AsObject(reply ? &*reply : nullptr);
    if (CheckJSONFieldByName(&document, "states")) {
        for (const nlohmann::json &entry : TJSONUtils::ListMember(document, "states")) {
            const int index = TJSONUtils::IntegerMember(entry, "index");
            const bool isAlarm = TJSONUtils::BooleanMember(entry, "is_alarm");
            const std::string isOpen = TJSONUtils::StringMember(entry, "is_open");
            TJSONUtils::IntegerMember(entry, "sh_id");
            TInputState &state = *FInputStates.Add();
            state.SetInputStateID(index);
            state.SetAlarmState(isAlarm);
            state.SetInputState(LowerCase(isOpen) == "false");
            state.EndUpdate();
        }
    }
    results.Commit();
}

} // namespace server
