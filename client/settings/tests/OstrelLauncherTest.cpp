#include "client/settings/uOstrelLauncher.h"

#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroSystem.h"
#include "client/foundation/uVeltoClientTimer.h"
#include "client/testkit/OstrelStandIn.h"
#include "model/sites/uConnectionInfoComPort.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/uModelClasses.h"
#include "platform/uChildProcess.h"
#include "testing/uFakeClock.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace kroshare;
using namespace model;

namespace fs = std::filesystem;

namespace {

std::string Joined(const std::vector<std::string> &arguments)
{
    std::string text;
    for (const std::string &argument : arguments)
        text += (text.empty() ? "" : " ") + argument;
    return text;
}

std::unique_ptr<TConnectionInfoSocket> Socket(const std::string &host, int port, int timeOut, int connectTimeOut,
                                              int retries)
{
    auto socket = TConnectionInfoSocket::Create();
    socket->SetHost(host);
    socket->SetPort(port);
    socket->SetTimeOut(timeOut);
    socket->SetConnectTimeOut(connectTimeOut);
    socket->SetRetries(retries);
    socket->EndUpdate();
    return socket;
}

// The launcher on a folder of the test's own, its soft timer run by the
// test on a fake clock.
class OstrelLauncher : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterModelClasses(); }

    // Runs the soft timers, the clock moving on by each check's interval,
    // until done() holds; whether it did within the limit (real time).
    bool RunTimersUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            Clock.Advance(std::chrono::milliseconds(TOstrelLauncher::CheckInterval));
            processtimers();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    TTempFolder Folder;
    TFakeClock Clock{std::chrono::system_clock::now()};
    std::vector<std::pair<int, bool>> Ended;
};

} // namespace

TEST(OstrelVersions, CompareByNumbersPartByPart)
{
    const struct {
        const char *A;
        const char *B;
        int Sign;
    } cases[] = {
        {"1.8.0.13", "1.8.0.13", 0},   {"1.8.0.13", "1.8.0.13.5", 0}, {"1.8.0.13.5", "1.8.0.13", 0},
        {"1.8.0.13", "1.8.0.14", -1},  {"1.8.0.13", "1.9", -1},       {"1.9", "1.8.0.13", 1},
        {"1.8.0.12", "1.8.0.13", -1},  {"1.10", "1.9", 1},            {"2", "1.99.99.99", 1},
        {"1.8", "1.8.0.13", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.A) + " vs " + c.B);
        const int result = CompareVersions(c.A, c.B);
        EXPECT_EQ((result > 0) - (result < 0), c.Sign);
    }
    for (const char *bad : {"", "1..8", "1.8.x", "1.8.", "v1.8"})
        EXPECT_THROW(CompareVersions(bad, "1.8.0.13"), EConvertError) << bad;
}

TEST(OstrelArguments, SocketSerialAndDebugCommandLines)
{
    RegisterModelClasses();
    const auto socket = Socket("192.168.1.20", 10001, 3000, 1000, 1);
    const TOstrelCommand example{.ModbusAddress = "247 (Master)", .ConnectionType = "TCP/IP", .WindowHandle = 1234};
    EXPECT_EQ(Joined(OstrelArguments(*socket, example)),
              "-l Velto -mba 247 -ct 1 -ip 192.168.1.20 -p 10001 -t 3000 -cto 1000 -r 1 -hndl 1234 -installer False");

    auto serial = TConnectionInfoComPort::Create();
    serial->SetPort(7);
    serial->SetParity(3);
    serial->SetTimeOut(2500);
    serial->SetBaudRate(28800);
    serial->SetStopBits(1);
    serial->SetRetries(2);
    serial->EndUpdate();
    EXPECT_EQ(Joined(OstrelArguments(*serial, {.ModbusAddress = "3", .ConnectionType = "Serial (COM port)",
                                               .WindowHandle = 1234, .Installer = true})),
              "-l Velto -mba 3 -ct 0 -c 7 -p 3 -t 2500 -br 28800 -sb 1 -r 2 -hndl 1234 -installer True");

    TOstrelCommand debug = example;
    debug.Debug = true;
    const std::vector<std::string> arguments = OstrelArguments(*socket, debug);
    ASSERT_FALSE(arguments.empty());
    EXPECT_EQ(arguments.front(), "-admin");
    EXPECT_EQ(Joined(arguments), "-admin " + Joined(OstrelArguments(*socket, example)));

    // Double quotes never reach the program; a host arrives as one argument.
    const auto quoted = Socket("\"plant a\"", 10001, 3000, 1000, 1);
    const std::vector<std::string> unquoted = OstrelArguments(*quoted, example);
    EXPECT_EQ(unquoted.at(6), "-ip");
    EXPECT_EQ(unquoted.at(7), "plant a");
}

TEST_F(OstrelLauncher, LooksInTheFourFoldersInTurn)
{
    const char *saved = std::getenv("VELTO_HOME");
    const std::optional<std::string> before = saved ? std::optional<std::string>(saved) : std::nullopt;
    ::setenv("VELTO_HOME", "/srv/corvane/velto client/bin", 1);
    const std::vector<fs::path> folders = OstrelFolders();
    if (before)
        ::setenv("VELTO_HOME", before->c_str(), 1);
    else
        ::unsetenv("VELTO_HOME");
    EXPECT_EQ(folders, (std::vector<fs::path>{fs::path(GetFolder(TFolderType::ProgramFiles)) / "Corvane/Ostrel",
                                              "/srv/corvane/Ostrel/bin", "/srv/corvane/velto client/bin",
                                              OstrelDevelopmentFolder}));
    EXPECT_EQ(GetFolder(TFolderType::ProgramFiles), "/opt");
}

// The first folder holding the program decides, by its version file.
TEST_F(OstrelLauncher, FindsTheProgramInASufficientVersion)
{
    const fs::path first = Folder / "first", second = Folder / "second";
    fs::create_directories(first);
    fs::create_directories(second);
    TOstrelLauncher launcher({first, second});
    EXPECT_FALSE(launcher.Exists());
    EXPECT_TRUE(launcher.Path().empty());

    TOstrelStandIn found(second);
    const struct {
        std::optional<std::string> Version;
        bool Exists;
        bool Path;
    } cases[] = {{"1.8.0.13", true, true},   {"1.8.0.100", true, true},     {"1.9.0.0", true, true},
                 {"1.8.0.12", false, true},  {std::nullopt, false, false}, {"1.8.x.0", false, false},
                 {"1.8.0.13.5", false, false}};  // a file version has four numbers
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Version.value_or("no version file"));
        found.SetVersion(c.Version);
        EXPECT_EQ(launcher.Exists(), c.Exists);
        EXPECT_EQ(launcher.Path(), c.Path ? found.Program() : fs::path());
    }

    found.SetVersion("1.9.0.0");
    TOstrelStandIn older(first, "1.8.0.12");
    EXPECT_FALSE(launcher.Exists());
    EXPECT_EQ(launcher.Path(), older.Program());
}

// Two programs at once, each ending on its own and reported with its
// system and flag; the arguments arrive as given.
TEST_F(OstrelLauncher, EachProgramEndsOnItsOwn)
{
    TOstrelStandIn program(Folder.Path());
    TOstrelLauncher launcher({Folder.Path()});
    ASSERT_TRUE(launcher.Exists());
    launcher.SetEndHandler([this](int systemId, bool wasEnabled) { Ended.emplace_back(systemId, wasEnabled); });

    launcher.Start(11, {"-l", "Velto", "-ip", "host with blank"}, true);
    const auto first = program.WaitForRuns(1);
    ASSERT_TRUE(first);
    launcher.Start(12, {"-l", "Velto", "-c", "7"}, false);
    const auto runs = program.WaitForRuns(2);
    ASSERT_TRUE(runs);
    EXPECT_EQ(runs->at(0).Arguments, (std::vector<std::string>{"-l", "Velto", "-ip", "host with blank"}));
    EXPECT_EQ(runs->at(1).Joined(), "-l Velto -c 7");
    EXPECT_TRUE(launcher.Active(11));
    EXPECT_TRUE(launcher.Active(12));
    EXPECT_FALSE(launcher.Active(13));
    EXPECT_EQ(launcher.Count(), 2);

    // A while of checks: both still run.
    for (int pass = 0; pass < 5; ++pass) {
        Clock.Advance(std::chrono::milliseconds(TOstrelLauncher::CheckInterval));
        processtimers();
    }
    EXPECT_TRUE(Ended.empty());

    program.Exit(runs->at(1).Pid);
    ASSERT_TRUE(RunTimersUntil([&] { return !Ended.empty(); }));
    EXPECT_EQ(Ended, (std::vector<std::pair<int, bool>>{{12, false}}));
    EXPECT_TRUE(launcher.Active(11));
    EXPECT_FALSE(launcher.Active(12));
    EXPECT_EQ(launcher.Count(), 1);

    program.Exit(runs->at(0).Pid, 3);
    ASSERT_TRUE(RunTimersUntil([&] { return Ended.size() == 2; }));
    EXPECT_EQ(Ended.back(), std::make_pair(11, true));
    EXPECT_EQ(launcher.Count(), 0);
}

// A start that fails ends as a program that finished at once: at the next
// check, with its flag, so the caller enables the connection again.
TEST_F(OstrelLauncher, AFailedStartEndsAtTheNextCheck)
{
    TOstrelStandIn program(Folder.Path());
    TOstrelLauncher launcher({Folder.Path()});
    ASSERT_TRUE(launcher.Exists());
    launcher.SetEndHandler([this](int systemId, bool wasEnabled) { Ended.emplace_back(systemId, wasEnabled); });
    fs::permissions(program.Program(), fs::perms::owner_read | fs::perms::owner_write);

    launcher.Start(21, {"-l", "Velto"}, true);
    EXPECT_TRUE(Ended.empty());
    ASSERT_TRUE(RunTimersUntil([&] { return !Ended.empty(); }));
    EXPECT_EQ(Ended, (std::vector<std::pair<int, bool>>{{21, true}}));
    EXPECT_FALSE(launcher.Active(21));
    EXPECT_EQ(launcher.Count(), 0);
    EXPECT_TRUE(program.Runs().empty());
}

// A launcher that goes leaves its programs running and reports nothing.
TEST_F(OstrelLauncher, ProgramsOutliveTheLauncher)
{
    TOstrelStandIn program(Folder.Path());
    std::optional<TOstrelLauncher> launcher(std::in_place, std::vector<fs::path>{Folder.Path()});
    ASSERT_TRUE(launcher->Exists());
    launcher->SetEndHandler([this](int systemId, bool wasEnabled) { Ended.emplace_back(systemId, wasEnabled); });
    launcher->Start(31, {"-l", "Velto"}, true);
    const auto runs = program.WaitForRuns(1);
    ASSERT_TRUE(runs);
    launcher.reset();

    for (int pass = 0; pass < 5; ++pass) {
        Clock.Advance(std::chrono::milliseconds(TOstrelLauncher::CheckInterval));
        processtimers();
    }
    EXPECT_FALSE(TOstrelStandIn::Gone(runs->at(0).Pid));
    program.Exit(runs->at(0).Pid);
    EXPECT_TRUE(standins::WaitUntilGone(runs->at(0).Pid));
    EXPECT_TRUE(Ended.empty());
    platform::CheckChildEnd(runs->at(0).Pid);  // reaped here, as nobody else will
}
