#include "adminutility/uDatabaseBackupRestore.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKroDateTime.h"
#include "adminutility/tests/BackupDatabase.h"
#include "services/uBackupMetaData.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

using namespace kroshare;

using namespace adminutility;
using services::BackupMetaDataFile;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

class DatabaseBackupRestore : public BackupDatabase {
protected:
    DatabaseBackupRestore()
    {
        StoreMonitor("North Hall");
        StoreMonitor("South Yard");
    }

    // Runs the action to its end; whether it passed.
    bool RunToEnd(TDatabaseBackupRestoreAction action, const std::string &backup, const std::string &database = {})
    {
        EXPECT_TRUE(FWorker.Run(action, {database.empty() ? LiveFile() : database, backup, Params().User,
                                         Params().Password}));
        // The flag is up before Run returns, so no wait can see the action undone.
        EXPECT_TRUE(FWorker.IsRunning());
        EXPECT_TRUE(WaitFor([&] { return !FWorker.IsRunning(); }, std::chrono::seconds(120)));
        return FWorker.Passed();
    }

    std::string Backup()
    {
        const std::string backup = (FBackups / "db.fbk").string();
        EXPECT_TRUE(RunToEnd(ACTION_BACKUP, backup)) << FWorker.ErrorText();
        return backup;
    }

    TDatabaseBackupRestore FWorker;
};

TEST_F(DatabaseBackupRestore, RestoreBringsBackTheBackedUpRowsAndKeepsThePreviousFile)
{
    const TSnapshot original = Snapshot();
    const std::string backup = Backup();
    EXPECT_EQ(TMemIniFile(BackupMetaDataFile(backup)).ReadString("info", "state", ""), "complete");
    EXPECT_THAT(ReadWholeFile(FBackups / "db_backup.log"), HasSubstr("gbak:"));

    StoreMonitor("Added Later");
    const TSnapshot changed = Snapshot();
    ASSERT_NE(changed, original);

    ASSERT_TRUE(RunToEnd(ACTION_RESTORE, backup)) << FWorker.ErrorText();
    EXPECT_EQ(Snapshot(), original);
    EXPECT_THAT(ReadWholeFile(FBackups / "db_restore.log"), HasSubstr("gbak:"));

    // The replaced database is kept under a timestamped name, and nothing else.
    const std::vector<fs::path> copies = DatabaseCopies();
    ASSERT_EQ(copies.size(), 1U);
    const std::string stem = fs::path(LiveFile()).stem().string();
    EXPECT_TRUE(std::regex_match(copies[0].filename().string(),
                                 std::regex(stem + R"(_\d\d-\d\d-\d\d \d\d_\d\d_\d\d\.fdb)")))
        << copies[0];
    EXPECT_EQ(Snapshot(copies[0].string()), changed);
}

TEST_F(DatabaseBackupRestore, FailedRestoreLeavesTheLiveDatabaseAsItWas)
{
    // One that is no backup at all.
    const std::string garbage = (FBackups / "garbage.fbk").string();
    WriteWholeFile(garbage, std::string(4096, 'g'));
    StoreMonitor("Only In The Live Database");
    const TSnapshot live = Snapshot();

    struct TCase {
        const char *Name;
        std::string Backup;
        const char *Message;
        const char *Log;  // the log beside the backup, if any
    };
    const TCase cases[] = {
        {"vanished backup", (FBackups / "gone.fbk").string(), "The Backup file does not exist", nullptr},
        {"no backup", garbage, "", "garbage_restore.log"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_FALSE(RunToEnd(ACTION_RESTORE, c.Backup));
        EXPECT_THAT(FWorker.ErrorText(), HasSubstr(c.Message));
        EXPECT_FALSE(FWorker.ErrorText().empty());
        if (c.Log) {
            EXPECT_THAT(ReadWholeFile(FBackups / c.Log), HasSubstr("Exception:" + FWorker.ErrorText()));
        }
        EXPECT_EQ(Snapshot(), live);
        EXPECT_TRUE(DatabaseCopies().empty());
    }
}

TEST_F(DatabaseBackupRestore, BackupTheEngineCannotWriteFailsWithItsMessage)
{
    // A folder only root may write: the server, as its own user, cannot.
    TTempFolder closed;
    fs::permissions(closed.Path(), fs::perms::owner_all);
    const std::string backup = (closed / "db.fbk").string();
    EXPECT_FALSE(RunToEnd(ACTION_BACKUP, backup));
    EXPECT_THAT(FWorker.ErrorText(), HasSubstr("db.fbk"));
    EXPECT_EQ(TMemIniFile(BackupMetaDataFile(backup)).ReadString("info", "state", ""), "failed");
    EXPECT_THAT(ReadWholeFile(closed / "db_backup.log"), HasSubstr("Exception:EFbError:" + FWorker.ErrorText()));
}

TEST(DatabaseBackupRestoreNames, ATakenNameGetsTheSuffixZeroThenOne)
{
    TTempFolder folder;
    const std::string stem = (folder / "velto").string();
    const auto now = std::chrono::system_clock::now();
    // Takes a name for each of the next ten seconds, so a call finds it
    // taken whenever within them it runs.
    const auto take = [&](const std::string &suffix) {
        for (int second = 0; second < 10; ++second)
            WriteWholeFile(stem + "_" +
                               FormatDateTime("dd-mm-yy hh_nn_ss",
                                              LocalDateTimeFromSystem(now + std::chrono::seconds(second))) +
                               suffix + ".fbk",
                           "x");
    };
    take("");
    const std::string first = MakeTimestampedFilename(stem, ".fbk");
    EXPECT_TRUE(std::regex_match(fs::path(first).filename().string(),
                                 std::regex(R"(velto_\d\d-\d\d-\d\d \d\d_\d\d_\d\d_0\.fbk)")))
        << first;
    take("_0");
    EXPECT_THAT(MakeTimestampedFilename(stem, ".fbk"), ::testing::EndsWith("_1.fbk"));
}

} // namespace
