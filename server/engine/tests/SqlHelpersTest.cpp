#include "server/engine/tests/QueryDatabase.h"

#include "model/sites/uConnectionInfo.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "model/inputs/uDeviceInput.h"
#include "model/sites/uFailureType.h"
#include "testing/uLogCapture.h"

#include <string>
#include <vector>

namespace {

class SqlHelpers : public QueryDatabase {
protected:
    int DeviceInput(int r3300Id, const std::string &deviceType, int monoblock)
    {
        return Stored<TDeviceInput>([&](TDeviceInput &input) {
            input.SetR3300ID(r3300Id);
            input.SetDeviceType(deviceType);
            input.SetMBNum(monoblock);
        });
    }

    int Connection(bool deleted = false)
    {
        return Stored<TConnectionInfoSocket>([&](TConnectionInfoSocket &info) {
            info.SetEnabled(true);
            info.SetDeleted(deleted);
        });
    }
};

} // namespace

TEST_F(SqlHelpers, AggregatesOverTextWrittenWithPropertyNames)
{
    DeviceInput(5, "1", 3);
    DeviceInput(5, "1", 8);
    DeviceInput(5, "2", 20);
    DeviceInput(6, "1", 30);
    const TItemClass input = &TDeviceInput::StaticClass();
    InTransaction([&](TVeltoServerOODB &db) {
        const char *const ofType1 = "WHERE R3300ID = 5 AND DeviceType = 1 ";
        EXPECT_EQ(db.ExecSQLAggregate(aCount, input, "DeviceType", ofType1).AsInteger(), 2);
        EXPECT_EQ(db.ExecSQLAggregate(aMin, input, "MBNum", ofType1).AsInteger(), 3);
        EXPECT_EQ(db.ExecSQLAggregate(aMax, input, "MBNum", ofType1).AsInteger(), 8);
        EXPECT_EQ(db.ExecSQLAggregate(aCount, input, "MBNum", "").AsInteger(), 4);

        const char *const none = "WHERE R3300ID = 99 ";
        EXPECT_TRUE(db.ExecSQLAggregate(aMin, input, "MBNum", none).IsEmpty());
        EXPECT_TRUE(db.ExecSQLAggregate(aMax, input, "MBNum", none).IsEmpty());
        EXPECT_EQ(db.ExecSQLAggregate(aCount, input, "MBNum", none).AsInteger(), 0);
    });
}

TEST_F(SqlHelpers, TableCountTakesOnlyAPlainTableName)
{
    Stored<TFailureType>([](TFailureType &type) { type.SetFailureName("Cell"); });
    Stored<TFailureType>([](TFailureType &type) { type.SetFailureName("Fuse"); });
    InTransaction([](TVeltoServerOODB &db) {
        EXPECT_EQ(db.GetTableCount(db.GetTableName(&TFailureType::StaticClass())).AsInteger(), 2);
        for (const char *name : {"", "A B", "T; DELETE FROM T", "\"T\"", "1T", "T--"})
            EXPECT_EQ(ErrorOf([&] { db.GetTableCount(name); }), "Exception: Invalid table name") << name;
    });
}

// Each update is one statement over the whole table: when one row is held
// elsewhere nothing changes, and the failure is logged rather than raised.
TEST_F(SqlHelpers, BulkFlagUpdatesCoverEveryRowOrNone)
{
    const std::vector<int> connections{Connection(), Connection(), Connection()};
    const std::vector<int> controllers{Stored<TCvR3300>([](TCvR3300 &r) { r.SetConfigUpdating(true); }),
                                       Stored<TCvR3300>([](TCvR3300 &r) { r.SetConfigUpdating(true); })};
    const auto enabledConnections = [&] {
        int count = 0;
        for (int key : connections)
            count += Loaded<TConnectionInfo>(key)->GetEnabled() ? 1 : 0;
        return count;
    };
    const auto updatingControllers = [&] {
        int count = 0;
        for (int key : controllers)
            count += Loaded<TCvR3300>(key)->GetConfigUpdating() ? 1 : 0;
        return count;
    };

    {
        TLogCapture log;
        TRowLock connection(&TConnectionInfo::StaticClass(), connections[1]);
        TRowLock controller(&TCvR3300::StaticClass(), controllers[0]);
        EXPECT_EQ(ErrorOf([&] {
                      InTransaction([](TVeltoServerOODB &db) {
                          db.DisableAllR3300Communications();
                          db.ClearConfigUpdatingFlag();
                      });
                  }),
                  "no error");
        EXPECT_EQ(TLogCapture::Containing("TVeltoServerOODB.DisableAllR3300Communications:").size(), 1u);
        EXPECT_EQ(TLogCapture::Containing("TVeltoServerOODB.ClearConfigUpdatingFlag:").size(), 1u);
    }
    EXPECT_EQ(enabledConnections(), 3);
    EXPECT_EQ(updatingControllers(), 2);

    InTransaction([](TVeltoServerOODB &db) {
        db.DisableAllR3300Communications();
        db.ClearConfigUpdatingFlag();
    });
    EXPECT_EQ(enabledConnections(), 0);
    EXPECT_EQ(updatingControllers(), 0);
}

TEST_F(SqlHelpers, NonDeletedItemsOneByOne)
{
    TConnectionInfoes list;
    TItem *held = list.Add(&TConnectionInfoSocket::StaticClass());
    held->EndUpdate();
    InTransaction([&](TVeltoServerOODB &db) {
        db.GetNonDeletedItems(&TConnectionInfo::StaticClass(), "Deleted", list, false);
    });
    ASSERT_EQ(list.Count(), 1) << "an empty table adds nothing and takes nothing away";
    EXPECT_EQ(list.GetItem(0), held);

    const int kept = Connection(false);
    Connection(true);
    InTransaction([&](TVeltoServerOODB &db) {
        db.GetNonDeletedItems(&TConnectionInfo::StaticClass(), "Deleted", list, false);
    });
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetItem(1)->GetPrimaryKey(), kept);
    EXPECT_NE(dynamic_cast<TConnectionInfoSocket *>(list.GetItem(1)), nullptr);
}
