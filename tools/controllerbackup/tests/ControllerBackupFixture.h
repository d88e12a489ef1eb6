#pragma once

#include "KroShare/uArchive.h"
#include "KroShare/uIniFile.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uVeltoSecurity.h"
#include "testing/uFirebirdServer.h"
#include "testing/uFakeClock.h"
#include "testing/uTestSupport.h"
#include "tools/controllerbackup/uControllerBackup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;

// The backup in a base folder of its own on a fake clock that starts on
// 2024-03-15 at 21:00, looking at the schedule every 10 ms. Its settings
// name a database file that the local server does not find, with the
// server's own account (a failed login would slow the shared server's next
// ones), unless a test names another; so the controllers come from the
// extra list. TBase: the test's own fixture.
template <class TBase = testing::Test>
class TControllerBackupFixture : public TBase {
protected:
    TControllerBackupFixture()
    {
        std::filesystem::create_directories(FHome);
        ::setenv("VELTO_MACHINE_KEY", (FTemp / "machine.key").c_str(), 1);
        const TFirebirdServerCredentials server = ReadFirebirdServerCredentials();
        StoreDatabaseAccount(server.User, server.Password);
        Setting("Database", "Name", "localhost:" + (FTemp / "none" / "missing.fdb").string());
    }
    ~TControllerBackupFixture() override { ::unsetenv("VELTO_MACHINE_KEY"); }

    void StoreDatabaseAccount(const std::string &user, const std::string &password)
    {
        TVeltoSecurity store((FHome / "security.dat").string());
        store.WriteData(VeltoSecuritySlot::DatabaseUser, user);
        store.WriteData(VeltoSecuritySlot::DatabasePassword, password);
        store.SaveToFile();
    }

    void Setting(const std::string &section, const std::string &key, const std::string &value)
    {
        TIniFile((FHome / "CvControllerBackup.ini").string()).WriteString(section, key, value);
    }
    void ListControllers(const std::vector<std::string> &lines)
    {
        std::string text;
        for (const std::string &line : lines)
            text += line + "\n";
        WriteWholeFile(FHome / "BackupControllers.txt", text);
    }
    TControllerBackupOptions Options() const
    {
        return {.BaseFolder = FHome, .Clock = &FClock, .LoopInterval = std::chrono::milliseconds(10),
                .RequestTimeout = std::chrono::milliseconds(10000)};
    }
    std::unique_ptr<TControllerBackup> Start() { return std::make_unique<TControllerBackup>(Options()); }

    // Moves the clock to the local time and waits for the run count.
    void RunAt(TControllerBackup &backup, TDateTime localTime, int runs)
    {
        FClock.Set(SystemFromUTCDateTime(TTimeZoneUtilities::LocalTimeToUTC(localTime)));
        ASSERT_TRUE(WaitFor([&] { return backup.Runs() >= runs; })) << "no run at " << DateTimeToStr(localTime);
        ASSERT_EQ(backup.Runs(), runs);
    }

    std::filesystem::path Backups() const { return FHome / "Backups" / "Controllers"; }
    std::string Backup(const std::string &name) const { return ReadWholeFile(Backups() / name); }
    bool Exists(const std::string &name) const { return std::filesystem::exists(Backups() / name); }

    // A zip archive of one entry, as bytes (stamped with the time it is made).
    std::string Zip(const std::string &content) const
    {
        const std::filesystem::path file = FTemp / "made.zip";
        TZipArchiveWriter writer(file.string(), "");
        writer.AddData("backup.json", content);
        writer.Save();
        return ReadWholeFile(file);
    }

    TTempFolder FTemp;
    std::filesystem::path FHome = FTemp / "home";
    TFakeClock FClock{EncodeDateTime(2024, 3, 15, 21, 0, 0, 0)};
};

using ControllerBackupFixture = TControllerBackupFixture<>;
