// The string history report's own parameter section, read from parameter
// files as the client writes them.

#include "reports/tembrook/uTembrookParameters.h"

#include "KroShare/uIniFile.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace kroshare;

namespace {

using namespace reports;

// The keys given as "key=value" lines of section "Tembrook".
TTembrookParameters Read(const std::string &lines)
{
    const TTempFolder folder;
    const std::string file = folder.File("Report2_7.tmp");
    std::ofstream(file, std::ios::binary) << "[Report]\r\nStart=01/03/2026\r\n[Tembrook]\r\n" << lines;
    const TMemIniFile parameters(file);
    return ReadTembrookParameters(parameters);
}

} // namespace

TEST(TembrookParameters, AnEmptySectionGivesTheDefaults)
{
    const TTembrookParameters p = Read("");
    EXPECT_FALSE(p.ShowMonoblockDetail);
    EXPECT_EQ(p.MBStrings, "1");
    EXPECT_FALSE(p.ShowAlarms);
    EXPECT_TRUE(p.FilterDischarges);
    EXPECT_FALSE(p.TotalHistory);
    EXPECT_FALSE(p.RawDataFormat);
    EXPECT_FALSE(p.MinMaxRawData);
    EXPECT_FALSE(p.Fahrenheit);
    EXPECT_EQ(p.BaselineLimit1, 30);
    EXPECT_EQ(p.BaselineLimit2, 50);
}

TEST(TembrookParameters, EveryKeyReachesItsField)
{
    const TTembrookParameters p = Read("MBDetail=1\r\nMBStrings=1,3\r\nAlarmDetail=True\r\nFilterDischarge=0\r\n"
                                       "TotalHistory=yes\r\nRawDataFormat=1\r\nMinMaxRawData=2\r\n"
                                       "Temperature type=1\r\nLimit1=20\r\nLimit2=45\r\n");
    EXPECT_TRUE(p.ShowMonoblockDetail);
    EXPECT_EQ(p.MBStrings, "1,3");
    EXPECT_TRUE(p.ShowAlarms);
    EXPECT_FALSE(p.FilterDischarges);
    EXPECT_TRUE(p.TotalHistory);
    EXPECT_TRUE(p.RawDataFormat);
    EXPECT_TRUE(p.MinMaxRawData);
    EXPECT_TRUE(p.Fahrenheit);
    EXPECT_EQ(p.BaselineLimit1, 20);
    EXPECT_EQ(p.BaselineLimit2, 45);
}

// A flag whose text is no boolean is off, the default "on" of
// FilterDischarge included; an empty MBStrings chooses no string.
TEST(TembrookParameters, TextsThatAreNoBooleanAreFalse)
{
    for (const char *text : {"maybe", "", "on"}) {
        const std::string value(text);
        const TTembrookParameters p =
            Read("MBDetail=" + value + "\r\nFilterDischarge=" + value + "\r\nRawDataFormat=" + value + "\r\n");
        EXPECT_FALSE(p.ShowMonoblockDetail) << text;
        EXPECT_FALSE(p.FilterDischarges) << text;
        EXPECT_FALSE(p.RawDataFormat) << text;
    }
    EXPECT_EQ(Read("MBStrings=\r\n").MBStrings, "");
    EXPECT_FALSE(Read("Temperature type=0\r\n").Fahrenheit);
}
