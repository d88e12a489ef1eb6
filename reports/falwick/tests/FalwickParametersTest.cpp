// The discharge report's own parameter section, read from parameter files
// as the client writes them, and the pre-discharge block file it names.

#include "reports/falwick/uFalwickParameters.h"

#include "KroShare/uIniFile.h"
#include "reports/falwick/uFalwick.h"
#include "reports/falwick/uFalwickDataTypes.h"
#include "reports/uItemsCSV.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <string>

using namespace kroshare;

namespace {

using namespace reports;

// Times are fractions of a day, so one second is 1/86400.
constexpr double Second = 1.0 / 86400.0;

// The keys given as "key=value" lines of section "Falwick".
TFalwickParameters Read(const std::string &lines)
{
    // The folder outlives the parameter file object, and the result is returned by value, so
    // nothing the caller gets depends on the temporary file.
    const TTempFolder folder;
    const std::string file = folder.File("Report1_7.tmp");
    // The stream is a temporary, destroyed at the end of this statement, which writes out and
    // closes the file before it is read below. Binary mode keeps the line ends exactly as given.
    // The section before "Falwick" shows that the reader finds its own.
    std::ofstream(file, std::ios::binary) << "[Report]\r\nStart=01/03/2026\r\n[Falwick]\r\n" << lines;
    const TMemIniFile parameters(file);
    return ReadFalwickParameters(parameters);
}

} // namespace

TEST(FalwickParameters, AnEmptySectionGivesTheDefaults)
{
    const TFalwickParameters p = Read("");
    EXPECT_FALSE(p.RawDataFormat);
    EXPECT_EQ(p.MBStrings, "1");
    EXPECT_FALSE(p.UseReportingDuration);
    EXPECT_EQ(p.ReportingDuration.Value, 0.0);
    EXPECT_FALSE(p.Fahrenheit);
    // A missing block number is -1 and not 0, because 0 is a value that the key can give. The
    // start and end times below default to 0 instead.
    EXPECT_EQ(p.PreDataMBStart, -1);
    EXPECT_EQ(p.PreDataMBEnd, -1);
    EXPECT_EQ(p.PreDataFile, "");
    EXPECT_FALSE(p.AutoScale);
    EXPECT_FALSE(p.UserLimitsEnabled);
    EXPECT_FALSE(p.AutomaticDuration);
    EXPECT_EQ(p.DurationStart, 0);
    EXPECT_EQ(p.DurationEnd, 0);
    EXPECT_FALSE(p.UseCustomThreshold);
    EXPECT_EQ(p.CustomThreshold, 0.0);
    EXPECT_EQ(p.Limits.MBVoltageMin, 0.0);
    EXPECT_EQ(p.Limits.StrCurrentMax, 0.0);
}

TEST(FalwickParameters, EveryKeyReachesItsField)
{
    // Each key gets a value other than its default, so a key that is not read, or that lands in
    // the wrong field, shows up.
    const TFalwickParameters p = Read("RawDataFormat=1\r\nMBStrings=1,3\r\nReportingDuration=02:15:30\r\n"
                                      "Temperature type=1\r\nPreDataMBStart=3\r\nPreDataMBEnd=9\r\n"
                                      "PreDischargeData=pre.csv\r\nAutoScale=TRUE\r\nLimits enabled=1\r\n"
                                      "AutomaticDuration=yes\r\nStartTime=-60\r\nEndTime=7200\r\n"
                                      "UseCustomThreshold=1\r\nCustomThreshold=2.5\r\n"
                                      "MB Voltage Min=11900\r\nMB Temperature Max=45000\r\n"
                                      "String Voltage Min=428500\r\nString Current Max=-50000\r\n"
                                      "Ambient Temperature Min=-5250\r\nAmbient Temperature Max=35001\r\n");
    EXPECT_TRUE(p.RawDataFormat);
    EXPECT_EQ(p.MBStrings, "1,3");
    // No key sets this flag; it is on because the text of ReportingDuration could be read as a
    // time.
    EXPECT_TRUE(p.UseReportingDuration);
    EXPECT_NEAR(p.ReportingDuration.Value * 86400, 2 * 3600 + 15 * 60 + 30, 1e-6);
    EXPECT_TRUE(p.Fahrenheit);
    EXPECT_EQ(p.PreDataMBStart, 3);
    EXPECT_EQ(p.PreDataMBEnd, 9);
    EXPECT_EQ(p.PreDataFile, "pre.csv");
    EXPECT_TRUE(p.AutoScale);
    EXPECT_TRUE(p.UserLimitsEnabled);
    EXPECT_TRUE(p.AutomaticDuration);
    EXPECT_EQ(p.DurationStart, -60);
    EXPECT_EQ(p.DurationEnd, 7200);
    EXPECT_TRUE(p.UseCustomThreshold);
    EXPECT_EQ(p.CustomThreshold, 2.5);
    // The limits are written in thousandths: 11900 becomes 11.9 and -5250 becomes -5.25.
    EXPECT_DOUBLE_EQ(p.Limits.MBVoltageMin, 11.9);
    EXPECT_DOUBLE_EQ(p.Limits.MBTempMax, 45.0);
    EXPECT_DOUBLE_EQ(p.Limits.StrVoltageMin, 428.5);
    EXPECT_DOUBLE_EQ(p.Limits.StrCurrentMax, -50.0);
    EXPECT_DOUBLE_EQ(p.Limits.AmbTempMin, -5.25);
    EXPECT_DOUBLE_EQ(p.Limits.AmbTempMax, 35.001);
}

TEST(FalwickParameters, ReportingDurationIsATimeOrNothing)
{
    // One or two digits of hours up to 23, then minutes and, if given, seconds up to 59; blanks
    // around the text are ignored. 1:05:09 is 3600 + 300 + 9 = 3909 seconds. "00:00" counts as a
    // given duration of zero, so only the flag tells it from "Maximum".
    const struct {
        const char *Text;
        bool Used;
        int Seconds;
    } cases[] = {
        {"01:30:00", true, 5400},
        {"01:30", true, 5400},
        {"1:05:09", true, 3909},
        {" 23:59:59 ", true, 86399},
        {"00:00", true, 0},
        {"Maximum", false, 0},
        {"", false, 0},
        {"90", false, 0},
        {"24:00", false, 0},
        {"01:60", false, 0},
        {"01:30:60", false, 0},
        {"01:30:00:00", false, 0},
        {"01:30x", false, 0},
        {"-1:30", false, 0},
        {"001:30", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        const TFalwickParameters p = Read(std::string("ReportingDuration=") + c.Text + "\r\n");
        EXPECT_EQ(p.UseReportingDuration, c.Used);
        // The tolerance is in days, about a ten-thousandth of a second, so it allows for rounding
        // but not for a wrong second.
        EXPECT_NEAR(p.ReportingDuration.Value, c.Seconds * Second, 1e-9);
    }
}

TEST(FalwickParameters, BooleanKeysAreReadAsText)
{
    // Letter case does not matter for "true", and the number 2 counts as true just as 1 does. "on"
    // and an empty text are false.
    const struct {
        const char *Text;
        bool Value;
    } cases[] = {
        {"1", true}, {"TRUE", true}, {"true", true}, {"Yes", true}, {"2", true},
        {"0", false}, {"FALSE", false}, {"No", false}, {"", false}, {"on", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        const std::string v = c.Text;
        // Gives the same text to five keys at once, to show that they share one way of reading it.
        const TFalwickParameters p = Read("RawDataFormat=" + v + "\r\nAutoScale=" + v + "\r\nLimits enabled=" + v +
                                          "\r\nAutomaticDuration=" + v + "\r\nUseCustomThreshold=" + v + "\r\n");
        EXPECT_EQ(p.RawDataFormat, c.Value);
        EXPECT_EQ(p.AutoScale, c.Value);
        EXPECT_EQ(p.UserLimitsEnabled, c.Value);
        EXPECT_EQ(p.AutomaticDuration, c.Value);
        EXPECT_EQ(p.UseCustomThreshold, c.Value);
    }
}

// The marker of an unset limit in any one key, or a text that is no
// integer, switches all the operator's limits off; a missing key is 0 and
// keeps them on.
TEST(FalwickParameters, LimitsInThousandthsAndTheUnsetMarker)
{
    // The order has to match that of the values in limitOf, since one index picks from both.
    const char *keys[] = {"MB Voltage Min",   "MB Temperature Max",      "String Voltage Min",
                          "String Current Max", "Ambient Temperature Min", "Ambient Temperature Max"};
    const auto limitOf = [](const TFalwickLimits &limits, int index) {
        const double values[] = {limits.MBVoltageMin,  limits.MBTempMax,  limits.StrVoltageMin,
                                 limits.StrCurrentMax, limits.AmbTempMin, limits.AmbTempMax};
        return values[index];
    };
    // Only the exact marker counts: its neighbours -999999 and -1000001 are ordinary limits. A
    // text that is no integer, "12.5" included, is read as the marker and so gives -1000000 / 1000
    // = -1000. An empty text is read as 0, like a missing key.
    const struct {
        const char *Text;
        double Limit;
        bool Enabled;
    } cases[] = {
        {"-1000000", -1000.0, false},
        {"twelve", -1000.0, false},
        {"12.5", -1000.0, false},
        {"-999999", -999.999, true},
        {"-1000001", -1000.001, true},
        {"", 0.0, true},
        {"0", 0.0, true},
    };
    for (int index = 0; index < 6; ++index)
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(keys[index]) + "=" + c.Text);
            // The limits are switched on in the file, so a false flag afterwards can only come
            // from the limit under test; the other five are missing and read as 0.
            const TFalwickParameters p =
                Read(std::string("Limits enabled=1\r\n") + keys[index] + "=" + c.Text + "\r\n");
            EXPECT_EQ(p.UserLimitsEnabled, c.Enabled);
            EXPECT_DOUBLE_EQ(limitOf(p.Limits, index), c.Limit);
        }

    const TFalwickParameters missing = Read("Limits enabled=1\r\nMB Voltage Min=11900\r\n");
    EXPECT_TRUE(missing.UserLimitsEnabled);
    EXPECT_EQ(missing.Limits.MBTempMax, 0.0);
    EXPECT_DOUBLE_EQ(missing.Limits.MBVoltageMin, 11.9);
}

TEST(FalwickParameters, ACurrentLimitIsADischargeCurrent)
{
    // A positive limit is turned negative to match the sign of a discharge current, and a negative
    // one is kept: 50000 and -50000 both give -50. In the last case the marker in another key has
    // switched the limits off, so 50000 is only divided.
    const struct {
        const char *Lines;
        double Current;
    } cases[] = {
        {"String Current Max=50000\r\n", -50.0},
        {"String Current Max=-50000\r\n", -50.0},
        {"String Current Max=1\r\n", -0.001},
        // Not negated once the limits are off: the marker stays a marker.
        {"String Current Max=50000\r\nMB Voltage Min=-1000000\r\n", 50.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Lines);
        EXPECT_DOUBLE_EQ(Read(std::string("Limits enabled=1\r\n") + c.Lines).Limits.StrCurrentMax, c.Current);
    }
}

TEST(FalwickParameters, IntegerAndNumberKeysWithUnreadableTexts)
{
    // An integer other than 0 means Fahrenheit, while a text such as "F" falls back to Celsius.
    // Unreadable texts give each key its own default: -1 for the block number, 0 for the time and
    // the threshold. "2,5" is unreadable because of its comma, and a block number of 0 is kept.
    const struct {
        const char *Lines;
        bool Fahrenheit;
        int PreStart;
        int StartTime;
        double Threshold;
    } cases[] = {
        {"Temperature type=0\r\n", false, -1, 0, 0},
        {"Temperature type=2\r\n", true, -1, 0, 0},
        {"Temperature type=-1\r\n", true, -1, 0, 0},
        {"Temperature type=F\r\n", false, -1, 0, 0},
        {"PreDataMBStart=x\r\nStartTime=1h\r\nCustomThreshold=2,5\r\n", false, -1, 0, 0},
        {"PreDataMBStart=0\r\nStartTime=-30\r\nCustomThreshold=-0.75\r\n", false, 0, -30, -0.75},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Lines);
        const TFalwickParameters p = Read(c.Lines);
        EXPECT_EQ(p.Fahrenheit, c.Fahrenheit);
        EXPECT_EQ(p.PreDataMBStart, c.PreStart);
        EXPECT_EQ(p.DurationStart, c.StartTime);
        EXPECT_EQ(p.CustomThreshold, c.Threshold);
    }
}

// The pre-discharge block file named by "PreDischargeData" lies in the data
// folder whatever folders the client's text gives.
TEST(FalwickPreDischargeFile, OnlyTheNamePartCountsAndItStaysInTheDataFolder)
{
    // Both kinds of slash separate folders, whatever the platform, and only the part after the
    // last one is used. If that part is empty, "." or "..", it names no file and the call throws.
    // "/tmp/.." is therefore refused, while "/tmp/../etc/x" gives "x".
    const struct {
        const char *Name;
        const char *Path;  // empty: no file
    } cases[] = {
        {"pre.csv", "/data/pre.csv"},
        {"/tmp/../etc/x", "/data/x"},
        {"../../x", "/data/x"},
        {"C:\\Reports\\pre.csv", "/data/pre.csv"},
        {"sub/..\\pre.csv", "/data/pre.csv"},
        {"", ""},
        {".", ""},
        {"..", ""},
        {"/tmp/..", ""},
        {"a/", ""},
        {"a\\.", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // An empty expected path, whose first character is the terminating zero, selects the check
        // for the exception.
        if (*c.Path)
            EXPECT_EQ(PreDischargeFilePath("/data", c.Name), c.Path);
        else
            EXPECT_THROW(PreDischargeFilePath("/data", c.Name), EPreDischargeFile);
    }
}

TEST(FalwickPreDischargeFile, TheTestFileHoldsEveryBlockWithValuesInTheirRanges)
{
    RegisterFalwickClasses();
    const TTempFolder folder;
    const std::string file = folder.File("pre.csv");
    // Both ends are included, so blocks 3 to 402 make 400 rows, and row i holds block i + 3.
    WritePreDischargeTestFile(file, 3, 402);
    TPreDischargeMonoblockDatas rows;
    TItemsCSV csv;
    csv.SetItems(&rows);
    csv.SetFilename(file);
    csv.Read();
    ASSERT_EQ(rows.Count(), 400);
    std::set<double> voltages, temperatures, impedances;
    for (int i = 0; i < rows.Count(); ++i) {
        const TPreDischargeMonoblockData &row = *rows.GetItem(i);
        EXPECT_EQ(row.GetMonoblock(), i + 3);
        // The test file gives no string number, so the field reads back as the marker for a
        // missing value.
        EXPECT_EQ(row.GetStringNumber(), -1000000);
        // On the grid of each range: hundredths of a volt, tenths of a degree,
        // whole microohms.
        const double v = row.GetVoltage(), t = row.GetTemp(), z = row.GetImpedance();
        // The small margins are for decimals such as 13.79 that a double cannot hold exactly.
        EXPECT_GE(v, 13.4 - 1e-9);
        EXPECT_LE(v, 13.79 + 1e-9);
        EXPECT_NEAR(v * 100, std::round(v * 100), 1e-6);
        EXPECT_GE(t, 20.0 - 1e-9);
        EXPECT_LE(t, 29.9 + 1e-9);
        EXPECT_NEAR(t * 10, std::round(t * 10), 1e-6);
        EXPECT_GE(z, 2000);
        EXPECT_LE(z, 2999);
        EXPECT_EQ(z, std::round(z));
        // Rounded to whole hundredths or tenths before it goes into the set, so that two readings
        // of one value which differ in the last bits are not counted twice: 13.4 is stored as
        // 1340.
        voltages.insert(std::round(v * 100));
        temperatures.insert(std::round(t * 10));
        impedances.insert(z);
    }
    // 400 draws reach nearly every value of the 40 voltages and 100
    // temperatures, and the ends of the ranges among them.
    EXPECT_GE(voltages.size(), 35U);
    EXPECT_GE(temperatures.size(), 80U);
    // 400 even draws from 1000 impedances would give about 330 different ones, so 250 leaves room
    // for chance.
    EXPECT_GE(impedances.size(), 250U);
    // One end of the range is enough, since a random file need not hit both.
    EXPECT_TRUE(voltages.count(1340) || voltages.count(1379));

    // None when the end is below the start: a file of the heading alone.
    WritePreDischargeTestFile(file, 5, 4);
    // A new list, so that the 400 rows read before cannot be counted. The file has the same name
    // as before, so a count of 0 also shows that writing replaces the old contents instead of
    // adding to them.
    TPreDischargeMonoblockDatas none;
    csv.SetItems(&none);
    csv.SetFilename(file);
    csv.Read();
    EXPECT_EQ(none.Count(), 0);
}
