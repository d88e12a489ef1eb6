#include "server/controllers/r3302/uR3302RequestDownloadSummary.h"

#include "KroShare/uKroLog.h"
#include "server/controllers/r3302/uR3302Connection.h"
#include "server/settings/uServerParameters.h"

namespace server {

void TR3302RequestDownloadSummary::SelectSummaries(int stringNumber, const TIntegerList &timestamps)
{
    FStringNumber = stringNumber;
    FTimestamps = timestamps;
}

void TR3302RequestDownloadSummary::DoExecute()
{
    FDownloadStream.clear();
    const bool logging = Connection().Services().Settings().Log.LogMemories;
    if (FTimestamps.Count() == 0) {
        if (logging)
            KroLog("[R3302Download][TR3302RequestDownloadSummary.DownloadMemory]No Summaries to download!.", kltDebug);
        return;
    }
    nlohmann::json timestamps = nlohmann::json::array();
    for (int i = 0; i < FTimestamps.Count(); ++i)
        timestamps.push_back(FTimestamps.Get(i));
    // Members are written in name order, the order the controller documents.
    const nlohmann::json body = {
        {"strings", nlohmann::json::array({{{"string_index", FStringNumber}, {"utc_timestamps", timestamps}}})}};
    if (logging)
        KroLog("[R3302Download][TR3302RequestDownloadSummary.DownloadMemory]Request:" + body.dump(), kltDebug);
    Connection().Download("/api-velto-v1.0/measurement-logs/continuous/download", body, FDownloadStream);
    if (const std::optional<std::string> log = R3302LogArchive::ExtractFirstEntry(FDownloadStream, FMaxLogSize))
        FSaveStream.write(log->data(), static_cast<std::streamsize>(log->size()));
}

} // namespace server
