#include "KroShare/uVeltoSecurity.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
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

} // namespace
