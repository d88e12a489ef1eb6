#include "platform/uOSLog.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <syslog.h>

namespace platform {

namespace {

std::atomic<bool> Echo{false};

} // namespace

void WriteOSLog(std::string_view application, std::string_view text, bool isError)
{
    // openlog keeps the ident pointer, so ident and entry are written under
    // one lock and the log is closed again before the text goes away.
    static std::mutex lock;
    const std::string ident(application);
    const std::string message(text);
    std::lock_guard guard(lock);
    openlog(ident.c_str(), LOG_PID | (Echo ? LOG_PERROR : 0), LOG_USER);
    syslog(isError ? LOG_ERR : LOG_INFO, "%s", message.c_str());
    closelog();
}

void SetOSLogEcho(bool echo)
{
    Echo = echo;
}

void EchoOSLogOutsideTheJournal()
{
    // systemd names the journal stream it gave the program as
    // "<device>:<inode>"; a standard error redirected since is not it.
    bool journal = false;
    if (const char *stream = std::getenv("JOURNAL_STREAM")) {
        struct stat info {};
        if (::fstat(2, &info) == 0)
            journal = std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) == stream;
    }
    SetOSLogEcho(!journal);
}

} // namespace platform
