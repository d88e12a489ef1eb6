#include "testing/uMaintenanceDatabase.h"
#include "adminutility/uCvDatabaseTableDump.h"

#include "KroShare/uFbTransaction.h"
#include "testing/uScratchDatabase.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <sstream>

using namespace kroshare;

using namespace adminutility;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

namespace fs = std::filesystem;

// The quoted values of a dump line, each "\"<text>\","; quotes inside a
// value are not escaped, so this splits only at "\",\"".
std::size_t ValueCount(const std::string &line)
{
    std::size_t count = 0;
    for (std::size_t at = line.find("\","); at != std::string::npos; at = line.find("\",\"", at + 1))
        ++count;
    return count;
}

void Execute(const TFbConnectionParams &params, const std::vector<std::string> &statements)
{
    TFbAttachment database = TFbAttachment::Attach(params);
    for (const std::string &sql : statements) {
        TFbTransaction transaction(database);
        transaction.ExecuteImmediate(sql);
        transaction.Commit();
    }
}

class CvDatabaseTableDump : public MaintenanceDatabase {
protected:
    TCvDatabaseTableDump &Dump()
    {
        FDump.Connect(Params().User, Params().Password);
        return FDump;
    }

    TTempFolder FFolder;
    TCvDatabaseTableDump FDump{Params().Database};
};

TEST_F(CvDatabaseTableDump, ATableIsItsHeaderThenOneQuotedLinePerRowQuotesLeftAsTheyAre)
{
    StoreMonitor("North \"Yard\"");
    StoreMonitor("");
    const fs::path file = FFolder / "29.csv";
    WriteWholeFile(file, "an older dump\n");
    Dump().DumpTable(29, file.string(), true);

    const std::vector<std::string> lines = ReadLines(file);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_THAT(lines[0], StartsWith("\"Primary Key\",\""));
    EXPECT_THAT(lines[0], HasSubstr("\"SiteName\","));
    for (const std::string &line : lines)
        EXPECT_THAT(line, EndsWith("\","));
    EXPECT_EQ(ValueCount(lines[1]), ValueCount(lines[0])) << "a value per header name";
    EXPECT_THAT(lines[1], HasSubstr(",\"North \"Yard\"\","));
    EXPECT_THAT(lines[2], HasSubstr(",\"\","));

    // Without the header only the rows.
    Dump().DumpTable(29, file.string(), false);
    EXPECT_EQ(ReadLines(file), (std::vector<std::string>{lines[1], lines[2]}));
}

TEST_F(CvDatabaseTableDump, AnEmptyTableGivesTheHeaderAlone)
{
    const fs::path file = FFolder / "12.csv";
    Dump().DumpTable(12, file.string(), true);
    const std::vector<std::string> lines = ReadLines(file);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], StartsWith("\"Primary Key\",\""));
}

TEST_F(CvDatabaseTableDump, AMissingTableRaisesAndLeavesTheFileAsItWas)
{
    const fs::path file = FFolder / "999.csv";
    WriteWholeFile(file, "kept\n");
    EXPECT_THROW(Dump().DumpTable(999, file.string(), true), EFbError);
    EXPECT_EQ(ReadWholeFile(file), "kept\n");
    fs::remove(file);
    EXPECT_TRUE(fs::is_empty(FFolder.Path())) << "no part file left";
}

TEST_F(CvDatabaseTableDump, TheCountFileHoldsClassAndCountOfTables1To79)
{
    StoreMonitor("North Yard");
    StoreMonitor("South Yard");
    Execute(Params(), {"DELETE FROM META_ WHERE ID = 50"});
    const fs::path file = FFolder / "table_count.txt";
    Dump().DumpTableCount(file.string());

    const std::vector<std::string> lines = ReadLines(file);
    ASSERT_EQ(lines.size(), 79u);
    EXPECT_EQ(lines[28], Dump().GetMetaName(29) + "=2");
    EXPECT_FALSE(Dump().GetMetaName(29).empty());
    EXPECT_THAT(lines[49], StartsWith("=")) << "no catalogue row for table 50";
    EXPECT_EQ(lines[49], "=" + std::to_string(Dump().GetTableCount(50)));
}

// A database of three tables: the count stops at table 4 and writes nothing.
TEST(CvDatabaseTableDumpCounts, FewerThan79TablesFailAtTheFirstMissingOneAndWriteNothing)
{
    TScratchDatabase database(TScratchDatabase::TKind::Server);
    Execute(database.Params(), {"CREATE TABLE META_ (ID INTEGER NOT NULL, CLASSNAME VARCHAR(255))",
                                "CREATE TABLE C_1 (PKEY INTEGER)", "CREATE TABLE C_2 (PKEY INTEGER)",
                                "CREATE TABLE C_3 (PKEY INTEGER)"});
    Execute(database.Params(), {"INSERT INTO META_ VALUES (1, 'TItem')", "INSERT INTO C_1 VALUES (7)"});
    TTempFolder folder;
    TCvDatabaseTableDump dump(database.Params().Database);
    dump.Connect(database.Params().User, database.Params().Password);
    EXPECT_EQ(dump.GetTableCount(1), 1);
    EXPECT_EQ(dump.GetMetaName(1), "TItem");
    EXPECT_EQ(dump.GetMetaName(2), "");
    try {
        dump.DumpTableCount(folder.File("table_count.txt"));
        ADD_FAILURE() << "no failure";
    } catch (const EFbError &e) {
        EXPECT_THAT(e.what(), HasSubstr("C_4"));
    }
    EXPECT_TRUE(fs::is_empty(folder.Path()));
}

} // namespace
