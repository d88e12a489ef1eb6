#include "server/controllers/tests/R3300RegistryFixture.h"
#include "server/engine/tests/OwnSettings.h"
#include "server/state/uCommStatMgr.h"
#include "server/actions/uCvActionHeartbeat.h"
#include "server/actions/uCvActionParams.h"
#include "server/actions/uCvActionQueue.h"
#include "server/actions/uServerActions.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uFakeClock.h"
#include "testing/uLogCapture.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

using namespace server;

namespace {

// The actions read the program folder from the test's own settings.
class HeartbeatTest : protected OwnSettings, public R3300Registry {
protected:
    HeartbeatTest() : R3300Registry(FSettings)
    {
        FSettings.ProgramFolder = FFolder.Path().string() + "/";
        RegisterServerActions();
    }

    std::filesystem::path Inventory() const { return FFolder / "Emails/Interval/Sites.dat"; }

    // Queues the heartbeat on a queue of its own and waits until it has run.
    void Heartbeat()
    {
        TCvActionQueue queue(FServices);
        ASSERT_EQ(queue.TryAddActionToQueue("ACTION_HEARTBEAT", false, EncodeActnGetEventsParams(0, false)),
                  TQueueResult::Added);
        ASSERT_TRUE(WaitFor([&] { return queue.ActionCount() == 0; }));
    }

    // Runs the heartbeat, waiting until the inventory has been written anew.
    std::string WrittenInventory()
    {
        std::filesystem::remove(Inventory());
        Heartbeat();
        EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(Inventory()); }));
        return ReadWholeFile(Inventory());
    }

    TTempFolder FFolder;
    TFakeClock FClock{EncodeDateTime(2024, 7, 1, 10, 0, 0, 0)};
};

} // namespace

TEST_F(HeartbeatTest, WithoutControllersTheFileHoldsTheTwoMetaLines)
{
    EXPECT_EQ(WrittenInventory(), "[Meta]\r\nUpdated=2024-07-01 10:00:00\r\n");
}

TEST_F(HeartbeatTest, EachControllerNotDeletedIsListedWithItsConnectionAndStatistics)
{
    const int socket = AddSocket("10.0.0.5");
    const int comPort = Stored<TConnectionInfoComPort>([](TConnectionInfoComPort &info) {
        info.SetPort(3);
        info.SetBaudRate(9600);
        info.SetEnabled(false);
    });
    const auto add = [](const std::string &name, int connection, bool enabled, bool deleted) {
        return Stored<TCvR3300>([&](TCvR3300 &r3300) {
            r3300.SetSiteName(name);
            r3300.SetConnectionInfoID(connection);
            r3300.SetHardwareVersion("H2");
            r3300.SetSoftwareVersion("S7");
            r3300.SetConnectionEnabled(enabled);
            r3300.SetDeleted(deleted);
        });
    };
    const int north = add("Nörd\r\n[Site_1]", socket, true, false);
    const int south = add("South", comPort, false, false);
    add("Gone", socket, true, true);
    const int lone = add("Lone", 0, true, false);
    Stored<TSiteCommStats>([&](TSiteCommStats &stats) {
        stats.SetSiteCommStatsID(north);
        stats.SetR3300ID(north);
        stats.SetLastReset(EncodeDateTime(2024, 6, 30, 8, 9, 10, 0));
        stats.SetLastSuccessfulCon(EncodeDate(2024, 6, 30));
        stats.SetCountModbusError(2);
        stats.SetCountConnTimeout(3);
        stats.SetCountModBusReads(400);
    });

    const std::string n = std::to_string(north), s = std::to_string(south), l = std::to_string(lone);
    EXPECT_EQ(WrittenInventory(), "[Meta]\r\n"
                                  "Updated=2024-07-01 10:00:00\r\n"
                                  "\r\n"
                                  "[Site_" + n + "]\r\n"
                                  "Sitename=N\xF6rd[Site_1]\r\n"
                                  "R3300.R3300ID=" + n + "\r\n"
                                  "Hardware=H2\r\n"
                                  "Software=S7\r\n"
                                  "R3300.ConnectionEnabled=true\r\n"
                                  "R3300.Deleted=false\r\n"
                                  "ConnectionInfo.Type=SOCKET\r\n"
                                  "ConnectionInfo.Enabled=true\r\n"
                                  "SocketInfo.Host=10.0.0.5\r\n"
                                  "SocketInfo.Port=10001\r\n"
                                  "CommStat.LastReset=2024-06-30 08:09:10\r\n"
                                  "CommStat.LastTimeout=1899-12-30\r\n"
                                  "CommStat.LastSuccessfulCon=2024-06-30\r\n"
                                  "CommStat.CountModbusError=2\r\n"
                                  "CommStat.CountConnectionTimeout=3\r\n"
                                  "CommStat.CountModbusReads=400\r\n"
                                  "\r\n"
                                  "[Site_" + s + "]\r\n"
                                  "Sitename=South\r\n"
                                  "R3300.R3300ID=" + s + "\r\n"
                                  "Hardware=H2\r\n"
                                  "Software=S7\r\n"
                                  "R3300.ConnectionEnabled=false\r\n"
                                  "R3300.Deleted=false\r\n"
                                  "ConnectionInfo.Type=COMPORT\r\n"
                                  "ConnectionInfo.Enabled=false\r\n"
                                  "ComPortInfo.Port=3\r\n"
                                  "ComPortInfo.Baud=9600\r\n"
                                  "\r\n"
                                  "[Site_" + l + "]\r\n"
                                  "Sitename=Lone\r\n"
                                  "R3300.R3300ID=" + l + "\r\n"
                                  "Hardware=H2\r\n"
                                  "Software=S7\r\n"
                                  "R3300.ConnectionEnabled=true\r\n"
                                  "R3300.Deleted=false\r\n");
}

// The e-mail dispatcher may read the file at any moment: the new inventory
// replaces the old one whole, never deleted first or written in place.
TEST_F(HeartbeatTest, TheNewInventoryReplacesTheOldOneWhole)
{
    std::filesystem::create_directories(Inventory().parent_path());
    WriteWholeFile(Inventory(), "the last heartbeat's inventory");
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, Inventory().parent_path().c_str(),
                                  IN_CREATE | IN_MODIFY | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM),
              0);
    Heartbeat();
    ASSERT_TRUE(WaitFor([&] { return ReadWholeFile(Inventory()).starts_with("[Meta]\r\n"); }));

    bool replaced = false;
    alignas(inotify_event) char buffer[16384];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char *at = buffer; at < buffer + n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(at);
            const std::string name = event->len ? event->name : "";
            if (name == "Sites.dat") {
                EXPECT_EQ(event->mask & (IN_MODIFY | IN_DELETE | IN_CREATE), 0u) << std::hex << event->mask;
                replaced = replaced || (event->mask & IN_MOVED_TO);
            }
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    EXPECT_TRUE(replaced);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Inventory().parent_path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(HeartbeatTest, AFailedWriteIsLoggedAndNeverReachesTheQueue)
{
    std::filesystem::create_directories(Inventory()); // a folder where the file belongs
    TLogCapture log;
    Heartbeat();
    EXPECT_TRUE(WaitFor([] {
        return !TLogCapture::Containing("[TCvActionHeartbeat.DoTryAction:WriteSiteLogToFile]Exception:").empty();
    }));
    EXPECT_TRUE(TLogCapture::Containing("Critical:").empty());
}

TEST_F(HeartbeatTest, TheDataSetsTheUrgencyAndEmptyDataIsRefused)
{
    const struct {
        std::string Data;
        bool Accepted;
        int Priority;
    } cases[] = {{"5,-1", true, 10}, {"5,0", true, 20}, {"0,1", true, 10}, {"", false, 0}};
    for (const auto &c : cases) {
        TCvActionHeartbeat action(FServices);
        EXPECT_EQ(action.AcceptDataPacket(c.Data), c.Accepted) << c.Data;
        if (c.Accepted) {
            EXPECT_EQ(action.GetPriority(), c.Priority) << c.Data;
        }
    }
    EXPECT_EQ(ErrorOf([&] { TCvActionHeartbeat(FServices).AcceptDataPacket("5"); }).rfind("EActionParamDecode: ", 0),
              0u);
    EXPECT_TRUE(std::filesystem::is_directory(FFolder / "Emails/Interval")) << "made with the action";
}
