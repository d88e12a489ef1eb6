/*
 * Checks how discharge headers are counted into summary rows, and how those rows are turned into
 * field texts and CSV lines. The fixture registers the record classes around each test and builds
 * headers from offsets in seconds, so that a case reads as plain numbers. The tests feed such
 * headers to the string and site functions and read the totals back from rows in FRows, which
 * starts empty for each test. An ampere-hour value of -1000000 stands for no valid figure.
 */
#include "reports/varnholt/uVarnholtRecords.h"
#include "reports/varnholt/uVarnholtSummaries.h"

#include "KroShare/uItem.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDischargeSummaryHeader.h"
#include "model/topology/uStringDetail.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;

namespace {

using namespace reports;

const TDateTime Start = EncodeDateTime(2024, 3, 5, 10, 0, 0, 0);

// A span holds days as a double, so whole seconds may come back slightly off; rounding makes them
// comparable. 730 s is stored as about 0.008449.
long long Seconds(TDateTime span)
{
    return std::llround(span.Value * 86400.0);
}

class VarnholtSummariesTest : public ::testing::Test {
protected:
    VarnholtSummariesTest() { RegisterVarnholtClasses(); }
    ~VarnholtSummariesTest() override { UnRegisterVarnholtClasses(); }

    // A summary header of the input starting `offset` seconds after Start
    // and lasting `seconds`.
    static TDischargeSummaryHeader &AddHeader(TDeviceInputDataHeaders &headers, int input, int offset, int seconds,
                                              double ah = -1000000)
    {
        auto header = TDischargeSummaryHeader::Create();
        header->SetDeviceInputID(input);
        // Count grows with each insertion, so one list's headers get the distinct IDs 100, 101,
        // 102 and so on.
        header->SetDeviceInputDataHeaderID(headers.Count() + 100);
        header->SetStartDate(Start + offset * OneSecond);
        header->SetStartTime(Start + offset * OneSecond);
        header->SetEndTime(Start + (offset + seconds) * OneSecond);
        header->SetMode("D");
        header->SetTotalAh(static_cast<float>(ah));
        header->SetVersion(3);
        header->EndUpdate();
        return static_cast<TDischargeSummaryHeader &>(*headers.InsertItem(std::move(header)));
    }

    TDischargeSummaryDatas FRows;
};

// The lookups must return the very class object, hence the comparison of addresses. In the loop,
// rfind from position 0 can match only at the start of the text, so a problem fails the test just
// when it begins with this tag and a blank.
TEST_F(VarnholtSummariesTest, RegistersWithoutClashes)
{
    const TItemClassInfo &info = TDischargeSummaryData::StaticClass();
    EXPECT_EQ(ItemClassByTagName("DischargeSummaryData"), &info);
    EXPECT_EQ(ItemClassByCompactTagName(info.CompactTagName()), &info);
    // The model's own clashes are older; none may name this tag.
    for (const std::string &problem : ItemRegistrationProblems())
        EXPECT_NE(problem.rfind(info.CompactTagName() + " ", 0), 0U) << problem;
    const TDischargeSummaryData &row = *FRows.Add();
    EXPECT_EQ(row.GetDisplayName(), "DischargeSummaryData");
    EXPECT_EQ(TDischargeSummaryData::StaticClass().TagName(), "DischargeSummaryData");
    EXPECT_EQ(TDischargeSummaryData::StaticClass().PrimaryField(), "DischargeSummaryDataID");
    EXPECT_EQ(TDischargeSummaryData::StaticClass().ObjectVersion(), 1);
}

TEST_F(VarnholtSummariesTest, FieldTexts)
{
    TDischargeSummaryData &row = *FRows.Add();
    row.SetSiteName("North, \"Yard\"");
    row.SetLessThan1Min(3);
    row.SetOneTo10Min(12);
    row.SetGreaterThan10Min(1);
    row.SetTotalDischarges(16);
    // More than a day: the text has to read 26:00:59, the hours running past 24.
    row.SetTotalDuration(TDateTime(26.0 / 24 + 59 * OneSecond));
    row.SetTotalAh(123.45);
    row.SetStringNumber(2);
    row.SetStringName("String B");
    row.SetDataMissing(true);
    row.EndUpdate();
    // ByString matters for StringName, which gives the row's own name in a report by string and
    // "All" in one by site. Names that have no text give "?", StringNumber among them although the
    // row has that field.
    const struct {
        const char *Field;
        bool ByString;
        const char *Text;
    } cases[] = {
        {"SiteName", false, "North, \"Yard\""},
        {"LessThan1Min", false, "3"},
        {"OneTo10Min", false, "12"},
        {"GreaterThan10Min", false, "1"},
        {"TotalDischarges", false, "16"},
        {"TotalDischargesEx", false, "16 *"},
        {"TotalDuration", false, "26:00:59"},
        {"TotalAh", false, "123.5"},
        {"StringName", true, "String B"},
        {"StringName", false, "All"},
        {"DataMissing", false, "True"},
        {"StringNumber", true, "?"},
        {"Nothing", false, "?"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(row.GetFieldAsString(c.Field, c.ByString), c.Text) << c.Field;

    row.SetDataMissing(false);
    row.SetTotalAh(-1000000);
    row.SetTotalDuration(TDateTime(0));
    EXPECT_EQ(row.GetFieldAsString("TotalDischargesEx", false), "16");
    EXPECT_EQ(row.GetFieldAsString("TotalAh", false), "-");
    EXPECT_EQ(row.GetFieldAsString("TotalDuration", false), "00:00:00");
    EXPECT_EQ(row.GetFieldAsString("DataMissing", false), "False");
}

TEST_F(VarnholtSummariesTest, DurationClassesAtTheirEdges)
{
    // Each limit is tried on both sides: with short discharges ignored, 8 s is dropped and 9 s
    // counts; 59 s is under a minute and 60 s is not; 599 s is in the middle class and 600 s in
    // the top one.
    const struct {
        int Seconds;
        bool IgnoreShort;
        int Less, OneTo10, Greater;
    } cases[] = {
        {8, true, 0, 0, 0},  {8, false, 1, 0, 0}, {9, true, 1, 0, 0},   {59, false, 1, 0, 0},
        {60, false, 0, 1, 0}, {599, false, 0, 1, 0}, {600, false, 0, 0, 1}, {0, false, 1, 0, 0},
    };
    for (const auto &c : cases) {
        TDeviceInputDataHeaders headers;
        TDischargeSummaryData &row = *FRows.Add();
        // Runs while the list is still empty, so the header added next is counted by
        // AddDurationClasses alone and not twice.
        ProcessStringDischarges(row, headers, c.IgnoreShort);
        const TDischargeSummaryHeader &header = AddHeader(headers, 1, 0, c.Seconds);
        AddDurationClasses(row, header, c.IgnoreShort);
        const int counted = c.Less + c.OneTo10 + c.Greater;
        EXPECT_EQ(row.GetLessThan1Min(), c.Less) << c.Seconds;
        EXPECT_EQ(row.GetOneTo10Min(), c.OneTo10) << c.Seconds;
        EXPECT_EQ(row.GetGreaterThan10Min(), c.Greater) << c.Seconds;
        EXPECT_EQ(row.GetTotalDischarges(), counted) << c.Seconds;
        EXPECT_EQ(Seconds(row.GetTotalDuration()), counted * c.Seconds) << c.Seconds;
    }
}

TEST_F(VarnholtSummariesTest, AStringRowCountsShortAmpereHoursButNotShortDurations)
{
    TDeviceInputDataHeaders headers;
    // Too short for the count and for the 700 + 30 = 730 s, yet its 0.5 Ah enters the 0.5 + 20.25
    // = 20.75.
    AddHeader(headers, 1, 0, 8, 0.5);
    AddHeader(headers, 1, 3600, 700, 20.25);
    AddHeader(headers, 1, 7200, 30);  // no valid ampere-hours
    TDischargeSummaryData &row = *FRows.Add();
    ProcessStringDischarges(row, headers, true);
    EXPECT_DOUBLE_EQ(row.GetTotalAh(), 20.75);
    EXPECT_EQ(row.GetTotalDischarges(), 2);
    EXPECT_EQ(row.GetGreaterThan10Min(), 1);
    EXPECT_EQ(row.GetLessThan1Min(), 1);
    EXPECT_EQ(Seconds(row.GetTotalDuration()), 730);

    TDischargeSummaryData &none = *FRows.Add();
    TDeviceInputDataHeaders invalid;
    AddHeader(invalid, 1, 0, 30);
    ProcessStringDischarges(none, invalid, false);
    // Without a valid amount a string row totals 0, whereas a site row without discharges has
    // -1000000.
    EXPECT_EQ(none.GetTotalAh(), 0);
}

TEST_F(VarnholtSummariesTest, SimultaneousDischargesOfASiteCountOnceWithinAMinute)
{
    // Strings 1 and 2 start 60 s apart (one discharge), then 61 s apart (two).
    TDeviceInputDataHeaders headers;
    // Input 12 goes in before input 11, which starts earlier: the result must not depend on the
    // order of insertion.
    AddHeader(headers, 12, 60, 300, 10);
    AddHeader(headers, 11, 0, 300, 11);
    AddHeader(headers, 11, 3600, 100, 1);
    AddHeader(headers, 12, 3661, 100, 2);
    TDischargeSummaryData &row = *FRows.Add();
    ProcessSiteDischarges(row, headers, 2, false);
    // The starts at 0 and 60 s make one discharge, those at 3600 and 3661 s two. Ampere-hours add
    // up over all four headers even where discharges merge: 10 + 11 + 1 + 2 = 24.
    EXPECT_EQ(row.GetTotalDischarges(), 3);
    EXPECT_EQ(row.GetOneTo10Min(), 3);
    EXPECT_DOUBLE_EQ(row.GetTotalAh(), 24);
    EXPECT_TRUE(row.GetDataMissing());  // the second pair is two discharges of one string each
    // 300 + 100 + 100: the first pair adds 300 s, not the 360 s from its first start to its last
    // end.
    EXPECT_EQ(Seconds(row.GetTotalDuration()), 500);  // input 11 stays in the first pair
}

TEST_F(VarnholtSummariesTest, ASiteWithoutDischargesHasNoAmpereHours)
{
    TDeviceInputDataHeaders headers;
    TDischargeSummaryData &row = *FRows.Add();
    ProcessSiteDischarges(row, headers, 0, false);
    EXPECT_EQ(row.GetTotalAh(), -1000000);
    EXPECT_EQ(row.GetTotalDischarges(), 0);
    EXPECT_FALSE(row.GetDataMissing());
}

TEST_F(VarnholtSummariesTest, DischargesMissingWhenAGroupLacksAString)
{
    // The minute runs from the group's first start, not from the previous header: a fourth string
    // at 61 s opens a new group though it is only 41 s after the third, leaving groups of 3 and 1
    // where 4 are expected. An empty list misses nothing, even with 4 strings. One header against
    // 0 strings does count as missing, so the rule is no plain fewer-than.
    const struct {
        std::vector<std::pair<int, int>> Starts;  // input, offset in seconds
        int Strings;
        bool Missing;
    } cases[] = {
        {{}, 4, false},
        {{{1, 0}, {2, 10}, {3, 20}}, 4, true},
        {{{1, 0}, {2, 10}, {3, 20}, {4, 60}}, 4, false},
        {{{1, 0}, {2, 10}, {3, 20}, {4, 61}}, 4, true},
        {{{1, 0}, {2, 60}, {1, 500}, {2, 530}}, 2, false},
        {{{1, 0}, {2, 60}, {1, 500}}, 2, true},  // the last group counts too
        {{{1, 0}}, 0, true},
    };
    for (const auto &c : cases) {
        TDeviceInputDataHeaders headers;
        for (const auto &[input, offset] : c.Starts)
            AddHeader(headers, input, offset, 30);
        EXPECT_EQ(DischargesMissing(headers, c.Strings), c.Missing) << c.Starts.size() << " of " << c.Strings;
    }
}

TEST_F(VarnholtSummariesTest, StringNamesFromTheDetailsOfTheSameController)
{
    TStringDetails details;
    // String 1 exists at both controllers and twice at the second, so the lookup must match both
    // numbers and take the first hit, Beta and not Gamma. String 2 has no detail and gets a name
    // made from its number.
    for (const auto &[monitor, number, name] :
         {std::tuple{1, 1, "Alpha"}, std::tuple{2, 1, "Beta"}, std::tuple{2, 1, "Gamma"}}) {
        TStringDetail &detail = *details.Add();
        detail.SetMonitorId(monitor);
        detail.SetStringNumber(number);
        detail.SetStringName(name);
        detail.EndUpdate();
    }
    EXPECT_EQ(StringNameOf(details, 2, 1), "Beta");
    EXPECT_EQ(StringNameOf(details, 1, 1), "Alpha");
    EXPECT_EQ(StringNameOf(details, 1, 2), "String 2");
}

TEST_F(VarnholtSummariesTest, CsvQuotesASiteNameOnlyWhenItMust)
{
    const auto row = [this](const char *site, const char *string, int total, double ah) {
        TDischargeSummaryData &r = *FRows.Add();
        r.SetSiteName(site);
        r.SetStringName(string);
        r.SetOneTo10Min(total);
        r.SetTotalDischarges(total);
        r.SetTotalDuration(TDateTime(26.5 / 24));
        r.SetTotalAh(ah);
        r.SetDataMissing(true);
        r.EndUpdate();
    };
    // 5.25 is exact in binary, so this pins how a half is rounded: up to 5.3, where rounding to
    // even would give 5.2.
    row("Plain Site", "Bank \"A\"", 2, 5.25);
    row("Dock 4, \"East\"", "B", 1, -1000000);
    TVarnholtCSVHead head{"Month of March 2024", "05/03/2024 10:00:00", "", true};
    // The site name is quoted only for its comma or quotes; the other fields are quoted in both
    // rows, with inner quotes doubled. 26.5 hours read as 26.30, hours and minutes. Rows keep the
    // list's order, so sorting is the caller's task.
    const std::vector<std::string> expected = {
        "Discharge Summary Report",
        "Period: Month of March 2024",
        "File Generated: 05/03/2024 10:00:00",
        "",
        "System, String, <1 min, 1-10 min, >10 min, Total, Total Duration, Total Ah",
        "Plain Site,\"Bank \"\"A\"\"\",\"0\",\"2\",\"0\",\"2\",\"26.30\",\"5.3\"",
        "\"Dock 4, \"\"East\"\"\",\"B\",\"0\",\"1\",\"0\",\"1\",\"26.30\",\"-\"",
    };
    EXPECT_EQ(VarnholtCSVLines(head, FRows), expected);

    head.ByString = false;
    head.ErrorText = "Database gone";
    const std::vector<std::string> lines = VarnholtCSVLines(head, FRows);
    // Three opening lines, a blank, the error, another blank, the heads and two rows make 9. The
    // error moves the heads from index 4 to 6.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "Error: Database gone");
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[6], "System, <1 min, 1-10 min, >10 min, Total, Total Duration, Total Ah");
    EXPECT_EQ(lines[7], "Plain Site,\"0\",\"2\",\"0\",\"2\",\"26.30\",\"5.3\"");
}

} // namespace
