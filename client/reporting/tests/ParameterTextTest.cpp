/*
 * Builds report parameter texts under a decimal-comma locale and compares them with the exact
 * key=value lines and day-first dates expected, then checks how a period is worded.
 */
#include "client/reporting/uReportForm.h"
#include "client/reporting/tests/CommaLocale.h"

#include "qtplatform/tests/QtTestApplication.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <string>

// Numbers and fixed dates of a parameter text never take the locale's forms.
TEST(ReportParameterText, NumbersAndDatesKeepTheirFixedForms)
{
    // Lives for the whole test: under a decimal-point locale, locale-dependent formatting of 1.5
    // would pass unnoticed, hence the skip.
    const TCommaLocale comma;
    if (!comma.Available())
        GTEST_SKIP() << "no de_DE locale on this machine";
    struct TCase {
        double Value;
        const char *Text;
    };
    const TCase cases[] = {{1.5, "1.5"}, {-2.75, "-2.75"}, {0.05, "0.05"}, {100.0, "100"}, {1234567.25, "1234567.25"}};
    for (const TCase &c : cases) {
        TReportParameterText text;
        text.Line("CustomThreshold", c.Value);
        EXPECT_EQ(text.Text(), std::string("CustomThreshold=") + c.Text + "\r\n");
    }
    TReportParameterText text;
    // Section and Line end with CRLF, Last adds none.
    text.Section("Report").Line("Start", ParameterDate(EncodeDate(2024, 3, 5))).Line("R3300", 12345).Last("Format=csv");
    EXPECT_EQ(text.Text(), "[Report]\r\nStart=05/03/2024\r\nR3300=12345\r\nFormat=csv");
    EXPECT_EQ(ParameterDateTime(EncodeDateTime(2024, 3, 5, 7, 8, 9, 0)), "05/03/2024 07:08:09");
}

TEST(ReportParameterText, DatePeriodJoinsWithTo) { EXPECT_EQ(DatePeriod("a", "b"), "a to b"); }
