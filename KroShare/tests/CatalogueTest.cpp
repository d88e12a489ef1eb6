#include "KroShare/uDBVersion.h"
#include "KroShare/uItemClassStructure.h"
#include "KroShare/uItemFieldStructure.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uKroIBSessionManager.h"
#include "KroShare/uKroItemStructures.h"
#include "testing/uClassLayout.h"
#include "testing/uLogCapture.h"
#include "testing/uScratchDatabase.h"
#include "testing/uTestRecords.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

using namespace kroshare;

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::SizeIs;

namespace {

// A small hierarchy: a base with a field of every stored type and a list, a
// child that adds two fields, and (below) a grandchild that adds none.
#define TCatBase_FIELDS(F)     \
    F(Integer, CatBaseID)      \
    F(String<12>, Title)       \
    F(Boolean, Flag)           \
    F(Word, Count)             \
    F(Single, Ratio)           \
    F(Double, Amount)          \
    F(DateTime, Stamp)         \
    F(List<TTestParts>, Parts)

class TCatBase : public TItem {
    KRO_ITEM(TCatBase, TItem, TCatBase_FIELDS)
};
KRO_ITEM_RULES(TCatBase, TCatBase_FIELDS)
class TCatBases : public TItems {
    KRO_ITEMS(TCatBases, TCatBase)
};

#define TCatChild_FIELDS(F) \
    F(String<5>, Code)      \
    F(Integer, Extra)

class TCatChild : public TCatBase {
    KRO_ITEM(TCatChild, TCatBase, TCatChild_FIELDS)
};
KRO_ITEM_RULES(TCatChild, TCatChild_FIELDS)
class TCatChilds : public TItems {
    KRO_ITEMS(TCatChilds, TCatChild)
};

// Keyed by its primary field and PKEY2 together.
#define TCatPair_FIELDS(F) \
    F(Integer, CatPairID)  \
    F(Double, Value)       \
    F(Integer, PKEY2)

class TCatPair : public TItem {
    KRO_ITEM(TCatPair, TItem, TCatPair_FIELDS)
};
KRO_ITEM_RULES(TCatPair, TCatPair_FIELDS)
class TCatPairs : public TItems {
    KRO_ITEMS(TCatPairs, TCatPair)
};

// A text without a width.
#define TCatNote_FIELDS(F) \
    F(Integer, CatNoteID)  \
    F(String<>, Note)

class TCatNote : public TItem {
    KRO_ITEM(TCatNote, TItem, TCatNote_FIELDS)
};
KRO_ITEM_RULES(TCatNote, TCatNote_FIELDS)

#define TCatByte_FIELDS(F) \
    F(Integer, CatByteID)  \
    F(Byte, Small)

class TCatByte : public TItem {
    KRO_ITEM(TCatByte, TItem, TCatByte_FIELDS)
};
KRO_ITEM_RULES(TCatByte, TCatByte_FIELDS)

} // namespace

KRO_ITEM_IMPLEMENTATION(TCatBase, TCatBase_RulesBase, "CatBase", "CatBaseID", 4, TCatBase_FIELDS)
KRO_ITEM_IMPLEMENTATION(TCatChild, TCatChild_RulesBase, "CatChild", "CatBaseID", 4, TCatChild_FIELDS)
KRO_ITEM_IMPLEMENTATION(TCatPair, TCatPair_RulesBase, "CatPair", "CatPairID", 1, TCatPair_FIELDS)
KRO_ITEM_IMPLEMENTATION(TCatNote, TCatNote_RulesBase, "CatNote", "CatNoteID", 1, TCatNote_FIELDS)
KRO_ITEM_IMPLEMENTATION(TCatByte, TCatByte_RulesBase, "CatByte", "CatByteID", 1, TCatByte_FIELDS)

namespace {

// Only the catalogue sees the grandchild: its class is all it needs.
const TItemClassInfo &CatGrandChild()
{
    static const TItemClassInfo info("TCatGrandChild", &TCatChild::StaticClass(), "CatGrandChild", "CatBaseID", 4,
                                     nullptr, nullptr, {});
    return info;
}

// Listed child first: the base takes its number just before it.
const TItemClassList CatalogueClasses = {&TCatChild::StaticClass(), &TTestPart::StaticClass(),
                                         &TCatBase::StaticClass(), &CatGrandChild(),
                                         &TCatPair::StaticClass()};

// The rows of a query, each as its columns' texts without trailing blanks,
// separated by "|".
std::vector<std::string> Rows(TKroIBSessionManager &session, const std::string &sql)
{
    return session.WithTransaction([&](TFbTransaction &transaction) {
        std::vector<std::string> rows;
        TFbStatement query(transaction, sql);
        for (bool found = query.Open(transaction); found; found = query.Next()) {
            std::string row;
            for (int i = 0; i < query.ColumnCount(); ++i) {
                if (i > 0)
                    row += '|';
                row += Trim(query.Column(i).AsString());
            }
            rows.push_back(row);
        }
        return rows;
    });
}

void Execute(TKroIBSessionManager &session, const std::string &sql)
{
    session.WithTransaction([&](TFbTransaction &transaction) { transaction.ExecuteImmediate(sql); });
}

// Each column of the table in order as "NAME TYPE" and " not null" where
// the column refuses nulls.
std::vector<std::string> Columns(TKroIBSessionManager &session, const std::string &table)
{
    return Rows(session,
                "select trim(rf.RDB$FIELD_NAME) || ' ' || "
                "case f.RDB$FIELD_TYPE when 7 then 'SMALLINT' when 8 then 'INTEGER' when 10 then 'FLOAT' "
                "when 27 then 'DOUBLE PRECISION' when 35 then 'TIMESTAMP' "
                "when 14 then 'CHAR(' || f.RDB$CHARACTER_LENGTH || ')' "
                "when 37 then 'VARCHAR(' || f.RDB$CHARACTER_LENGTH || ')' else 'OTHER' end || "
                "case when rf.RDB$NULL_FLAG = 1 then ' not null' else '' end "
                "from RDB$RELATION_FIELDS rf join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                "where rf.RDB$RELATION_NAME = '" + table + "' order by rf.RDB$FIELD_POSITION");
}

// "<constraint>: <columns>" of the table's primary key.
std::string PrimaryKey(TKroIBSessionManager &session, const std::string &table)
{
    const std::vector<std::string> segments =
        Rows(session, "select c.RDB$CONSTRAINT_NAME, s.RDB$FIELD_NAME from RDB$RELATION_CONSTRAINTS c "
                      "join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = c.RDB$INDEX_NAME "
                      "where c.RDB$RELATION_NAME = '" + table + "' and c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
                      "order by s.RDB$FIELD_POSITION");
    std::string key;
    for (const std::string &segment : segments) {
        const auto bar = segment.find('|');
        key += key.empty() ? segment.substr(0, bar) + ": " : ", ";
        key += segment.substr(bar + 1);
    }
    return key;
}

std::string ProcedureSource(TKroIBSessionManager &session, const std::string &procedure)
{
    const auto rows = Rows(session, "select cast(RDB$PROCEDURE_SOURCE as varchar(8000)) from RDB$PROCEDURES "
                                    "where RDB$PROCEDURE_NAME = '" + procedure + "'");
    return rows.empty() ? std::string() : rows.front();
}

// The text of lines each ended by CR LF.
std::string Text(std::initializer_list<const char *> lines)
{
    std::string text;
    for (const char *line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

// A copy of a class under the same name with another version or more fields,
// as a later program would declare it.
std::unique_ptr<TItemClassInfo> ChangedClass(const TItemClassInfo &original, int objectVersion,
                                             std::vector<TItemField> addedFields = {})
{
    std::vector<TItemField> fields = original.Fields();
    for (TItemField &field : addedFields) {
        field.Index = static_cast<int>(fields.size());
        fields.push_back(std::move(field));
    }
    return std::make_unique<TItemClassInfo>(original.ClassName(), original.ItemClassParent(), original.TagName(),
                                            original.PrimaryField(), objectVersion, nullptr, nullptr,
                                            std::move(fields));
}

class Catalogue : public ::testing::TestWithParam<TScratchDatabase::TKind> {
protected:
    Catalogue() : FDatabase(GetParam())
    {
        RegisterTestRecordClasses();
        TCatBases::Register();
        TCatChilds::Register();
        TCatPairs::Register();
        // No index profile of another test is found beside the program.
        setenv("VELTO_HOME", FHome.Path().c_str(), 1);
        SetFirstConnection(true);
    }
    ~Catalogue() override { unsetenv("VELTO_HOME"); }

    std::unique_ptr<TKroIBSessionManager> Connect()
    {
        return std::make_unique<TKroIBSessionManager>(FDatabase.Params());
    }

    // The process's first connection: builds the schema.
    void BuildSchema()
    {
        SetFirstConnection(true);
        const auto session = Connect();
        TKroItemStructuresDBXpress structures(*session, CatalogueClasses);
    }

    TLogCapture FLog;
    TTempFolder FHome;
    TScratchDatabase FDatabase;
};

INSTANTIATE_TEST_SUITE_P(Firebird, Catalogue,
                         ::testing::Values(TScratchDatabase::TKind::Embedded, TScratchDatabase::TKind::Server),
                         [](const auto &info) {
                             return info.param == TScratchDatabase::TKind::Embedded ? "Embedded" : "Server";
                         });

TEST_P(Catalogue, FirstConnectionBuildsTheSchemaOfAnEmptyDatabase)
{
    const auto session = Connect();
    TKroItemStructuresDBXpress structures(*session, CatalogueClasses);

    EXPECT_THAT(Rows(*session, "select ID, CLASSNAME, CLASSIDX, ENTITY, VER from META_ order by ID"),
                ElementsAre("1|TCatBase|1|C_1|4", "2|TCatChild|2|C_2|4", "3|TTestPart|3|C_3|1",
                            "4|TCatGrandChild|4|C_4|4", "5|TCatPair|5|C_5|1"));
    // Class-typed fields are catalogued without a column of their own.
    EXPECT_THAT(Rows(*session, "select FNAME, FIDX, ENTITYF from META_F_ where CLASSID in (1, 2) order by ID"),
                ElementsAre("CatBaseID|0|PKEY", "Title|1|C_1_F1", "Flag|2|C_1_F2", "Count|3|C_1_F3",
                            "Ratio|4|C_1_F4", "Amount|5|C_1_F5", "Stamp|6|C_1_F6", "Parts|7|C_1_F7", "Code|8|C_2_F8",
                            "Extra|9|C_2_F9"));
    EXPECT_THAT(Rows(*session, "select RDB$GENERATOR_NAME from RDB$GENERATORS where RDB$SYSTEM_FLAG = 0 "
                               "order by 1"),
                ElementsAre("GEN_C_1", "GEN_C_3", "GEN_C_5", "GEN_META_", "GEN_META_F_"));
    EXPECT_THAT(Rows(*session, "select RDB$PROCEDURE_NAME from RDB$PROCEDURES order by 1"),
                ElementsAre("GETGEN_C_1", "GETGEN_C_3", "GETGEN_C_5", "GETGEN_META_", "GETGEN_META_F_", "WRITE_C_1",
                            "WRITE_C_2", "WRITE_C_3", "WRITE_C_4", "WRITE_C_5"));
    EXPECT_THAT(Rows(*session, "select RDB$INDEX_NAME from RDB$INDICES where RDB$RELATION_NAME starting with 'META_' "
                               "order by 1"),
                ElementsAre("IDX_META_CLASSIDX", "IDX_META_F_CLASSID", "IDX_META_F_FIDX", "IDX_META_VER",
                            "PKEY_META_", "PKEY_META_F_"));

    EXPECT_THAT(Columns(*session, "C_1"),
                ElementsAre("DERIVED_ SMALLINT", "PKEY INTEGER not null", "C_1_F1 VARCHAR(12)", "C_1_F2 CHAR(1)",
                            "C_1_F3 INTEGER", "C_1_F4 FLOAT", "C_1_F5 DOUBLE PRECISION", "C_1_F6 TIMESTAMP"));
    EXPECT_THAT(Columns(*session, "C_2"), ElementsAre("PKEY INTEGER not null", "C_2_F8 VARCHAR(5)", "C_2_F9 INTEGER"));
    EXPECT_THAT(Columns(*session, "C_4"), ElementsAre("PKEY INTEGER not null"));
    EXPECT_THAT(Columns(*session, "C_5"), ElementsAre("DERIVED_ SMALLINT", "PKEY INTEGER not null",
                                                      "C_5_F1 DOUBLE PRECISION", "C_5_F2 INTEGER not null"));
    EXPECT_EQ(PrimaryKey(*session, "C_1"), "PKEY_C_1: PKEY");
    EXPECT_EQ(PrimaryKey(*session, "C_4"), "PKEY_C_4: PKEY");
    EXPECT_EQ(PrimaryKey(*session, "C_5"), "PKEY_C_5: PKEY, C_5_F2");
}

TEST_P(Catalogue, LookupsSearchTheAncestorsAndNameTheTopLevelClass)
{
    const auto session = Connect();
    TKroItemStructuresDBXpress structures(*session, CatalogueClasses);

    EXPECT_EQ(structures.ClassCount(), 5);
    EXPECT_EQ(structures.ItemClass(1), &TCatChild::StaticClass());
    EXPECT_EQ(structures.IndexOfItemClass(&CatGrandChild()), 4);
    EXPECT_EQ(structures.ItemClassOfIndex(2), &TCatChild::StaticClass());
    EXPECT_EQ(structures.ItemClassOfIndex(99), nullptr);
    EXPECT_EQ(structures.TableNameOfClass(&CatGrandChild()), "C_4");
    EXPECT_EQ(structures.FieldNameOfClass(&CatGrandChild(), "Title"), "C_1_F1");
    EXPECT_EQ(structures.FieldNameOfClass(&CatGrandChild(), "Extra"), "C_2_F9");
    EXPECT_EQ(structures.IndexOfItemClassField(&TCatChild::StaticClass(), "Code"), 8);
    EXPECT_EQ(structures.ItemClassFieldOfIndex(&CatGrandChild(), 5), "Amount");

    // A class without a row of its own answers for its nearest catalogued ancestor.
    const TItemClassInfo unlisted("TCatUnlisted", &TCatChild::StaticClass(), "CatUnlisted", "CatBaseID", 4, nullptr,
                                  nullptr, {});
    EXPECT_EQ(structures.IndexOfItemClass(&unlisted), 2);
    EXPECT_EQ(structures.TableNameOfClass(&unlisted), "C_2");
    EXPECT_EQ(structures.FieldNameOfClass(&unlisted, "CatBaseID"), "PKEY");

    EXPECT_EQ(ErrorOf([&] { structures.IndexOfItemClass(&TTestDerived::StaticClass()); }),
              "Exception: TTestRecord does not have a reference ");
    EXPECT_EQ(ErrorOf([&] { structures.TableNameOfClass(&TTestDerived::StaticClass()); }),
              "Exception: TTestRecord does not have a reference");
    EXPECT_EQ(ErrorOf([&] { structures.FieldNameOfClass(&TCatChild::StaticClass(), "Nope"); }),
              "Exception: TCatBase does not have a field reference of Nope");
    EXPECT_EQ(ErrorOf([&] { structures.IndexOfItemClassField(&CatGrandChild(), "title"); }),
              "Exception: TCatBase does not have a field reference of title");
    EXPECT_EQ(ErrorOf([&] { structures.ItemClassFieldOfIndex(&TCatChild::StaticClass(), 10); }),
              "Exception: TCatBase does not have a field reference of 10");
}


TEST_P(Catalogue, WriteProcedureStoresEveryLevelUnderOneKey)
{
    const auto session = Connect();
    TKroItemStructuresDBXpress structures(*session, CatalogueClasses);

    const std::string expected = Text({
        "ALTER PROCEDURE WRITE_C_2 ( ",
        "  PKEY INTEGER,",
        "  C_1_F1 VARCHAR(12),",
        "  C_1_F2 CHAR(1),",
        "  C_1_F3 INTEGER,",
        "  C_1_F4 FLOAT,",
        "  C_1_F5 DOUBLE PRECISION,",
        "  C_1_F6 TIMESTAMP,",
        "  C_2_F8 VARCHAR(5),",
        "  C_2_F9 INTEGER",
        ")",
        "RETURNS (ID INTEGER)",
        "AS",
        "BEGIN",
        "  ID = null;",
        "  IF (PKEY <> 0) THEN",
        "  SELECT PKEY FROM C_1 WHERE PKEY = :PKEY INTO :ID;",
        "",
        "  IF ( :ID IS NULL ) THEN",
        "  BEGIN",
        "    IF (PKEY <> 0) THEN ",
        "      ID = PKEY ; ELSE   ",
        "      ID = GEN_ID(GEN_C_1,1) ;",
        "",
        "    insert into C_1 ( Derived_,PKEY,C_1_F1,C_1_F2,C_1_F3,C_1_F4,C_1_F5,C_1_F6 ) "
        "Values ( 2,:ID,:C_1_F1,:C_1_F2,:C_1_F3,:C_1_F4,:C_1_F5,:C_1_F6 ); ",
        "    insert into C_2 ( PKEY,C_2_F8,C_2_F9 ) Values ( :ID,:C_2_F8,:C_2_F9 ); ",
        "",
        "  END ELSE",
        "  BEGIN",
        "    ID = PKEY;",
        "",
        "    Update C_1 Set  C_1_F1 = :C_1_F1,  C_1_F2 = :C_1_F2,  C_1_F3 = :C_1_F3,  C_1_F4 = :C_1_F4,  "
        "C_1_F5 = :C_1_F5,  C_1_F6 = :C_1_F6  where PKEY = :ID;",
        "    Update C_2 Set  C_2_F8 = :C_2_F8,  C_2_F9 = :C_2_F9  where PKEY = :ID;",
        "",
        "  END",
        "",
        "  SUSPEND;",
        "END;",
    });
    EXPECT_EQ(structures.BuildWriteProcedure(&TCatChild::StaticClass()), expected);
    // The database holds the body as built, without the statement's end.
    EXPECT_EQ(ProcedureSource(*session, "WRITE_C_2") + ";\r\n", expected.substr(expected.find("BEGIN")));

    // A level without fields of its own takes the key alone and is never updated.
    const std::string grandChild = structures.BuildWriteProcedure(&CatGrandChild());
    EXPECT_THAT(grandChild, HasSubstr("    insert into C_4 ( PKEY ) Values ( :ID ); \r\n"));
    EXPECT_THAT(grandChild, Not(HasSubstr("Update C_4")));

    const auto write = [&](int key, const char *title, const char *code) {
        return Rows(*session, "SELECT ID FROM WRITE_C_2(" + std::to_string(key) + ", '" + title + "', 'Y', 7, 0.5, "
                              "2.25, '2024-02-29 10:11:12', '" + code + "', 3)").at(0);
    };
    EXPECT_EQ(write(0, "first", "a"), "1") << "a new key from the hierarchy's generator";
    EXPECT_EQ(write(1, "changed", "b"), "1");
    EXPECT_EQ(write(77, "given", "c"), "77") << "an unknown non-zero key is inserted as given";
    EXPECT_THAT(Rows(*session, "select b.DERIVED_, b.PKEY, b.C_1_F1, c.C_2_F8 from C_1 b join C_2 c on c.PKEY = b.PKEY "
                               "order by b.PKEY"),
                ElementsAre("2|1|changed|b", "2|77|given|c"));
}

TEST_P(Catalogue, SecondKeyFieldTellsRowsWithOneKeyApart)
{
    const auto session = Connect();
    TKroItemStructuresDBXpress structures(*session, CatalogueClasses);

    const std::string text = structures.BuildWriteProcedure(&TCatPair::StaticClass());
    EXPECT_THAT(text, HasSubstr("  SELECT PKEY FROM C_5 WHERE PKEY = :PKEY AND C_5_F2 = :C_5_F2 INTO :ID;\r\n"));
    EXPECT_THAT(text, HasSubstr("    Update C_5 Set  C_5_F1 = :C_5_F1,  C_5_F2 = :C_5_F2  "
                                "where PKEY = :ID AND C_5_F2 = :C_5_F2;\r\n"));

    for (const char *call : {"5, 1.5, 1", "5, 2.5, 2", "5, 3.5, 2"})
        EXPECT_THAT(Rows(*session, std::string("SELECT ID FROM WRITE_C_5(") + call + ")"), ElementsAre("5"));
    EXPECT_THAT(Rows(*session, "select PKEY, C_5_F2, C_5_F1 from C_5 order by C_5_F2"),
                ElementsAre("5|1|1.5", "5|2|3.5"));
}

TEST_P(Catalogue, LaterConnectionsCopyTheCatalogueAndTouchNoSchema)
{
    BuildSchema();
    {
        const auto session = Connect();
        Execute(*session, "DROP TABLE META_F_");
        Execute(*session, "DROP TABLE META_");
    }

    SetFirstConnection(false);
    const auto session = Connect();
    TKroItemStructuresDBXpress structures(*session, CatalogueClasses);
    EXPECT_EQ(structures.ClassCount(), 5);
    EXPECT_EQ(structures.FieldStructures().Count(), 16);
    EXPECT_EQ(structures.TableNameOfClass(&CatGrandChild()), "C_4");
    EXPECT_EQ(structures.FieldNameOfClass(&TCatPair::StaticClass(), "PKEY2"), "C_5_F2");
    EXPECT_FALSE(session->TableExists("META_"));
}

TEST_P(Catalogue, ChangedObjectVersionRefusesTheConnectionAndChangesNothing)
{
    BuildSchema();
    const auto session = Connect();
    const auto before = Rows(*session, "select * from META_ order by ID");
    const auto fieldsBefore = Rows(*session, "select * from META_F_ order by ID");

    const auto changed = ChangedClass(TCatPair::StaticClass(), 2);
    SetFirstConnection(true);
    const std::string message = "Database initialization has failed\r\nTCatPair has an ObjectVersion [2]\r\n"
                                "Database matches this class to ObjectVersion [1]";
    EXPECT_EQ(ErrorOf([&] { TKroItemStructuresDBXpress structures(*session, {changed.get()}); }),
              "Exception: " + message);
    EXPECT_THAT(TLogCapture::Containing("Unable to populate meta detials for class TCatPair. Exception " + message),
                SizeIs(1));
    EXPECT_EQ(Rows(*session, "select * from META_ order by ID"), before);
    EXPECT_EQ(Rows(*session, "select * from META_F_ order by ID"), fieldsBefore);
    EXPECT_FALSE(session->InTransaction());
}

TEST_P(Catalogue, ClassThatGainedAFieldCannotBuildItsWriteProcedure)
{
    BuildSchema();
    const auto session = Connect();
    Execute(*session, "DROP PROCEDURE WRITE_C_5");

    TItemField gained;
    gained.Name = "Gained";
    gained.TypeName = "Integer";
    const auto grown = ChangedClass(TCatPair::StaticClass(), 1, {gained});
    SetFirstConnection(true);
    EXPECT_EQ(ErrorOf([&] { TKroItemStructuresDBXpress structures(*session, {grown.get()}); }),
              "Exception: TCatPair does not have a field reference of Gained");
    EXPECT_THAT(TLogCapture::Containing("Unable to build table for class TCatPair. Exception TCatPair does not have "
                                        "a field reference of Gained"),
                SizeIs(1));
    EXPECT_FALSE(session->StoredProcExists("WRITE_C_5"));
}

// Row 1 of krosystem asks for every write procedure to be built anew;
// otherwise only missing ones are made.
TEST_P(Catalogue, KroSystemRequestRebuildsEveryWriteProcedure)
{
    BuildSchema();
    for (const char *rowActive : {"Y", "N"}) {
        SCOPED_TRACE(rowActive);
        const auto session = Connect();
        if (!session->TableExists("krosystem"))
            Execute(*session, "create table krosystem (KroSystemID integer not null primary key, RowActive char(1))");
        Execute(*session, "update or insert into krosystem values (1, '" + std::string(rowActive) + "')");
        Execute(*session, "ALTER PROCEDURE WRITE_C_3 RETURNS (ID INTEGER) AS BEGIN ID = -1; SUSPEND; END");
        Execute(*session, "DROP PROCEDURE WRITE_C_4");

        SetFirstConnection(true);
        TKroItemStructuresDBXpress structures(*session, CatalogueClasses);
        const bool rebuilt = ProcedureSource(*session, "WRITE_C_3").find("ID = -1") == std::string::npos;
        EXPECT_EQ(rebuilt, *rowActive == 'Y');
        EXPECT_TRUE(session->StoredProcExists("WRITE_C_4"));
        EXPECT_THAT(Rows(*session, "select RowActive from krosystem"), ElementsAre("N"));
    }
}

// Field types the database cannot hold stop the table build with its line.
TEST_P(Catalogue, UnstorableFieldFailsTheTableBuild)
{
    struct TCase {
        TItemClass Class;
        const char *Error;
    };
    const TCase cases[] = {
        {&TCatByte::StaticClass(), "Exception: Unknown Type:BYTE"},
        // A text without a width comes out 1,000,000 characters wide.
        {&TCatNote::StaticClass(), "EFbError: Dynamic SQL Error\n-SQL error code = -842\n-Short integer expected"},
    };
    int classIndex = 0;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Class->ClassName());
        TLogCapture::Clear();
        const auto session = Connect();
        SetFirstConnection(true);
        EXPECT_EQ(ErrorOf([&] { TKroItemStructuresDBXpress structures(*session, {c.Class}); }), c.Error);
        EXPECT_THAT(TLogCapture::Containing("Unable to build table for class " + c.Class->ClassName() + ". Exception "),
                    SizeIs(1));
        EXPECT_FALSE(session->TableExists("C_" + std::to_string(++classIndex)));
    }
}

// ---- a first connection that waits for the schema ----

const char *const AssociationsTable = "CREATE TABLE ASSOC_ (Master Integer not null, Detail Integer not null, "
                                      "Class SmallInt not null, Field SmallInt not null, FClass SmallInt not null)";

// What a program that does not build the schema finds: each missing part is
// named, at once with no wait and after the wait otherwise (logged once), and
// nothing is built or changed.
TEST_P(Catalogue, AWaitingFirstConnectionBuildsNothingAndNamesWhatIsMissing)
{
    const auto session = Connect();
    const std::string database = FDatabase.Params().Database;
    const auto refusal = [&](const std::string &missing, const std::string &wait = "") {
        return "Exception: The tables of " + database + " are not built (missing: " + missing + ")" + wait +
               ": the monitoring server CvMonitorServer builds them at its first start on a new database";
    };
    const auto schema = [&] {
        return Rows(*session, "select trim(RDB$RELATION_NAME) from RDB$RELATIONS where RDB$SYSTEM_FLAG = 0 "
                              "union all select trim(RDB$PROCEDURE_NAME) from RDB$PROCEDURES order by 1");
    };
    const auto waitFor = [&](const TItemClassList &classes, std::chrono::milliseconds timeout) {
        SetFirstConnection(true);
        return ErrorOf([&] { TKroItemStructuresDBXpress structures(*session, classes, TSchemaPolicy::Await(timeout)); });
    };

    EXPECT_EQ(waitFor(CatalogueClasses, std::chrono::milliseconds(0)), refusal("table META_"));
    EXPECT_THAT(schema(), SizeIs(0));

    BuildSchema();
    EXPECT_EQ(waitFor(CatalogueClasses, std::chrono::milliseconds(0)), refusal("table ASSOC_"));
    Execute(*session, AssociationsTable);
    const auto withTestSample = [] {
        TItemClassList classes = CatalogueClasses;
        classes.push_back(&TTestSample::StaticClass());
        return classes;
    }();
    EXPECT_EQ(waitFor(withTestSample, std::chrono::milliseconds(0)), refusal("the catalogue row of TTestSample"));
    Execute(*session, "DROP PROCEDURE WRITE_C_4");
    EXPECT_EQ(waitFor(CatalogueClasses, std::chrono::milliseconds(0)),
              refusal("procedure WRITE_C_4 of TCatGrandChild"));
    Execute(*session, "DROP PROCEDURE WRITE_C_2");
    Execute(*session, "DROP TABLE C_2");
    const std::vector<std::string> before = schema();

    FLog.Clear();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(waitFor(CatalogueClasses, std::chrono::milliseconds(1200)),
              refusal("table C_2 of TCatChild", " after a wait of 1200 ms"));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1200));
    EXPECT_THAT(TLogCapture::Containing("Waiting up to "),
                ElementsAre(::testing::Field(&TLogCapture::TLine::Message,
                                             "Waiting up to 1200 ms for the monitoring server to build the tables of " +
                                                 database + " (missing: table C_2 of TCatChild)")));
    EXPECT_EQ(schema(), before);
}

// Once the server has built the last part, the waiting connection reads the
// catalogue as it stands: a rebuild request and an outdated write procedure
// are the building program's to deal with.
TEST_P(Catalogue, AWaitingFirstConnectionReadsTheCatalogueOnceTheSchemaIsThere)
{
    BuildSchema();
    const auto session = Connect();
    Execute(*session, "create table krosystem (KroSystemID integer not null primary key, RowActive char(1))");
    Execute(*session, "insert into krosystem values (1, 'Y')");
    Execute(*session, "ALTER PROCEDURE WRITE_C_3 RETURNS (ID INTEGER) AS BEGIN ID = -1; SUSPEND; END");

    SetFirstConnection(true);
    std::optional<std::string> failure;
    int classes = 0;
    std::thread waiting([&] {
        try {
            const auto own = Connect();
            TKroItemStructuresDBXpress structures(*own, CatalogueClasses,
                                                  TSchemaPolicy::Await(std::chrono::seconds(60)));
            classes = structures.ClassCount();
        } catch (const std::exception &e) {
            failure = e.what();
        }
    });
    const bool logged = TLogCapture::WaitFor("(missing: table ASSOC_)");
    Execute(*session, AssociationsTable);
    waiting.join();
    ASSERT_TRUE(logged);
    EXPECT_EQ(failure, std::nullopt);
    EXPECT_EQ(classes, 5);
    EXPECT_THAT(TLogCapture::Containing("Waiting up to "), SizeIs(1));
    EXPECT_THAT(Rows(*session, "select RowActive from krosystem"), ElementsAre("Y"));
    EXPECT_NE(ProcedureSource(*session, "WRITE_C_3").find("ID = -1"), std::string::npos);
}

TEST(CatalogueRecords, VersionRecordHasItsStoredLayout)
{
    const TClassLayout layouts[] = {
        {&TDBVersion::StaticClass(), "TDBVersion", "DBVersion", "DBVersionID", 21,
         "DBVersionID:Integer Version:Integer ItemVersion:Integer Created:TDateTime AppVersion:string32"},
        {&TItemClassStructure::StaticClass(), "TItemClassStructure", "ItemClassStructure", "ItemClassStructureID", 0,
         "ItemClassStructureID:Integer ItemClassName:string60 ItemClassIndex:Integer EntityName:string "
         "ItemClassVersion:Integer"},
        {&TItemFieldStructure::StaticClass(), "TItemFieldStructure", "ItemFieldStructure", "ItemFieldStructureID", 0,
         "ItemFieldStructureID:Integer ItemFieldName:string60 ItemFieldIndex:Integer EntityField:string "
         "ItemClassStructureID:Integer"},
    };
    ExpectClassLayouts(layouts);
    ExpectRegisteredByEveryName({layouts, 1}, RegisterFrameworkClasses);

    // Table and column names are the catalogue's bookkeeping, not a change.
    auto classRow = TItemClassStructure::Create();
    classRow->EndUpdate();
    classRow->ForceState(isPersistent);
    classRow->StoreEntityName("C_1");
    auto fieldRow = TItemFieldStructure::Create();
    fieldRow->EndUpdate();
    fieldRow->ForceState(isPersistent);
    fieldRow->StoreEntityField("C_1_F1");
    EXPECT_EQ(classRow->GetEntityName(), "C_1");
    EXPECT_EQ(fieldRow->GetEntityField(), "C_1_F1");
    EXPECT_EQ(classRow->State(), isPersistent);
    EXPECT_EQ(fieldRow->State(), isPersistent);
    EXPECT_EQ(classRow->ModifiedFlags() + fieldRow->ModifiedFlags(), "NNNNNNNNNN");
}

} // namespace
