/*
 * Creates scratch databases from the persisted-class list and reads their catalogue back through
 * SQL. The fixture FullSchema builds a fresh schema for each of its tests, which then query META_
 * and the RDB$ system tables by way of Column or their own statement. The index test builds its
 * database itself, because the profile has to lie beside the database file before the structures
 * are constructed. In both places the classes are registered and the first-connection flag is set
 * before that construction.
 */
#include "KroShare/uIniFile.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uKroIBSessionManager.h"
#include "KroShare/uKroItemStructures.h"
#include "KroShare/uKroStrings.h"
#include "model/uModelClasses.h"
#include "model/uPersistedClasses.h"
#include "testing/uSchemaTables.h"
#include "testing/uScratchDatabase.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

using namespace kroshare;
using namespace model;

using ::testing::ElementsAre;

namespace {

// The catalogue of a new database of the whole persisted-class list.
class FullSchema : public ::testing::Test {
protected:
    FullSchema() : FSession(FDatabase.Params())
    {
        RegisterFrameworkClasses();
        RegisterModelClasses();
        // Has to precede the construction below. The call names no session, so the flag is not
        // part of the fixture and is set again for each schema that is built.
        SetFirstConnection(true);
        FStructures = std::make_unique<TKroItemStructuresDBXpress>(FSession, PersistedClasses());
    }

    // Runs the query in a transaction of its own and returns one column as text, in row order; no
    // rows give an empty vector. Trimming is needed because the system tables hold names in
    // blank-padded CHAR columns, which would not equal a plain "C_29_F1".
    std::vector<std::string> Column(const std::string &sql, const std::string &column)
    {
        std::vector<std::string> values;
        FSession.WithTransaction([&](TFbTransaction &transaction) {
            TFbStatement query(transaction, sql);
            for (bool row = query.Open(transaction); row; row = query.Next())
                values.emplace_back(Trim(query.Column(column).AsString()));
        });
        return values;
    }

    // Declaration order matters: the session is constructed from the database's parameters, and
    // destruction runs backwards, so the structures go before the session and the session before
    // the scratch database.
    TScratchDatabase FDatabase;
    TKroIBSessionManager FSession;
    std::unique_ptr<TKroItemStructuresDBXpress> FStructures;
};

} // namespace

TEST_F(FullSchema, EveryClassGetsItsTableNumber)
{
    std::vector<std::string> expected;
    for (const TSchemaTable &table : SchemaTables)
        expected.push_back(std::string(table.ClassName) + " C_" + std::to_string(table.Number));
    // Ordering by CLASSIDX lets the two lists be compared position by position, so a class with
    // the right number in the wrong place fails too. An entry looks like "TCvR3300 C_29".
    std::vector<std::string> actual;
    FSession.WithTransaction([&](TFbTransaction &transaction) {
        TFbStatement query(transaction, "select CLASSNAME, ENTITY from META_ order by CLASSIDX");
        for (bool row = query.Open(transaction); row; row = query.Next())
            actual.push_back(query.Column("CLASSNAME").AsString() + " " + query.Column("ENTITY").AsString());
    });
    EXPECT_EQ(actual, expected);
    // The count finds surplus tables, which the loop below cannot, as it looks up expected names
    // only. "starting with" takes the underscore literally, where "like" would treat it as a
    // wildcard.
    EXPECT_EQ(Column("select count(*) N from RDB$RELATIONS where RDB$RELATION_NAME starting with 'C_'", "N"),
              std::vector<std::string>{"117"});
    for (const TSchemaTable &table : SchemaTables) {
        const std::string name = "C_" + std::to_string(table.Number);
        EXPECT_TRUE(FSession.TableExists(name)) << name;
        EXPECT_TRUE(FSession.StoredProcExists("WRITE_" + name)) << name;
    }
}

// Columns that repair tools, the direct-SQL path and the maintenance console
// address by name.
TEST_F(FullSchema, ColumnsAddressedByNameExist)
{
    const auto columns = [&](const std::string &table) {
        return Column("select RDB$FIELD_NAME from RDB$RELATION_FIELDS where RDB$RELATION_NAME = '" + table +
                          "' order by RDB$FIELD_POSITION",
                      "RDB$FIELD_NAME");
    };
    const std::vector<std::string> controller = columns("C_29");
    // Further columns are allowed; what must hold is that these numbered names stay in the table.
    EXPECT_THAT(controller, ::testing::IsSupersetOf({"PKEY", "C_29_F1", "C_29_F2", "C_29_F3", "C_29_F12"}));
    EXPECT_THAT(columns("C_32"), ::testing::IsSupersetOf({"C_32_F1", "C_32_F3", "C_32_F6"}));
    EXPECT_THAT(columns("C_27"), ::testing::IsSupersetOf({"C_27_F4", "C_27_F5"}));
    EXPECT_THAT(columns("C_57"), ::testing::IsSupersetOf({"C_57_F8", "C_57_F9"}));
    EXPECT_EQ(FStructures->FieldNameOfClass(ItemClassByName("TCvR3300"), "ConfigUpdating"), "C_29_F12");
    // Five characters cover "C_58_", so the table is fixed while the field's number within it may
    // vary.
    EXPECT_EQ(FStructures->FieldNameOfClass(ItemClassByName("TDeviceInputImpedance"), "Baseline").substr(0, 5), "C_58_");
    // The key's columns come from the segments of the index behind the constraint. Their order is
    // compared as well: PKEY first, then C_9_F4.
    EXPECT_EQ(Column("select s.RDB$FIELD_NAME from RDB$RELATION_CONSTRAINTS c join RDB$INDEX_SEGMENTS s "
                     "on s.RDB$INDEX_NAME = c.RDB$INDEX_NAME where c.RDB$RELATION_NAME = 'C_9' "
                     "and c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' order by s.RDB$FIELD_POSITION",
                     "RDB$FIELD_NAME"),
              (std::vector<std::string>{"PKEY", "C_9_F4"}));
}

// The shipped index profile indexes the columns the server filters on.
TEST(ShippedIndexProfile, CreatesItsIndexesOnANewDatabase)
{
    TScratchDatabase database;
    // VELTO_SOURCE_DIR must name the source root that holds the deploy directory. The test works
    // on a copy, so switching off REINDEX below leaves the shipped file as it is.
    const std::filesystem::path profile = database.FilePath().parent_path() / "IndexScript.INI";
    std::filesystem::copy_file(std::filesystem::path(std::getenv("VELTO_SOURCE_DIR")) / "deploy" / "IndexScript.INI",
                               profile);
    RegisterFrameworkClasses();
    RegisterModelClasses();
    TKroIBSessionManager session(database.Params());
    SetFirstConnection(true);
    // Nothing is called on this object later: its construction alone has to create the indexes.
    TKroItemStructuresDBXpress structures(session, PersistedClasses());

    std::vector<std::string> indexes;
    session.WithTransaction([&](TFbTransaction &transaction) {
        TFbStatement query(transaction, "select RDB$INDEX_NAME from RDB$INDICES where RDB$INDEX_NAME starting with 'IDX_C'");
        for (bool row = query.Open(transaction); row; row = query.Next())
            indexes.emplace_back(Trim(query.Column("RDB$INDEX_NAME").AsString()));
    });
    // Among them: samples by their header, events by controller and time.
    EXPECT_THAT(indexes, ::testing::Contains("IDX_C_9_C_9_F3"));
    // The name continues after this prefix, so only its leading column is fixed here.
    EXPECT_THAT(indexes, ::testing::Contains(::testing::StartsWith("IDX_C_32_C_32_F1_")));
    EXPECT_GE(indexes.size(), 25u);
    // The default of true makes a missing key fail as well; the check passes only when the file
    // really says false.
    EXPECT_FALSE(TIniFile(profile.string()).ReadBool("Main.INFO", "REINDEX", true)) << "a clean run turns it off";
}
