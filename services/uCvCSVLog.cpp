#include "services/uCvCSVLog.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroDateTime.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kroshare;

namespace {

// Each value quoted with its quotes doubled and its carriage returns left
// out, each followed by a comma; the line ends with CR LF.
std::string CsvLine(const std::vector<std::string> &values)
{
    std::string line;
    for (const std::string &value : values) {
        line += '"';
        for (const char c : value) {
            if (c == '\r')
                continue;
            if (c == '"')
                line += '"';
            line += c;
        }
        line += "\",";
    }
    line += "\r\n";
    return line;
}

// Writes the whole text; false when the file took less.
bool WriteAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

void TCvCSVLog::SetFilename(std::string fileName)
{
    const std::lock_guard lock(FLock);
    FFilename = std::move(fileName);
}

void TCvCSVLog::LogToCSV(const std::vector<std::string> &values)
{
    const std::lock_guard lock(FLock);
    if (FFilename.empty())
        throw Exception("Filename has not be assigned");
    const std::string line = CsvLine(values);
    // Appending never truncates, and the file may be deleted or moved
    // between entries: the next one creates it again.
    const int fd = ::open(FFilename.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        struct stat existing {};
        // A file that exists but refuses us loses the entry silently.
        if (::stat(FFilename.c_str(), &existing) == 0)
            return;
        throw ECvCSVLog("Can't create CSV LogFile " + FFilename);
    }
    WriteAll(fd, line);
    ::close(fd);
}

void TCvCSVLog::Log(const std::string &message)
{
    LogToCSV({FormatDateTime("dd-mmm-yy hh:nn:ss", Now()), message});
}
