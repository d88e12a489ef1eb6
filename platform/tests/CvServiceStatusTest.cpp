#include "platform/uCvServiceStatus.h"
#include "platform/uSystemInformation.h"

#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::TUnitState;

// A service manager that knows the units it was given and records what it
// was asked; a unit it was not given means the manager cannot be asked.
class TFakeServiceControl : public platform::TServiceControl {
public:
    std::map<std::string, TUnitState> Units;
    std::vector<std::string> Asked;

    std::optional<TUnitState> QueryUnit(const std::string &unit) override
    {
        Asked.push_back(unit);
        const auto found = Units.find(unit);
        return found == Units.end() ? std::nullopt : std::optional<TUnitState>(found->second);
    }
};

TEST(CvServiceStatus, StatesOfTheServiceManagerAndTheirFailureValues)
{
    struct Case {
        const char *Name;
        std::optional<TUnitState> Unit;
        std::int32_t Status;        // ServiceGetStatus
        std::int32_t StoppedOnFail; // GetServiceStatus
    };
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
    };
    for (const Case &c : cases) {
        TFakeServiceControl control;
        if (c.Unit)
            control.Units["CvEmailDispatcher.service"] = *c.Unit;
        const std::string unit(platform::EmailDispatcherUnit);
        EXPECT_EQ(platform::ServiceGetStatus("", unit, control), c.Status) << c.Name;
        EXPECT_EQ(platform::GetServiceStatus("", unit, control), c.StoppedOnFail) << c.Name;
        EXPECT_EQ(control.Asked, (std::vector<std::string>{unit, unit})) << c.Name;
    }
    // Any failure value is told apart from the two states a caller names.
    EXPECT_NE(platform::ServiceDoesNotExist, 1);
    EXPECT_NE(platform::ServiceDoesNotExist, 4);
}

TEST(CvServiceStatus, OnlyThisMachinesManagerIsAsked)
{
    std::string upperHost = platform::GetComputerNetName();
    ASSERT_FALSE(upperHost.empty());
    std::transform(upperHost.begin(), upperHost.end(), upperHost.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    struct Case {
        std::string Machine;
        std::int32_t Status;
    };
    for (const Case &c : {Case{"", 4}, Case{upperHost, 4}, Case{"some-other-host.invalid", 0}}) {
        TFakeServiceControl control;
        control.Units["mail"] = TUnitState{"loaded", "active"};
        EXPECT_EQ(platform::ServiceGetStatus(c.Machine, "mail", control), c.Status) << c.Machine;
        EXPECT_EQ(control.Asked.size(), c.Status == 0 ? 0u : 1u) << c.Machine;
        EXPECT_EQ(platform::GetServiceStatus(c.Machine, "mail", control), c.Status == 0 ? 1 : 4) << c.Machine;
    }
}

TEST(CvServiceStatus, StateTexts)
{
    struct Case {
        std::int32_t State;
        const char *Text;
    };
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
    for (const Case &c : {Case{"LoadState=loaded\nActiveState=active\n", "loaded", "active"},
                          Case{"ActiveState=inactive\nLoadState=not-found", "not-found", "inactive"},
                          Case{"LoadState=loaded\r\nActiveState=failed\r\n", "loaded", "failed"},
                          Case{"Id=x.service\nLoadState=masked\nDescription=a=b\n", "masked", ""},
                          Case{"ActiveState=a=b\n", "", "a=b"},
                          Case{"LoadState\nActiveState active\n", "", ""},
                          Case{"", "", ""}}) {
        const TUnitState state = platform::ParseUnitProperties(c.Output);
        EXPECT_EQ(state.LoadState, c.Load) << c.Output;
        EXPECT_EQ(state.ActiveState, c.Active) << c.Output;
    }
}

// A stand-in systemctl program that records its arguments, one a line, and
// prints `output` with the given exit status.
fs::path WriteSystemctl(const TTempFolder &folder, const std::string &output, int status)
{
    const fs::path program = folder / "systemctl";
    std::ofstream(program) << "#!/bin/sh\n"
                           << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << (folder / "args").string()
                           << "'\nprintf '" << output << "'\nexit " << status << "\n";
    fs::permissions(program, fs::perms::owner_all);
    return program;
}

TEST(CvServiceStatus, SystemctlIsAskedWithTheUnitAsAnArgumentNeverAnOption)
{
    TTempFolder folder;
    platform::TSystemctlServiceControl control(WriteSystemctl(folder, "LoadState=loaded\\nActiveState=active\\n", 0));
    const std::string hostile = "-H evil.example; touch owned";
    const auto unit = control.QueryUnit(hostile);
    ASSERT_TRUE(unit.has_value());
    EXPECT_EQ(unit->LoadState, "loaded");
    EXPECT_EQ(unit->ActiveState, "active");
    std::ifstream args(folder / "args");
    std::vector<std::string> lines;
    for (std::string line; std::getline(args, line);)
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"show", "--property=LoadState,ActiveState", "--", hostile}));
}

TEST(CvServiceStatus, ASystemctlThatCannotRunOrFailsMeansTheManagerCannotBeAsked)
{
    TTempFolder folder;
    struct Case {
        const char *Name;
        std::string Program;
    };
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
    std::istringstream folders(path ? path : "");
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
    const std::string unit = "velto-no-such-unit-" + std::to_string(getpid()) + ".service";
    const std::int32_t status = platform::ServiceGetStatus("", unit);
    if (fs::exists("/run/systemd/system")) {
        EXPECT_EQ(status, platform::ServiceDoesNotExist);
    } else {
        EXPECT_EQ(status, 0) << "systemd is not running here";
    }
    EXPECT_NE(status, 1);
    EXPECT_NE(status, 4);
    EXPECT_EQ(platform::GetServiceStatus("", unit), 1);
}

} // namespace
