/*
 * Runs the index rebuild against real Firebird databases, once embedded and once behind a server.
 * Two small record classes, one derived from the other, supply the tables, and a text profile
 * lists the indexes wanted for each class. A test typically prepares indexes by SQL, writes the
 * profile, calls Restart to imitate a new program start, and then compares the system tables, the
 * log and the profile's REINDEX switch. The last test drives the index builder directly. Restart
 * matters because the profile is run only on a first connection.
 */
#include "KroShare/uIniFile.h"
#include "KroShare/uItemIndexIB.h"
#include "KroShare/uKroIBSessionManager.h"
#include "KroShare/uKroItemStructures.h"
#include "testing/uLogCapture.h"
#include "testing/uScratchDatabase.h"
#include "testing/uTestRecords.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace kroshare;

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

namespace {

// The one field list is expanded by the class, rules and implementation macros. A field's position
// gives its column number, and Parts takes number 4 without having a column, so the derived class
// goes on at F5. A field inserted here shifts the index names the tests expect.
#define TIdxBase_FIELDS(F)   \
    F(Integer, IdxBaseID)    \
    F(String<10>, Name)      \
    F(Double, Amount)        \
    F(DateTime, Stamp)       \
    F(List<TTestParts>, Parts)

class TIdxBase : public TItem {
    KRO_ITEM(TIdxBase, TItem, TIdxBase_FIELDS)
};
KRO_ITEM_RULES(TIdxBase, TIdxBase_FIELDS)
class TIdxBases : public TItems {
    KRO_ITEMS(TIdxBases, TIdxBase)
};

#define TIdxChild_FIELDS(F) \
    F(String<4>, Code)      \
    F(Integer, Level)

// Its table holds only its own fields beside the key. Inherited ones such as Name stay in the
// base's table, so an index on them cannot be built here.
class TIdxChild : public TIdxBase {
    KRO_ITEM(TIdxChild, TIdxBase, TIdxChild_FIELDS)
};
KRO_ITEM_RULES(TIdxChild, TIdxChild_FIELDS)
class TIdxChilds : public TItems {
    KRO_ITEMS(TIdxChilds, TIdxChild)
};

} // namespace

// Both classes give the same key field name, as the derived class declares no key of its own.
KRO_ITEM_IMPLEMENTATION(TIdxBase, TIdxBase_RulesBase, "IdxBase", "IdxBaseID", 1, TIdxBase_FIELDS)
KRO_ITEM_IMPLEMENTATION(TIdxChild, TIdxChild_RulesBase, "IdxChild", "IdxBaseID", 1, TIdxChild_FIELDS)

namespace {

// TIdxBase is "C_1": PKEY, Name C_1_F1, Amount C_1_F2, Stamp C_1_F3 (Parts
// has no column); TIdxChild is "C_2": Code C_2_F5, Level C_2_F6.
const TItemClassList IndexedClasses = {&TIdxChild::StaticClass()};

const std::string Profile = "[Main.INFO]\r\n"
                            "#set REINDEX=1 to force indexing, 0 to not\r\n"
                            "REINDEX=1\r\n"
                            "\r\n"
                            "[TIdxBase]\r\n"
                            "#Place a hash infront of unwanted fields\r\n"
                            "Name\r\n"
                            "Amount,Stamp\r\n"
                            "Parts\r\n"
                            "Stamp=what follows the equals sign does not count\r\n"
                            "\r\n"
                            "[TIdxChild]\r\n"
                            "Code, Level\r\n"
                            "Name\r\n"
                            "Level\r\n"
                            "\r\n"
                            "[Other.Section]\r\n"
                            "Whatever\r\n";

std::string Replaced(std::string text, const std::string &what, const std::string &by)
{
    // The text must contain what is sought: otherwise find gives npos and replace throws. Only the
    // first match is replaced, which is why callers search for "\nREINDEX=1" with its line break
    // and so pass over the comment "#set REINDEX=1".
    text.replace(text.find(what), what.size(), by);
    return text;
}

// The parameter selects the kind of database, so every test runs once for each kind.
class IndexBuilder : public ::testing::TestWithParam<TScratchDatabase::TKind> {
protected:
    IndexBuilder() : FDatabase(GetParam())
    {
        // The classes are registered and the home folder is set before the session and structures
        // are made. No profile exists at this point, so the tables start with their primary key
        // indexes alone.
        RegisterTestRecordClasses();
        TIdxBases::Register();
        TIdxChilds::Register();
        setenv("VELTO_HOME", FHome.Path().c_str(), 1);
        SetFirstConnection(true);
        FSession = std::make_unique<TKroIBSessionManager>(FDatabase.Params());
        FStructures = std::make_unique<TKroItemStructuresDBXpress>(*FSession, IndexedClasses);
    }
    // The environment belongs to the whole process, so the variable must not outlive the test and
    // its temporary folder.
    ~IndexBuilder() override { unsetenv("VELTO_HOME"); }

    // Beside a local database; beside the program for one behind a server.
    std::filesystem::path ProfilePath() const
    {
        const std::filesystem::path folder =
            GetParam() == TScratchDatabase::TKind::Embedded ? FDatabase.FilePath().parent_path() : FHome.Path();
        return folder / "IndexScript.INI";
    }

    // A later start of the program: its first connection runs the profile.
    void Restart()
    {
        // The structures were built on the old session and must go before it does.
        FStructures.reset();
        FSession = std::make_unique<TKroIBSessionManager>(FDatabase.Params());
        // The mark is set again before the structures are built; without it the profile would not
        // be run a second time.
        SetFirstConnection(true);
        FStructures = std::make_unique<TKroItemStructuresDBXpress>(*FSession, IndexedClasses);
    }

    void Execute(const std::string &sql)
    {
        FSession->WithTransaction([&](TFbTransaction &transaction) { transaction.ExecuteImmediate(sql); });
    }

    // "<index>: <columns>" of each index of the table but the system's own.
    std::vector<std::string> Indexes(const std::string &table)
    {
        return FSession->WithTransaction([&](TFbTransaction &transaction) {
            // Gives one row per indexed column. The order by index name and then by position keeps
            // the rows of one index together and its columns in sequence, which the grouping below
            // relies on.
            TFbStatement query(transaction, "select i.RDB$INDEX_NAME, s.RDB$FIELD_NAME from RDB$INDICES i "
                                            "join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
                                            "where i.RDB$RELATION_NAME = :T and i.RDB$INDEX_NAME not starting 'RDB$' "
                                            "order by i.RDB$INDEX_NAME, s.RDB$FIELD_POSITION");
            query.SetParam("T", TVariant(table));
            std::vector<std::string> indexes;
            std::string last;
            for (bool found = query.Open(transaction); found; found = query.Next()) {
                // Firebird pads names in its system tables with blanks, so they are trimmed before
                // being compared or shown.
                const std::string name(Trim(query.Column(0).AsString()));
                const std::string column(Trim(query.Column(1).AsString()));
                // A repeated name extends the entry begun before: the rows for C_1_F2 and C_1_F3
                // of IDX_C_1_C_1_F2_1 become "IDX_C_1_C_1_F2_1: C_1_F2, C_1_F3".
                if (name == last) {
                    indexes.back() += ", " + column;
                } else {
                    indexes.push_back(name + ": " + column);
                    last = name;
                }
            }
            return indexes;
        });
    }

    int SystemIndexCount(const std::string &table)
    {
        return FSession->WithTransaction([&](TFbTransaction &transaction) {
            TFbStatement query(transaction, "select count(*) from RDB$INDICES where RDB$RELATION_NAME = :T "
                                            "and RDB$INDEX_NAME starting 'RDB$'");
            query.SetParam("T", TVariant(table));
            // A count gives exactly one row even when nothing matches, so the result of Open need
            // not be checked.
            query.Open(transaction);
            return static_cast<int>(query.Column(0).AsInteger());
        });
    }

    // Members are destroyed in reverse order: structures, session, database, then the folder.
    // Moving them would let a session outlive its database.
    TLogCapture FLog;
    TTempFolder FHome;
    TScratchDatabase FDatabase;
    std::unique_ptr<TKroIBSessionManager> FSession;
    std::unique_ptr<TKroItemStructuresDBXpress> FStructures;
};

INSTANTIATE_TEST_SUITE_P(Firebird, IndexBuilder,
                         ::testing::Values(TScratchDatabase::TKind::Embedded, TScratchDatabase::TKind::Server),
                         [](const auto &info) {
                             return info.param == TScratchDatabase::TKind::Embedded ? "Embedded" : "Server";
                         });

TEST_P(IndexBuilder, RequestedRebuildReplacesSecondaryIndexesFromTheProfile)
{
    // Left from an earlier profile: one under a name the profile makes again.
    Execute("CREATE INDEX IDX_OLD ON C_1 (C_1_F1)");
    // Has the name the profile will produce but lies on the wrong column. Unless it is dropped
    // first, the new index could not be created under that name.
    Execute("CREATE INDEX IDX_C_1_C_1_F1 ON C_1 (C_1_F2)");
    // An unnamed constraint gets an index whose name starts with RDB$. It carries the constraint
    // and has to survive the rebuild.
    Execute("ALTER TABLE C_1 ADD UNIQUE (C_1_F3)");
    ASSERT_EQ(SystemIndexCount("C_1"), 1);
    WriteWholeFile(ProfilePath(), Profile);

    Restart();

    // IDX_OLD is gone, and the reused name now covers C_1_F1. The entry "Stamp=..." gave a plain
    // index on C_1_F3, so the text after the equals sign was dropped.
    EXPECT_THAT(Indexes("C_1"), ElementsAre("IDX_C_1_C_1_F1: C_1_F1", "IDX_C_1_C_1_F2_1: C_1_F2, C_1_F3",
                                            "IDX_C_1_C_1_F3: C_1_F3", "PKEY_C_1: PKEY"));
    EXPECT_EQ(SystemIndexCount("C_1"), 1);
    EXPECT_THAT(Indexes("C_2"), ElementsAre("IDX_C_2_C_2_F5_1: C_2_F5, C_2_F6", "IDX_C_2_C_2_F6: C_2_F6",
                                            "PKEY_C_2: PKEY"));
    // A list has no column; a base's field lies in the base's table.
    EXPECT_THAT(TLogCapture::Containing("Cannot build index for \"Parts\""), SizeIs(1));
    EXPECT_THAT(TLogCapture::Containing("Cannot build index for \"Name\""), SizeIs(1));
    ASSERT_THAT(TLogCapture::Containing("Rebuilding database indexes. "), SizeIs(1));
    EXPECT_EQ(TLogCapture::Containing("Rebuilding database indexes. ").front().Level, kltDebug);
    // Only the switch may differ; comments, blank lines and unrelated sections come back byte for
    // byte.
    EXPECT_EQ(ReadWholeFile(ProfilePath()), Replaced(Profile, "\nREINDEX=1", "\nREINDEX=0"));
    EXPECT_FALSE(FSession->InTransaction());
}

TEST_P(IndexBuilder, UnknownClassSectionLeavesTheRequestStanding)
{
    // The sound sections before it are still rebuilt, but the switch stays at 1, so a later start
    // tries again.
    WriteWholeFile(ProfilePath(), Profile + "[TNoSuchClass]\r\nName\r\n");

    Restart();

    EXPECT_THAT(Indexes("C_2"), ElementsAre("IDX_C_2_C_2_F5_1: C_2_F5, C_2_F6", "IDX_C_2_C_2_F6: C_2_F6",
                                            "PKEY_C_2: PKEY"));
    EXPECT_EQ(TIniFile(ProfilePath().string()).ReadString("Main.INFO", "REINDEX", ""), "1");
}

// A damaged profile still asking for a rebuild: a class section with a line
// that names anything but the class's fields keeps its indexes, the line is
// logged, and the request stands; sound sections are rebuilt as usual.
TEST_P(IndexBuilder, UnreadableLinesLeaveTheirClassesIndexesAlone)
{
    using namespace std::string_literals;
    WriteWholeFile(ProfilePath(), Profile);
    Restart();
    const auto built = Indexes("C_2");
    // Two profile indexes and the primary key. Stopping here keeps the cases below from comparing
    // against an incomplete list.
    ASSERT_THAT(built, SizeIs(3));

    // Each case damages only the child's section. In the first, the s suffix keeps the NUL inside
    // the string; the log shows unprintable bytes as question marks and leaves out those at the
    // end of the line.
    const struct {
        const char *Case;
        std::string Profile;
        std::string Logged;
    } cases[] = {
        {"binary garbage", Replaced(Profile, "Code, Level\r\n", "\x89PN\0G\x1A\x01\r\n"s),
         "line 13: \"?PN?G\" names no field of TIdxChild"},
        {"an entry cut short", Replaced(Profile, "Code, Level\r\n", "Code, Lev\r\n"),
         "line 13: \"Code, Lev\" names no field of TIdxChild"},
        {"a header cut short", Replaced(Profile, "Code, Level\r\n", "Code, Level\r\n[TIdxCh\r\n"),
         "line 14: \"[TIdxCh\" names no field of TIdxChild"},
        {"a name left empty", Replaced(Profile, "Code, Level\r\n", "Code,\r\n"),
         "line 13: \"Code,\" names no field of TIdxChild"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        TLogCapture::Clear();
        // Takes away an index of the sound section, so that its return proves the rebuild ran and
        // did not merely skip everything. The restart of each pass creates it again for the next
        // one.
        Execute("DROP INDEX IDX_C_1_C_1_F1");
        WriteWholeFile(ProfilePath(), c.Profile);

        Restart();

        EXPECT_EQ(Indexes("C_2"), built);
        EXPECT_THAT(Indexes("C_1"), ::testing::Contains("IDX_C_1_C_1_F1: C_1_F1"));
        const auto logged = TLogCapture::Containing("Index profile " + ProfilePath().string() + " " + c.Logged +
                                                    "; the indexes of TIdxChild are left as they are");
        EXPECT_THAT(logged, SizeIs(1));
        // EXPECT_THAT does not end the test, and front on an empty list would be undefined.
        if (!logged.empty()) {
            EXPECT_EQ(logged.front().Level, kltError);
        }
        EXPECT_EQ(TIniFile(ProfilePath().string()).ReadString("Main.INFO", "REINDEX", ""), "1");
    }

    // A header that names no class is logged too.
    TLogCapture::Clear();
    WriteWholeFile(ProfilePath(), Profile + "[\x89PNG\x01X]\r\nName\r\n"s);
    Restart();
    EXPECT_THAT(TLogCapture::Containing("section \"?PNG?X\" names no record class; it is skipped"), SizeIs(1));
    EXPECT_EQ(Indexes("C_2"), built);
}

// Without a profile, or with its switch off, the indexes stay as they are
// and no profile is written.
TEST_P(IndexBuilder, NothingChangesWithoutARequest)
{
    // A rebuild would remove this index, so finding it at the end shows that neither restart
    // touched anything.
    Execute("CREATE INDEX IDX_OLD ON C_1 (C_1_F1)");

    Restart();
    EXPECT_FALSE(std::filesystem::exists(ProfilePath()));

    const std::string switchedOff = Replaced(Profile, "\nREINDEX=1", "\nREINDEX=0");
    WriteWholeFile(ProfilePath(), switchedOff);
    Restart();
    EXPECT_EQ(ReadWholeFile(ProfilePath()), switchedOff);

    EXPECT_THAT(Indexes("C_1"), ElementsAre("IDX_OLD: C_1_F1", "PKEY_C_1: PKEY"));
    EXPECT_THAT(TLogCapture::Containing("Rebuilding database indexes."), IsEmpty());
}

// A failing drop or creation undoes the whole call for that class, is
// logged, and lets the caller go on.
TEST_P(IndexBuilder, FailuresUndoTheClassesIndexWork)
{
    Execute("CREATE INDEX IDX_KEEP ON C_2 (C_2_F5)");
    // Firebird refuses to drop an index that supports a constraint, so the deletion must fail.
    // IDX_KEEP could be dropped on its own; its survival shows that both drops are undone
    // together.
    Execute("ALTER TABLE C_2 ADD CONSTRAINT FK_KEEP FOREIGN KEY (C_2_F6) REFERENCES C_1 (PKEY)");
    const auto before = Indexes("C_2");
    TItemIndexIB builder(*FSession, *FStructures);

    builder.DeleteIndexesForClass(&TIdxChild::StaticClass());
    EXPECT_EQ(Indexes("C_2"), before);
    EXPECT_THAT(TLogCapture::Containing("Unable to delete indexes. Exception="), SizeIs(1));

    // "Name" alone would succeed. As the second entry fails, its index must not remain either.
    builder.CreateIndexesForClass(&TIdxBase::StaticClass(), {"Name", "Amount,Nope"});
    EXPECT_THAT(Indexes("C_1"), ElementsAre("PKEY_C_1: PKEY"));
    EXPECT_THAT(TLogCapture::Containing(
                    "Unable to create indexes. Exception=TIdxBase does not have a field reference of Nope"),
                SizeIs(1));
    EXPECT_FALSE(FSession->InTransaction());
}

} // namespace
