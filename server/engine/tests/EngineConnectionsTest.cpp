/*
 * Checks the engine's connection calls: saving settings, switching communication on and off, and
 * reading versions, clock and strings from simulated controllers. A change of settings is followed
 * from the stored record to the registry, the connection pools and the messages on the bus.
 * IMLEVENT messages go out for a saved record, MLEVENT ones where the caller asks for them or the
 * call sends them by itself. Plain field changes are expected to reload the registry and announce
 * nothing. Where a connection comes up in the background the tests wait for it; elsewhere the
 * result must be there when the call returns.
 */
#include "server/engine/tests/EngineSitesFixture.h"

#include "KroShare/uKroClock.h"
#include "model/inputs/uDeviceInput.h"
#include "model/topology/uR3300MBString.h"
#include "server/controllers/r3300/uR3300Procedures.h"
#include "testing/uLogCapture.h"
#include "testing/uR3302Simulator.h"

#include <atomic>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

using namespace std::chrono_literals;

// Every reading of the clock finds it a second later, so that a wait on the
// clock ends at once.
class TSteppingClock final : public IKroClock {
public:
    // Installed for as long as the object lives. The destructor sets null and not the clock that
    // was there before, so two of these must not overlap.
    TSteppingClock() { SetKroClock(this); }
    ~TSteppingClock() override { SetKroClock(nullptr); }
    // A copy would take the clock away from the original when it is destroyed.
    TSteppingClock(const TSteppingClock &) = delete;
    TSteppingClock &operator=(const TSteppingClock &) = delete;

    std::chrono::system_clock::time_point Current() const override
    {
        // The first reading lies 50 years of 365 days after the epoch, in December 2019, and the
        // next is one second later. A wait of 3 s on this clock is therefore over after a few
        // readings.
        return std::chrono::system_clock::time_point(FTicks.fetch_add(1) * 1s) + 24h * 365 * 50;
    }

private:
    // Mutable because reading the clock is const yet moves it on; atomic so that threads reading
    // at the same time get different seconds.
    mutable std::atomic<long long> FTicks{0};
};

// Puts name and key together as the bus texts have them: MLEVENT_CIUPDATED with key 7 becomes
// "MLEVENT_CIUPDATED:7".
std::vector<std::string> Expected(std::initializer_list<std::pair<const char *, int>> messages)
{
    std::vector<std::string> texts;
    for (const auto &[name, key] : messages)
        texts.push_back(std::string(name) + ":" + std::to_string(key));
    return texts;
}

// Beginnings of message names, used to pick the settings messages out of whatever else is on the
// bus. The third is needed because the other two do not cover MLEVENT_ALLCIUPDATED.
const std::vector<std::string> SettingsMessages = {"IMLEVENT_CI", "MLEVENT_CI", "MLEVENT_ALLCI"};

} // namespace

TEST_F(EngineSites, SaveConnectionInfosAnnouncesEachInternallyAndAllOnce)
{
    std::vector<int> links;
    for (int i = 0; i < 3; ++i)
        links.push_back(StoreSettings(false));
    // Just the first settings belong to a controller, so one connection check is expected below
    // although three records are saved.
    const int key = StoreR3300("On the first", links[0]);
    TConnectionInfoes list;
    for (const int link : links)
        list.InsertItem(Loaded<TConnectionInfo>(link));

    // The flag is the enabled state given to the entries, which were stored switched off. In
    // SaveConnectionInfo the flag in the same place asks for the MLEVENT message instead.
    FEngine.Connections().SaveConnectionInfos(list, true);
    for (const int link : links)
        EXPECT_TRUE(Loaded<TConnectionInfo>(link)->GetEnabled());
    EXPECT_EQ(Messages(SettingsMessages), Expected({{"IMLEVENT_CIUPDATED", links[0]},
                                                    {"IMLEVENT_CIUPDATED", links[1]},
                                                    {"IMLEVENT_CIUPDATED", links[2]},
                                                    {"MLEVENT_ALLCIUPDATED", 0}}));
    EXPECT_EQ(TRecordedActions::Taken(), std::vector<std::string>{"ACTION_CHECK_CONNECTIONS:" + std::to_string(key)});
}

// A save the database refuses reaches the caller, logged at error level;
// SaveConnectionInfos still tries every entry and announces them all.
TEST_F(EngineSites, FailedSettingsSavesReachTheCaller)
{
    std::vector<int> links;
    for (int i = 0; i < 3; ++i)
        links.push_back(StoreSettings(false));
    const int key = StoreR3300("Locked", links[1]);
    const TLogCapture log;
    {
        // While this lock lives the database refuses to write the middle record, though it can
        // still be read. Having it in the middle shows that the entries before and after it are
        // both saved.
        const TRowLock lock(&TConnectionInfo::StaticClass(), links[1]);
        const std::unique_ptr<TConnectionInfo> single = Loaded<TConnectionInfo>(links[1]);
        EXPECT_NE(ErrorOf([&] { FEngine.Connections().SaveConnectionInfo(single.get(), true); }), "no error");
        EXPECT_NE(ErrorOf([&] { FEngine.Connections().EnableConnection(key, true); }), "no error");

        TConnectionInfoes list;
        for (const int link : links)
            list.InsertItem(Loaded<TConnectionInfo>(link));
        // Drops what the calls above may have sent, so that the comparison covers the list save
        // alone.
        FBus.Clear();
        const std::string error = ErrorOf([&] { FEngine.Connections().SaveConnectionInfos(list, true); });
        EXPECT_TRUE(error.starts_with("EVeltoServerEngine: Unable to save connection settings " +
                                      std::to_string(links[1]) + ": "))
            << error;
        // The refused entry has no message of its own, but the closing message for all still goes
        // out.
        EXPECT_EQ(Messages(SettingsMessages), Expected({{"IMLEVENT_CIUPDATED", links[0]},
                                                        {"IMLEVENT_CIUPDATED", links[2]},
                                                        {"MLEVENT_ALLCIUPDATED", 0}}));
    }
    EXPECT_TRUE(Loaded<TConnectionInfo>(links[0])->GetEnabled());
    EXPECT_FALSE(Loaded<TConnectionInfo>(links[1])->GetEnabled());
    EXPECT_TRUE(Loaded<TConnectionInfo>(links[2])->GetEnabled());
    const auto errors = log.Containing("[SaveConnectionInfo]Exception:");
    // One line for each failed attempt: the single save, the switch through the controller and the
    // entry in the list.
    ASSERT_EQ(errors.size(), 3u);
    for (const TLogCapture::TLine &line : errors)
        EXPECT_EQ(line.Level, kltError);

    // An unknown controller is no failure.
    EXPECT_EQ(ErrorOf([&] { FEngine.Connections().EnableConnection(999, false); }), "no error");
}

// Switching off an R3300's settings closes its pooled connection and asks
// for a communication check; the settings are announced.
TEST_F(EngineSites, DisablingAnR3300ClosesItsPooledConnection)
{
    const int link = StoreSettings();
    const int key = StoreR3300("Pooled", link);
    std::shared_ptr<TCvModBConnection> connection;
    {
        const TCvR3300ConnectionLease lease(Pool(), key);
        ASSERT_TRUE(lease->WaitForActive(5000));
        // Kept beyond the lease, so that the test can see this very connection closed later and
        // not a newer one from the pool.
        connection = lease.Connection();
    }
    // Giving the lease back does not close the connection; the pool keeps it open.
    EXPECT_TRUE(FEngine.Connections().GetConnectionStatus(key));

    const std::unique_ptr<TConnectionInfo> settings = Loaded<TConnectionInfo>(link);
    settings->SetEnabled(false);
    FEngine.Connections().SaveConnectionInfo(settings.get(), true);
    EXPECT_FALSE(connection->GetConnected());
    EXPECT_FALSE(Registry().IsCommsEnabled(key));
    EXPECT_EQ(Messages(SettingsMessages), Expected({{"IMLEVENT_CIUPDATED", link}, {"MLEVENT_CIUPDATED", link}}));
    EXPECT_EQ(TRecordedActions::Taken(), std::vector<std::string>{"ACTION_CHECK_CONNECTIONS:" + std::to_string(key)});

    // Switched on again through the controller.
    FBus.Clear();
    FEngine.Connections().EnableConnection(key, true);
    EXPECT_TRUE(Loaded<TConnectionInfo>(link)->GetEnabled());
    EXPECT_TRUE(Registry().IsCommsEnabled(key));
    EXPECT_EQ(Messages(SettingsMessages), Expected({{"IMLEVENT_CIUPDATED", link}, {"MLEVENT_CIUPDATED", link}}));
    // Switching on only starts the connection, which comes up in the background, hence the wait.
    EXPECT_TRUE(WaitFor([&] { return FEngine.Connections().GetConnectionStatus(key); }));

    // Closed, it is opened again on request, at once.
    {
        const TCvR3300ConnectionLease lease(Pool(), key);
        lease->Close();
    }
    EXPECT_FALSE(FEngine.Connections().GetConnectionStatus(key));
    // Here nothing is waited for: the connection must be up when the call returns.
    FEngine.Connections().OpenConnection(key);
    EXPECT_TRUE(FEngine.Connections().GetConnectionStatus(key));
}

// An R3302: its site name read through its pool, and switching it off ends
// the pool's connection.
TEST_F(EngineSites, DisablingAnR3302EndsItsConnection)
{
    TR3302Simulator simulator;
    const int link = Stored<TConnectionInfoSocket>([&](TConnectionInfoSocket &info) {
        info.SetHost(simulator.Address());
        info.SetPort(simulator.Port(TR3302Listener::Http));
        info.SetEnabled(true);
        info.SetMonitorType(2);
        info.SetTimeOut(5000);
    });
    const int key = StoreR3300("Web", link, Gateway, 2);
    EXPECT_EQ(FEngine.Sites().GetSiteNameFromHardware(key), "North Substation");
    // A weak pointer, because a shared one would keep the connection alive and the test could
    // never see the pool let go of it.
    std::weak_ptr<TR3302Connection> pooled = FServices.R3302Pool().GetConnection(key);
    ASSERT_FALSE(pooled.expired());

    FEngine.Connections().EnableConnection(key, false);
    EXPECT_TRUE(pooled.expired());
    EXPECT_FALSE(Loaded<TConnectionInfo>(link)->GetEnabled());

    // The settings must be on again before the pool is asked for a second connection, which then
    // tests the other way of switching off, by saving the settings.
    Change<TConnectionInfo>(link, [](TConnectionInfo &info) { info.SetEnabled(true); });
    pooled = FServices.R3302Pool().GetConnection(key);
    const std::unique_ptr<TConnectionInfo> settings = Loaded<TConnectionInfo>(link);
    settings->SetEnabled(false);
    // Without the request to announce, the connection is ended all the same.
    FEngine.Connections().SaveConnectionInfo(settings.get(), false);
    EXPECT_TRUE(pooled.expired());
}

TEST_F(EngineSites, R3302SettingsAndPlainSavesAnnounceAsAsked)
{
    const std::unique_ptr<TConnectionInfoSocket> settings = Settings(false, 2);
    FEngine.Connections().SaveR3302ConnectionInfo(settings.get(), false);
    // New settings have no key until the first save has given them one.
    const int link = settings->GetConnectionInfoID();
    FEngine.Connections().SaveR3302ConnectionInfo(settings.get(), true);
    FEngine.Connections().SaveR3302ConnectionInfo(nullptr, true);
    // The flag decides about the MLEVENT message alone; the internal one is sent by both saves.
    // The call with null adds no message and throws nothing.
    EXPECT_EQ(Messages(SettingsMessages), Expected({{"IMLEVENT_CIUPDATED", link},
                                                    {"IMLEVENT_CIUPDATED", link},
                                                    {"MLEVENT_CIUPDATED", link}}));
    FBus.Clear();
    settings->SetHost("10.1.1.1");
    // Stores the record and skips the announcements, the internal one included.
    FEngine.Connections().SaveConnectionInfoWithoutProcessing(*settings);
    FEngine.Connections().SaveConnectionInfo(nullptr, true);
    EXPECT_EQ(Loaded<TConnectionInfoSocket>(link)->GetHost(), "10.1.1.1");
    EXPECT_TRUE(Messages(SettingsMessages).empty());
}

// The test connection is one of its own, made only while the pool has the
// controller connected; its pause before each attempt goes by the clock.
TEST_F(EngineSites, R3300ConnectedTestsOnAConnectionOfItsOwn)
{
    const int off = StoreR3300("Off", StoreSettings(false));
    EXPECT_FALSE(FEngine.Connections().R3300Connected(off));
    // With the settings off, the answer is given without a connection attempt.
    EXPECT_EQ(FSimulator.Connections(), 0);

    const int key = StoreR3300("On", StoreSettings());
    Registry().Load();
    ASSERT_TRUE(WaitFor([&] { return Pool().SiteIsConnected(key); }));
    // The simulator counts a connection once it has taken it up.
    ASSERT_TRUE(WaitFor([&] { return FSimulator.Connections() == 1; }));
    // Installed once the pool's connection is up, so that the stepping time covers the tested call
    // and not the waits before it.
    const TSteppingClock clock;
    // The steady clock is independent of the installed one and measures the time that really
    // passes.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(FEngine.Connections().R3300Connected(key));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "the 3 s pause went by the installed clock";
    // The pool's connection and the one made for the test, which must not have displaced it.
    EXPECT_TRUE(WaitFor([&] { return FSimulator.Connections() == 2; }));
    EXPECT_TRUE(Pool().SiteIsConnected(key));
}

TEST_F(EngineSites, VersionsAreSavedOnlyWhenTheyChange)
{
    const int key = StoreR3300("Versions", StoreSettings(false));
    Change<TCvR3300>(key, [](TCvR3300 &r3300) {
        r3300.SetSoftwareVersion("v5.4.2");
        r3300.SetHardwareVersion("v3.0.0");
    });
    // Both versions equal the stored ones, so nothing is saved; the third entry makes no
    // difference.
    FEngine.Connections().UpdateSiteVersionInfo(key, {"v5.4.2", "v3.0.0", "0"});
    FEngine.Connections().UpdateSiteVersionInfo(0, {"v1", "v1"});
    EXPECT_TRUE(Messages().empty());
    // A change in one of the two is enough for a save, and it brings one pair of messages.
    FEngine.Connections().UpdateSiteVersionInfo(key, {"v5.4.2", "v3.1.0"});
    EXPECT_EQ(Loaded<TCvR3300>(key)->GetHardwareVersion(), "v3.1.0");
    EXPECT_EQ(Loaded<TCvR3300>(key)->GetSoftwareVersion(), "v5.4.2");
    EXPECT_EQ(Messages(), Expected({{"IMLEVENT_R3300UPDATED", key}, {"MLEVENT_R3300UPDATED", key}}));

    FBus.Clear();
    FEngine.Connections().UpdateR3300VersionInfo(999);
    EXPECT_TRUE(Messages().empty());
}

// Each is saved, the registry read again, and nothing announced.
TEST_F(EngineSites, ControllerFlagsAndFields)
{
    const int key = StoreR3300("Flags", StoreSettings(false));
    const int deleted = StoreR3300("Deleted", StoreSettings(false));
    Change<TCvR3300>(deleted, [](TCvR3300 &r3300) { r3300.SetDeleted(true); });
    EXPECT_FALSE(Registry().IsConfigUpdating(key));
    // Taken as the starting point: the three changes that follow must each reload the registry,
    // which gives the + 3 below.
    const int loads = Registry().LoadCount();

    FEngine.Connections().SetConfigUpdating(key, true);
    EXPECT_TRUE(FEngine.Connections().IsR3300Updating(key));
    EXPECT_TRUE(Registry().IsConfigUpdating(key));
    FEngine.Connections().SetTimeZone(key, "Europe/Berlin");
    // The two flags end up in different fields: support for the alarm web socket, and the monitor
    // subtype, which is 1 when set and 0 when not.
    FEngine.Connections().SetSupportedFeatures(key, true, true);
    const std::unique_ptr<TCvR3300> stored = Loaded<TCvR3300>(key);
    EXPECT_EQ(stored->GetTimeZone(), "Europe/Berlin");
    EXPECT_TRUE(stored->GetSupportsAlarmWebSocket());
    EXPECT_EQ(stored->GetMonitorSubType(), 1);
    EXPECT_EQ(Registry().LoadCount(), loads + 3);
    FEngine.Connections().SetSupportedFeatures(key, false, false);
    EXPECT_EQ(Loaded<TCvR3300>(key)->GetMonitorSubType(), 0);

    FEngine.Connections().SetR3300ConfigUpdatingFlag(key, false);
    EXPECT_FALSE(FEngine.Connections().IsR3300Updating(key));
    // A controller marked as deleted is left unchanged, and no error is raised.
    FEngine.Connections().SetR3300ConfigUpdatingFlag(deleted, true);
    EXPECT_FALSE(Loaded<TCvR3300>(deleted)->GetConfigUpdating());
    EXPECT_FALSE(FEngine.Connections().IsR3300Updating(999));
    EXPECT_EQ(Messages(), std::vector<std::string>()) << "nothing announced";
}

TEST_F(EngineSites, ClockOfTheR3300)
{
    // 31 December 2025 14:30:45.
    FSimulator.SetHoldingRegisters(Gateway, R3300_HOLDING_CLOCK, {0x1E2D, 0x000E, 0x0B1E, 0x007D});
    const int key = StoreR3300("Clock", StoreSettings());
    const TDateTime later = EncodeDateTime(2026, 1, 2, 3, 4, 5, 0);
    // Returns the time the controller showed before it was set; the new time is seen by the read
    // that follows.
    EXPECT_EQ(FEngine.Connections().SetR3300DateTime(key, later), EncodeDateTime(2025, 12, 31, 14, 30, 45, 0));
    EXPECT_EQ(FEngine.Connections().GetDateTimeFromR3300(key), later);

    const TLogCapture log;
    // An unknown controller is an error here, in contrast to EnableConnection, and it is logged
    // once.
    EXPECT_NE(ErrorOf([&] { FEngine.Connections().SetR3300DateTime(999, later); }), "no error");
    EXPECT_EQ(log.Containing("Exception in method TVeltoServerEngine.SetR3300DateTime. Exception:\"").size(), 1u);
}

// The inputs of a new controller's strings: the device-input store answers
// them once the work has committed, and the versions read on the way stay.
TEST_F(EngineSites, CreatedDeviceInputsReachTheStore)
{
    FSimulator.SetStringConfig(Gateway, 1, 1, 4, TR3300Simulator::TTransducer{0, 1});
    const int key = StoreR3300("New", StoreSettings());
    // Set beforehand so that the check further down can show that creating the inputs clears it.
    Change<TCvR3300>(key, [](TCvR3300 &r3300) { r3300.SetConfigUpdating(true); });
    TR3300MBStringList strings;
    // The strings are read from the simulator, which was given one string of four blocks.
    TR3300Procedures::GetConfiguredStrings(FEngine.Services(), key, strings);
    ASSERT_EQ(strings.Count(), 1);

    FEngine.Connections().CreateDeviceInputs(key, strings, true);
    TDeviceInputs inputs;
    FEngine.DeviceInputs().GetDeviceInputsForMBString(key, 1, inputs);
    EXPECT_EQ(inputs.Count(), 4 + 2) << "four blocks, the string voltage and current";
    const std::unique_ptr<TCvR3300> stored = Loaded<TCvR3300>(key);
    // These versions come from the controller during the call. A later save from a copy loaded
    // before that would put the old ones back.
    EXPECT_EQ(stored->GetSoftwareVersion(), "v5.4.2");
    EXPECT_EQ(stored->GetHardwareVersion(), "v3.0.0");
    EXPECT_FALSE(stored->GetConfigUpdating());
    EXPECT_TRUE(stored->GetReadingStatusEnabled());
    // One call announces the controller twice, in two pairs of an internal and an outward message.
    EXPECT_EQ(Messages(), Expected({{"IMLEVENT_R3300UPDATED", key},
                                    {"MLEVENT_R3300UPDATED", key},
                                    {"IMLEVENT_R3300UPDATED", key},
                                    {"MLEVENT_R3300UPDATED", key}}));
}
