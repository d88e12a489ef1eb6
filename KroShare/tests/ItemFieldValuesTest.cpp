/*
 * Exercises the registry that maps a "Class.Field" key to its caption, flags, display type,
 * allowed values and display format. Tests register entries through ItemFieldValues, then ask by
 * record or by class; a lookup starts at the record's own class and goes up through its ancestors.
 * GetDisplayData tries the allowed values first and then the format, whose rendering
 * FormatDisplayValue also offers on its own. The fixture clears the shared entries around each of
 * its tests, and the last test adds entries while other threads are looking one up.
 */
#include "KroShare/uItemFieldValues.h"

#include "testing/uTestRecords.h"

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <limits>
#include <thread>
#include <vector>

using namespace kroshare;

namespace {

// The registry is process-wide: every test starts and ends with it empty.
class ItemFieldValuesTest : public ::testing::Test {
protected:
    void SetUp() override { FreeItemFieldValues(); }
    void TearDown() override { FreeItemFieldValues(); }

    static std::unique_ptr<TTestRecord> Record() { return TTestRecord::Create(); }
    static std::unique_ptr<TTestDerived> Derived() { return TTestDerived::Create(); }
};

// Gives a missing entry a text of its own, so a failed lookup shows up as an unequal string
// instead of a null dereference.
std::string Caption(const TItemFieldValues *entry)
{
    return entry != nullptr ? entry->Caption() : "<none>";
}

} // namespace

TEST_F(ItemFieldValuesTest, LookupWalksFromTheClassUpToTheRoot)
{
    ItemFieldValues("TTestRecord.Amount", 3).SetCaption("Base amount");
    ItemFieldValues("TItem.Note", 4).SetCaption("Root note");
    const auto record = Record();
    const auto derived = Derived();

    // No key exists for TTestDerived yet, so Amount is found at TTestRecord and Note at TItem;
    // Extra has an entry at no level and gives null.
    EXPECT_EQ(Caption(GetItemField(*derived, "Amount")), "Base amount");
    EXPECT_EQ(Caption(GetItemField(*derived, "Note")), "Root note");
    EXPECT_EQ(GetItemField(*derived, "Extra"), nullptr);

    ItemFieldValues("TTestDerived.Amount", 6).SetCaption("Derived amount");
    // The nearer key now hides the inherited one for derived records, while a plain TTestRecord
    // must keep its own caption.
    EXPECT_EQ(Caption(GetItemField(*derived, "Amount")), "Derived amount");
    EXPECT_EQ(Caption(GetItemField(*record, "Amount")), "Base amount");
    EXPECT_EQ(Caption(GetItemFieldbyClass(&TTestDerived::StaticClass(), "Amount")), "Derived amount");
}

TEST_F(ItemFieldValuesTest, KeysMatchWithoutRegardToCase)
{
    // The key is held in upper case. Comparing addresses proves that differently written names
    // reach this very entry and not an equal one.
    TItemFieldValues &entry = ItemFieldValues("tTestRecord.nAmE", 4);
    EXPECT_EQ(entry.ItemField(), "TTESTRECORD.NAME");
    EXPECT_EQ(GetItemField(*Record(), "name"), &entry);
    EXPECT_EQ(GetItemFieldbyClass(&TTestDerived::StaticClass(), "NAME"), &entry);
}

TEST_F(ItemFieldValuesTest, NewEntryHasTheDefaults)
{
    const TItemFieldValues &entry = ItemFieldValues("TTestRecord.Count", 6);
    EXPECT_EQ(entry.Caption(), "");
    EXPECT_EQ(entry.Hint(), "");
    EXPECT_FALSE(entry.ReadOnly());
    EXPECT_TRUE(entry.VisibleOnForm());
    EXPECT_EQ(entry.DisplayType(), 6);
    EXPECT_EQ(entry.DisplayFormat(), "");
    EXPECT_TRUE(entry.Items().empty());
}

// The first entry for a key stays in force; configuring a second one for the
// same key changes nothing that a lookup sees.
TEST_F(ItemFieldValuesTest, SecondEntryForAKeyLeavesTheFirstInPlace)
{
    TItemFieldValues &first = ItemFieldValues("TTestRecord.Level", 4);
    first.SetCaption("First");
    first.SetReadOnly(true);

    // The call for a taken key still returns an object that can be configured, but a separate one
    // that lookups pass over. Its settings differ from the first entry's, so a leak would show:
    // type 6 against 4, a format against none.
    TItemFieldValues &second = ItemFieldValues("TTESTRECORD.LEVEL", "%.1f", 6);
    second.SetCaption("Second");
    second.SetReadOnly(false);
    second.SetVisibleOnForm(false);
    second.AddItem(1, "One");
    EXPECT_NE(&second, &first);

    const auto record = Record();
    const TItemFieldValues *found = GetItemField(*record, "Level");
    ASSERT_EQ(found, &first);
    EXPECT_EQ(found->Caption(), "First");
    EXPECT_TRUE(found->ReadOnly());
    EXPECT_TRUE(found->VisibleOnForm());
    EXPECT_EQ(found->DisplayFormat(), "");
    EXPECT_TRUE(found->Items().empty());
    EXPECT_EQ(GetDisplayType(*record, "Level", 0), 4);
    EXPECT_EQ(GetDisplayData(*record, "Level", 1), TVariant(1));
}

TEST_F(ItemFieldValuesTest, DisplayTypeFallsBackToTheDefault)
{
    // Type 0 in an entry counts as not set, so the caller's default 5 is returned, whereas Stamp's
    // type 1 wins over the default 3.
    ItemFieldValues("TTestRecord.Active", 0);
    ItemFieldValues("TTestRecord.Stamp", 1);
    const auto derived = Derived();

    EXPECT_EQ(GetDisplayType(*derived, "Active", 5), 5); // entry of type 0
    EXPECT_EQ(GetDisplayType(*derived, "Note", 4), 4);   // no entry
    EXPECT_EQ(GetDisplayType(*derived, "Stamp", 3), 1);
}

TEST_F(ItemFieldValuesTest, AllowedValuesMatchByTrimmedText)
{
    // Values are compared by their text without surrounding blanks: the integer 2 finds the item
    // "2", "C  " finds " C ", and 7.0 becomes "7" and finds the integer 7. Items are searched in
    // the order of adding.
    TItemFieldValues &entry = ItemFieldValues("TTestRecord.TestRecordID", 6);
    entry.AddItem("2", "Active");
    entry.AddItem(" C ", "Charge");
    entry.AddItem(7, "Seven");
    entry.AddItem("7", "Second seven");
    const auto record = Record();

    struct TCase {
        TVariant Value;
        TVariant Expected;
    };
    const TCase cases[] = {
        {2, "Active"},
        {3, 3},                 // no allowed value: unchanged, still an integer
        {"C", "Charge"},
        {"C  ", "Charge"},
        {"c", "c"},             // texts compare with regard to case
        {"7", "Seven"},         // the first match wins
        {7.0, "Seven"},
        {TVariant(), TVariant()},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(GetDisplayData(*record, "TestRecordID", c.Value), c.Expected) << c.Value.AsString();
        EXPECT_EQ(entry.FindDisplayData(c.Value), c.Expected) << c.Value.AsString();
    }
    // An object reference has no text to compare.
    EXPECT_EQ(GetDisplayData(*record, "TestRecordID", TVariant(record.get())), TVariant(record.get()));
    // A field without an entry shows the value as it is.
    EXPECT_EQ(GetDisplayData(*record, "Note", 2), TVariant(2));
}

TEST_F(ItemFieldValuesTest, DisplayFormatAppliesToSingleAndDoubleResults)
{
    // An allowed value comes before the format: -1.0 shows "---" and not "-1.0".
    ItemFieldValues("TTestRecord.Amount", "%.1f", 3).AddItem(-1.0, "---");
    ItemFieldValues("TTestRecord.Ratio", "%g", 3);
    const auto derived = Derived();

    EXPECT_EQ(GetDisplayData(*derived, "Amount", 12.345), TVariant("12.3"));
    EXPECT_EQ(GetDisplayData(*derived, "Amount", 12.345f), TVariant("12.3"));
    EXPECT_EQ(GetDisplayData(*derived, "Amount", 12), TVariant(12));
    EXPECT_EQ(GetDisplayData(*derived, "Amount", -1.0), TVariant("---"));
    EXPECT_EQ(GetDisplayData(*derived, "Amount", TDateTime(1.5)), TVariant(TDateTime(1.5)));
    // A single shows the digits it holds, not those of its widened binary value.
    EXPECT_EQ(GetDisplayData(*derived, "Ratio", 0.1f), TVariant("0.1"));
}

// The process locale never changes a displayed number.
TEST_F(ItemFieldValuesTest, DisplayFormatIgnoresACommaDecimalLocale)
{
    ItemFieldValues("TTestRecord.Amount", "%.1f V", 3);
    const auto record = Record();

    // setlocale returns a pointer that a later call may invalidate, so the name is copied into a
    // string before the locale changes.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    // Both results are taken while the comma locale is active and compared after the saved one is
    // back. The machine needs de_DE.UTF-8 installed, or the assertion above ends the test.
    const TVariant shown = GetDisplayData(*record, "Amount", 12.345);
    const std::string grouped = FormatDisplayValue("%n", 1234567.5);
    std::setlocale(LC_ALL, saved.c_str());

    EXPECT_EQ(shown, TVariant("12.3 V"));
    EXPECT_EQ(grouped, "1,234,567.50");
}

TEST(FormatDisplayValue, Conversions)
{
    struct TCase {
        const char *Format;
        double Value;
        const char *Expected;
    };
    // %f and %n show two decimals by default. For %e the precision counts all significant digits:
    // "%.3e" turns 12345.678 into 1.23E+004. %g drops trailing zeros and goes to exponent form
    // when the whole part needs more digits than the precision, so "%.3g" gives 1.23E4 for 12345
    // but 123 for 123.45. Rounding may carry into a new digit, as from 9.96 to 10.0. A width pads
    // but does not cut.
    const TCase cases[] = {
        {"%.1f", 12.345, "12.3"},
        {"%f", 2.5, "2.50"},
        {"%.0f", 2.5, "3"},         // exact ties round away from zero
        {"%.1f", 0.25, "0.3"},
        {"%.1f", -0.25, "-0.3"},
        {"%.2f", 1.005, "1.00"},    // 1.005 is stored just below the tie
        {"%.1f", 9.96, "10.0"},
        {"%.1f", -0.04, "0.0"},     // no minus sign on a zero
        {"%.0f", 0.5, "1"},
        {"%.0f", 0.04, "0"},
        {"%8.2f", 3.14159, "    3.14"},
        {"%-8.2f|", 3.14159, "3.14    |"},
        {"%2.2f", 123.456, "123.46"},
        {"Level: %.1F %%", 7, "Level: 7.0 %"},
        {"%n", -1234567.891, "-1,234,567.89"},
        {"%.0n", 999.5, "1,000"},
        {"%.1n", 123.45, "123.5"},
        {"%e", 12.345, "1.23450000000000E+001"},
        {"%.3e", 12345.678, "1.23E+004"},
        {"%.3e", -0.00012345, "-1.23E-004"},
        {"%.2e", 9.96, "1.0E+001"},
        {"%.3e", 0, "0.00E+000"},
        {"%g", 12.345, "12.345"},
        {"%g", 0.1, "0.1"},
        {"%g", 1e20, "1E20"},
        {"%g", 0.00001, "0.00001"},
        {"%g", -1.5e-6, "-1.5E-6"},
        {"%g", 0, "0"},
        {"%.3g", 12345, "1.23E4"},
        {"%.3g", 123.45, "123"},
        {"%.2g", 9.96, "10"},
        {"%.1f", std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {"%6.1f", -std::numeric_limits<double>::infinity(), "  -INF"},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(FormatDisplayValue(c.Format, c.Value), c.Expected) << c.Format << " " << c.Value;
}

// A display format is literal text around exactly one floating-point
// conversion; anything else is refused when the entry is made.
TEST_F(ItemFieldValuesTest, InvalidDisplayFormatIsRefused)
{
    for (const char *format : {"plain text", "%d", "%s", "%.1f %.1f", "%", "50%", "%.1", "%*.1f", "%0:f",
                               "%1000f"}) {
        try {
            ItemFieldValues("TTestRecord.Amount", format, 3);
            ADD_FAILURE() << "accepted '" << format << "'";
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message(), "Format '" + std::string(format) + "' invalid or incompatible with argument");
        }
    }
    // A refused format leaves nothing registered, even after ten tries.
    EXPECT_EQ(GetItemField(*Record(), "Amount"), nullptr);
}

TEST_F(ItemFieldValuesTest, LookupsRunBesideRegistration)
{
    ItemFieldValues("TTestRecord.Name", 4).SetCaption("Name");
    const auto derived = Derived();
    std::atomic<int> wrong = 0;
    {
        // The threads are joined when this vector is destroyed at the end of the block, so the
        // counter is final when it is checked. The record and the counter are declared outside and
        // outlive the threads that refer to them.
        std::vector<std::jthread> readers;
        for (int i = 0; i < 4; ++i)
            readers.emplace_back([&] {
                for (int n = 0; n < 5000; ++n)
                    if (Caption(GetItemField(*derived, "Name")) != "Name")
                        ++wrong;
            });
        // Each new key goes into the registry the readers are searching; the entry they look for
        // must stay reachable throughout.
        for (int i = 0; i < 2000; ++i)
            ItemFieldValues("TTestRecord.Field" + std::to_string(i), 0);
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_NE(GetItemField(*derived, "Field1999"), nullptr);
}
