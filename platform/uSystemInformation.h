#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Facts about this machine and its processes, and their text forms. Every
// function may run on any thread; none keeps state between calls.
namespace platform {

// A byte count as people read it: above 1 GiB in GB, above 1 MiB in MB,
// above 1 KiB in KB, else in bytes; at most two decimals, no trailing zeros,
// "." as separator, and no digit at all for 0 (" bytes").
std::string FormatByteSize(std::uint64_t count);

// The first process (lowest id) whose executable's file name equals `name`
// whole, ignoring case; a trailing ".exe" of `name` is ignored. Answers
// whether one was found and sets `pid` only then.
bool DSiGetProcessID(std::string_view name, std::uint32_t &pid);

// The resident set (working set) in bytes of the process DSiGetProcessID
// finds for `name`; 0 when there is none or it cannot be read.
std::int64_t GetServiceMemorySize(std::string_view name);

// The id of the first process whose executable's file name contains `text`,
// ignoring case (a substring match, unlike DSiGetProcessID); 0 when none does.
std::uint32_t ProcessIDFromAppname32(std::string_view text);

// One running program. Path is the full path of its executable; where the
// system does not show it (another user's process, seen by a user who is not
// root), the program as its command line names it. Name is the file name
// part of Path.
struct TProcessEntry {
    std::uint32_t Pid = 0;
    std::string Path;
    std::string Name;
};

// Every process that runs a program (kernel threads left out), in ascending
// id order.
std::vector<TProcessEntry> ListProcesses();

// The full path of the process's executable; empty when it cannot be read.
std::string GetPathFromPid(std::uint32_t pid);

// GetPathFromPid of ProcessIDFromAppname32 of `text`.
std::string GetProcessExeName(std::string_view text);

// The machine's up time in milliseconds from a /proc/uptime text (its first
// field, seconds); none for text that does not start with a number.
std::optional<std::uint64_t> ParseUpTimeMilliseconds(std::string_view procUptime);

// "<d> Days <h> Hours <m> Minutes <s> Seconds" for an up time in milliseconds.
std::string FormatUpTime(std::uint64_t milliseconds);

// The text form of the machine's whole up time; that of 0 when it cannot be read.
std::string UpTime();

// The processor clock in MHz, from its time-stamp counter over about 500 ms
// at the process's normal priority; 0 where there is no such counter. Calls
// are serialised process-wide.
double GetCPUSpeed();

// The processor's 12-character vendor identification ("GenuineIntel", ...);
// 12 spaces where the processor cannot be asked.
std::string GetCPUVendor();

// The computer's host name; empty when it cannot be read.
std::string GetComputerNetName();

// The account name of the process's effective user; "Unknown" when it cannot be read.
std::string GetUserFromWindows();

// The machine's memory figures in bytes: physical memory, swap in place of
// the page file, and the process's address-space limit for the virtual ones.
struct TGlobalMemoryStatus {
    std::uint32_t MemoryLoad = 0; // percent of physical memory in use
    std::uint64_t TotalPhys = 0;
    std::uint64_t AvailPhys = 0;
    std::uint64_t TotalPageFile = 0;
    std::uint64_t AvailPageFile = 0;
    std::uint64_t TotalVirtual = 0;
    std::uint64_t AvailVirtual = 0;
};

// From /proc/meminfo and /proc/self/status; none when /proc/meminfo cannot be read.
std::optional<TGlobalMemoryStatus> GlobalMemoryStatus();

// The memory counters of the running process, in bytes but for the fault
// count. The pool quotas have no counterpart here and stay 0; the page-file
// usage is the process's virtual size (what it has committed).
struct TProcessMemoryCounters {
    std::uint64_t PageFaultCount = 0;
    std::uint64_t PeakWorkingSetSize = 0;
    std::uint64_t WorkingSetSize = 0;
    std::uint64_t QuotaPeakPagedPoolUsage = 0;
    std::uint64_t QuotaPagedPoolUsage = 0;
    std::uint64_t QuotaPeakNonPagedPoolUsage = 0;
    std::uint64_t QuotaNonPagedPoolUsage = 0;
    std::uint64_t PagefileUsage = 0;
    std::uint64_t PeakPagefileUsage = 0;
};

// From /proc/self/status and /proc/self/stat; none when they cannot be read.
std::optional<TProcessMemoryCounters> ProcessMemoryCounters();

// The number of processors online and the memory page size in bytes.
unsigned ProcessorCount();
std::uint64_t MemoryPageSize();

} // namespace platform
