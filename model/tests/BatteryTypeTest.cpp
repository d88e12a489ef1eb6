/*
 * Checks two stored record classes, TBatteryType and TStringDetail, and the text form in which a
 * battery table is kept. The layout table drives the checks of field names, widths and
 * registration. The later tests handle the table text from three sides: storing it in a record,
 * where length is the test, reading it into a key array and a value array, and writing such arrays
 * back to text. In the reading tests both arrays start with dummy entries, so a result shows
 * whether they were replaced or left alone.
 */
#include "KroShare/uKroFrameworkClasses.h"
#include "model/topology/uBatteryType.h"
#include "model/topology/uStringDetail.h"
#include "model/uModelClasses.h"
#include "testing/uClassLayout.h"
#include "testing/uRecordRoundTrip.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

using namespace kroshare;
using namespace model;

namespace {

// The order matters: the width test skips the first entry with subspan(1), so TBatteryType has to
// stay in front. A class whose strings are cut to their width can be added after it.
const TClassLayout BatteryLayouts[] = {
    {&TBatteryType::StaticClass(), "TBatteryType", "BatteryType", "BatteryTypeID", 21,
     "BatteryTypeID:Integer Manufacturer:string32 Model:string32 Rio:Double Ric:Double CapStd:Double Vm:Double "
     "Istd:Double Tcompn:Double TempStd:Double Kstd:Double K1:Double K2:Double K3:Double K4:Double K5:Double "
     "LifetimeCyclesTable:string1000 CapacityTable:string1000"},
    {&TStringDetail::StaticClass(), "TStringDetail", "StringDetail", "StringDetailID", 1,
     "StringDetailID:Integer MonitorId:Integer StringNumber:Integer StringName:string64 MonoblockCount:Integer"},
};

const char *const TableFields[] = {"LifetimeCyclesTable", "CapacityTable"};

} // namespace

TEST(BatteryType, ClassesAnswerTheirLayoutAndAreRegistered)
{
    ExpectClassLayouts(BatteryLayouts);
    ExpectRegisteredByEveryName(BatteryLayouts, [] {
        RegisterFrameworkClasses();
        RegisterModelClasses();
    });
    ExpectXmlRoundTrip(&TStringDetail::StaticClass());
}

TEST(BatteryType, NamesAreCutToTheirWidth)
{
    // TBatteryType is left out because its two table fields refuse a long text instead of cutting
    // it. Its two fields that are cut, Manufacturer and Model, are checked by hand below: 40
    // characters go in and the first 32 stay.
    ExpectStringFieldsCut(std::span(BatteryLayouts).subspan(1));
    auto type = TBatteryType::Create();
    type->SetFieldByName("Manufacturer", std::string(40, 'm'));
    type->SetFieldByName("Model", std::string(40, 'n'));
    type->EndUpdate();
    EXPECT_EQ(type->GetManufacturer(), std::string(32, 'm'));
    EXPECT_EQ(type->GetModel(), std::string(32, 'n'));
}

// A cut table could end inside a pair and read as a wrong value, so a table
// that does not fit is refused, by the setter and by the generic path that
// record XML and the database use, and the record stays as it was.
TEST(BatteryType, TableThatDoesNotFitIsRefusedNotCut)
{
    auto type = TBatteryType::Create();
    type->EndUpdate();
    for (const char *field : TableFields) {
        SCOPED_TRACE(field);
        type->SetFieldByName(field, std::string("60=12.5,120=7"));
        // Forced after the good write, so that the state and the modified mark checked below tell
        // of the refused write alone.
        type->ForceState(isPersistent);

        // 999 digits and the two characters of "=5" make 1001, one more than the field takes. The
        // text is a well-formed pair, so length is the one reason to refuse it.
        const std::string tooLong = std::string(BatteryTableLength - 1, '1') + "=5";
        EXPECT_EQ(ErrorOf([&] { type->SetFieldByName(field, tooLong); }),
                  std::string("EItemRuleException: ") + field +
                      " is 1001 characters long; it must not exceed 1000 characters");
        EXPECT_EQ(type->GetFieldByName(field).AsString(), "60=12.5,120=7");
        EXPECT_EQ(type->State(), isPersistent);
        EXPECT_FALSE(type->IsModified(field));

        // Exactly 1000 characters are taken, even though a run of sevens holds no pair at all:
        // storing a table checks its length and not its form.
        const std::string fits(BatteryTableLength, '7');
        type->SetFieldByName(field, fits);
        EXPECT_EQ(type->GetFieldByName(field).AsString(), fits);
    }
    EXPECT_EQ(ErrorOf([&] { type->SetCapacityTable(std::string(5000, '9')); }),
              "EItemRuleException: CapacityTable is 5000 characters long; it must not exceed 1000 characters");
}

TEST(BatteryType, TableTextsAreReadInTheirOrder)
{
    struct TCase {
        const char *Text;
        std::vector<std::int32_t> Keys;
        std::vector<double> Values;
    };
    // Keys come back in the order of the text, not sorted: 80, 50, 20 stays that way. An
    // unfinished last pair is dropped without an error, whether it lacks the value ("180="), the
    // equals sign ("18") or everything after the comma.
    const TCase cases[] = {
        {"60=12.5,120=7", {60, 120}, {12.5, 7}},
        {"", {}, {}},
        {"10=100,60=30,180=12", {10, 60, 180}, {100, 30, 12}},
        {"80=1200,50=2500,20=6000.5", {80, 50, 20}, {1200, 2500, 6000.5}},
        {"-5=1E20,7=-0.25", {-5, 7}, {1e20, -0.25}},
        // The last pair of a text cut by an older program is left out.
        {"60=12.5,120=7,18", {60, 120}, {12.5, 7}},
        {"60=12.5,120=7,180=", {60, 120}, {12.5, 7}},
        {"60=12.5,120=7,", {60, 120}, {12.5, 7}},
        {"6", {}, {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text);
        // The 99 in each array must be gone afterwards, also for the empty text and for "6", which
        // yield no pair. Reading therefore replaces the contents and does not append.
        std::vector<std::int32_t> keys = {99};
        std::vector<double> values = {99};
        LoadArraysFromString(keys, values, c.Text);
        EXPECT_EQ(keys, c.Keys);
        EXPECT_EQ(values, c.Values);
    }
}

TEST(BatteryType, BadTableTextIsRefusedAndTheArraysStay)
{
    // Leniency ends before the last pair. "60=12,5,120=7" splits at its commas into "60=12", "5"
    // and "120=7", and the middle piece has a key but an empty value, hence the floating point
    // error. An empty middle piece fails earlier, on its key. 3000000000 is above 2147483647, the
    // largest 32-bit key.
    const struct {
        const char *Text;
        const char *Error;
    } cases[] = {
        {"60=12.5,x=7", "EConvertError: 'x' is not a valid integer value"},
        {"60=abc,120=7", "EConvertError: 'abc' is not a valid floating point value"},
        {"60=12,5,120=7", "EConvertError: '' is not a valid floating point value"},
        {"60=12.5,,120=7", "EConvertError: '' is not a valid integer value"},
        {"60=12.5,120=7x", "EConvertError: '7x' is not a valid floating point value"},
        {"3000000000=1", "EConvertError: '3000000000' is not a valid integer value"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        // In the first case 60=12.5 is read before 'x' fails, yet neither array may show it: a
        // failing text leaves both as they were, not half filled.
        std::vector<std::int32_t> keys = {1};
        std::vector<double> values = {2};
        EXPECT_EQ(ErrorOf([&] { LoadArraysFromString(keys, values, c.Text); }), c.Error);
        EXPECT_EQ(keys, std::vector<std::int32_t>{1});
        EXPECT_EQ(values, std::vector<double>{2});
    }
}

TEST(BatteryType, ArraysAreWrittenAsTheTableText)
{
    EXPECT_EQ(ArraysAsString(std::vector<std::int32_t>{60, 120}, std::vector<double>{12.5, 7}), "60=12.5,120=7");
    EXPECT_EQ(ArraysAsString({}, {}), "");
    // In binary 0.1 + 0.2 is slightly more than 0.3, and the text rounds that away. Writing is
    // thus not exact for every double, while the values of the round trip below have few digits
    // and come back equal.
    EXPECT_EQ(ArraysAsString(std::vector<std::int32_t>{80, 20}, std::vector<double>{0.1 + 0.2, 1e20}),
              "80=0.3,20=1E20");

    const std::vector<std::int32_t> keys = {10, 60, 180};
    const std::vector<double> values = {100, 30.75, 12};
    std::vector<std::int32_t> readKeys;
    std::vector<double> readValues;
    LoadArraysFromString(readKeys, readValues, ArraysAsString(keys, values));
    EXPECT_EQ(readKeys, keys);
    EXPECT_EQ(readValues, values);

    // Keys and values belong together by index, so arrays of different lengths are refused before
    // a text is made.
    EXPECT_EQ(ErrorOf([] { ArraysAsString(std::vector<std::int32_t>{1, 2}, std::vector<double>{1}); }),
              "EAssertionFailed: Battery table has 2 keys but 1 values");
}
