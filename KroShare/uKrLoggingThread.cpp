#include "KroShare/uKrLoggingThread.h"

#include "KroShare/uKroClock.h"
#include "platform/uOSThread.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <shared_mutex>
#include <sys/file.h>
#include <unistd.h>

namespace kroshare {

namespace {

using namespace std::chrono;

// The one writer that the sink hands lines to. Readers are the logging
// threads; the writer takes the lock exclusively to come and go, so no
// thread is inside AddMessage of a writer being destroyed.
std::shared_mutex WriterLock;
// Guarded by WriterLock.
TKrLoggingThread *ActiveWriter = nullptr;

constexpr auto CollectInterval = milliseconds(5);

// "dd-mm-yyyy hh:nn:ss.zzz" without the general formatter: this runs on
// every logging thread for every line.
void AppendStamp(std::string &out, TDateTime now)
{
    const TDateTimeParts p = DecodeDateTime(now);
    char buffer[24];
    auto two = [&](int at, int value) {
        buffer[at] = static_cast<char>('0' + value / 10 % 10);
        buffer[at + 1] = static_cast<char>('0' + value % 10);
    };
    two(0, p.Day);
    buffer[2] = '-';
    two(3, p.Month);
    buffer[5] = '-';
    two(6, p.Year / 100);
    two(8, p.Year % 100);
    buffer[10] = ' ';
    two(11, p.Hour);
    buffer[13] = ':';
    two(14, p.Minute);
    buffer[16] = ':';
    two(17, p.Second);
    buffer[19] = '.';
    buffer[20] = static_cast<char>('0' + p.Millisecond / 100);
    two(21, p.Millisecond % 100);
    out.append(buffer, 23);
}

// Line breaks inside a message would split the line: CR LF becomes "#13#10",
// a lone CR "#13" and a lone LF "#10".
void AppendOneLine(std::string &out, std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += "#13#10";
            ++i;
        } else if (c == '\r') {
            out += "#13";
        } else if (c == '\n') {
            out += "#10";
        } else {
            out += c;
        }
    }
}

// Writes all of text or as much as the file takes; answers the bytes written.
std::size_t WriteAll(int fd, std::string_view text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    return written;
}

} // namespace

TKrLoggingThread::TKrLoggingThread() : FThread("KrLoggingThread", [this](TKroThread &t) { Execute(t); })
{
    std::unique_lock guard(WriterLock);
    ActiveWriter = this;
    KroLogSetSink(LogProcCallback);
}

TKrLoggingThread::~TKrLoggingThread()
{
    {
        std::unique_lock guard(WriterLock);
        if (ActiveWriter == this)
            ActiveWriter = nullptr;
    }
    if (FThread.Started()) {
        FThread.Stop();
    } else {
        // Never started: what was queued still belongs in the file.
        std::string pending;
        Collect(pending);
        if (!pending.empty())
            Flush(pending);
    }
}

void TKrLoggingThread::SetLogFolder(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    FLogFolder = std::move(folder);
}

void TKrLoggingThread::Start()
{
    FThread.Start();
}

void TKrLoggingThread::AddMessage(std::string_view text)
{
    std::string line;
    line.reserve(text.size() + 40);
    char id[16];
    const auto [end, ec] = std::to_chars(id, id + sizeof id, platform::CurrentThreadId());
    const auto idLength = static_cast<std::size_t>(end - id);
    if (idLength < 6)
        line.append(6 - idLength, ' ');
    line.append(id, idLength);
    line += '\t';
    AppendStamp(line, Now());
    line += '\t';
    AppendOneLine(line, text);

    std::lock_guard guard(FLock);
    FNewBuffer.push_back(std::move(line));
}

int TKrLoggingThread::FileWrites() const
{
    std::lock_guard guard(FLock);
    return FFileWrites;
}

std::string TKrLoggingThread::CurrentFileName() const
{
    switch (FLogFileType) {
    case lftHourly:
        return FLogFolder + FormatDateTime("yymmdd_hh_", Now()) + FApplicationName + ".log";
    case lftDaily:
        return FLogFolder + FormatDateTime("yymmdd_", Now()) + FApplicationName + ".log";
    case lftSingleFile:
        break;
    }
    return FLogFolder + FApplicationName + ".log";
}

void TKrLoggingThread::Collect(std::string &pending)
{
    std::vector<std::string> lines;
    {
        std::lock_guard guard(FLock);
        lines.swap(FNewBuffer);
    }
    for (const std::string &line : lines) {
        pending += line;
        pending += "\r\n";
    }
    if (pending.size() > MaxPendingSize) {
        // Drop whole lines from the front; one marker line says how much.
        std::size_t cut = pending.size() - MaxPendingSize;
        const auto lineEnd = pending.find('\n', cut);
        cut = lineEnd == std::string::npos ? pending.size() : lineEnd + 1;
        pending.erase(0, cut);
        FDroppedBytes += cut;
    }
}

bool TKrLoggingThread::Flush(std::string &pending)
{
    FLastFlush = steady_clock::now();
    if (FDroppedBytes > 0) {
        pending.insert(0, "*** " + std::to_string(FDroppedBytes) +
                              " bytes of older log text were dropped: the log file could not be written ***\r\n");
        FDroppedBytes = 0;
    }
    const std::string fileName = CurrentFileName();
    const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_DSYNC, 0644);
    if (fd < 0)
        return false;
    // The file is this writer's alone while it writes.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        const std::size_t written = WriteAll(fd, pending);
        pending.erase(0, written);
        std::lock_guard guard(FLock);
        ++FFileWrites;
    }
    ::close(fd);
    return pending.empty();
}

void TKrLoggingThread::Execute(TKroThread &thread)
{
    std::string pending;
    while (thread.Sleep(CollectInterval)) {
        try {
            Collect(pending);
            // After a failed flush only the interval brings the next try, so
            // a missing folder or a held file is not tried every few
            // milliseconds while text piles up.
            const bool due = steady_clock::now() - FLastFlush >= FFlushInterval ||
                             (pending.size() >= BufferSize && !FLastFlushFailed);
            if (!pending.empty() && due)
                FLastFlushFailed = !Flush(pending);
        } catch (...) {
            // The writer goes on whatever happens; the text stays pending.
        }
    }
    try {
        Collect(pending);
        pending += "Total FileWrites Made:" + std::to_string(FileWrites()) + "\r\n";
        Flush(pending);
    } catch (...) {
    }
}

std::unique_ptr<TKrLoggingThread> StartDailyLogWriter(const std::string &folder, const std::string &applicationName)
{
    auto writer = std::make_unique<TKrLoggingThread>();
    writer->SetLogFileType(lftDaily);
    writer->SetLogFolder(folder);
    writer->SetApplicationName(applicationName);
    writer->Start();
    return writer;
}

void LogProcCallback(const std::string &entry, TKroLogType level)
{
    std::shared_lock guard(WriterLock);
    if (!ActiveWriter)
        return;
    std::string line = KroLogTypeName(level);
    line += '\t';
    line += entry;
    ActiveWriter->AddMessage(line);
}

} // namespace kroshare
