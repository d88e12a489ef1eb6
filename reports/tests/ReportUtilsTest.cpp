#include "reports/uReportUtils.h"

#include "testing/uFakeClock.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

using namespace reports;

constexpr double NoValue = -1000000;    // a limit not set, no reading
constexpr double CodeValue = -1000403;  // a special code
const std::string DegC = "\u00BA" "C";
const std::string DegF = "\u00BA" "F";

// The number forms run once under each locale: a comma-decimal one must
// change nothing.
class ReportNumbers : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        FSaved = std::setlocale(LC_ALL, nullptr);
        ASSERT_NE(std::setlocale(LC_ALL, GetParam()), nullptr) << GetParam() << " is not installed";
    }
    void TearDown() override { std::setlocale(LC_ALL, FSaved.c_str()); }

private:
    std::string FSaved;
};

struct TTextCase {
    const char *Name;
    std::function<std::string()> Format;
    std::string Expected;
};

TEST_P(ReportNumbers, FormattingTable)
{
    const TTextCase cases[] = {
        {"integer padded", [] { return ReportFormatInteger(7, 4); }, "   7"},
        {"integer never cut", [] { return ReportFormatInteger(12345, 3); }, "12345"},
        {"integer without width", [] { return ReportFormatInteger(-42, 0); }, "-42"},
        {"integer negative width", [] { return ReportFormatInteger(5, -3); }, "5"},
        {"integer just a reading", [] { return ReportFormatInteger(-999999, 0); }, "-999999"},
        {"integer no value", [] { return ReportFormatInteger(-1000000, 3); }, "   "},
        {"integer code", [] { return ReportFormatInteger(-1000403, 0); }, ""},
        {"boolean true", [] { return ReportFormatBoolean(true); }, "True"},
        {"boolean false", [] { return ReportFormatBoolean(false); }, "False"},
        {"selection -1", [] { return ReportFormatSelectionNumber(-1); }, "\"Not Count\""},
        {"selection -2", [] { return ReportFormatSelectionNumber(-2); }, "\"All\""},
        {"selection -3", [] { return ReportFormatSelectionNumber(-3); }, "\"None\""},
        {"selection -4", [] { return ReportFormatSelectionNumber(-4); }, "-4"},
        {"selection 12", [] { return ReportFormatSelectionNumber(12); }, "12"},
        {"symbol C", [] { return TemperatureSymbol(false); }, DegC},
        {"symbol F", [] { return TemperatureSymbol(true); }, DegF},
        {"temperature F converted", [] { return FormatTemperature(true, true, true, 20); }, "68.0" + DegF},
        {"temperature F unconverted", [] { return FormatTemperature(true, true, false, 20); }, "20.0" + DegF},
        {"temperature C, convert ignored", [] { return FormatTemperature(false, true, true, 21.3f); }, "21.3" + DegC},
        {"temperature without unit", [] { return FormatTemperature(true, false, true, -40); }, "-40.0"},
        {"temperature no value", [] { return FormatTemperature(true, true, true, NoValue); }, "-"},
        {"temperature code", [] { return FormatTemperature(false, true, false, CodeValue); }, "-"},
        {"limits both", [] { return FormatLimitsIntoOneColumn(mtMBVoltage, 11.5, 14.25); }, "11.50 - 14.25"},
        {"limits low only", [] { return FormatLimitsIntoOneColumn(mtMBVoltage, 1.9, NoValue); }, "1.900"},
        {"limits high only", [] { return FormatLimitsIntoOneColumn(mtStrAmbientT, NoValue, 35); }, "35.0"},
        {"limits none", [] { return FormatLimitsIntoOneColumn(mtMBImpedance, NoValue, CodeValue); }, ""},
        {"limits ohmic", [] { return FormatLimitsIntoOneColumn(mtMBImpedance, 0, 2500); }, "0 - 2500"},
        {"unit MB voltage", [] { return FormatValueWithUnitLocalised(1, false, true, false, 2.1); }, "2.10V"},
        {"unit string voltage", [] { return FormatValueWithUnitLocalised(3, false, true, false, 54.21); }, "54.2V"},
        {"unit ambient F", [] { return FormatValueWithUnitLocalised(2, true, true, true, 25); }, "77.0" + DegF},
        {"unit post C bare", [] { return FormatValueWithUnitLocalised(7, false, false, true, 25); }, "25.0"},
        {"unit current", [] { return FormatValueWithUnitLocalised(4, true, true, true, -12.5); }, "-12.5A"},
        {"unit ohmic", [] { return FormatValueWithUnitLocalised(5, false, true, false, 1234); }, "1234uOhm"},
        {"unit other type", [] { return FormatValueWithUnitLocalised(9, false, true, false, 3); }, ""},
        {"unit no value", [] { return FormatValueWithUnitLocalised(1, false, true, false, NoValue); }, "-"},
        {"unit code", [] { return FormatValueWithUnitLocalised(5, false, true, false, CodeValue); }, "Err403"},
        {"unit code of another type", [] { return FormatValueWithUnitLocalised(9, false, true, false, CodeValue); },
         "Err403"},
    };
    for (const TTextCase &c : cases)
        EXPECT_EQ(c.Format(), c.Expected) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(Locales, ReportNumbers, ::testing::Values("C.UTF-8", "de_DE.UTF-8"));

TEST(ReportUtils, ConvertTemperatureLeavesCodesAlone)
{
    EXPECT_DOUBLE_EQ(ConvertTemperature(true, 100), 212);
    EXPECT_DOUBLE_EQ(ConvertTemperature(true, -40), -40);
    EXPECT_DOUBLE_EQ(ConvertTemperature(true, -999999), -999999.0 * 9 / 5 + 32); // still a reading
    EXPECT_DOUBLE_EQ(ConvertTemperature(false, 37.5), 37.5);
    EXPECT_DOUBLE_EQ(ConvertTemperature(true, NoValue), NoValue);
    EXPECT_DOUBLE_EQ(ConvertTemperature(true, CodeValue), CodeValue);
}

TEST(ReportUtils, BatteryAge)
{
    const std::pair<double, std::string> cases[] = {
        {400, "1 year 1 month"},    // the 3 days left are not shown past a year
        {45, " 1 month 14 days"},   // under a year: a leading blank
        {0.5, ""},
        {0, ""},
        {1, " 1 day"},
        {1.99, " 1 day"},
        {2, " 2 days"},
        {30.4375, " 30 days"}, // the rest is cut to whole days first
        {31, " 1 month"},
        {61, " 2 months"},
        {365.25, "1 year"},
        {730.5, "2 years"},
        {365.25 * 3 + 30.4375 * 2 + 5, "3 years 2 months"},
        {-10, ""},
        {std::numeric_limits<double>::quiet_NaN(), ""},
    };
    for (const auto &[days, text] : cases)
        EXPECT_EQ(BatteryAgeAsText(days), text) << days;
}

TEST(ReportUtils, TimeOfDayAndItsEmptyZero)
{
    EXPECT_EQ(ReportFormatDateTime(EncodeDateTime(2024, 3, 5, 12, 0, 0, 0)), "12:00:00");
    EXPECT_EQ(ReportFormatDateTime(EncodeDateTime(1970, 1, 1, 12, 0, 0, 0)), "12:00:00");
    EXPECT_EQ(ReportFormatDateTime(TDateTime(0.5)), "12:00:00");
    EXPECT_EQ(ReportFormatDateTime(EncodeDateTime(2024, 3, 5, 23, 59, 59, 0)), "23:59:59");
    EXPECT_EQ(ReportFormatDateTime(TDateTime(0)), "");
}

TEST(ReportUtils, DatesFollowTheLocale)
{
    const TDateTime day = EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
    const TReportLocale british(QLocale("en_GB"));
    const TReportLocale german(QLocale("de_DE"));
    const TReportLocale american(QLocale("en_US"));
    EXPECT_EQ(ReportFormatDate(day, british), "05/03/2024");
    EXPECT_EQ(ReportFormatDate(day, german), "05.03.24");
    EXPECT_EQ(ReportFormatDate(day, american), "3/5/24");
    EXPECT_EQ(ReportFormatDate(TDateTime(0), british), "");
    EXPECT_EQ(ReportFormatDate(TDateTime(0.25), british), "30/12/1899");

    // The time zone of a locale's long form is left out: our times carry none.
    EXPECT_EQ(british.LongTime, "HH:mm:ss");
    EXPECT_EQ(american.LongTime, "h:mm:ss AP");
    EXPECT_EQ(british.ShortTime, "HH:mm");

    TFakeClock clock(day);
    EXPECT_EQ(ReportTodaysDate(british), "05/03/2024 14:07:09");
    EXPECT_EQ(ReportTodaysDate(german), "05.03.24 14:07:09");
    EXPECT_EQ(ReportTodaysDate(american), "3/5/24 2:07:09 PM");
}

TEST(ReportUtils, TheDefaultFormatsAreTheProcessLocales)
{
    const TReportLocale system(QLocale::system());
    EXPECT_EQ(ReportLocale().ShortDate, system.ShortDate);
    EXPECT_EQ(ReportLocale().LongTime, system.LongTime);
    const TDateTime day = EncodeDate(2024, 3, 5);
    EXPECT_EQ(ReportFormatDate(day), ReportFormatDate(day, system));
    // Taken once: the same object on every call.
    EXPECT_EQ(&ReportLocale(), &ReportLocale());
}

} // namespace

// Whole months and years, single days and everything else; each rule asks
// the same year, so a year and a day apart is no single date.
TEST(ReportPeriodText, MonthYearDayOrRange)
{
    const TReportLocale locale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const auto day = [](int y, int m, int d) { return EncodeDate(y, m, d); };
    const auto last = [](int y, int m, int d) { return SetToEndOfDay(EncodeDate(y, m, d)); };
    struct TCase {
        TDateTime Start;
        TDateTime End;
        std::string Text;
    };
    const TCase cases[] = {
        {day(2024, 3, 1), last(2024, 3, 31), "month of March 2024"},
        {day(2024, 2, 1), last(2024, 2, 29), "month of February 2024"},
        {day(2023, 2, 1), last(2023, 2, 28), "month of February 2023"},
        {day(2024, 2, 1), last(2024, 2, 28), "01/02/2024 to 28/02/2024"},  // a leap year's February lacks a day
        {day(2024, 1, 1), last(2024, 12, 31), "Year of 2024"},
        {day(2024, 5, 5), last(2024, 5, 5), "05/05/2024"},
        {day(2023, 5, 5), last(2024, 5, 5), "05/05/2023 to 05/05/2024"},
        {day(2023, 3, 1), last(2024, 3, 31), "01/03/2023 to 31/03/2024"},
        {day(2023, 1, 1), last(2024, 12, 31), "01/01/2023 to 31/12/2024"},
        {day(2024, 3, 3), last(2024, 3, 20), "03/03/2024 to 20/03/2024"},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(ReportPeriodText(c.Start, c.End, "month of ", locale), c.Text) << c.Text;
    EXPECT_EQ(ReportPeriodText(day(2024, 3, 1), last(2024, 3, 31), "Month of ", locale), "Month of March 2024");
}

// Hours go on past a day; milliseconds round, then the second is cut.
TEST(ReportFormatWholeHours, HoursDoNotWrapAtADay)
{
    const double hour = 1.0 / 24;
    struct TCase {
        double Span;
        char Separator;
        bool Seconds;
        std::string Text;
    };
    const TCase cases[] = {
        {26 * hour, ':', true, "26:00:00"},
        {26 * hour, '.', false, "26.00"},
        {0, ':', true, "00:00:00"},
        {(3600 + 125.9996) / 86400, ':', true, "01:02:06"},
        {(3600 + 125.4) / 86400, '.', false, "01.02"},
        {100 * 24 * hour + 59.0 / 1440, ':', true, "2400:59:00"},
        {-1.5 * hour, ':', true, "-01:30:00"},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(FormatWholeHours(TDateTime(c.Span), c.Separator, c.Seconds), c.Text) << c.Text;
}
