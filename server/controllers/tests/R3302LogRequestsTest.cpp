#include "server/controllers/r3302/uR3302DownloadParser.h"
#include "server/controllers/r3302/uR3302RequestDownloadEvent.h"
#include "server/controllers/r3302/uR3302RequestDownloadEventList.h"
#include "server/controllers/r3302/uR3302RequestDownloadSummary.h"
#include "server/controllers/r3302/uR3302RequestDownloadSummaryList.h"

#include "model/rules/uMeasurementCodeConv.h"
#include "server/controllers/tests/R3302LogRecords.h"
#include "server/controllers/tests/R3302ReadingsFixture.h"
#include "server/controllers/tests/R3302ZipWriter.h"

#include <optional>
#include <sstream>
#include <vector>

using namespace model;
using namespace server;

namespace {

constexpr float NoReading = -1000000;

class R3302LogRequests : public R3302RequestFixture {
protected:
    // What the triggered download of the log unpacks into a stream that
    // already holds "kept:".
    std::string DownloadTriggered(int timestamp, int stringNumber, int mode,
                                  std::optional<std::uint64_t> maxLogSize = std::nullopt)
    {
        std::stringstream stream;
        stream << "kept:";
        TR3302RequestDownloadEvent request(*FConnection, stream,
                                           maxLogSize.value_or(R3302LogArchive::MaxLogSize(FConnection->Services())));
        request.SelectLog(timestamp, stringNumber, mode);
        request.Execute();
        return stream.str();
    }

    void NextDownload(TR3302SimDownload::TKind kind, const std::string &bytes)
    {
        FSimulator.NextDownload(TR3302LogKind::Triggered, {.Kind = kind, .Bytes = bytes});
    }

    std::string LastTriggeredBody()
    {
        const auto sent = FSimulator.Requests("POST", R3302SimPath::TriggeredDownload);
        return sent.empty() ? "" : sent.back().Body;
    }
};

} // namespace

TEST_F(R3302LogRequests, TheTriggeredLogsTheControllerHolds)
{
    TR3302RequestDownloadEventList request(*FConnection);
    request.Execute();
    ASSERT_EQ(request.Data().Count(), 2);
    const TR3302TriggeredMemoryInfo &first = *request.Data().GetItem(0);
    EXPECT_EQ(first.GetR3302TriggeredMemoryInfoID(), 1);
    EXPECT_EQ(first.GetTriggerID(), 1700000000);
    EXPECT_FALSE(first.GetIsBeingWritten());
    EXPECT_EQ(first.GetLocalStartTimestamp(), UnixToDelphiTimestamp(1700003600));
    EXPECT_EQ(first.GetLocalEndTimestamp(), UnixToDelphiTimestamp(1700003900));
    EXPECT_EQ(first.GetStringIndex(), 1);
    EXPECT_EQ(first.GetMode(), "D");
    const TR3302TriggeredMemoryInfo &second = *request.Data().GetItem(1);
    EXPECT_EQ(second.GetR3302TriggeredMemoryInfoID(), 2);
    EXPECT_TRUE(second.GetIsBeingWritten());
    EXPECT_EQ(second.GetMode(), "C");

    const std::string entry = R"("file_timestamp": 5, "is_being_written": false, "local_start_timestamp": 1,
        "local_end_timestamp": 2, "string_index": 1, "sub_type": )";
    std::string logs;
    for (const char *subType : {R"("charge")", R"("discharge")", R"("Charge")", R"("")", R"("continuous")"})
        logs += (logs.empty() ? "{" : ", {") + entry + subType + "}";
    Reply(R3302SimPath::TriggeredList, R"({"triggered_logs": [)" + logs + "]}");
    request.Execute();
    std::string modes;
    for (const TR3302TriggeredMemoryInfo *info : request.Data().Records())
        modes += info->GetMode();
    EXPECT_EQ(modes, "CD???");
}

TEST_F(R3302LogRequests, TheListIsLoggedWhenAskedTo)
{
    const TLogCapture capture;
    FSettings.Log.LogMemories = true;
    TR3302RequestDownloadEventList request(*FConnection);
    request.Execute();
    FSettings.Log.LogMemories = false;
    const auto lines = TLogCapture::Containing("[R3302Download][TR3302RequestDownloadEventList.DoExecute]");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].Message, "[R3302Download][TR3302RequestDownloadEventList.DoExecute][ListEvent][2]:MemoryId:2 "
                                "TirggerId:1700100000 IsBeingWritten:-1 StringIndex:2 StartTimestamp:1700103600 "
                                "EndTimestamp:1700103840 Mode:C");
    EXPECT_EQ(lines[1].Level, kltDebug);
}

TEST_F(R3302LogRequests, OneSummaryRecordPerStringAndTimeStamp)
{
    TR3302RequestDownloadSummaryList request(*FConnection);
    request.Execute();
    EXPECT_EQ(FSimulator.Requests("GET", R3302SimPath::ContinuousList).at(0).Target,
              "//api-velto-v1.0/measurement-logs/continuous/list");
    Reply(R3302SimPath::ContinuousList, R"({"strings": [{"string_index": 2, "utc_timestamps": [30, 10, 20]},
        {"string_index": 1, "utc_timestamps": [50, 40]}, {"string_index": 3, "utc_timestamps": []}]})");
    request.Execute();
    std::vector<std::pair<int, int>> records;
    for (const TR3302DownloadSummaryInfo *info : request.Data().Records())
        records.emplace_back(info->GetStringNumber(), info->GetTimestamp());
    EXPECT_EQ(records, (std::vector<std::pair<int, int>>{{2, 30}, {2, 10}, {2, 20}, {1, 50}, {1, 40}}));
}

TEST_F(R3302LogRequests, MalformedListsFailAndReturnNothing)
{
    const std::string entry = R"("file_timestamp": 5, "is_being_written": false, "local_start_timestamp": 1,
        "local_end_timestamp": 2, "string_index": 1)";
    struct TCase {
        const char *Path;
        std::string Reply;
        const char *Error;
    };
    const TCase cases[] = {
        {R3302SimPath::TriggeredList, "{}", "JSON member \"triggered_logs\" is missing"},
        {R3302SimPath::TriggeredList, "not json", "Invalid class typecast"},
        // The first entry is good; the second lacks its sub-type.
        {R3302SimPath::TriggeredList, R"({"triggered_logs": [{)" + entry + R"(, "sub_type": "charge"}, {)" + entry + "}]}",
         "JSON member \"sub_type\" is missing"},
        {R3302SimPath::TriggeredList, R"({"triggered_logs": [{)" + entry + R"(, "sub_type": 0}]})",
         "JSON member \"sub_type\" is not a string"},
        {R3302SimPath::TriggeredList,
         R"({"triggered_logs": [{"file_timestamp": 5, "is_being_written": 0, "local_start_timestamp": 1,
            "local_end_timestamp": 2, "string_index": 1, "sub_type": "charge"}]})",
         "JSON member \"is_being_written\" is not a boolean"},
        {R3302SimPath::ContinuousList, R"({"strings": null})", "JSON member \"strings\" is not a list"},
        {R3302SimPath::ContinuousList, R"({"strings": [{"string_index": 1, "utc_timestamps": [1]}, {"string_index": 2}]})",
         "JSON member \"utc_timestamps\" is missing"},
        {R3302SimPath::ContinuousList, R"({"strings": [{"string_index": 1, "utc_timestamps": [1, "2"]}]})",
         "JSON time stamp is not a number"},
        {R3302SimPath::ContinuousList, R"({"strings": [{"utc_timestamps": [1]}]})",
         "JSON member \"string_index\" is missing"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Reply);
        Reply(c.Path, c.Reply);
        if (c.Path == R3302SimPath::TriggeredList) {
            TR3302RequestDownloadEventList request(*FConnection);
            EXPECT_EQ(ErrorOf([&] { request.Execute(); }), std::string("ECvR3302RequestError: ") + c.Error);
            EXPECT_EQ(request.Data().Count(), 0);
        } else {
            TR3302RequestDownloadSummaryList request(*FConnection);
            EXPECT_EQ(ErrorOf([&] { request.Execute(); }), std::string("ECvR3302RequestError: ") + c.Error);
            EXPECT_EQ(request.Data().Count(), 0);
        }
    }
}

TEST_F(R3302LogRequests, ATriggeredLogIsUnpackedIntoTheCallersStream)
{
    EXPECT_EQ(DownloadTriggered(1700000000, 1, 1),
              "kept:" + TR3302Simulator::FixtureText("triggered-1700000000-1-discharge.csv"));
    EXPECT_EQ(LastTriggeredBody(),
              R"({"triggered_logs":[{"file_timestamp":1700000000,"string_index":1,"sub_type":"discharge"}]})");
    EXPECT_EQ(FSimulator.Requests("POST", R3302SimPath::TriggeredDownload).back().Target,
              "/api-velto-v1.0/measurement-logs/triggered/download");

    DownloadTriggered(1700100000, 2, 0);
    EXPECT_EQ(LastTriggeredBody(),
              R"({"triggered_logs":[{"file_timestamp":1700100000,"string_index":2,"sub_type":"charge"}]})");
    FSimulator.SetTriggeredLog(5, 3, "", "x");
    EXPECT_EQ(DownloadTriggered(5, 3, 2), "kept:x");
    EXPECT_EQ(LastTriggeredBody(), R"({"triggered_logs":[{"file_timestamp":5,"string_index":3,"sub_type":""}]})");
}

// An answer of up to 30 bytes is no log; from 31 bytes on it must be a zip
// archive.
TEST_F(R3302LogRequests, ShortAnswersAreNoLogAndLongerOnesMustBeZipArchives)
{
    NextDownload(TR3302SimDownload::Empty, "");
    EXPECT_EQ(DownloadTriggered(1700000000, 1, 1), "kept:");
    NextDownload(TR3302SimDownload::Raw, std::string(30, 'x'));
    EXPECT_EQ(DownloadTriggered(1700000000, 1, 1), "kept:");

    NextDownload(TR3302SimDownload::Raw, std::string(31, 'x'));
    std::stringstream stream("kept:");
    TR3302RequestDownloadEvent request(*FConnection, stream);
    request.SelectLog(1700000000, 1, 1);
    const std::string error = ErrorOf([&] { request.Execute(); });
    EXPECT_TRUE(error.starts_with("ECvR3302RequestError: ")) << error;
    EXPECT_NE(error, "ECvR3302RequestError: ");
    EXPECT_EQ(stream.str(), "kept:");

    // An archive without an entry is no log either.
    NextDownload(TR3302SimDownload::Raw, [] {
        const std::vector<std::uint8_t> zip = MakeZip({});
        return std::string(zip.begin(), zip.end());
    }());
    EXPECT_EQ(DownloadTriggered(1700000000, 1, 1), "kept:");
}

// The unpacked log is capped: the last size accepted and the first refused;
// a refused log leaves the caller's stream as it was.
TEST_F(R3302LogRequests, TheUnpackedLogIsCapped)
{
    const std::string log(200000, '1');
    NextDownload(TR3302SimDownload::Csv, log);
    EXPECT_EQ(DownloadTriggered(1700000000, 1, 1, log.size()), "kept:" + log);

    NextDownload(TR3302SimDownload::Csv, log);
    EXPECT_EQ(ErrorOf([&] { DownloadTriggered(1700000000, 1, 1, log.size() - 1); }),
              "ECvR3302RequestError: The measurement log is larger than 199999 bytes");
}

TEST_F(R3302LogRequests, TheArchiveIsSavedAsReceived)
{
    const TTempFolder folder;
    std::stringstream stream;
    TR3302RequestDownloadEvent request(*FConnection, stream);
    request.SelectLog(1700000000, 1, 1);
    request.Execute();
    const std::string file = (folder.Path() / "new" / "folder" / "log.zip").string();
    request.SaveZip(file);
    const std::string saved = ReadWholeFile(file);
    EXPECT_EQ(R3302LogArchive::ExtractFirstEntry(std::vector<std::uint8_t>(saved.begin(), saved.end()), 100000),
              stream.str());
}

TEST_F(R3302LogRequests, ContinuousLogsOfOneString)
{
    std::stringstream stream;
    TR3302RequestDownloadSummary request(*FConnection, stream);
    TIntegerList timestamps;
    timestamps.Add(1700006400);
    timestamps.Add(1699920000);
    request.SelectSummaries(1, timestamps);
    request.Execute();
    const auto sent = FSimulator.Requests("POST", R3302SimPath::ContinuousDownload);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Target, "//api-velto-v1.0/measurement-logs/continuous/download");
    EXPECT_EQ(sent[0].Body, R"({"strings":[{"string_index":1,"utc_timestamps":[1700006400,1699920000]}]})");
    EXPECT_TRUE(stream.str().starts_with(TR3302Simulator::FixtureText("continuous-1-1700006400.csv"))) << stream.str();

    // Nothing selected: nothing is asked for.
    std::stringstream untouched("kept:");
    TR3302RequestDownloadSummary none(*FConnection, untouched);
    none.SelectSummaries(1, TIntegerList());
    none.Execute();
    EXPECT_EQ(FSimulator.Requests("POST", R3302SimPath::ContinuousDownload).size(), 1u);
    EXPECT_EQ(untouched.str(), "kept:");

    FSimulator.NextDownload(TR3302LogKind::Continuous, {.Kind = TR3302SimDownload::Raw, .Bytes = "not a zip"});
    TR3302RequestDownloadSummary bad(*FConnection, untouched);
    bad.SelectSummaries(1, timestamps);
    EXPECT_TRUE(ErrorOf([&] { bad.Execute(); }).starts_with("ECvR3302RequestError: "));
    EXPECT_EQ(untouched.str(), "kept:");
}

// A log reaches the records through the controller: zipped by the
// controller, unpacked into a stream, parsed.
TEST_F(R3302LogRequests, ALogThroughTheDownloadGivesTheRecordsOfTheLogItself)
{
    AddLogInput(FInputs, 501, 12, 1);
    AddLogInput(FInputs, 502, 12, 7);
    struct TCase {
        const char *Name;
        std::string Log;  // after the preamble line
        TLogRecords Expected;
    };
    const TCase cases[] = {
        {"sub-types and unmatched columns", "timestamp,12|1,12|1|2,99|5\n1700000000,2.135,nan,4\n",
         {{501, 1700000000, 5, 2.135f}, {501, 1700000000, 4, NoReading}}},
        {"colon headers", "t,12:7:1,12:1:3\r\n100,53.4,2.1\r\n", {{502, 100, 2, 53.4f}, {501, 100, 3, 2.1f}}},
        {"a bad time before any valid one", "t,12|1\nnow,1\n100,2\n", {{501, 100, 5, 2}}},
        {"a bad time after a valid one", "t,12|1\n100,1\nlater,2\n", {{501, 100, 5, 1}, {501, 100, 5, 2}}},
        {"a last line without a line feed", "t,12|1\n100,1\n101,2", {{501, 100, 5, 1}, {501, 101, 5, 2}}},
        {"a line ending with the separator", "t,12|1,\n100,1,\n", {{501, 100, 5, 1}}},
        {"a bad header", "t,12|x,12|1|x\n100,1,2\n", {{501, 100, 5, 2}}},
    };
    for (const TCase &c : cases) {
        const std::string csv = "Triggered log;string 1\n" + c.Log;
        FSimulator.SetTriggeredLog(1700000000, 1, "discharge", csv);
        std::stringstream stream;
        TR3302RequestDownloadEvent request(*FConnection, stream);
        request.SelectLog(1700000000, 1, 1);
        request.Execute();
        TCSVDownloadDatas datas;
        TR3302DownloadParser(FServices).LoadFromCSV(stream, FInputs, datas, true);
        EXPECT_EQ(LogRecords(datas), c.Expected) << c.Name;
    }
    // Without a line feed after the preamble there is no CSV.
    FSimulator.SetTriggeredLog(1700000000, 1, "discharge", "Triggered log t,12|1 100,1");
    EXPECT_EQ(DownloadTriggered(1700000000, 1, 1), "kept:Triggered log t,12|1 100,1");
    std::stringstream stream("Triggered log t,12|1 100,1");
    TCSVDownloadDatas datas;
    TR3302DownloadParser(FServices).LoadFromCSV(stream, FInputs, datas, true);
    EXPECT_EQ(datas.Count(), 0);
}

TEST_F(R3302LogRequests, TheFixtureLogGivesOneRecordPerValue)
{
    // Scopes 10 (string), 11 to 14 (monoblocks) of the fixture installation.
    AddLogInput(FInputs, 1, 10, 7);
    AddLogInput(FInputs, 2, 10, 4);
    for (int block = 11; block <= 14; ++block)
        AddLogInput(FInputs, block - 8, block, 1);
    std::stringstream stream;
    TR3302RequestDownloadEvent request(*FConnection, stream);
    request.SelectLog(1700000000, 1, 1);
    request.Execute();
    TCSVDownloadDatas datas;
    TR3302DownloadParser(FServices).LoadFromCSV(stream, FInputs, datas, true);
    const TLogRecords records = LogRecords(datas);
    // Six values in each row of the log.
    ASSERT_EQ(records.size() % 6, 0u);
    ASSERT_GE(records.size(), 18u);
    EXPECT_EQ(records[0], (TLogRecord{1, 1700000000, 5, 54.12f}));
    EXPECT_EQ(records[7], (TLogRecord{2, 1700000060, 5, -12.60f}));
}
