#pragma once

#include "KroShare/uKroLog.h"
#include "KroShare/uKroThread.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kroshare {

enum TKrLogFileType { lftHourly = 0, lftDaily = 1, lftSingleFile = 2 };

// The log writer of a program. Logging threads only stamp and queue their
// lines; this thread collects them every few milliseconds and appends them
// to the log file at most every 3 seconds, or sooner once 2048 characters
// wait. The file is locked (flock) while it is written; a file that cannot be
// opened or is locked by another writer is tried again after the full
// interval, however much text waits. Creating it installs LogProcCallback as
// the log sink; destroying it writes everything still queued.
//
// Thread-safe for logging: any thread may AddMessage (and log through the
// sink) while it exists. Configuration and Start belong to the owner, before
// the writing thread runs; the newest writer is the one the sink feeds.
class TKrLoggingThread {
public:
    static constexpr std::size_t BufferSize = 2048;
    static constexpr std::chrono::milliseconds DefaultFlushInterval{3000};
    // Text kept while the file cannot be written is capped; the oldest goes.
    static constexpr std::size_t MaxPendingSize = 16 * 1024 * 1024;

    TKrLoggingThread();
    ~TKrLoggingThread();
    TKrLoggingThread(const TKrLoggingThread &) = delete;
    TKrLoggingThread &operator=(const TKrLoggingThread &) = delete;

    // Configuration, before Start.
    void SetLogFileType(TKrLogFileType type) { FLogFileType = type; }
    void SetLogFolder(std::string folder);
    void SetApplicationName(std::string name) { FApplicationName = std::move(name); }
    // Programs keep the default; tests shorten it.
    void SetFlushInterval(std::chrono::milliseconds interval) { FFlushInterval = interval; }
    const std::string &LogFolder() const { return FLogFolder; }

    void Start();

    // Stamps a line with the calling thread's number and the time and queues it.
    void AddMessage(std::string_view text);

    int FileWrites() const;
    // The file that a flush at this moment would write to.
    std::string CurrentFileName() const;

private:
    void Execute(TKroThread &thread);
    void Collect(std::string &pending);
    // Answers whether all of the pending text reached the file.
    bool Flush(std::string &pending);

    // Set before Start; constant while the writing thread runs.
    TKrLogFileType FLogFileType = lftDaily;
    std::string FLogFolder;
    std::string FApplicationName;
    std::chrono::milliseconds FFlushInterval = DefaultFlushInterval;

    mutable std::mutex FLock;
    // Guarded by FLock.
    std::vector<std::string> FNewBuffer;
    int FFileWrites = 0;

    // The writing thread's own (the destructor's once it has joined, or
    // when the thread never started).
    std::size_t FDroppedBytes = 0;
    std::chrono::steady_clock::time_point FLastFlush{};
    bool FLastFlushFailed = false;

    // Declared last: joined before the fields above go.
    TKroThread FThread;
};

// A started writer of daily files "yymmdd_<application>.log" in the folder,
// as every service keeps one while its core object exists.
std::unique_ptr<TKrLoggingThread> StartDailyLogWriter(const std::string &folder, const std::string &applicationName);

// The log sink of every program: level name + TAB + entry to the writer.
void LogProcCallback(const std::string &entry, TKroLogType level);

} // namespace kroshare
