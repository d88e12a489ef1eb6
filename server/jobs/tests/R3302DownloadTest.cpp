// The measurement-log downloads of an R3302 run by the memory-download
// worker through the job manager, against the R3302 simulator on its own
// loopback address and a scratch database: triggered logs into headers and
// samples, continuous logs into summaries, the raw files, Downloads.csv and
// the retries of failed downloads.

#include "server/jobs/tests/DownloadWorkerFixture.h"

#include "model/inputs/uDeviceInputCurrent.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/measurements/uDischargeSummaryHeader.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "server/controllers/tests/R3302ZipWriter.h"
#include "server/controllers/r3302/uR3302ConnectionMgr.h"
#include "server/controllers/r3302/uR3302LogArchive.h"
#include "testing/uStoredRecord.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/jobs/tests/CsvRecords.h"
#include "testing/uAttachmentCut.h"
#include "testing/uR3302Simulator.h"

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>

using namespace model;
using namespace server;

namespace fs = std::filesystem;

namespace {

constexpr int Charge = 0, Discharge = 1, LongTerm = 2;
constexpr int LogTime = 1700000000; // the triggered log's start and trigger id
// The continuous logs the simulator lists for string 1.
constexpr int StoredDay = 1700006400, NewDay = 1699920000;

// A discharge of string 1: the string voltage as the controller sends it
// (0, to be replaced by the sum of the blocks), the current, three blocks
// and the first block's ohmic value, which has no event download.
const std::string TriggeredLog = "Triggered log;string 1;discharge;file 1700000000\n"
                                 ",10|7,10|4,11|1,12|1,13|1,11|5\n"
                                 "1700000000,0,0.0,13.00,13.10,13.20,4.1\n"
                                 "1700000060,0,-20.0,12.90,13.00,13.10,4.1\n"
                                 "1700000120,0,-20.0,12.80,12.90,13.00,4.1\n"
                                 "1700000180,0,-20.0,12.70,12.80,12.90,4.1\n"
                                 "1700000240,0,0.0,12.90,13.00,13.10,4.1\n";
constexpr int LogRows = 5;
constexpr int EventInputs = 5; // string voltage, current, three blocks

// The day the list reports and the database lacks: string minimum, maximum
// and average, each block's average.
const std::string ContinuousLog = "Continuous log;string 1;1699920000\n"
                                  ",10|7|1,10|7|2,10|7|3,11|1|3,12|1|3,13|1|3\n"
                                  "Time,String min,String max,String avg,Block 1,Block 2,Block 3\n"
                                  "1699920000,38.5,39.5,39.0,13.0,13.0,13.0\n"
                                  "1699923600,38.6,39.6,39.1,13.1,13.1,13.1\n";

std::set<std::string> FileNames(const fs::path &folder)
{
    std::set<std::string> names;
    std::error_code error;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder, error))
        names.insert(entry.path().filename().string());
    return names;
}

int Headers()
{
    return Count(&TDeviceInputDataHeader::StaticClass());
}

int Samples()
{
    return Count(&TDeviceInputDataDetail::StaticClass());
}

// Samples whose header is not stored.
int OrphanSamples()
{
    TKroItemAccessLock access;
    const std::string headers = access->ClassNameToTable(&TDeviceInputDataHeader::StaticClass());
    return Count(&TDeviceInputDataDetail::StaticClass(),
                 access->PropertyNameToField(&TDeviceInputDataDetail::StaticClass(), "DeviceInputDataHeaderID") +
                     " NOT IN (SELECT PKEY FROM " + headers + ")");
}

// A zip of the log whose compressed data is damaged: it lists its entry,
// which cannot be unpacked.
std::string CorruptZip(const std::string &log)
{
    std::vector<std::uint8_t> zip = MakeZip({{"log.csv", log}});
    for (std::size_t i = 50; i < 90 && i < zip.size(); ++i)
        zip[i] ^= 0x5A;
    return std::string(zip.begin(), zip.end());
}

// An R3302 "West" on the simulator with string 1 in the database and the
// device-input store, its raw files, logs and exports in folders of a
// temporary folder (the raw-file folder not made yet), and a record of the
// progress each job passes through.
class R3302Download : public DownloadWorker {
protected:
    R3302Download()
    {
        FServices.SetR3302PoolClass([](const TServerServices &services) {
            TR3302LinkSettings link;
            link.VeltoVersion = "1.0.0";
            return std::make_unique<TR3302ConnectionMgr>(services, link);
        });
        FWest = AddR3302("West");
        FStringVoltage = AddInput(3, 0, 10, 7);
        FCurrent = AddInput(4, 0, 10, 4, [](TDeviceInput &input) {
            static_cast<TDeviceInputCurrent &>(input).SetDischargeThreshold(-1);
        });
        for (int block = 1; block <= 3; ++block)
            FBlocks.push_back(AddInput(1, block, 10 + block, 1));
        FOhmic = AddInput(5, 1, 11, 5);
        FServices.CloseDeviceInputs();
        FSimulator.SetTriggeredLog(LogTime, String, "discharge", TriggeredLog);
        FSimulator.SetTriggeredLog(LogTime, String, "charge", TriggeredLog);
        FSimulator.SetContinuousLog(String, NewDay, ContinuousLog);

        FOptions.DownloadsFolder = (FFolder / "Backups" / "Downloads").string();
        FOptions.Exports.LogFolder = FFolder.File("Log");
        FOptions.Exports.ExportRoot = FFolder.File("Exports");
        FOptions.PersistCSV = true;
        FOptions.OnProgress = [this](int job, int percent) {
            const std::lock_guard guard(FProgressLock);
            FProgress[job].push_back(percent);
        };
    }

    ~R3302Download() override
    {
        // The workers use what this fixture holds.
        FManager.reset();
        FServices.CloseR3302Pool();
    }

    // A stored R3302 on the simulator, announced to the registry.
    int AddR3302(const std::string &siteName)
    {
        const int link = Stored<TConnectionInfoSocket>([&](TConnectionInfoSocket &info) {
            info.SetHost(FSimulator.Address());
            info.SetPort(FSimulator.Port(TR3302Listener::Http));
            info.SetEnabled(true);
            info.SetMonitorType(2);
            info.SetTimeOut(5000);
        });
        const int r3302 = Stored<TCvR3300>([&](TCvR3300 &r3300) {
            r3300.SetSiteName(siteName);
            r3300.SetConnectionInfoID(link);
            r3300.SetMonitorType(2);
        });
        Announce("IMLEVENT_CIUPDATED", link);
        Announce("IMLEVENT_R3300UPDATED", r3302);
        return r3302;
    }

    // An input of West's string 1 of the device type's class, at the
    // scope for the R3302 measurement type.
    int AddInput(int deviceType, int block, int scope, int measurementType,
                 const std::function<void(TDeviceInput &)> &more = {})
    {
        std::unique_ptr<TItem> record = TAltOODB::DeviceTypeToItemClass(deviceType)->Create();
        auto &input = static_cast<TDeviceInput &>(*record);
        input.SetR3300ID(FWest);
        input.SetMBStringNum(String);
        input.SetMBNum(block);
        input.SetDeviceLevel(block == 0 ? 2 : 3);
        input.SetDeviceType(std::to_string(deviceType));
        input.SetDeviceName("Input " + std::to_string(deviceType) + "." + std::to_string(block));
        input.SetScopeHierarchyId(scope);
        input.SetMeasurementTypeId(measurementType);
        if (more)
            more(input);
        record->EndUpdate();
        TKroItemAccessLock access;
        access->PutInstance(*record);
        return record->GetPrimaryKey();
    }

    // Runs a job of West's string 1 to its outcome: done (2), or waiting
    // (0) for a retry.
    std::optional<TListedJob> Run(int type, int memory, int state)
    {
        Request(type, FWest, false, memory);
        return Outcome(state);
    }

    // The done job leaves the queue, so that the same job may come again.
    void Retire()
    {
        FClock.Advance(16s);
        ASSERT_TRUE(WaitFor([&] { return Listing().empty(); }));
    }

    std::vector<int> ProgressOf(int job)
    {
        const std::lock_guard guard(FProgressLock);
        return FProgress[job];
    }

    // The lines of Downloads.csv, each split into its fields.
    std::vector<std::vector<std::string>> DownloadLines() const
    {
        const fs::path file = FFolder / "Log" / "Downloads.csv";
        return fs::exists(file) ? CsvRecords(ReadWholeFile(file)) : std::vector<std::vector<std::string>>{};
    }

    fs::path RawFolder() const { return FFolder / "Backups" / "Downloads"; }

    std::vector<int> StoredHeaders(int input)
    {
        TIntegerList keys;
        FEngine.Measurements().GetDeviceInputHeaderIDs(input, keys);
        return Values(keys);
    }

    std::unique_ptr<TDeviceInputDataHeader> StoredHeader(int input)
    {
        const std::vector<int> keys = StoredHeaders(input);
        EXPECT_EQ(keys.size(), 1u);
        TKroItemAccessLock access;
        return keys.empty() ? nullptr : access->Get<TDeviceInputDataHeader>(keys[0]);
    }

    std::vector<float> StoredValues(int input)
    {
        std::vector<float> values;
        for (const int header : StoredHeaders(input)) {
            TDeviceInputDataDetails samples;
            FEngine.Measurements().GetDeviceInputDetailsByHeader(header, samples);
            samples.SetSortFields("RecordedTime");
            samples.Sort();
            for (const TDeviceInputDataDetail *sample : samples.Records())
                values.push_back(sample->GetValue());
        }
        return values;
    }

    // Declared before the simulator and the records of the workers' runs,
    // which outlive the workers (the destructor stops them first).
    TTempFolder FFolder;
    TR3302Simulator FSimulator;
    std::mutex FProgressLock;
    std::map<int, std::vector<int>> FProgress; // guarded by FProgressLock
    TVeltoServerEngine FEngine{FServices};
    int FWest = 0;
    int FStringVoltage = 0;
    int FCurrent = 0;
    std::vector<int> FBlocks;
    int FOhmic = 0;
};

} // namespace

TEST_F(R3302Download, ATriggeredLogIsStoredKeptAsRawFilesExportedAndLogged)
{
    FOptions.FileExportEnabled = true;
    FLogMemories = true;
    Start();
    const std::optional<TListedJob> job = Run(Discharge, LogTime, 2);
    ASSERT_TRUE(job);
    EXPECT_EQ(ProgressOf(job->Job), (std::vector<int>{-1, 0, 10, 20, 30, 40, 60, 80, 90, 100}));
    EXPECT_EQ(Logged("Memory download queue item completed duration 00:00:00"), 1u);
    const std::string detail =
        "[R3302DownloadEvent][DownloadR3302ChargeDischargeItem][ID:" + std::to_string(job->Job) + "]";
    for (const std::string &line : {detail + "Save 5 headers to the database", detail + "Save 25 details to database",
                                    detail + "CalculateDischargeDuration Complete",
                                    std::string("[ProcessItem][DURATION][DownloadItem]Duration=")})
        EXPECT_EQ(Logged(line), 1u) << line;

    // A header for each input of an event-download type, the ohmic value's
    // column notwithstanding; the string voltage is the sum of the blocks.
    EXPECT_EQ(Headers(), EventInputs);
    EXPECT_TRUE(StoredHeaders(FOhmic).empty());
    const std::unique_ptr<TDeviceInputDataHeader> header = StoredHeader(FBlocks[1]);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->GetMode(), "D");
    EXPECT_EQ(header->GetDownloadID1(), LogTime);
    EXPECT_EQ(header->GetDownloadID2(), String);
    EXPECT_DOUBLE_EQ(header->GetStartDate().Value, UnixToDelphiTimestamp(LogTime).Value);
    EXPECT_EQ(Samples(), EventInputs * LogRows);
    EXPECT_EQ(OrphanSamples(), 0);
    EXPECT_EQ(StoredValues(FBlocks[1]), (std::vector<float>{13.1F, 13.0F, 12.9F, 12.8F, 13.0F}));
    const std::vector<float> sums = StoredValues(FStringVoltage);
    const std::vector<float> expected{39.3F, 39.0F, 38.7F, 38.4F, 39.0F};
    ASSERT_EQ(sums.size(), expected.size());
    for (std::size_t i = 0; i < sums.size(); ++i)
        EXPECT_NEAR(sums[i], expected[i], 1e-4) << i;

    // The archive and the text as received, under the next free numbers.
    EXPECT_EQ(FileNames(RawFolder()), (std::set<std::string>{"West_String1_Discharge_1700000000_0.zip",
                                                             "West_String1_Discharge_1700000000_0.csv"}));
    EXPECT_EQ(ReadWholeFile(RawFolder() / "West_String1_Discharge_1700000000_0.csv"), TriggeredLog);
    const std::string zip = ReadWholeFile(RawFolder() / "West_String1_Discharge_1700000000_0.zip");
    EXPECT_EQ(R3302LogArchive::ExtractFirstEntry(std::vector<std::uint8_t>(zip.begin(), zip.end()), 100000),
              TriggeredLog);

    // One line, naming the export whose files were written.
    std::vector<std::vector<std::string>> lines = DownloadLines();
    ASSERT_EQ(lines.size(), 1u);
    const std::vector<std::string> line = lines[0];
    ASSERT_EQ(line.size(), 8u);
    EXPECT_EQ(line[0], FormatDateTime("yyyy-mm-dd hh:nn:ss", Now()));
    EXPECT_EQ((std::vector<std::string>{line[1], line[2], line[3], line[4], line[6], line[7]}),
              (std::vector<std::string>{std::to_string(FWest), "West", "Discharge", "1700000000", "Success", ""}));
    EXPECT_TRUE(line[5].starts_with("West - [Discharge][String 1]")) << line[5];
    EXPECT_TRUE(line[5].ends_with("[180s]")) << line[5];
    EXPECT_TRUE(fs::exists(FFolder / "Exports" / "West" / (line[5] + ".csv"))) << line[5];
    EXPECT_TRUE(fs::exists(FFolder / "Log" / "Downloads" / "Download2.log"));

    // The same log again: its raw files beside the first ones.
    Retire();
    ASSERT_TRUE(Run(Discharge, LogTime, 2));
    EXPECT_EQ(FileNames(RawFolder()),
              (std::set<std::string>{"West_String1_Discharge_1700000000_0.zip",
                                     "West_String1_Discharge_1700000000_0.csv",
                                     "West_String1_Discharge_1700000000_1.zip",
                                     "West_String1_Discharge_1700000000_1.csv"}));
    lines = DownloadLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1][6], "Success");
}

// The discharge summary header of a discharge is filled from the log when
// the setting asks for it; otherwise, and for a charge, it stays as
// generated.
TEST_F(R3302Download, TheDischargeSummaryHeaderIsFilledOnlyForADischargeWithTheSettingOn)
{
    const struct {
        const char *Name;
        int Type;
        bool DischargeDuration;
        bool Filled;
    } cases[] = {
        {"discharge", Discharge, true, true},
        {"discharge without the duration", Discharge, false, false},
        {"charge", Charge, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        FOptions.DischargeDuration = c.DischargeDuration;
        Start();
        ASSERT_TRUE(Run(c.Type, LogTime, 2));
        const std::unique_ptr<TDeviceInputDataHeader> stored = StoredHeader(FStringVoltage);
        ASSERT_TRUE(stored);
        ASSERT_EQ(stored->ItemClass(), &TDischargeSummaryHeader::StaticClass());
        const auto &header = static_cast<const TDischargeSummaryHeader &>(*stored);
        EXPECT_EQ(header.GetMode(), c.Type == Charge ? "C" : "D");
        if (c.Filled) {
            // The current falls below the threshold after the first sample
            // and rises above it at the last.
            EXPECT_NEAR(header.GetStartTime().Value, UnixToDelphiTimestamp(LogTime).Value, OneMillisecond);
            EXPECT_NEAR(header.GetEndTime().Value, UnixToDelphiTimestamp(LogTime + 180).Value, OneMillisecond);
            EXPECT_NEAR(header.GetTotalAh(), 3000.0 / 3600.0, 1e-3);
            EXPECT_EQ(header.GetVersion(), 3);
        } else {
            const std::unique_ptr<TDischargeSummaryHeader> generated = TDischargeSummaryHeader::Create();
            EXPECT_EQ(header.GetStartTime().Value, generated->GetStartTime().Value);
            EXPECT_EQ(header.GetEndTime().Value, generated->GetEndTime().Value);
            EXPECT_EQ(header.GetTotalAh(), generated->GetTotalAh());
            EXPECT_EQ(header.GetVersion(), generated->GetVersion());
        }
        FManager.reset();
        TKroItemAccessLock access;
        for (const TItemClass table : {&TDeviceInputDataDetail::StaticClass(), &TDischargeSummaryHeader::StaticClass(),
                                       &TDeviceInputDataHeader::StaticClass(),
                                       &TCvMemoryDownloadQueueItem::StaticClass()})
            access->ExecSQLUpdate("DELETE FROM " + access->ClassNameToTable(table));
    }
}

TEST_F(R3302Download, TheSummariesOfTheDaysNotStoredAndNothingOnceAllAreStored)
{
    Stored<TDeviceInputSummary>([&](TDeviceInputSummary &summary) {
        summary.SetID1(FWest);
        summary.SetID2(String);
        summary.SetID3(StoredDay);
    });
    Start();
    const std::optional<TListedJob> job = Run(LongTerm, 0, 2);
    ASSERT_TRUE(job);
    EXPECT_EQ(ProgressOf(job->Job), (std::vector<int>{0, 20, 40, 60, 80, 100}));
    const auto downloads = FSimulator.Requests("POST", R3302SimPath::ContinuousDownload);
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0].Body, R"({"strings":[{"string_index":1,"utc_timestamps":[1699920000]}]})");
    // Two rows of the string and its three blocks, besides the one stored.
    EXPECT_EQ(Count(&TDeviceInputSummary::StaticClass()), 1 + 2 * 4);
    TDeviceInputSummarys summaries;
    FEngine.Measurements().GetSummaryData(FStringVoltage, summaries, UnixToDelphiTimestamp(NewDay),
                                          UnixToDelphiTimestamp(NewDay));
    ASSERT_EQ(summaries.Count(), 2);
    EXPECT_EQ(summaries.GetItem(0)->GetID3(), NewDay);
    EXPECT_FLOAT_EQ(summaries.GetItem(0)->GetAverage(), 39.0F);
    EXPECT_EQ(FileNames(RawFolder()),
              (std::set<std::string>{"West_String1_Summary_0_0.zip", "West_String1_Summary_0_0.csv"}));
    std::vector<std::vector<std::string>> lines = DownloadLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ((std::vector<std::string>{lines[0][3], lines[0][4], lines[0][5], lines[0][6]}),
              (std::vector<std::string>{"Summary", "0", "", "Success"}));

    // Every day stored: done without asking the controller, and no line.
    Retire();
    ASSERT_TRUE(Run(LongTerm, 0, 2));
    EXPECT_EQ(FSimulator.Requests("POST", R3302SimPath::ContinuousDownload).size(), 1u);
    EXPECT_EQ(DownloadLines().size(), 1u);
    EXPECT_EQ(Logged("[Memories]R3302:" + std::to_string(FWest) +
                     " String Index:1 reported no Long Term timestamps to download"),
              1u);
}

// A corrupt archive fails the download: nothing is stored or kept, the line
// says why, and the job is handed back for a retry before the exception
// ends the run; the reset that follows leaves the job one retry interval to
// wait, its attempt counted in the queue and in the database.
TEST_F(R3302Download, ACorruptZipFailsTheDownloadStoresNothingAndIsRetried)
{
    FSimulator.NextDownload(TR3302LogKind::Triggered,
                            {.Kind = TR3302SimDownload::Raw, .Bytes = CorruptZip(TriggeredLog)});
    Start();
    const std::optional<TListedJob> job = Run(Discharge, LogTime, 0);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->Attempt, 1);
    EXPECT_EQ(job->LastExamination.Value, Now().Value);
    EXPECT_EQ(Headers(), 0);
    EXPECT_EQ(Samples(), 0);
    EXPECT_TRUE(FileNames(RawFolder()).empty());
    EXPECT_EQ(Logged("Memory download item changed to IDLE. Failed to download R3302 Item Attempt=0"), 1u);
    EXPECT_EQ(Logged("DeviceInputDownLoadManager.ProcessItem, Exception Failed to download R3302 Item"), 1u);
    {
        TKroItemAccessLock access;
        const std::unique_ptr<TCvMemoryDownloadQueueItem> stored = access->Get<TCvMemoryDownloadQueueItem>(job->Job);
        EXPECT_EQ(stored->GetDownloadState(), 0);
        EXPECT_EQ(stored->GetAttempt(), 1);
    }
    const std::vector<std::vector<std::string>> lines = DownloadLines();
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].size(), 8u);
    EXPECT_EQ(lines[0][6], "Fail");
    // The archive reader's reason, also in the log.
    EXPECT_FALSE(lines[0][7].empty());
    EXPECT_EQ(Logged("Triggered log download error ECvR3302RequestError:" + lines[0][7]), 1u);

    // Not again before the retry interval has passed; then once, in full.
    const std::int64_t cycles = Manager().CycleCount();
    ASSERT_TRUE(WaitFor([&] { return Manager().CycleCount() > cycles + 5; }));
    EXPECT_EQ(FSimulator.Requests("POST", R3302SimPath::TriggeredDownload).size(), 1u);
    const std::optional<TListedJob> retried = Retried(2);
    ASSERT_TRUE(retried);
    EXPECT_EQ(FSimulator.Requests("POST", R3302SimPath::TriggeredDownload).size(), 2u);
    EXPECT_EQ(Headers(), EventInputs);
    EXPECT_EQ(Samples(), EventInputs * LogRows);
}

// A save that fails takes back what the download stored before it and the
// job is retried; the retry stores the log once, no sample without its
// header.
TEST_F(R3302Download, AFailedSaveTakesBackWhatTheDownloadStoredAndTheRetryStoresTheLogOnce)
{
    const TItemClass headers = &TDeviceInputDataHeader::StaticClass();
    const TItemClass samples = &TDeviceInputDataDetail::StaticClass();
    const struct {
        const char *Name;
        TItemClass Table;
        std::string Allowed;
    } cases[] = {
        // The last block's header, after the others were stored.
        {"a header", headers, TRefusedRows::Column(headers, "DeviceInputID") + " <> " + std::to_string(FBlocks[2])},
        {"the samples", samples, TRefusedRows::Column(samples, "Value") + " <> -20"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Start();
        {
            const TRefusedRows refused(c.Table, c.Allowed);
            const std::optional<TListedJob> job = Run(Discharge, LogTime, 0);
            ASSERT_TRUE(job);
            EXPECT_EQ(job->Attempt, 1);
            EXPECT_EQ(Headers(), 0);
            EXPECT_EQ(Samples(), 0);
            const std::vector<std::vector<std::string>> lines = DownloadLines();
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back()[6], "Fail");
        }
        ASSERT_TRUE(Retried(2));
        EXPECT_EQ(Headers(), EventInputs);
        EXPECT_EQ(Samples(), EventInputs * LogRows);
        EXPECT_EQ(OrphanSamples(), 0);
        for (const int block : FBlocks)
            EXPECT_EQ(StoredValues(block).size(), static_cast<std::size_t>(LogRows));

        FManager.reset();
        TKroItemAccessLock access;
        for (const TItemClass table : {samples, &TDischargeSummaryHeader::StaticClass(), headers,
                                       &TCvMemoryDownloadQueueItem::StaticClass()})
            access->ExecSQLUpdate("DELETE FROM " + access->ClassNameToTable(table));
    }
}

// The attachment of the samples' bulk insert is cut in the middle of it:
// the download stores no header without its samples, and the retry stores
// the log once.
TEST_F(R3302Download, ADownloadCutOffWhileStoringItsSamplesLeavesNoHeaderAndTheRetryStoresTheLogOnce)
{
    Start();
    {
        TAttachmentCut cut(FDatabase.Database(), TRefusedRows::Table(&TDeviceInputDataDetail::StaticClass()), 10);
        Request(Discharge, FWest, false, LogTime);
        ASSERT_TRUE(cut.Cut(30s));
        const std::optional<TListedJob> job = Outcome(0);
        ASSERT_TRUE(job);
        EXPECT_EQ(job->Attempt, 1);
        EXPECT_EQ(Headers(), 0);
        EXPECT_EQ(Samples(), 0);
    }
    ASSERT_TRUE(Retried(2));
    EXPECT_EQ(Headers(), EventInputs);
    EXPECT_EQ(Samples(), EventInputs * LogRows);
    EXPECT_EQ(OrphanSamples(), 0);
    for (const int block : FBlocks)
        EXPECT_EQ(StoredValues(block).size(), static_cast<std::size_t>(LogRows));
}

// A site name is one component of the raw file's name: it cannot lead out
// of the downloads folder, which is made when missing.
TEST_F(R3302Download, ASiteNameCannotLeadTheRawFilesOutOfTheirFolder)
{
    const int up = AddR3302("../Up");
    // A block of its own, so that the log gives a sample to store.
    AddInput(1, 1, 11, 1, [&](TDeviceInput &input) { input.SetR3300ID(up); });
    FServices.CloseDeviceInputs();
    FOptions.PersistZip = false;
    Start();
    Request(Discharge, up, false, LogTime);
    ASSERT_TRUE(Outcome(2));
    EXPECT_EQ(FileNames(RawFolder()), std::set<std::string>{".._Up_String1_Discharge_1700000000_0.csv"});
    EXPECT_EQ(FileNames(FFolder / "Backups"), std::set<std::string>{"Downloads"});
}

// A log of which no sample matches an input of the string fails the
// download with the reason in its Downloads.csv line, stores nothing and is
// retried: the controller listed it, so it holds data that was not read.
TEST_F(R3302Download, ALogWithoutASampleOfTheStringsInputsFailsWithItsReason)
{
    const struct {
        const char *Name;
        int Type;
        std::string Log;
        std::string Reason;
    } cases[] = {
        {"columns of another string", Discharge, "Triggered log\n,99|7,99:1\n1700000000,54.1,13.5\n",
         "its headers name 2 columns and 1 rows have a time"},
        {"headers that do not read", Discharge, "Triggered log\ntimestamp,10/7,11/1\n1700000000,54.1,13.5\n",
         "its headers name 0 columns and 1 rows have a time"},
        {"a summary of another string", LongTerm, "Continuous log\ntimestamp,99:7:3,99:1:3\n1699920000,54.1,13.5\n",
         "its headers name 2 columns and 1 rows have a time"},
    };
    // The other listed day is stored: the summary request asks for one day.
    Stored<TDeviceInputSummary>([&](TDeviceInputSummary &summary) {
        summary.SetID1(FWest);
        summary.SetID2(String);
        summary.SetID3(StoredDay);
    });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Type == LongTerm)
            FSimulator.SetContinuousLog(String, NewDay, c.Log);
        else
            FSimulator.SetTriggeredLog(LogTime, String, "discharge", c.Log);
        Start();
        const std::optional<TListedJob> job = Run(c.Type, c.Type == LongTerm ? 0 : LogTime, 0);
        ASSERT_TRUE(job);
        EXPECT_EQ(job->Attempt, 1);
        EXPECT_EQ(Headers(), 0);
        EXPECT_EQ(Samples(), 0);
        EXPECT_EQ(Count(&TDeviceInputSummary::StaticClass()), 1);
        const std::string reason =
            "No sample of the measurement log matches a measurement input of string 1: " + c.Reason;
        const std::vector<std::vector<std::string>> lines = DownloadLines();
        ASSERT_FALSE(lines.empty());
        ASSERT_EQ(lines.back().size(), 8u);
        EXPECT_EQ(lines.back()[6], "Fail");
        EXPECT_EQ(lines.back()[7], reason);
        EXPECT_EQ(Logged(std::string(c.Type == LongTerm ? "Summary memory download error Exception:"
                                                        : "Triggered log download error Exception:") +
                         reason),
                  1u);
        // The text is kept for a look at what the controller sent.
        const std::string kept =
            c.Type == LongTerm ? "West_String1_Summary_0_0.csv" : "West_String1_Discharge_1700000000_0.csv";
        EXPECT_EQ(ReadWholeFile(RawFolder() / kept), c.Log);

        FManager.reset();
        fs::remove_all(RawFolder());
        ClearLog();
        TKroItemAccessLock access;
        access->ExecSQLUpdate("DELETE FROM " + access->ClassNameToTable(&TCvMemoryDownloadQueueItem::StaticClass()));
    }
}
