#include "KroShare/uIniFile.h"
#include "KroShare/uKroVersion.h"
#include "KroShare/uVeltoSecurity.h"
#include "testing/uDaemonProcess.h"
#include "testing/uFirebirdServer.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <stdexcept>
#include <string>

using namespace kroshare;

using namespace std::chrono_literals;

namespace {

[[noreturn]] void Raise(const std::string &message)
{
    throw std::runtime_error(message);
}

// The program as the service manager runs it, in a base folder of its own.
class ControllerBackupProgram : public testing::Test {
protected:
    TTempFolder FTemp;
    TDaemonProcess FProgram{{.Name = "controller backup service",
                             .Program = VELTO_CONTROLLER_BACKUP_PROGRAM,
                             .Home = FTemp / "home",
                             .MachineKey = FTemp / "machine.key",
                             .ShareMachineKey = true,
                             .Throw = Raise}};
};

// Without its settings file, or (as the server) without a credentials store
// to take the database account from, it does not start.
TEST_F(ControllerBackupProgram, WithoutItsSettingsFileOrCredentialsStoreItDoesNotStart)
{
    const std::filesystem::path home = FTemp / "home";
    const std::string store = (home / "security.dat").string();
    const struct {
        const char *Case;
        bool Settings;
        std::string Message;
    } cases[] = {
        {"no settings file", false, "Missing INI file:" + (home / "CvControllerBackup.ini").string()},
        {"no credentials store", true,
         "The credentials store " + store +
             " does not exist: store the database credentials with \"VeltoSetup store-database-credentials\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        std::filesystem::create_directories(home);
        if (c.Settings)
            TIniFile((home / "CvControllerBackup.ini").string())
                .WriteString("Database", "Name", "localhost:" + (FTemp / "missing.fdb").string());
        FProgram.Spawn({}, {});
        const std::optional<int> exitCode = FProgram.WaitForExit(30s);
        ASSERT_TRUE(exitCode) << FProgram.Errors();
        EXPECT_NE(*exitCode, 0);
        EXPECT_NE(FProgram.Errors().find("Unable to start. " + c.Message), std::string::npos) << FProgram.Errors();
        EXPECT_FALSE(std::filesystem::exists(store)) << "a missing store is not made";
    }
}

// Started, paused and continued by signals, and stopped by SIGTERM with 0.
TEST_F(ControllerBackupProgram, SignalsPauseContinueAndStop)
{
    std::filesystem::create_directories(FTemp / "home");
    TIniFile settings((FTemp / "home" / "CvControllerBackup.ini").string());
    // A run at the start (after the scheduled time) logs in as the server's
    // own account: a failed login would slow the shared server's next ones.
    settings.WriteString("Database", "Name", "localhost:" + (FTemp / "missing.fdb").string());
    const TFirebirdServerCredentials server = ReadFirebirdServerCredentials();
    TVeltoSecurity store((FTemp / "home" / "security.dat").string());
    store.WriteData(VeltoSecuritySlot::DatabaseUser, server.User);
    store.WriteData(VeltoSecuritySlot::DatabasePassword, server.Password);
    store.SaveToFile();
    FProgram.Spawn({}, {});
    FProgram.WaitForErrors(": Started.\n", 1, 30s);
    FProgram.Signal(SIGUSR1);
    FProgram.WaitForErrors(": Paused.\n", 1, 30s);
    FProgram.Signal(SIGUSR2);
    FProgram.WaitForErrors(": Continued.\n", 1, 30s);
    EXPECT_EQ(FProgram.Stop(SIGTERM, 60s), 0) << FProgram.Errors();
    const std::string errors = FProgram.Errors();
    for (const std::string &text : {": Velto Controller Backup Service. Version " + ProgramVersion() + "\n",
                                    std::string(": Stopped.\n")})
        EXPECT_NE(errors.find(text), std::string::npos) << text << "\n" << errors;
    EXPECT_TRUE(std::filesystem::is_directory(FTemp / "home" / "Backups" / "Controllers"));
}

} // namespace
