// Helvorn, the database upgrade's restart check: exit code 0 when no report
// program runs, 2 when one does (its report items are then deleted), 1 on
// any other failure.

#include "KroShare/uFbClient.h"
#include "platform/uProgramFolder.h"
#include "tools/upgradecheck/uRegisterData.h"
#include "tools/upgradecheck/uVeltoUpgrade.h"

#include <exception>
#include <iostream>
#include <string>

using namespace kroshare;

int main()
{
    RegisterUpgradeClasses();
    int exitCode = 1;
    try {
        TVeltoUpgrade upgrade(platform::CommandLineArguments());
        try {
            upgrade.Prepare();
            upgrade.CheckReports();
            upgrade.LogDetail("");
            upgrade.LogDetail("Restart checking complete.");
            upgrade.LogResult("OK - Restart checking complete");
            exitCode = 0;
        } catch (const std::exception &e) {
            upgrade.LogDetail("");
            upgrade.LogDetail(std::string("Upgrade failed: ") + e.what());
            upgrade.LogResult("Error - Upgrade step " + upgrade.Step() + " failed: " + e.what());
            // Without its files the caller learns the reason here only.
            std::cerr << e.what() << '\n';
            exitCode = upgrade.RestartRequested() ? 2 : 1;
        }
    } catch (const std::exception &e) {
        std::cerr << e.what() << '\n';
    }
    UnRegisterUpgradeClasses();
    return exitCode;
}
