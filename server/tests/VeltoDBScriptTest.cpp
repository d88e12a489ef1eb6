/*
 * Runs the database start-up scripts against a test database and checks which rows they add,
 * reset, keep or delete. The tables at the top hold the expected built-in rows, and the fixture's
 * static readers load the stored rows into the same shapes, so whole tables are compared at once.
 * A typical test brings the database to its normal state, alters rows as a user or an older
 * database would, runs the scripts again and reads the result. The helpers take their own access
 * lock, while Run and RunAll hold one around the scripts.
 */
#include "server/uVeltoDBScript.h"

#include "model/events/uCvEventType.h"
#include "model/events/uCvInvalidAlarmCriteria.h"
#include "model/events/uVeltoAlarmDefinitions.h"
#include "model/inputs/uDeviceInput.h"
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/sites/uFailureType.h"
#include "model/topology/uBatteryType.h"
#include "server/engine/tests/QueryDatabase.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uLogCapture.h"

#include <array>
#include <map>
#include <string>
#include <tuple>
#include <vector>

using namespace model;
using namespace server;

namespace {

using TRule = std::array<int, 6>; // id, event type, R3300, string, monoblock 1, monoblock 2

// Rule ids run from 1 to 13 without a gap, but the event types jump from 8 to 15 at rule 9, so the
// first two columns are not interchangeable.
const std::vector<TRule> BuiltInRules = {
    {1, 1, -1, 0, 0, -1},   {2, 2, -1, 0, -1, -1},  {3, 3, -1, 0, -1, -1},  {4, 4, -1, -1, 0, -1},
    {5, 5, 0, -1, -1, -1},  {6, 6, -1, 0, -1, -1},  {7, 7, -1, 0, -1, -1},  {8, 8, -1, 0, 0, 0},
    {9, 15, -1, 0, 0, -1},  {10, 16, -1, 0, 0, -1}, {11, 17, -1, 0, 0, -1}, {12, 18, -1, 0, 0, 0},
    {13, 19, -1, 0, 0, -1},
};

// The order counts: FailureNames returns the stored names by ascending key, and a new database
// must match this list position by position.
const std::vector<std::string> BuiltInFailureNames = {
    "Cracked case", "Dryout", "Loss of electrolyte", "Loss of active material", "Separator Failure",
    "Valve failure", "Dendrites", "Sediment short", "Passivation", "Swelling", "Internal connection",
    "Contaminated electrolyte", "Low specific gravity", "High specific gravity", "Sulphation", "Strap corrosion",
    "Post seal fault", "Plate growth", "Grid corrosion", "Grid swelling", "Terminal post corrosion",
    "Manufacturer fault", "Equipment Fault", "Miscellaneous", "High ohmic value", "End of life",
};

// Manufacturer, model, Rio, Ric, CapStd, Vm, Istd, Tcompn, TempStd, Kstd, K1, K2.
using TModel = std::tuple<std::string, std::string, std::array<double, 10>>;

// The order counts here too. The first eleven rows are what a normal run creates; the twelfth
// comes with the debug flag, so a new ordinary model belongs before it and the 11 used in the
// tests must then change. The numbers are compared exactly, without a tolerance.
const std::vector<TModel> BuiltInModels = {
    {"Samsung", "67Ah 8S1P", {0, 0, 67, 3.8, 0, 0, 0, 0, 10, 3}},
    {"GNB", "Marathon M12V70", {0.004, 0.7, 70, 12.6, 7.1, 0.01, 25, 0.318, 10, 10}},
    {"GNB", "Marathon M12V90", {0.003, 0.7, 90, 12.6, 8.9, 0.01, 25, 0.407, 10, 10}},
    {"GNB", "Marathon M12V105", {0.004, 0.7, 99.67, 12.6, 10, 0.01, 20, 0.3529, 10, 10}},
    {"Fiamm", "Monolite 12SLA75", {0.004, 0.7, 75, 12.6, 7.34, 0.01, 20, 0.633, 12, 10}},
    {"Fiamm", "UMTB12100", {0.0055, 0.7, 100, 12.6, 9.835, 0.01, 20, 0.581, 15, 10}},
    {"Fiamm", "Monolite 12SFAT100", {0.0055, 0.7, 100, 12.6, 9.835, 0.01, 20, 0.581, 15, 10}},
    {"EnerSys", "SuperSafe 12TE80", {0.004, 0.7, 71.4, 12.6, 10.1, 0.01, 25, 0.2106, 10, 10}},
    {"EnerSys", "SuperSafe 12TE100", {0.004, 0.7, 96.5, 12.6, 9.65, 0.01, 25, 0.3547, 10, 10}},
    {"EnerSys", "SuperSafe 12TE105", {0.004, 0.7, 96.5, 12.6, 9.65, 0.01, 25, 0.3547, 10, 10}},
    {"Haze", "HZB2-400", {0.00036, 0.7, 419.7, 2.1, 17.5, 0.01, 20, 0.2656, 15, 10}},
    {"Panasonic", "LC-R123R4PU", {0.006, 0.7, 3.4, 12.6, 0.17, 0.01, 25, 0.3502, 3.75, 10}},
};

struct TEventTypeRow {
    std::string Description;
    bool Notify;
    bool AlwaysNotify;
    int InvalidOccurrencyCount;
    bool operator==(const TEventTypeRow &) const = default;
};

class VeltoDBScript : public QueryDatabase {
protected:
    template <typename TList>
    static void LoadAll(TList &list)
    {
        // Held for the load alone; callers walk the filled list after the lock is gone.
        TKroItemAccessLock access;
        access->GetInstances(list);
    }

    // Keyed by id, so a comparison does not depend on the order in which the rows were loaded.
    static std::map<int, TEventTypeRow> EventTypes()
    {
        TCvEventTypes list;
        LoadAll(list);
        std::map<int, TEventTypeRow> rows;
        for (const TCvEventType *type : list.Records())
            rows[type->GetCvEventTypeID()] = {type->GetDescription(), type->GetNotify(), type->GetAlwaysNotify(),
                                              type->GetInvalidOccurrencyCount()};
        return rows;
    }

    // The id is both the key and the first element, which gives each row the layout of
    // BuiltInRules.
    static std::map<int, TRule> Rules()
    {
        TCvInvalidAlarmCriterias list;
        LoadAll(list);
        std::map<int, TRule> rows;
        for (const TCvInvalidAlarmCriteria *rule : list.Records())
            rows[rule->GetCvInvalidAlarmCriteriaID()] = {rule->GetCvInvalidAlarmCriteriaID(), rule->GetEventTypeID(),
                                                         rule->GetR3300(), rule->GetStringNumber(),
                                                         rule->GetMBNumber1(), rule->GetMBNumber2()};
        return rows;
    }

    // Builds a new map on each call, so a test can alter its copy to describe an edited rule.
    static std::map<int, TRule> BuiltInRulesById()
    {
        std::map<int, TRule> rows;
        for (const TRule &rule : BuiltInRules)
            rows[rule[0]] = rule;
        return rows;
    }

    // By key: the order they were created in.
    static std::vector<std::string> FailureNames()
    {
        TFailureTypes list;
        LoadAll(list);
        std::map<int, std::string> byKey;
        for (const TFailureType *type : list.Records())
            byKey[type->GetFailureTypeID()] = type->GetFailureName();
        std::vector<std::string> names;
        for (const auto &[key, name] : byKey)
            names.push_back(name);
        return names;
    }

    // Passing through a map sorts the models by key, which allows a position-by-position
    // comparison with BuiltInModels. The getters must follow that table's column order, as the ten
    // numbers carry no names.
    static std::vector<TModel> Models()
    {
        TBatteryTypes list;
        LoadAll(list);
        std::map<int, TModel> byKey;
        for (const TBatteryType *type : list.Records())
            byKey[type->GetBatteryTypeID()] = {
                type->GetManufacturer(),
                type->GetModel(),
                {type->GetRio(), type->GetRic(), type->GetCapStd(), type->GetVm(), type->GetIstd(), type->GetTcompn(),
                 type->GetTempStd(), type->GetKstd(), type->GetK1(), type->GetK2()}};
        std::vector<TModel> models;
        for (const auto &[key, model] : byKey)
            models.push_back(model);
        return models;
    }

    // Every stored field of every row the scripts write, as text.
    static std::string Snapshot()
    {
        std::string text;
        auto dump = [&text](TItems &&list) {
            LoadAll(list);
            // Rows are written in load order, unsorted, so two equal snapshots also mean that the
            // rows came back in the same order.
            for (int i = 0; i < list.Count(); ++i) {
                const TItem *item = list.GetItem(i);
                text += item->ClassName();
                for (const TItemField &field : item->ItemClass()->Fields())
                    if (field.Kind != TFieldKind::Class)
                        text += " " + field.Name + "=" + field.Get(*item).AsString();
                text += "\n";
            }
        };
        dump(TCvEventTypes());
        dump(TCvInvalidAlarmCriterias());
        dump(TDeviceInputs());
        dump(TFailureTypes());
        dump(TBatteryTypes());
        return text;
    }

    // Loads the record, lets the call change it and stores it.
    template <typename T, typename TChange>
    static void Change(int key, TChange change)
    {
        TKroItemAccessLock access;
        // The result is used without a null check, so the key must belong to a stored row. One
        // lock covers both the load and the store.
        const std::unique_ptr<T> record = access->Get<T>(key);
        change(*record);
        access->PutInstance(*record);
    }

    template <typename T>
    static void Delete(int key)
    {
        TKroItemAccessLock access;
        // A failed ASSERT returns from this helper, not from the test that called it; the test is
        // marked as failed but runs on.
        ASSERT_TRUE(access->DestroyInstanceID(&T::StaticClass(), key));
    }

    static int StoreInput(int stringNumber, const std::string &connection)
    {
        return Stored<TDeviceInputMonoblockVoltage>([&](TDeviceInputMonoblockVoltage &input) {
            input.SetMBStringNum(stringNumber);
            input.SetConnectionString(connection);
        });
    }

    static int StringNumberOf(int inputKey)
    {
        TKroItemAccessLock access;
        // The record returned by Get is a temporary that lives until the end of this statement,
        // long enough to read the number from it.
        return access->Get<TDeviceInput>(inputKey)->GetMBStringNum();
    }

    // As at the server's start: the thread holds its first lock throughout
    // (each step's work must commit all the same), so that the engine's
    // operations share one connection.
    void Run()
    {
        TKroItemAccessLock held(true);
        FScript.RunScripts();
    }

    void RunAll(bool withDebugModel = false)
    {
        TKroItemAccessLock held(true);
        FScript.RunScripts();
        TVeltoDBScript::InitialiseBatteryTypes(FServices, withDebugModel);
    }

    // Must stay declared before FScript, which is built from it: members are initialised in the
    // order of declaration.
    const TServerServices FServices{ServerParameters()};
    TVeltoDBScript FScript{FServices};
};

} // namespace

// ---- a new database, and a second start ----

TEST_F(VeltoDBScript, NewDatabaseGetsEveryBuiltInRowAndASecondRunChangesNothing)
{
    // Stored before the run so that the scripts find an input to fill: its number goes from 0 to
    // the 2 of "Index=2".
    const int input = StoreInput(0, "Index=2,MBIndex=5");
    RunAll();

    const TVeltoAlarmDefinitions definitions;
    std::map<int, TEventTypeRow> expectedTypes;
    for (int i = 0; i < definitions.CountDefinitions(); ++i) {
        const int id = definitions.GetAlarmTypeAtIndex(i);
        expectedTypes[id] = {definitions.DescribeAlarm(id), true, false, 0};
    }
    // The expected rows come from the definitions themselves, so a definition that got lost would
    // vanish from both sides of the comparison; the fixed count catches that.
    EXPECT_EQ(expectedTypes.size(), 21u);
    EXPECT_EQ(EventTypes(), expectedTypes);
    EXPECT_EQ(Rules(), BuiltInRulesById());
    EXPECT_EQ(FailureNames(), BuiltInFailureNames);
    TFailureTypes failureTypes;
    LoadAll(failureTypes);
    for (const TFailureType *type : failureTypes.Records()) {
        EXPECT_EQ(type->GetFailureDescription(), "") << type->GetFailureName();
        EXPECT_EQ(type->GetLogType(), 0) << type->GetFailureName();
    }
    EXPECT_EQ(Models(), std::vector<TModel>(BuiltInModels.begin(), BuiltInModels.begin() + 11));
    EXPECT_EQ(StringNumberOf(input), 2);

    const std::string first = Snapshot();
    // Neither way of starting may alter a row. The debug flag has no effect either, because the
    // battery table already holds eleven models; the twelfth is not added later.
    TVeltoDBScript::Execute(FServices);
    RunAll(true);
    EXPECT_EQ(Snapshot(), first);
}

TEST_F(VeltoDBScript, DebugRunOnANewDatabaseAddsTheTwelfthModel)
{
    TVeltoDBScript::InitialiseBatteryTypes(FServices, true);
    EXPECT_EQ(Models(), BuiltInModels);
}

// ---- event types ----

TEST_F(VeltoDBScript, RestartKeepsNotifyOfAnUnchangedTypeAndResetsTheRest)
{
    RunAll();
    // A client's switches, a field nobody sets, a renamed type, and ids that
    // are no system alarm type.
    Change<TCvEventType>(6, [](TCvEventType &type) {
        type.SetNotify(false);
        type.SetAlwaysNotify(true);
        type.SetInvalidOccurrencyCount(5);
    });
    // The changed description is what separates this case from type 6, whose name stays as it was.
    Change<TCvEventType>(7, [](TCvEventType &type) {
        type.SetDescription("Old name");
        type.SetNotify(false);
    });
    // Built-in rule 5 names event type 5, yet that row has to go as well: being named by a rule
    // does not keep an event type.
    for (const int id : {5, 1000})
        Stored<TCvEventType>([id](TCvEventType &type) {
            type.SetCvEventTypeID(id);
            type.SetDescription("Gone");
        });

    Run();

    const std::map<int, TEventTypeRow> types = EventTypes();
    EXPECT_EQ(types.size(), 21u);
    EXPECT_EQ(types.count(5), 0u);
    EXPECT_EQ(types.count(1000), 0u);
    // Type 6 keeps its Notify=false, while AlwaysNotify goes from true back to false and the count
    // from 5 to 0. Type 7 was renamed, so it is reset completely and its Notify returns to true.
    EXPECT_EQ(types.at(6), (TEventTypeRow{"Block Voltage", false, false, 0}));
    EXPECT_EQ(types.at(7), (TEventTypeRow{"Block Ripple Voltage", true, false, 0}));
}

TEST_F(VeltoDBScript, EventTypesOfAFailedRunStayAsTheyWere)
{
    RunAll();
    // A completed run would set this back to false, so finding it still true afterwards shows that
    // the failed run left nothing behind.
    Change<TCvEventType>(1, [](TCvEventType &type) { type.SetAlwaysNotify(true); });
    Stored<TCvEventType>([](TCvEventType &type) { type.SetCvEventTypeID(99); });
    {
        // Another connection's change of the row to delete refuses the delete.
        TRowLock lock(&TCvEventType::StaticClass(), 99);
        EXPECT_EQ(ErrorOf([&] { FScript.CreateAlarmEvents(); }), "Exception: Failed to delete TCvEventType=99");
    }
    EXPECT_TRUE(EventTypes().at(1).AlwaysNotify);
    EXPECT_EQ(EventTypes().count(99), 1u);
}

// ---- invalid-alarm rules ----

TEST_F(VeltoDBScript, StoredRulesAreKeptAndMissingOnesRestored)
{
    RunAll();
    Change<TCvInvalidAlarmCriteria>(4, [](TCvInvalidAlarmCriteria &rule) {
        rule.SetR3300(77);
        rule.SetMBNumber2(3);
    });
    Delete<TCvInvalidAlarmCriteria>(9);
    Run();
    std::map<int, TRule> expected = BuiltInRulesById();
    // Both edits survive the run, 77 in place of -1 and 3 in place of -1, while the deleted rule 9
    // returns under its old id.
    expected[4] = {4, 4, 77, -1, 0, 3};
    EXPECT_EQ(Rules(), expected);

    // Once the edited rule is gone it counts as missing, so the next run restores the built-in
    // values and not the 77 and 3.
    Delete<TCvInvalidAlarmCriteria>(4);
    Run();
    EXPECT_EQ(Rules(), BuiltInRulesById());
}

// ---- failure types ----

TEST_F(VeltoDBScript, FailureTypesAreCompletedByName)
{
    {
        TKroItemAccessLock batch;
        for (const std::string &name : BuiltInFailureNames)
            if (name != "Sulphation")
                Stored<TFailureType>([&](TFailureType &type) { type.SetFailureName(name); });
    }
    // 25 of the 26 names are stored, so the set is incomplete.
    ASSERT_FALSE(FScript.BatteryFailureTypesExist());
    Run();
    std::vector<std::string> names = FailureNames();
    EXPECT_EQ(names.size(), 26u);
    // The missing name is fifteenth in the built-in list but gets the highest key here: the rows
    // are completed by name, and existing ones are not renumbered.
    EXPECT_EQ(names.back(), "Sulphation");

    // A user's own type: 27 are no complete set, yet every name is there.
    Stored<TFailureType>([](TFailureType &type) { type.SetFailureName("Lightning strike"); });
    EXPECT_FALSE(FScript.BatteryFailureTypesExist());
    Run();
    EXPECT_EQ(FailureNames().size(), 27u);
}

// ---- battery models ----

TEST_F(VeltoDBScript, NoBuiltInModelJoinsAnyStoredBatteryType)
{
    auto storeOwn = [] {
        return Stored<TBatteryType>([](TBatteryType &type) {
            type.SetManufacturer("Maker");
            type.SetModel("Own");
        });
    };
    // One stored type of any maker is enough to keep the built-in models out, even with the debug
    // flag set.
    const int own = storeOwn();
    TVeltoDBScript::InitialiseBatteryTypes(FServices, true);
    EXPECT_EQ(Models().size(), 1u) << "a database that never had them";

    // A database whose built-in models were all deleted, leaving a user's.
    Delete<TBatteryType>(own);
    TVeltoDBScript::InitialiseBatteryTypes(FServices, false);
    TBatteryTypes builtIn;
    // Loaded before the user's type is stored again, so the list holds just the eleven built-in
    // models and the loop below leaves that type alone.
    LoadAll(builtIn);
    ASSERT_EQ(builtIn.Count(), 11);
    storeOwn();
    for (const TBatteryType *type : builtIn.Records())
        Delete<TBatteryType>(type->GetBatteryTypeID());
    TVeltoDBScript::InitialiseBatteryTypes(FServices, false);
    // The empty braces stand for ten zeros, the values read back for a type that was given a maker
    // and a model and nothing else.
    EXPECT_EQ(Models(), (std::vector<TModel>{{"Maker", "Own", {}}}));
}

// ---- string numbers of measurement inputs ----

TEST_F(VeltoDBScript, StringNumbersAreFilledFromTheConnectionTextAndAnUnreadableTextIsSkipped)
{
    // Created before the run so that it is in place when the scripts write their log line.
    TLogCapture log;
    // "MBIndex=4" contains the text "Index=4", but there is no key named Index. A plain text
    // search would wrongly give 4; the expected result is an empty value, an error in the log and
    // a number still at 0.
    const int unreadable = StoreInput(0, "MBIndex=4,Mon=2");
    const int missing = StoreInput(0, "Index=2,MBIndex=5");
    // A negative number counts as not set, just like 0, so -1 becomes 4. The 3 of the next input
    // is kept although its text says 7.
    const int negative = StoreInput(-1, "Index=4,MBIndex=1");
    const int set = StoreInput(3, "Index=7,MBIndex=1");

    Run();

    EXPECT_EQ(StringNumberOf(missing), 2);
    EXPECT_EQ(StringNumberOf(negative), 4);
    EXPECT_EQ(StringNumberOf(set), 3);
    EXPECT_EQ(StringNumberOf(unreadable), 0);
    {
        TKroItemAccessLock access;
        // Filling the number must not store the row as its base class: loaded through
        // TDeviceInput, it still reports the derived one.
        EXPECT_EQ(access->Get<TDeviceInput>(missing)->ClassName(), "TDeviceInputMonoblockVoltage");
    }
    const std::vector<TLogCapture::TLine> lines = TLogCapture::Containing("FillMBStringNumOnDeviceInputs");
    // One line for four inputs: the two filled ones and the one already set log nothing under this
    // name. An ASSERT, because the checks below read the first element.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Message, "FillMBStringNumOnDeviceInputs: DeviceInputID=" + std::to_string(unreadable) +
                                    " ConnectionString=\"MBIndex=4,Mon=2\" holds no string number ('' is not a valid "
                                    "integer value); MBStringNum left as it is");
    EXPECT_EQ(lines[0].Level, kltError);
}
