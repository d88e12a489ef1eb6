#include "server/scheduler/tests/ScheduleDatabase.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"
#include "server/scheduler/uCvScheduleMonitorTimeSync.h"
#include "testing/uLogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kroshare;
using namespace server;

using namespace std::chrono_literals;

namespace {

class ScheduleTimeSyncTest : public ScheduleDatabase {
protected:
    ScheduleTimeSyncTest() : ScheduleDatabase(EncodeDateTime(2024, 7, 1, 10, 0, 0, 0)) {}

    static void Prepare(TCvScheduleItem &schedule)
    {
        schedule.SetSeconds(60);
        schedule.SetExecuteInThread(true);
        schedule.SetEnabled(true);
    }
};

} // namespace

// One R3300 with communication a minute, in registry order, wrapping round:
// an R3302 and an R3300 whose communication is off are passed over.
TEST_F(ScheduleTimeSyncTest, TheR3300sTakeTurnsInRegistryOrder)
{
    const int a = AddController("A", true);
    AddController("B", true, 2);
    AddController("C", false);
    const int d = AddController("D", true);
    TCvScheduleMonitorTimeSync schedule(Services(), "GMT Standard Time", FQueued.Queue());
    Prepare(schedule);
    PassTime(FClock, schedule, 4min, 10s);
    const std::string at = "ACTION_TIME_SYNC:";
    EXPECT_EQ(FQueued.Texts(), (std::vector<std::string>{at + std::to_string(a) + ",-1", at + std::to_string(d) + ",-1",
                                                         at + std::to_string(a) + ",-1",
                                                         at + std::to_string(d) + ",-1"}));
    EXPECT_FALSE(FQueued.Actions().front().AllowDuplicates);
}

TEST_F(ScheduleTimeSyncTest, WithoutAnR3300ToReachNothingIsQueued)
{
    AddController("B", true, 2);
    AddController("C", false);
    TCvScheduleMonitorTimeSync schedule(Services(), "GMT Standard Time", FQueued.Queue());
    Prepare(schedule);
    PassTime(FClock, schedule, 3min, 10s);
    EXPECT_TRUE(FQueued.Texts().empty());
}

// A controller without a zone gets the default one, its zone sync off,
// stored and in the registry; a controller with a zone keeps it.
TEST_F(ScheduleTimeSyncTest, ControllersWithoutAZoneGetTheDefaultOne)
{
    const int without = AddController("Without", true, 1, [](TCvR3300 &r3300) { r3300.SetTimeZoneSyncEnabled(true); });
    const int with = AddController("With", true, 2, [](TCvR3300 &r3300) {
        r3300.SetTimeZone("Europe/Paris");
        r3300.SetTimeZoneSyncEnabled(true);
    });
    TCvScheduleMonitorTimeSync schedule(Services(), "W. Europe Standard Time", FQueued.Queue());

    const std::unique_ptr<TCvR3300> stored = StoredR3300(without);
    EXPECT_EQ(stored->GetTimeZone(), "W. Europe Standard Time");
    EXPECT_FALSE(stored->GetTimeZoneSyncEnabled());
    EXPECT_EQ(stored->GetSiteName(), "Without");
    EXPECT_EQ(StoredR3300(with)->GetTimeZone(), "Europe/Paris");
    EXPECT_TRUE(StoredR3300(with)->GetTimeZoneSyncEnabled());

    auto inRegistry = TCvR3300::Create();
    ASSERT_TRUE(Services().Controllers().FindByR3300ID(without, *inRegistry));
    EXPECT_EQ(inRegistry->GetTimeZone(), "W. Europe Standard Time");
    EXPECT_FALSE(inRegistry->GetTimeZoneSyncEnabled());
}

// A controller whose save fails keeps no zone, stored or in the registry;
// the others get theirs.
TEST_F(ScheduleTimeSyncTest, AControllerThatCannotBeSavedKeepsNoZone)
{
    const int refused = AddController("Refused", true);
    const int saved = AddController("Saved", true);
    {
        TKroItemAccessLock access;
        const std::string table = access->ClassNameToTable(&TCvR3300::StaticClass());
        access->ExecSQLUpdate("CREATE EXCEPTION E_REFUSED 'refused'");
        access->ExecSQLUpdate("CREATE TRIGGER T_REFUSED FOR " + table +
                              " BEFORE UPDATE AS BEGIN IF (NEW.PKEY = " + std::to_string(refused) +
                              ") THEN EXCEPTION E_REFUSED; END");
    }
    TLogCapture log;
    TCvScheduleMonitorTimeSync schedule(Services(), "GMT Standard Time", FQueued.Queue());
    EXPECT_EQ(StoredR3300(refused)->GetTimeZone(), "");
    EXPECT_EQ(StoredR3300(saved)->GetTimeZone(), "GMT Standard Time");
    auto inRegistry = TCvR3300::Create();
    ASSERT_TRUE(Services().Controllers().FindByR3300ID(refused, *inRegistry));
    EXPECT_EQ(inRegistry->GetTimeZone(), "");
    const auto failed = TLogCapture::Containing("[TCvScheduleMonitorTimeSync.Create]");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed.front().Level, kltException);
}
