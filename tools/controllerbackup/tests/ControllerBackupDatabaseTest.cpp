#include "testing/uMaintenanceDatabase.h"
#include "tools/controllerbackup/tests/ControllerBackupFixture.h"

#include "testing/uR3302Simulator.h"

#include <gtest/gtest.h>


namespace {

// The database's R3302 sites, read with the account of the credentials store.
class ControllerBackupDatabase : public TControllerBackupFixture<MaintenanceDatabase> {
protected:
    ControllerBackupDatabase()
    {
        StoreDatabaseAccount(Params().User, Params().Password);
        Setting("Database", "Name", Params().Database);
    }
};

// Enabled R3302 sites are backed up from the database's addresses; a site
// whose connection is off, or of another monitor type, is not asked.
TEST_F(ControllerBackupDatabase, EnabledR3302SitesOfTheDatabaseAreBackedUp)
{
    TR3302Simulator controller;
    controller.SetSystemInfo("Depot From Database", "2.4.1");
    const int http = controller.Port(TR3302Listener::Http);
    StoreMonitor("Depot", false, 2, true, controller.Address(), http);
    StoreMonitor("Switched off", false, 2, false, controller.Address(), 443);
    StoreMonitor("An R3300", false, 1, true, controller.Address(), 443);
    const auto backup = Start();
    RunAt(*backup, EncodeDateTime(2024, 3, 15, 22, 0, 1, 0), 1);

    EXPECT_TRUE(Exists("Depot From Database initial.bak"));
    EXPECT_TRUE(Exists("Depot From Database 3-2024.bak"));
    for (const TR3302SimRequest &request : controller.Requests())
        EXPECT_EQ(request.Listener, TR3302Listener::Http) << request.Target;
    EXPECT_EQ(controller.Requests("GET", R3302SimPath::Backup).size(), 2u);
}

} // namespace
