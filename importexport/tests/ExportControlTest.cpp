#include "importexport/uExportControl.h"
#include "KroShare/uKroUtils.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kroshare;
using namespace importexport;

namespace {

// A control text as the engine writes it.
std::string ControlText(const std::string &strings, const std::string &types, const std::string &start,
                        const std::string &end, const std::string &formats = "xml")
{
    return "[ExportRequest]\r\nMonitorId=7\r\nStringNumbers=" + strings + "\r\nTypes=" + types + "\r\nStart=" + start +
           "\r\nEnd=" + end + "\r\nFormats=" + formats + "\r\n";
}

class ExportControlTest : public ::testing::Test {
protected:
    TExportControlRequest Read(const std::string &text, int maxDays = 3660)
    {
        WriteWholeFile(FFile, text);
        return ReadExportControlRequest(FFile, maxDays);
    }

    TTempFolder FTemp;
    std::filesystem::path FFile = FTemp / "ExportRequest1.ini";
};

struct TPlanned {
    int MemoryType;
    int StringNumber;
    double Timestamp;
    bool operator==(const TPlanned &) const = default;
};

std::vector<TPlanned> Planned(const std::vector<TExportDetail> &details)
{
    std::vector<TPlanned> planned;
    for (const TExportDetail &d : details)
        planned.push_back({d.MemoryType, d.StringNumber, d.Timestamp.Value});
    return planned;
}

} // namespace

// Types holding only 3, strings 1 and 2, three days: every string's charges
// then discharges, then one alarm detail a day under the last string.
TEST_F(ExportControlTest, AlarmsOverThreeDaysFollowEachStringsRecordings)
{
    const TExportControlRequest request = Read(ControlText("1,2", "3", "46000.25", "46002.5", "xml,csv"));
    const auto details = PlanControlRequestDetails(request, [](int s, TDateTime from, TDateTime to) {
        EXPECT_EQ(from.Value, 46000.0);
        EXPECT_GT(to.Value, 46002.99);
        // Duplicates and disorder collapse into one detail per start time.
        return THeaderStartTimes{{TDateTime(46001.5 + s), TDateTime(46000.5)}, {TDateTime(46000.7), TDateTime(46000.7)}};
    });
    const std::vector<TPlanned> expected{{1, 1, 46000.5}, {1, 1, 46002.5}, {2, 1, 46000.7},
                                         {1, 2, 46000.5}, {1, 2, 46003.5}, {2, 2, 46000.7},
                                         {3, 2, 46000.0}, {3, 2, 46001.0}, {3, 2, 46002.0}};
    EXPECT_EQ(Planned(details), expected);
    for (const TExportDetail &d : details) {
        EXPECT_EQ(d.MonitorId, 7);
        EXPECT_EQ(d.FileFormats, "xml,csv");
    }
}

// Types 0 and 6 over one day: the site log, then one summary per string;
// 4 and 5 come first; alarms with no string list are for every string.
TEST_F(ExportControlTest, OneDayOfSummariesSiteLogsAndTheFirstDetails)
{
    const auto none = [](int, TDateTime, TDateTime) { return THeaderStartTimes{}; };
    EXPECT_EQ(Planned(PlanControlRequestDetails(Read(ControlText("1,2", "0,6", "46000.25", "46000.75")), none)),
              (std::vector<TPlanned>{{6, -2, 46000.0}, {0, 1, 46000.0}, {0, 2, 46000.0}}));
    EXPECT_EQ(Planned(PlanControlRequestDetails(Read(ControlText("", "3,5,4", "46000.25", "46000.75")), none)),
              (std::vector<TPlanned>{{4, 4, 46000.25}, {5, -2, 46000.25}, {3, -2, 46000.0}}));
}

// A client's period must read, run forwards and span at most MaxExportDays
// (limit at its edge).
TEST_F(ExportControlTest, APeriodThatDoesNotReadOrIsTooLongIsRefused)
{
    struct TCase {
        std::string Start, End;
        bool Accepted;
    } cases[] = {
        {"46000", "46010", true},   {"46000", "46000", true},    {"46000", "46010.0001", false},
        {"46000", "45999.9", false}, {"", "46000", false},        {"46000", "soon", false},
        {"0", "2958465", false},    {"nan", "46000", false},     {"46000", "inf", false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Start + " to " + c.End);
        if (c.Accepted)
            EXPECT_NO_THROW(Read(ControlText("1", "3", c.Start, c.End), 10));
        else
            EXPECT_THROW(Read(ControlText("1", "3", c.Start, c.End), 10), EExportControl);
    }
    EXPECT_THROW(Read(ControlText("1,x", "3", "46000", "46001")), EExportControl);
}

TEST_F(ExportControlTest, DetailFilesTakeTheNextNumberAndReadBack)
{
    const TExportDetail first{TDateTime(46000.123456789), 7, 2, 1, "xml,csv"};
    const TExportDetail second{TDateTime(46001), 7, -2, 3, "xml"};
    EXPECT_EQ(WriteDetailFile(FTemp.Path(), first).filename(), "Detail1.ini");
    EXPECT_EQ(WriteDetailFile(FTemp.Path(), second).filename(), "Detail2.ini");
    EXPECT_EQ(ReadDetailFile(FTemp / "Detail1.ini"), first);
    EXPECT_EQ(ReadDetailFile(FTemp / "Detail2.ini"), second);
    EXPECT_EQ(DetailFileNumber("Detail12.ini"), 12);
    EXPECT_EQ(DetailFileNumber("Detail.ini"), -1);
    EXPECT_EQ(DetailFileNumber("ExportRequest1.ini"), -1);
}
