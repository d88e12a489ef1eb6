/*
 * Fetches one piece of an export file per run. Execute passes on the size and position held so far
 * and stores those that come back, so FileSize and Progress change their meaning once it has run.
 */
#include "client/foundation/uDownloadExportFileJob.h"

#include "KroShare/uKroExceptions.h"
#include "protocol/uCvServerModule.h"

#include <utility>

using namespace kroshare;
using namespace protocol;

TDownloadExportFileJob::TDownloadExportFileJob(void *owner, std::string fileName, std::int32_t fileSize,
                                               std::int32_t progress)
    : TRPCJob(owner), FFileName(std::move(fileName)), FFileSize(fileSize), FProgress(progress)
{
}

void TDownloadExportFileJob::Execute()
{
    if (!Connection())
        throw EAssertionFailed("TDownloadExportFileJob: a connection is needed");
    // Works on copies, so a call that throws leaves the job's size and position as they were.
    int fileSize = FFileSize;
    int position = FProgress;
    TCvServerModule::TFilePiece piece =
        TCvServerModule::DownloadFileByNameJob(FFileName, fileSize, position, *Connection());
    FFileSize = fileSize;
    FProgress = position;
    FData = std::move(piece.Data);
    FFinished = piece.Last;
}
