#include "platform/uSystemInformation.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

namespace {

std::string Upper(std::string_view text)
{
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

// A file of /proc goes with its process, also while it is read (the read
// then fails with ESRCH): what could be read is answered, never an error.
std::string ReadWholeFile(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0)
            text.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    ::close(fd);
    return text;
}

// The file name of a process's executable, or empty for a process whose link
// cannot be read (kernel threads, other users' processes). A replaced or
// removed executable keeps its name.
std::string ExecutableName(std::uint32_t pid)
{
    std::string path = GetPathFromPid(pid);
    constexpr std::string_view deleted = " (deleted)";
    if (path.ends_with(deleted))
        path.erase(path.size() - deleted.size());
    return fs::path(path).filename().string();
}

// The ids of the processes, in ascending order.
std::vector<std::uint32_t> ProcessIds()
{
    std::vector<std::uint32_t> pids;
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::uint32_t pid = 0;
        const auto [ptr, err] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (err == std::errc() && ptr == name.data() + name.size())
            pids.push_back(pid);
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}

// Walks the processes in ascending id order until `matches` takes the
// executable name of one; answers that process's id.
std::optional<std::uint32_t> FindProcess(const std::function<bool(const std::string &)> &matches)
{
    for (const std::uint32_t pid : ProcessIds()) {
        const std::string exe = ExecutableName(pid);
        if (!exe.empty() && matches(Upper(exe)))
            return pid;
    }
    return std::nullopt;
}

// The value in bytes of a "Key:   123 kB" line of a /proc status text.
std::optional<std::uint64_t> KilobyteField(const std::string &text, std::string_view key)
{
    const std::string head = std::string(key) + ":";
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with(head))
            continue;
        std::istringstream fields(line.substr(head.size()));
        std::uint64_t kilobytes = 0;
        if (fields >> kilobytes)
            return kilobytes * 1024;
        return std::nullopt;
    }
    return std::nullopt;
}

std::string Decimal(std::uint64_t value)
{
    char buffer[24];
    return {buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr};
}

} // namespace

std::string FormatByteSize(std::uint64_t count)
{
    struct Unit {
        std::uint64_t Size;
        const char *Name;
    };
    constexpr Unit units[] = {{1073741824, "GB"}, {1048576, "MB"}, {1024, "KB"}, {1, "bytes"}};
    const Unit &unit = *std::find_if(std::begin(units), std::end(units),
                                     [count](const Unit &u) { return count > u.Size || u.Size == 1; });
    // Hundredths rounded half up, in integers so that no binary fraction tips
    // a tie; split so that no product overflows.
    const std::uint64_t hundredths =
        count / unit.Size * 100 + (count % unit.Size * 100 + unit.Size / 2) / unit.Size;
    std::string text = hundredths >= 100 ? Decimal(hundredths / 100) : std::string();
    if (const std::uint64_t fraction = hundredths % 100; fraction != 0) {
        text += '.';
        text += static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0)
            text += static_cast<char>('0' + fraction % 10);
    }
    return text + " " + unit.Name;
}

bool DSiGetProcessID(std::string_view name, std::uint32_t &pid)
{
    std::string wanted = Upper(name);
    if (wanted.ends_with(".EXE"))
        wanted.resize(wanted.size() - 4);
    const auto found = FindProcess([&wanted](const std::string &exe) { return exe == wanted; });
    if (found)
        pid = *found;
    return found.has_value();
}

std::int64_t GetServiceMemorySize(std::string_view name)
{
    std::uint32_t pid = 0;
    if (!DSiGetProcessID(name, pid))
        return 0;
    const auto rss = KilobyteField(ReadWholeFile("/proc/" + Decimal(pid) + "/status"), "VmRSS");
    return rss ? static_cast<std::int64_t>(*rss) : 0;
}

std::uint32_t ProcessIDFromAppname32(std::string_view text)
{
    const std::string wanted = Upper(text);
    return FindProcess([&wanted](const std::string &exe) { return exe.find(wanted) != std::string::npos; })
        .value_or(0);
}

std::string GetPathFromPid(std::uint32_t pid)
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/" + Decimal(pid) + "/exe", ec);
    return ec ? std::string() : exe.string();
}

std::vector<TProcessEntry> ListProcesses()
{
    std::vector<TProcessEntry> processes;
    for (const std::uint32_t pid : ProcessIds()) {
        std::string path = GetPathFromPid(pid);
        constexpr std::string_view deleted = " (deleted)";
        if (path.ends_with(deleted))
            path.erase(path.size() - deleted.size());
        if (path.empty()) {
            // The command line's first word; kernel threads have none.
            const std::string commandLine = ReadWholeFile("/proc/" + Decimal(pid) + "/cmdline");
            path = commandLine.substr(0, commandLine.find('\0'));
        }
        if (path.empty())
            continue;
        std::string name = fs::path(path).filename().string();
        processes.push_back({pid, std::move(path), std::move(name)});
    }
    return processes;
}

std::string GetProcessExeName(std::string_view text)
{
    const std::uint32_t pid = ProcessIDFromAppname32(text);
    return pid == 0 ? std::string() : GetPathFromPid(pid);
}

std::optional<std::uint64_t> ParseUpTimeMilliseconds(std::string_view procUptime)
{
    const char *first = procUptime.data();
    const char *last = first + procUptime.size();
    std::uint64_t seconds = 0;
    auto [ptr, err] = std::from_chars(first, last, seconds);
    if (err != std::errc() || seconds > UINT64_MAX / 1000)
        return std::nullopt;
    std::uint64_t milliseconds = seconds * 1000;
    if (ptr != last && *ptr == '.') {
        std::uint64_t scale = 100;
        for (++ptr; ptr != last && std::isdigit(static_cast<unsigned char>(*ptr)); ++ptr, scale /= 10)
            milliseconds += static_cast<std::uint64_t>(*ptr - '0') * scale;
    }
    return milliseconds;
}

std::string FormatUpTime(std::uint64_t milliseconds)
{
    const std::uint64_t days = milliseconds / 86400000;
    const std::uint64_t hours = milliseconds % 86400000 / 3600000;
    const std::uint64_t minutes = milliseconds % 3600000 / 60000;
    const std::uint64_t seconds = milliseconds % 60000 / 1000;
    return Decimal(days) + " Days " + Decimal(hours) + " Hours " + Decimal(minutes) + " Minutes " +
           Decimal(seconds) + " Seconds";
}

std::string UpTime()
{
    return FormatUpTime(ParseUpTimeMilliseconds(ReadWholeFile("/proc/uptime")).value_or(0));
}

double GetCPUSpeed()
{
#if defined(__x86_64__) || defined(__i386__)
    // Concurrent measurements would slow each other's sleeps and readings.
    static std::mutex measuring;
    const std::scoped_lock lock(measuring);
    using Clock = std::chrono::steady_clock;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const Clock::time_point startTime = Clock::now();
    const std::uint64_t startTicks = __rdtsc();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::uint64_t endTicks = __rdtsc();
    const Clock::time_point endTime = Clock::now();
    // Divided by the time that really passed: a sleep may overrun.
    const double microseconds = std::chrono::duration<double, std::micro>(endTime - startTime).count();
    return microseconds > 0 ? static_cast<double>(endTicks - startTicks) / microseconds : 0.0;
#else
    return 0.0;
#endif
}

std::string GetCPUVendor()
{
    std::string vendor(12, ' ');
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(0, &eax, &ebx, &ecx, &edx)) {
        const unsigned registers[] = {ebx, edx, ecx};
        for (std::size_t r = 0; r < 3; ++r)
            for (std::size_t b = 0; b < 4; ++b)
                vendor[r * 4 + b] = static_cast<char>((registers[r] >> (8 * b)) & 0xFF);
    }
#endif
    return vendor;
}

std::string GetComputerNetName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

std::string GetUserFromWindows()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd *result = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result || !result->pw_name)
        return "Unknown";
    return result->pw_name;
}

std::optional<TGlobalMemoryStatus> GlobalMemoryStatus()
{
    const std::string meminfo = ReadWholeFile("/proc/meminfo");
    const auto total = KilobyteField(meminfo, "MemTotal");
    if (!total)
        return std::nullopt;
    TGlobalMemoryStatus status;
    status.TotalPhys = *total;
    status.AvailPhys = std::min(KilobyteField(meminfo, "MemAvailable").value_or(0), *total);
    status.MemoryLoad =
        *total == 0 ? 0 : static_cast<std::uint32_t>((*total - status.AvailPhys) * 100 / *total);
    status.TotalPageFile = KilobyteField(meminfo, "SwapTotal").value_or(0);
    status.AvailPageFile = KilobyteField(meminfo, "SwapFree").value_or(0);
    // Without a limit the address space is the 47-bit user half of x86-64.
    rlimit limit{};
    constexpr std::uint64_t userSpace = std::uint64_t{1} << 47;
    status.TotalVirtual = getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                              ? static_cast<std::uint64_t>(limit.rlim_cur)
                              : userSpace;
    const std::uint64_t used = KilobyteField(ReadWholeFile("/proc/self/status"), "VmSize").value_or(0);
    status.AvailVirtual = status.TotalVirtual > used ? status.TotalVirtual - used : 0;
    return status;
}

std::optional<TProcessMemoryCounters> ProcessMemoryCounters()
{
    const std::string status = ReadWholeFile("/proc/self/status");
    const std::string stat = ReadWholeFile("/proc/self/stat");
    // The command name in parentheses may hold spaces: count fields after its ")".
    const auto close = stat.rfind(')');
    const auto rss = KilobyteField(status, "VmRSS");
    if (close == std::string::npos || !rss)
        return std::nullopt;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    std::uint64_t minorFaults = 0, majorFaults = 0;
    // Fields 3 to 12 of stat: state ppid pgrp session tty tpgid flags minflt cminflt majflt.
    for (int index = 3; index <= 12 && fields >> field; ++index) {
        if (index == 10)
            std::from_chars(field.data(), field.data() + field.size(), minorFaults);
        if (index == 12)
            std::from_chars(field.data(), field.data() + field.size(), majorFaults);
    }
    TProcessMemoryCounters counters;
    counters.PageFaultCount = minorFaults + majorFaults;
    counters.WorkingSetSize = *rss;
    counters.PeakWorkingSetSize = KilobyteField(status, "VmHWM").value_or(*rss);
    counters.PagefileUsage = KilobyteField(status, "VmSize").value_or(0);
    counters.PeakPagefileUsage = KilobyteField(status, "VmPeak").value_or(counters.PagefileUsage);
    return counters;
}

unsigned ProcessorCount()
{
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1;
}

std::uint64_t MemoryPageSize()
{
    const long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<std::uint64_t>(size) : 4096;
}

} // namespace platform
