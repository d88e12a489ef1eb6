#pragma once

#include "KroShare/uIntegerList.h"
#include "server/controllers/r3302/uR3302Connection.h"
#include "server/controllers/r3302/uR3302LogArchive.h"
#include "server/controllers/r3302/uR3302Request.h"
#include "server/settings/uServerNamespace.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace server {

// Downloads continuous logs of one string of an R3302 (POST
// "/api-velto-v1.0/measurement-logs/continuous/download") as a zip archive
// and unpacks its first entry into the caller's stream at its position.
// With no time stamp selected nothing is asked for and the stream is left
// as it was; so it is after a failure.
class TR3302RequestDownloadSummary : public TR3302Request {
public:
    // The stream must outlive the request. `maxLogSize` caps the unpacked
    // entry in bytes; without it, the cap of the connection's settings.
    TR3302RequestDownloadSummary(TR3302Connection &connection, std::ostream &saveStream)
        : TR3302RequestDownloadSummary(connection, saveStream, R3302LogArchive::MaxLogSize(connection.Services()))
    {
    }
    TR3302RequestDownloadSummary(TR3302Connection &connection, std::ostream &saveStream, std::uint64_t maxLogSize)
        : TR3302Request(connection), FSaveStream(saveStream), FMaxLogSize(maxLogSize)
    {
    }

    // The time stamps are copied and asked for in their order.
    void SelectSummaries(int stringNumber, const TIntegerList &timestamps);
    // Writes the archive as it was received.
    void SaveZip(const std::string &fileName) const { R3302LogArchive::SaveToFile(FDownloadStream, fileName); }

protected:
    void DoExecute() override;

private:
    // Constant after construction.
    std::ostream &FSaveStream;
    const std::uint64_t FMaxLogSize;

    int FStringNumber = 0;
    TIntegerList FTimestamps;
    // The archive as received.
    std::vector<std::uint8_t> FDownloadStream;
};

} // namespace server
