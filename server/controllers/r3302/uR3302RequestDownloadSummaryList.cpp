#include "server/controllers/r3302/uR3302RequestDownloadSummaryList.h"

#include "server/controllers/r3302/uR3302Connection.h"
#include "server/controllers/r3302/uR3302RequestResults.h"

namespace server {

void TR3302RequestDownloadSummaryList::DoExecute()
{
    TR3302ResultsGuard results(FData);
    const std::optional<nlohmann::json> reply =
        Connection().Get("/api-velto-v1.0/measurement-logs/continuous/list");
    const nlohmann::json &document = TJSONUtils::AsObject(reply ? &*reply : nullptr);
    for (const nlohmann::json &entry : TJSONUtils::ListMember(document, "strings")) {
        const int stringIndex = TJSONUtils::IntegerMember(entry, "string_index");
        for (const nlohmann::json &timestamp : TJSONUtils::ListMember(entry, "utc_timestamps")) {
            TR3302DownloadSummaryInfo &info = *FData.Add();
            info.SetStringNumber(stringIndex);
            info.SetTimestamp(TJSONUtils::AsInteger(timestamp, "time stamp"));
            info.EndUpdate();
        }
    }
    results.Commit();
}

} // namespace server
