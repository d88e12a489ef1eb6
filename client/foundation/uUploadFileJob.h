#pragma once

#include "client/foundation/uRPCJob.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Sends one local file into the server's import folder, block by block, for
// an import job. The creator sets the file, the key and the callbacks before
// the push; Execute runs on the queue's worker thread and calls the
// callbacks there, so whatever they reach must be safe to use from that
// thread and must outlive the queue.
class TUploadFileJob : public TRPCJob {
public:
    // Not 512 KiB: the size every client has always sent.
    static constexpr std::size_t BlockSize = 524289;

    // The fraction of the file sent so far, 0 to 1; finished once, at the end.
    using TProgressEvent = std::function<void(std::int32_t jobId, bool finished, float fraction)>;
    using TCompleteEvent = std::function<void(std::int32_t jobId)>;
    // The server's text for the block it refused.
    using TFailedEvent = std::function<void(std::int32_t jobId, const std::string &reason)>;

    using TRPCJob::TRPCJob;

    // Stops at the first block the server refuses (its failed flag or an
    // error reply): the failure callback gets the server's text, and neither
    // the final progress nor the completion callback runs. The first block
    // replaces a file of the same name on the server; the later ones append
    // to it. A file that cannot be read raises Exception.
    void Execute() override;

    const std::string &FileName() const { return FFileName; }
    void SetFileName(std::string fileName) { FFileName = std::move(fileName); }
    std::int32_t JobId() const { return FJobId; }
    void SetJobId(std::int32_t jobId) { FJobId = jobId; }
    void SetOnProgress(TProgressEvent event) { FOnProgress = std::move(event); }
    void SetOnComplete(TCompleteEvent event) { FOnComplete = std::move(event); }
    void SetOnFailed(TFailedEvent event) { FOnFailed = std::move(event); }

    // After Execute: whether the server refused a block, and its text.
    bool Failed() const { return FFailed; }
    const std::string &ErrorMessage() const { return FErrorMessage; }

private:
    std::string FFileName;
    std::int32_t FJobId = 0;
    TProgressEvent FOnProgress;
    TCompleteEvent FOnComplete;
    TFailedEvent FOnFailed;
    bool FFailed = false;
    std::string FErrorMessage;
};
