// The R3302 memory downloads of the running program, started by the forced
// memory check of a client: the simulator's own measurement logs (column
// headers with ":", the header row naming the time column) become data
// headers, samples and summaries; a log whose columns match no input of the
// string fails its download with the reason in Downloads.csv.

#include "server/calls/tests/R3300HandlerFixture.h"

#include "KroShare/uIntegerList.h"
#include "model/inputs/uDeviceInput.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "server/calls/tests/HandlerCallHelpers.h"
#include "server/controllers/r3302/uJSONToConfiguration.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace fs = std::filesystem;

namespace {

constexpr int Discharge = 1, LongTerm = 2;
// The simulator's discharge log of string 1 and its two continuous days.
constexpr int LogTime = 1700000000;
constexpr int FirstDay = 1699920000, SecondDay = 1700006400;

class R3302DaemonDownloads : public R3300HandlerCalls {
protected:
    static void SetUpTestSuite()
    {
        // The daily download run stays away while the suite runs.
        R3300HandlerCalls::SetUpTestSuite({{"DOWNLOAD SCHEDULE", "MEMORY_DOWNLOAD_SCHEDULE_DELAY", "1440"}},
                                          &StoreInputs);
    }

    // South's inputs as adding it makes them: from the simulator's own
    // configuration document.
    static void StoreInputs(TR3300HandlerWorld &world)
    {
        TJSONToConfiguration configuration(TR3302Simulator::FixtureText("configuration.json"), world.R3302());
        configuration.Parse();
        FInputs.clear();
        TKroItemAccessLock access;
        for (TDeviceInput *input : configuration.DeviceInputs().Records()) {
            access->PutInstance(*input);
            FInputs[{input->GetScopeHierarchyId(), input->GetMeasurementTypeId()}] = input->GetDeviceInputID();
        }
    }

    // The key of South's input at the scope of the R3302 measurement type.
    static int Input(int scope, int measurementType) { return FInputs.at({scope, measurementType}); }

    // The forced memory check of one string of South, as the client asks.
    static void ForceCheck(TCvClientConnection &client, int string, std::initializer_list<int> types)
    {
        client.Call(
            "RPC_FORCESITEMEMORYCHECK",
            [&](auto &w) {
                w.AddInteger(World().R3302());
                w.AddInteger(string);
                w.AddIntegers(ListOf(types));
                w.AddBoolean(false);
            },
            [](auto &r) { EXPECT_TRUE(r.GetBoolean()); });
    }

    // The lines of the program's Downloads.csv, once it has `count` of them.
    static std::vector<std::string> DownloadLines(std::size_t count)
    {
        const fs::path file = World().Daemon().Home() / "LOG" / "Downloads.csv";
        std::vector<std::string> lines;
        WaitFor(
            [&] {
                lines.clear();
                std::error_code error;
                if (fs::exists(file, error))
                    for (std::string text = ReadWholeFile(file); !text.empty();) {
                        const std::size_t end = text.find('\n');
                        lines.push_back(text.substr(0, end));
                        text.erase(0, end == std::string::npos ? text.size() : end + 1);
                    }
                return lines.size() >= count;
            },
            std::chrono::seconds(60));
        return lines;
    }

    // The samples of the input's stored headers (mode, start, values).
    struct TRecording {
        std::string Mode;
        int DownloadID1 = 0;
        double Start = 0;
        std::vector<float> Values;
    };
    static std::vector<TRecording> Recordings(TCvClientConnection &client, int input)
    {
        TIntegerList keys;
        client.Call("RPC_GETDEVICEINPUTHEADERIDS", [&](auto &w) { w.AddInteger(input); },
                    [&](auto &r) { r.GetIntegers(keys); });
        TDeviceInputDataHeaders headers;
        client.Call("RPC_GETDEVICEINPUTHEADERBYID", [&](auto &w) { w.AddIntegers(keys); },
                    [&](auto &r) { r.GetItems(headers); });
        std::vector<TRecording> recordings;
        for (const TDeviceInputDataHeader *header : headers.Records()) {
            TIntegerList detailKeys;
            client.Call(
                "RPC_GETDEVICEINPUTDETAILIDS", [&](auto &w) { w.AddInteger(header->GetDeviceInputDataHeaderID()); },
                [&](auto &r) { r.GetIntegers(detailKeys); });
            TDeviceInputDataDetails details;
            client.Call("RPC_GETDEVICEINPUTDETAILBYID", [&](auto &w) { w.AddIntegers(detailKeys); },
                        [&](auto &r) { r.GetItems(details); });
            std::vector<std::pair<double, float>> samples;
            for (const TDeviceInputDataDetail *detail : details.Records())
                samples.emplace_back(detail->GetRecordedTime().Value, detail->GetValue());
            std::ranges::sort(samples);
            TRecording recording{header->GetMode(), header->GetDownloadID1(), header->GetStartDate().Value, {}};
            for (const auto &sample : samples)
                recording.Values.push_back(sample.second);
            recordings.push_back(recording);
        }
        return recordings;
    }

    // The input's stored summaries over both continuous days: Unix time,
    // minimum, maximum, average.
    using TSummaryRow = std::tuple<int, float, float, float>;
    static std::vector<TSummaryRow> Summaries(TCvClientConnection &client, int input)
    {
        TDeviceInputSummarys summaries;
        client.Call(
            "RPC_GETDEVICEINPUTSUMMARIESBYDATERANGE",
            [&](auto &w) {
                w.AddIntegers(ListOf({input}));
                w.AddDateTime(UnixToDelphiTimestamp(FirstDay));
                w.AddDateTime(UnixToDelphiTimestamp(SecondDay + 86400));
            },
            [&](auto &r) { r.GetItems(summaries); });
        std::vector<TSummaryRow> rows;
        for (const TDeviceInputSummary *summary : summaries.Records())
            rows.emplace_back(summary->GetID3(), summary->GetMin(), summary->GetMax(), summary->GetAverage());
        std::ranges::sort(rows);
        return rows;
    }

    static inline std::map<std::pair<int, int>, int> FInputs;
};

} // namespace

// A discharge and the long-term days of string 1 through the worker's whole
// path: the discharge log's samples under one header per input, the string
// voltage the sum of the blocks; a summary per row of each day.
TEST_F(R3302DaemonDownloads, TheSimulatorsOwnLogsAreStored)
{
    const auto client = World().LogIn(World().Admin());
    const std::size_t before = DownloadLines(0).size();
    ForceCheck(*client, 1, {Discharge, LongTerm});
    const std::vector<std::string> lines = DownloadLines(before + 2);
    ASSERT_EQ(lines.size(), before + 2) << World().Daemon().Log();
    for (std::size_t i = before; i < lines.size(); ++i)
        EXPECT_NE(lines[i].find(",Success,"), std::string::npos) << lines[i];

    const std::vector<TRecording> block = Recordings(*client, Input(11, 1));
    ASSERT_EQ(block.size(), 1u);
    EXPECT_EQ(block[0].Mode, "D");
    EXPECT_EQ(block[0].DownloadID1, LogTime);
    EXPECT_DOUBLE_EQ(block[0].Start, UnixToDelphiTimestamp(LogTime).Value);
    EXPECT_EQ(block[0].Values, (std::vector<float>{13.52F, 13.43F, 13.34F, 13.25F, 13.16F, 13.07F}));
    // The third block's missing sample is kept as no value.
    const std::vector<TRecording> third = Recordings(*client, Input(13, 1));
    ASSERT_EQ(third.size(), 1u);
    ASSERT_EQ(third[0].Values.size(), 6u);
    EXPECT_EQ(third[0].Values[3], -1000000.0F);
    const std::vector<TRecording> current = Recordings(*client, Input(10, 4));
    ASSERT_EQ(current.size(), 1u);
    EXPECT_EQ(current[0].Values, (std::vector<float>{-12.5F, -12.6F, -12.7F, -12.8F, -12.9F, -13.0F}));
    const std::vector<TRecording> string = Recordings(*client, Input(10, 7));
    ASSERT_EQ(string.size(), 1u);
    ASSERT_EQ(string[0].Values.size(), 6u);
    EXPECT_NEAR(string[0].Values[0], 13.52 + 13.51 + 13.50 + 13.49, 1e-3);

    const std::vector<TSummaryRow> stringDays = Summaries(*client, Input(10, 7));
    ASSERT_EQ(stringDays.size(), 8u);
    EXPECT_EQ(stringDays.front(), (TSummaryRow{FirstDay, 53.90F, 54.30F, 54.10F}));
    EXPECT_EQ(stringDays.back(), (TSummaryRow{SecondDay + 3 * 3600, 53.85F, 54.25F, 54.05F}));
    const std::vector<TSummaryRow> blockDays = Summaries(*client, Input(14, 1));
    ASSERT_EQ(blockDays.size(), 8u);
    EXPECT_EQ(blockDays.front(), (TSummaryRow{FirstDay, 13.530F, 13.570F, 13.550F}));
}

// The download of a log whose columns are of no input of the string fails
// with the reason in its line, and nothing of it is stored.
TEST_F(R3302DaemonDownloads, ALogMatchingNoInputFailsWithItsReason)
{
    World().R3302Simulator().SetContinuousLog(2, SecondDay, "Continuous log;string 2;1700006400\n"
                                                            "timestamp,90:7:1,90:7:2,90:7:3\n"
                                                            "1700006400,26.82,27.22,27.02\n");
    const auto client = World().LogIn(World().Admin());
    const std::size_t before = DownloadLines(0).size();
    ForceCheck(*client, 2, {LongTerm});
    const std::vector<std::string> lines = DownloadLines(before + 1);
    ASSERT_EQ(lines.size(), before + 1) << World().Daemon().Log();
    EXPECT_NE(lines.back().find(",Fail,No sample of the measurement log matches a measurement input of string 2: "
                                "its headers name 3 columns and 1 rows have a time"),
              std::string::npos)
        << lines.back();
    EXPECT_TRUE(Summaries(*client, Input(20, 7)).empty());
}
