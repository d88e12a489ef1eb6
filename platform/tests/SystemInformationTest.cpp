#include "platform/uSystemInformation.h"

#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;

// The file name of this test program, read from the kernel's link apart from
// the code under test.
std::string OwnExecutableName()
{
    char link[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", link, sizeof link);
    return length > 0 ? fs::path(std::string(link, static_cast<std::size_t>(length))).filename().string() : "";
}

// A copy of sleep under a name unique to this test process, running until
// the object ends (or Stop): what the lookups by name find is this program
// alone.
struct TProbeProgram {
    explicit TProbeProgram(const std::string &prefix)
        : Name(prefix + std::to_string(getpid())), Program(Folder / Name)
    {
        fs::copy_file("/bin/sleep", Program);
        std::string programText = Program.string();
        std::string seconds = "60";
        char *argv[] = {programText.data(), seconds.data(), nullptr};
        if (posix_spawn(&Pid, programText.c_str(), nullptr, nullptr, argv, environ) != 0)
            throw std::runtime_error("Cannot start " + programText);
        const bool started = WaitFor([&] {
            return fs::path(platform::GetPathFromPid(static_cast<std::uint32_t>(Pid))).filename() == Name;
        });
        if (!started) {
            Stop();
            throw std::runtime_error(Name + " did not start");
        }
    }
    ~TProbeProgram() { Stop(); }
    void Stop()
    {
        if (Pid <= 0)
            return;
        kill(Pid, SIGKILL);
        waitpid(Pid, nullptr, 0);
        Pid = 0;
    }

    TTempFolder Folder;
    const std::string Name;
    const fs::path Program;
    pid_t Pid = 0;
};

std::string FirstLine(const std::string &path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The value after "key\t: " in /proc/cpuinfo.
std::string CpuInfoField(const std::string &key)
{
    std::ifstream in("/proc/cpuinfo");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(key)) {
            const auto colon = line.find(": ");
            return colon == std::string::npos ? "" : line.substr(colon + 2);
        }
    return "";
}

TEST(SystemInformation, FormatsByteSizesWithAtMostTwoDecimals)
{
    struct Case {
        std::uint64_t Count;
        const char *Text;
    };
    for (const Case &c : {Case{0, " bytes"},
                          Case{1, "1 bytes"},
                          Case{1024, "1024 bytes"},
                          Case{1025, "1 KB"},
                          Case{1034, "1.01 KB"},
                          Case{1152, "1.13 KB"}, // exactly 1.125: half rounds up
                          Case{1536, "1.5 KB"},
                          Case{1048576, "1024 KB"},
                          Case{1048577, "1 MB"},
                          Case{1073741824, "1024 MB"},
                          Case{1073741825, "1 GB"},
                          Case{4294967295, "4 GB"},
                          // Above what 32 bits hold: a machine's memory today.
                          Case{std::uint64_t{5} * 1073741824 + 268435456, "5.25 GB"},
                          Case{std::uint64_t{1} << 40, "1024 GB"},
                          Case{UINT64_MAX, "17179869184 GB"}})
        EXPECT_EQ(platform::FormatByteSize(c.Count), c.Text) << c.Count;
}

TEST(SystemInformation, UpTimeTextKeepsEveryDayOfALongRunningMachine)
{
    struct Case {
        std::uint64_t Milliseconds;
        const char *Text;
    };
    for (const Case &c : {Case{0, "0 Days 0 Hours 0 Minutes 0 Seconds"},
                          Case{999, "0 Days 0 Hours 0 Minutes 0 Seconds"},
                          Case{90061001, "1 Days 1 Hours 1 Minutes 1 Seconds"},
                          Case{86399999, "0 Days 23 Hours 59 Minutes 59 Seconds"},
                          // 2^32 ms is 49.7 days; the days after it are kept.
                          Case{4294967295, "49 Days 17 Hours 2 Minutes 47 Seconds"},
                          Case{4320000000, "50 Days 0 Hours 0 Minutes 0 Seconds"},
                          Case{std::uint64_t{400} * 86400000 + 3723000, "400 Days 1 Hours 2 Minutes 3 Seconds"}})
        EXPECT_EQ(platform::FormatUpTime(c.Milliseconds), c.Text) << c.Milliseconds;
}

TEST(SystemInformation, ReadsTheUpTimeInMillisecondsFromTheKernelsText)
{
    struct Case {
        const char *Text;
        std::optional<std::uint64_t> Milliseconds;
    };
    for (const Case &c : {Case{"4320000.25 8640000.50\n", 4320000250},
                          Case{"12.5 3.0", 12500},
                          Case{"1.999", 1999},
                          Case{"1.99999", 1999},
                          Case{"7 9", 7000},
                          Case{"", std::nullopt},
                          Case{"abc", std::nullopt},
                          Case{"-5.0 1", std::nullopt},
                          Case{"99999999999999999999.0", std::nullopt}})
        EXPECT_EQ(platform::ParseUpTimeMilliseconds(c.Text), c.Milliseconds) << c.Text;
}

TEST(SystemInformation, UpTimeShowsTheMachinesWholeDays)
{
    const auto daysNow = [] { return static_cast<std::uint64_t>(std::stod(FirstLine("/proc/uptime")) / 86400); };
    const std::uint64_t before = daysNow();
    const std::string text = platform::UpTime();
    const std::uint64_t after = daysNow();
    std::smatch match;
    ASSERT_TRUE(std::regex_match(text, match, std::regex(R"((\d+) Days (\d+) Hours (\d+) Minutes (\d+) Seconds)")))
        << text;
    const std::uint64_t days = std::stoull(match[1]);
    EXPECT_TRUE(days == before || days == after) << text;
    EXPECT_LT(std::stoi(match[2]), 24);
    EXPECT_LT(std::stoi(match[3]), 60);
    EXPECT_LT(std::stoi(match[4]), 60);
}

// Another copy of this test program may run at the same time: the lookups
// may find that one, so the tests compare names, not process ids.
TEST(SystemInformation, WholeNameLookupFindsThisProgramIgnoringCaseButNotPartOfItsName)
{
    const std::string own = OwnExecutableName();
    ASSERT_EQ(own, "platformTests");
    struct Case {
        const char *Asked;
        bool Found;
    };
    for (const Case &c : {Case{"PLATFORMTESTS", true}, Case{"platformtests", true}, Case{"platformTests.exe", true},
                          Case{"PLATFORMTESTS.EXE", true}, Case{"PLATFORMTEST", false},
                          Case{"LATFORMTESTS", false}, Case{"PLATFORMTESTS.EX", false}, Case{"", false}}) {
        std::uint32_t pid = 0;
        EXPECT_EQ(platform::DSiGetProcessID(c.Asked, pid), c.Found) << c.Asked;
        if (c.Found) {
            EXPECT_EQ(fs::path(platform::GetPathFromPid(pid)).filename(), own) << c.Asked;
        } else {
            EXPECT_EQ(pid, 0u) << c.Asked << ": the id is set only when one is found";
        }
    }
}

// By a program of a unique name started here: any part of a test
// program's name may also be part of another's that runs beside it.
TEST(SystemInformation, SubstringLookupFindsAProgramByAnyPartOfItsName)
{
    const TProbeProgram probe("VeltoSubstringProbe");
    std::string upper = probe.Name;
    std::string lower = probe.Name;
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string &asked : {upper, lower, upper.substr(0, upper.size() - 1), probe.Name.substr(6, 8)}) {
        const std::uint32_t pid = platform::ProcessIDFromAppname32(asked);
        EXPECT_EQ(pid, static_cast<std::uint32_t>(probe.Pid)) << asked;
        EXPECT_EQ(fs::path(platform::GetProcessExeName(asked)).filename(), probe.Name) << asked;
    }
    EXPECT_EQ(platform::ProcessIDFromAppname32("NO-SUCH-PROGRAM-4711"), 0u);
    EXPECT_EQ(platform::GetProcessExeName("NO-SUCH-PROGRAM-4711"), "");
}

TEST(SystemInformation, PathOfAProcessIsItsExecutable)
{
    char link[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", link, sizeof link);
    ASSERT_GT(length, 0);
    EXPECT_EQ(platform::GetPathFromPid(static_cast<std::uint32_t>(getpid())),
              std::string(link, static_cast<std::size_t>(length)));
    EXPECT_EQ(platform::GetPathFromPid(0), "");
}

// A program of a unique name, started here: the lookups give its own id, also
// once its file was removed (as an upgrade replaces a running program).
TEST(SystemInformation, LookupsGiveTheIdOfTheRunningProgramAlsoWhenItsFileWasRemoved)
{
    TProbeProgram probe("VeltoLookupProbe");
    for (const bool removed : {false, true}) {
        if (removed)
            fs::remove(probe.Program);
        std::uint32_t pid = 0;
        EXPECT_TRUE(platform::DSiGetProcessID(probe.Name + ".exe", pid)) << removed;
        EXPECT_EQ(pid, static_cast<std::uint32_t>(probe.Pid)) << removed;
        EXPECT_EQ(platform::ProcessIDFromAppname32(probe.Name.substr(3)), static_cast<std::uint32_t>(probe.Pid))
            << removed;
        EXPECT_GT(platform::GetServiceMemorySize(probe.Name), 0) << removed;
    }
    probe.Stop();
    EXPECT_EQ(platform::GetServiceMemorySize(probe.Name), 0) << "no such process any more";
}

TEST(SystemInformation, VendorIsTheProcessorsTwelveCharacterIdentification)
{
    const std::string vendor = platform::GetCPUVendor();
    EXPECT_EQ(vendor.size(), 12u);
    const std::string listed = CpuInfoField("vendor_id");
    if (listed.empty())
        GTEST_SKIP() << "the kernel lists no vendor";
    EXPECT_EQ(vendor, listed);
}

// Two measurements at once would each see the other's load; they run one
// after the other, so together they take at least two measuring times.
TEST(SystemInformation, ProcessorSpeedIsPlausibleAndMeasurementsTakeTurns)
{
    using Clock = std::chrono::steady_clock;
    double speeds[2] = {};
    const Clock::time_point start = Clock::now();
    {
        std::jthread other([&speeds] { speeds[1] = platform::GetCPUSpeed(); });
        speeds[0] = platform::GetCPUSpeed();
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    EXPECT_GE(elapsed.count(), 1000);
    for (const double speed : speeds) {
        EXPECT_GT(speed, 100.0);
        EXPECT_LT(speed, 20000.0);
    }
}

// The list names a started program by its own file name, also once that
// file was removed (the kernel's link then ends in " (deleted)").
TEST(SystemInformation, ProcessListNamesAStartedProgramInIdOrder)
{
    TTempFolder folder;
    const std::string name = "VeltoListProbe" + std::to_string(getpid());
    const fs::path program = folder / name;
    fs::copy_file("/bin/sleep", program);
    std::string programText = program.string();
    std::string seconds = "60";
    char *argv[] = {programText.data(), seconds.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, programText.c_str(), nullptr, nullptr, argv, environ), 0);
    const auto listed = [&] {
        for (const platform::TProcessEntry &entry : platform::ListProcesses())
            if (entry.Pid == static_cast<std::uint32_t>(child))
                return entry.Name == name && entry.Path == programText;
        return false;
    };
    ASSERT_TRUE(WaitFor(listed));
    fs::remove(program);
    EXPECT_TRUE(listed()) << "after its file was removed";

    const std::vector<platform::TProcessEntry> processes = platform::ListProcesses();
    for (std::size_t i = 1; i < processes.size(); ++i)
        EXPECT_LT(processes[i - 1].Pid, processes[i].Pid);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

TEST(SystemInformation, HostAndUserNamesAreThoseOfTheSystem)
{
    EXPECT_EQ(platform::GetComputerNetName(), FirstLine("/proc/sys/kernel/hostname"));
    const std::string user = platform::GetUserFromWindows();
    ASSERT_FALSE(user.empty());
    EXPECT_EQ(user.find('\0'), std::string::npos) << "no terminating zero inside the name";
    const passwd *entry = getpwnam(user.c_str());
    ASSERT_NE(entry, nullptr) << user;
    EXPECT_EQ(entry->pw_uid, geteuid());
}

TEST(SystemInformation, MachineMemoryFiguresAreConsistent)
{
    const auto status = platform::GlobalMemoryStatus();
    ASSERT_TRUE(status.has_value());
    EXPECT_GT(status->TotalPhys, std::uint64_t{64} << 20) << "bytes, not kilobytes";
    EXPECT_LE(status->AvailPhys, status->TotalPhys);
    EXPECT_LE(status->MemoryLoad, 100u);
    EXPECT_LE(status->AvailPageFile, status->TotalPageFile);
    EXPECT_LE(status->AvailVirtual, status->TotalVirtual);
    EXPECT_GT(status->TotalVirtual, std::uint64_t{1} << 32) << "a 64-bit address space";
    EXPECT_GT(platform::ProcessorCount(), 0u);
    EXPECT_EQ(platform::MemoryPageSize(), static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)));
}

TEST(SystemInformation, ProcessWorkingSetGrowsByTheMemoryItTouches)
{
    const auto before = platform::ProcessMemoryCounters();
    ASSERT_TRUE(before.has_value());
    constexpr std::size_t size = 64 << 20;
    std::vector<char> block(size);
    std::memset(block.data(), 1, size);
    const auto after = platform::ProcessMemoryCounters();
    ASSERT_TRUE(after.has_value());
    EXPECT_GE(after->WorkingSetSize, before->WorkingSetSize + size / 2);
    EXPECT_GE(after->PeakWorkingSetSize, after->WorkingSetSize);
    EXPECT_GT(after->PageFaultCount, before->PageFaultCount) << "touching new pages faults them in";
    EXPECT_GE(after->PeakPagefileUsage, after->PagefileUsage);
    EXPECT_GE(after->PagefileUsage, after->WorkingSetSize);
    for (const std::uint64_t quota : {after->QuotaPeakPagedPoolUsage, after->QuotaPagedPoolUsage,
                                      after->QuotaPeakNonPagedPoolUsage, after->QuotaNonPagedPoolUsage})
        EXPECT_EQ(quota, 0u);
    EXPECT_EQ(block[size - 1], 1);
}

} // namespace
