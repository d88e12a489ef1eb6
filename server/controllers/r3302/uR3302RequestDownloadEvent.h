#pragma once

#include "server/controllers/r3302/uR3302Connection.h"
#include "server/controllers/r3302/uR3302LogArchive.h"
#include "server/controllers/r3302/uR3302Request.h"
#include "server/settings/uServerNamespace.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace server {

// Downloads one triggered log of an R3302 (POST
// "api-velto-v1.0/measurement-logs/triggered/download") as a zip archive and
// unpacks its first entry, the log's CSV text, into the caller's stream at
// its position. An answer of 30 bytes or fewer counts as no log: the stream
// is left as it was. The caller's stream is only written once the whole
// entry has been unpacked, so a failed request leaves it as it was.
class TR3302RequestDownloadEvent : public TR3302Request {
public:
    // The stream must outlive the request. `maxLogSize` caps the unpacked
    // entry in bytes; without it, the cap of the connection's settings.
    TR3302RequestDownloadEvent(TR3302Connection &connection, std::ostream &saveStream)
        : TR3302RequestDownloadEvent(connection, saveStream, R3302LogArchive::MaxLogSize(connection.Services()))
    {
    }
    TR3302RequestDownloadEvent(TR3302Connection &connection, std::ostream &saveStream, std::uint64_t maxLogSize)
        : TR3302Request(connection), FSaveStream(saveStream), FMaxLogSize(maxLogSize)
    {
    }

    // The log's "file_timestamp", its string and its mode (0 charge,
    // 1 discharge; any other mode asks for an empty sub-type).
    void SelectLog(int timestamp, int stringNumber, int mode);
    // Writes the archive as it was received.
    void SaveZip(const std::string &fileName) const { R3302LogArchive::SaveToFile(FDownloadStream, fileName); }

protected:
    void DoExecute() override;

private:
    // Constant after construction.
    std::ostream &FSaveStream;
    const std::uint64_t FMaxLogSize;

    int FTimestamp = 0;
    int FStringNumber = 0;
    int FMode = 0;
    // The archive as received.
    std::vector<std::uint8_t> FDownloadStream;
};

} // namespace server
