#pragma once

#include "client/foundation/uRPCJob.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Fetches one file from a folder of the server into a local file, in parts
// of at most PartSize bytes, through a ".part" file beside the destination
// that replaces it only once the whole file has arrived. The creator sets
// the fields and the callbacks before the push; Execute runs on the queue's
// worker thread and calls the callbacks there, so whatever they reach must
// be safe to use from that thread and must outlive the queue.
class TDownloadFileJob : public TRPCJob {
public:
    static constexpr std::size_t PartSize = 4096;

    // The total size in bytes, once, before the first part.
    using TBeginEvent = std::function<void(std::int32_t id, std::int64_t totalSize)>;
    // The fraction fetched before each part, 0 to below 1.
    using TProgressEvent = std::function<void(std::int32_t id, float fraction)>;
    // Once, after the destination has been replaced by the whole file.
    using TCompleteEvent = std::function<void(std::int32_t id)>;

    using TRPCJob::TRPCJob;

    // A source name that is not a plain file name (empty, ".", "..", or
    // holding a folder separator) is refused before anything is written. A
    // file the server does not have (size 0), a part that comes back empty
    // before the end, a failed call or a local file that cannot be written
    // raise Exception without the completion callback: the ".part" file is
    // removed and the destination is left as it was, so that the queue's
    // exception handler can report the failure.
    void Execute() override;

    std::int32_t Id() const { return FId; }
    void SetId(std::int32_t id) { FId = id; }
    // The server's folder key: "Exports" for completed export archives.
    const std::string &SourceLocation() const { return FSourceLocation; }
    void SetSourceLocation(std::string location) { FSourceLocation = std::move(location); }
    // The file's plain name in that folder.
    const std::string &SourceFilename() const { return FSourceFilename; }
    void SetSourceFilename(std::string fileName) { FSourceFilename = std::move(fileName); }
    // The full local path; its folder must exist.
    const std::string &DestinationFilename() const { return FDestinationFilename; }
    void SetDestinationFilename(std::string fileName) { FDestinationFilename = std::move(fileName); }
    void SetOnBegin(TBeginEvent event) { FOnBegin = std::move(event); }
    void SetOnProgress(TProgressEvent event) { FOnProgress = std::move(event); }
    void SetOnComplete(TCompleteEvent event) { FOnComplete = std::move(event); }

private:
    std::int32_t FId = 0;
    std::string FSourceLocation;
    std::string FSourceFilename;
    std::string FDestinationFilename;
    TBeginEvent FOnBegin;
    TProgressEvent FOnProgress;
    TCompleteEvent FOnComplete;
};
