/*
 * Runs the record store against a real Firebird database, once per engine kind: schema creation,
 * saving, loading, querying, destroying, transactions and thread ownership. A TKroItemAccessLock
 * gives the current thread its access and brackets a transaction: leaving the scope commits,
 * leaving it by an exception rolls back, and a lock inside another is a savepoint of the same
 * transaction. The helpers Save, Count and Table take a lock of their own, so called without an
 * outer lock each is a complete transaction, and called under one it joins that.
 */
#include "KroShare/uFbClient.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKrTimer.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uKroItemFilter.h"
#include "KroShare/uKroThread.h"
#include "testing/uLogCapture.h"
#include "testing/uScratchDatabase.h"
#include "testing/uTestRecords.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <ranges>
#include <thread>

using namespace kroshare;

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using TKind = TScratchDatabase::TKind;

namespace {

// Each test has a database of its own, with the test classes stored in it.
class Persistence : public ::testing::TestWithParam<TKind> {
protected:
    // The database member is built before this body runs, so its parameters are ready. The classes
    // are registered before the access layer is given the list of those it has to store.
    Persistence() : FDatabase(GetParam())
    {
        RegisterTestRecordClasses();
        const TFbConnectionParams &params = FDatabase.Params();
        InitializeDBAccess(params.Database, params.User, params.Password, 1, 100, PersistedTestClasses());
    }
    // The body runs before FDatabase is destroyed, so database access ends while the database
    // still exists.
    ~Persistence() override { FinalizeDBAccess(); }

    // Called with no lock held, the record is committed when this returns. The key is read after
    // the store, so a new record's key is the one it was stored under.
    static int Save(TItem &item)
    {
        TKroItemAccessLock access;
        access->PutInstance(item);
        return item.GetPrimaryKey();
    }

    static std::int64_t Count(const std::string &sql)
    {
        TKroItemAccessLock access;
        return access->ExecSQLAggregate(sql).AsInteger();
    }

    // Table names are numbered when the schema is built, so the tests ask for them instead of
    // spelling them out.
    static std::string Table(TItemClass itemClass)
    {
        TKroItemAccessLock access;
        return access->ClassNameToTable(itemClass);
    }

    // Holds values that a lossy round trip would change: 65535 is the largest 16-bit count, 0.1F
    // has no exact binary form, the times end in 999 and 1 milliseconds, and the note is 3000
    // characters long. Three parts and one main part make four owned records, the 4 that the
    // association counts below refer to.
    static std::unique_ptr<TTestDeeper> FilledDeeper()
    {
        auto deeper = TTestDeeper::Create();
        deeper->SetActive(true);
        deeper->SetCount(65535);
        deeper->SetLevel(200);
        deeper->SetRatio(0.1F);
        deeper->SetAmount(-12.625);
        deeper->SetStamp(EncodeDateTime(2024, 12, 31, 23, 59, 59, 999));
        deeper->SetName("deep");
        deeper->SetNote(std::string(3000, 'n'));
        deeper->SetExtra(7);
        deeper->SetCode("ab");
        deeper->SetSeen(EncodeDateTime(2000, 1, 1, 0, 0, 0, 1));
        for (const char *name : {"first", "second", "third"}) {
            TTestPart *part = deeper->GetParts().Add();
            part->SetName(name);
            part->EndUpdate();
        }
        auto main = TTestPart::Create();
        main->SetName("main");
        main->SetWeight(2.5);
        main->EndUpdate();
        // Ownership moves into the record, so the local pointer is finished with before this line.
        deeper->SetMain(std::move(main));
        deeper->EndUpdate();
        return deeper;
    }

    // Keeps the order of the list, so the tests can check order as well as content.
    static std::vector<std::string> PartNames(const TTestRecord &record)
    {
        std::vector<std::string> names;
        for (const TTestPart *part : record.GetParts().Records())
            names.push_back(part->GetName());
        return names;
    }

    TScratchDatabase FDatabase;
};

} // namespace

TEST_P(Persistence, FirstConnectionsBuildTheSchemaOnce)
{
    // Two threads connect at the same moment to the empty database.
    std::latch start(2);
    // The latch lets neither thread go on until both have arrived, so the two first locks compete
    // to build the schema.
    std::vector<std::jthread> threads;
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([&] {
            start.arrive_and_wait();
            TKroItemAccessLock access;
            access->NewKey(&TTestPart::StaticClass());
        });
    threads.clear();

    // One row per stored class. If both threads had built the schema, there would be more rows or
    // an error on the second attempt.
    EXPECT_EQ(Count("select count(*) from META_"), 5);
    // RDB$RELATIONS is Firebird's own list of tables. "starting with" takes the underscore
    // literally, where "like" would read it as a wildcard.
    EXPECT_EQ(Count("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME starting with 'C_'"), 5);
    EXPECT_EQ(Count("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'ASSOC_'"), 1);
    // A base class is numbered just before its first descendant in the list.
    EXPECT_EQ(Table(&TTestPart::StaticClass()), "C_1");
    EXPECT_EQ(Table(&TTestRecord::StaticClass()), "C_2");
    EXPECT_EQ(Table(&TTestDerived::StaticClass()), "C_3");
    EXPECT_EQ(Table(&TTestDeeper::StaticClass()), "C_4");
}

TEST_P(Persistence, RecordOfEveryDepthRoundTripsWithItsOwnedRecords)
{
    auto deeper = FilledDeeper();
    const int key = Save(*deeper);
    EXPECT_GT(key, 0);
    EXPECT_EQ(deeper->State(), isPersistent);
    // Saving the owner stores its parts too, so each of them has a key now.
    for (const TTestPart *part : deeper->GetParts().Records())
        EXPECT_GT(part->GetTestPartID(), 0);
    EXPECT_EQ(Count("select count(*) from ASSOC_"), 4);

    TKroItemAccessLock access;
    // Loaded through its base class, the record comes back as what it is.
    const std::unique_ptr<TItem> loaded = access->GetInstance(&TTestRecord::StaticClass(), key);
    // Must stop the test on a mismatch, since the static_cast below is not checked at run time.
    ASSERT_EQ(loaded->ClassName(), "TTestDeeper");
    const auto &copy = static_cast<const TTestDeeper &>(*loaded);
    EXPECT_EQ(copy.State(), isPersistent);
    EXPECT_EQ(copy.UpdateCount(), 0);
    EXPECT_TRUE(copy.GetActive());
    EXPECT_EQ(copy.GetCount(), 65535);
    EXPECT_EQ(copy.GetLevel(), 200);
    // Compared for exact equality: the float must come back bit for bit, not just close.
    EXPECT_EQ(copy.GetRatio(), 0.1F);
    EXPECT_EQ(copy.GetAmount(), -12.625);
    EXPECT_EQ(copy.GetStamp(), deeper->GetStamp());
    EXPECT_EQ(copy.GetNote(), deeper->GetNote());
    EXPECT_EQ(copy.GetExtra(), 7);
    EXPECT_EQ(copy.GetCode(), "ab");
    EXPECT_EQ(copy.GetSeen(), deeper->GetSeen());
    EXPECT_THAT(PartNames(copy), ElementsAre("first", "second", "third"));
    EXPECT_EQ(copy.GetParts().State(), isComplete);
    ASSERT_NE(copy.GetMain(), nullptr);
    EXPECT_EQ(copy.GetMain()->GetName(), "main");
    EXPECT_EQ(copy.GetMain()->State(), isPersistent);

    // Into a list, found there by its key.
    TTestRecords list;
    // This overload adds the loaded record to the list and returns a pointer to that same element,
    // so the caller must not delete it.
    TItem *listed = access->GetInstance(&TTestRecord::StaticClass(), key, list);
    EXPECT_EQ(list.GetItemByPrimaryKey(key), listed);
}

TEST_P(Persistence, DestroyRemovesEveryLevelAndTheAssociations)
{
    auto deeper = FilledDeeper();
    const int key = Save(*deeper);
    {
        TKroItemAccessLock access;
        // A record of a derived class has one row per class level, all under the same key, and all
        // of them have to go along with its association rows.
        EXPECT_TRUE(access->DestroyInstance(*deeper));
        auto never = TTestPart::Create();
        never->EndUpdate();
        EXPECT_FALSE(access->DestroyInstance(*never)) << "a record never stored";
    }
    for (TItemClass level : {&TTestRecord::StaticClass(), &TTestDerived::StaticClass(), &TTestDeeper::StaticClass()})
        EXPECT_EQ(Count("select count(*) from " + Table(level) + " where PKEY = " + std::to_string(key)), 0);
    EXPECT_EQ(Count("select count(*) from ASSOC_"), 0);
    EXPECT_EQ(Count("select count(*) from " + Table(&TTestPart::StaticClass())), 4) << "owned records stay";

    TLogCapture log;
    TKroItemAccessLock access;
    // The base level is read first and already has no row, so the error names TTestRecord both as
    // class and as level.
    EXPECT_EQ(ErrorOf([&] { access->GetInstance(&TTestRecord::StaticClass(), key); }),
              "Exception: Key data not located " + std::to_string(key) + " for Class:TTestRecord at level:TTestRecord");
}

TEST_P(Persistence, MissingLevelIsNamedInTheError)
{
    auto deeper = FilledDeeper();
    const int key = Save(*deeper);
    {
        TKroItemAccessLock access;
        // Takes away the middle level only. The base row still tells that the record is a
        // TTestDeeper, so the error names that class, and TTestDerived as the level where the data
        // ends.
        access->ExecSQLUpdate("delete from " + access->ClassNameToTable(&TTestDerived::StaticClass()));
    }
    TLogCapture log;
    TKroItemAccessLock access;
    EXPECT_EQ(ErrorOf([&] { access->GetInstance(&TTestRecord::StaticClass(), key); }),
              "Exception: Key data not located " + std::to_string(key) + " for Class:TTestDeeper at level:TTestDerived");
    EXPECT_EQ(log.Containing("Key data not located").size(), 1u);
}

TEST_P(Persistence, OwnedRecordsTakenAwayLoseTheirAssociations)
{
    auto deeper = FilledDeeper();
    const int key = Save(*deeper);
    {
        // Loaded without its owned records and saved again: they stay.
        TKroItemAccessLock access;
        // The last argument leaves the owned records out. Saving such a copy must not be taken for
        // a record whose lists are empty, or its four associations would be deleted.
        std::unique_ptr<TItem> shallow = access->GetInstance(&TTestRecord::StaticClass(), key, nullptr, true);
        access->PutInstance(*shallow);
    }
    EXPECT_EQ(Count("select count(*) from ASSOC_"), 4);

    // Here the lists were really emptied, so the save removes the associations.
    deeper->SetParts(TTestParts());
    deeper->SetMain(nullptr);
    Save(*deeper);
    EXPECT_EQ(Count("select count(*) from ASSOC_"), 0);
    TKroItemAccessLock access;
    const auto loaded = access->Get<TTestDeeper>(key);
    EXPECT_EQ(loaded->GetParts().Count(), 0);
    EXPECT_EQ(loaded->GetMain(), nullptr);
}

// Saved again, a list keeps the rows of its kept records: only the row of
// the record taken away goes and only the added one is written.
TEST_P(Persistence, AListSavedAgainWritesOnlyTheChangedAssociations)
{
    auto deeper = FilledDeeper();
    const int key = Save(*deeper);
    // Firebird's RDB$RECORD_VERSION holds the number of the transaction that last wrote the row.
    // Counting the rows with the highest number gives those written by the latest save that
    // touched the table. After the first save that is all 4.
    const auto lastWritten = [] {
        return Count("select count(*) from ASSOC_ where RDB$RECORD_VERSION = "
                     "(select max(RDB$RECORD_VERSION) from ASSOC_)");
    };
    ASSERT_EQ(lastWritten(), 4);

    // Index 1 is "second". With "fourth" added the total stays at 4, so only the count of freshly
    // written rows can show that the other three were left alone.
    deeper->GetParts().Delete(1);
    TTestPart *added = deeper->GetParts().Add();
    added->SetName("fourth");
    added->EndUpdate();
    Save(*deeper);
    EXPECT_EQ(Count("select count(*) from ASSOC_"), 4);
    EXPECT_EQ(lastWritten(), 1) << "the kept parts and the main part keep their rows";
    {
        TKroItemAccessLock access;
        EXPECT_THAT(PartNames(*access->Get<TTestDeeper>(key)), ElementsAre("first", "third", "fourth"));
    }

    // Put in another order, the list is written anew in that order.
    deeper = [&] {
        // The lock ends with the lambda, so the reload is a finished transaction before the list
        // is changed and saved.
        TKroItemAccessLock access;
        return access->Get<TTestDeeper>(key);
    }();
    TTestParts reordered;
    // The list is "first", "third", "fourth" at this point, so the indexes 2, 0, 1 give "fourth",
    // "first", "third".
    for (int i : {2, 0, 1}) {
        TItem &copy = *reordered.Add();
        copy.Assign(*deeper->GetParts().GetItem(i));
        copy.EndUpdate();
    }
    deeper->SetParts(std::move(reordered));
    Save(*deeper);
    TKroItemAccessLock access;
    EXPECT_THAT(PartNames(*access->Get<TTestDeeper>(key)), ElementsAre("fourth", "first", "third"));
}

TEST_P(Persistence, NestedLocksAreOneTransaction)
{
    auto record = TTestRecord::Create();
    record->EndUpdate();
    // Takes the thread's access without starting a transaction. The locks inside then count 1 and
    // 2, and the count is back at 0 once both have gone, although this lock is still held.
    TKroItemAccess &outer = ItemAccessPool().Lock(true);
    EXPECT_EQ(outer.ActiveTransactions(), 0) << "a first-call lock opens no transaction";
    {
        TKroItemAccessLock inner;
        EXPECT_EQ(inner->ActiveTransactions(), 1);
        inner->PutInstance(*record);
        {
            // A level of the same transaction: a savepoint.
            TKroItemAccessLock nested;
            EXPECT_EQ(nested->ActiveTransactions(), 2);
        }
    }
    EXPECT_EQ(outer.ActiveTransactions(), 0);
    // Committed: another thread's connection sees it.
    std::int64_t seen = -1;
    // Another thread works through its own connection, which sees committed rows only. The
    // temporary thread is joined at once, so seen can be read on the next line.
    std::jthread([&] { seen = Count("select count(*) from " + Table(&TTestRecord::StaticClass())); }).join();
    EXPECT_EQ(seen, 1);
    // The thread already holds the access, and Lock(true) is accepted only as its first lock.
    EXPECT_EQ(ErrorOf([] { ItemAccessPool().Lock(true); }),
              "Exception: cannot call lock on KroITemAcces unless it is the first call");
    // Pairs with the Lock(true) at the top, which has no guard object to release it.
    ItemAccessPool().UnLock();
}

TEST_P(Persistence, LeavingByAnExceptionRollsBack)
{
    TLogCapture log;
    auto record = TTestRecord::Create();
    record->EndUpdate();
    try {
        // The exception leaves through this object's destructor, which notices the unwinding and
        // rolls back instead of committing.
        TKroItemAccessLock access;
        access->PutInstance(*record);
        throw EConvertError("failed");
    } catch (const EConvertError &) {
    }
    EXPECT_EQ(Count("select count(*) from " + Table(&TTestRecord::StaticClass())), 0);
    EXPECT_EQ(log.Containing("TKroItemAccess.Release (Transaction Rolled Back").size(), 1u);

    // Inside a handler the unlock rolls back as well.
    try {
        throw EConvertError("handled");
    } catch (const EConvertError &) {
        // No exception leaves this block, but one is still being handled when UnLock runs. That is
        // enough for a rollback, so work meant to be kept must not be unlocked inside a catch
        // block.
        ItemAccessPool().Lock().PutInstance(*record);
        ItemAccessPool().UnLock();
    }
    EXPECT_EQ(Count("select count(*) from " + Table(&TTestRecord::StaticClass())), 0);
    EXPECT_THAT(log.Containing("TKroItemAccess.Release (Transaction Rolled Back").back().Message, HasSubstr("handled"));
}

TEST_P(Persistence, FailedInnerBracketIsUndoneAlone)
{
    auto kept = TTestRecord::Create();
    kept->SetName("kept");
    kept->EndUpdate();
    auto undone = TTestRecord::Create();
    undone->SetName("undone");
    undone->EndUpdate();
    {
        TKroItemAccessLock outer;
        outer->PutInstance(*kept);
        try {
            // The inner lock is a savepoint. The exception is caught inside the outer scope, so
            // only the savepoint is undone, and by the end of the outer scope no exception is
            // active and "kept" is committed.
            TKroItemAccessLock inner;
            inner->PutInstance(*undone);
            throw EConvertError("inner failure");
        } catch (const EConvertError &) {
        }
    }
    TKroItemAccessLock access;
    EXPECT_EQ(access->ExecSQLAggregate("select count(*) from " + access->ClassNameToTable(&TTestRecord::StaticClass()))
                  .AsInteger(),
              1);
    EXPECT_EQ(access->Get<TTestRecord>(kept->GetPrimaryKey())->GetName(), "kept");
}

TEST_P(Persistence, HalfFailedDestroyLeavesTheRecordWhole)
{
    auto derived = TTestDerived::Create();
    derived->EndUpdate();
    const int key = Save(*derived);
    const std::string base = Table(&TTestRecord::StaticClass());
    {
        // A reference to the base row lets the derived level go but not the base.
        TKroItemAccessLock access;
        // In its own transaction, because Firebird lets statements use a new table only once its
        // creation is committed.
        access->ExecSQLUpdate("create table HOLDER (R integer references " + base + "(PKEY))");
    }
    {
        TKroItemAccessLock access;
        access->ExecSQLUpdate("insert into HOLDER values (" + std::to_string(key) + ")");
    }
    TLogCapture log;
    {
        TKroItemAccessLock access;
        // The foreign key refuses the delete of the base row after the derived row has gone. The
        // failure is reported by the return value and the log, not by an exception.
        EXPECT_FALSE(access->DestroyInstanceID(&TTestDerived::StaticClass(), key));
    }
    EXPECT_THAT(log.Containing("Failed to Destroy TTestDerived=" + std::to_string(key)), ::testing::SizeIs(1));
    // The delete that had succeeded on the derived level is undone too; otherwise the record would
    // be left with a base row only.
    EXPECT_EQ(Count("select count(*) from " + Table(&TTestDerived::StaticClass())), 1);
    EXPECT_EQ(Count("select count(*) from " + base), 1);
}

TEST_P(Persistence, AccessBelongsToItsThread)
{
    TKroItemAccessLock access;
    std::string error;
    // Joined within the same statement, so the write to error is finished before it is read.
    std::jthread([&] { error = ErrorOf([&] { access->NewKey(&TTestPart::StaticClass()); }); }).join();
    EXPECT_THAT(error, ::testing::MatchesRegex(
                           "Exception: TKroItemAccess Bad Thread Access OwnerThreadID=[0-9]+ AccessThreadID=[0-9]+"));
    TKroItemAccess *mine = &*access;
    // Handing an access back is also bound to the owning thread, and fails there with an assertion
    // error instead of the message above.
    std::jthread([&] { error = ErrorOf([&] { ReleaseDBAccess(mine); }); }).join();
    EXPECT_EQ(error, "EAssertionFailed: Invalid Thread Access to database objects");
}

TEST_P(Persistence, QueriesFilterAndOrder)
{
    for (int i = 1; i <= 5; ++i) {
        auto record = TTestRecord::Create();
        record->SetName("r" + std::to_string(i));
        // The counts are 1, 2, 0, 1, 2, so "greater than 0" drops only the third record. Sorted by
        // name downwards that leaves the keys 5, 4, 2, 1.
        record->SetCount(static_cast<std::uint16_t>(i % 3));
        record->EndUpdate();
        Save(*record);
    }
    TKroItemAccessLock access;
    auto filter = access->NewFilter();
    filter->AddFieldDescriptor("Count", ifGreaterThan, TVariant(0));
    filter->AddSort("Name", false);
    TIntegerList keys;
    keys.Add(-1);
    access->GetKeyQuery(keys, &TTestRecord::StaticClass(), *filter);
    EXPECT_EQ(keys.GetCommaDelimited(), "-1,5,4,2,1") << "appended after what the list held";

    // The query stays set on the access, and the GetInstances call below loads the rows it
    // selects, in its order.
    access->SetRowQuery(&TTestRecord::StaticClass(), *filter);
    TTestRecords records;
    access->GetInstances(records);
    ASSERT_EQ(records.Count(), 4);
    EXPECT_EQ(records.GetItem(0)->GetName(), "r5");

    // A filter that only sorts selects every row.
    auto sorted = access->NewFilter();
    sorted->AddSort("Name", false);
    keys.Clear();
    access->GetKeyQuery(keys, &TTestRecord::StaticClass(), *sorted);
    EXPECT_EQ(keys.GetCommaDelimited(), "5,4,3,2,1");

    EXPECT_EQ(ErrorOf([&] { access->ExecSQLUpdate("update NOWHERE set X = 1"); }),
              "EFbError: Dynamic SQL Error\n-SQL error code = -204\n-Table unknown\n-NOWHERE\n-At line 1, column 8");
}

TEST_P(Persistence, FastScanLoadsFlatRecordsFromOneQuery)
{
    for (int i = 1; i <= 3; ++i) {
        auto part = TTestPart::Create();
        part->SetName("p" + std::to_string(i));
        part->EndUpdate();
        Save(*part);
    }
    TKroItemAccessLock access;
    auto filter = access->NewFilter();
    filter->AddFieldDescriptor("Name", ifNotEqual, TVariant("p2"));
    filter->AddSort("Name");
    access->SetRowQuery(&TTestPart::StaticClass(), *filter);
    // The switch belongs to the access and lasts beyond one call, so it is turned off again after
    // each use; later reads of other classes would fail with the error checked below.
    access->UseBaseClassFastScan = true;
    TTestParts parts;
    access->GetInstances(parts);
    access->UseBaseClassFastScan = false;
    // "p2" is filtered out, so "p3" is at index 1.
    ASSERT_EQ(parts.Count(), 2);
    EXPECT_EQ(parts.GetItem(1)->GetName(), "p3");
    EXPECT_EQ(parts.GetItem(1)->State(), isPersistent);

    // Only for classes derived directly from TItem.
    auto derived = TTestDerived::Create();
    derived->EndUpdate();
    access->PutInstance(*derived);
    access->UseBaseClassFastScan = true;
    TTestDeriveds deriveds;
    // TTestDerived has its data spread over more than one table, which a scan of a single table
    // cannot deliver, so the call is refused.
    EXPECT_EQ(ErrorOf([&] { access->GetInstances(deriveds); }),
              "Exception: UseBaseClassFastScan cannot be used on classes that have subclasses, or are decendants");
    access->UseBaseClassFastScan = false;
}

TEST_P(Persistence, RecordWithASecondKeyIsStoredUnderBoth)
{
    // Two records share the first key 10 and differ in the second key, with the values 0.5 and
    // 1.5.
    for (int second : {0, 1}) {
        auto sample = TTestSample::Create();
        sample->SetTestSampleID(10);
        sample->SetPKEY2(second);
        sample->SetValue(second + 0.5);
        sample->EndUpdate();
        Save(*sample);
    }
    EXPECT_EQ(Count("select count(*) from " + Table(&TTestSample::StaticClass())), 2);
    TKroItemAccessLock access;
    // With only the first key given, the row whose second key is 0 is found.
    auto sample = access->Get<TTestSample>(10);
    EXPECT_EQ(sample->GetValue(), 0.5);
    TTestSamples both;
    access->GetInstances(both);
    ASSERT_EQ(both.Count(), 2) << "each row by both its keys";
    EXPECT_NE(both.GetItem(0)->GetPKEY2(), both.GetItem(1)->GetPKEY2());
    sample->SetValue(9);
    access->PutInstance(*sample);
    EXPECT_TRUE(access->DestroyInstance(*sample));
    // The row with second key 0 was set to 9 and then destroyed, so 1.5 remains. A save by the
    // first key alone would have changed both rows and left 9, and such a destroy would have left
    // no row to sum.
    EXPECT_EQ(access->ExecSQLAggregate("select sum(" + access->PropertyNameToField(&TTestSample::StaticClass(), "Value") +
                                       ") from " + access->ClassNameToTable(&TTestSample::StaticClass()))
                  .AsDouble(),
              1.5);
}

// Rows deleted by another connection while a list is read leave the list;
// the read itself never fails for them.
TEST_P(Persistence, AListReadWhileRowsAreDeletedLeavesThemOut)
{
    std::vector<int> keys;
    for (int i = 0; i < 100; ++i) {
        auto record = TTestRecord::Create();
        record->SetName("r" + std::to_string(i));
        record->EndUpdate();
        keys.push_back(Save(*record));
    }
    std::atomic<bool> deleting{true};
    std::jthread deleter([&] {
        // Last first: the reader loads in key order, so each read meets a
        // row deleted since its listing.
        for (const int key : std::views::reverse(keys)) {
            // A lock per record, so every delete is committed by itself and the reader can meet
            // any state in between.
            TKroItemAccessLock access;
            access->DestroyInstanceID(&TTestRecord::StaticClass(), key);
        }
        deleting = false;
    });
    int reads = 0;
    int last = static_cast<int>(keys.size());
    do {
        TKroItemAccessLock access;
        TTestRecords records;
        ASSERT_NO_THROW(access->GetInstances(records)) << "read " << reads;
        // Nothing adds rows meanwhile, so a later read can never return more records than the one
        // before.
        EXPECT_LE(records.Count(), last);
        last = records.Count();
        ++reads;
    } while (deleting);
    deleter.join();
    // More than one read shows that reading and deleting really overlapped; a single read could
    // have come before or after the deletes.
    EXPECT_GT(reads, 1);
    TKroItemAccessLock access;
    TTestRecords records;
    access->GetInstances(records);
    EXPECT_EQ(records.Count(), 0);
}

TEST_P(Persistence, PoolFreedWhileAThreadHoldsAnAccessSaysSo)
{
    TLogCapture log;
    std::latch locked(1);
    std::latch finalized(1);
    std::jthread holder([&] {
        SetThreadName("Holder");
        // Left without an UnLock, since the test needs an access that is still held when the pool
        // is freed.
        ItemAccessPool().Lock();
        locked.count_down();
        finalized.wait();
    });
    // The first latch makes sure the access is held before the pool is freed; the second keeps the
    // holding thread alive until that is done. The fixture's destructor calls FinalizeDBAccess
    // once more, so a repeated call has to be harmless.
    locked.wait();
    FinalizeDBAccess();
    finalized.count_down();
    EXPECT_EQ(log.Containing("ItemAccess not freed: Holder").size(), 1u);
}

TEST_P(Persistence, TimerThreadKeepsItsConnectionAndEachRunIsATransaction)
{
    // -1 means that no run has happened yet. The atomics are declared before the timer, so they
    // still exist while the timer is being destroyed.
    std::atomic<int> transactions{-1};
    std::atomic<int> locks{-1};
    TKrTimer timer;
    timer.SetTimerName("KeyTimer");
    timer.SetInterval(1);
    timer.SetOnTimer([&](TKrTimer &) {
        TKroItemAccessLock access;
        access->NewKey(&TTestPart::StaticClass());
        transactions = access->ActiveTransactions();
        // Written last: once the wait below sees a value of 0 or more, transactions has been set
        // as well.
        locks = access->LockCount();
    });
    timer.SetEnabled(true);
    ASSERT_TRUE(WaitFor([&] { return locks.load() >= 0; }));
    timer.SetEnabled(false);
    // The timer thread holds a lock of its own between runs, which keeps its connection, and that
    // lock opens no transaction. The callback's lock is the second one and opens the only
    // transaction, so each run commits by itself.
    EXPECT_EQ(locks.load(), 2) << "the thread's own lock and the run's";
    EXPECT_EQ(transactions.load(), 1);
}

// Runs every test above once per engine, and the lambda ends each test's name in the engine's name
// instead of an index.
INSTANTIATE_TEST_SUITE_P(Engines, Persistence, ::testing::Values(TKind::Embedded, TKind::Server),
                         [](const auto &info) { return info.param == TKind::Embedded ? "Embedded" : "Server"; });
