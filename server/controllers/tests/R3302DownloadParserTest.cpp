#include "server/controllers/r3302/uR3302DownloadParser.h"

#include "server/controllers/tests/R3302LogRecords.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uLogCapture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace server;

namespace {

constexpr float NoValue = -1000000;

class R3302DownloadParser : public testing::Test {
protected:
    R3302DownloadParser()
    {
        AddLogInput(FInputs, 501, 12, 1);
        AddLogInput(FInputs, 502, 12, 7);
    }

    TLogRecords Load(const std::string &csv, bool skipFirstLine = false)
    {
        std::istringstream stream(csv);
        TCSVDownloadDatas datas;
        FParser.LoadFromCSV(stream, FInputs, datas, skipFirstLine);
        return LogRecords(datas);
    }

    TDeviceInputs FInputs;
    TServerParameters FSettings;
    const TServerServices FServices{FSettings};
    TR3302DownloadParser FParser{FServices};
};

} // namespace

TEST_F(R3302DownloadParser, MatchesColumnsToInputsAndMapsSubTypes)
{
    // Scope 99 has no input; "nan" is kept as no value.
    EXPECT_EQ(Load("timestamp,12|1,12|1|2,99|5\n1700000000,2.135,nan,4.5\n"),
              (TLogRecords{{501, 1700000000, 5, 2.135f}, {501, 1700000000, 4, NoValue}}));

    struct TCase {
        const char *Header;
        int SubMeasurementType;
    };
    const TCase cases[] = {{"12:1", 5}, {"12:1:0", 5}, {"12:1:1", 2}, {"12:1:2", 4}, {"12:1:3", 3},
                           {"12:1:4", 0}, {"12|1|-1", 0}, {"12:7", 5}};
    for (const TCase &c : cases) {
        const TLogRecords records = Load(std::string("t,") + c.Header + "\n100,1.5\n");
        ASSERT_EQ(records.size(), 1u) << c.Header;
        EXPECT_EQ(records[0].SubMeasurementType, c.SubMeasurementType) << c.Header;
    }
    // 1700000000 is 14 November 2023 22:13:20 UTC.
    std::istringstream stream("t,12|1\n1700000000,1\n");
    TCSVDownloadDatas datas;
    FParser.LoadFromCSV(stream, FInputs, datas, false);
    EXPECT_EQ(DateTimeToStr(datas.GetItem(0)->GetTimestamp()), "14/11/2023 22:13:20");
}

TEST_F(R3302DownloadParser, TheLastOfSeveralMatchingInputsTakesTheColumn)
{
    AddLogInput(FInputs, 503, 12, 1);
    EXPECT_EQ(Load("t,12|1\n100,1\n"), (TLogRecords{{503, 100, 5, 1}}));
}

TEST_F(R3302DownloadParser, HeadersThatDoNotParse)
{
    const TLogCapture capture;
    struct TCase {
        const char *Header;
        bool Matched;
        bool Logged;
    };
    const TCase cases[] = {
        {"12", false, false},      // one part names nothing
        {"12|x", false, true},     // no type
        {"x|1", false, true},      // no scope id
        {"12|1|x", true, true},    // a bad sub-type leaves sub-type 0
        {"12:1|2", false, true},   // ":" wins, "1|2" is no number
        {"", false, false},
    };
    for (const TCase &c : cases) {
        TLogCapture::Clear();
        EXPECT_EQ(Load(std::string("t,") + c.Header + "\n100,1\n").size(), c.Matched ? 1u : 0u) << c.Header;
        EXPECT_EQ(TLogCapture::Containing("[TR3302DownloadParser]Bad column header:" + std::string(c.Header)).size(),
                  c.Logged ? 1u : 0u)
            << c.Header;
    }
}

TEST_F(R3302DownloadParser, RowsTakeTheLastValidTime)
{
    struct TCase {
        const char *Name;
        const char *Csv;
        TLogRecords Expected;
    };
    const TCase cases[] = {
        {"a bad time before any valid one adds nothing", "t,12|1\nnow,1\n100,2\n", {{501, 100, 5, 2}}},
        {"a bad time after a valid one reuses it", "t,12|1\n100,1\nlater,2\n", {{501, 100, 5, 1}, {501, 100, 5, 2}}},
        {"a fractional time is no time", "t,12|1\n100.5,1\n", {}},
        {"zero and negative times give nothing", "t,12|1\n0,1\n-5,2\n", {}},
        {"the largest 32-bit time", "t,12|1\n2147483647,1\n", {{501, 2147483647, 5, 1}}},
        {"a time past 32 bits resets the time", "t,12|1\n100,1\n2147483648,2\n", {{501, 100, 5, 1}}},
        {"a last line without a line feed is read", "t,12|1\n100,1", {{501, 100, 5, 1}}},
        {"a trailing separator adds no record", "t,12|1,\n100,1,\n", {{501, 100, 5, 1}}},
        {"words without a reading", "t,12|1\n100,inf\n101,(null)\n102,junk\n",
         {{501, 100, 5, NoValue}, {501, 101, 5, NoValue}, {501, 102, 5, NoValue}}},
        {"carriage returns and blanks", "t , 12|1 \r\n100 , 3.25 \r\n", {{501, 100, 5, 3.25f}}},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(Load(c.Csv), c.Expected) << c.Name;
}

TEST_F(R3302DownloadParser, SkipsThePreambleLine)
{
    EXPECT_EQ(Load("log of string 1, 12|1\nt,12|1\n100,1\n", true), (TLogRecords{{501, 100, 5, 1}}));
    // Without a line feed after the preamble there is no CSV.
    EXPECT_EQ(Load("t,12|1 100,1", true), TLogRecords());
    // Without skipping, the preamble is the header row.
    EXPECT_EQ(Load("t,12|7\nt,12|1\n100,1\n"), (TLogRecords{{502, 100, 5, 1}}));
}

// Each log starts without a time: the time of an earlier log's last row
// must not date a later log's first rows.
TEST_F(R3302DownloadParser, ALaterLogDoesNotInheritTheEarlierLogsTime)
{
    EXPECT_EQ(Load("t,12|1\n100,1\n").size(), 1u);
    EXPECT_EQ(Load("t,12|1\nbad,2\n"), TLogRecords());
}

TEST_F(R3302DownloadParser, ColumnsPastTheTableAreIgnored)
{
    std::string header = "t";
    for (std::int64_t column = 1; column < TR3302DownloadParser::MaxColumn; ++column)
        header += ",x";
    // Columns 65535 (the last slot) and 65536.
    const std::string csv = header + ",12|1,12|7\n100" + std::string(TR3302DownloadParser::MaxColumn - 1, ',') + ",1,2\n";
    EXPECT_EQ(Load(csv), (TLogRecords{{501, 100, 5, 1}}));
}

TEST_F(R3302DownloadParser, ReportsEachNewPercentage)
{
    std::vector<int> reported;
    FParser.OnProgress = [&reported](int percent) { reported.push_back(percent); };
    // Five line feeds: rows 1 to 4 are 20 to 80 per cent.
    Load("t,12|1\n100,1\n101,1\n101,2,3\n102,1\n");
    EXPECT_EQ(reported, (std::vector<int>{20, 40, 60, 80}));
}

TEST_F(R3302DownloadParser, LogsRowsAndTimesOnlyWhenAskedTo)
{
    const TLogCapture capture;
    auto &log = FSettings.Log;
    Load("t,12|1\n1700000000,1\n");
    EXPECT_TRUE(TLogCapture::Containing("[DownloadParser][TR3302DownloadParser]------").empty());

    log.LogCSVParser = true;
    Load("t,12|1\n1700000000,1\n");
    log.LogCSVParser = false;
    EXPECT_EQ(TLogCapture::Containing("[DownloadParser][TR3302DownloadParser]------Using timestamp:1700000000, "
                                      "14/11/2023 22:13:20")
                  .size(),
              1u);
    EXPECT_EQ(TLogCapture::Containing("[DownloadParser][TR3302DownloadParser]------CSV New Row:1").size(), 1u);
}
