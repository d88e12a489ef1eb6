/*
 * Appends the current state of an event to that event's own file, so the file grows into a history
 * of it. An export opens and locks the file, reads what it holds, builds the new text in memory
 * and appends it before the lock goes with the file object. The content read decides whether the
 * opening section is written and which number the new state section gets. No counter is kept in
 * memory, so the numbering carries on after a restart.
 */
#include "server/alarms/uRealtimeEventExporter.h"

#include "KroShare/uKroCodePage.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroUtils.h"
#include "model/events/uCvEvent.h"
#include "model/sites/uCvR3300.h"
#include "server/watchers/uSiteExportFolder.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace server {

namespace fs = std::filesystem;

namespace {

// One event file, open for reading and appending and locked while it lives.
class TEventFile {
public:
    explicit TEventFile(fs::path path) : FPath(std::move(path))
    {
        // O_APPEND puts each write at the end of the file, and O_CLOEXEC keeps a program started
        // meanwhile from inheriting the handle and, with it, the lock.
        FHandle = ::open(FPath.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (FHandle < 0)
            Fail("cannot be opened");
        // flock belongs to the opened file, not to the process, so two threads with an object each
        // also wait for one another. A signal that interrupts the wait only starts it again.
        while (::flock(FHandle, LOCK_EX) != 0)
            if (errno != EINTR) {
                // The destructor does not run when the constructor throws, so the handle is closed
                // here. close may overwrite errno, which Fail still needs for its text.
                const int error = errno;
                ::close(FHandle);
                errno = error;
                Fail("cannot be locked");
            }
    }
    ~TEventFile() { ::close(FHandle); }
    // A copy would close the same handle a second time.
    TEventFile(const TEventFile &) = delete;
    TEventFile &operator=(const TEventFile &) = delete;

    std::string ReadAll() const
    {
        std::string content;
        char buffer[4096];
        for (off_t offset = 0;;) {
            const ssize_t count = ::pread(FHandle, buffer, sizeof buffer, offset);
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                Fail("cannot be read");
            if (count == 0)
                return content;
            content.append(buffer, static_cast<std::size_t>(count));
            offset += count;
        }
    }

    void Append(std::string_view text) const
    {
        while (!text.empty()) {
            // write may take only part of the text; the rest goes in the next round. A count of 0
            // is an error too, or the loop might never end.
            const ssize_t count = ::write(FHandle, text.data(), text.size());
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                Fail("cannot be written");
            text.remove_prefix(static_cast<std::size_t>(count));
        }
    }

private:
    [[noreturn]] void Fail(const char *what) const
    {
        throw EInOutError("The event file " + FPath.string() + " " + what + ": " + std::strerror(errno));
    }

    const fs::path FPath;
    int FHandle = -1;
};

std::string DateText(TDateTime value)
{
    return FormatDateTime("dd-mm-yy hh.nn.ss", value);
}

// A text on one line: a line break inside would start a line of its own.
std::string OneLine(std::string text)
{
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return text;
}

// The highest n of the file's "[State<n>]" lines, 0 when there is none.
std::int64_t LastStateNumber(std::string_view content)
{
    constexpr std::string_view header = "[State";
    std::int64_t last = 0;
    for (std::size_t at = content.find(header); at != std::string_view::npos; at = content.find(header, at + 1)) {
        // Only a header at the start of a line counts, so "[State9]" inside a value is passed
        // over. OneLine keeps the written texts from breaking this.
        if (at != 0 && content[at - 1] != '\n')
            continue;
        const char *first = content.data() + at + header.size();
        const char *end = content.data() + content.size();
        std::int64_t number = 0;
        // "[State12]" gives 12; "[State12" without its bracket, "[StateX]" and a number too large
        // for 64 bits are skipped.
        const auto [next, error] = std::from_chars(first, end, number);
        if (error == std::errc() && next != end && *next == ']')
            last = std::max(last, number);
    }
    return last;
}

} // namespace

TRealtimeEventExporter::TRealtimeEventExporter(fs::path exportRoot) : FExportRoot(std::move(exportRoot)) {}

fs::path TRealtimeEventExporter::GetExportDirectory(const TCvR3300 &controller) const
{
    return GetSiteExportDirectory(FExportRoot, controller.GetSiteName());
}

void TRealtimeEventExporter::ExportEvent(const TCvEvent &event, const TCvR3300 &controller) const
{
    // Locked until the method returns, so no other export can pick the same number between the
    // reading and the appending.
    const TEventFile file(GetExportDirectory(controller) / ("Event" + IntToStr(event.GetEventID()) + ".dat"));
    const std::string content = file.ReadAll();
    std::string text;
    const auto line = [&text](std::string_view name, const std::string &value) {
        text.append(name).append("=").append(value).append("\r\n");
    };
    // A first export finds nothing and writes [Alarm] and [State1]; the next one finds 1 and adds
    // only [State2].
    if (content.empty()) {
        text += "[Alarm]\r\n";
        line("PrimaryKey", IntToStr(event.GetEventID()));
        line("R3300ID", IntToStr(event.GetR3300ID()));
        line("VeltoAlarmTypeId", IntToStr(event.GetVeltoAlarmTypeId()));
        line("EventTypeId", IntToStr(event.GetEventTypeID()));
        line("EventSource", IntToStr(event.GetEventSource()));
        line("EventGroup", IntToStr(event.GetEventGroup()));
        line("StringNumber", IntToStr(event.GetStringNumber()));
        line("MonoblockNumber", IntToStr(event.GetMonoblockNumber()));
        line("MonoblockNumberMin", IntToStr(event.GetMonoblockNumberMin()));
        line("MonoblockNumberMax", IntToStr(event.GetMonoblockNumberMax()));
        line("StringState", IntToStr(event.GetStringState()));
        line("ReadingState", IntToStr(event.GetReadingState()));
        line("Value", OneLine(event.GetValue()));
        line("PendingState", DateText(event.GetPendingStart()));
        line("PendingDuration", IntToStr(event.GetPendingDuration()));
    }
    // Numbered within the file: two exports in one second must not give
    // two sections of one name, which INI readers would merge.
    text += "\r\n[State" + std::to_string(LastStateNumber(content) + 1) + "]\r\n";
    line("LocalTime", DateText(event.GetLocalTime()));
    line("MonitorTime", DateText(event.GetMonitorTime()));
    line("EventTime", DateText(event.GetEventTime()));
    line("CurrentEventStateMode", OneLine(event.GetCurrentEventStateMode()));
    // Written only when complete: an exception while the text is built leaves the file as it was,
    // and a file left empty still gets its [Alarm] section next time.
    file.Append(Utf8ToAnsi(text));
}

} // namespace server
