/*
 * Exercises the calls that report on the server and change its settings, against a running program
 * whose files the tests can also read and write directly. One table of cases runs each call the
 * handler lists and checks the form of its reply; the other tests check values, file contents and
 * refusals. A one-way call is followed by a version request, whose answer shows that the work is
 * done before a file is compared. The program is started once for the suite, so settings and files
 * that one test leaves in its folder are there for the next.
 */
#include "server/calls/tests/R3300HandlerFixture.h"

#include "KroShare/uFileInformation.h"
#include "KroShare/uIniFile.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uVeltoSecurity.h"
#include "KroShare/uWindowsTimeZones.h"
#include "model/settings/uEmailSettings.h"
#include "model/settings/uServerSettings.h"
#include "model/sites/uSystemConfiguration.h"
#include "protocol/uCvCallTable.h"
#include "protocol/uCvFraming.h"
#include "server/calls/tests/AllCallCases.h"
#include "server/calls/tests/HandlerCallHelpers.h"
#include "server/calls/uRPCServerStatsHandler.h"
#include "server/uCvVeltoServerMgr.h"
#include "testing/uTestSupport.h"

#include <date/tz.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

namespace fs = std::filesystem;

namespace {

// Two mebibytes, 2 * 1024 * 1024: the exact size expected of the bulk reply.
constexpr int BulkBytes = 2'097'152;

// A 24-bit BMP file of one blue pixel.
std::string OnePixelBitmap()
{
    // 14 bytes of file header, 40 of info header and one pixel row. The row has 3 colour bytes and
    // is padded to 4, as BMP rows are multiples of four bytes: 14 + 40 + 4 = 58.
    std::string bmp(58, '\0');
    // Writes the low byte first, as BMP requires: put32(2, 58) stores 3A 00 00 00 from offset 2
    // on.
    const auto put32 = [&](std::size_t at, std::uint32_t value) {
        for (std::size_t i = 0; i < 4; ++i)
            bmp[at + i] = static_cast<char>(value >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    // In order: file size, where the pixels start, info header size, width and height.
    put32(2, 58);
    put32(10, 54);
    put32(14, 40);
    put32(18, 1);
    put32(22, 1);
    // One colour plane, then 24 bits per pixel below. Both are 16-bit fields whose high byte is
    // already zero.
    bmp[26] = 1;
    bmp[28] = 24;
    // Pixels are stored blue, green, red, so the first byte alone makes the pixel blue.
    bmp[54] = '\xff';
    return bmp;
}

// The handler's world with the alarm-clearing mode on in the settings file,
// so that the reply shows the value read at start and not the default.
class ServerStatsCalls : public R3300HandlerCalls {
protected:
    static void SetUpTestSuite() { R3300HandlerCalls::SetUpTestSuite({{"AUTO CLEAR", "ENABLED", "Yes"}}, {}); }

    // Each test gets a connection of its own, so a stream left out of step by one cannot disturb
    // the next.
    void SetUp() override { FClient = World().LogIn(World().Admin()); }

    static fs::path Home() { return World().Daemon().Home(); }

    // The next call on the connection is answered as its own, so the one
    // before it (one-way ones included) has run.
    void ExpectInStep()
    {
        std::string version;
        FClient->Call("RPC_SERVERVERSION", {}, [&](auto &r) { version = r.GetParam(); });
        EXPECT_EQ(version, VeltoServerVersion());
    }

    // Hands the record over to the caller. The cast is unchecked and relies on the call answering
    // with a TServerSettings; release() keeps the object from being deleted along with the base
    // pointer.
    std::unique_ptr<TServerSettings> ServerSettings()
    {
        std::unique_ptr<TItem> read;
        FClient->Call("RPC_GETSERVERINIFILE", {}, [&](auto &r) { read = r.GetItem(); });
        return std::unique_ptr<TServerSettings>(static_cast<TServerSettings *>(read.release()));
    }

    std::string FetchLogFile(const std::string &path, int offset, int length)
    {
        // Many fetches are expected to give an empty text. This start value tells such a reply
        // from one that was not read at all.
        std::string bytes = "unread";
        FClient->Call(
            "RPC_FETCH_LOG_FILE",
            [&](auto &w) {
                w.AddParam(path);
                w.AddInteger(offset);
                w.AddInteger(length);
            },
            [&](auto &r) { bytes = r.GetParam(); });
        return bytes;
    }

    std::unique_ptr<TCvClientConnection> FClient;
};

// One row of the refusal test. A null Reply marks a one-way call, for which there is no error
// packet to read.
struct TCase {
    std::string Call;
    TRequest Request;
    TReply Reply;
};

} // namespace

// Hands the cases to a callback and does not return them, because some of their writers capture
// the local settings and mail records by reference. The cases must not be kept after the callback
// ends.
void ServerStatsCallCases(const TCallCaseContext &context, const TRunCallCases &run)
{
    // Read first so that the case writing the settings sends back the server's present values and
    // not a blank record.
    std::unique_ptr<TItem> read;
    context.Client.Call("RPC_GETSERVERINIFILE", {}, [&](auto &r) { read = r.GetItem(); });
    const std::unique_ptr<TServerSettings> settings(static_cast<TServerSettings *>(read.release()));
    auto mail = TEmailSettings::Create();
    mail->SetSMTPServer("smtp.plant.example");
    mail->EndUpdate();
    // For RPC_GET_SERVERSTATE this flag does matter: true would ask for a restart, and that
    // request stays. False merely asks for the state.
    const auto ignored = [](auto &w) { w.AddBoolean(false); };
    const auto text = [](auto &r) { r.GetParam(); };
    // A null request sends no parameters and a null reply marks a one-way call. Each reader has to
    // take every value of its reply in the order sent, or the rest would be read as the answer to
    // the next call.
    const TCallCases cases = {
        {"RPC_GETSERVERINIFILE", nullptr, [](auto &r) { r.GetItem(); }},
        {"RPC_SETSERVERINIFILE", [&](auto &w) { w.AddItem(settings.get()); }, nullptr},
        {"RPC_EMAILSERVERSTATUS", nullptr, text},
        {"RPC_GETEMAILSERVERINIFILE", nullptr, [](auto &r) { r.GetItem(); }},
        {"RPC_SETEMAILSERVERINIFILE", [&](auto &w) { w.AddItem(mail.get()); }, nullptr},
        {"RPC_GETSERVERMISCSETTINGS", nullptr, [](auto &r) { TSystemConfigurations l; r.GetItems(l); }},
        {"RPC_SETSERVERMISCSETTINGS", [](auto &w) { w.AddItems(TSystemConfigurations()); }, nullptr},
        {"RPC_SERVERVERSION", nullptr, text},
        {"RPC_UPLOADCOMPANYLOGO",
         [](auto &w) {
             w.AddParam("Plant");
             w.AddBitmap(OnePixelBitmap());
         },
         [](auto &r) { r.GetBoolean(); }},
        {"RPC_GETCOMPANYLOGO", [](auto &w) { w.AddParam("Plant"); },
         [](auto &r) {
             r.GetBoolean();
             r.GetBitmap();
         }},
        {"RPC_GETREPORTTYPES", ignored, [](auto &r) { TIntegerList l; r.GetIntegers(l); }},
        {"RPC_GETERRORCODEFILE", [](auto &w) { w.AddParam("en"); }, text},
        {"RPC_GET_SERVERDATETIME",
         [](auto &w) {
             // The first flag would raise an error on purpose and the second would add the bulk
             // bytes, so both are off to get the plain date.
             w.AddBoolean(false);
             w.AddBoolean(false);
         },
         [](auto &r) { r.GetDateTime(); }},
        {"RPC_GET_SERVERTIMEZONE", ignored,
         [](auto &r) {
             r.GetParam();
             r.GetInteger();
         }},
        {"RPC_LIST_LOG_FILES", ignored, [](auto &r) { TFileInformations l; r.GetItems(l); }},
        {"RPC_GET_SERVERSTATE", ignored,
         [](auto &r) {
             r.GetDateTime();
             r.GetBoolean();
         }},
        {"RPC_FETCH_LOG_FILE",
         [](auto &w) {
             w.AddParam("none.log");
             w.AddInteger(0);
             w.AddInteger(10);
         },
         text},
        {"RPC_FETCH_SYSTEM_INFORMATION", ignored, text},
        {"RPC_GET_TABLE_COUNT", [](auto &w) { w.AddParam("C_1"); }, [](auto &r) { r.GetInteger(); }},
        {"RPC_GET_MEMORY_USAGE", [](auto &w) { w.AddParam("CvMonitorServer"); }, [](auto &r) { r.GetInteger(); }},
        {"RPC_TAKE_MEMORY_SNAPSHOT", ignored,
         [](auto &r) {
             // The call leaves a file behind and answers with its path. The error_code overload
             // keeps a failed removal from throwing in the middle of the run.
             std::error_code error;
             fs::remove(r.GetParam(), error);
         }},
        {"RPC_TEST_LOCAL_MESSAGE", [](auto &w) { w.AddParam("ping"); }, text},
        {"RPC_GETALARMSMETHOD", ignored, [](auto &r) { r.GetBoolean(); }},
        {"RPC_SERVERISLAPTOPEDITION", ignored, [](auto &r) { r.GetBoolean(); }},
    };
    run(cases);
}

namespace {

TEST_F(ServerStatsCalls, EveryCallIsAnsweredAsTheCallTableSays)
{
    ServerStatsCallCases({World(), *FClient}, [&](const TCallCases &cases) {
        std::set<std::string> listed;
        // The handler's own list of messages is the measure. A call added there without a case
        // here, or a case for a call it does not list, makes the two sets differ.
        for (const std::string &name : TCvHandlerClasses::SplitMessages(TRPCServerStatsHandler::Messages()))
            listed.insert(name);
        EXPECT_EQ(CallsOf(cases), listed);
        RunCallCases(*FClient, cases, [&](const TCallCase &) { ExpectInStep(); });
    });
}

TEST_F(ServerStatsCalls, PlainRepliesCarryTheirValues)
{
    // Both start at the opposite of what is expected, so a reply that was not read fails the
    // checks.
    bool alarms = false, laptop = true;
    FClient->Call("RPC_GETALARMSMETHOD", [](auto &w) { w.AddBoolean(false); }, [&](auto &r) { alarms = r.GetBoolean(); });
    FClient->Call("RPC_SERVERISLAPTOPEDITION", [](auto &w) { w.AddBoolean(false); },
                  [&](auto &r) { laptop = r.GetBoolean(); });
    EXPECT_TRUE(alarms) << "the settings file turns alarm clearing on";
    EXPECT_FALSE(laptop);

    // The restart request, once made, stays.
    std::vector<bool> restart;
    // The first round sends false and reads false, the second sends true and reads true, and the
    // third sends false but still reads true.
    for (const bool request : {false, true, false}) {
        FClient->Call("RPC_GET_SERVERSTATE", [&](auto &w) { w.AddBoolean(request); }, [&](auto &r) {
            r.GetDateTime();
            restart.push_back(r.GetBoolean());
        });
    }
    EXPECT_EQ(restart, (std::vector<bool>{false, true, true}));

    // The first flag wins over the second: an error comes back in place of the date. The same
    // connection is used again below, so the error must leave the stream aligned.
    EXPECT_EQ(ErrorReply(*FClient, "RPC_GET_SERVERDATETIME",
                         [](auto &w) {
                             w.AddBoolean(true);
                             w.AddBoolean(true);
                         }),
              "Velto error: Intentional exception raised from RPC call.");
    std::string bulk;
    FClient->Call(
        "RPC_GET_SERVERDATETIME",
        [](auto &w) {
            w.AddBoolean(false);
            w.AddBoolean(true);
        },
        [&](auto &r) {
            // The date comes before the bulk bytes and has to be read first, though its value is
            // not checked here.
            r.GetDateTime();
            bulk = r.GetBytes();
        });
    ASSERT_EQ(bulk.size(), std::size_t{BulkBytes});
    // compressBound gives the largest size that compress can need, so a result other than Z_OK
    // cannot come from a short buffer.
    std::vector<Bytef> packed(compressBound(BulkBytes));
    // Goes in as the room available and comes out as the number of bytes written.
    uLongf packedSize = packed.size();
    ASSERT_EQ(compress(packed.data(), &packedSize, reinterpret_cast<const Bytef *>(bulk.data()), bulk.size()), Z_OK);
    // Text with repeats would pack to far less than 2097152 bytes. A packed size at or above the
    // input shows that the data cannot be made smaller on its way.
    EXPECT_GE(packedSize, uLongf{BulkBytes}) << "zlib shrinks the bulk text";
}

// The listing offers text, log and settings files below the program folder
// but none that holds secrets; the fetch serves what the listing offers and
// nothing else, however the path is spelled.
TEST_F(ServerStatsCalls, LogFilesAreListedAndFetchedWithinTheirConfines)
{
    const fs::path home = Home();
    // Shares the home folder's whole path as a prefix, as "/x/app2" does with "/x/app". Comparing
    // the paths as plain text would take it for a place inside.
    const fs::path sibling = home.string() + "2";
    const std::vector<fs::path> offered = {home / "zz.ini", home / "a.txt", home / "sub" / "b.log",
                                           home / "sub" / "c.txt", home / "sub" / "d.ini"};
    // Two of these differ from the offered files just in their .dat extension; the .ini ones have
    // an offered extension and must be held back by name.
    const std::vector<fs::path> secret = {home / "Importer.ini", home / "CvEmailDispatcher.ini",
                                          home / "Emails" / "1" / "Email.ini", home / "security.dat",
                                          home / "sub" / "e.dat"};
    for (const fs::path &file : offered)
        fs::create_directories(file.parent_path()), WriteWholeFile(file, "0123456789");
    // A file that is already there keeps its content, as the program may be using it; the test
    // needs it merely to exist.
    for (const fs::path &file : secret)
        if (!fs::exists(file))
            fs::create_directories(file.parent_path()), WriteWholeFile(file, "secret");
    fs::create_directories(sibling);
    // This file and the next have an offered extension, so their place alone must keep them from
    // being served.
    WriteWholeFile(sibling / "x.log", "sibling");
    WriteWholeFile(home.parent_path() / "outside.log", "outside");

    TFileInformations listed;
    FClient->Call("RPC_LIST_LOG_FILES", [](auto &w) { w.AddBoolean(false); }, [&](auto &r) { r.GetItems(listed); });
    std::vector<std::string> names;
    std::string kinds;
    for (int i = 0; i < listed.Count(); ++i) {
        const auto *info = static_cast<const TFileInformation *>(listed.GetItem(i));
        EXPECT_EQ(info->GetFileInformationID(), i);
        names.push_back(info->GetFilename());
        // Keeps the first letter after the dot: "a.txt" adds "t", "b.log" adds "l". A listed name
        // without an extension would make substr throw and so fail the test.
        kinds += fs::path(info->GetFilename()).extension().string().substr(1, 1);
    }
    // Looks for the planted files alone, since the program's own files may be listed as well.
    for (const fs::path &file : offered)
        EXPECT_NE(std::find(names.begin(), names.end(), file.string()), names.end()) << file;
    for (const fs::path &file : secret)
        EXPECT_EQ(std::find(names.begin(), names.end(), file.string()), names.end()) << file;
    // Orders by position in "tli", so text files come first, then logs, then settings files:
    // "ttlii" passes and "tlt" does not. A letter outside the three gives npos and sorts last.
    EXPECT_TRUE(std::is_sorted(kinds.begin(), kinds.end(), [](char a, char b) {
        return std::string_view("tli").find(a) < std::string_view("tli").find(b);
    })) << kinds;

    struct TFetch {
        std::string Path;
        int Offset;
        int Length;
        std::string Expected;
    };
    // The offered files hold the ten bytes 0123456789. Offset 8 with length 10 therefore gives
    // just "89", and offset 10, the end of the file, gives nothing. The path through "sub/.."
    // resolves to a listed file and is served; whatever is not offered gives an empty text and no
    // error.
    const TFetch fetches[] = {
        {(home / "a.txt").string(), 0, 4, "0123"},
        {(home / "sub" / "b.log").string(), 8, 10, "89"},
        {(home / "sub" / ".." / "a.txt").string(), 2, 3, "234"},
        {(home / "a.txt").string(), 10, 5, ""},
        {(home / "a.txt").string(), 0, 0, ""},
        {(home / ".." / "outside.log").string(), 0, 5, ""},
        {(sibling / "x.log").string(), 0, 5, ""},
        {"/etc/passwd", 0, 5, ""},
        {(home / "security.dat").string(), 0, 5, ""},
        {(home / "CvEmailDispatcher.ini").string(), 0, 5, ""},
        {(home / "Emails" / "1" / "Email.ini").string(), 0, 5, ""},
        {(home / "sub" / "e.dat").string(), 0, 5, ""},
    };
    for (const TFetch &fetch : fetches) {
        SCOPED_TRACE(fetch.Path);
        EXPECT_EQ(FetchLogFile(fetch.Path, fetch.Offset, fetch.Length), fetch.Expected);
    }
    // These lie outside the home folder, so the test removes them itself. The checks above are
    // EXPECTs, which let a failing run reach this point; an ASSERT among them would skip it.
    fs::remove_all(sibling);
    fs::remove(home.parent_path() / "outside.log");
}

TEST_F(ServerStatsCalls, ErrorCodeFilesAreReadFromTheProgramFolderOnly)
{
    WriteWholeFile(Home() / "Error codes.en", "E1=Lost link\r\n");
    WriteWholeFile(Home().parent_path() / "Error codes.up", "outside");
    // The suffix is appended to "Error codes." and the message repeats it as sent, so ".." gives
    // "Error codes... file not found". The fourth suffix makes a path that, once its dots are
    // resolved, names the file planted above the home folder; the reply must still be the message
    // and not "outside".
    const std::pair<std::string, std::string> cases[] = {
        {"en", "E1=Lost link\r\n"},
        {"de", "Error codes.de file not found"},
        {"../Error codes.up", "Error codes.../Error codes.up file not found"},
        {"/../../Error codes.up", "Error codes./../../Error codes.up file not found"},
        {"en:x", "Error codes.en:x file not found"},
        {"..", "Error codes... file not found"},
    };
    for (const auto &[suffix, expected] : cases) {
        std::string reply;
        FClient->Call("RPC_GETERRORCODEFILE", [&](auto &w) { w.AddParam(suffix); },
                      [&](auto &r) { reply = r.GetParam(); });
        EXPECT_EQ(reply, expected) << suffix;
    }
    fs::remove(Home().parent_path() / "Error codes.up");
}

TEST_F(ServerStatsCalls, TableCountsTakePlainNamesOnly)
{
    const auto count = [&](const std::string &table) {
        // Differs from 0, the answer to a refused name, so that an unread reply is noticed.
        int rows = -1;
        FClient->Call("RPC_GET_TABLE_COUNT", [&](auto &w) { w.AddParam(table); },
                      [&](auto &r) { rows = r.GetInteger(); });
        return rows;
    };
    // The class tables are numbered by the catalogue; the stored users and
    // controllers fill some of the first ones.
    std::string filled;
    // Stops at the first table that holds rows, so the test does not depend on which class has
    // which number.
    for (int table = 1; table <= 80 && filled.empty(); ++table)
        if (count("C_" + std::to_string(table)) > 0)
            filled = "C_" + std::to_string(table);
    ASSERT_FALSE(filled.empty());
    // All but the empty name start from a table known to hold rows. A zero therefore means that
    // the name was refused, not that the table was empty.
    for (const std::string &refused : {filled + " ", filled + "'", filled + ";", filled + " WHERE 1=1", std::string()})
        EXPECT_EQ(count(refused), 0) << refused;
}

TEST_F(ServerStatsCalls, SystemInformationLinesComeInTheirOrder)
{
    std::string reply;
    FClient->Call("RPC_FETCH_SYSTEM_INFORMATION", [](auto &w) { w.AddBoolean(false); },
                  [&](auto &r) { reply = r.GetParam(); });
    const std::vector<std::string> lines = ReadCommaText(reply);
    const std::vector<std::string> keys = {
        "Computer Info=", "Uptime=", "CPU Speed=", "CPU Vendor=", "Windows User=", "Computer Net Name=",
        "Processors=", "PageSize=", "GlobalMemory=", "MemoryLoad=", "TotalPhys=", "AvailPhys=",
        "TotalPageFile=", "AvailPageFile=", "TotalVirtual=", "AvailVirtual=", "ProcessMemory=",
        "PageFaultCount=", "PeakWorkingSetSize=", "WorkingSetSize=", "QuotaPeakPagedPoolUsage=",
        "QuotaPagedPoolUsage=", "QuotaPeakNonPagedPoolUsage=", "QuotaNonPagedPoolUsage=", "PagefileUsage=",
        "PeakPagefileUsage="};
    // Has to be an ASSERT: the loop below indexes the lines by the number of keys.
    ASSERT_EQ(lines.size(), keys.size()) << reply;
    // The values depend on the machine, so just the key that opens each line is compared, position
    // by position.
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_TRUE(lines[i].starts_with(keys[i])) << lines[i];
}

TEST_F(ServerStatsCalls, ALocalTestMessageReachesTheNotificationConnections)
{
    // Connected before the message is sent, and as another user than the caller, so what arrives
    // here has crossed from one connection to another.
    TPushedNotifications notifications(World().LogIn(World().User(), true));
    std::string echoed;
    FClient->Call("RPC_TEST_LOCAL_MESSAGE", [](auto &w) { w.AddParam("hello bus"); },
                  [&](auto &r) { echoed = r.GetParam(); });
    EXPECT_EQ(echoed, "hello bus");
    // The message travels on its own connection and may come after the echo, hence the wait and
    // not a single look.
    EXPECT_TRUE(WaitFor([&] {
        for (const auto &[name, data] : notifications.Received())
            if (name == "MLEVENT_TESTLOCALMESSAGE" && data == "hello bus")
                return true;
        return false;
    }));
}

// A text value holding a line break would add keys or sections to a
// settings file: such a record writes nothing at all, every other writes
// every key (the database path only when it is given).
TEST_F(ServerStatsCalls, ServerSettingsAreWrittenOnlyWhenNoValueBreaksALine)
{
    const fs::path file = World().Daemon().SettingsFile();
    const std::string database = TIniFile(file.string()).ReadString("SERVER", "DATABASE", "");
    ASSERT_FALSE(database.empty());
    struct TWrite {
        std::string Location;
        std::string Country;
        bool Written;
    };
    // The first location would open a section and replace the database path, and the second row
    // shows that a bare line feed in another field is enough to refuse the record. The last row is
    // plain and must be written.
    const TWrite writes[] = {
        {"Hall 3\r\n[SERVER]\r\nDATABASE=/tmp/other.fdb", "Norway", false},
        {"Hall 3", "Nor\nway", false},
        {"Hall 4", "Norway", true},
    };
    for (const TWrite &write : writes) {
        SCOPED_TRACE(write.Location + "/" + write.Country);
        const std::string before = ReadWholeFile(file);
        auto settings = ServerSettings();
        // Empty stands for a path that is not given. The key must then keep its present value,
        // which is checked below against the path read at the start.
        settings->SetDatabasePath("");
        settings->SetLocation(write.Location);
        settings->SetCountry(write.Country);
        settings->SetNotifyPort(6161);
        FClient->Call("RPC_SETSERVERINIFILE", [&](auto &w) { w.AddItem(settings.get()); });
        // The write has no reply, so the file may be compared only after this answer.
        ExpectInStep();
        if (!write.Written) {
            // The whole file is compared, so even the values without a line break, such as the
            // port, must not have been written.
            EXPECT_EQ(ReadWholeFile(file), before);
            continue;
        }
        const TIniFile ini(file.string());
        EXPECT_EQ(ini.ReadString("SERVER", "DATABASE", ""), database);
        EXPECT_EQ(ini.ReadString("SERVER", "SERVER_LOCATION", ""), "Hall 4");
        EXPECT_EQ(ini.ReadInteger("SERVER", "SERVER_NOTIFY_PORT", 0), 6161);
    }
}

// The settings screen's values reach the keys and store slots the e-mail
// dispatcher reads; the password goes in and never comes out.
TEST_F(ServerStatsCalls, MailSettingsGoWhereTheDispatcherReadsThem)
{
    const fs::path dispatcher = Home() / "CvEmailDispatcher.ini";
    // Old credentials are planted in the file to show that saving takes these keys out, since the
    // values now belong in the store.
    WriteWholeFile(dispatcher, "[SERVER]\r\nusername=old\r\npassword=old\r\nencrypted=1\r\n");
    const auto save = [&](const std::string &account, const std::string &password, const std::string &host) {
        auto mail = TEmailSettings::Create();
        mail->SetDropFolder("/var/spool/velto");
        mail->SetSMTPServer(host);
        mail->SetAccount(account);
        mail->SetPassword(password);
        mail->SetHeaderSubject("Alarm");
        mail->EndUpdate();
        FClient->Call("RPC_SETEMAILSERVERINIFILE", [&](auto &w) { w.AddItem(mail.get()); });
        ExpectInStep();
    };
    // Opens the store from disk for each read, so it shows what the server has written there.
    const auto slot = [&](int index) { return TVeltoSecurity((Home() / "security.dat").string()).ReadData(index); };

    save("alarms@plant.example", "s3cret", "smtp.plant.example");
    // The second save has no password, like a record read back from the server, which comes
    // without one. It must not wipe the password stored by the first.
    save("alarms@plant.example", "", "smtp.plant.example");
    const TIniFile ini(dispatcher.string());
    EXPECT_EQ(ini.ReadString("SERVER", "host", ""), "smtp.plant.example");
    for (const char *key : {"username", "password", "encrypted"})
        EXPECT_FALSE(ini.ValueExists("SERVER", key)) << key;
    EXPECT_EQ(slot(VeltoSecuritySlot::MailAuthentication), "TRUE");
    EXPECT_EQ(slot(VeltoSecuritySlot::MailUser), "alarms@plant.example");
    EXPECT_EQ(slot(VeltoSecuritySlot::MailPassword), "s3cret") << "an empty password keeps the stored one";

    std::unique_ptr<TItem> read;
    FClient->Call("RPC_GETEMAILSERVERINIFILE", {}, [&](auto &r) { read = r.GetItem(); });
    const auto *mail = static_cast<const TEmailSettings *>(read.get());
    EXPECT_EQ(mail->GetPassword(), "");
    EXPECT_EQ(mail->GetAccount(), "alarms@plant.example");
    EXPECT_EQ(mail->GetSMTPServer(), "smtp.plant.example");

    const std::string before = ReadWholeFile(dispatcher);
    // The break would start a new section after the host. The account is the same as before, so
    // the host alone is the reason for the refusal.
    save("alarms@plant.example", "", "smtp.plant.example\r\n[SMS]");
    EXPECT_EQ(ReadWholeFile(dispatcher), before) << "a line break in a value writes nothing";
}

// The server's own settings, the logo, the allocator snapshot and the log
// files are the administrator's; a refused one-way call writes nothing.
TEST_F(ServerStatsCalls, AdministratorCallsAreRefusedToOtherLevels)
{
    // Read over the administrator's connection; the users below send this changed copy, so a write
    // that got through would alter the settings file.
    auto settings = ServerSettings();
    settings->SetLocation("Refused");
    auto mail = TEmailSettings::Create();
    mail->SetSMTPServer("refused.example");
    mail->EndUpdate();
    const std::vector<TCase> rows = {
        {"RPC_SETSERVERINIFILE", [&](auto &w) { w.AddItem(settings.get()); }, nullptr},
        {"RPC_SETEMAILSERVERINIFILE", [&](auto &w) { w.AddItem(mail.get()); }, nullptr},
        {"RPC_SETSERVERMISCSETTINGS", [](auto &w) { w.AddItems(TSystemConfigurations()); }, nullptr},
        {"RPC_UPLOADCOMPANYLOGO",
         [](auto &w) {
             w.AddParam("Plant");
             w.AddBitmap(OnePixelBitmap());
         },
         [](auto &r) { r.GetBoolean(); }},
        {"RPC_TAKE_MEMORY_SNAPSHOT", [](auto &w) { w.AddBoolean(false); }, [](auto &r) { r.GetParam(); }},
        {"RPC_LIST_LOG_FILES", [](auto &w) { w.AddBoolean(false); }, [](auto &r) { TFileInformations l; r.GetItems(l); }},
        {"RPC_FETCH_LOG_FILE",
         [](auto &w) {
             w.AddParam("a.txt");
             w.AddInteger(0);
             w.AddInteger(1);
         },
         [](auto &r) { r.GetParam(); }},
    };
    // Joins the path and content hash of each regular file in the home folder, so a new, removed
    // or changed file alters the text. Log files are left out, as they can change without any of
    // these calls having written something.
    const auto filesState = [&] {
        std::string state;
        for (const fs::directory_entry &entry : fs::recursive_directory_iterator(Home()))
            if (entry.is_regular_file() && entry.path().extension() != ".log")
                state += entry.path().string() + " " +
                         std::to_string(std::hash<std::string>{}(ReadWholeFile(entry.path()))) + "\n";
        return state;
    };
    for (const TDaemonUser *user : {&World().Guest(), &World().User()}) {
        SCOPED_TRACE(user->Name);
        const auto client = World().LogIn(*user);
        for (const TCase &row : rows) {
            SCOPED_TRACE(row.Call);
            const std::string before = filesState();
            const std::optional<std::string> refusal = ErrorReply(*client, row.Call, row.Request, row.Reply);
            if (row.Reply) {
                EXPECT_EQ(refusal, "Access denied: " + row.Call);
            } else {
                // A refused one-way call sends no error, so the proof is that the next call gets
                // its own answer. By then the refused call is over, and the files can be compared.
                std::string version;
                client->Call("RPC_SERVERVERSION", {}, [&](auto &r) { version = r.GetParam(); });
                EXPECT_EQ(version, VeltoServerVersion());
            }
            EXPECT_EQ(filesState(), before);
        }
    }
    // The same calls must pass for the administrator, which ties the refusals to the level and not
    // to the parameters. One-way rows are skipped, as they would really store the values marked as
    // refused.
    for (const TCase &row : rows) {
        SCOPED_TRACE(row.Call);
        if (row.Reply) {
            EXPECT_EQ(ErrorReply(*FClient, row.Call, row.Request, [&](auto &r) {
                          // Here the snapshot is actually made, so its file is removed; the row's
                          // own reader would leave it behind.
                          if (row.Call == "RPC_TAKE_MEMORY_SNAPSHOT") {
                              std::error_code error;
                              fs::remove(r.GetParam(), error);
                          } else {
                              row.Reply(r);
                          }
                      }),
                      std::nullopt);
        }
    }
}

// The zone goes by its Windows name where the table has one, and the bias
// is that of standard time: UTC = local standard time + bias.
TEST_F(ServerStatsCalls, TheTimeZoneIsTheMachinesStandardTime)
{
    std::string name;
    int bias = -1;
    FClient->Call("RPC_GET_SERVERTIMEZONE", [](auto &w) { w.AddBoolean(false); }, [&](auto &r) {
        name = r.GetParam();
        bias = r.GetInteger();
    });
    const date::time_zone *zone = date::current_zone();
    const std::string windows = WindowsZoneOfIanaZone(zone->name());
    // A zone without an entry in the table gives an empty Windows name, and the IANA name is then
    // expected.
    EXPECT_EQ(name, windows.empty() ? zone->name() : windows);
    // January and July lie on either side of the clock changes, so in the usual case at least one
    // of them has standard time in either hemisphere.
    for (const int month : {1, 7}) {
        const auto when = date::sys_days(date::year(2025) / month / 15);
        const date::sys_info info = zone->get_info(when);
        if (info.save == std::chrono::minutes(0)) {
            // The sign turns round: a zone 60 minutes ahead of UTC has the bias -60, since UTC =
            // local - 60.
            EXPECT_EQ(bias, -std::chrono::duration_cast<std::chrono::minutes>(info.offset).count());
        }
    }
}

} // namespace

// Names are registered in capitals; another spelling runs nothing, not even
// a call that would write the settings, and ends the connection.
TEST_F(ServerStatsCalls, ANameInLowerCaseRunsNothing)
{
    const std::string before = ReadWholeFile(Home() / "CvMonitorServer.ini");
    for (const std::string name : {"rpc_setserverinifile", "rpc_serverversion"}) {
        SCOPED_TRACE(name);
        // A new connection for each name, because the server closes it after an unknown one.
        // FClient stays untouched and shows at the end that the program still serves others.
        const auto client = World().LogIn(World().Admin());
        TCvTransport &transport = client->Transport();
        TIndyCompression packets(transport);
        // Sends the bare name without a parameter packet. The answer is read when the reply object
        // is built, and that is where the error is thrown.
        PutDataP(transport, name);
        EXPECT_EQ(ErrorOf([&] { TCvParamRIndyCompression reply(packets); }),
                  "ERPCServerException: Velto Invalid Procedure error: " + name);
    }
    EXPECT_EQ(ReadWholeFile(Home() / "CvMonitorServer.ini"), before);
    ExpectInStep();
}

// The snapshot is the allocator's own report, in a file beside the program
// named by the memory in use and the time. (Under the address sanitizer the
// C library's allocator hands out nothing, and 0 is written " bytes".)
TEST_F(ServerStatsCalls, AMemorySnapshotIsTheAllocatorsReportBesideTheProgram)
{
    std::string path;
    FClient->Call("RPC_TAKE_MEMORY_SNAPSHOT", [](auto &w) { w.AddBoolean(false); },
                  [&](auto &r) { path = r.GetParam(); });
    const fs::path file(path);
    const std::string text = ReadWholeFile(file);
    // Removed before the checks, so that a failing one leaves no file beside the program.
    fs::remove(file);
    EXPECT_TRUE(file.is_absolute());
    // Matches a name such as "CvMonitorServer_mem_snapshot(12.5 MB)_" followed by twelve digits
    // and ".log". The number may be missing, which allows for the size written as " bytes".
    EXPECT_TRUE(std::regex_match(file.filename().string(),
                                 std::regex(R"(CvMonitorServer_mem_snapshot\([0-9.]* (bytes|KB|MB|GB)\)_\d{12}\.log)")))
        << file.filename();
    // The opening and closing tags of the XML that glibc's malloc_info writes; finding both shows
    // that the report was not cut short.
    EXPECT_TRUE(text.starts_with("<malloc version=")) << text.substr(0, 80);
    EXPECT_NE(text.find("</malloc>"), std::string::npos);
}
