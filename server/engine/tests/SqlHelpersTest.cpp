/*
 * Exercises the TVeltoServerOODB helpers that work on whole tables: aggregates whose condition is
 * written with property names, a row count by table name, two bulk flag updates and a load that
 * filters on a flag. Rows are stored first and the helper is then called inside InTransaction.
 * Aggregate results are read with AsInteger, AsString or IsEmpty, depending on what is expected.
 * For the bulk updates, row locks provoke a failure and a log capture shows that it was noticed.
 */
#include "server/engine/tests/QueryDatabase.h"

#include "model/events/uCvEvent.h"
#include "model/inputs/uDeviceInput.h"
#include "model/sites/uConnectionInfo.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uFailureType.h"
#include "testing/uLogCapture.h"

#include <string>
#include <vector>

using namespace model;
using namespace server;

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

    // Enabled from the start, so that the bulk disable has something to change.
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
    // The last two rows each break one half of the condition used below. Were the controller
    // ignored, the maximum would be 30; were the device type ignored, it would be 20; with both
    // applied it is 8.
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
        // An empty condition covers the whole table, hence all four rows.
        EXPECT_EQ(db.ExecSQLAggregate(aCount, input, "MBNum", "").AsInteger(), 4);

        const char *const none = "WHERE R3300ID = 99 ";
        // Over no rows a minimum or maximum is null in SQL and arrives as an empty value, while a
        // count is 0. A caller has to test IsEmpty before taking the number.
        EXPECT_TRUE(db.ExecSQLAggregate(aMin, input, "MBNum", none).IsEmpty());
        EXPECT_TRUE(db.ExecSQLAggregate(aMax, input, "MBNum", none).IsEmpty());
        EXPECT_EQ(db.ExecSQLAggregate(aCount, input, "MBNum", none).AsInteger(), 0);

        // Parameters keep their names, even one spelt like a property.
        const char *const bound = "WHERE R3300ID = :R3300ID AND DeviceType = :TYPE AND MBNum > :MBNum";
        // Controller 5 and type "1" leave monoblocks 3 and 8. The comparison with 3 is strict, so
        // 8 alone remains: count 1, maximum 8.
        const TFbParams values = {{"R3300ID", 5}, {"TYPE", "1"}, {"MBNum", 3}};
        EXPECT_EQ(db.ExecSQLAggregate(aCount, input, "MBNum", bound, values).AsInteger(), 1);
        EXPECT_EQ(db.ExecSQLAggregate(aMax, input, "MBNum", bound, values).AsInteger(), 8);
    });
}

// Only property names become columns: not a name inside a quoted text, nor
// a name that is part of a longer one (MonoblockNumber in MonoblockNumberMin,
// ChgLimitLow in DchgLimitLow).
TEST_F(SqlHelpers, AggregateTextKeepsQuotedTextsAndLongerNames)
{
    struct TEvent {
        int Monoblock;
        int MonoblockMin;
        const char *Value;
        const char *StateMode;
    };
    // The values hold property names as plain data, one with an apostrophe, so a replacement
    // inside quotes would make the conditions below miss their rows. The state modes are padded to
    // three characters, as is the text they are compared with.
    for (const TEvent &e : {TEvent{3, 1, "MonoblockNumber", "A  "}, TEvent{4, 4, "Severity", "A  "},
                            TEvent{5, 2, "it's Severity", "H  "}})
        Stored<TCvEvent>([&](TCvEvent &event) {
            event.SetMonoblockNumber(e.Monoblock);
            event.SetMonoblockNumberMin(e.MonoblockMin);
            event.SetValue(e.Value);
            event.SetCurrentEventStateMode(e.StateMode);
        });
    struct TInput {
        float ChargeLow;
        float DischargeLow;
        int Monoblock;
        const char *Name;
    };
    // The two rows order their limits in opposite ways, so mixing up the two names would pick the
    // other monoblock.
    for (const TInput &i : {TInput{1.5F, 2.5F, 7, "ChgLimitLow"}, TInput{3.5F, 0.5F, 9, "DchgLimitLow"}})
        Stored<TDeviceInput>([&](TDeviceInput &input) {
            input.SetChgLimitLow(i.ChargeLow);
            input.SetDchgLimitLow(i.DischargeLow);
            input.SetMBNum(i.Monoblock);
            input.SetDeviceName(i.Name);
        });

    const TItemClass event = &TCvEvent::StaticClass();
    const TItemClass input = &TDeviceInput::StaticClass();
    // Expected is text because results are read with AsString, which also lets an error message be
    // compared in the same place.
    struct TCase {
        TItemClass Class;
        TAggregate Aggregate;
        const char *Property;
        const char *Where;
        const char *Expected;
    };
    // In the first case monoblocks 3 and 5 exceed their minimum of 1 and 2, but 4 does not exceed
    // 4, so the maximum is 5. The second takes the rows of 4 and 5, whose minimums are 4 and 2,
    // and answers 2. A doubled apostrophe in a quoted text stands for one, so 'it''s Severity'
    // finds the third event.
    const TCase cases[] = {
        {event, aMax, "MonoblockNumber", "WHERE MonoblockNumberMin < MonoblockNumber", "5"},
        {event, aMin, "MonoblockNumberMin", "WHERE MonoblockNumber >= 4", "2"},
        {event, aCount, "Value", "WHERE Value = 'MonoblockNumber' AND MonoblockNumber > 0", "1"},
        {event, aCount, "CurrentEventStateMode", "WHERE CurrentEventStateMode = 'A  '", "2"},
        {event, aMin, "MonoblockNumber", "WHERE Value IN ('Severity', 'it''s Severity') AND Severity = 0", "4"},
        {event, aMax, "MonoblockNumberMin", "WHERE Value = 'it''s Severity' AND MonoblockNumberMax = 0", "2"},
        {input, aMax, "MBNum", "WHERE ChgLimitLow < DchgLimitLow", "7"},
        {input, aMin, "MBNum", "WHERE DchgLimitLow < ChgLimitLow", "9"},
        {input, aCount, "DeviceName", "WHERE DeviceName = 'DchgLimitLow' AND DchgLimitLow < 1", "1"},
    };
    InTransaction([&](TVeltoServerOODB &db) {
        for (const TCase &c : cases) {
            std::string result;
            // ErrorOf answers "no error" when nothing was raised. Otherwise its text takes the
            // place of the result, so a failing statement shows its message and the other cases
            // still run.
            const std::string error = ErrorOf(
                [&] { result = db.ExecSQLAggregate(c.Aggregate, c.Class, c.Property, c.Where).AsString(); });
            EXPECT_EQ(error == "no error" ? result : error, c.Expected) << c.Where;
        }
    });
}

TEST_F(SqlHelpers, TableCountTakesOnlyAPlainTableName)
{
    Stored<TFailureType>([](TFailureType &type) { type.SetFailureName("Cell"); });
    Stored<TFailureType>([](TFailureType &type) { type.SetFailureName("Fuse"); });
    InTransaction([](TVeltoServerOODB &db) {
        // The name derived from the class must itself pass the check that refuses the names below.
        EXPECT_EQ(db.GetTableCount(db.GetTableName(&TFailureType::StaticClass())).AsInteger(), 2);
        // Each name breaks the plain form in its own way: empty, a blank, a second statement,
        // quotes, a leading digit, comment marks.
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
    // Loads the rows again by key, so the count reflects the database and not the objects that
    // were stored.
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
        // The block limits the life of the capture and the locks: both rows must be free again
        // before the second attempt below.
        TLogCapture log;
        // The held connection is the middle one of three, with free rows on both sides that a
        // partial update could have changed.
        TRowLock connection(&TConnectionInfo::StaticClass(), connections[1]);
        TRowLock controller(&TCvR3300::StaticClass(), controllers[0]);
        // Both updates run in one transaction. The two log entries checked below show that the
        // second was still tried after the first had failed.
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
    // Had the updates merely skipped the held rows, one connection and one controller would be
    // left with the flag; 3 and 2 show that the free rows kept it as well.
    EXPECT_EQ(enabledConnections(), 3);
    EXPECT_EQ(updatingControllers(), 2);

    // The same calls, now without locks, reach all the stored rows.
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
    // An unsaved record that the list holds. The pointer is kept to check that the very same
    // object is still there after the query.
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
    // The list grows from one to two: the held record stays first, the live connection follows and
    // the deleted one is left out.
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetItem(1)->GetPrimaryKey(), kept);
    // The query was given the base class, yet the record comes back as the socket class it was
    // stored as.
    EXPECT_NE(dynamic_cast<TConnectionInfoSocket *>(list.GetItem(1)), nullptr);
}
