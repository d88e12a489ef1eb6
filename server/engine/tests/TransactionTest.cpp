/*
 * Pins down how TVeltoServerOODB nests transactions, ties them to a thread, rolls back on
 * exceptions and delays AfterCommit actions. The tests write battery types through the fixture's
 * FOODB and count them from a second connection, where uncommitted rows do not show. A level is
 * opened by StartTransaction and closed by CommitAndEnd, or it lasts as long as a TOODBTransaction
 * in scope, which undoes its work when an exception leaves it. Work becomes visible, and queued
 * actions run, when the outermost level commits.
 */
#include "server/engine/tests/EngineDatabase.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroItemAccessPool.h"
#include "model/topology/uBatteryType.h"
#include "platform/uOSThread.h"
#include "testing/uLogCapture.h"
#include "testing/uTestSupport.h"

#include <string>
#include <thread>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

class Transactions : public EngineDatabase {
protected:
    // Writes through FOODB, so the callers first open a transaction on the thread they call from.
    int SaveBatteryType(const std::string &model)
    {
        auto type = TBatteryType::Create();
        type->SetManufacturer("Maker");
        type->SetModel(model);
        type->EndUpdate();
        FOODB.SaveBatteryType(*type);
        return type->GetPrimaryKey();
    }

    // What another connection sees, i.e. only what was committed.
    int StoredBatteryTypes()
    {
        // Starts at -1, which cannot be mistaken for a real count, since 0 is an expected answer.
        int count = -1;
        // Needs a thread of its own: a second object on the calling thread would share that
        // thread's database transaction and see its uncommitted rows. The join has to come before
        // count is read.
        std::thread([&] {
            TVeltoServerOODB other;
            TOODBTransaction transaction(other);
            count = static_cast<int>(other.GetTableCount(other.GetTableName(&TBatteryType::StaticClass())).AsInteger());
        }).join();
        return count;
    }
};

} // namespace

TEST_F(Transactions, NestedLevelsCommitOnceAtTheOutermost)
{
    FOODB.StartTransaction();
    FOODB.StartTransaction();
    SaveBatteryType("A");
    // Takes the nesting from 2 to 1 and commits nothing; the second call takes it to 0 and
    // commits.
    FOODB.CommitAndEnd();
    EXPECT_EQ(StoredBatteryTypes(), 0) << "the inner level must not commit";
    EXPECT_EQ(FOODB.NestingCount(), 1);
    FOODB.CommitAndEnd();
    EXPECT_EQ(FOODB.NestingCount(), 0);
    EXPECT_EQ(StoredBatteryTypes(), 1);
}

TEST_F(Transactions, AnotherThreadIsRefusedWithBothIds)
{
    FOODB.StartTransaction();
    const int owner = platform::CurrentThreadId();
    std::string error;
    int caller = 0;
    std::thread([&] {
        caller = platform::CurrentThreadId();
        // The error is turned into text inside the thread, because an exception leaving a
        // std::thread function ends the program.
        error = ErrorOf([&] { FOODB.StartTransaction(); });
    }).join();
    EXPECT_EQ(error, "Exception: Calling TVeltoServerOODB from incorrect Thread Reference. OwnerID=" +
                         std::to_string(owner) + " CallingID=" + std::to_string(caller));
    // The refused call has not disturbed the owner, which can go on writing and commit.
    SaveBatteryType("A");
    FOODB.CommitAndEnd();
    EXPECT_EQ(StoredBatteryTypes(), 1);

    // Once idle, the object may pass to another thread.
    std::thread([&] {
        TOODBTransaction transaction(FOODB);
        SaveBatteryType("B");
    }).join();
    EXPECT_EQ(StoredBatteryTypes(), 2);
}

TEST_F(Transactions, UnbalancedAndOutsideCallsAreRefused)
{
    // With no transaction open there is no owner thread, and that is what the error reports. The
    // blank at the end belongs to the expected text.
    EXPECT_EQ(ErrorOf([&] { FOODB.CommitAndEnd(); }),
              "Exception: TVeltoServerOODB: StartTransaction has not initialized threadid ");
    EXPECT_EQ(ErrorOf([&] { FOODB.GetTableName(&TBatteryType::StaticClass()); }),
              "Exception: TVeltoServerOODB: StartTransaction has not initialized threadid ");
}

TEST_F(Transactions, AnExceptionLeavingTheOperationRollsBack)
{
    TLogCapture log;
    try {
        TOODBTransaction transaction(FOODB);
        SaveBatteryType("A");
        {
            TOODBTransaction inner(FOODB);
            SaveBatteryType("B");
        }
        // The inner level has already closed normally, but that was no commit. Leaving the outer
        // level by exception therefore undoes B together with A.
        throw Exception("stop");
    } catch (const Exception &) {
    }
    EXPECT_EQ(FOODB.NestingCount(), 0);
    EXPECT_EQ(StoredBatteryTypes(), 0);
    EXPECT_FALSE(TLogCapture::Containing("TKroItemAccess.Release (Transaction Rolled Back").empty());

    // A later operation on the same object starts cleanly, also from a handler.
    try {
        throw Exception("handled");
    } catch (const Exception &) {
        // Opened and closed while the caught exception is still being handled. That exception does
        // not leave this scope, so C is committed.
        TOODBTransaction transaction(FOODB);
        SaveBatteryType("C");
    }
    EXPECT_EQ(StoredBatteryTypes(), 1);
}

TEST_F(Transactions, ACaughtInnerFailureKeepsTheOuterWork)
{
    {
        TOODBTransaction transaction(FOODB);
        SaveBatteryType("A");
        try {
            TOODBTransaction inner(FOODB);
            SaveBatteryType("B");
            throw Exception("inner");
        } catch (const Exception &) {
        }
    }
    // One row and not two: B was undone with its own level, while A went on to the outer commit.
    EXPECT_EQ(StoredBatteryTypes(), 1);
}

// ---- work that waits for the commit ----

TEST_F(Transactions, AfterCommitRunsAtOnceOutsideATransaction)
{
    std::vector<std::string> ran;
    FOODB.AfterCommit([&] { ran.push_back("now"); });
    // No transaction is open, so there is no commit to wait for and the action has run by the time
    // AfterCommit returns.
    EXPECT_EQ(ran, (std::vector<std::string>{"now"}));
}

TEST_F(Transactions, AfterCommitWaitsForTheOutermostCommitAndKeepsTheOrder)
{
    std::vector<std::string> ran;
    {
        TOODBTransaction transaction(FOODB);
        SaveBatteryType("A");
        // The count is taken when the action runs, not when it is queued; run before the commit,
        // it would give "IMLEVENT_X:0".
        FOODB.AfterCommit([&] { ran.push_back("IMLEVENT_X:" + std::to_string(StoredBatteryTypes())); });
        FOODB.AfterCommit([&] { ran.push_back("MLEVENT_X"); });
        {
            TOODBTransaction inner(FOODB);
            // Queued last and so run last: the order is that of the calls, whatever level they
            // were made on.
            FOODB.AfterCommit([&] { ran.push_back("inner"); });
        }
        EXPECT_TRUE(ran.empty()) << "an inner level commits nothing";
    }
    // The first action saw the row from another connection: it ran after the commit.
    EXPECT_EQ(ran, (std::vector<std::string>{"IMLEVENT_X:1", "MLEVENT_X", "inner"}));
}

TEST_F(Transactions, AFailedLevelDropsOnlyWhatItQueued)
{
    std::vector<std::string> ran;
    {
        TOODBTransaction transaction(FOODB);
        FOODB.AfterCommit([&] { ran.push_back("before"); });
        try {
            TOODBTransaction inner(FOODB);
            FOODB.AfterCommit([&] { ran.push_back("rolled back"); });
            // Undoes the inner level and drops the action queued on it. The one queued before
            // stays, and the outer level can still add more.
            throw Exception("inner");
        } catch (const Exception &) {
        }
        FOODB.AfterCommit([&] { ran.push_back("after"); });
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"before", "after"}));

    ran.clear();
    try {
        TOODBTransaction transaction(FOODB);
        FOODB.AfterCommit([&] { ran.push_back("outer"); });
        throw Exception("outer");
    } catch (const Exception &) {
    }
    // Here the outermost level itself fails, so nothing is committed and its action never runs.
    EXPECT_TRUE(ran.empty());
    // Nothing is left over for the next transaction.
    {
        TOODBTransaction transaction(FOODB);
        FOODB.AfterCommit([&] { ran.push_back("next"); });
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"next"}));
}

TEST_F(Transactions, LayersNestedOnOneThreadWaitForTheSameCommit)
{
    // Two layers on one thread share the thread's database transaction: the
    // second layer's outermost level is only a level of the first's.
    TVeltoServerOODB second;
    std::vector<std::string> ran;
    {
        TOODBTransaction transaction(FOODB);
        {
            TOODBTransaction inner(second);
            auto type = TBatteryType::Create();
            type->SetManufacturer("Maker");
            type->SetModel("A");
            type->EndUpdate();
            second.SaveBatteryType(*type);
            second.AfterCommit([&] { ran.push_back("second"); });
        }
        // Closing the level of the second object has neither run its action nor committed its row;
        // both wait for FOODB's level, which was opened first on this thread.
        EXPECT_TRUE(ran.empty());
        EXPECT_EQ(StoredBatteryTypes(), 0);
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"second"}));
    EXPECT_EQ(StoredBatteryTypes(), 1);
}

TEST_F(Transactions, AFailingActionLetsTheOthersRunAndIsRaisedAfterThem)
{
    std::vector<std::string> ran;
    // The transaction closes at the end of this lambda, so the commit, the three actions and the
    // raising all happen before ErrorOf answers. The two failures differ in class and text, which
    // shows that the first one is reported and the second is not.
    EXPECT_EQ(ErrorOf([&] {
                  TOODBTransaction transaction(FOODB);
                  SaveBatteryType("A");
                  FOODB.AfterCommit([] { throw EListError("first"); });
                  FOODB.AfterCommit([] { throw EConvertError("second"); });
                  FOODB.AfterCommit([&] { ran.push_back("third"); });
              }),
              "EListError: first");
    // The third action ran although both before it had failed.
    EXPECT_EQ(ran, (std::vector<std::string>{"third"}));
    EXPECT_EQ(FOODB.NestingCount(), 0);
    EXPECT_EQ(StoredBatteryTypes(), 1) << "the work itself is committed";
}
