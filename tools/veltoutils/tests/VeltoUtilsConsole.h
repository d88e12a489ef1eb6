#pragma once

#include "KroShare/uFbClient.h"
#include "KroShare/uIniFile.h"
#include "KroShare/uVeltoSecurity.h"
#include "testing/uReportProgramRun.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace kroshare;

// What one run of the console printed and how it ended.
struct TConsoleRun {
    int ExitCode = -1;
    std::string Output;
    std::vector<std::string> Lines;

    // The lines after the first one equal to `header`, up to "Complete".
    std::vector<std::string> After(const std::string &header) const
    {
        std::vector<std::string> lines;
        bool in = false;
        for (const std::string &line : Lines) {
            if (in && line == "Complete")
                break;
            if (in)
                lines.push_back(line);
            in = in || line == header;
        }
        return lines;
    }
};

// The base folder a console runs from (VELTO_HOME): a credentials store
// under a machine key of its own and CvMonitorServer.ini naming the
// database. The console runs as a child process in the en_GB locale.
class TConsoleHome {
public:
    TConsoleHome() = default;
    explicit TConsoleHome(const TFbConnectionParams &database)
    {
        StoreCredentials(database.User, database.Password);
        TIniFile settings(FHome.File("CvMonitorServer.ini"));
        settings.WriteString("SERVER", "DATABASE", database.Database);
    }

    void StoreCredentials(const std::string &user, const std::string &password) const
    {
        // The store is written under the machine key the console gets.
        const char *previous = std::getenv("VELTO_MACHINE_KEY");
        const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
        ::setenv("VELTO_MACHINE_KEY", MachineKey().c_str(), 1);
        TVeltoSecurity store(FHome.File("security.dat"));
        store.WriteData(VeltoSecuritySlot::DatabaseUser, user);
        store.WriteData(VeltoSecuritySlot::DatabasePassword, password);
        store.SaveToFile();
        if (saved)
            ::setenv("VELTO_MACHINE_KEY", saved->c_str(), 1);
        else
            ::unsetenv("VELTO_MACHINE_KEY");
    }

    TConsoleRun Run(const std::vector<std::string> &arguments) const
    {
        const TReportProgramResult result =
            RunReportProgram(VELTOUTILS_PROGRAM, arguments,
                             {"VELTO_HOME=" + FHome.Path().string(), "VELTO_MACHINE_KEY=" + MachineKey(),
                              "LC_ALL=en_GB.UTF-8", "LANG=en_GB.UTF-8"},
                             FHome.Path());
        EXPECT_FALSE(result.TimedOut);
        EXPECT_EQ(result.StandardError, "");
        TConsoleRun run{result.ExitCode, result.StandardOutput, {}};
        std::istringstream lines(result.StandardOutput);
        for (std::string line; std::getline(lines, line);)
            run.Lines.push_back(line);
        return run;
    }

    std::string MachineKey() const { return FKeyFolder.File("machine.key"); }
    const TTempFolder &Folder() const { return FHome; }

private:
    TTempFolder FHome;
    TTempFolder FKeyFolder;
};
