#include "server/engine/tests/EngineDatabase.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroItemAccessPool.h"
#include "model/topology/uBatteryType.h"
#include "platform/uOSThread.h"
#include "testing/uLogCapture.h"
#include "testing/uTestSupport.h"

#include <thread>

namespace {

class Transactions : public EngineDatabase {
protected:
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
        int count = -1;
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
        error = ErrorOf([&] { FOODB.StartTransaction(); });
    }).join();
    EXPECT_EQ(error, "Exception: Calling TVeltoServerOODB from incorrect Thread Reference. OwnerID=" +
                         std::to_string(owner) + " CallingID=" + std::to_string(caller));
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
    EXPECT_EQ(StoredBatteryTypes(), 1);
}
