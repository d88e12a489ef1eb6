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

namespace kroshare {

namespace {

// One registered log. Every thread may write; FLock keeps each line whole
// and the size check with its write.
class TNamedLog {
public:
    TNamedLog(std::string fileName, std::uint64_t sizeLimit) : FFileName(std::move(fileName)), FSizeLimit(sizeLimit) {}
    TNamedLog(const TNamedLog &) = delete;
    TNamedLog &operator=(const TNamedLog &) = delete;

    void Write(std::string_view text)
    {
        std::string line = FormatDateTime("dd-mm-yyyy hh:nn:ss.zzz", Now());
        line += ' ';
        line += text;
        line += '\n';
        std::lock_guard guard(FLock);
        // Opened for each line, so a file moved or removed meanwhile is
        // begun again rather than written into where no one sees it.
        TFile file(FFileName);
        if (!file.IsOpen())
            return;
        struct stat status{};
        if (fstat(file.Fd(), &status) != 0)
            return;
        // A line that would take the file past its limit begins the next one.
        if (status.st_size > 0 && static_cast<std::uint64_t>(status.st_size) + line.size() > FSizeLimit) {
            if (std::rename(FFileName.c_str(), (FFileName + ".1").c_str()) != 0)
                return;
            file = TFile(FFileName);
            if (!file.IsOpen())
                return;
        }
        // A failed write drops the rest of the line.
        const char *data = line.data();
        std::size_t left = line.size();
        while (left > 0) {
            const ssize_t written = ::write(file.Fd(), data, left);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return;
            data += written;
            left -= static_cast<std::size_t>(written);
        }
    }

private:
    // One opening of the log file for appending.
    class TFile {
    public:
        explicit TFile(const std::string &fileName)
            : FFd(open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640))
        {
        }
        ~TFile()
        {
            if (FFd >= 0)
                close(FFd);
        }
        TFile(const TFile &) = delete;
        TFile &operator=(TFile &&other) noexcept
        {
            std::swap(FFd, other.FFd);
            return *this;
        }
        bool IsOpen() const { return FFd >= 0; }
        int Fd() const { return FFd; }

    private:
        int FFd;
    };

    // Constant after construction.
    const std::string FFileName;
    const std::uint64_t FSizeLimit;
    // Guarded by FLock.
    std::mutex FLock;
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

} // namespace kroshare
