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

} // namespace
