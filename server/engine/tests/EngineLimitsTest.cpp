/*
 * Compares the engine's answers about limits, limits versions, supported measurement types and
 * digital inputs with literal tables. Most tests store a controller and its device inputs, call
 * LoadStore so that the engine finds them, then ask the engine; the fixtures with a simulator
 * serve the values from a simulated controller instead. Answers are flattened into plain structs
 * that compare field by field and print themselves on failure. The keys that Input returns tie
 * each expected row to the input it came from.
 */
#include "server/engine/tests/EngineControllersFixture.h"
#include "server/engine/tests/StoredDeviceInput.h"

#include "KroShare/uIntegerItem.h"
#include "model/inputs/uInputConfiguration.h"
#include "model/inputs/uInputState.h"
#include "model/inputs/uMeasurementTypes.h"
#include "model/inputs/uSupportedMeasurementType.h"
#include "model/limits/uStringLimit.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "testing/uR3300Simulator.h"
#include "testing/uR3302Simulator.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <ostream>
#include <tuple>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

// The value that stands for a limit that is not set. A float holds it exactly, so it survives the
// conversion in SetBand and still compares equal.
constexpr double NotSet = -1000000;

// One extended limit, as compared here.
struct TRow {
    int Input = 0;
    // The same state numbers as in TBand: 1 idle, 2 float, 3 charge, 4 discharge.
    int State = 0;
    double Min = NotSet, Max = NotSet, WarnMin = NotSet, WarnMax = NotSet;
    std::string Type;
    // Expected rows that leave these out stand for inputs on which the test set neither id.
    int Shid = 0, Mtid = 0;
    // Compares the doubles exactly, so expected values must be ones a float can hold, or must be
    // converted through float first.
    bool operator==(const TRow &) const = default;
};

// GoogleTest uses this operator to print the rows of a failed comparison.
std::ostream &operator<<(std::ostream &out, const TRow &row)
{
    return out << "{input " << row.Input << " state " << row.State << ": " << row.Min << ".." << row.Max << " warn "
               << row.WarnMin << ".." << row.WarnMax << ", type " << row.Type << ", shid " << row.Shid << ", mtid "
               << row.Mtid << "}";
}

// Keeps the order of the records, so a comparison also covers the order in which inputs and states
// were added.
std::vector<TRow> Rows(const TStringLimit &limit)
{
    std::vector<TRow> rows;
    for (const TExtendedStringLimit *row : limit.GetExtendedStringLimits().Records())
        rows.push_back({row->GetDeviceInputId(), row->GetStringState(), row->GetMin(), row->GetMax(),
                        row->GetWarnMin(), row->GetWarnMax(), row->GetDeviceInputType(), row->GetSHID(),
                        row->GetMTID()});
    return rows;
}

// Named double fields of a record and their values.
using TFieldValues = std::vector<std::pair<std::string, double>>;

// Reads the fields named in `expected`, in that order, so the result can be compared with
// `expected` as a whole. A field that is not named there is not looked at.
TFieldValues FieldValues(const TItem &record, const TFieldValues &expected)
{
    TFieldValues actual;
    for (const auto &[name, value] : expected)
        actual.emplace_back(name, record.GetFieldByName(name).AsDouble());
    return actual;
}

// An input's limits and warnings in one string state (1 idle, 2 float,
// 3 charge, 4 discharge).
struct TBand {
    int State = 0;
    // A value left out of a band's braces stays not set, so {2, NotSet, 2.5} is a high limit in
    // float and nothing else.
    double Low = NotSet, High = NotSet, WarnLow = NotSet, WarnHigh = NotSet;
};

// Writes all four values of the state, including those that are not set, so a second band for the
// same state replaces the first completely. The return type has to stay void, because FAIL returns
// from the function.
void SetBand(TDeviceInput &input, const TBand &band)
{
    // The record keeps floats, so a value such as 2.3 reads back as the nearest float and not as
    // the double 2.3.
    const auto single = [](double value) { return static_cast<float>(value); };
    switch (band.State) {
    case 1:
        input.SetIdleLimitLow(single(band.Low));
        input.SetIdleLimitHigh(single(band.High));
        input.SetWarnIdleLow(single(band.WarnLow));
        input.SetWarnIdleHigh(single(band.WarnHigh));
        break;
    case 2:
        input.SetFloatLimitLow(single(band.Low));
        input.SetFloatLimitHigh(single(band.High));
        input.SetWarnFloatLow(single(band.WarnLow));
        input.SetWarnFloatHigh(single(band.WarnHigh));
        break;
    case 3:
        input.SetChgLimitLow(single(band.Low));
        input.SetChgLimitHigh(single(band.High));
        input.SetWarnChgLow(single(band.WarnLow));
        input.SetWarnChgHigh(single(band.WarnHigh));
        break;
    case 4:
        input.SetDchgLimitLow(single(band.Low));
        input.SetDchgLimitHigh(single(band.High));
        input.SetWarnDchgLow(single(band.WarnLow));
        input.SetWarnDchgHigh(single(band.WarnHigh));
        break;
    default:
        FAIL() << "no string state " << band.State;
    }
}

// The controllers of the tests as EngineControllers has them, with inputs
// whose limits are set only where a test sets them.
class EngineLimits : public EngineControllers {
protected:
    EngineLimits()
    {
        // The fixture is built anew for each test, but the static's initialiser runs once in the
        // process, so the action is registered a single time.
        static const bool registered = [] {
            constexpr const char *Update = "ACTION_FORCE_MONOBLOCK_LIMITS_UPDATE";
            TCvActionRegistry::Register(
                Update, [=](const TServerServices &) { return std::make_unique<TRecordedAction>(Update); });
            return true;
        }();
        (void)registered;
    }

    // A stored input of the class of its device type, every limit and
    // warning not set but the bands', then changed by `fill`; answers its
    // key. The store is loaded again by the test.
    static int Input(int r3300Id, int stringNumber, int monoblock, int level, int deviceType,
                     const std::vector<TBand> &bands = {}, const std::function<void(TDeviceInput &)> &fill = {})
    {
        // The order counts: all limits are cleared first, then the bands are set, and `fill` comes
        // last, so it can override both.
        return StoredDeviceInput(r3300Id, deviceType, stringNumber, monoblock, level, [&](TDeviceInput &input) {
            SetDefaultDeviceInputLimits(input);
            for (const TBand &band : bands)
                SetBand(input, band);
            if (fill)
                fill(input);
        });
    }
};

// ---- R3302 string limits ----

TEST_F(EngineLimits, R3302StringLimitsComeFromTheFirstInputOfEachKind)
{
    // No simulated R3302 is set up at this address; the expected limits come from the stored
    // inputs.
    const int r3302 = AddController("South", 2, "127.0.0.1", 9);
    // String 1 has every kind; string 2 a string voltage only.
    const int voltage = Input(r3302, 1, 0, 2, 3, {{2, 52, 56, NotSet, 55.5}, {3, 53, 57}, {4, 48, 58}, {1, 50, 55}},
                              [](TDeviceInput &input) {
                                  input.SetScopeHierarchyId(11);
                                  input.SetMeasurementTypeId(3);
                              });
    // For currents the record takes the high limit in float and charge and the low limit in
    // discharge: 2.5, 30.5 and -80.25 become CurrentMaxFloat, CurrentMaxCharge and
    // CurrentMinDischarge.
    const int current = Input(r3302, 1, 0, 2, 4, {{2, NotSet, 2.5}, {3, NotSet, 30.5}, {4, -80.25}});
    const int ambient = Input(r3302, 1, 0, 2, 2, {{2, 5, 40}});
    // The high limits differ by state, so a mix-up shows: 3, 5, 6 and 4 must arrive as
    // PostTempVarFloat, PostTempVarCharge, PostTempVarDischarge and PostTempVarIdle.
    const int postVariation =
        Input(r3302, 1, 0, 2, 22, {{2, NotSet, 3}, {3, NotSet, 5}, {4, NotSet, 6}, {1, NotSet, 4}});
    const int blockVariation =
        Input(r3302, 1, 0, 2, 20, {{2, NotSet, 0.5}, {3, NotSet, 0.75}, {4, NotSet, 0.875}, {1, NotSet, 0.625}});
    // A second string voltage: only the first one gives the string's limits.
    const int second = Input(r3302, 1, 0, 2, 3, {{2, 1}});
    // A block without limits adds no extended limit.
    Input(r3302, 1, 1, 3, 1);
    const int otherVoltage = Input(r3302, 2, 0, 2, 3, {{2, 26, 28}});
    LoadStore();

    // Rows are expected input by input and, within an input, in the order float, charge,
    // discharge, idle, whatever order the bands had. String 1 gets 4 + 3 + 1 + 4 + 4 + 1 = 17
    // rows. The second string voltage adds a row of its own although it does not change the
    // string's fields.
    const struct {
        int String;
        TFieldValues Fields;
        std::vector<TRow> Rows;
    } cases[] = {
        {1,
         {{"VoltageMinCharge", 53}, {"VoltageMaxCharge", 57}, {"VoltageMinDischarge", 48},
          {"VoltageMaxDischarge", 58}, {"VoltageMinFloat", 52}, {"VoltageMaxFloat", 56}, {"VoltageMinIdle", 50},
          {"VoltageMaxIdle", 55}, {"CurrentMinDischarge", -80.25}, {"CurrentMaxCharge", 30.5},
          {"CurrentMaxFloat", 2.5}, {"TempMax", 40}, {"TempMin", 5}, {"MBVarFloat", 0.5}, {"MBVarIdle", 0.625},
          {"MBVarCharge", 0.75}, {"MBVarDischarge", 0.875}, {"PostTempVarFloat", 3}, {"PostTempVarIdle", 4},
          {"PostTempVarCharge", 5}, {"PostTempVarDischarge", 6}, {"MBVoltageVar", 0.25},
          {"MBPostTempVariation", 4.5}, {"MBMinIdleV", 11.75}},
         {{voltage, 2, 52, 56, NotSet, 55.5, "3", 11, 3},
          {voltage, 3, 53, 57, NotSet, NotSet, "3", 11, 3},
          {voltage, 4, 48, 58, NotSet, NotSet, "3", 11, 3},
          {voltage, 1, 50, 55, NotSet, NotSet, "3", 11, 3},
          {current, 2, NotSet, 2.5, NotSet, NotSet, "4"},
          {current, 3, NotSet, 30.5, NotSet, NotSet, "4"},
          {current, 4, -80.25, NotSet, NotSet, NotSet, "4"},
          {ambient, 2, 5, 40, NotSet, NotSet, "2"},
          {postVariation, 2, NotSet, 3, NotSet, NotSet, "22"},
          {postVariation, 3, NotSet, 5, NotSet, NotSet, "22"},
          {postVariation, 4, NotSet, 6, NotSet, NotSet, "22"},
          {postVariation, 1, NotSet, 4, NotSet, NotSet, "22"},
          {blockVariation, 2, NotSet, 0.5, NotSet, NotSet, "20"},
          {blockVariation, 3, NotSet, 0.75, NotSet, NotSet, "20"},
          {blockVariation, 4, NotSet, 0.875, NotSet, NotSet, "20"},
          {blockVariation, 1, NotSet, 0.625, NotSet, NotSet, "20"},
          {second, 2, 1, NotSet, NotSet, NotSet, "3"}}},
        // Without current or temperature inputs: the currents not set, the
        // temperatures as the record had them.
        {2,
         {{"VoltageMinCharge", NotSet}, {"VoltageMaxCharge", NotSet}, {"VoltageMinDischarge", NotSet},
          {"VoltageMaxDischarge", NotSet}, {"VoltageMinFloat", 26}, {"VoltageMaxFloat", 28},
          {"VoltageMinIdle", NotSet}, {"VoltageMaxIdle", NotSet}, {"CurrentMinDischarge", NotSet},
          {"CurrentMaxCharge", NotSet}, {"CurrentMaxFloat", NotSet}, {"TempMax", 45}, {"TempMin", -5},
          {"MBVarFloat", NotSet}, {"MBVarIdle", NotSet}, {"MBVarCharge", NotSet}, {"MBVarDischarge", NotSet},
          {"PostTempVarFloat", NotSet}, {"PostTempVarIdle", NotSet}, {"PostTempVarCharge", NotSet},
          {"PostTempVarDischarge", NotSet}, {"MBVoltageVar", 0.25}, {"MBPostTempVariation", 4.5},
          {"MBMinIdleV", 11.75}},
         {{otherVoltage, 2, 26, 28, NotSet, NotSet, "3"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.String);
        const std::unique_ptr<TStringLimit> limit = TStringLimit::Create();
        // The record starts with values so that overwritten and untouched fields can be told
        // apart. TempMax 45 becomes 40 for string 1 but stays for string 2, which has no
        // temperature input. CurrentMaxCharge 10 becomes 30.5 for string 1 and not set for string
        // 2. The three MB values set here stay as they are for both.
        limit->SetTempMax(45);
        limit->SetTempMin(-5);
        limit->SetCurrentMaxCharge(10);
        limit->SetMBVoltageVar(0.25);
        limit->SetMBPostTempVariation(4.5);
        limit->SetMBMinIdleV(11.75);
        limit->EndUpdate();
        FEngine.RealTime().GetR3302StringLimit(r3302, c.String, *limit);
        EXPECT_EQ(limit->GetStringNumber(), c.String);
        EXPECT_EQ(FieldValues(*limit, c.Fields), c.Fields);
        EXPECT_EQ(Rows(*limit), c.Rows);
    }

    // By the registry's model, one record per listed string in list order;
    // what the inputs do not give is not set, not 0.
    TStringLimits limits;
    FEngine.RealTime().GetStringLimits(r3302, List({2, 1}), limits);
    // Asserted, not just expected, because both items are read below.
    ASSERT_EQ(limits.Count(), 2);
    EXPECT_EQ(limits.GetItem(0)->GetStringNumber(), 2);
    const TFieldValues notGiven = {{"TempMax", NotSet},    {"TempMin", NotSet},
                                   {"MBVoltageVar", NotSet}, {"MBPostTempVariation", NotSet},
                                   {"MBMinIdleV", NotSet},   {"CurrentMaxFloat", NotSet}};
    EXPECT_EQ(FieldValues(*limits.GetItem(0), notGiven), notGiven);
    EXPECT_EQ(limits.GetItem(1)->GetTempMax(), 40);
    // The same 17 rows as in the first case above, now reached through the call that serves a list
    // of strings.
    EXPECT_EQ(limits.GetItem(1)->GetExtendedStringLimits().Count(), 17);
    TStringLimits none;
    // An unknown controller gives an empty list and no error.
    FEngine.RealTime().GetStringLimits(999, List({1}), none);
    EXPECT_EQ(none.Count(), 0);
}

// Float, charge, discharge, idle: a row for each state with any value set.
TEST(EngineExtendedLimits, ARowForEachStateWithAnyLimitOrWarningSet)
{
    // The last case gives its bands as idle, float, discharge but expects rows for float,
    // discharge, idle, and none for charge, where nothing is set. In the case before it the
    // expected warning is widened from 2.3f, because the double 2.3 would not equal what the float
    // field holds.
    const struct {
        const char *Name;
        std::vector<TBand> Bands;
        std::vector<TRow> Rows;
    } cases[] = {
        {"nothing set", {}, {}},
        {"a charge warning alone",
         {{3, NotSet, NotSet, NotSet, 2.3}},
         {{7, 3, NotSet, NotSet, NotSet, static_cast<double>(2.3f), "1", 5, 1}}},
        {"idle and float",
         {{1, 11.5}, {2, NotSet, NotSet, 12.5}, {4, NotSet, NotSet, 10.5}},
         {{7, 2, NotSet, NotSet, 12.5, NotSet, "1", 5, 1},
          {7, 4, NotSet, NotSet, 10.5, NotSet, "1", 5, 1},
          {7, 1, 11.5, NotSet, NotSet, NotSet, "1", 5, 1}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::unique_ptr<TDeviceInput> input = TDeviceInput::Create();
        // The key 7, type "1", scope 5 and measurement type 1 return in each expected row as
        // Input, Type, Shid and Mtid.
        input->SetPrimaryKey(7);
        input->SetDeviceType("1");
        input->SetScopeHierarchyId(5);
        input->SetMeasurementTypeId(1);
        SetDefaultDeviceInputLimits(*input);
        for (const TBand &band : c.Bands)
            SetBand(*input, band);
        input->EndUpdate();
        const std::unique_ptr<TStringLimit> limit = TStringLimit::Create();
        limit->EndUpdate();
        // A static method that works on the two records alone, so this test needs no fixture,
        // controller or store.
        TEngineRealTime::AddExtendedLimits(*limit, *input);
        EXPECT_EQ(Rows(*limit), c.Rows);
    }
}

// ---- versions and single limits ----

TEST_F(EngineLimits, LimitsVersionOfTheFirstStringVoltageInput)
{
    const int r3302 = AddController("South", 2, "127.0.0.1", 9);
    // A block voltage input with version 4 does not count: without a string voltage input the
    // answer is -1.
    Input(r3302, 1, 1, 3, 1, {}, [](TDeviceInput &input) { input.SetVersion(4); });
    LoadStore();
    EXPECT_EQ(FEngine.RealTime().GetLimitsVersionFromDatabase(r3302), -1);

    Input(r3302, 2, 0, 2, 3, {}, [](TDeviceInput &input) { input.SetVersion(9); });
    Input(r3302, 3, 0, 2, 3, {}, [](TDeviceInput &input) { input.SetVersion(7); });
    // The store was loaded before the last two inputs existed, so it has to be loaded again.
    // String 2 comes before string 3 in the store, which makes its version 9 the answer.
    LoadStore();
    EXPECT_EQ(FEngine.RealTime().GetLimitsVersionFromDatabase(r3302), 9);
}

TEST_F(EngineLimits, IdleVoltageLimitOfTheOneBlockVoltageInputAtTheLowestMonoblock)
{
    const int r3302 = AddController("South", 2, "127.0.0.1", 9);
    // A band for idle with just its low limit set.
    const auto idleLow = [](double value) { return std::vector<TBand>{{1, value}}; };
    // Block 4 is added before block 3, yet string 1 must answer 11.5 from block 3: the lowest
    // number decides, not the order of adding.
    Input(r3302, 1, 4, 3, 1, idleLow(12.5));
    Input(r3302, 1, 3, 3, 1, idleLow(11.5));
    // Two inputs share string 2's lowest monoblock, 25. The answer is then not set, although both
    // hold the same limit and block 26 has a single input.
    Input(r3302, 2, 25, 3, 1, idleLow(11.5));
    Input(r3302, 2, 25, 3, 1, idleLow(11.5));
    Input(r3302, 2, 26, 3, 1, idleLow(12.5));
    // String 3 has a string voltage but no block voltage input, so it has no idle limit to give.
    Input(r3302, 3, 0, 2, 3);
    LoadStore();
    const struct {
        int String;
        float Expected;
    } cases[] = {{1, 11.5f}, {2, NotSet}, {3, NotSet}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.String);
        EXPECT_EQ(FEngine.RealTime().GetMBIdleVoltageLimit(r3302, c.String), c.Expected);
    }
}

// ---- supported measurement types ----

struct TType {
    int Type = 0;
    // Is -2 in lists made for the whole controller.
    int String = 0;
    // The type's place in the fixed display order, so a list that lacks some types has gaps, such
    // as 0, 1, 7.
    int Sorting = 0;
    int Count = 0;
    int Level = 0;
    // Comma-separated, with one entry per counted input; both lists name the inputs in the same
    // order.
    std::string Channels, Keys;
    bool operator==(const TType &) const = default;
};

std::ostream &operator<<(std::ostream &out, const TType &type)
{
    return out << "{type " << type.Type << " string " << type.String << " at " << type.Sorting << ", "
               << type.Count << " of level " << type.Level << ", channels " << type.Channels << ", inputs "
               << type.Keys << "}";
}

std::vector<TType> Types(const TSupportedMeasurementTypes &types)
{
    std::vector<TType> described;
    for (const TSupportedMeasurementType *type : types.Records()) {
        // Each record's own id must equal its device type. Being an expectation and not an
        // assertion, it lets the conversion go on after a failure.
        EXPECT_EQ(type->GetSupportedMeasurementTypeID(), type->GetDeviceType());
        described.push_back({type->GetDeviceType(), type->GetDeviceString(), type->GetDeviceSortingIndex(),
                             type->GetDeviceCount(), type->GetDeviceLevel(), type->GetDeviceChannels(),
                             type->GetDeviceInputIds()});
    }
    return described;
}

// For tests where just the choice of types and their order matter.
std::vector<int> TypeNumbers(const TSupportedMeasurementTypes &types)
{
    std::vector<int> numbers;
    for (const TSupportedMeasurementType *type : types.Records())
        numbers.push_back(type->GetDeviceType());
    return numbers;
}

TEST_F(EngineLimits, SupportedTypesOfAStringInDisplayOrder)
{
    const int r3302 = AddController("South", 2, "127.0.0.1", 9);
    // Store order: string, monoblock, key.
    const int block2 = Input(r3302, 1, 2, 3, 1, {{4, NotSet, NotSet, NotSet, 13}});
    // Added after block 2 but expected before it in both lists, since the monoblock number decides
    // the order before the key does.
    const int block1 = Input(r3302, 1, 1, 3, 1, {{2, 12}});
    Input(r3302, 1, 0, 2, 90);
    const int current = Input(r3302, 1, 0, 2, 4);
    const int voltage = Input(r3302, 1, 0, 2, 3, {{1, NotSet, 55}});
    const int otherVoltage = Input(r3302, 2, 0, 2, 3);
    const int otherBlock = Input(r3302, 2, 25, 3, 1);
    LoadStore();
    const std::string blocks1 = std::to_string(block1) + "," + std::to_string(block2);
    // Joins keys in the form the record's text field has, without a space after the comma.
    const auto keys = [](std::initializer_list<int> list) {
        std::string text;
        for (const int key : list)
            text += (text.empty() ? "" : ",") + std::to_string(key);
        return text;
    };

    TSupportedMeasurementTypes types;
    TDeviceInputs looked;
    // A level of -2 takes inputs of every level, here 2 and 3. The optional last argument receives
    // the inputs that were looked at.
    FEngine.RealTime().GetSupportedMeasurementTypesForString(r3302, 1, -2, types, &looked);
    // The unknown type 90 is left out.
    EXPECT_EQ(Types(types), (std::vector<TType>{{3, 1, 0, 1, 2, "0", keys({voltage})},
                                                {4, 1, 1, 1, 2, "0", keys({current})},
                                                {1, 1, 7, 2, 3, "1,2", blocks1}}));
    // One more than the four inputs in the three rows: the input of type 90 was looked at too,
    // though it gives no row.
    EXPECT_EQ(looked.Count(), 5);
    // The block type's flags: one input's float low limit, the other's
    // discharge high warning.
    const TSupportedMeasurementType &blocks = *types.GetItem(2);
    // A type's flag is set when one of its inputs has that limit, so the two blocks contribute one
    // flag each. The false entries are neighbours in the same states or on the same side, which a
    // mixed-up field would set.
    for (const auto &[name, set] : std::vector<std::pair<const char *, bool>>{
             {"HasFloatLowLimit", true}, {"HasDischargeHighWarning", true}, {"HasFloatHighLimit", false},
             {"HasIdleHighLimit", false}, {"HasDischargeHighLimit", false}, {"HasDischargeLowWarning", false}})
        EXPECT_EQ(blocks.GetFieldByName(name).AsBoolean(), set) << name;
    // From the voltage input's idle band with a high limit of 55.
    EXPECT_TRUE(types.GetItem(0)->GetHasIdleHighLimit());
    // The expected texts and switches come from the functions that describe a type, so this test
    // does not repeat their values.
    EXPECT_EQ(blocks.GetDescription(), GetName(1));
    EXPECT_EQ(blocks.GetDescriptionShort(), GetShortName(1));
    EXPECT_EQ(blocks.GetDescriptionUnit(), GetMeasurementUnit(1));
    EXPECT_EQ(blocks.GetDescriptionSymbol(), GetMeasurementSymbol(1));
    EXPECT_EQ(blocks.GetIsGraphable(), IsGraphable(1));
    EXPECT_EQ(blocks.GetDoesEventDownload(), DoesEventDownload(1));
    EXPECT_EQ(blocks.GetDoesTrendDownload(), DoesTrendDownload(1));
    EXPECT_EQ(blocks.GetDeviceDisplayGroup(), DeviceTypeToDisplayGroup(1));

    // At one level only.
    TSupportedMeasurementTypes monoblockLevel;
    FEngine.RealTime().GetSupportedMeasurementTypesForString(r3302, 1, 3, monoblockLevel);
    EXPECT_EQ(TypeNumbers(monoblockLevel), std::vector<int>{1});

    // No strings asked for: the whole controller, and the caller's list
    // holds -2.
    TIntegerList strings;
    TSupportedMeasurementTypes whole;
    // `strings` is changed by the call: it goes in empty and comes back holding -2, which is also
    // the string number in the rows. Types are counted across strings, so type 3 has the channels
    // "0,0", one 0 for each of the two string voltages.
    FEngine.RealTime().GetSupportedMeasurementTypes(r3302, strings, -2, whole);
    EXPECT_EQ(Values(strings), std::vector<int>{-2});
    EXPECT_EQ(Types(whole), (std::vector<TType>{{3, -2, 0, 2, 2, "0,0", keys({voltage, otherVoltage})},
                                                {4, -2, 1, 1, 2, "0", keys({current})},
                                                {1, -2, 7, 3, 3, "1,2,25", blocks1 + "," + keys({otherBlock})}}));

    // Two strings share one list in display order, each type by string.
    TIntegerList both = List({2, 1});
    TSupportedMeasurementTypes two;
    // Both rows have the sorting index 7, and string 2 comes first because it was asked for first.
    FEngine.RealTime().GetSupportedMeasurementTypes(r3302, both, 3, two);
    EXPECT_EQ(Types(two), (std::vector<TType>{{1, 2, 7, 1, 3, "25", keys({otherBlock})},
                                              {1, 1, 7, 2, 3, "1,2", blocks1}}));
}

// The text fields hold 2048 bytes: a list that does not fit keeps its
// whole numbers only.
TEST_F(EngineLimits, ChannelListsKeepWholeNumbersOnly)
{
    const int r3302 = AddController("South", 2, "127.0.0.1", 9);
    // Adds block voltage inputs to string 1 and saves them through the engine, with no LoadStore
    // afterwards. A second call adds to the blocks already there.
    const auto blocks = [&](std::vector<int> monoblocks) {
        TDeviceInputs inputs;
        for (const int monoblock : monoblocks) {
            TDeviceInput &input = *inputs.Add(TAltOODB::DeviceTypeToItemClass(1));
            input.SetR3300ID(r3302);
            input.SetMBStringNum(1);
            input.SetMBNum(monoblock);
            input.SetDeviceLevel(3);
            input.SetDeviceType("1");
            input.SetConnectionString(EncodeMBConnString(1, monoblock));
            input.EndUpdate();
        }
        FEngine.DeviceInputs().SaveDeviceInputs(inputs);
    };
    // Answers an empty text when there is no record, so a failed count leads to failed comparisons
    // and not to a read past the end of the list.
    const auto channels = [&] {
        TSupportedMeasurementTypes types;
        FEngine.RealTime().GetSupportedMeasurementTypesForString(r3302, 1, 3, types);
        EXPECT_EQ(types.Count(), 1);
        return types.IsEmpty() ? std::string() : types.GetItem(0)->GetDeviceChannels();
    };
    // 100 to 610 and 1000: exactly 2048 bytes.
    std::vector<int> monoblocks;
    // These are 511 numbers of three digits, 1533 characters. With 1000 there are 512 numbers, so
    // 1533 + 4 digits and 511 commas make 2048.
    for (int monoblock = 100; monoblock <= 610; ++monoblock)
        monoblocks.push_back(monoblock);
    monoblocks.push_back(1000);
    blocks(monoblocks);
    std::string text = channels();
    EXPECT_EQ(text.size(), 2048u);
    EXPECT_TRUE(text.starts_with("100,101,") && text.ends_with(",609,610,1000")) << text;

    // One more block before 1000 leaves no room for it.
    blocks({611});
    // Now 512 numbers of three digits and 511 commas take 1536 + 511 = 2047 bytes. Another ",1000"
    // would need 5 more, so it is left out whole, without a trailing comma or a part of the
    // number.
    text = channels();
    EXPECT_EQ(text.size(), 2047u);
    EXPECT_TRUE(text.ends_with(",610,611")) << text;
}

TEST_F(EngineLimits, ALithiumSystemListsNoVariationTypes)
{
    const int r3302 = AddController("South", 2, "127.0.0.1", 9);
    Input(r3302, 1, 0, 2, 3);
    Input(r3302, 1, 0, 2, 20);
    Input(r3302, 1, 0, 2, 22);
    LoadStore();
    // The cases run in order on the same controller, each starting from what the one before left.
    // The record is deleted while it is marked as lithium, and types 20 and 22 must then return.
    const struct {
        const char *Name;
        std::function<void()> Prepare;
        std::vector<int> Expected;
    } cases[] = {
        {"not lithium", [] {}, {3, 20, 22}},
        {"lithium", [&] { Change<TCvR3300>(r3302, [](TCvR3300 &r) { r.SetMonitorSubType(1); }); }, {3}},
        // A controller whose record is gone is not taken for one.
        {"no record",
         [&] {
             TKroItemAccessLock access;
             access->ExecSQLUpdate("DELETE FROM " + access->ClassNameToTable(&TCvR3300::StaticClass()) +
                                       " WHERE PKEY = :KEY",
                                   {{"KEY", r3302}});
         },
         {3, 20, 22}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The change to the controller's record must show in the very next call; this test loads
        // the store once, before the loop.
        c.Prepare();
        TSupportedMeasurementTypes types;
        FEngine.RealTime().GetSupportedMeasurementTypesForString(r3302, 1, -2, types);
        EXPECT_EQ(TypeNumbers(types), c.Expected);
    }
}

TEST(EngineSupportedMeasurementTypes, DisplayOrderSetsTheSortingIndexAndDropsOtherTypes)
{
    TSupportedMeasurementTypes types;
    // Type 1 occurs for two strings, which have to keep their order at the shared index 7. Type 90
    // has no place in the display order and is dropped, while 87 has one far down, at 44.
    const std::vector<std::pair<int, int>> typesAndStrings = {{1, 1}, {90, 1}, {4, 1}, {87, 1}, {3, 1}, {1, 2}};
    for (const auto &[type, string] : typesAndStrings) {
        TSupportedMeasurementType &record = *types.Add();
        record.SetDeviceType(type);
        record.SetDeviceString(string);
        record.EndUpdate();
    }
    // Sorts the list in place and fills in the index. It is static and needs no engine.
    TEngineRealTime::SortSupportedMeasurementTypes(types);
    std::vector<std::tuple<int, int, int>> sorted;
    for (const TSupportedMeasurementType *record : types.Records())
        sorted.emplace_back(record->GetDeviceType(), record->GetDeviceString(), record->GetDeviceSortingIndex());
    EXPECT_EQ(sorted,
              (std::vector<std::tuple<int, int, int>>{{3, 1, 0}, {4, 1, 1}, {1, 1, 7}, {1, 2, 7}, {87, 1, 44}}));
}

// ---- the limits update ----

TEST_F(EngineLimits, ALimitsUpdateIsQueuedOnceWhileItWaits)
{
    // This action occupies the queue, so the jobs below are still waiting when the next one is
    // added. Otherwise the first job for 12 could have run before the second was asked for, and
    // both would be queued.
    FQueue->AddActionToQueue("ACTION_TEST_ENGINE_HOLD", false, "");
    ASSERT_TRUE(TActionRuns::Instance().WaitUntilHolding());
    FEngine.RealTime().AddUpdateLimitsJob(12);
    FEngine.RealTime().AddUpdateLimitsJob(12);
    FEngine.RealTime().AddUpdateLimitsJob(13);
    // One job for 12 and one for 13; the action that is holding the queue does not count.
    EXPECT_EQ(FQueue->ActionCount(), 2);
    // Lets the held action finish, after which the two waiting jobs can run.
    TActionRuns::Instance().Open();
    // Each entry is the action's name directly followed by its parameters, in the order the jobs
    // were added.
    EXPECT_EQ(TActionRuns::Instance().WaitForRuns(2),
              (std::vector<std::string>{"ACTION_FORCE_MONOBLOCK_LIMITS_UPDATE12,0",
                                        "ACTION_FORCE_MONOBLOCK_LIMITS_UPDATE13,0"}));
}

// ---- from the controllers ----

// A simulated R3302 as controller FR3302.
class EngineR3302Limits : public EngineLimits {
protected:
    // The simulator is a member, so it exists before this body runs and can be asked for its
    // address and port.
    EngineR3302Limits()
    {
        FR3302 = AddController("South", 2, FSimulator.Address(), FSimulator.Port(TR3302Listener::Http));
    }

    TR3302Simulator FSimulator;
    int FR3302 = 0;
};

TEST_F(EngineR3302Limits, DigitalInputsOfAnR3302)
{
    TInputStates states;
    FEngine.RealTime().GetInputsStatus(FR3302, states);
    // Asserted because the second item is read next; a shorter list would have none.
    ASSERT_EQ(states.Count(), 2);
    EXPECT_TRUE(states.GetItem(1)->GetAlarmState());
    TInputConfigurations configurations;
    FEngine.RealTime().GetInputConfigurations(FR3302, 0, 0, configurations);
    ASSERT_EQ(configurations.Count(), 2);
    EXPECT_EQ(configurations.GetItem(1)->GetDescription(), "Hydrogen detector");
}

using TBank = TR3300Simulator::TBank;

// Splits a float into two registers, high word first: 2.5 has the bits 0x40200000 and gives
// 0x4020, 0x0000.
std::vector<std::uint16_t> FloatWords(float value)
{
    const auto bits = std::bit_cast<std::uint32_t>(value);
    return {static_cast<std::uint16_t>(bits >> 16), static_cast<std::uint16_t>(bits & 0xFFFF)};
}

// A simulated R3300 at address 247 as controller FR3300.
class EngineR3300Limits : public EngineLimits {
protected:
    EngineR3300Limits()
    {
        // The hardware version decides whether input configurations can be read, so each test
        // starts from one that has them. A test that changes it also closes the connection pool.
        FSimulator.SetVersionInfo(247, "3.0.0", "5.4.2");
        FR3300 = AddController("North", 1, "127.0.0.1", FSimulator.Port());
    }

    // The string's configuration page: a current transducer at channel 2
    // and a temperature sensor at channel 3 of the controller (0: none),
    // string limits 52 V to 56 V, at least 54 V in float (1/25 V).
    void ConfigureString(int number, int currentChannel, int temperatureChannel)
    {
        // The page at 0x1101 is kept per value of register 0x1100, so strings 1 and 2 have pages
        // of their own. In units of 1/25 V, 1300 is 52 V, 1400 is 56 V and 1350 is 54 V.
        FSimulator.SetSelectedRegisters(247, 0x1100, number, TBank::Holding, 0x1101,
                                        {7, static_cast<std::uint16_t>(currentChannel),
                                         static_cast<std::uint16_t>(temperatureChannel), 1, 4, 0, 1300, 1400, 500,
                                         1350, 0, 100, 11800, 0, 25, 0});
    }

    // Charge 30.5 A, discharge -80.25 A, float 2.5 A.
    void SetCurrentTransducer(int channel)
    {
        // Each float takes two registers, so the limits start at 10, 12 and 14; the other
        // registers stay 0.
        std::vector<std::uint16_t> registers(18, 0);
        const std::vector<std::pair<std::size_t, float>> limits = {{10, 30.5f}, {12, -80.25f}, {14, 2.5f}};
        for (const auto &[at, value] : limits) {
            const std::vector<std::uint16_t> words = FloatWords(value);
            registers[at] = words[0];
            registers[at + 1] = words[1];
        }
        // Channels count from 1 and lie 24 registers apart, so channel 2 starts at 0x0818.
        FSimulator.SetHoldingRegisters(247, 0x0800 + 24 * (channel - 1), registers);
    }

    // 5 to 40 degrees.
    void SetTemperatureSensor(int channel)
    {
        // The upper limit comes before the lower one. Sensors lie 6 registers apart, so channel 3
        // starts at 0x088C.
        FSimulator.SetHoldingRegisters(247, 0x0880 + 6 * (channel - 1), {1, 40, 5, 1, 0, 0});
    }

    TR3300Simulator FSimulator;
    int FR3300 = 0;
};

TEST_F(EngineR3300Limits, ExtendedLimitsOfTheStringInputsFromTheControllersLimits)
{
    // String 1 points at channels 2 and 3, so the transducer and the sensor have to be set up at
    // these same channels. String 2 has neither.
    ConfigureString(1, 2, 3);
    SetCurrentTransducer(2);
    SetTemperatureSensor(3);
    ConfigureString(2, 0, 0);
    // String 1 has each kind twice, string 2 a string voltage only.
    const int voltage = Input(FR3300, 1, 0, 2, 3, {}, [](TDeviceInput &input) { input.SetScopeHierarchyId(-1); });
    // The inputs of this test get no bands: whatever limits appear in the rows come from the
    // controller.
    const int current = Input(FR3300, 1, 0, 2, 4);
    const int ambient = Input(FR3300, 1, 0, 2, 2);
    // The second input of each kind gives no rows here, unlike a second string voltage on an
    // R3302.
    Input(FR3300, 1, 0, 2, 3);
    Input(FR3300, 1, 0, 2, 4);
    Input(FR3300, 1, 0, 2, 2);
    const int other = Input(FR3300, 2, 0, 2, 3);
    LoadStore();

    TStringLimits limits;
    FEngine.RealTime().GetStringLimits(FR3300, List({1, 2}), limits);
    ASSERT_EQ(limits.Count(), 2);
    // Served as 1350 in units of 1/25 V. It is the float minimum of its own, not the string's
    // lower limit of 52 V.
    EXPECT_DOUBLE_EQ(limits.GetItem(0)->GetVoltageMinFloat(), 54);
    // The voltage's float row starts at 54 and its charge and discharge rows at 52. Its idle row
    // is present with nothing set, whereas AddExtendedLimits leaves such a row out. A current has
    // no idle row, and the temperature limits repeat in all four states, which makes 4 + 3 + 4 =
    // 11 rows.
    EXPECT_EQ(Rows(*limits.GetItem(0)), (std::vector<TRow>{
                                            {voltage, 2, 54, 56, NotSet, NotSet, "3", -1},
                                            {voltage, 3, 52, 56, NotSet, NotSet, "3", -1},
                                            {voltage, 4, 52, 56, NotSet, NotSet, "3", -1},
                                            {voltage, 1, NotSet, NotSet, NotSet, NotSet, "3", -1},
                                            {current, 2, NotSet, 2.5, NotSet, NotSet, "4"},
                                            {current, 3, NotSet, 30.5, NotSet, NotSet, "4"},
                                            {current, 4, -80.25, NotSet, NotSet, NotSet, "4"},
                                            {ambient, 2, 5, 40, NotSet, NotSet, "2"},
                                            {ambient, 3, 5, 40, NotSet, NotSet, "2"},
                                            {ambient, 4, 5, 40, NotSet, NotSet, "2"},
                                            {ambient, 1, 5, 40, NotSet, NotSet, "2"},
                                        }));
    // The string's page names no current or temperature channel and it has no such inputs, so the
    // four voltage rows are all there is.
    EXPECT_EQ(Rows(*limits.GetItem(1)), (std::vector<TRow>{
                                            {other, 2, 54, 56, NotSet, NotSet, "3"},
                                            {other, 3, 52, 56, NotSet, NotSet, "3"},
                                            {other, 4, 52, 56, NotSet, NotSet, "3"},
                                            {other, 1, NotSet, NotSet, NotSet, NotSet, "3"},
                                        }));
}

TEST_F(EngineR3300Limits, InputConfigurationsOfEachOnlineUnitOnLaterHardwareOnly)
{
    // Units 0 and 2 are online and unit 1 is not. With four inputs to a unit, counted from 1, unit
    // 0 has 1 to 4 and unit 2 has 9 to 12, which leaves 5 to 8 out.
    FSimulator.SetLanStats(247, {{0, {5, 0, 0, 0}}, {2, {9, 0, 0, 0}}});
    // Names are given by an index from 0, so "Fan" at 9 is expected at input 10 and "Smoke" at 11
    // as input 12.
    FSimulator.SetDigitalInputs(247, {1, 9}, {}, {{0, "Door"}, {9, "Fan"}, {11, "Smoke"}});
    const struct {
        const char *Hardware;
        std::vector<std::pair<int, std::string>> Expected;
        int States;
    } cases[] = {
        {"3.0.0", {{1, "Door"}, {2, ""}, {3, ""}, {4, ""}, {9, ""}, {10, "Fan"}, {11, ""}, {12, "Smoke"}}, 8},
        {"2.1.0", {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Hardware);
        FSimulator.SetVersionInfo(247, c.Hardware, "5.4.2");
        // Makes the next call begin with a new connection, and so with the version just set.
        FServices.CloseR3300Pool();
        TInputConfigurations configurations;
        FEngine.RealTime().GetInputConfigurations(FR3300, 0, 0, configurations);
        std::vector<std::pair<int, std::string>> read;
        for (const TInputConfiguration *configuration : configurations.Records())
            read.emplace_back(configuration->GetInputIndex(), configuration->GetDescription());
        // The older hardware gives empty lists for configurations and states and raises no error.
        EXPECT_EQ(read, c.Expected);
        TInputStates states;
        FEngine.RealTime().GetInputsStatus(FR3300, states);
        EXPECT_EQ(states.Count(), c.States);
    }

    // Read while the simulator still reports hardware 2.1.0 from the last case, so this table does
    // not depend on the later hardware.
    TIntegerItems table;
    FEngine.RealTime().GetImpedanceLimitsTable(FR3300, table);
    EXPECT_EQ(table.Count(), 32);
}

} // namespace
