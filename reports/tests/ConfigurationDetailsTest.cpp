/*
 * Tests the named texts that describe a site's battery configuration, and the summary of used
 * strings with their monoblock counts. The details object is filled by separate setters, for the
 * site, the battery type, the string and monoblock lists and the used strings, and is then asked
 * for text. Each setter copies what it is given and ignores null. Unknown names give empty text
 * instead of an error.
 */
#include "reports/uConfigurationDetails.h"

#include "KroShare/uKroDateTime.h"
#include "reports/uReportUtils.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

using namespace kroshare;

namespace {

using namespace reports;

// The record's field names differ from the names the details answer to: UserDefined1 is read as
// Reference and Longitude as BatterySystemRating. The cases in SiteCases rely on that mapping, so
// the texts here and there must change together.
std::unique_ptr<TSiteInfo> SampleSite()
{
    auto site = TSiteInfo::Create();
    site->SetDescription("North hall UPS");
    site->SetUserDefined1("REF-17");
    site->SetUserDefined2("1 Mill Lane");
    site->SetLongitude("240 V 100 Ah");
    site->SetUserDefined3("Charger maker");
    site->SetUserDefined4("CX 40");
    site->SetUserDefined5("first note");
    site->SetUserDefined6("second note");
    site->SetBatteryAge(2.4F);
    site->SetBatteryWarrantyPeriod(10);
    site->SetDateOfInstallation(EncodeDate(2021, 6, 14));
    site->EndUpdate();
    return site;
}

// The capacity of 99.96 is chosen to show rounding: with one decimal it reads 100.0.
std::unique_ptr<TBatteryType> SampleBatteryType()
{
    auto type = TBatteryType::Create();
    type->SetManufacturer("Cell maker");
    type->SetModel("M12-100");
    type->SetCapStd(99.96);
    type->SetVm(12);
    type->EndUpdate();
    return type;
}

TIntegerList List(std::initializer_list<std::int32_t> values)
{
    TIntegerList list;
    for (const std::int32_t value : values)
        list.Add(value);
    return list;
}

// A name to pass to GetValueAsString and the exact text expected back.
struct TValueCase {
    const char *Name;
    std::string Text;
};

// DateOfInstallation is checked apart from these, because its expected text is computed with
// ReportFormatDate instead of written out.
const TValueCase SiteCases[] = {
    {"BatteryAge", "2.4 Years"},
    {"Description", "North hall UPS"},
    {"Reference", "REF-17"},
    {"BatterySystemRating", "240 V 100 Ah"},
    {"UPSManufacturer", "Charger maker"},
    {"UPSModel", "CX 40"},
    {"Misc1", "first note"},
    {"Misc2", "second note"},
    {"BatteryWarrantyPeriod", "10.0 Years"},
};

// The text is compared to the character: the voltage has no space before its V and one after it.
const TValueCase BatteryCases[] = {
    {"BatteryManufacturer", "Cell maker"},
    {"BatteryModel", "M12-100"},
    {"BatteryCapacity", "100.0 Ah"},
    {"BatteryVoltage", "12.0V "},
};

} // namespace

// Each record's values are empty until the record is set, and setting one
// record leaves the other's values empty.
TEST(ConfigurationDetails, ValuesComeFromTheRecordSetForThem)
{
    TConfigurationDetails details;
    for (const auto &c : SiteCases)
        EXPECT_EQ(details.GetValueAsString(c.Name), "") << c.Name;
    EXPECT_EQ(details.GetValueAsString("DateOfInstallation"), "");
    for (const auto &c : BatteryCases)
        EXPECT_EQ(details.GetValueAsString(c.Name), "") << c.Name;

    // The sample record is destroyed at the end of this statement, so the checks below pass only
    // if the details hold their own copy.
    details.SetSiteInfo(SampleSite().get());
    for (const auto &c : SiteCases)
        EXPECT_EQ(details.GetValueAsString(c.Name), c.Text) << c.Name;
    EXPECT_EQ(details.GetValueAsString("DateOfInstallation"), ReportFormatDate(EncodeDate(2021, 6, 14)));
    for (const auto &c : BatteryCases)
        EXPECT_EQ(details.GetValueAsString(c.Name), "") << c.Name;

    details.SetBatteryType(SampleBatteryType().get());
    for (const auto &c : BatteryCases)
        EXPECT_EQ(details.GetValueAsString(c.Name), c.Text) << c.Name;

    // Missing records change nothing.
    details.SetSiteInfo(nullptr);
    details.SetBatteryType(nullptr);
    EXPECT_EQ(details.GetValueAsString("Reference"), "REF-17");
    EXPECT_EQ(details.GetValueAsString("BatteryModel"), "M12-100");
}

TEST(ConfigurationDetails, UnknownNamesAndOtherCasesGiveEmptyText)
{
    TConfigurationDetails details;
    // Both records are set first, so an empty result comes from the name and not from a missing
    // record. Names must match in case and spacing, and the records' own field names, such as Vm,
    // are not accepted.
    details.SetSiteInfo(SampleSite().get());
    details.SetBatteryType(SampleBatteryType().get());
    for (const char *name : {"", "reference", "REFERENCE", "Reference ", "UserDefined1", "Address", "Vm", "CapStd"})
        EXPECT_EQ(details.GetValueAsString(name), "") << '"' << name << '"';
}

TEST(ConfigurationDetails, UnknownInstallationDateAndSpecialValues)
{
    auto site = SampleSite();
    // Date zero stands for an unknown date and gives a word, unlike a missing site record, which
    // gives empty text. A zero age is an ordinary value and is formatted.
    site->SetDateOfInstallation(TDateTime(0));
    site->SetBatteryAge(0);
    TConfigurationDetails details;
    details.SetSiteInfo(site.get());
    EXPECT_EQ(details.GetValueAsString("DateOfInstallation"), "Unknown");
    EXPECT_EQ(details.GetValueAsString("BatteryAge"), "0.0 Years");
}

// The details keep copies: the records handed in may change or go.
TEST(ConfigurationDetails, RecordsAndListsAreCopied)
{
    TConfigurationDetails details;
    {
        auto site = SampleSite();
        auto type = SampleBatteryType();
        details.SetSiteInfo(site.get());
        details.SetBatteryType(type.get());
        // Changed after being handed over, and destroyed when the block ends; neither may reach
        // the details.
        site->SetUserDefined1("changed");
        type->SetModel("changed");
    }
    EXPECT_EQ(details.GetValueAsString("Reference"), "REF-17");
    EXPECT_EQ(details.GetValueAsString("BatteryModel"), "M12-100");

    TIntegerList strings = List({1, 3});
    TIntegerList monoblocks = List({1, 24, 25, 48});
    TIntegerList used = List({3});
    details.SetStringAndMonoblockNumbers(&strings, &monoblocks);
    details.SetUsedStrings(&used);
    // All three lists are altered after the call. If the monoblock list were shared, its fifth
    // entry would make the length odd and the text empty.
    strings.Clear();
    monoblocks.Add(1);
    used.Add(1);
    EXPECT_EQ(details.GetUsedStringDetails(true), "3(24)");
}

TEST(ConfigurationDetails, UsedStringDetails)
{
    // Monoblocks holds a first and last number for each entry of Strings, in the same order, and
    // the count is last - first + 1: string 3 with 49 to 60 gives 12. Used strings are looked up
    // by number, not position. One without a pair appears without brackets, an odd-length list
    // gives empty text, and the widest range, 2 to the power 32, needs more than 32 bits.
    const struct {
        const char *Name;
        TIntegerList Strings;
        TIntegerList Monoblocks;
        TIntegerList Used;
        std::string WithCounts;
        std::string WithoutCounts;
    } cases[] = {
        {"two of three strings", List({1, 2, 3}), List({1, 24, 25, 48, 49, 72}), List({1, 3}), "1(24), 3(24)", "1, 3"},
        {"in the used order", List({1, 2, 3}), List({1, 24, 25, 48, 49, 60}), List({3, 1}), "3(12), 1(24)", "3, 1"},
        {"one string", List({5}), List({1, 1}), List({5}), "5(1)", "5"},
        {"a used string the site lacks", List({1, 2}), List({1, 24, 25, 48}), List({1, 7}), "1(24), 7", "1, 7"},
        {"a string without its pair", List({1, 2, 3}), List({1, 24, 25, 48}), List({1, 3}), "1(24), 3", "1, 3"},
        // The device inputs give a string without monoblock inputs the
        // empty range from the highest to the lowest integer.
        {"a string without monoblocks", List({1, 2}), List({1, 24, 2147483647, -2147483647 - 1}), List({1, 2}),
         "1(24), 2(0)", "1, 2"},
        {"the widest range", List({1}), List({-2147483647 - 1, 2147483647}), List({1}), "1(4294967296)", "1"},
        {"no monoblock numbers", List({1, 2}), List({}), List({1, 2}), "1, 2", "1, 2"},
        {"odd monoblock numbers", List({1, 2}), List({1, 24, 25}), List({1, 2}), "", ""},
        {"nothing used", List({1, 2}), List({1, 24, 25, 48}), List({}), "", ""},
    };
    for (const auto &c : cases) {
        // Adds the case's name to a failure message from either check below.
        SCOPED_TRACE(c.Name);
        TConfigurationDetails details;
        details.SetStringAndMonoblockNumbers(&c.Strings, &c.Monoblocks);
        details.SetUsedStrings(&c.Used);
        EXPECT_EQ(details.GetUsedStringDetails(true), c.WithCounts);
        EXPECT_EQ(details.GetUsedStringDetails(false), c.WithoutCounts);
    }
}

TEST(ConfigurationDetails, ListsAreSetOnlyWhenGiven)
{
    TConfigurationDetails details;
    const TIntegerList strings = List({1, 2});
    const TIntegerList monoblocks = List({1, 24, 25, 48});
    const TIntegerList used = List({2});
    // The used strings are set before the lists they refer to, the reverse of the other tests: the
    // text is worked out when asked for, so the order does not matter.
    details.SetUsedStrings(&used);
    details.SetStringAndMonoblockNumbers(&strings, &monoblocks);
    EXPECT_EQ(details.GetUsedStringDetails(true), "2(24)");

    // One list alone is not taken: the pair stays as it was.
    const TIntegerList odd = List({1, 2, 3});
    // Had the three numbers been taken as monoblocks, the odd length would have emptied the text
    // checked below.
    details.SetStringAndMonoblockNumbers(nullptr, &odd);
    details.SetStringAndMonoblockNumbers(&odd, nullptr);
    details.SetUsedStrings(nullptr);
    EXPECT_EQ(details.GetUsedStringDetails(true), "2(24)");
}
