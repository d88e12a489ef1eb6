#include "server/controllers/r3302/uR3302RequestDownloadEvent.h"

#include "server/controllers/r3302/uR3302Connection.h"

namespace server {

namespace {

// Fewer bytes than this hold no zip archive with an entry.
constexpr std::size_t MinArchiveSize = 31;

std::string SubTypeOf(int mode)
{
    switch (mode) {
    case 0:
        return "charge";
    case 1:
        return "discharge";
    default:
        return "";
    }
}

} // namespace

void TR3302RequestDownloadEvent::SelectLog(int timestamp, int stringNumber, int mode)
{
    FTimestamp = timestamp;
    FStringNumber = stringNumber;
    FMode = mode;
}

void TR3302RequestDownloadEvent::DoExecute()
{
    FDownloadStream.clear();
    // Members are written in name order, the order the controller documents.
    const nlohmann::json body = {
        {"triggered_logs",
         nlohmann::json::array({{{"file_timestamp", FTimestamp},
                                 {"string_index", FStringNumber},
                                 {"sub_type", SubTypeOf(FMode)}}})}};
    Connection().Download("api-velto-v1.0/measurement-logs/triggered/download", body, FDownloadStream);
    if (FDownloadStream.size() < MinArchiveSize)
        return;
    if (const std::optional<std::string> log = R3302LogArchive::ExtractFirstEntry(FDownloadStream, FMaxLogSize))
        FSaveStream.write(log->data(), static_cast<std::streamsize>(log->size()));
}

} // namespace server
