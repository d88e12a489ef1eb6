#include "KroShare/uFbServices.h"

#include "KroShare/uFbStatement.h"
#include "KroShare/uFbTransaction.h"
#include "testing/uScratchDatabase.h"
#include "testing/uServerFolder.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace kroshare;

using ::testing::HasSubstr;

namespace fs = std::filesystem;

namespace {

std::vector<std::string> ReadNames(const TFbConnectionParams &params)
{
    TFbAttachment attachment = TFbAttachment::Attach(params);
    TFbTransaction transaction(attachment);
    TFbStatement select(transaction, "select NAME from T order by ID");
    std::vector<std::string> names;
    for (bool row = select.Open(transaction); row; row = select.Next())
        names.push_back(select.Column("NAME").AsString());
    return names;
}

} // namespace

// A server database with a few rows and a folder the server can write.
class FbServices : public ::testing::Test {
protected:
    FbServices()
    {
        const TFbConnectionParams &db = FDatabase.Params();
        FParams.User = db.User;
        FParams.Password = db.Password;
        TFbAttachment attachment = TFbAttachment::Attach(db);
        TFbTransaction transaction(attachment);
        transaction.ExecuteImmediate("create table T (ID integer not null primary key, NAME varchar(20))");
        transaction.Commit();
        TFbTransaction fill(attachment);
        TFbStatement insert(fill, "insert into T (ID, NAME) values (:ID, :NAME)");
        for (int id = 1; id <= 3; ++id) {
            insert.SetParam("ID", TVariant(id));
            insert.SetParam("NAME", TVariant("Site " + std::to_string(id)));
            insert.Execute(fill);
        }
        fill.Commit();
    }

    TFbConnectionParams Restored(const fs::path &file) const
    {
        TFbConnectionParams params = FDatabase.Params();
        params.Database = "localhost:" + file.string();
        return params;
    }

    // Drops a database the server restored, so the server lets go of it.
    static void Drop(const TFbConnectionParams &params) { TFbAttachment::Attach(params).Drop(); }

    TScratchDatabase FDatabase{TScratchDatabase::TKind::Server};
    TServerWritableFolder FFolder;
    TFbServiceParams FParams;
    const std::vector<std::string> FRows{"Site 1", "Site 2", "Site 3"};
};

TEST_F(FbServices, BackupThenRestoreGivesTheSameRows)
{
    const fs::path backup = FFolder / "db.fbk";
    std::vector<std::string> lines;
    FbBackupDatabase(FParams, FDatabase.FilePath().string(), backup.string(),
                     [&](const std::string &line) { lines.push_back(line); });
    ASSERT_TRUE(fs::exists(backup));
    EXPECT_GT(fs::file_size(backup), 0U);
    // The engine's verbose lines arrive one by one, without line breaks.
    ASSERT_GT(lines.size(), 5U);
    EXPECT_THAT(lines.front(), HasSubstr("gbak:"));
    for (const std::string &line : lines)
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;

    const fs::path restored = FFolder / "restored.fdb";
    FbRestoreDatabase(FParams, backup.string(), restored.string(), {});
    EXPECT_EQ(ReadNames(Restored(restored)), FRows);
    Drop(Restored(restored));
}

TEST_F(FbServices, BackupWithoutVerboseStillWaitsForTheEnd)
{
    const fs::path backup = FFolder / "quiet.fbk";
    FbBackupDatabase(FParams, FDatabase.FilePath().string(), backup.string());
    // Restoring right away proves the backup was whole when the call returned.
    const fs::path restored = FFolder / "quiet.fdb";
    std::vector<std::string> lines;
    FbRestoreDatabase(FParams, backup.string(), restored.string(), {},
                      [&](const std::string &line) { lines.push_back(line); });
    EXPECT_FALSE(lines.empty());
    EXPECT_EQ(ReadNames(Restored(restored)), FRows);
    Drop(Restored(restored));
}

TEST_F(FbServices, CreateRefusesAnExistingFileAndReplaceOverwritesIt)
{
    const fs::path backup = FFolder / "db.fbk";
    FbBackupDatabase(FParams, FDatabase.FilePath().string(), backup.string());

    // Another database under the target name, with rows of its own.
    TScratchDatabase other(TScratchDatabase::TKind::Server);
    {
        TFbAttachment attachment = TFbAttachment::Attach(other.Params());
        TFbTransaction transaction(attachment);
        transaction.ExecuteImmediate("create table T (ID integer not null primary key, NAME varchar(20))");
        transaction.Commit();
        TFbTransaction fill(attachment);
        fill.ExecuteImmediate("insert into T (ID, NAME) values (9, 'Other')");
        fill.Commit();
    }
    try {
        FbRestoreDatabase(FParams, backup.string(), other.FilePath().string(), {.Create = true, .Replace = false});
        FAIL() << "a restore with create only overwrote an existing database";
    } catch (const EFbError &e) {
        EXPECT_NE(e.GDSCode(), 0);
        EXPECT_THAT(e.what(), HasSubstr(other.FilePath().string()));
    }
    EXPECT_EQ(ReadNames(other.Params()), std::vector<std::string>{"Other"});

    FbRestoreDatabase(FParams, backup.string(), other.FilePath().string(), {.Create = true, .Replace = true});
    EXPECT_EQ(ReadNames(other.Params()), FRows);
}

TEST_F(FbServices, FailuresRaiseTheEnginesError)
{
    const std::string database = FDatabase.FilePath().string();
    const fs::path backup = FFolder / "db.fbk";
    struct TCase {
        const char *Name;
        std::function<void()> Run;
        const char *Message;
    };
    TFbServiceParams wrong = FParams;
    wrong.Password += "-wrong";
    const TCase cases[] = {
        {"wrong password", [&] { FbBackupDatabase(wrong, database, backup.string()); }, "password"},
        {"missing backup file",
         [&] { FbRestoreDatabase(FParams, (FFolder / "none.fbk").string(), (FFolder / "x.fdb").string(), {}); },
         "none.fbk"},
        {"missing database", [&] { FbBackupDatabase(FParams, (FFolder / "none.fdb").string(), backup.string()); },
         "none.fdb"},
        {"repair of a missing database",
         [&] { FbRepairDatabase(FParams, (FFolder / "none.fdb").string(), {.ValidateDatabase = true}); }, "none.fdb"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            c.Run();
            ADD_FAILURE() << "no error";
        } catch (const EFbError &e) {
            EXPECT_NE(e.GDSCode(), 0);
            EXPECT_THAT(e.what(), HasSubstr(c.Message));
            EXPECT_THAT(e.what(), ::testing::Not(HasSubstr(FParams.Password)));
        }
    }
    EXPECT_FALSE(fs::exists(FFolder / "x.fdb"));
}

TEST_F(FbServices, RepairOfASoundDatabaseSucceeds)
{
    std::vector<std::string> lines;
    const auto collect = [&](const std::string &line) { lines.push_back(line); };
    FbRepairDatabase(FParams, FDatabase.FilePath().string(), {.ValidateDatabase = true, .ValidateFull = true},
                     collect);
    FbRepairDatabase(FParams, FDatabase.FilePath().string(), {.Sweep = true}, collect);
    EXPECT_EQ(ReadNames(FDatabase.Params()), FRows);
}

// A backup cut off half way: the engine restores what it holds without a
// word and leaves the database shut down. The restore fails and leaves
// nothing. On the embedded engine: on the local server (3.0.11) such
// restores, beside other work, leave it refusing connections and failing
// reads of other databases.
TEST(FbServicesEmbedded, ABackupThatStopsShortFailsTheRestoreAndLeavesNothing)
{
    TScratchDatabase database(TScratchDatabase::TKind::Embedded);
    {
        TFbAttachment attachment = TFbAttachment::Attach(database.Params());
        TFbTransaction transaction(attachment);
        transaction.ExecuteImmediate("create table T (ID integer not null primary key, NAME varchar(20))");
        transaction.Commit();
        TFbTransaction fill(attachment);
        fill.ExecuteImmediate("insert into T (ID, NAME) values (1, 'North')");
        fill.Commit();
    }
    const TFbServiceParams embedded{.Host = "", .User = database.Params().User, .Password = database.Params().Password};
    TTempFolder folder;
    const fs::path backup = folder / "whole.fbk";
    FbBackupDatabase(embedded, database.FilePath().string(), backup.string());
    const fs::path cut = folder / "cut.fbk";
    {
        std::ifstream in(backup, std::ios::binary);
        const std::string whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::ofstream(cut, std::ios::binary) << whole.substr(0, whole.size() / 2);
    }
    const fs::path restored = folder / "cut.fdb";
    try {
        FbRestoreDatabase(embedded, cut.string(), restored.string(), {});
        FAIL() << "a backup that stops short was restored";
    } catch (const EDatabaseError &e) {
        EXPECT_THAT(e.what(), HasSubstr("incomplete or damaged"));
    }
    EXPECT_FALSE(fs::exists(restored)) << "the engine dropped what the restore made";
}
