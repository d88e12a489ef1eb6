#include "KroShare/uNamedLog.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroDateTime.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

namespace {

// One registered log. Every thread may write; FLock guards the file.
class TNamedLog {
public:
    TNamedLog(std::string fileName, std::uint64_t sizeLimit) : FFileName(std::move(fileName)), FSizeLimit(sizeLimit) {}
    ~TNamedLog() { CloseFile(); }
    TNamedLog(const TNamedLog &) = delete;
    TNamedLog &operator=(const TNamedLog &) = delete;

    void Write(std::string_view text)
    {
        std::string line = FormatDateTime("dd-mm-yyyy hh:nn:ss.zzz", Now());
        line += ' ';
        line += text;
        line += '\n';
        std::lock_guard guard(FLock);
        if (!OpenFile())
            return;
        struct stat status{};
        if (fstat(FFd, &status) != 0) {
            CloseFile();
            return;
        }
        // A line that would take the file past its limit begins the next one.
        if (status.st_size > 0 && static_cast<std::uint64_t>(status.st_size) + line.size() > FSizeLimit) {
            CloseFile();
            if (std::rename(FFileName.c_str(), (FFileName + ".1").c_str()) != 0 || !OpenFile())
                return;
        }
        const char *data = line.data();
        std::size_t left = line.size();
        while (left > 0) {
            const ssize_t written = ::write(FFd, data, left);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                // Dropped; the next line tries a fresh descriptor.
                CloseFile();
                return;
            }
            data += written;
            left -= static_cast<std::size_t>(written);
        }
    }

private:
    bool OpenFile()
    {
        if (FFd < 0)
            FFd = open(FFileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
        return FFd >= 0;
    }

    void CloseFile()
    {
        if (FFd >= 0)
            close(FFd);
        FFd = -1;
    }

    // Constant after construction.
    const std::string FFileName;
    const std::uint64_t FSizeLimit;
    // Guarded by FLock.
    std::mutex FLock;
    int FFd = -1;
};

// The process's logs by name; a writer holds its log while the registry may
// drop it.
struct TRegistry {
    std::mutex Lock;
    std::map<std::string, std::shared_ptr<TNamedLog>, std::less<>> Logs;
};

TRegistry &Registry()
{
    static TRegistry registry;
    return registry;
}

} // namespace

void RegisterNamedLog(const std::string &name, const std::string &fileName, std::uint64_t sizeLimit)
{
    auto log = std::make_shared<TNamedLog>(fileName, sizeLimit);
    TRegistry &registry = Registry();
    std::lock_guard guard(registry.Lock);
    registry.Logs[name] = std::move(log);
}

void UnregisterNamedLog(const std::string &name)
{
    std::shared_ptr<TNamedLog> ending;
    TRegistry &registry = Registry();
    std::lock_guard guard(registry.Lock);
    if (const auto found = registry.Logs.find(name); found != registry.Logs.end()) {
        ending = std::move(found->second);
        registry.Logs.erase(found);
    }
}

void WriteNamedLog(const std::string &name, std::string_view line)
{
    std::shared_ptr<TNamedLog> log;
    {
        TRegistry &registry = Registry();
        std::lock_guard guard(registry.Lock);
        const auto found = registry.Logs.find(name);
        if (found == registry.Logs.end())
            return;
        log = found->second;
    }
    log->Write(line);
}
