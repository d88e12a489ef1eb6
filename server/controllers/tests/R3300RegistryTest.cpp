/*
 * Runs the controller registry against a scratch database and checks when it loads, what it
 * answers and how it takes in changes. Records are stored first, then announced on the message
 * bus; an announcement is only noted, and a later reader such as IsCommsEnabled or R3300Exists
 * applies it, while GetSiteName and FindbyConnID answer from the lists as they stand. The order of
 * the expectations therefore matters: a synchronising reader has to come before a plain one that
 * should see the new state. LoadCount tells a full load from changes applied record by record.
 */
#include "server/controllers/tests/R3300RegistryFixture.h"

#include "KroShare/uKrCriticalSection.h"
#include "testing/uLockHolder.h"
#include "testing/uLogCapture.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>

#include <set>

using namespace kroshare;
using namespace server;

using ::testing::HasSubstr;

namespace {

// Collects what the registry lists into sets, so that the expectations depend neither on the order
// of the records nor on the lifetime of the lists they were read from.
class R3300RegistryTest : public R3300Registry {
protected:
    // The controllers' keys, as the registry lists them.
    std::set<int> Controllers()
    {
        // Building this list brings the registry up to date, so calling Controllers() applies the
        // changes noted so far, and a failing synchronisation is thrown from here.
        TCvR3300List list(Registry());
        std::set<int> keys;
        for (const TCvR3300 *r3300 : list->Records())
            keys.insert(r3300->GetR3300ID());
        return keys;
    }

    // The settings records' keys with their class names.
    std::set<std::pair<int, std::string>> ConnectionInfos()
    {
        TConnectionInfoes list;
        Registry().GetConnectionInfos(list);
        std::set<std::pair<int, std::string>> infos;
        for (const TConnectionInfo *info : list.Records())
            infos.emplace(info->GetConnectionInfoID(), info->ClassName());
        return infos;
    }
};

} // namespace

// Stores live, deleted and orphaned records before the registry is first asked, then checks every
// lookup against the result of that one load.
TEST_F(R3300RegistryTest, TheFirstReaderLoadsEveryControllerAndSettingsRecordNotDeleted)
{
    const int socket = AddSocket("10.0.0.5", true, 1);
    const int serial = Stored<TConnectionInfoComPort>([](TConnectionInfoComPort &info) {
        info.SetPort(3);
        info.SetMonitorType(2);
    });
    // Orphan below refers to this deleted record: the controller itself must be loaded, yet have
    // no settings to communicate with.
    const int goneSocket = Stored<TConnectionInfoSocket>([](TConnectionInfoSocket &info) { info.SetDeleted(true); });
    const int north = AddR3300("North", socket);
    const int south = Stored<TCvR3300>([&](TCvR3300 &r3300) {
        r3300.SetSiteName("South");
        r3300.SetConnectionInfoID(serial);
        r3300.SetConfigUpdating(true);
    });
    const int gone = Stored<TCvR3300>([&](TCvR3300 &r3300) {
        r3300.SetSiteName("Gone");
        r3300.SetConnectionInfoID(socket);
        r3300.SetDeleted(true);
    });
    const int orphan = AddR3300("Orphan", goneSocket);

    // Readers that do not bring the registry up to date answer from nothing.
    EXPECT_EQ(Registry().GetSiteName(north), "");
    // Key 0 is the answer for "no controller on this settings record", here because nothing has
    // been loaded yet.
    EXPECT_EQ(Registry().FindbyConnID(socket), 0);
    EXPECT_EQ(Registry().LoadCount(), 0);

    // The first synchronising reader triggers the load, which takes LoadCount from 0 to 1; the
    // expectations after it must leave the count there.
    EXPECT_TRUE(Registry().IsCommsEnabled(north));
    EXPECT_EQ(Registry().LoadCount(), 1);
    EXPECT_EQ(Controllers(), (std::set<int>{north, south, orphan}));
    EXPECT_EQ(ConnectionInfos(), (std::set<std::pair<int, std::string>>{{socket, "TConnectionInfoSocket"},
                                                                           {serial, "TConnectionInfoComPort"}}));
    EXPECT_EQ(Registry().LoadCount(), 1);

    EXPECT_EQ(Registry().GetSiteName(south), "South");
    EXPECT_EQ(Registry().GetSiteName(gone), "");
    EXPECT_EQ(Registry().FindbyConnID(serial), south);
    // The match is made on the key kept in the controller, so it succeeds although the settings
    // record with that key was not loaded.
    EXPECT_EQ(Registry().FindbyConnID(goneSocket), orphan);
    EXPECT_EQ(Registry().FindbyConnID(999), 0);

    auto found = TCvR3300::Create();
    found->EndUpdate();
    ASSERT_TRUE(Registry().FindByR3300ID(south, *found));
    EXPECT_EQ(found->GetSiteName(), "South");
    EXPECT_EQ(found->GetConnectionInfoID(), serial);
    EXPECT_FALSE(Registry().FindByR3300ID(gone, *found));
    ASSERT_TRUE(Registry().FindBySitename("North", *found));
    EXPECT_EQ(found->GetR3300ID(), north);
    EXPECT_FALSE(Registry().FindBySitename("Gone", *found));

    // This overload hands the caller a copy of its own, or null when the registry does not hold
    // the record.
    const std::unique_ptr<TConnectionInfo> copy = Registry().FindConnectionInfo(socket);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->ClassName(), "TConnectionInfoSocket");
    // The cast is sound only because the class name was asserted just before.
    EXPECT_EQ(static_cast<TConnectionInfoSocket &>(*copy).GetHost(), "10.0.0.5");
    EXPECT_EQ(Registry().FindConnectionInfo(goneSocket), nullptr);
    TConnectionInfoes owner;
    // The overload with a list puts the record into that list, which owns it; the plain pointer is
    // valid only as long as `owner` is.
    const TConnectionInfo *owned = Registry().FindConnectionInfo(serial, owner);
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(owned->Items(), &owner);
    EXPECT_EQ(owned->ClassName(), "TConnectionInfoComPort");
    EXPECT_EQ(Registry().FindConnectionInfo(goneSocket, owner), nullptr);
    // The lookup that failed added nothing: the serial record is still the only one in the list.
    EXPECT_EQ(owner.Count(), 1);

    // A model and a switch need the controller and its settings record.
    const struct {
        int R3300;
        int MonitorType;
        bool CommsEnabled;
        bool ConfigUpdating;
        bool Exists;
    } cases[] = {
        {north, 1, true, false, true},
        {south, 2, false, true, true},
        {orphan, -1, false, false, true},
        {gone, -1, false, false, false},
        {0, -1, false, false, false},
    };
    // South has a settings record, hence type 2, but the record was never enabled. Orphan exists
    // without settings and so gets -1 and no communication, the same answers as for the deleted
    // controller and for key 0, which do not exist.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.R3300);
        EXPECT_EQ(Registry().GetMonitorType(c.R3300), c.MonitorType);
        EXPECT_EQ(Registry().IsCommsEnabled(c.R3300), c.CommsEnabled);
        EXPECT_EQ(Registry().IsConfigUpdating(c.R3300), c.ConfigUpdating);
        EXPECT_EQ(Registry().R3300Exists(c.R3300), c.Exists);
    }
    EXPECT_EQ(Registry().LoadCount(), 1);
}

TEST_F(R3300RegistryTest, ChangesAreAppliedByTheNextReaderThatBringsTheRegistryUpToDate)
{
    const int socket = AddSocket("10.0.0.5");
    const int north = AddR3300("North", socket);
    // Loading first makes the announcements that follow changes to a filled registry; otherwise
    // the first reader would simply load the new state.
    Registry().Load();

    Change<TCvR3300>(north, [](TCvR3300 &r3300) { r3300.SetSiteName("North Hall"); });
    Announce("IMLEVENT_R3300UPDATED", north);
    // A new controller is announced with the same message as a changed one, so the registry has to
    // add a key it does not know yet.
    const int added = AddR3300("Added", socket, 5);
    Announce("IMLEVENT_R3300UPDATED", added);
    Change<TConnectionInfo>(socket, [](TConnectionInfo &info) { info.SetMonitorType(2); });
    Announce("IMLEVENT_CIUPDATED", socket);

    // Noted, not applied: these readers answer from the lists as they are.
    EXPECT_EQ(Registry().GetSiteName(north), "North");
    EXPECT_EQ(Registry().FindbyConnID(socket), north);
    EXPECT_EQ(Registry().GetSiteName(added), "");

    // One reader applies all three notes: the answer 2 needs both the added controller and the
    // changed settings record. Only after it does GetSiteName give the new name.
    EXPECT_EQ(Registry().GetMonitorType(added), 2);
    EXPECT_EQ(Registry().GetSiteName(north), "North Hall");
    EXPECT_EQ(Controllers(), (std::set<int>{north, added}));
    auto found = TCvR3300::Create();
    found->EndUpdate();
    // The name lookup must follow the rename, with the old name no longer leading to the
    // controller.
    EXPECT_FALSE(Registry().FindBySitename("North", *found));
    ASSERT_TRUE(Registry().FindBySitename("North Hall", *found));
    EXPECT_EQ(found->GetR3300ID(), north);

    // A settings record deleted goes, and its controllers lose communication.
    Announce("IMLEVENT_CIDELETED", socket);
    EXPECT_FALSE(Registry().IsCommsEnabled(north));
    EXPECT_EQ(ConnectionInfos(), (std::set<std::pair<int, std::string>>{}));
    // So does a record announced as saved whose stored copy is marked deleted.
    Announce("IMLEVENT_CIUPDATED", socket);
    // The stored record was not marked deleted by the announcement above, so an announced save
    // reads it again and brings it back with type 2.
    EXPECT_EQ(Registry().GetMonitorType(north), 2);
    Change<TConnectionInfo>(socket, [](TConnectionInfo &info) { info.SetDeleted(true); });
    Announce("IMLEVENT_CIUPDATED", socket);
    EXPECT_EQ(Registry().GetMonitorType(north), -1);
    // Still one load: the announced records were taken in singly.
    EXPECT_EQ(Registry().LoadCount(), 1);
}

// A controller behind another's gateway (slave address 5) shares that
// gateway's settings record; the owner (247, or 0 before it is saved)
// takes the record with it.
TEST_F(R3300RegistryTest, ADeletedControllerTakesItsSettingsRecordOnlyWhenItOwnsIt)
{
    const struct {
        int Address;
        bool RecordKept;
    } cases[] = {{5, true}, {247, false}, {0, false}};
    // With address 5 the settings record stays and the gateway keeps communicating; with 247 or 0
    // the record goes, and the gateway, though still listed, loses communication.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Address);
        const int socket = AddSocket("10.0.0.9");
        const int gateway = AddR3300("Gateway", socket, 247);
        const int deleted = AddR3300("Deleted", socket, c.Address);
        Registry().Load();

        Announce("IMLEVENT_R3300DELETED", deleted);
        EXPECT_FALSE(Registry().R3300Exists(deleted));
        EXPECT_TRUE(Registry().R3300Exists(gateway));
        EXPECT_EQ(Registry().IsCommsEnabled(gateway), c.RecordKept);
        EXPECT_EQ(Registry().FindConnectionInfo(socket) != nullptr, c.RecordKept);
        // Closes the registry, so that the next case starts with one made anew over the database.
        FServices.CloseControllers();
    }
}

// A text such as "abc" becomes key 0, which matches no record. It must neither log anything, nor
// cause a full load, nor keep the valid deletion noted before it from being applied.
TEST_F(R3300RegistryTest, AnAnnouncementThatIsNoNumberNotesKeyZeroAndLoadsNothing)
{
    const int north = AddR3300("North", AddSocket("10.0.0.5"));
    Registry().Load();
    TLogCapture log;
    Announce("IMLEVENT_R3300DELETED", north);
    TCVLocalMessage::SendMessage("IMLEVENT_R3300UPDATED", "abc");
    TCVLocalMessage::SendMessage("IMLEVENT_CIUPDATED", "");

    EXPECT_EQ(Controllers(), (std::set<int>{}));
    EXPECT_EQ(log.Lines().size(), 0u);
    EXPECT_EQ(Registry().LoadCount(), 1);
}

// The shutdown flag is read without the lock: a thread that holds the lock
// does not stop the answers.
TEST_F(R3300RegistryTest, AfterShutdownNoControllerCommunicatesAndTheLockIsNotWaitedFor)
{
    const int north = AddR3300("North", AddSocket("10.0.0.5"));
    // Establishes that the controller communicates before the shutdown, so that the later false
    // can only come from the flag.
    ASSERT_TRUE(Registry().IsCommsEnabled(north));
    // The timings belong to the whole process and are put back below. With 100 ms, a reader that
    // did wait for the held lock would soon fail with an error instead of stalling the test.
    const TKrCriticalSectionTimings timings = TKrCriticalSection::Timings();
    TKrCriticalSection::SetTimings({.Timeout = std::chrono::milliseconds(100)});
    TLockHolder holder([] { TCvR3300Mgr::Lock().Acquire("test"); }, [] { TCvR3300Mgr::Lock().Release(); });

    Registry().Shutdown();
    // ErrorOf turns an exception into text, so the lock is released and the timings are restored
    // even if a reader throws; the texts are compared afterwards.
    std::string commsEnabled = ErrorOf([&] { EXPECT_FALSE(Registry().IsCommsEnabled(north)); });
    std::string monitorType = ErrorOf([&] { EXPECT_EQ(Registry().GetMonitorType(north), -1); });
    holder.Release();
    TKrCriticalSection::SetTimings(timings);
    EXPECT_EQ(commsEnabled, "no error");
    EXPECT_EQ(monitorType, "no error");
    // Shutdown does not empty the registry: the controller is still there, it just no longer
    // communicates.
    EXPECT_TRUE(Registry().R3300Exists(north));
}

// The bus delivers on the publisher's thread while holding its own lock: a
// change is noted without waiting for a thread that holds the registry.
TEST_F(R3300RegistryTest, AChangeIsNotedWhileAnotherThreadHoldsTheRegistry)
{
    const int north = AddR3300("North", AddSocket("10.0.0.5"));
    Registry().Load();
    Change<TCvR3300>(north, [](TCvR3300 &r3300) { r3300.SetSiteName("North Hall"); });
    const TKrCriticalSectionTimings timings = TKrCriticalSection::Timings();
    // Shortened so that an announcement which waited for the lock would run into the timeout
    // quickly.
    TKrCriticalSection::SetTimings({.Timeout = std::chrono::milliseconds(100)});
    {
        // The inner block ends the holder before the readers below, which need the lock
        // themselves.
        TLockHolder holder([] { TCvR3300Mgr::Lock().Acquire("test"); }, [] { TCvR3300Mgr::Lock().Release(); });
        Announce("IMLEVENT_R3300UPDATED", north);
    }
    TKrCriticalSection::SetTimings(timings);
    // Has to come before GetSiteName: this reader applies the noted change, GetSiteName does not.
    EXPECT_TRUE(Registry().R3300Exists(north));
    EXPECT_EQ(Registry().GetSiteName(north), "North Hall");
}

// Readers meet the database's failure (here a stored controller that cannot
// be read); the registry keeps what it had, and the changes noted are
// applied once the record can be read again.
TEST_F(R3300RegistryTest, AFailedSynchronisationKeepsTheRegistryAndIsTriedAgain)
{
    const int socket = AddSocket("10.0.0.5");
    const int north = AddR3300("North", socket);
    const int south = AddR3300("South", socket, 5);
    Registry().Load();
    Change<TCvR3300>(north, [](TCvR3300 &r3300) { r3300.SetSiteName("North Hall"); });
    Announce("IMLEVENT_R3300UPDATED", north);
    Announce("IMLEVENT_R3300DELETED", south);
    Announce("IMLEVENT_CIUPDATED", socket);

    std::string table;
    TVariant classIndex;
    InTransaction([&](TVeltoServerOODB &oodb) {
        table = oodb.GetTableName(&TCvR3300::StaticClass());
        // The class index is kept for the repair further down; -7 belongs to no registered class,
        // so the row can no longer be turned into an object.
        classIndex = oodb.ExecuteQuery("SELECT DERIVED_ FROM " + table + " WHERE PKEY = :KEY", {{"KEY", north}});
        oodb.ExecuteUpdateQuery("UPDATE " + table + " SET DERIVED_ = -7 WHERE PKEY = :KEY", {{"KEY", north}});
    });
    const std::string unreadable =
        "Exception: Derived_ of " + std::to_string(north) + " in TCvR3300 names no registered class";
    {
        TLogCapture log;
        auto found = TCvR3300::Create();
        found->EndUpdate();
        EXPECT_EQ(ErrorOf([&] { Registry().FindBySitename("North", *found); }), unreadable);
        EXPECT_EQ(ErrorOf([&] { TCvR3300List list(Registry()); }), unreadable);
        // This reader does not pass the failure on. It answers false although north is still in
        // the lists, as GetSiteName shows two lines later.
        EXPECT_FALSE(Registry().R3300Exists(north));
        // An explicit full load fails as well, and must not have cleared the old lists before
        // failing.
        EXPECT_THAT(ErrorOf([&] { Registry().Load(); }), HasSubstr("Exception: "));
        EXPECT_EQ(Registry().GetSiteName(north), "North");
        EXPECT_EQ(Registry().FindbyConnID(socket), north);
    }

    // Only the row is repaired and nothing is announced again, so the new name can arrive only
    // through the notes that were kept.
    InTransaction([&](TVeltoServerOODB &oodb) {
        oodb.ExecuteUpdateQuery("UPDATE " + table + " SET DERIVED_ = :CLASS WHERE PKEY = :KEY",
                                {{"CLASS", classIndex}, {"KEY", north}});
    });
    EXPECT_TRUE(Registry().IsCommsEnabled(north));
    // South is gone, so the deletion noted before the failure was not lost either.
    EXPECT_EQ(Controllers(), (std::set<int>{north}));
    EXPECT_EQ(Registry().GetSiteName(north), "North Hall");
    // The failed Load is not counted, and the retry did not need a full load.
    EXPECT_EQ(Registry().LoadCount(), 1);
}
