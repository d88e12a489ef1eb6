/*
 * Sends the user, password, note and file calls over client connections to a test server and
 * checks the replies, the error texts and what is stored afterwards. Small helpers wrap one call
 * each: they write the parameters in the order the handler reads them and return the reply. The
 * tests then compare that reply with rows counted or loaded directly, and with the events pushed
 * to a notification connection. The note and file fixtures build on the user fixture and share its
 * client, so a reply left half read in one call would show up in the next. Order matters around
 * logins: the server's accounts must have finished reloading before a login result means anything.
 */
#include "server/calls/tests/HandlerCallsFixture.h"
#include "server/engine/tests/OwnSettings.h"

#include "KroShare/uKroChallenge.h"
#include "model/events/uCvEvent.h"
#include "model/events/uCvNote.h"
#include "model/users/uAccessLevel.h"
#include "model/users/uCvUser.h"
#include "model/users/uUserPassword.h"
#include "protocol/uCvCallTable.h"
#include "server/calls/uRPCSecurityHandler.h"
#include "server/calls/uRPCUserHandler.h"
#include "testing/uStoredRecord.h"
#include "server/settings/uServerParameters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

namespace fs = std::filesystem;

namespace {

class UserCalls : public HandlerCallsFixture {
protected:
    using HandlerCallsFixture::HandlerCallsFixture;

    std::unique_ptr<TCvUser> GetUser(int userId) { return RecordCall<TCvUser>(*FClient, "RPC_GETUSER", userId); }

    // Keeps the order of the reply, so tests that compare this list also pin the order in which
    // the server lists users.
    std::vector<std::string> UserNames()
    {
        TCvUsers users;
        FClient->Call("RPC_GETUSERS", {}, [&](TCvParamRIndyCompression &r) { r.GetItems(users); });
        std::vector<std::string> names;
        for (const TCvUser *user : users.Records())
            names.push_back(user->GetUserName());
        return names;
    }

    // Builds an unsaved user that has no key and no password of its own. The level is the key of
    // an access level, as LevelID returns it, not a rank.
    static std::unique_ptr<TCvUser> NewUser(const std::string &name, int level)
    {
        auto user = TCvUser::Create();
        user->SetUserName(name);
        user->SetAccessLevel(level);
        user->SetEMail("ops@example.org");
        user->EndUpdate();
        return user;
    }
};

TEST_F(UserCalls, BothClassesAnswerTheirNamesAsTheCallTableDescribesThem)
{
    // Names are compared as whole vectors, so a call that is added, dropped or moved in a
    // handler's message text must be changed here too.
    const struct {
        std::string Messages;
        const char *Class;
        std::vector<std::string> Names;
    } classes[] = {
        {TRPCUserHandler::Messages(),
         "TRPCUserHandler",
         {"RPC_GETUSERS", "RPC_GETUSER", "RPC_SAVEUSER", "RPC_DELETEUSER", "RPC_SAVENOTE", "RPC_GETNOTE",
          "RPC_GETPASSWORD", "RPC_SETPASSWORD", "RPC_GET_FILE_SIZE", "RPC_GET_FILE_PART",
          "RPC_GET_EMAIL_NOTIFICATIONS_ENABLED"}},
        {TRPCSecurityHandler::Messages(),
         "TRPCSecurityHandler",
         {"RPC_SECURITY_GETVELTOACTIONS", "RPC_SECURITY_SETVELTOACTION", "RPC_SECURITY_GETACCESSLEVELS",
          "RPC_SECURITY_GETACCESSLEVEL", "RPC_SECURITY_SETACCESSLEVEL", "RPC_SECURITY_DELETEACCESSLEVEL",
          "RPC_SECURITY_GETVELTOACTIONSETTING", "RPC_SECURITY_GETVELTOACTIONSETTINGSALL",
          "RPC_SECURITY_GETVELTOACTIONSETTINGSFILTERED", "RPC_SECURITY_SETVELTOACTIONSETTING"}},
    };
    for (const auto &c : classes) {
        SCOPED_TRACE(c.Class);
        EXPECT_EQ(TCvHandlerClasses::SplitMessages(c.Messages), c.Names);
        // Looks at the raw text because a split that skipped empty entries would hide a blank line
        // between two names.
        EXPECT_EQ(c.Messages.find("\r\n\r\n"), std::string::npos);
        for (const std::string &name : c.Names) {
            SCOPED_TRACE(name);
            EXPECT_NE(FindCallDescriptor(name), nullptr);
            const auto found = FServer.FindHandlerClass(name);
            // Has to stop the test on failure, since the next line dereferences the result.
            ASSERT_TRUE(found);
            // Catches a name that is registered, but by a different handler class than the one
            // that lists it.
            EXPECT_EQ(found->Class->ClassName, c.Class);
        }
    }
}

TEST_F(UserCalls, UsersAreListedAndReadAndAnUnknownKeyAnswersAnEmptyRecord)
{
    // The two accounts every test here starts with. Other tests compare against the same list to
    // show that nothing was added, removed or renamed.
    EXPECT_EQ(UserNames(), (std::vector<std::string>{"GLOBAL", "CHIEF"}));

    const auto chief = GetUser(FAdmin.UserID);
    ASSERT_TRUE(chief);
    EXPECT_EQ(chief->GetUserName(), "CHIEF");
    EXPECT_EQ(chief->GetAccessLevel(), FAdmin.AccessLevelID);
    EXPECT_EQ(chief->GetUserPasswordID(), FAdmin.PasswordID);

    const auto none = GetUser(FAdmin.UserID + 1000);
    // An unknown key is told apart by key 0 inside the record, so a caller that tests for a null
    // pointer would take the answer for a real user.
    ASSERT_TRUE(none) << "a record of its class, not a missing one";
    EXPECT_EQ(none->GetUserID(), 0);
    EXPECT_EQ(none->GetUserName(), "");
    EXPECT_EQ(none->GetUserPasswordID(), 0);
}

// A seeded user logs in with its name typed in lower case, adds a user and
// hears of it on its notification connection; the new user logs in once its
// password is set (no bus message says so: the call itself has the
// handshakes' accounts loaded again).
TEST_F(UserCalls, ANewUserIsSavedAnnouncedAndLogsInOnceItsPasswordIsSet)
{
    auto global = LogIn(FServer, "global", GlobalPassword);
    // Opened before the save, so that the connection is already listening when the new user is
    // announced.
    auto notification = LogIn(FServer, "global", GlobalPassword, true);

    const auto user = NewUser("newbie", LevelID("User"));
    EXPECT_TRUE(SaveCall(*global, "RPC_SAVEUSER", user.get()));
    // The name was sent as "newbie" and is looked up as "NEWBIE": user names end up in upper case,
    // which the reread record below confirms.
    const int key = FEngine.Users().GetUserIDFromName("NEWBIE");
    ASSERT_GT(key, 0);

    // The frame as it travels: "*", the name, the data.
    TCvTransport &pushed = notification->Transport();
    // Bounds the reads below, so a push that does not come fails the test instead of blocking it.
    pushed.SetReadTimeout(Limit);
    char star = 0;
    pushed.Read(&star, 1);
    EXPECT_EQ(star, '*');
    EXPECT_EQ(GetDataP(pushed, 1024), "MLEVENT_USERUPDATE");
    EXPECT_EQ(GetDataP(pushed, 1024), std::to_string(key));

    const auto saved = RecordCall<TCvUser>(*global, "RPC_GETUSER", key);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->GetUserName(), "NEWBIE");
    EXPECT_EQ(saved->GetEMail(), "ops@example.org");
    // NewUser set no password ID, so a positive one here means that saving the user also created
    // its password record. SetPassword below needs that key.
    ASSERT_GT(saved->GetUserPasswordID(), 0);

    // Without a password no login passes.
    ASSERT_TRUE(FServer.WaitCredentialsIdle(Limit));
    // The wait before this makes the refusal meaningful: during a reload the login could fail
    // merely because the new user was not loaded yet.
    EXPECT_ANY_THROW(LogIn(FServer, "newbie", "N3w-b1e"));
    // Settles the server again, so that the idle check after SetPassword is about the reload which
    // that call causes.
    ASSERT_TRUE(FServer.WaitCredentialsIdle(Limit));

    // The reply comes once the handshake accounts hold the new password.
    EXPECT_TRUE(SetPassword(*global, saved->GetUserPasswordID(), GetPasswordHash("NEWBIE", "N3w-b1e")));
    // A zero timeout tests the present state without waiting. A longer one would also pass if the
    // reload ended after the reply, which is the order this line is here to rule out.
    EXPECT_TRUE(FServer.WaitCredentialsIdle(std::chrono::milliseconds(0))) << "the reload ended before the reply";
    auto newbie = LogIn(FServer, "newbie", "N3w-b1e");
    const auto own = RecordCall<TCvUser>(*newbie, "RPC_GETUSER", key);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->GetUserName(), "NEWBIE");
}

// Each refusal answers the engine's text unchanged (other failures with the
// dispatch's prefix), stores nothing and leaves the connection in step.
TEST_F(UserCalls, RefusedSavesAndDeletesStoreNothing)
{
    // The administrator, the account of the seeding.
    const int admin = FEngine.Users().GetUserIDFromName("GLOBAL");
    ASSERT_GT(admin, 0);
    const int adminLevel = LevelID("Admin");
    // Reads a fresh copy on each call, so the edits made to one copy below do not reach the others
    // or the later comparisons.
    const auto stored = [&] { return GetUser(admin); };
    const auto renamed = stored();
    renamed->BeginUpdate();
    renamed->SetUserName("GLOBAL2");
    renamed->EndUpdate();
    const auto demoted = stored();
    demoted->BeginUpdate();
    demoted->SetAccessLevel(LevelID("Guest"));
    demoted->EndUpdate();
    // Lower case on purpose: "global" has to clash with the stored "GLOBAL".
    const auto duplicate = NewUser("global", LevelID("User"));
    // Another user takes the administrator's name in a record that claims
    // to be unchanged.
    const auto impostor = GetUser(FAdmin.UserID);
    impostor->BeginUpdate();
    impostor->SetUserName("GLOBAL");
    impostor->EndUpdate();
    // Set after the edits are closed, so that this is the state the record is sent with, whatever
    // state the edits left it in.
    impostor->ForceState(isPersistent);
    // A valid record of a class that RPC_SAVEUSER does not take, for the typecast case below.
    const auto level = TAccessLevel::Create();
    level->SetName("NotAUser");
    level->EndUpdate();

    // The expected texts come in two forms. Refusals by the engine are bare, as in "User name
    // already exists", while the typecast failures carry the "Velto error: " prefix.
    const struct {
        const char *Label;
        std::function<void()> Call;
        std::string Error;
    } cases[] = {
        {"a name another user has", [&] { SaveCall(*FClient, "RPC_SAVEUSER", duplicate.get()); },
         "User name already exists"},
        {"another user renamed to the administrator's name, claimed unchanged",
         [&] { SaveCall(*FClient, "RPC_SAVEUSER", impostor.get()); }, "User name already exists"},
        {"the administrator renamed", [&] { SaveCall(*FClient, "RPC_SAVEUSER", renamed.get()); },
         "Cannot modify GLOBAL user name."},
        {"the administrator's level changed", [&] { SaveCall(*FClient, "RPC_SAVEUSER", demoted.get()); },
         "Cannot modify GLOBAL user access level."},
        {"a record of another class", [&] { SaveCall(*FClient, "RPC_SAVEUSER", level.get()); },
         "Velto error: Invalid class typecast"},
        {"a missing record", [&] { SaveCall(*FClient, "RPC_SAVEUSER", nullptr); },
         "Velto error: Invalid class typecast"},
        {"the administrator deleted",
         [&] { FClient->Call("RPC_DELETEUSER", [&](auto &w) { w.AddInteger(admin); }); },
         "Cannot delete GLOBAL user"},
    };
    // Taken once before the loop, so every case is held to the same starting counts and a row left
    // behind is reported under the case that stored it.
    const int users = Committed(&TCvUser::StaticClass());
    const int passwords = Committed(&TUserPassword::StaticClass());
    const int levels = Committed(&TAccessLevel::StaticClass());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(ErrorOf(c.Call), c.Error);
        EXPECT_EQ(Committed(&TCvUser::StaticClass()), users);
        EXPECT_EQ(Committed(&TUserPassword::StaticClass()), passwords);
        EXPECT_EQ(Committed(&TAccessLevel::StaticClass()), levels);
        // Goes over the same connection as the refused call, so a reply also shows that the error
        // left no unread bytes behind.
        const auto now = stored();
        EXPECT_EQ(now->GetUserName(), "GLOBAL");
        EXPECT_EQ(now->GetAccessLevel(), adminLevel);
    }
    // The row counts would not notice CHIEF being renamed by the impostor record; the list of
    // names does.
    EXPECT_EQ(UserNames(), (std::vector<std::string>{"GLOBAL", "CHIEF"}));
}

TEST_F(UserCalls, AChangedUserIsStoredAndADeletedOneGoesWithItsPassword)
{
    const TTestUser worker = AddUser("worker", "User", "W0rk-pw");
    // Opened once the worker exists, so that the exact list of events at the end holds just the
    // update and the delete made below.
    auto notification = Notifications(FAdmin.Name, FAdmin.Password);

    const auto changed = GetUser(worker.UserID);
    changed->BeginUpdate();
    changed->SetPhoneNumber("+44 1632 960000");
    changed->EndUpdate();
    EXPECT_TRUE(SaveCall(*FClient, "RPC_SAVEUSER", changed.get()));
    EXPECT_EQ(GetUser(worker.UserID)->GetPhoneNumber(), "+44 1632 960000");
    // GLOBAL, CHIEF and the worker: the save changed the existing row and did not insert a fourth.
    EXPECT_EQ(Committed(&TCvUser::StaticClass()), 3);

    bool deleted = false;
    FClient->Call(
        "RPC_DELETEUSER", [&](auto &w) { w.AddInteger(worker.UserID); },
        [&](auto &r) { deleted = r.GetBoolean(); });
    EXPECT_TRUE(deleted);
    EXPECT_EQ(UserNames(), (std::vector<std::string>{"GLOBAL", "CHIEF"}));
    // The password is a record of its own, so it would stay behind as an orphan if the delete
    // removed just the user row.
    EXPECT_FALSE(Exists(&TUserPassword::StaticClass(), worker.PasswordID));
    // The delete is the later of the two events, so once it has arrived the update should be in
    // the list as well and the exact comparison can follow.
    ASSERT_TRUE(notification->WaitFor("MLEVENT_USERDELETE"));
    EXPECT_EQ(notification->Received(),
              (std::vector<std::string>{"MLEVENT_USERUPDATE:" + std::to_string(worker.UserID),
                                        "MLEVENT_USERDELETE:" + std::to_string(worker.UserID)}));
}

// The engine is handed an empty record, which no row matches: the delete
// fails and says so.
TEST_F(UserCalls, DeletingAKeyNoUserHasDeletesNoUser)
{
    auto notification = Notifications(FAdmin.Name, FAdmin.Password);
    const int users = Committed(&TCvUser::StaticClass());
    const std::string error =
        ErrorOf([&] { FClient->Call("RPC_DELETEUSER", [&](auto &w) { w.AddInteger(FAdmin.UserID + 1000); }); });
    // The key in the text is 0 and not the one asked for, because the message is built from the
    // empty record.
    EXPECT_EQ(error, "Velto error: Failed to delete TCvUser=0");
    EXPECT_EQ(Committed(&TCvUser::StaticClass()), users);
    EXPECT_EQ(UserNames(), (std::vector<std::string>{"GLOBAL", "CHIEF"}));
    EXPECT_EQ(notification->Count("MLEVENT_USERDELETE"), 0u);
}

TEST_F(UserCalls, PasswordsAreCheckedAndSetAsHashesOnly)
{
    const TTestUser worker = AddUser("worker", "User", "W0rk-pw");
    // The call answers a value derived from the stored hash and the challenge. Computing the same
    // value from the worker's known hash shows which hash is stored without reading it.
    EXPECT_EQ(PasswordAnswer(*FClient, worker.PasswordID, "{CHALLENGE}"),
              GetRandomChallenge(worker.Hash(), "{CHALLENGE}"));

    // Anything but 32 lower-case hexadecimal digits would lock the user out
    // while the call reports success.
    const std::string good = GetPasswordHash("WORKER", "N3w-pw");
    std::string upper = good;
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // In order: empty, 31 digits, 33 digits, upper case, a letter outside a to f, a leading space,
    // and the plain password. The "g" and space cases replace the first digit, so their length
    // stays 32 and just the character is wrong.
    for (const std::string &bad : {std::string(), good.substr(1), good + "0", upper, "g" + good.substr(1),
                                   " " + good.substr(1), std::string("N3w-pw")}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(ErrorOf([&] { SetPassword(*FClient, worker.PasswordID, bad); }), "Invalid password hash");
        // The old hash must still answer after each refusal, which shows that the bad value was
        // not stored before the error was raised.
        EXPECT_EQ(PasswordAnswer(*FClient, worker.PasswordID, "x"), GetRandomChallenge(worker.Hash(), "x"));
    }
    // A hash made of decimal digits alone has no upper-case form, and the upper-case entry above
    // would then be a valid hash.
    ASSERT_NE(upper, good);

    EXPECT_TRUE(SetPassword(*FClient, worker.PasswordID, good));
    EXPECT_EQ(PasswordAnswer(*FClient, worker.PasswordID, "x"), GetRandomChallenge(good, "x"));
    EXPECT_NO_THROW(LogIn(FServer, "worker", "N3w-pw"));

    const int missing = worker.PasswordID + 1000;
    // Uses a well-formed hash, so the error can come from the lookup of the key and not from the
    // format check.
    EXPECT_EQ(ErrorOf([&] { SetPassword(*FClient, missing, good); }),
              "User password not found, ID " + std::to_string(missing));
    EXPECT_EQ(ErrorOf([&] { PasswordAnswer(*FClient, missing, "x"); }),
              "User password not found, ID " + std::to_string(missing));
}

class NoteCalls : public UserCalls {
protected:
    // Note 0 asks for a new note and event -1 for a note without an event. The result starts at
    // -1, so a reply that was not read differs from the server's failure answer 0.
    int SaveNote(int noteId, const std::string &text, int eventId)
    {
        int key = -1;
        FClient->Call(
            "RPC_SAVENOTE",
            [&](TCvParamWIndyCompression &w) {
                w.AddInteger(noteId);
                w.AddParam(text);
                w.AddInteger(eventId);
            },
            [&](TCvParamRIndyCompression &r) { key = r.GetInteger(); });
        return key;
    }

    // An unknown note gives an empty string, so this result alone does not tell a missing note
    // from an empty one.
    std::string GetNote(int noteId)
    {
        std::string text;
        FClient->Call(
            "RPC_GETNOTE", [&](TCvParamWIndyCompression &w) { w.AddInteger(noteId); },
            [&](TCvParamRIndyCompression &r) { text = r.GetParam(); });
        return text;
    }

    // Stores the event directly and not through a call, so the note tests can choose which note it
    // refers to at the start. Returns the new event's key.
    static int StoreEvent(int noteId)
    {
        return Stored<TCvEvent>([&](TCvEvent &event) {
            event.SetR3300ID(7);
            event.SetNoteID(noteId);
        });
    }
};

TEST_F(NoteCalls, NotesAreSavedOnTheirEventAndReadBack)
{
    const int event = StoreEvent(0);
    // Holds multi-byte UTF-8 characters to show that the text survives the round trip. The literal
    // is split before "C" because a hex escape takes as many hex digits as follow, and \xB0C would
    // be read as one oversized character.
    const std::string text = "Zelle 4 getauscht \xE2\x80\x93 23 \xC2\xB0"
                             "C";
    const int note = SaveNote(0, text, event);
    ASSERT_GT(note, 0);
    EXPECT_EQ(GetNote(note), text);
    EXPECT_EQ(Loaded<TCvEvent>(event)->GetNoteID(), note);

    // Saving with an existing key overwrites that note and answers the same key, whereas key 0
    // above created one.
    EXPECT_EQ(SaveNote(note, "changed", event), note);
    EXPECT_EQ(GetNote(note), "changed");
    const int alone = SaveNote(0, "no event", -1);
    EXPECT_GT(alone, note);
    EXPECT_EQ(GetNote(alone), "no event");
    EXPECT_EQ(GetNote(alone + 1000), "");
}

// The answer 0 is the only failure the client sees; nothing is stored and
// the event keeps its note.
TEST_F(NoteCalls, AFailedSaveAnswersZeroAndStoresNothing)
{
    const int note = SaveNote(0, "kept", -1);
    const int event = StoreEvent(note);
    // One case has a bad event with a new note, the other a bad note with a good event, so each of
    // the two lookups fails on its own.
    const struct {
        const char *Label;
        int NoteId;
        int EventId;
    } cases[] = {
        {"an event that does not exist", 0, event + 1000},
        {"a note that does not exist", note + 1000, event},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Label);
        EXPECT_EQ(SaveNote(c.NoteId, "lost", c.EventId), 0);
        // The one note is "kept". In the first case a note inserted before the event was looked up
        // would make it two.
        EXPECT_EQ(Committed(&TCvNote::StaticClass()), 1);
        EXPECT_EQ(GetNote(note), "kept");
        EXPECT_EQ(Loaded<TCvEvent>(event)->GetNoteID(), note);
    }
}

// OwnSettings must stay the first base: bases are constructed in the order they are listed, and
// the constructor hands FSettings on to UserCalls.
class FileCalls : protected OwnSettings, public UserCalls {
protected:
    FileCalls() : UserCalls(FSettings) {}

    // The folders are filled in after the base has set up, so the tests rely on the file calls
    // seeing values changed in FSettings by then.
    void SetUp() override
    {
        UserCalls::SetUp();
        fs::create_directories(FExports);
        FSettings.ProgramFolder = FTemp.Path().string() + "/";
        FSettings.Directories.Export = FExports.string();
        FSettings.Directories.EmailServer = FTemp.Path().string();
    }

    // Binary mode keeps line ends and byte values as given. The temporary stream closes at the end
    // of the statement, so the file is complete before a call reads it.
    static void Write(const fs::path &path, const std::string &bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // Starts at -1 so that a reply which was not read cannot pass for 0, the answer for a file
    // that is missing or refused.
    int FileSize(const std::string &location, const std::string &name)
    {
        int size = -1;
        FClient->Call(
            "RPC_GET_FILE_SIZE",
            [&](TCvParamWIndyCompression &w) {
                w.AddParam(location);
                w.AddParam(name);
            },
            [&](TCvParamRIndyCompression &r) { size = r.GetInteger(); });
        return size;
    }

    std::string FilePart(const std::string &location, const std::string &name, int offset, int length)
    {
        std::string part;
        FClient->Call(
            "RPC_GET_FILE_PART",
            [&](TCvParamWIndyCompression &w) {
                w.AddParam(location);
                w.AddParam(name);
                w.AddInteger(offset);
                w.AddInteger(length);
            },
            [&](TCvParamRIndyCompression &r) { part = r.GetBytes(); });
        return part;
    }

    bool EmailNotificationsEnabled()
    {
        bool enabled = false;
        // The call takes a boolean although the answer does not depend on it here. It still has to
        // be sent, and the handler has to read it to keep the stream in step.
        FClient->Call(
            "RPC_GET_EMAIL_NOTIFICATIONS_ENABLED", [](TCvParamWIndyCompression &w) { w.AddBoolean(true); },
            [&](TCvParamRIndyCompression &r) { enabled = r.GetBoolean(); });
        return enabled;
    }

    // Two levels below the temporary folder, so "../../" from here leads to the program folder.
    // The refusal test depends on this depth.
    fs::path FExports = FTemp.Path() / "Exports" / "Complete";
};

// Every byte value travels as it is stored: file contents are no text.
TEST_F(FileCalls, AnExportFileIsFetchedInPartsByteForByte)
{
    std::string bytes;
    // 768 bytes, each value three times. Parts of 100 bytes then start at offsets 0 to 700, and
    // the eighth and last one holds 68 bytes.
    for (int i = 0; i < 3 * 256; ++i)
        bytes += static_cast<char>(i % 256);
    Write(FExports / "export.bin", bytes);

    const int size = FileSize("EXPORTS", "export.bin");
    ASSERT_EQ(size, static_cast<int>(bytes.size()));
    std::string fetched;
    for (int offset = 0; offset < size; offset += 100)
        fetched += FilePart("Exports", "export.bin", offset, 100);
    EXPECT_EQ(fetched, bytes);

    // With a size of 768, offset 765 and length 10 give the 3 bytes that remain. Reading at the
    // end, a zero length and negative values give an empty part and no error. The part at 128
    // holds values above 127, which a text conversion would alter.
    const struct {
        int Offset;
        int Length;
        std::string Part;
    } edges[] = {
        {size, 10, ""},
        {size - 3, 10, bytes.substr(size - 3)},
        {0, 0, ""},
        {-1, 10, ""},
        {0, -1, ""},
        {128, 4, bytes.substr(128, 4)},
    };
    for (const auto &e : edges) {
        SCOPED_TRACE(std::to_string(e.Offset) + "+" + std::to_string(e.Length));
        EXPECT_EQ(FilePart("exports", "export.bin", e.Offset, e.Length), e.Part);
    }
}

TEST_F(FileCalls, OneReplyCarriesAtMostOneMebibyte)
{
    constexpr int MiB = 1024 * 1024;
    std::string bytes(MiB + 2, 'a');
    // Marks the first byte beyond the limit. The file ends in "ba", so the second part shows that
    // reading resumes exactly at offset 1048576 with no byte lost or repeated.
    bytes[MiB] = 'b';
    Write(FExports / "big.bin", bytes);
    const std::string first = FilePart("Exports", "big.bin", 0, 2 * MiB);
    ASSERT_EQ(first.size(), static_cast<std::size_t>(MiB));
    EXPECT_EQ(FilePart("Exports", "big.bin", MiB, 2 * MiB), "ba");
}

// The program folder holds the settings and the credentials store.
TEST_F(FileCalls, OnlyTheExportFolderIsServed)
{
    // The file really exists in the program folder, so an empty answer below is a refusal and not
    // just a missing file.
    Write(FTemp.Path() / "CvMonitorServer.ini", "[SERVER]\r\n");
    Write(FExports / "report.csv", "a;b\r\n");
    const struct {
        const char *Location;
        const char *Name;
    } refused[] = {
        {"", "CvMonitorServer.ini"},
        {"Program", "CvMonitorServer.ini"},
        {"Exports", "../../CvMonitorServer.ini"},
        {"Exports", "missing.csv"},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(std::string(r.Location) + "|" + r.Name);
        // A refused path and a missing file give the same answers, 0 and no bytes, so the client
        // cannot learn from them whether a file outside the folder exists.
        EXPECT_EQ(FileSize(r.Location, r.Name), 0);
        EXPECT_EQ(FilePart(r.Location, r.Name, 0, 100), "");
    }
    // The counterpart to the refusals: "a;b" and its two line-end bytes make 5, so the folder
    // itself is being served.
    EXPECT_EQ(FileSize("Exports", "report.csv"), 5);
}

// Sizes and offsets travel as 32-bit integers.
TEST_F(FileCalls, AFileLargerThanTheProtocolCanAddressReadsAsMissing)
{
    // 2147483647 is the largest signed 32-bit value and is still answered as it is; one byte more
    // no longer fits and is answered with 0.
    const struct {
        std::uintmax_t Size;
        int Answer;
    } cases[] = {
        {2147483647u, 2147483647},
        {2147483648u, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Size);
        // Clears the earlier lines, so the count at the end of the loop belongs to this size
        // alone.
        TLogCapture::Clear();
        {
            // The inner block closes the stream before the file is resized, and opening it again
            // empties what the previous case left.
            std::ofstream(FExports / "huge.bin", std::ios::binary);
        }
        fs::resize_file(FExports / "huge.bin", c.Size); // sparse
        EXPECT_EQ(FileSize("Exports", "huge.bin"), c.Answer);
        // The log line is what tells a file that is too large from a missing one, as both answer
        // 0. It must be absent for the size that fits.
        EXPECT_EQ(TLogCapture::Containing("'huge.bin' is too large").size(), c.Answer == 0 ? 1u : 0u);
    }
}

TEST_F(FileCalls, EmailNotificationsFollowTheDispatcherSettings)
{
    const fs::path settings = FTemp.Path() / "CvEmailDispatcher.ini";
    // The value is compared without regard to case, but it has to be the word: "TRUE" enables,
    // while "1" does not, and neither does a missing file.
    const struct {
        const char *Content; // nullptr: no file
        bool Enabled;
    } cases[] = {
        {"[Notifications]\r\nEnabled=TRUE\r\n", true},
        {"[Notifications]\r\nEnabled=false\r\n", false},
        {"[Notifications]\r\nEnabled=1\r\n", false},
        {nullptr, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Content ? c.Content : "no file");
        // Removes the previous case's file, without which the last case would still find one.
        // Removing a file that is not there is no error, so the first pass is fine.
        fs::remove(settings);
        if (c.Content)
            Write(settings, c.Content);
        EXPECT_EQ(EmailNotificationsEnabled(), c.Enabled);
        // Its boolean was taken off the stream.
        EXPECT_EQ(FileSize("Exports", "none"), 0);
    }
}

} // namespace
