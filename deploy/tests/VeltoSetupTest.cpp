#include "KroShare/uVeltoSecurity.h"
#include "server/uServerParameters.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdlib.h>
#include <string>
#include <sys/wait.h>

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

std::string TokenTheServerReads(const fs::path &home, std::string &written)
{
    return SettingsTheServerReads(home, written)->Server.HttpAuthorizationToken;
}

TEST_F(VeltoSetup, TheR3302TokenIsStoredReplacedAndClearedFromStandardInput)
{
    ASSERT_EQ(Run("store-database-credentials", "SYSDBA\ndb-secret\n").ExitCode, 0);
    WriteWholeFile(FHome / "CvMonitorServer.ini", "; the controllers' token\r\n"
                                                  "[SERVER]\r\n"
                                                  "PORT=15000\r\n"
                                                  "HTTP_AUTHORIZATION_TOKEN=ini-token-Qm4r\r\n"
                                                  "[LOG]\r\n"
                                                  "LogDebug=FALSE\r\n");
    const std::string tokenLimit(2048, 't');
    const struct {
        const char *Case;
        std::string Input;
        std::string Stored;
        std::string Output;
    } steps[] = {
        {"stored, the key of the settings file removed", "Zt7-token-first\n", "Zt7-token-first",
         "R3302 authorization token stored in " + FStore + "\nHTTP_AUTHORIZATION_TOKEN removed from " +
             (FHome / "CvMonitorServer.ini").string() + "\n"},
        {"replaced, a CR LF line end is no part of it", "Zt7-token-second\r\n", "Zt7-token-second",
         "R3302 authorization token stored in " + FStore + "\n"},
        {"as long as it may be", tokenLimit + "\n", tokenLimit, "R3302 authorization token stored in " + FStore + "\n"},
        {"cleared by an empty line", "\n", "", "R3302 authorization token cleared in " + FStore + "\n"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.Case);
        const TResult result = Run("store-r3302-token", step.Input);
        EXPECT_EQ(result.ExitCode, 0) << result.Errors;
        EXPECT_EQ(result.Output, step.Output);
        EXPECT_EQ(result.Errors, "");
        EXPECT_EQ(TVeltoSecurity(FStore).ReadData(VeltoSecuritySlot::R3302AuthorizationToken), step.Stored);
        EXPECT_EQ(TVeltoSecurity(FStore).ReadData(VeltoSecuritySlot::DatabasePassword), "db-secret");
        std::string written;
        EXPECT_EQ(TokenTheServerReads(FHome, written), step.Stored);
        EXPECT_EQ(written.find("token-"), std::string::npos) << "no file, log or notice shows a token";
    }
    EXPECT_EQ(ReadWholeFile(FHome / "CvMonitorServer.ini"),
              "; the controllers' token\r\n[SERVER]\r\nPORT=15000\r\n[LOG]\r\nLogDebug=FALSE\r\n");
}

TEST_F(VeltoSetup, AnR3302TokenThatCannotBeSentIsRefusedAndTheStoredOneKept)
{
    ASSERT_EQ(Run("store-r3302-token", "Zt7-token-kept\n").ExitCode, 0);
    const struct {
        const char *Case;
        std::string Arguments;
        std::string Input;
        std::string Error;
    } refused[] = {
        {"no line", "store-r3302-token", "", "expected the token on one line; an empty line clears it"},
        {"too long", "store-r3302-token", std::string(2049, 't') + "\n", "the token is longer than 2048 characters"},
        {"control character", "store-r3302-token", "Zt7\ttoken\n", "the token holds a control character"},
    };
    for (const auto &refusal : refused) {
        SCOPED_TRACE(refusal.Case);
        const TResult result = Run(refusal.Arguments, refusal.Input);
        EXPECT_EQ(result.ExitCode, 2);
        EXPECT_EQ(result.Errors, "VeltoSetup: " + refusal.Error + "\n");
        EXPECT_EQ(TVeltoSecurity(FStore).ReadData(VeltoSecuritySlot::R3302AuthorizationToken), "Zt7-token-kept");
    }
    // Never from the command line, where other users could read it.
    const TResult argument = Run("store-r3302-token Zt7-token-argument");
    EXPECT_EQ(argument.ExitCode, 2);
    EXPECT_EQ(argument.Errors.find("Zt7-token-argument"), std::string::npos);
    EXPECT_EQ(TVeltoSecurity(FStore).ReadData(VeltoSecuritySlot::R3302AuthorizationToken), "Zt7-token-kept");
}

TEST_F(VeltoSetup, TheWatchdogPasswordIsStoredReplacedAndClearedFromStandardInput)
{
    ASSERT_EQ(Run("store-database-credentials", "SYSDBA\ndb-secret\n").ExitCode, 0);
    const std::string longest(255, 'w');
    const struct {
        const char *Case;
        std::string Input;
        std::string Stored;
        std::string Output;
    } steps[] = {
        {"stored", "Wd9-secret-first\n", "Wd9-secret-first", "Watchdog password stored in " + FStore + "\n"},
        {"replaced, a CR LF line end is no part of it", "Wd9-secret-second\r\n", "Wd9-secret-second",
         "Watchdog password stored in " + FStore + "\n"},
        {"as long as it may be", longest + "\n", longest, "Watchdog password stored in " + FStore + "\n"},
        {"cleared by an empty line", "\n", "", "Watchdog password cleared in " + FStore + "\n"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.Case);
        const TResult result = Run("store-watchdog-password", step.Input);
        EXPECT_EQ(result.ExitCode, 0) << result.Errors;
        EXPECT_EQ(result.Output, step.Output);
        EXPECT_EQ(result.Errors, "");
        EXPECT_EQ(TVeltoSecurity(FStore).ReadData(VeltoSecuritySlot::WatchdogPassword), step.Stored);
        EXPECT_EQ(TVeltoSecurity(FStore).ReadData(VeltoSecuritySlot::DatabasePassword), "db-secret");
        std::string written;
        EXPECT_EQ(SettingsTheServerReads(FHome, written)->Server.WatchdogPassword, step.Stored);
        EXPECT_EQ(written.find("secret-"), std::string::npos) << "no file, log or notice shows the password";
    }
}

TEST_F(VeltoSetup, AWatchdogPasswordThatCannotBeTypedIsRefusedAndTheStoredOneKept)
{
    ASSERT_EQ(Run("store-watchdog-password", "Wd9-secret-kept\n").ExitCode, 0);
    const struct {
        const char *Case;
        std::string Input;
        std::string Error;
    } refused[] = {
        {"no line", "", "expected the watchdog password on one line; an empty line clears it"},
        {"too long", std::string(256, 'w') + "\n", "the watchdog password is longer than 255 characters"},
        {"control character", "Wd9\tsecret\n", "the watchdog password holds a control character"},
    };
    for (const auto &refusal : refused) {
        SCOPED_TRACE(refusal.Case);
        const TResult result = Run("store-watchdog-password", refusal.Input);
        EXPECT_EQ(result.ExitCode, 2);
        EXPECT_EQ(result.Errors, "VeltoSetup: " + refusal.Error + "\n");
        EXPECT_EQ(TVeltoSecurity(FStore).ReadData(VeltoSecuritySlot::WatchdogPassword), "Wd9-secret-kept");
    }
    // Never from the command line, where other users could read it.
    const TResult argument = Run("store-watchdog-password Wd9-secret-argument");
    EXPECT_EQ(argument.ExitCode, 2);
    EXPECT_EQ(argument.Errors.find("Wd9-secret-argument"), std::string::npos);
    EXPECT_EQ(TVeltoSecurity(FStore).ReadData(VeltoSecuritySlot::WatchdogPassword), "Wd9-secret-kept");
}

} // namespace
