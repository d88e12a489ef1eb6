#include "client/settings/tests/SettingsWorld.h"

#include "model/sites/uSiteLog.h"

// The world as every Systems view test finds it.
TEST_F(SettingsWorld, StoresThreeDisabledSystemsWithTheirRecords)
{
    TCvServerModule calls = ServerCalls();
    const struct {
        int R3300;
        int Link;
        const char *Name;
        int MonitorType;
        int Site;
    } systems[] = {{North(), NorthLink(), "North", 1, Seed().NorthSite},
                   {West(), WestLink(), "West", 1, Seed().WestSite},
                   {South(), SouthLink(), "South", 2, Seed().SouthSite}};
    for (const auto &system : systems) {
        SCOPED_TRACE(system.Name);
        const std::unique_ptr<TCvR3300> r3300 = calls.GetR3300(system.R3300);
        ASSERT_NE(r3300, nullptr);
        EXPECT_EQ(r3300->GetSiteName(), system.Name);
        EXPECT_EQ(r3300->GetMonitorType(), system.MonitorType);
        EXPECT_EQ(r3300->GetConnectionInfoID(), system.Link);
        const std::unique_ptr<TConnectionInfo> link = calls.GetConnectionInfo(system.Link);
        ASSERT_NE(link, nullptr);
        EXPECT_FALSE(link->GetEnabled());
        const std::unique_ptr<TSiteInfo> site = calls.GetSiteInfoForR3300(system.R3300);
        ASSERT_NE(site, nullptr);
        EXPECT_EQ(site->GetSiteInfoID(), system.Site);
        EXPECT_EQ(site->GetUserDefined1(), std::string("REF-") + system.Name);
    }
    const std::unique_ptr<TConnectionInfo> west = calls.GetConnectionInfo(WestLink());
    const auto &port = dynamic_cast<const TConnectionInfoComPort &>(*west);
    EXPECT_EQ(port.GetPort(), settings::WestComPort);
    EXPECT_EQ(port.GetBaudRate(), settings::WestBaudRate);

    TSiteLogs logs;
    calls.GetSiteLogs(North(), TDateTime(Seed().LogDay.Value - 1), TDateTime(Seed().LogDay.Value + 5), logs);
    ASSERT_EQ(logs.Count(), 3);
}

// What a test changes is back for the next: records, site log, controllers.
TEST_F(SettingsWorld, TearDownPutsBackWhatATestChanged)
{
    {
        TCvServerModule calls = ServerCalls();
        std::unique_ptr<TConnectionInfo> link = calls.GetConnectionInfo(WestLink());
        {
            TItemUpdate bracket(*link);
            link->SetEnabled(true);
            link->SetRetries(5);
        }
        calls.SaveConnectionInfo(*link);
        auto bundle = TR3300AndConnection::Create();
        bundle->EndUpdate();
        bundle->SetR3300(calls.GetR3300(North()));
        bundle->SetConnectionInfo(calls.GetConnectionInfo(NorthLink()));
        bundle->SetSiteInfo(calls.GetSiteInfoForR3300(North()));
        {
            TItemUpdate bracket(*bundle->GetSiteInfo());
            bundle->GetSiteInfo()->SetDescription("Changed");
        }
        int result = 0;
        calls.UpdateSite(*bundle, result);
        calls.DeleteSiteLog(Seed().NorthLogs.at(1));
        NorthSimulator().SetSiteName(settings::Slave, "Changed");
        WestSimulator().SetClock(settings::Slave, "2020-01-01 00:00:00");
        SouthSimulator().SetSystemInfo("Changed", "9.9.9");
    }
    LogInAs(User());
    TearDown();
    SetUp();

    TCvServerModule calls = ServerCalls();
    const std::unique_ptr<TConnectionInfo> link = calls.GetConnectionInfo(WestLink());
    EXPECT_FALSE(link->GetEnabled());
    EXPECT_EQ(link->GetRetries(), 0);
    EXPECT_EQ(calls.GetSiteInfoForR3300(North())->GetDescription(), "North battery room");
    TSiteLogs logs;
    calls.GetSiteLogs(North(), TDateTime(Seed().LogDay.Value - 1), TDateTime(Seed().LogDay.Value + 5), logs);
    ASSERT_EQ(logs.Count(), 3);
    EXPECT_EQ(Seed().NorthLogs.size(), 3U);
    for (const int key : Seed().NorthLogs)
        EXPECT_NE(logs.GetItemByPrimaryKey(key), nullptr);
    EXPECT_EQ(NorthSimulator().SiteName(settings::Slave), "North");
    EXPECT_EQ(WestSimulator().Clock(settings::Slave), settings::SimulatorClock);
}
