#include "KroShare/uVeltoSecurity.h"
#include "server/uServerParameters.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <stdlib.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The set-up program in a program folder of the test's own, under a
// machine key of its own.
class VeltoSetup : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(FHome);
        ::setenv("VELTO_HOME", FHome.c_str(), 1);
        ::setenv("VELTO_MACHINE_KEY", FTemp.File("machine.key").c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("VELTO_HOME");
        ::unsetenv("VELTO_MACHINE_KEY");
    }

    struct TResult {
        int ExitCode;
        std::string Output;
        std::string Errors;
    };

    TResult Run(const std::string &arguments, const std::string &input = "") const
    {
        WriteWholeFile(FTemp / "stdin", input);
        const std::string command = std::string("'") + VELTO_SETUP_PROGRAM + "' " + arguments + " <'" +
                                    FTemp.File("stdin") + "' >'" + FTemp.File("stdout") + "' 2>'" +
                                    FTemp.File("stderr") + "'";
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWholeFile(FTemp / "stdout"),
                ReadWholeFile(FTemp / "stderr")};
    }

    TTempFolder FTemp;
    fs::path FHome = FTemp / "programs";
    std::string FStore = (FHome / "security.dat").string();
};

TEST_F(VeltoSetup, DamagedStoreIsKeptAndTheMessageSaysWhatToDo)
{
    ASSERT_EQ(Run("store-database-credentials", "SYSDBA\nfirst-secret\n").ExitCode, 0);
    std::string bytes = ReadWholeFile(FStore);
    bytes.resize(bytes.size() - 100);
    WriteWholeFile(FStore, bytes);

    for (const char *arguments : {"store-database-credentials", "create-database /nowhere/velto.fdb"}) {
        SCOPED_TRACE(arguments);
        const TResult result = Run(arguments, "SYSDBA\nsecond-secret\n");
        EXPECT_EQ(result.ExitCode, 1);
        EXPECT_NE(result.Errors.find("The credentials store " + FStore + " is damaged"), std::string::npos)
            << result.Errors;
        EXPECT_NE(result.Errors.find("move it aside (for example to " + FStore + ".damaged)"), std::string::npos)
            << result.Errors;
        EXPECT_NE(result.Errors.find("\"VeltoSetup store-database-credentials\""), std::string::npos)
            << result.Errors;
        EXPECT_EQ(result.Errors.find("secret"), std::string::npos) << result.Errors;
        EXPECT_EQ(ReadWholeFile(FStore), bytes) << "the damaged store must be left as it is";
        EXPECT_EQ(std::distance(fs::directory_iterator(FHome), fs::directory_iterator()), 1);
    }

    // The way out the message gives.
    fs::rename(FStore, FStore + ".damaged");
    const TResult result = Run("store-database-credentials", "SYSDBA\nsecond-secret\n");
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    EXPECT_EQ(TVeltoSecurity(FStore).ReadData(VeltoSecuritySlot::DatabasePassword), "second-secret");
    EXPECT_EQ(ReadWholeFile(FStore + ".damaged"), bytes);
}

TEST_F(VeltoSetup, TheSharedAccountsPasswordIsStoredFromOneLineAndNeverShown)
{
    EXPECT_EQ(Run("has-global-password").ExitCode, 1);
    EXPECT_FALSE(fs::exists(FStore)) << "asking creates no store";
    ASSERT_EQ(Run("store-database-credentials", "SYSDBA\ndb-secret\n").ExitCode, 0);
    EXPECT_EQ(Run("has-global-password").ExitCode, 1);

    for (const std::string &password : {std::string("p7Rk2mQx9LbT4wZc8NvH3sJd"), std::string(255, 'k')}) {
        const TResult stored = Run("store-global-password", password + "\n");
        EXPECT_EQ(stored.ExitCode, 0) << stored.Errors;
        EXPECT_EQ(stored.Output, "Password of the user GLOBAL stored in " + FStore + "\n");
        EXPECT_EQ(stored.Errors, "");
        const TVeltoSecurity store(FStore);
        EXPECT_EQ(store.ReadData(VeltoSecuritySlot::GlobalAccountPassword), password);
        EXPECT_EQ(store.ReadData(VeltoSecuritySlot::DatabasePassword), "db-secret");
        EXPECT_EQ(Run("has-global-password").ExitCode, 0);
    }

    const struct {
        const char *Case;
        std::string Input;
        std::string Error;
    } refused[] = {
        {"no line", "", "expected the password of the user GLOBAL on one line; an empty password is refused"},
        {"empty line", "\nsecond-line\n",
         "expected the password of the user GLOBAL on one line; an empty password is refused"},
        {"too long", std::string(256, 'k') + "\n",
         "the password of the user GLOBAL is longer than 255 characters"},
    };
    for (const auto &refusal : refused) {
        SCOPED_TRACE(refusal.Case);
        const TResult result = Run("store-global-password", refusal.Input);
        EXPECT_EQ(result.ExitCode, 2);
        EXPECT_EQ(result.Errors, "VeltoSetup: " + refusal.Error + "\n");
        EXPECT_EQ(TVeltoSecurity(FStore).ReadData(VeltoSecuritySlot::GlobalAccountPassword), std::string(255, 'k'));
    }
}

// The server's settings as their next load reads them; every file the load
// leaves in the program folder is added to `written`.
std::unique_ptr<TServerParameters> SettingsTheServerReads(const fs::path &home, std::string &written)
{
    auto params = std::make_unique<TServerParameters>();
    std::vector<std::string> osLog;
    EXPECT_TRUE(InitialiseSettings(*params, home.string(), [&](const std::string &text) { osLog.push_back(text); }));
    StopLogWriter();
    for (const auto &entry : fs::recursive_directory_iterator(home))
        if (entry.is_regular_file() && entry.path().filename() != "security.dat")
            written += ReadWholeFile(entry.path());
    for (const std::string &line : osLog)
        written += line;
    return params;
}

// A secret the set-up program reads from standard input alone into the
// credentials store, with its command's texts and limits.
struct TSecretCommand {
    const char *Name;
    const char *Command;
    int Slot; // of VeltoSecuritySlot
    // Where the server's settings hold it once loaded; nullptr for a
    // secret of another program.
    std::string (*ServerReads)(const TServerParameters &);
    // What the command prints before the store's path.
    std::string StoredNotice;
    std::string ClearedNotice;
    // Values the tests give it; each holds Mark, which no file, log or
    // notice may show.
    std::string Mark;
    std::string First;
    std::string Second;
    std::string Kept;
    std::string Argument;
    std::string Longest;
    struct TRefusal {
        const char *Case;
        std::string Input;
        std::string Error;
    };
    std::vector<TRefusal> Refused;
};

void PrintTo(const TSecretCommand &secret, std::ostream *out)
{
    *out << secret.Command;
}

const TSecretCommand SecretCommands[] = {
    {
        .Name = "R3302Token",
        .Command = "store-r3302-token",
        .Slot = VeltoSecuritySlot::R3302AuthorizationToken,
        .ServerReads = [](const TServerParameters &params) { return params.Server.HttpAuthorizationToken; },
        .StoredNotice = "R3302 authorization token stored in ",
        .ClearedNotice = "R3302 authorization token cleared in ",
        .Mark = "token-",
        .First = "Zt7-token-first",
        .Second = "Zt7-token-second",
        .Kept = "Zt7-token-kept",
        .Argument = "Zt7-token-argument",
        .Longest = std::string(2048, 't'),
        .Refused =
            {
                {"no line", "", "expected the token on one line; an empty line clears it"},
                {"too long", std::string(2049, 't') + "\n", "the token is longer than 2048 characters"},
                {"control character", "Zt7\ttoken\n", "the token holds a control character"},
            },
    },
    {
        .Name = "WatchdogPassword",
        .Command = "store-watchdog-password",
        .Slot = VeltoSecuritySlot::WatchdogPassword,
        .ServerReads = [](const TServerParameters &params) { return params.Server.WatchdogPassword; },
        .StoredNotice = "Watchdog password stored in ",
        .ClearedNotice = "Watchdog password cleared in ",
        .Mark = "secret-",
        .First = "Wd9-secret-first",
        .Second = "Wd9-secret-second",
        .Kept = "Wd9-secret-kept",
        .Argument = "Wd9-secret-argument",
        .Longest = std::string(255, 'w'),
        .Refused =
            {
                {"no line", "", "expected the watchdog password on one line; an empty line clears it"},
                {"too long", std::string(256, 'w') + "\n", "the watchdog password is longer than 255 characters"},
                {"control character", "Wd9\tsecret\n", "the watchdog password holds a control character"},
            },
    },
    {
        .Name = "ImportArchivePassword",
        .Command = "store-import-password",
        .Slot = VeltoSecuritySlot::ImportArchivePassword,
        .ServerReads = nullptr,
        .StoredNotice = "Import archive password stored in ",
        .ClearedNotice = "Import archive password cleared in ",
        .Mark = "secret-",
        .First = "Ip4-secret-first",
        .Second = "Ip4-secret-second",
        .Kept = "Ip4-secret-kept",
        .Argument = "Ip4-secret-argument",
        .Longest = std::string(255, 'i'),
        .Refused =
            {
                {"no line", "", "expected the import archive password on one line; an empty line clears it"},
                {"too long", std::string(256, 'i') + "\n", "the import archive password is longer than 255 characters"},
                {"control character", "Ip4\tsecret\n", "the import archive password holds a control character"},
            },
    },
    {
        .Name = "ExportArchivePassword",
        .Command = "store-export-password",
        .Slot = VeltoSecuritySlot::ExportArchivePassword,
        .ServerReads = nullptr,
        .StoredNotice = "Export archive password stored in ",
        .ClearedNotice = "Export archive password cleared in ",
        .Mark = "secret-",
        .First = "Ex5-secret-first",
        .Second = "Ex5-secret-second",
        .Kept = "Ex5-secret-kept",
        .Argument = "Ex5-secret-argument",
        .Longest = std::string(255, 'e'),
        .Refused =
            {
                {"no line", "", "expected the export archive password on one line; an empty line clears it"},
                {"too long", std::string(256, 'e') + "\n", "the export archive password is longer than 255 characters"},
                {"control character", "Ex5\tsecret\n", "the export archive password holds a control character"},
            },
    },
    {
        .Name = "SummaryArchivePassword",
        .Command = "store-summary-password",
        .Slot = VeltoSecuritySlot::SummaryArchivePassword,
        .ServerReads = nullptr,
        .StoredNotice = "Summary archive password stored in ",
        .ClearedNotice = "Summary archive password cleared in ",
        .Mark = "secret-",
        .First = "Sm6-secret-first",
        .Second = "Sm6-secret-second",
        .Kept = "Sm6-secret-kept",
        .Argument = "Sm6-secret-argument",
        .Longest = std::string(255, 's'),
        .Refused =
            {
                {"no line", "", "expected the summary archive password on one line; an empty line clears it"},
                {"too long", std::string(256, 's') + "\n", "the summary archive password is longer than 255 characters"},
                {"control character", "Sm6\tsecret\n", "the summary archive password holds a control character"},
            },
    },
    {
        .Name = "ConsoleCallPassword",
        .Command = "store-console-password",
        .Slot = VeltoSecuritySlot::ConsoleCallPassword,
        .ServerReads = nullptr,
        .StoredNotice = "Console call password stored in ",
        .ClearedNotice = "Console call password cleared in ",
        .Mark = "secret-",
        .First = "Cc7-secret-first",
        .Second = "Cc7-secret-second",
        .Kept = "Cc7-secret-kept",
        .Argument = "Cc7-secret-argument",
        .Longest = std::string(255, 'c'),
        .Refused =
            {
                {"no line", "", "expected the console call password on one line; an empty line clears it"},
                {"too long", std::string(256, 'c') + "\n", "the console call password is longer than 255 characters"},
                {"control character", "Cc7\tsecret\n", "the console call password holds a control character"},
            },
    },
};

class VeltoSetupSecret : public VeltoSetup, public testing::WithParamInterface<TSecretCommand> {};

TEST_P(VeltoSetupSecret, IsStoredReplacedAndClearedFromStandardInput)
{
    const TSecretCommand &secret = GetParam();
    ASSERT_EQ(Run("store-database-credentials", "SYSDBA\ndb-secret\n").ExitCode, 0);
    const struct {
        const char *Case;
        std::string Input;
        std::string Stored;
        std::string Output;
    } steps[] = {
        {"stored", secret.First + "\n", secret.First, secret.StoredNotice + FStore + "\n"},
        {"replaced, a CR LF line end is no part of it", secret.Second + "\r\n", secret.Second,
         secret.StoredNotice + FStore + "\n"},
        {"as long as it may be", secret.Longest + "\n", secret.Longest, secret.StoredNotice + FStore + "\n"},
        {"cleared by an empty line", "\n", "", secret.ClearedNotice + FStore + "\n"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.Case);
        const TResult result = Run(secret.Command, step.Input);
        EXPECT_EQ(result.ExitCode, 0) << result.Errors;
        EXPECT_EQ(result.Output, step.Output);
        EXPECT_EQ(result.Errors, "");
        EXPECT_EQ(TVeltoSecurity(FStore).ReadData(secret.Slot), step.Stored);
        EXPECT_EQ(TVeltoSecurity(FStore).ReadData(VeltoSecuritySlot::DatabasePassword), "db-secret");
        std::string written;
        const std::unique_ptr<TServerParameters> serverSettings = SettingsTheServerReads(FHome, written);
        if (secret.ServerReads) {
            EXPECT_EQ(secret.ServerReads(*serverSettings), step.Stored);
        }
        written += result.Output + result.Errors;
        EXPECT_EQ(written.find(secret.Mark), std::string::npos) << "no file, log or notice shows the secret";
    }
}

TEST_P(VeltoSetupSecret, OneThatCannotBeSentIsRefusedAndTheStoredOneKept)
{
    const TSecretCommand &secret = GetParam();
    ASSERT_EQ(Run(secret.Command, secret.Kept + "\n").ExitCode, 0);
    for (const auto &refusal : secret.Refused) {
        SCOPED_TRACE(refusal.Case);
        const TResult result = Run(secret.Command, refusal.Input);
        EXPECT_EQ(result.ExitCode, 2);
        EXPECT_EQ(result.Errors, "VeltoSetup: " + refusal.Error + "\n");
        EXPECT_EQ(TVeltoSecurity(FStore).ReadData(secret.Slot), secret.Kept);
    }
    // Never from the command line, where other users could read it.
    const TResult argument = Run(std::string(secret.Command) + " " + secret.Argument);
    EXPECT_EQ(argument.ExitCode, 2);
    EXPECT_EQ(argument.Errors.find(secret.Argument), std::string::npos);
    EXPECT_EQ(TVeltoSecurity(FStore).ReadData(secret.Slot), secret.Kept);
}

INSTANTIATE_TEST_SUITE_P(Commands, VeltoSetupSecret, testing::ValuesIn(SecretCommands),
                         [](const testing::TestParamInfo<TSecretCommand> &info) { return info.param.Name; });

// The token's old place, in clear text in the settings file: the first store
// takes the key out and says so; later ones find nothing to take out.
TEST_F(VeltoSetup, TheR3302TokenTakesItsKeyOutOfTheSettingsFile)
{
    ASSERT_EQ(Run("store-database-credentials", "SYSDBA\ndb-secret\n").ExitCode, 0);
    const fs::path settings = FHome / "CvMonitorServer.ini";
    WriteWholeFile(settings, "; the controllers' token\r\n"
                             "[SERVER]\r\n"
                             "PORT=15000\r\n"
                             "HTTP_AUTHORIZATION_TOKEN=ini-token-Qm4r\r\n"
                             "[LOG]\r\n"
                             "LogDebug=FALSE\r\n");
    const struct {
        const char *Case;
        std::string Input;
        std::string Output;
    } steps[] = {
        {"stored, the key removed", "Zt7-token-first\n",
         "R3302 authorization token stored in " + FStore + "\nHTTP_AUTHORIZATION_TOKEN removed from " +
             settings.string() + "\n"},
        {"replaced, no key left", "Zt7-token-second\n", "R3302 authorization token stored in " + FStore + "\n"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.Case);
        const TResult result = Run("store-r3302-token", step.Input);
        EXPECT_EQ(result.ExitCode, 0) << result.Errors;
        EXPECT_EQ(result.Output, step.Output);
        EXPECT_EQ(result.Errors, "");
        EXPECT_EQ(ReadWholeFile(settings),
                  "; the controllers' token\r\n[SERVER]\r\nPORT=15000\r\n[LOG]\r\nLogDebug=FALSE\r\n");
        std::string written;
        EXPECT_EQ(SettingsTheServerReads(FHome, written)->Server.HttpAuthorizationToken,
                  step.Input.substr(0, step.Input.size() - 1));
        EXPECT_EQ(written.find("token-"), std::string::npos) << "no file, log or notice shows a token";
    }
}

} // namespace
