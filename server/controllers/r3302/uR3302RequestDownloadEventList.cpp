#include "server/controllers/r3302/uR3302RequestDownloadEventList.h"

#include "KroShare/uKroLog.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "server/controllers/r3302/uR3302Connection.h"
#include "server/controllers/r3302/uR3302RequestResults.h"
#include "server/settings/uServerParameters.h"

namespace server {

namespace {

std::string ModeOf(const std::string &subType)
{
    if (subType == "charge")
        return "C";
    if (subType == "discharge")
        return "D";
    return "?";
}

} // namespace

void TR3302RequestDownloadEventList::DoExecute()
{
    TR3302ResultsGuard results(FData);
    const std::optional<nlohmann::json> reply = Connection().Get("api-velto-v1.0/measurement-logs/triggered/list");
    const nlohmann::json &document = TJSONUtils::AsObject(reply ? &*reply : nullptr);
    int position = 0;
    for (const nlohmann::json &entry : TJSONUtils::ListMember(document, "triggered_logs")) {
        const int fileTimestamp = TJSONUtils::IntegerMember(entry, "file_timestamp");
        const bool isBeingWritten = TJSONUtils::BooleanMember(entry, "is_being_written");
        const int start = TJSONUtils::IntegerMember(entry, "local_start_timestamp");
        const int end = TJSONUtils::IntegerMember(entry, "local_end_timestamp");
        const int stringIndex = TJSONUtils::IntegerMember(entry, "string_index");
        const std::string mode = ModeOf(TJSONUtils::StringMember(entry, "sub_type"));
        ++position;
        TR3302TriggeredMemoryInfo &info = *FData.Add();
        info.SetR3302TriggeredMemoryInfoID(position);
        info.SetTriggerID(fileTimestamp);
        info.SetIsBeingWritten(isBeingWritten);
        info.SetLocalStartTimestamp(UnixToDelphiTimestamp(start));
        info.SetLocalEndTimestamp(UnixToDelphiTimestamp(end));
        info.SetStringIndex(stringIndex);
        info.SetMode(mode);
        info.EndUpdate();
        if (Connection().Services().Settings().Log.LogMemories)
            KroLog("[R3302Download][TR3302RequestDownloadEventList.DoExecute][ListEvent][" + std::to_string(position) +
                       "]:MemoryId:" + std::to_string(position) + " TirggerId:" + std::to_string(fileTimestamp) +
                       " IsBeingWritten:" + (isBeingWritten ? "-1" : "0") + " StringIndex:" +
                       std::to_string(stringIndex) + " StartTimestamp:" + std::to_string(start) +
                       " EndTimestamp:" + std::to_string(end) + " Mode:" + mode,
                   kltDebug);
    }
    results.Commit();
}

} // namespace server
