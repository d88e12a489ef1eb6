#pragma once

#include "client/foundation/uRPCJob.h"

#include <cstdint>
#include <string>

// One piece of a completed export file: the export manager creates it with
// the file's server path and the size and position known so far, its queue's
// worker fetches the piece after that position, and the manager reads the
// returned size, position, piece and finished flag on delivery.
class TDownloadExportFileJob : public TRPCJob {
public:
    TDownloadExportFileJob(void *owner, std::string fileName, std::int32_t fileSize, std::int32_t progress);

    // On the queue's connection, holding its lock for the call; without a
    // connection it raises EAssertionFailed.
    void Execute() override;

    const std::string &FileName() const { return FFileName; }
    std::int32_t FileSize() const { return FFileSize; }
    std::int32_t Progress() const { return FProgress; }
    const std::string &Data() const { return FData; }
    bool Finished() const { return FFinished; }

private:
    const std::string FFileName;
    std::int32_t FFileSize;
    std::int32_t FProgress;
    std::string FData;
    bool FFinished = false;
};
