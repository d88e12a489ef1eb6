/*
 * Checks how a systemd unit's state becomes a numeric service status, a status text and a yes or
 * no for running, and how systemctl is called and its answers read. The mapping tests use a fake
 * service control that records its queries. The command tests write a small shell script in a
 * temporary folder, hand its path to the systemctl control, and then read back the arguments the
 * script saved there. The last tests ask the real systemctl and are skipped where it is absent or,
 * for the listing, where no systemd answers.
 */
#include "platform/uChildProcess.h"
#include "platform/uCvServiceStatus.h"
#include "platform/uSystemInformation.h"

#include "testing/uFakeServiceControl.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::TUnitState;

TEST(CvServiceStatus, StatesOfTheServiceManagerAndTheirFailureValues)
{
    struct Case {
        const char *Name;
        std::optional<TUnitState> Unit;
        // 0 stands for a manager that cannot be asked and also for a state that is not recognised;
        // a unit that is not found has its own value.
        std::int32_t Status;        // ServiceGetStatus
        // The same number, except that 0 and ServiceDoesNotExist both turn into 1, which is also
        // the value for stopped.
        std::int32_t StoppedOnFail; // GetServiceStatus
    };
    // The load state is weighed first: "not-found" wins even over "frozen", and an empty load
    // state gives 0 although the unit is active. A freezer state of "thawing", "freezing" or
    // "frozen" then replaces the 4 of an active unit by 5, 6 or 7, while "running" leaves it at 4.
    const Case cases[] = {
        {"manager unreachable", std::nullopt, 0, 1},
        {"no such unit", TUnitState{"not-found", "inactive"}, platform::ServiceDoesNotExist, 1},
        {"running", TUnitState{"loaded", "active"}, 4, 4},
        {"reloading", TUnitState{"loaded", "reloading"}, 4, 4},
        {"stopped", TUnitState{"loaded", "inactive"}, 1, 1},
        {"failed", TUnitState{"loaded", "failed"}, 1, 1},
        {"starting", TUnitState{"loaded", "activating"}, 2, 2},
        {"stopping", TUnitState{"loaded", "deactivating"}, 3, 3},
        {"masked", TUnitState{"masked", "inactive"}, 1, 1},
        {"unknown state", TUnitState{"loaded", "maintenance"}, 0, 1},
        {"no load state", TUnitState{"", "active"}, 0, 1},
        {"not frozen", TUnitState{"loaded", "active", "running"}, 4, 4},
        {"thawing", TUnitState{"loaded", "active", "thawing"}, 5, 5},
        {"freezing", TUnitState{"loaded", "active", "freezing"}, 6, 6},
        {"frozen", TUnitState{"loaded", "active", "frozen"}, 7, 7},
        {"frozen but not found", TUnitState{"not-found", "inactive", "frozen"}, platform::ServiceDoesNotExist, 1},
    };
    for (const Case &c : cases) {
        // The fake answers as unreachable for a unit it was not given, which is how the first
        // case, with no state to set, gets its missing answer.
        TFakeServiceControl control(TFakeServiceControl::TUnknownUnit::Unreachable);
        if (c.Unit)
            control.SetUnit("CvEmailDispatcher.service", *c.Unit);
        const std::string unit(platform::EmailDispatcherUnit);
        EXPECT_EQ(platform::ServiceGetStatus("", unit, control), c.Status) << c.Name;
        EXPECT_EQ(platform::GetServiceStatus("", unit, control), c.StoppedOnFail) << c.Name;
        // Both functions ask exactly once and pass the unit name on unchanged, hence the same name
        // twice.
        EXPECT_EQ(control.Queried(), (std::vector<std::string>{unit, unit})) << c.Name;
    }
    // Any failure value is told apart from the two states a caller names.
    EXPECT_NE(platform::ServiceDoesNotExist, 1);
    EXPECT_NE(platform::ServiceDoesNotExist, 4);
}

TEST(CvServiceStatus, OnlyThisMachinesManagerIsAsked)
{
    // The host name is put in capitals to show that the comparison with this machine's name
    // ignores case.
    std::string upperHost = platform::GetComputerNetName();
    ASSERT_FALSE(upperHost.empty());
    std::transform(upperHost.begin(), upperHost.end(), upperHost.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    struct Case {
        std::string Machine;
        std::int32_t Status;
    };
    for (const Case &c : {Case{"", 4}, Case{upperHost, 4}, Case{"some-other-host.invalid", 0}}) {
        TFakeServiceControl control(TFakeServiceControl::TUnknownUnit::Unreachable);
        control.SetUnit("mail", TUnitState{"loaded", "active"});
        EXPECT_EQ(platform::ServiceGetStatus(c.Machine, "mail", control), c.Status) << c.Machine;
        // Another machine's name gives 0 without a query. The count is taken here because the call
        // below adds a query of its own for this machine.
        EXPECT_EQ(control.Queried().size(), c.Status == 0 ? 0u : 1u) << c.Machine;
        EXPECT_EQ(platform::GetServiceStatus(c.Machine, "mail", control), c.Status == 0 ? 1 : 4) << c.Machine;
    }
}

TEST(CvServiceStatus, StateTexts)
{
    struct Case {
        std::int32_t State;
        const char *Text;
    };
    // Only 1 to 7 have a text. The values around that range, -1, 0 and 8, and the far larger 1060
    // give an empty one, and 4 alone counts as running.
    for (const Case &c : {Case{-1, ""}, Case{0, ""}, Case{1, "Stopped"}, Case{2, "Starting..."},
                          Case{3, "Stopping..."}, Case{4, "Running"}, Case{5, "Continuing..."}, Case{6, "Pausing"},
                          Case{7, "Paused"}, Case{8, ""}, Case{1060, ""}}) {
        EXPECT_EQ(platform::ServiceStatusToString(c.State), c.Text) << c.State;
        EXPECT_EQ(platform::ServiceStatusIsRunning(c.State), c.State == 4) << c.State;
    }
}

TEST(CvServiceStatus, ReadsTheStatesFromTheManagersPropertyLines)
{
    struct Case {
        const char *Output;
        const char *Load;
        const char *Active;
    };
    // The lines may come in either order, end in "\r\n" or lack a final line end, and other keys
    // are passed over. A value runs from the first '=' to the end of its line, so
    // "ActiveState=a=b" gives "a=b"; a line without '=' sets nothing.
    for (const Case &c : {Case{"LoadState=loaded\nActiveState=active\n", "loaded", "active"},
                          Case{"ActiveState=inactive\nLoadState=not-found", "not-found", "inactive"},
                          Case{"LoadState=loaded\r\nActiveState=failed\r\n", "loaded", "failed"},
                          Case{"Id=x.service\nLoadState=masked\nDescription=a=b\n", "masked", ""},
                          Case{"ActiveState=a=b\n", "", "a=b"},
                          Case{"FreezerState=frozen\nLoadState=loaded\n", "loaded", ""},
                          Case{"LoadState\nActiveState active\n", "", ""},
                          Case{"", "", ""}}) {
        const TUnitState state = platform::ParseUnitProperties(c.Output);
        EXPECT_EQ(state.LoadState, c.Load) << c.Output;
        EXPECT_EQ(state.ActiveState, c.Active) << c.Output;
    }
    EXPECT_EQ(platform::ParseUnitProperties("LoadState=loaded\nFreezerState=frozen\n").FreezerState, "frozen");
}

// A stand-in systemctl program that records its arguments, one a line, and
// prints `output`, and `error` on its error stream, with the given exit status.
fs::path WriteSystemctl(const TTempFolder &folder, const std::string &output, int status,
                        const std::string &error = "")
{
    const fs::path program = folder / "systemctl";
    // The texts become printf formats inside single quotes, so callers write "\\n" for a line
    // break and must avoid '%' and the single quote. The arguments file is overwritten on each run
    // and holds the last call only. The temporary stream closes at the end of this statement,
    // before the script can be run; Linux refuses to execute a file that is still open for
    // writing.
    std::ofstream(program) << "#!/bin/sh\n"
                           << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << (folder / "args").string()
                           << "'\nprintf '" << output << "'\nprintf '" << error << "' >&2\nexit " << status << "\n";
    fs::permissions(program, fs::perms::owner_all);
    return program;
}

std::vector<std::string> Arguments(const TTempFolder &folder)
{
    // One line is one argument, so a name with spaces shows up whole if it was passed whole, and
    // as several entries if something split it.
    std::ifstream args(folder / "args");
    std::vector<std::string> lines;
    for (std::string line; std::getline(args, line);)
        lines.push_back(line);
    return lines;
}

TEST(CvServiceStatus, SystemctlIsAskedWithTheUnitAsAnArgumentNeverAnOption)
{
    TTempFolder folder;
    platform::TSystemctlServiceControl control(WriteSystemctl(folder, "LoadState=loaded\\nActiveState=active\\n", 0));
    // Begins like an option and holds spaces and a semicolon: it must arrive as a single argument
    // after "--", neither read as -H nor split by a shell.
    const std::string hostile = "-H evil.example; touch owned";
    const auto unit = control.QueryUnit(hostile);
    ASSERT_TRUE(unit.has_value());
    EXPECT_EQ(unit->LoadState, "loaded");
    EXPECT_EQ(unit->ActiveState, "active");
    EXPECT_EQ(Arguments(folder),
              (std::vector<std::string>{"show", "--property=LoadState,ActiveState,FreezerState", "--", hostile}));
}

TEST(CvServiceStatus, ChangesRunSystemctlWithTheUnitAsAnArgumentAndReportItsRefusal)
{
    using TChange = platform::TServiceCommandResult (platform::TServiceControl::*)(const std::string &);
    struct Case {
        const char *Verb;
        // A pointer to a method of the base class lets one loop run the four changes on the
        // systemctl control.
        TChange Change;
        std::vector<std::string> Arguments;
    };
    const std::string hostile = "-H evil.example; touch owned";
    // Starting and stopping carry --no-block, so systemctl returns once the job is queued and
    // success does not mean that the unit has reached its new state.
    const Case cases[] = {
        {"start", &platform::TServiceControl::Start, {"start", "--no-block", "--", hostile}},
        {"stop", &platform::TServiceControl::Stop, {"stop", "--no-block", "--", hostile}},
        {"enable", &platform::TServiceControl::Enable, {"enable", "--", hostile}},
        {"disable", &platform::TServiceControl::Disable, {"disable", "--", hostile}},
    };
    for (const Case &c : cases) {
        TTempFolder folder;
        // Exit status 0 decides: the warning on the error stream leaves the change done and the
        // refusal empty.
        platform::TSystemctlServiceControl done(WriteSystemctl(folder, "ignored", 0, "a warning"));
        const platform::TServiceCommandResult result = (done.*c.Change)(hostile);
        EXPECT_TRUE(result.Done) << c.Verb;
        EXPECT_EQ(result.Refusal, "") << c.Verb;
        EXPECT_EQ(Arguments(folder), c.Arguments) << c.Verb;

        // This rewrites the script in the same folder, so the arguments of the successful call had
        // to be compared before.
        platform::TSystemctlServiceControl refusing(
            WriteSystemctl(folder, "on stdout", 1, "Failed to " + std::string(c.Verb) + " x: Access denied\\n"));
        const platform::TServiceCommandResult refused = (refusing.*c.Change)("x");
        EXPECT_FALSE(refused.Done) << c.Verb;
        // The refusal is the error stream's text without its line end; what went to standard
        // output stays out of it.
        EXPECT_EQ(refused.Refusal, "Failed to " + std::string(c.Verb) + " x: Access denied") << c.Verb;
    }
    TTempFolder folder;
    platform::TSystemctlServiceControl reload(WriteSystemctl(folder, "", 0));
    EXPECT_TRUE(reload.DaemonReload().Done);
    // Concerns no unit, so there is neither a name nor a "--".
    EXPECT_EQ(Arguments(folder), (std::vector<std::string>{"daemon-reload"}));

    // Refused without a word, or not run at all: still a refusal with a text.
    platform::TSystemctlServiceControl silent(WriteSystemctl(folder, "", 3));
    const std::string refusal = silent.Start("x").Refusal;
    EXPECT_NE(refusal.find("exit code 3"), std::string::npos) << refusal;
    platform::TSystemctlServiceControl missing((folder / "no-such-systemctl").string());
    const platform::TServiceCommandResult notRun = missing.Stop("x");
    EXPECT_FALSE(notRun.Done);
    EXPECT_NE(notRun.Refusal, "");
}

// A stand-in systemctl that prints the loaded units for list-units and the
// unit files for list-unit-files, failing the one named by `failing`.
fs::path WriteListingSystemctl(const TTempFolder &folder, const std::string &failing)
{
    const fs::path program = folder / "systemctl";
    // Calls are appended, not overwritten, because one listing runs the program twice and the test
    // compares both lines in order. The output has uneven spacing, a blank line, a unit that is
    // not found, a masked file and a service present in both lists, so that the reader of these
    // columns meets them all.
    std::ofstream(program)
        << "#!/bin/sh\n"
        << "printf '%s\\n' \"$*\" >> '" << (folder / "calls").string() << "'\n"
        << "[ \"$1\" = '" << failing << "' ] && { echo \"$1: Failed to connect to bus\" >&2; exit 1; }\n"
        << "case \"$1\" in\n"
        << "list-units) printf 'CvMonitorServer.service loaded active running Velto monitoring server\\n"
           "gone.service not-found inactive dead gone.service\\n"
           "  cron.service   loaded  inactive dead Regular background program processing daemon\\n\\n' ;;\n"
        << "list-unit-files) printf 'CvMonitorServer.service enabled enabled\\n"
           "CvExporter.service disabled enabled\\nmasked.service masked enabled\\n' ;;\n"
        << "esac\n";
    fs::permissions(program, fs::perms::owner_all);
    return program;
}

TEST(CvServiceStatus, TheUnitListHoldsLoadedUnitsAndInstalledFilesOnce)
{
    TTempFolder folder;
    platform::TSystemctlServiceControl control(WriteListingSystemctl(folder, "none"));
    std::vector<std::string> units = {"kept"};
    ASSERT_TRUE(control.ListUnits(units).Done);
    // The units are added after what the caller's vector already holds. gone.service drops out as
    // not found and masked.service as masked, the disabled CvExporter.service stays, and
    // CvMonitorServer.service, present in both lists, is entered once.
    EXPECT_EQ(units, (std::vector<std::string>{"kept", "CvMonitorServer.service", "cron.service",
                                               "CvExporter.service"}));
    EXPECT_EQ(ReadWholeFile(folder / "calls"),
              "list-units --type=service --all --no-legend --plain --full --no-pager\n"
              "list-unit-files --type=service --no-legend --full --no-pager\n");

    // When the second command fails, the first has already delivered units, yet the caller's
    // vector must be unchanged: nothing is added until both have succeeded.
    for (const char *failing : {"list-units", "list-unit-files"}) {
        TTempFolder other;
        platform::TSystemctlServiceControl failed(WriteListingSystemctl(other, failing));
        std::vector<std::string> unchanged = {"kept"};
        const platform::TServiceCommandResult result = failed.ListUnits(unchanged);
        EXPECT_FALSE(result.Done) << failing;
        EXPECT_EQ(result.Refusal, failing + std::string(": Failed to connect to bus")) << failing;
        EXPECT_EQ(unchanged, (std::vector<std::string>{"kept"})) << failing;
    }
}

TEST(CvServiceStatus, ASystemctlThatCannotRunOrFailsMeansTheManagerCannotBeAsked)
{
    TTempFolder folder;
    struct Case {
        const char *Name;
        std::string Program;
    };
    // The second program prints a loaded and active unit but exits with 1. Its output must not be
    // believed, so both cases end as no answer, then as 0 and as 1.
    for (const Case &c : {Case{"missing program", (folder / "no-such-systemctl").string()},
                          Case{"failing program",
                               WriteSystemctl(folder, "LoadState=loaded\\nActiveState=active\\n", 1)}}) {
        platform::TSystemctlServiceControl control(c.Program);
        EXPECT_EQ(control.QueryUnit("x.service"), std::nullopt) << c.Name;
        EXPECT_EQ(platform::ServiceGetStatus("", "x.service", control), 0) << c.Name;
        EXPECT_EQ(platform::GetServiceStatus("", "x.service", control), 1) << c.Name;
    }
}

bool OnPath(const std::string &program)
{
    const char *path = std::getenv("PATH");
    // An unset PATH is treated as an empty one, which yields no folders and so false.
    std::istringstream folders(path ? path : "");
    // Empty entries, which a shell would take as the current folder, are passed over.
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((fs::path(folder) / program).c_str(), X_OK) == 0)
            return true;
    return false;
}

// The real systemctl, for a unit no machine has. Without a running systemd
// (a container) the manager cannot be asked, which is a failure value too.
TEST(CvServiceStatus, RealManagerKnowsNoUnitOfAnImpossibleName)
{
    if (!OnPath("systemctl"))
        GTEST_SKIP() << "no systemctl";
    // The process id makes a clash with an installed unit still less likely.
    const std::string unit = "velto-no-such-unit-" + std::to_string(getpid()) + ".service";
    const std::int32_t status = platform::ServiceGetStatus("", unit);
    // This folder exists only where systemd is the running init system, so it tells which of the
    // two failure values to expect.
    if (fs::exists("/run/systemd/system")) {
        EXPECT_EQ(status, platform::ServiceDoesNotExist);
    } else {
        EXPECT_EQ(status, 0) << "systemd is not running here";
    }
    // Whichever branch applied, the failure must not look like stopped or running;
    // GetServiceStatus, by contrast, reports 1 for it.
    EXPECT_NE(status, 1);
    EXPECT_NE(status, 4);
    EXPECT_EQ(platform::GetServiceStatus("", unit), 1);
}

// What the program prints, without the line end.
std::string TrimmedOutputOf(const std::vector<std::string> &argv)
{
    platform::TChildProcess child(argv, {.Output = platform::TChildStream::Pipe, .Error = platform::TChildStream::Discard});
    std::string output;
    char buffer[256];
    // The pipe is emptied before the wait below: a child with more output than the pipe holds
    // would block on writing and never end. Reading stops at the end of the output or at an error.
    for (ssize_t got; (got = read(child.OutputPipe(), buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(got));
    child.WaitForEnd();
    // The cast matters because isspace is undefined for negative values, which a plain char above
    // 127 may become.
    while (!output.empty() && std::isspace(static_cast<unsigned char>(output.back())))
        output.pop_back();
    return output;
}

// Whether a running systemd answers here (not in a container without one).
bool SystemdAnswers()
{
    if (!OnPath("systemctl"))
        return false;
    // Judged by the printed word and not by the exit status, since systemctl exits with an error
    // for states such as "degraded", in which the manager does answer.
    const std::string state = TrimmedOutputOf({"systemctl", "is-system-running"});
    return !state.empty() && state != "offline" && state != "unknown";
}

TEST(CvServiceStatus, RealManagerListsItsJournalAndRefusesToStartAnImpossibleUnit)
{
    if (!SystemdAnswers())
        GTEST_SKIP() << "no running systemd answers here";
    // Built without a program path, so this one runs the machine's own systemctl.
    platform::TSystemctlServiceControl control;
    std::vector<std::string> units;
    ASSERT_TRUE(control.ListUnits(units).Done);
    // The journal service is part of systemd itself, which makes it a unit to expect wherever
    // systemd runs.
    EXPECT_NE(std::find(units.begin(), units.end(), "systemd-journald.service"), units.end());
    const std::string unit = "velto-no-such-unit-" + std::to_string(getpid()) + ".service";
    EXPECT_EQ(std::find(units.begin(), units.end(), unit), units.end());
    // Even with --no-block an unknown unit is refused at once, because no job can be queued for
    // it.
    const platform::TServiceCommandResult started = control.Start(unit);
    EXPECT_FALSE(started.Done);
    EXPECT_NE(started.Refusal, "");
}

} // namespace
