/*
 * Saves, renames, deletes and wipes controllers through the engine and checks each effect where it
 * must show: in the database, the controller registry, the bus messages and the requests the
 * simulated device received. Most tests store settings first and a controller on them second,
 * since the controller needs the settings' key, then edit a bundle and hand it to the engine. With
 * enabled settings a save asks the device for its name, so the simulator is prepared beforehand;
 * disabled settings keep the device out of the test. FBus.Clear() marks where the compared
 * messages begin.
 */
#include "server/engine/tests/EngineSitesFixture.h"

#include "model/inputs/uDeviceInput.h"
#include "model/topology/uMonoblockStringGroup.h"
#include "model/topology/uR3300MBString.h"
#include "server/controllers/r3300/uR3300Procedures.h"
#include "testing/uLogCapture.h"

using namespace model;
using namespace server;

namespace {

// The messages of controllers and settings, in order.
const std::vector<std::string> SiteMessages = {"IMLEVENT_R3300", "MLEVENT_R3300", "IMLEVENT_CI", "MLEVENT_CI"};

// Gives the text form in which the bus recorder lists messages: {"MLEVENT_CIDELETED", 7} becomes
// "MLEVENT_CIDELETED:7". The comparison is between vectors, so the order of the messages is tested
// too.
std::vector<std::string> Expected(std::initializer_list<std::pair<const char *, int>> messages)
{
    std::vector<std::string> texts;
    for (const auto &[name, key] : messages)
        texts.push_back(std::string(name) + ":" + std::to_string(key));
    return texts;
}

} // namespace

// A new controller takes the name its device reports; each refusal comes
// before anything is written.
TEST_F(EngineSites, NewControllerTakesTheDeviceNameOrIsRefused)
{
    // Exists for its name alone, which the third case meets in other letters.
    const int existing = StoreR3300("Beta", StoreSettings(false));
    (void)existing;
    // The accepted name comes last because its save adds rows. An empty device name is treated as
    // no device found, and that message quotes the typed name instead.
    const struct {
        const char *Device;
        const char *Error;
    } cases[] = {
        {"NO SITE NAME", "EVeltoServerEngine: \"NO SITE NAME\" cannot be used as the System Name. Check Configuration"},
        {"", "EVeltoServerEngine: No device found for given connection parameters. System=Typed"},
        {"bETA", "EVeltoServerEngine: There is already another device with a System Name the same as this."},
        {"Alpha", "no error"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Device);
        FSimulator.SetSiteName(Gateway, c.Device);
        // Taken anew each round, so the checks below look at the change made by this save and not
        // at totals.
        const int r3300s = Count(&TCvR3300::StaticClass());
        const int settings = Count(&TConnectionInfo::StaticClass());
        const int sites = Count(&TSiteInfo::StaticClass());
        FBus.Clear();
        const std::unique_ptr<TR3300AndConnection> bundle = NewBundle("Typed", Settings());
        // With false the save leaves out the site build, which later tests request with true.
        EXPECT_EQ(ErrorOf([&] { FEngine.Sites().SaveR3300(*bundle, false); }), c.Error);
        const bool saved = std::string(c.Error) == "no error";
        EXPECT_EQ(Count(&TCvR3300::StaticClass()), r3300s + (saved ? 1 : 0));
        EXPECT_EQ(Count(&TConnectionInfo::StaticClass()), settings + (saved ? 1 : 0));
        EXPECT_EQ(Count(&TSiteInfo::StaticClass()), sites + (saved ? 1 : 0));
        // A refused bundle was not stored, so there are no records to load by key.
        if (!saved) {
            EXPECT_TRUE(Messages(SiteMessages).empty());
            continue;
        }
        // The save writes the new keys back into the caller's bundle; they are read from there
        // after it returns.
        const int key = bundle->GetR3300()->GetR3300ID();
        const int link = bundle->GetConnectionInfo()->GetConnectionInfoID();
        // The bundle said "Typed": for a new controller the device's name wins over the
        // operator's.
        EXPECT_EQ(Loaded<TCvR3300>(key)->GetSiteName(), "Alpha");
        EXPECT_EQ(Loaded<TCvR3300>(key)->GetConnectionInfoID(), link);
        EXPECT_EQ(Loaded<TSiteInfo>(bundle->GetSiteInfo()->GetSiteInfoID())->GetR3300ID(), key);
        // Settings come before the controller that refers to them, and both IMLEVENT_ messages
        // precede both MLEVENT_ ones.
        EXPECT_EQ(Messages(SiteMessages), Expected({{"IMLEVENT_CIUPDATED", link},
                                                    {"IMLEVENT_R3300UPDATED", key},
                                                    {"MLEVENT_CIUPDATED", link},
                                                    {"MLEVENT_R3300UPDATED", key}}));
        // The registry followed.
        EXPECT_EQ(FEngine.Sites().GetSitename(key), "Alpha");
    }
}

// The parameters are checked together, before the device is contacted: the three errors arrive in
// one message, one per line, and the simulator sees no request.
TEST_F(EngineSites, InvalidConnectionParametersAreListed)
{
    std::unique_ptr<TConnectionInfoSocket> settings = Settings();
    {
        // The inner block ends this update before the settings move into the bundle.
        TItemUpdate bracket(*settings);
        settings->SetRetries(0);
        // One above the upper limit of 5000; the 0 retries are one below the lower limit of 1.
        settings->SetTimeOut(5001);
        settings->SetHost("");
    }
    const std::unique_ptr<TR3300AndConnection> bundle = NewBundle("Typed", std::move(settings));
    EXPECT_EQ(ErrorOf([&] { FEngine.Sites().SaveR3300(*bundle, false); }),
              "EVeltoServerEngine: Unable to save system due to invalid connection parameters. "
              "Invalid value for Retries field. Range is 1 to 3.\r\n"
              "Invalid value for Timeout field. Range is 1000ms to 5000ms.\r\n"
              "Invalid Host IPAddress.");
    EXPECT_EQ(Count(&TCvR3300::StaticClass()), 0);
    EXPECT_TRUE(FSimulator.Requests().empty());
}

// A stored controller renamed by the operator must still be the device it
// was: the same name in other letters passes, another name does not.
TEST_F(EngineSites, StoredControllerMustKeepItsDeviceName)
{
    const int link = StoreSettings();
    const int key = StoreR3300("Gamma", link);
    // The operator types "GAMMA" both times. "Delta" differs and the stored "Gamma" stays; "gamma"
    // matches apart from case and is stored as the device spells it. The refused case runs first,
    // while the original name is still in place.
    const struct {
        const char *Device;
        const char *Error;
        const char *Stored;
    } cases[] = {
        {"Delta",
         "Exception: System name is different.\r\nYou are either attempting to connect to a different system or "
         "there is has been an unauthorised site name change.",
         "Gamma"},
        {"gamma", "no error", "gamma"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Device);
        FSimulator.SetSiteName(Gateway, c.Device);
        // Loaded afresh each round, so edits of the refused attempt don't carry over.
        const std::unique_ptr<TR3300AndConnection> bundle = StoredBundle(key);
        bundle->GetR3300()->SetSiteName("GAMMA");
        EXPECT_EQ(ErrorOf([&] { FEngine.Sites().SaveR3300(*bundle, false); }), c.Error);
        EXPECT_EQ(Loaded<TCvR3300>(key)->GetSiteName(), c.Stored);
    }
}

// Without communication nothing is asked of the device, and a controller
// on a gateway writes no settings of its own.
TEST_F(EngineSites, SavesWithoutTheDevice)
{
    // Disabled settings mean no device is asked, so the typed name is stored as it is.
    const std::unique_ptr<TR3300AndConnection> disabled = NewBundle("Offline", Settings(false));
    FEngine.Sites().SaveR3300(*disabled, false);
    EXPECT_EQ(Loaded<TCvR3300>(disabled->GetR3300()->GetR3300ID())->GetSiteName(), "Offline");
    EXPECT_EQ(Loaded<TCvR3300>(disabled->GetR3300()->GetR3300ID())->GetModBusAddress(), Gateway);

    const int link = disabled->GetConnectionInfo()->GetConnectionInfoID();
    // Address 5 instead of the gateway's 247, on the same settings record, makes this a slave.
    const int slave = StoreR3300("Slave", link, 5);
    const std::unique_ptr<TR3300AndConnection> bundle = StoredBundle(slave);
    bundle->GetR3300()->SetChargingRegime(3);
    {
        TItemUpdate bracket(*bundle->GetConnectionInfo());
        // An edit the save must ignore, since the record belongs to the gateway too. The cast
        // holds because StoreSettings writes socket settings.
        static_cast<TConnectionInfoSocket *>(bundle->GetConnectionInfo())->SetHost("10.0.0.9");
    }
    const int settings = Count(&TConnectionInfo::StaticClass());
    FEngine.Sites().SaveR3300(*bundle, false);
    // An unchanged count rules out a new record, and the unchanged host below rules out an
    // overwritten one.
    EXPECT_EQ(Count(&TConnectionInfo::StaticClass()), settings);
    EXPECT_EQ(Loaded<TConnectionInfoSocket>(link)->GetHost(), "127.0.0.1");
    // The slave's own field did change, so the save ran and passed over the settings on purpose.
    EXPECT_EQ(Loaded<TCvR3300>(slave)->GetChargingRegime(), 3);
    EXPECT_TRUE(FSimulator.Requests().empty());
}

// The settings a controller leaves go only once its save has succeeded: a
// refused save leaves it on settings that still exist.
TEST_F(EngineSites, OldSettingsGoOnlyAfterASuccessfulSave)
{
    const int oldLink = StoreSettings();
    const int key = StoreR3300("Gamma", oldLink);
    const int otherLink = StoreSettings();
    // The device answers neither "Gamma" nor "Renamed", so the save is refused after the bundle
    // has already been pointed at other settings.
    FSimulator.SetSiteName(Gateway, "Other");
    std::unique_ptr<TR3300AndConnection> bundle = StoredBundle(key);
    bundle->SetConnectionInfo(Loaded<TConnectionInfo>(otherLink));
    bundle->GetR3300()->SetConnectionInfoID(otherLink);
    bundle->GetR3300()->SetSiteName("Renamed");
    // The first 35 characters are exactly the text compared here; the longer explanation after it
    // is left out.
    EXPECT_EQ(ErrorOf([&] { FEngine.Sites().SaveR3300(*bundle, false); }).substr(0, 35),
              "Exception: System name is different");
    EXPECT_EQ(Loaded<TCvR3300>(key)->GetConnectionInfoID(), oldLink);
    EXPECT_TRUE(SettingsStored(oldLink));

    FSimulator.SetSiteName(Gateway, "Renamed");
    FBus.Clear();
    // The refused bundle still carries its edits, so the second attempt starts from the stored
    // state.
    bundle = StoredBundle(key);
    // These settings have not been stored yet, so the save creates a record with a new key instead
    // of reusing otherLink.
    bundle->SetConnectionInfo(Settings());
    bundle->GetR3300()->SetSiteName("Renamed");
    FEngine.Sites().SaveR3300(*bundle, false);
    const int newLink = bundle->GetConnectionInfo()->GetConnectionInfoID();
    EXPECT_NE(newLink, oldLink);
    EXPECT_EQ(Loaded<TCvR3300>(key)->GetConnectionInfoID(), newLink);
    EXPECT_FALSE(SettingsStored(oldLink));
    // The deletion is announced last, after the controller has moved to the new record. On this
    // path it is sent as MLEVENT_ only.
    EXPECT_EQ(Messages(SiteMessages), Expected({{"IMLEVENT_CIUPDATED", newLink},
                                                {"IMLEVENT_R3300UPDATED", key},
                                                {"MLEVENT_CIUPDATED", newLink},
                                                {"MLEVENT_R3300UPDATED", key},
                                                {"MLEVENT_CIDELETED", oldLink}}));
}

// A slave and its gateway share one settings record: moving the slave to
// another gateway, or giving a gateway new settings, leaves the record for
// the controller still on it.
TEST_F(EngineSites, SharedSettingsStayWhileAControllerUsesThem)
{
    // Two records, three controllers: First and Slave share one, Second has the other to itself.
    const int first = StoreSettings(false);
    const int second = StoreSettings(false);
    const int firstGateway = StoreR3300("First", first);
    const int slave = StoreR3300("Slave", first, 5);
    const int secondGateway = StoreR3300("Second", second);

    const std::unique_ptr<TR3300AndConnection> moved = StoredBundle(slave);
    // Only the key changes; the bundle still holds the first settings object. For a slave the key
    // decides where it goes.
    moved->GetR3300()->SetConnectionInfoID(second);
    FEngine.Sites().SaveR3300(*moved, false);
    EXPECT_EQ(Loaded<TCvR3300>(slave)->GetConnectionInfoID(), second);
    // First still uses this record, so the slave's departure must not delete it.
    EXPECT_TRUE(SettingsStored(first));

    FBus.Clear();
    // By now the slave has moved onto Second's old record. Giving Second new settings must leave
    // that record for the slave.
    const std::unique_ptr<TR3300AndConnection> renewed = StoredBundle(secondGateway);
    renewed->SetConnectionInfo(Settings(false));
    FEngine.Sites().UpdateSite(*renewed);
    EXPECT_NE(Loaded<TCvR3300>(secondGateway)->GetConnectionInfoID(), second);
    EXPECT_TRUE(SettingsStored(second));
    // Both prefixes are checked, because a deletion can be announced under either.
    EXPECT_TRUE(Messages({"IMLEVENT_CIDELETED", "MLEVENT_CIDELETED"}).empty());

    // Settings nobody uses any more do go.
    const std::unique_ptr<TR3300AndConnection> left = StoredBundle(firstGateway);
    // With the slave gone, First was the last user of this record, so replacing it deletes the
    // row.
    left->SetConnectionInfo(Settings(false));
    FEngine.Sites().SaveR3300(*left, false);
    EXPECT_FALSE(SettingsStored(first));
}

// UpdateSite stores the new settings, relinks the controller and removes the record nobody uses
// any more, just as SaveR3300 does, but it announces the change differently.
TEST_F(EngineSites, UpdateSiteDeletesTheSettingsItLeaves)
{
    const int oldLink = StoreSettings(false);
    const int key = StoreR3300("Gamma", oldLink);
    const std::unique_ptr<TR3300AndConnection> bundle = StoredBundle(key);
    bundle->SetConnectionInfo(Settings(false));
    // The controller still names the old record while the bundle carries an unsaved one; the
    // update must store the new settings and link the controller to them.
    bundle->GetR3300()->SetConnectionInfoID(oldLink);
    FEngine.Sites().UpdateSite(*bundle);
    const int newLink = bundle->GetConnectionInfo()->GetConnectionInfoID();
    EXPECT_EQ(Loaded<TCvR3300>(key)->GetConnectionInfoID(), newLink);
    EXPECT_FALSE(SettingsStored(oldLink));
    // The updates go out as IMLEVENT_ only, whereas the deletion is sent under both prefixes.
    // SaveR3300 does it the other way round.
    EXPECT_EQ(Messages(SiteMessages), Expected({{"IMLEVENT_CIUPDATED", newLink},
                                                {"IMLEVENT_R3300UPDATED", key},
                                                {"IMLEVENT_CIDELETED", oldLink},
                                                {"MLEVENT_CIDELETED", oldLink}}));
}

// A delete that is refused must change nothing: neither record is flagged and no message goes out.
// The slave depends on the gateway's settings, so the gateway can't go first.
TEST_F(EngineSites, DeleteRefusesUnknownControllersAndGatewaysWithSlaves)
{
    const int link = StoreSettings(false);
    const int gateway = StoreR3300("Gateway", link);
    StoreR3300("Slave", link, 5);
    EXPECT_EQ(ErrorOf([&] { FEngine.Sites().DeleteR3300(999); }),
              "EVeltoServerEngine: Cannot Delete. R3300 not found (ID=999");
    EXPECT_EQ(ErrorOf([&] { FEngine.Sites().DeleteR3300(gateway); }),
              "EVeltoServerEngine: You cannot delete this system, because it is a gateway for slave systems.\r\n"
              "Delete the slave system first.");
    // A delete sets a flag and keeps the row, so a deleted record can still be loaded and asked.
    EXPECT_FALSE(Loaded<TCvR3300>(gateway)->GetDeleted());
    EXPECT_FALSE(SettingsDeleted(link));
    EXPECT_TRUE(Messages(SiteMessages).empty());
}

// A slave goes alone: its gateway keeps its settings, the registry's copy of
// them and its pooled connection. Then the gateway goes with its settings.
TEST_F(EngineSites, DeletingASlaveLeavesItsGatewayConnected)
{
    const int link = StoreSettings();
    const int gateway = StoreR3300("Gateway", link);
    const int slave = StoreR3300("Slave", link, 5);
    // A weak pointer watches the connection without keeping it alive, so it can tell later whether
    // the pool has let go of it.
    std::weak_ptr<TCvModBConnection> pooled;
    {
        // The inner block returns the lease before the delete, so that no lease of the test itself
        // holds the connection.
        const TCvR3300ConnectionLease lease(Pool(), gateway);
        ASSERT_TRUE(lease->WaitForActive(5000));
        pooled = lease.Connection();
    }

    FEngine.Sites().DeleteR3300(slave);
    EXPECT_TRUE(Loaded<TCvR3300>(slave)->GetDeleted());
    EXPECT_FALSE(SettingsDeleted(link));
    // No message about settings here, since the gateway still uses them.
    EXPECT_EQ(Messages(SiteMessages), Expected({{"IMLEVENT_R3300DELETED", slave}, {"MLEVENT_R3300DELETED", slave}}));
    EXPECT_TRUE(Registry().IsCommsEnabled(gateway));
    EXPECT_FALSE(Registry().R3300Exists(slave));
    Pool().ReclaimConnections(); // frees what a delete marked
    {
        const TCvR3300ConnectionLease lease(Pool(), gateway);
        // If the delete had dropped the connection, lock() would give null and the new lease would
        // hold a different one.
        EXPECT_EQ(lease.Connection(), pooled.lock());
    }

    FBus.Clear();
    // Allowed now, although the slave's row still exists: a slave flagged as deleted no longer
    // blocks its gateway.
    FEngine.Sites().DeleteR3300(gateway);
    EXPECT_TRUE(Loaded<TCvR3300>(gateway)->GetDeleted());
    EXPECT_TRUE(SettingsDeleted(link));
    // The controller goes first and its settings follow, each under both prefixes.
    EXPECT_EQ(Messages(SiteMessages), Expected({{"IMLEVENT_R3300DELETED", gateway},
                                                {"MLEVENT_R3300DELETED", gateway},
                                                {"IMLEVENT_CIDELETED", link},
                                                {"MLEVENT_CIDELETED", link}}));
    EXPECT_FALSE(Registry().R3300Exists(gateway));
    Pool().ReclaimConnections();
    // Polled instead of checked once, as the connection may end a little after the reclaim call
    // returns.
    EXPECT_TRUE(WaitFor([&] { return pooled.expired(); }));
}

// A failed addition's three records go for good, through the catalogue's
// tables; other controllers' rows stay, and so does a site record tied to
// no controller when the addition failed before anything was saved.
TEST_F(EngineSites, WipeRemovesTheRowsOfAFailedAddition)
{
    const int otherLink = StoreSettings(false);
    const int other = StoreR3300("Other", otherLink);
    // Stands in for rows without a controller. A wipe that matched on an unset controller key
    // would take this one too.
    const int unattached = Stored<TSiteInfo>([](TSiteInfo &site) { site.SetDescription("tied to none"); });
    const std::unique_ptr<TR3300AndConnection> unsaved = NewBundle("Never saved", Settings(false));
    // This bundle was never saved, so its controller has no stored key; the wipe must find nothing
    // to remove.
    FEngine.Sites().WipeR3300(unsaved.get());
    EXPECT_TRUE(Exists(&TSiteInfo::StaticClass(), unattached));

    const std::unique_ptr<TR3300AndConnection> bundle = NewBundle("Half added", Settings(false));
    FEngine.Sites().SaveR3300(*bundle, false);
    const int key = bundle->GetR3300()->GetR3300ID();
    const int link = bundle->GetConnectionInfo()->GetConnectionInfoID();
    // One socket record for "Other" and one for the new controller. Settings are checked by their
    // socket class as well as by TConnectionInfo, so a row left behind under either class would
    // show.
    ASSERT_EQ(Count(&TConnectionInfoSocket::StaticClass()), 2);

    // Starts after the first wipe, so the two completion lines counted at the end are those of the
    // saved bundle and of the null one.
    const TLogCapture log;
    FEngine.Sites().WipeR3300(bundle.get());
    // Unlike a delete, which only flags the record, a wipe removes the row.
    EXPECT_FALSE(Exists(&TCvR3300::StaticClass(), key));
    EXPECT_FALSE(SettingsStored(link));
    EXPECT_EQ(Count(&TConnectionInfoSocket::StaticClass()), 1);
    EXPECT_EQ(Count(&TSiteInfo::StaticClass()), 1);
    EXPECT_TRUE(Exists(&TSiteInfo::StaticClass(), unattached));
    EXPECT_TRUE(Exists(&TCvR3300::StaticClass(), other));
    EXPECT_TRUE(SettingsStored(otherLink));
    EXPECT_EQ(log.Containing("[ADD SITE]Removing site:Half added. ID:" + std::to_string(key)).size(), 1u);

    // Null is accepted: the call logs its completion and removes nothing.
    FEngine.Sites().WipeR3300(nullptr);
    EXPECT_EQ(log.Containing("[ADD SITE]Completed removing site").size(), 2u);
    EXPECT_TRUE(Exists(&TSiteInfo::StaticClass(), unattached));
}

// Reads names and connection details from the registry. Names cover each controller, while entries
// and flags cover only the connections of the requested kind, so an index into names does not fit
// the other two lists.
TEST_F(EngineSites, SiteNamesAndConnectionsOfTheRegistry)
{
    const int socket = StoreSettings(true, 1, 10001);
    const int disabled = StoreSettings(false, 2, 443);
    const int serial = Stored<TConnectionInfoComPort>([](TConnectionInfoComPort &info) {
        info.SetPort(3);
        info.SetEnabled(true);
        info.SetMonitorType(1);
    });
    const int first = StoreR3300("North", socket);
    StoreR3300("South", disabled, Gateway, 2);
    StoreR3300("East", serial);

    std::vector<std::string> names, entries;
    std::vector<int> flags;
    FEngine.Sites().GetSitenames(names, entries, flags);
    EXPECT_EQ(names, (std::vector<std::string>{"North", "South", "East"}));
    // Each socket entry is "host=port", and the flag at the same index tells whether it is
    // enabled. The serial controller "East" has a name but no entry.
    EXPECT_EQ(entries, (std::vector<std::string>{"127.0.0.1=10001", "127.0.0.1=443"}));
    EXPECT_EQ(flags, (std::vector<int>{1, 0}));
    // Emptied so that the second call's results stand alone.
    names.clear();
    entries.clear();
    flags.clear();
    FEngine.Sites().GetSitenamesAndSerialPorts(names, entries, flags);
    EXPECT_EQ(names.size(), 3u);
    // For serial connections the entry is just the port number; the two socket controllers are
    // left out.
    EXPECT_EQ(entries, std::vector<std::string>{"3"});
    EXPECT_EQ(flags, std::vector<int>{1});

    // Names match whatever their case, in line with the refusal of "bETA" beside "Beta".
    EXPECT_TRUE(FEngine.Sites().SitenameExists("sOUTH"));
    EXPECT_FALSE(FEngine.Sites().SitenameExists("West"));
    EXPECT_EQ(FEngine.Sites().GetSitename(first), "North");
    // An unknown key gives a fixed text, not an error.
    EXPECT_EQ(FEngine.Sites().GetSitename(999), "Unknown system");
}

// The name goes to the device through the procedures, then into the
// database and the registry.
TEST_F(EngineSites, SiteNameWrittenToTheDevice)
{
    FSimulator.SetSiteName(Gateway, "Before");
    const int key = StoreR3300("Before", StoreSettings());
    // The device reports its configuration saved.
    FSimulator.SetReadSequence(Gateway, TR3300Simulator::TBank::Holding, R3300_HOLDING_SAVE_CONFIG, {1});
    // Surrounding blanks are trimmed before the write, so the device, the database and the
    // registry all end up with "Renamed".
    FEngine.Sites().UpdateSiteNameOnHardware(key, "  Renamed ");
    EXPECT_EQ(FSimulator.SiteName(Gateway), "Renamed");
    EXPECT_EQ(Loaded<TCvR3300>(key)->GetSiteName(), "Renamed");
    EXPECT_EQ(FEngine.Sites().GetSitename(key), "Renamed");
    EXPECT_EQ(Messages(SiteMessages), Expected({{"IMLEVENT_R3300UPDATED", key}, {"MLEVENT_R3300UPDATED", key}}));

    FBus.Clear();
    EXPECT_EQ(ErrorOf([&] { FEngine.Sites().UpdateSiteNameOnHardware(999, "Any"); }),
              "EVeltoServerEngine: No R3300 found for R3300 ID 999");
    // A name of 33 characters is refused. The checks below show that the device and the database
    // keep the old name and that no message goes out.
    EXPECT_EQ(ErrorOf([&] { FEngine.Sites().UpdateSiteNameOnHardware(key, std::string(33, 'x')); }),
              "EVeltoServerEngine: Unable to change system name for R3300 ID " + std::to_string(key));
    EXPECT_EQ(FSimulator.SiteName(Gateway), "Renamed");
    EXPECT_EQ(Loaded<TCvR3300>(key)->GetSiteName(), "Renamed");
    EXPECT_TRUE(Messages(SiteMessages).empty());
}

// GetSiteNameFromHardware only reads. UpdateSitenameFromMonitor also stores the name and announces
// it, and it returns an empty string for a deleted or unknown controller where the other calls
// raise an error.
TEST_F(EngineSites, SiteNameReadFromTheDevice)
{
    const int link = StoreSettings();
    const int key = StoreR3300("Stored", link);
    const int deleted = StoreR3300("Gone", link, 3);
    // Flagged as deleted but still present, so the call below has to check the flag and not just
    // whether a row exists.
    Change<TCvR3300>(deleted, [](TCvR3300 &r3300) { r3300.SetDeleted(true); });
    FSimulator.SetSiteName(Gateway, "On the device");

    EXPECT_EQ(FEngine.Sites().GetSiteNameFromHardware(key), "On the device");
    EXPECT_EQ(FEngine.Sites().UpdateSitenameFromMonitor(deleted), "");
    EXPECT_EQ(FEngine.Sites().UpdateSitenameFromMonitor(999), "");
    // Neither the plain read nor the two skipped updates announced anything.
    EXPECT_TRUE(Messages(SiteMessages).empty());

    EXPECT_EQ(FEngine.Sites().UpdateSitenameFromMonitor(key), "On the device");
    EXPECT_EQ(Loaded<TCvR3300>(key)->GetSiteName(), "On the device");
    // The settings are announced along with the controller, unlike a rename through
    // UpdateSiteNameOnHardware, which announces the controller alone.
    EXPECT_EQ(Messages(SiteMessages), Expected({{"IMLEVENT_CIUPDATED", link},
                                                {"IMLEVENT_R3300UPDATED", key},
                                                {"MLEVENT_CIUPDATED", link},
                                                {"MLEVENT_R3300UPDATED", key}}));
    // From here the device stays silent and the read must fail, not return the stored name. The
    // settings' single retry and 1000 ms timeouts keep the wait short.
    FSimulator.Script({.Count = -1, .Silence = true});
    EXPECT_NE(ErrorOf([&] { FEngine.Sites().GetSiteNameFromHardware(key); }), "no error");
}

namespace {

// String 1 with blocks 1 to 4, a current and a temperature transducer;
// string 2 with blocks 5 to 8 and neither.
void ConfigureStrings(TR3300Simulator &simulator, int slave)
{
    simulator.SetStringConfig(slave, 1, 1, 4, TR3300Simulator::TTransducer{0, 1}, TR3300Simulator::TTransducer{0, 2});
    simulator.SetStringConfig(slave, 2, 5, 8);
}

} // namespace

// The add-site workflow: the new controller saved with its configuration
// flag, then the inputs of each configured string, its versions, and the
// flag cleared; the device-input store answers the new inputs at once.
TEST_F(EngineSites, AddSiteSequence)
{
    FSimulator.SetSiteName(Gateway, "Added");
    // Placed in the device, not in the bundle, to show that the save reads the charging regime
    // from there.
    FSimulator.SetHoldingRegisters(Gateway, R3300_HOLDING_CHARGING_REGIME, {4});
    ConfigureStrings(FSimulator, Gateway);

    const std::unique_ptr<TR3300AndConnection> bundle = NewBundle("Added", Settings());
    // A wrong address on purpose: the save replaces 9 with the gateway's 247.
    bundle->GetR3300()->SetModBusAddress(9);
    FEngine.Sites().SaveNewR3300(*bundle);
    const int key = bundle->GetR3300()->GetR3300ID();
    const int link = bundle->GetConnectionInfo()->GetConnectionInfoID();
    const std::unique_ptr<TCvR3300> saved = Loaded<TCvR3300>(key);
    // SaveNewR3300 leaves this flag set, and the caller clears it after the remaining steps.
    EXPECT_TRUE(saved->GetConfigUpdating());
    EXPECT_EQ(saved->GetModBusAddress(), Gateway);
    EXPECT_EQ(saved->GetChargingRegime(), 4);
    EXPECT_EQ(saved->GetConnectionInfoID(), link);
    EXPECT_EQ(Loaded<TSiteInfo>(bundle->GetSiteInfo()->GetSiteInfoID())->GetR3300ID(), key);
    // No MLEVENT_ messages at this stage, in contrast to SaveR3300.
    EXPECT_EQ(Messages(SiteMessages), Expected({{"IMLEVENT_CIUPDATED", link}, {"IMLEVENT_R3300UPDATED", key}}));
    EXPECT_TRUE(WaitFor([&] { return Pool().SiteIsConnected(key); })) << "the pool made its connection";

    TR3300MBStringList strings;
    // The strings are read over the new controller's connection, so the controller has to be saved
    // first. Each one found then gets its inputs below.
    TR3300Procedures::GetConfiguredStrings(FEngine.Services(), key, strings);
    ASSERT_EQ(strings.Count(), 2);
    for (const TR3300MBString *string : strings.Records())
        FEngine.Connections().CreateStringDeviceInputs(key, *string);
    FEngine.Connections().UpdateR3300VersionInfo(key);
    // Comes last, so that the controller counts as updating until its inputs and versions are
    // stored. The database and the registry must both show the flag cleared.
    FEngine.Connections().SetConfigUpdating(key, false);

    const std::unique_ptr<TCvR3300> added = Loaded<TCvR3300>(key);
    EXPECT_FALSE(added->GetConfigUpdating());
    EXPECT_FALSE(Registry().IsConfigUpdating(key));
    // The simulator was given "3.0.0" and "5.4.2": the second is the software version, the first
    // the hardware version, and both are stored with a leading "v".
    EXPECT_EQ(added->GetSoftwareVersion(), "v5.4.2");
    EXPECT_EQ(added->GetHardwareVersion(), "v3.0.0");
    TDeviceInputs first, second;
    FEngine.DeviceInputs().GetDeviceInputsForMBString(key, 1, first);
    FEngine.DeviceInputs().GetDeviceInputsForMBString(key, 2, second);
    EXPECT_EQ(first.Count(), 4 + 3) << "four blocks, the string voltage, current and temperature";
    EXPECT_EQ(second.Count(), 4 + 1);
    // 7 inputs of string 1 and 5 of string 2; the total shows that none were created twice or
    // outside the two strings.
    EXPECT_EQ(Count(&TDeviceInput::StaticClass()), 12);
}

// The operator's addition of a controller with its site build: the
// structure is built from the device's strings and the device-input store
// answers every new input; the clients hear of the controller again after
// the build, its firmware versions are asked for and, with both switches
// on, its status reading is queued.
TEST_F(EngineSites, NewControllerWithItsSiteBuilt)
{
    FSimulator.SetSiteName(Gateway, "Built");
    ConfigureStrings(FSimulator, Gateway);
    // The general switch; the controller's own is set on the bundle below. The status reading is
    // queued only when both are on.
    FSettings.StatusSchedule.ReadingStatusEnabled = true;
    const std::unique_ptr<TR3300AndConnection> bundle = NewBundle("Typed", Settings());
    bundle->GetR3300()->SetReadingStatusEnabled(true);
    // With true the save goes on to build the site from the device's strings.
    FEngine.Sites().SaveR3300(*bundle, true);
    const int key = bundle->GetR3300()->GetR3300ID();
    const int link = bundle->GetConnectionInfo()->GetConnectionInfoID();

    EXPECT_EQ(Loaded<TCvR3300>(key)->GetSiteName(), "Built");
    EXPECT_EQ(Count(&TMonoblockStringGroup::StaticClass()), 1);
    TIntegerList stored;
    FEngine.DeviceInputs().GetDeviceInputIDsForR3300(key, stored, true);
    EXPECT_GE(stored.Count(), 8) << "at least one input per block";
    TDeviceInputs served;
    FEngine.DeviceInputs().GetDeviceInputsForR3300(key, served);
    // The store is not reloaded here, so equal counts mean the build passed its inputs on to it.
    EXPECT_EQ(served.Count(), stored.Count());
    // The first four messages belong to the save; the final MLEVENT_ pair is the second
    // announcement, made after the build.
    EXPECT_EQ(Messages(SiteMessages), Expected({{"IMLEVENT_CIUPDATED", link},
                                                {"IMLEVENT_R3300UPDATED", key},
                                                {"MLEVENT_CIUPDATED", link},
                                                {"MLEVENT_R3300UPDATED", key},
                                                {"MLEVENT_CIUPDATED", link},
                                                {"MLEVENT_R3300UPDATED", key}}));
    EXPECT_EQ(TRecordedActions::Taken(),
              std::vector<std::string>{"ACTION_GET_MONITOR_FIRMWARE_VERSION:" + std::to_string(key)});
    // The request can still be counted because the job manager's pool limit of 0 keeps it from
    // being started.
    EXPECT_EQ(FServices.Jobs().ReadingStatusQueue().GetCount(), 1);
}

// A new controller whose site structure cannot be built is deleted again.
// Its two strings overlap (blocks 1 to 24 on both), which no build accepts.
TEST_F(EngineSites, NewControllerWithoutAValidConfigurationIsDeletedAgain)
{
    FSimulator.SetSiteName(Gateway, "Broken");
    FSimulator.SetStringConfig(Gateway, 1, 1, 24);
    FSimulator.SetStringConfig(Gateway, 2, 1, 24);
    const TLogCapture log;
    const std::unique_ptr<TR3300AndConnection> bundle = NewBundle("Broken", Settings());
    // The operator gets this general message, not the builder's range conflict, which is why the
    // log is checked as well.
    EXPECT_EQ(ErrorOf([&] { FEngine.Sites().SaveR3300(*bundle, true); }),
              "EVeltoServerEngine: Battery monitor does not have a valid configuration. Please configure before "
              "adding to Velto.");
    const int key = bundle->GetR3300()->GetR3300ID();
    // A key was assigned, so the controller had been saved before the build failed; what follows
    // is a real deletion and not a save that never happened.
    ASSERT_NE(key, 0);
    EXPECT_TRUE(Loaded<TCvR3300>(key)->GetDeleted());
    EXPECT_TRUE(SettingsDeleted(bundle->GetConnectionInfo()->GetConnectionInfoID()));
    EXPECT_FALSE(Registry().R3300Exists(key));
    // Two separate entries: one from the failed build and one from the save that gave up because
    // of it.
    EXPECT_EQ(log.Containing("Unable to build system configuration due to exception").size(), 1u);
    EXPECT_EQ(log.Containing("Error saving system details: Battery monitor does not have a valid configuration").size(),
              1u);
    // The firmware request follows a successful build only.
    EXPECT_TRUE(TRecordedActions::Taken().empty());
}

// The build step of a stored controller announces it to the clients again
// and queues its status reading when both switches are on.
TEST_F(EngineSites, SaveWithTheBuildStepQueuesTheStatusReading)
{
    const int key = StoreR3300("Stored", StoreSettings(false));
    Change<TCvR3300>(key, [](TCvR3300 &r3300) { r3300.SetReadingStatusEnabled(true); });
    // The disabled round must come first: queued requests stay listed, so after an enabled round
    // the expected 0 could not be met.
    for (const bool enabled : {false, true}) {
        SCOPED_TRACE(enabled);
        FSettings.StatusSchedule.ReadingStatusEnabled = enabled;
        FBus.Clear();
        FEngine.Sites().SaveR3300(*StoredBundle(key), true);
        const int link = Loaded<TCvR3300>(key)->GetConnectionInfoID();
        // The prefixes are matched at the start of the text, so "MLEVENT_CI" does not pick up
        // "IMLEVENT_CI" messages. The pair appears twice, once for the save and once after the
        // build step.
        EXPECT_EQ(Messages({"MLEVENT_CI", "MLEVENT_R3300"}), Expected({{"MLEVENT_CIUPDATED", link},
                                                                      {"MLEVENT_R3300UPDATED", key},
                                                                      {"MLEVENT_CIUPDATED", link},
                                                                      {"MLEVENT_R3300UPDATED", key}}));
        EXPECT_EQ(FServices.Jobs().ReadingStatusQueue().GetCount(), enabled ? 1 : 0);
    }
    EXPECT_TRUE(TRecordedActions::Taken().empty()) << "no firmware request for a stored controller";
}

// Covers the plain lookups, with one live and one deleted controller on the same settings. Unknown
// keys give null instead of an error, and the global interval reaches the live controller only.
TEST_F(EngineSites, LoadsAndTheGlobalReadingStatusInterval)
{
    const int link = StoreSettings(false);
    const int kept = StoreR3300("Kept", link);
    const int deleted = StoreR3300("Deleted", link, 4);
    Change<TCvR3300>(deleted, [](TCvR3300 &r3300) { r3300.SetDeleted(true); });
    const int site = Stored<TSiteInfo>([&](TSiteInfo &info) { info.SetR3300ID(kept); });

    TCvR3300s list;
    FEngine.Sites().GetR3300sFromDB(list, false);
    EXPECT_EQ(SortedKeysOf(list), std::vector<int>{kept});
    FEngine.Sites().GetR3300sFromDB(list, true);
    // The list was not emptied between the calls: 1 from the first plus 2 from the second, so
    // "Kept" is in it twice.
    EXPECT_EQ(list.Count(), 3) << "appended";
    TCvR3300s registry;
    FEngine.Sites().GetR3300s(registry);
    // The registry leaves out the controller flagged as deleted, though its row is still in the
    // database.
    EXPECT_EQ(SortedKeysOf(registry), std::vector<int>{kept});
    EXPECT_EQ(FEngine.Sites().GetR3300(999), nullptr);
    EXPECT_EQ(FEngine.Sites().GetR3300(kept)->GetSiteName(), "Kept");
    TItems owner(&TCvR3300::StaticClass());
    // This overload adds the record to the caller's list and returns a pointer to that same item,
    // so the pointer must not be used once the list is gone.
    const TCvR3300 *added = FEngine.Sites().GetR3300(kept, owner);
    ASSERT_EQ(owner.Count(), 1);
    EXPECT_EQ(added, owner.GetItem(0));
    EXPECT_EQ(FEngine.Sites().GetSiteInfoForR3300(kept)->GetSiteInfoID(), site);
    EXPECT_EQ(FEngine.Sites().GetSiteInfoForR3300(deleted), nullptr);
    EXPECT_EQ(FEngine.Sites().GetSiteInfo(site)->GetR3300ID(), kept);
    EXPECT_EQ(FEngine.Sites().GetSiteInfo(999), nullptr);
    EXPECT_EQ(FEngine.Connections().GetConnectionInfo(link)->GetConnectionInfoID(), link);
    EXPECT_EQ(FEngine.Connections().GetConnectionInfo(999), nullptr);
    // Answers the key stored in the database. The record passed in is unedited, so the two agree,
    // and for the same reason NameChanged is false.
    EXPECT_EQ(FEngine.Sites().PreviousConnectionInfoID(*Loaded<TCvR3300>(kept)), link);
    EXPECT_FALSE(FEngine.Sites().NameChanged(*Loaded<TCvR3300>(kept)));

    FEngine.Sites().SetGlobalReadingStatusInterval(true, 45);
    EXPECT_TRUE(Loaded<TCvR3300>(kept)->GetReadingStatusEnabled());
    EXPECT_EQ(Loaded<TCvR3300>(kept)->GetReadingStatusTimeInterval(), 45);
    // The deleted controller keeps its interval of 0.
    EXPECT_EQ(Loaded<TCvR3300>(deleted)->GetReadingStatusTimeInterval(), 0);
    // The interval is stored without any controller or settings message, so nothing on the bus
    // tells of this change.
    EXPECT_TRUE(Messages(SiteMessages).empty());
}
