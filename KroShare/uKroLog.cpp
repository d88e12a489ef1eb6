#include "KroShare/uKroLog.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroThread.h"
#include "platform/uDebugger.h"
#include "platform/uOSLog.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <vector>

namespace kroshare {

namespace {

std::atomic<TKroLogSink> Sink{nullptr};
std::atomic<TKroLogTypes> Mask{TKroLogTypes::All()};
std::atomic<bool> IsConsole{false};
std::atomic<bool> Enabled{true};

// The rewind ring. Entries carry a sequence number: a replay passes on the
// entries stored after the previous replay, in the order they were logged.
struct TRewindEntry {
    std::string Line;
    TDateTime Time;
    std::uint64_t Sequence = 0;
};

struct TRewindBuffer {
    std::mutex Lock;
    // Guarded by Lock.
    std::vector<TRewindEntry> Entries;
    std::size_t Position = 0;
    std::size_t Count = 0;
    std::uint64_t NextSequence = 1;
    std::uint64_t LastReplayed = 0;
};

TRewindBuffer &Rewind()
{
    static TRewindBuffer buffer;
    return buffer;
}

void StoreInRewind(TRewindBuffer &rewind, std::string_view line)
{
    if (rewind.Entries.empty())
        return;
    TRewindEntry &entry = rewind.Entries[rewind.Position];
    entry.Line.assign(line);
    entry.Time = Now();
    entry.Sequence = rewind.NextSequence++;
    rewind.Position = (rewind.Position + 1) % rewind.Entries.size();
    if (rewind.Count < rewind.Entries.size())
        ++rewind.Count;
}

// Stores the entry and, for an exception, collects the lines to replay.
std::vector<std::string> StoreAndCollectReplay(const std::string &entry, TKroLogType level)
{
    TRewindBuffer &rewind = Rewind();
    std::lock_guard guard(rewind.Lock);
    std::vector<std::string> replay;
    if (rewind.Entries.empty())
        return replay;
    StoreInRewind(rewind, entry);
    if (level != kltException)
        return replay;
    const std::size_t n = rewind.Entries.size();
    for (std::size_t i = 0; i < n; ++i) {
        const TRewindEntry &held = rewind.Entries[(rewind.Position + i) % n];
        if (held.Sequence > rewind.LastReplayed)
            replay.push_back("[<<<REWIND<<<][" + FormatDateTime("dd/mm/yyyy hh:nn:ss", held.Time) + "]" + held.Line);
    }
    rewind.LastReplayed = rewind.NextSequence - 1;
    return replay;
}

} // namespace

const char *KroLogTypeName(TKroLogType level)
{
    switch (level) {
    case kltDebug: return "Debug    ";
    case kltException: return "Exception";
    case kltVerbose: return "Verbose  ";
    case kltNormal: return "Normal   ";
    case kltError: return "Error    ";
    case kltOutputDebugString: return "OutputDBS";
    }
    return "Unknown  ";
}

void KroLogSetSink(TKroLogSink sink)
{
    Sink.store(sink);
}

void KroLogSetMask(TKroLogTypes mask)
{
    Mask.store(mask);
}

TKroLogTypes KroLogMask()
{
    return Mask.load();
}

void KroLogSetEnabled(bool enabled)
{
    Enabled.store(enabled);
}

bool KroLogEnabled()
{
    return Enabled.load();
}

void KroLog(std::string_view message, TKroLogType level)
{
    if (!Enabled.load())
        return;
    std::string entry;
    entry.reserve(message.size() + ThreadName().size() + 2);
    entry += '\t';
    entry += ThreadName();
    entry += '\t';
    entry += message;

    const TKroLogSink sink = Sink.load();
    for (const std::string &line : StoreAndCollectReplay(entry, level))
        if (sink)
            sink(line, kltException);

    if (level == kltOutputDebugString) {
        platform::DebuggerOutput(std::string(" ") + std::string(message));
        return;
    }
    if (sink && (level == kltException || Mask.load().Contains(level)))
        sink(entry, level);
    if (level == kltException && IsConsole.load())
        KroSystem(message);
}

void KroLogExcept(const std::exception &e, std::string_view where)
{
    std::string text = ExceptionClassName(e);
    text += ' ';
    text += where;
    text += ':';
    text += e.what();
    KroLog(text, kltException);
}

void KroLogSetRewindLength(int n)
{
    TRewindBuffer &rewind = Rewind();
    std::lock_guard guard(rewind.Lock);
    rewind.Entries.assign(static_cast<std::size_t>(std::clamp(n, 0, MaxRewindLength)), TRewindEntry{});
    rewind.Position = 0;
    rewind.Count = 0;
}

void KroLogToBuffer(std::string_view line)
{
    TRewindBuffer &rewind = Rewind();
    std::lock_guard guard(rewind.Lock);
    StoreInRewind(rewind, line);
}

void KroLogSetConsole(bool isConsole)
{
    IsConsole.store(isConsole);
}

void KroSystem(std::string_view message)
{
    KroLog(message, kltNormal);
    if (IsConsole.load()) {
        const std::string stamp = FormatDateTime("dd-mmm-yyyy hh:nn.ss am/pm ", Now());
        std::cout << stamp << " System:" << message << std::endl;
    }
}

void LogToOSLog(std::string_view application, std::string_view text, bool isError)
{
    platform::WriteOSLog(application, text, isError);
}

} // namespace kroshare
