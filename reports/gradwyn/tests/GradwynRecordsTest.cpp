// The single monoblock report's record class and its string average.

#include "KroShare/uItem.h"
#include "reports/gradwyn/uGradwynClasses.h"
#include "reports/gradwyn/uMBDischargeSummary.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using namespace kroshare;

using namespace reports;

// The string's end voltage over last - first + 1 blocks; a string of
// string-level inputs only (the store's INT_MAX and INT_MIN) or an empty
// range has no average, where a 32-bit count would wrap to 2 or divide by 0.
TEST(GradwynRecords, TheStringAverageCountsTheBlocksIn64Bits)
{
    struct TCase {
        float Voltage;
        int First;
        int Last;
        float Expected;
    };
    const TCase cases[] = {
        {162.0F, 1, 12, 13.5F},
        {54.0F, 13, 16, 13.5F},
        {13.0F, 5, 5, 13.0F},
        {162.0F, INT_MAX, INT_MIN, -1000000.0F},
        {162.0F, 5, 4, -1000000.0F},
        {162.0F, 5, 3, -1000000.0F},
        {162.0F, INT_MIN, INT_MAX, static_cast<float>(162.0 / 4294967296.0)},
        {-1000000.0F, 1, 12, -1000000.0F},
        {-1000403.0F, 1, 12, -1000403.0F},
    };
    for (const TCase &c : cases)
        EXPECT_FLOAT_EQ(StringAverageEndVoltage(c.Voltage, c.First, c.Last), c.Expected)
            << c.Voltage << " over " << c.First << ".." << c.Last;
}

TEST(GradwynRecords, TheDischargeRecordRegistersWithoutClashes)
{
    RegisterGradwynClasses();
    const std::string compact = TMBDischargeSummary::StaticClass().CompactTagName();
    for (const std::string &problem : ItemRegistrationProblems()) {
        EXPECT_EQ(problem.find(compact + " "), std::string::npos) << problem;
        EXPECT_EQ(problem.find("MBDischargeSummary"), std::string::npos) << problem;
    }
    TMBDischargeSummaries discharges;
    TMBDischargeSummary &discharge = *discharges.Add();
    discharge.SetAh(20.5F);
    discharge.EndUpdate();
    EXPECT_EQ(discharge.TagName(), "MBDischargeSummary");
    UnRegisterGradwynClasses();
}
