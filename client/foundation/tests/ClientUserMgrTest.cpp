/*
 * Tests the client's cached user list: what a login loads into it, how bus messages change it, and
 * how adding, saving and deleting users behave with and without a connection. The fixture logs a
 * client in as the world's admin and logs each notice the cache announces, while OtherClient reads
 * and changes the same server from a second side. Changes made there are awaited with
 * Client.RunUntil, whereas a message sent through TCVLocalMessage::SendMessage has taken effect
 * when the call returns. The current user ID is set by a static call, outside the fixture's
 * members. A last test covers the logged-in client itself, its controller cache and its home
 * folder.
 */
#include "client/foundation/uClientUserMgr.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uVeltoConstants.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uNotifier.h"
#include "client/testkit/LoggedInClient.h"
#include "client/testkit/OtherOperator.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "testing/uFakeClock.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;

namespace {

// The notices one broadcaster announced, for the life of the object.
class TNoticeLog {
public:
    explicit TNoticeLog(const TObject &broadcaster) : FBroadcaster(broadcaster)
    {
        // The listener is bound to this object's address and the broadcaster is held by reference,
        // so the broadcaster must outlive the log.
        TNotifier::AddListener(&FBroadcaster, this, TNotificationEvent::Of<&TNoticeLog::Notice>(this));
    }
    // Removal names the same broadcaster, listener and method as the constructor did, so that no
    // later notice calls into a destroyed log.
    ~TNoticeLog() { TNotifier::RemListener(&FBroadcaster, this, TNotificationEvent::Of<&TNoticeLog::Notice>(this)); }
    // A copy would have an address that was never registered and would hear nothing.
    TNoticeLog(const TNoticeLog &) = delete;
    TNoticeLog &operator=(const TNoticeLog &) = delete;

    const std::vector<std::string> &Notices() const { return FNotices; }

private:
    void Notice(TObject *broadcaster, const std::string &message, TItem *data)
    {
        // Runs for each notice, so every test of the fixture also checks that user notices carry
        // no item.
        EXPECT_EQ(broadcaster, &FBroadcaster);
        EXPECT_EQ(data, nullptr);
        FNotices.push_back(message);
    }

    const TObject &FBroadcaster;
    std::vector<std::string> FNotices;
};

class ClientUserMgr : public TOtherOperatorCalls {
protected:
    // The level of the world's User-level account, for new users.
    int UserLevel() { return Client.Users().GetITemByPKey(World().User().UserID)->GetAccessLevel(); }

    // Members are built in this order and destroyed in reverse: the client takes the clock's
    // address, Users refers into the client, and Log must unregister from Users before the client
    // goes.
    TFakeClock Clock{std::chrono::system_clock::now()};
    TLoggedInClient Client{World(), World().Admin(), &Clock};
    TClientUserMgr &Users = Client.Users();
    TNoticeLog Log{Users};
};

TEST_F(ClientUserMgr, LoadsEveryUserByNameAndKnowsTheLoggedInOne)
{
    std::vector<std::string> names;
    for (const TCvUser *user : Users.GetUsers().Records())
        names.push_back(user->GetUserName());
    // A plain byte-wise sort is enough for the comparison because user names are held in upper
    // case.
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names, sorted);
    for (const TDaemonUser *user : {&World().Guest(), &World().User(), &World().Admin()})
        EXPECT_EQ(Users.GetUserName(user->UserID), UpperCase(user->Name));
    EXPECT_NE(std::find(names.begin(), names.end(), AdministratorUserName), names.end());

    ASSERT_NE(Users.GetCurrentUser(), nullptr);
    EXPECT_EQ(Users.GetCurrentUser()->GetUserID(), World().Admin().UserID);
    EXPECT_EQ(Users.GetCurrentUsername(), UpperCase(World().Admin().Name));
    // Admin rights do not make a user global: the world's admin is not, while the account named
    // AdministratorUserName is, as the end of this test shows.
    EXPECT_FALSE(Users.IsGlobalUser());
    EXPECT_TRUE(Users.AccesslevelActive(UserLevel()));
    EXPECT_FALSE(Users.AccesslevelActive(-7));
    EXPECT_EQ(Users.GetUserName(987654), "");

    // A current user that is not cached has no name.
    TClientUserMgr::SetCurrentUserID(987654);
    // SetCurrentUserID accepts a key without a cached record; the getters look it up when asked
    // and answer with an empty name, null and false.
    EXPECT_EQ(Users.GetCurrentUsername(), "");
    EXPECT_EQ(Users.GetCurrentUser(), nullptr);
    EXPECT_FALSE(Users.IsGlobalUser());
    for (const TCvUser *user : Users.GetUsers().Records())
        if (user->GetUserName() == AdministratorUserName)
            TClientUserMgr::SetCurrentUserID(user->GetUserID());
    EXPECT_TRUE(Users.IsGlobalUser());
}

TEST_F(ClientUserMgr, BeforeAnyLoginTheCurrentUserIsTheAdministratorWithoutACall)
{
    TClientUserMgr::FreeSingleton();
    TClientUserMgr::SetCurrentUserID(0);
    DisconnectRPC();
    // The old singleton, the user ID and the connection are gone before this line, so a cache that
    // called the server while being made would raise here.
    TClientUserMgr &fresh = TClientUserMgr::Singleton();
    EXPECT_EQ(fresh.GetCurrentUsername(), "GLOBAL");
    EXPECT_TRUE(fresh.IsGlobalUser());
    // With no record cached, the name "GLOBAL" cannot have been read from one.
    EXPECT_EQ(fresh.Items().Count(), 0);
}

TEST_F(ClientUserMgr, AnotherClientsSaveReachesTheCacheThroughTheReceiver)
{
    auto guest = TCvUser::Create();
    OtherClient().GetUser(World().Guest().UserID, *guest);
    // The number is the length of the address on record, so an empty address gives "visitor0".
    const std::string mail = "visitor" + std::to_string(guest->GetEMail().size()) + "@m69.example";
    guest->SetEMail(mail);
    OtherClient().SaveUser(*guest);

    // Fetched before the update is handled and read after it, which shows that the update refills
    // the cached record in place and pointers to it stay valid.
    const TCvUser *cached = Users.GetITemByPKey(World().Guest().UserID);
    ASSERT_NE(cached, nullptr);
    EXPECT_TRUE(Client.RunUntil([&] { return !Log.Notices().empty(); }));
    EXPECT_EQ(cached->GetEMail(), mail);
    EXPECT_EQ(Log.Notices(), std::vector<std::string>{"update"});
}

TEST_F(ClientUserMgr, FollowsTheBusMessagesOfUsers)
{
    const int guestId = World().Guest().UserID;
    // Taken with the guest still cached: the removal below lowers the count by one and the update
    // message restores it.
    const int count = Users.GetUsers().Count();

    // An update for a key that is not cached adds the record and loads it.
    Users.Items().Remove(Users.GetITemByPKey(guestId));
    TCVLocalMessage::SendMessage("MLEVENT_USERUPDATE", std::to_string(guestId));
    ASSERT_NE(Users.GetITemByPKey(guestId), nullptr);
    EXPECT_EQ(Users.GetITemByPKey(guestId)->GetUserName(), UpperCase(World().Guest().Name));
    EXPECT_EQ(Users.Items().Count(), count);
    EXPECT_EQ(Log.Notices(), std::vector<std::string>{"update"});

    // Deletes: an unknown key changes nothing, a known one leaves the cache
    // (the server is not asked); neither is announced.
    TCVLocalMessage::SendMessage("MLEVENT_USERDELETE", "987654");
    EXPECT_EQ(Users.Items().Count(), count);
    TCVLocalMessage::SendMessage("MLEVENT_USERDELETE", std::to_string(guestId));
    EXPECT_EQ(Users.GetITemByPKey(guestId), nullptr);
    EXPECT_EQ(Users.Items().Count(), count - 1);
    // The log is not cleared between steps, so the one entry is still the update from above.
    EXPECT_EQ(Log.Notices().size(), 1u);

    // Names are compared exactly; data that is no number is key 0.
    TCVLocalMessage::SendMessage("mlevent_userdelete", std::to_string(World().User().UserID));
    EXPECT_NE(Users.GetITemByPKey(World().User().UserID), nullptr);
    // A record planted under key 0 makes the fallback visible: "not a key" is read as 0 and
    // removes it. The count goes from count - 1 to count and back.
    TCvUser &zero = *Users.Users().Add();
    zero.SetUserName("ZERO");
    zero.SetPrimaryKey(0);
    zero.EndUpdate();
    TCVLocalMessage::SendMessage("MLEVENT_USERDELETE", "not a key");
    EXPECT_EQ(Users.GetITemByPKey(0), nullptr);
    EXPECT_EQ(Users.Items().Count(), count - 1);
}

TEST_F(ClientUserMgr, AddItemTakesItsKeyFromTheServerAndTheServersUpdateConfirmsTheSave)
{
    // The key is fetched from the server, but the record exists only in the cache until SaveItem.
    const int key = Users.AddItem();
    EXPECT_TRUE(Users.AddItemMode());
    TCvUser *added = Users.GetITemByPKey(key);
    ASSERT_NE(added, nullptr);
    // The server's counter has moved past the key, so another client cannot be given the same one.
    EXPECT_GT(OtherClient().GetNextID("TCvUser"), key);
    for (const TDaemonUser *user : {&World().Guest(), &World().User(), &World().Admin()})
        EXPECT_NE(key, user->UserID);

    added->SetUserName("Newcomer");
    added->SetAccessLevel(UserLevel());
    Users.SaveItem(key);
    EXPECT_FALSE(Users.AddItemMode());
    // SaveItem ends add mode at once but does not wait for the server's copy, so the password
    // record's ID is still 0 here.
    EXPECT_EQ(added->GetUserPasswordID(), 0);
    ASSERT_TRUE(Client.RunUntil([&] { return !Log.Notices().empty(); }));
    // The server's copy, with the password record it made.
    EXPECT_EQ(Users.GetITemByPKey(key), added);
    EXPECT_NE(added->GetUserPasswordID(), 0);
    EXPECT_EQ(Log.Notices(), std::vector<std::string>{"update"});

    // Read through the other connection, so this checks what the server stored and not what the
    // cache holds. "Newcomer" comes back in upper case.
    auto stored = TCvUser::Create();
    OtherClient().GetUser(key, *stored);
    EXPECT_EQ(stored->GetUserName(), "NEWCOMER");

    // Add mode is over: the next AddItem is allowed.
    const int next = Users.AddItem();
    EXPECT_GT(next, key);
}

TEST_F(ClientUserMgr, PendingRecordsStayLocal)
{
    const int count = Users.GetUsers().Count();
    const int key = Users.AddItem();
    // Only one record can be pending. The refused call leaves the first one and add mode as they
    // were, hence count + 1 below.
    EXPECT_THROW(Users.AddItem(), Exception);
    EXPECT_TRUE(Users.AddItemMode());
    EXPECT_NE(Users.GetITemByPKey(key), nullptr);
    EXPECT_EQ(Users.Items().Count(), count + 1);

    // Without a connection every call raises: these make none.
    DisconnectRPC();
    try {
        Users.SaveItem(key);
        ADD_FAILURE() << "saved a user without a name";
    } catch (const Exception &error) {
        // A lost connection raises the same exception type, so the text is what proves that the
        // name is checked before any call is made.
        EXPECT_STREQ(error.what(), "Username is empty.");
    }
    // A key that is not cached is passed over without an exception.
    Users.SaveItem(987654);
    // Deleting the pending record drops it from the cache and ends add mode; the server, which
    // never stored it, is not called.
    Users.DeleteItem(key);
    EXPECT_FALSE(Users.AddItemMode());
    EXPECT_EQ(Users.GetITemByPKey(key), nullptr);
    EXPECT_EQ(Users.Items().Count(), count);

    // A failed key request adds nothing and leaves add mode off.
    EXPECT_THROW(Users.AddItem(), Exception);
    EXPECT_FALSE(Users.AddItemMode());
    EXPECT_EQ(Users.Items().Count(), count);
}

} // namespace

class LoggedInClient : public R3300HandlerCalls {};

TEST_F(LoggedInClient, HoldsTheControllerCacheForItsLifeAndKeepsHomeInATemporaryFolder)
{
    {
        // The inner scope ends the client's life before the second SingletonExists check.
        const TLoggedInClient client(World(), World().User());
        // Loaded by the login itself, before any picker asks.
        EXPECT_TRUE(TCvR3300GuiMgr::SingletonExists());
        // GetSiteName answers an unknown system with an empty string, so a name here means that
        // the system was loaded.
        EXPECT_FALSE(client.Controllers().GetSiteName(World().R3300()).empty());
        EXPECT_FALSE(client.Controllers().GetSiteName(World().R3302()).empty());
        EXPECT_EQ(client.Users().GetCurrentUser()->GetUserID(), World().User().UserID);
    }
    EXPECT_FALSE(TCvR3300GuiMgr::SingletonExists());

    const std::filesystem::path home = qEnvironmentVariable("HOME").toStdString();
    EXPECT_EQ(home, TemporaryHome->Root());
    EXPECT_EQ(home.parent_path(), std::filesystem::temp_directory_path());
    // Qt takes these folders from the XDG variables where they are set and not from HOME, so a
    // correct HOME alone would not prove them redirected.
    for (const auto location : {QStandardPaths::GenericConfigLocation, QStandardPaths::GenericDataLocation,
                                QStandardPaths::GenericCacheLocation, QStandardPaths::RuntimeLocation}) {
        const std::string folder = QStandardPaths::writableLocation(location).toStdString();
        // The added slash keeps a sibling from passing: "/tmp/ab/x" starts with "/tmp/a" but not
        // with "/tmp/a/".
        EXPECT_TRUE(folder.starts_with(home.string() + "/")) << folder;
    }
}
