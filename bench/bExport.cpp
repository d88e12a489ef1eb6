// Samples and megabytes per second of a discharge export on the local
// Firebird server: 100 inputs (one string voltage, 99 monoblocks) by 10,000
// samples, a million samples, as one direct export worker job writes them
// as "xml" and as "csv". Beside them the yardstick, the bare read of the
// same headers and samples through the engine's bulk path that the job
// takes, and the time 7zz takes to pack the two files into a client export
// archive. The data are stored once per process (a million samples take
// long to save); each repetition opens its own access to them. The
// worker's debug log times its steps: its lines' times give the read and
// the file's writing as counters.

#include "KroShare/uArchive.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"
#include "bench/uBenchServices.h"
#include "bench/uNamedLogLines.h"
#include "bench/uRunFixtures.h"
#include "importexport/uDirectExporterWorkerThread.h"
#include "importexport/uExportArchivePassword.h"
#include "importexport/uExportFileTypes.h"
#include "importexport/uExportedFileInfo.h"
#include "model/inputs/uDeviceInput.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/sites/uCvR3300.h"
#include "model/uModelClasses.h"
#include "model/uPersistedClasses.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "model/rules/uRawMeasurementData.h"
#include "server/engine/uAltOODB.h"
#include "server/engine/uDeviceInputControl.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/uServerClasses.h"
#include "testing/uScratchDatabase.h"
#include "testing/uStoredRecord.h"
#include "testing/uTestSupport.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

using namespace kroshare;
using namespace model;
using namespace server;
using namespace importexport;

namespace fs = std::filesystem;

namespace {

constexpr int StringNumber = 1;
constexpr int BlockCount = 99;
constexpr int InputCount = BlockCount + 1;
constexpr int RowCount = 10'000;
constexpr int SampleCount = InputCount * RowCount;
// The string's scope; its monoblocks' follow.
constexpr int StringScope = 12;
const TDateTime DischargeStart = EncodeDateTime(2024, 3, 9, 8, 30, 15, 0);

double Milliseconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The process's item access and direct-SQL path on the data's database for
// one repetition, as a program's start and end set them up.
class TDataAccess {
public:
    explicit TDataAccess(const TScratchDatabase &database)
    {
        const TFbConnectionParams &params = database.Params();
        InitializeDBAccess(params.Database, params.User, params.Password, 1, 100, PersistedClasses());
        BenchServices().Database().Init("LOCALHOST:" + database.FilePath().string(), params.User,
                                        params.Password);
    }
    ~TDataAccess()
    {
        BenchServices().CloseDeviceInputs();
        BenchServices().CloseDatabase();
        FinalizeDBAccess();
    }
    TDataAccess(const TDataAccess &) = delete;
    TDataAccess &operator=(const TDataAccess &) = delete;
};

// The site "North" with its string's inputs and one discharge of each, a
// header and 10,000 samples (one each ten seconds) per input, on a server
// database that lives as long as the run. Made on first use.
class TDischargeData {
public:
    static TDischargeData &Instance()
    {
        static TDischargeData &data = KeepForTheRun(std::unique_ptr<TDischargeData>(new TDischargeData));
        return data;
    }

    const TScratchDatabase &Database() const { return FDatabase; }
    int Site() const { return FSite; }
    const fs::path &Folder() const { return FTemp.Path(); }

private:
    TDischargeData() : FDatabase(TScratchDatabase::TKind::Server)
    {
        RegisterFrameworkClasses();
        RegisterModelClasses();
        RegisterServerClasses();
        RegisterExporterClasses();
        TDataAccess access(FDatabase);
        FSite = Stored<TCvR3300>([](TCvR3300 &controller) {
            controller.SetSiteName("North");
            controller.SetTimeZone("GMT Standard Time");
        });
        TVeltoServerEngine engine(BenchServices());
        for (int block = 0; block <= BlockCount; ++block)
            StoreDischarge(engine, StoreInput(block), block);
    }

    int StoreInput(int block) const
    {
        const int deviceType = block == 0 ? mtStrVoltage : mtMBVoltage;
        std::unique_ptr<TItem> record = TAltOODB::DeviceTypeToItemClass(deviceType)->Create();
        auto &input = static_cast<TDeviceInput &>(*record);
        input.SetR3300ID(FSite);
        input.SetMBStringNum(StringNumber);
        input.SetMBNum(block);
        input.SetDeviceLevel(block == 0 ? 0 : 1);
        input.SetDeviceType(std::to_string(deviceType));
        input.SetDeviceName(block == 0 ? "String 1" : "Block " + std::to_string(block));
        input.SetConnectionString(EncodeMBConnString(StringNumber, block));
        // The CSV file's columns are keyed by scope and measurement type.
        input.SetScopeHierarchyId(StringScope + block);
        input.SetMeasurementTypeId(block == 0 ? RawStringVoltageType : 1);
        record->EndUpdate();
        TKroItemAccessLock access;
        access->PutInstance(*record);
        return record->GetPrimaryKey();
    }

    // Every monoblock falls from 13.5 V, a little apart from the others; the
    // string holds their sum. One input's samples per save keeps the
    // process's memory small.
    static void StoreDischarge(TVeltoServerEngine &engine, int input, int block)
    {
        const std::unique_ptr<TDeviceInputDataHeader> header = TDeviceInputDataHeader::Create();
        header->SetDeviceInputID(input);
        header->SetStartDate(DischargeStart);
        header->SetMode("d");
        header->EndUpdate();
        engine.Measurements().SaveDeviceInputDataHeader(*header);
        TDeviceInputDataDetails samples;
        for (int row = 0; row < RowCount; ++row) {
            const double volts = 13.5 - 1.5 * row / RowCount - 0.001 * block;
            TDeviceInputDataDetail &sample = *samples.Add();
            sample.SetValue(static_cast<float>(block == 0 ? volts * BlockCount : volts));
            sample.SetRecordedTime(DischargeStart + row * 10 * OneSecond);
            sample.SetDeviceInputDataHeaderID(header->GetDeviceInputDataHeaderID());
            sample.EndUpdate();
        }
        engine.Measurements().SaveDeviceInputDataDetails(samples);
    }

    TScratchDatabase FDatabase;
    TTempFolder FTemp;
    int FSite = 0;
};

void CheckCounts(benchmark::State &state, int headers, int samples)
{
    if (headers != InputCount || samples != SampleCount)
        state.SkipWithError(("read " + std::to_string(headers) + " headers and " + std::to_string(samples) +
                             " samples")
                                .c_str());
}

// The yardstick: the discharge's headers and samples read as the job reads
// them, on an engine of the benchmark's thread.
void BM_ExportDischargeBareRead(benchmark::State &state)
{
    TDischargeData &data = TDischargeData::Instance();
    TDataAccess dataAccess(data.Database());
    {
        TKroItemAccessLock access(true);
        TVeltoServerEngine engine(BenchServices());
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            TDeviceInputDataHeaders headers;
            engine.Jobs().GetDeviceInputDataHeaders(data.Site(), StringNumber, DischargeStart - OneSecond,
                                                    DischargeStart + OneSecond, headers);
            const auto headersRead = std::chrono::steady_clock::now();
            TIntegerList keys;
            for (const TDeviceInputDataHeader *header : headers.Records())
                keys.Add(header->GetPrimaryKey());
            TDeviceInputDataDetails samples;
            engine.Measurements().GetDeviceInputDataDetailsForHeaders(keys, samples);
            const auto samplesRead = std::chrono::steady_clock::now();
            state.SetIterationTime(Milliseconds(start, samplesRead) / 1000.0);
            state.counters["headers_ms"] = Milliseconds(start, headersRead);
            state.counters["samples_ms"] = Milliseconds(headersRead, samplesRead);
            CheckCounts(state, headers.Count(), samples.Count());
        }
    }
    state.SetItemsProcessed(state.iterations() * SampleCount);
}
BENCHMARK(BM_ExportDischargeBareRead)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// The job's steps from its debug log: the inputs' load, the headers' read
// and sort, the samples' read, the file's writing.
void StepCounters(benchmark::State &state, const fs::path &debugLog)
{
    struct TStep {
        const char *Counter;
        const char *LineStart; // the line that ends the step
    };
    static constexpr TStep Steps[] = {
        {"inputs_ms", "Loaded:"},
        {"headers_ms", "--Sorted "},
        {"samples_ms", "--Fetched 1000000 Details"},
        {"write_ms", "-Saved "},
    };
    std::istringstream lines(ReadText(debugLog));
    long long previous = -1;
    std::size_t next = 0;
    for (std::string line; std::getline(lines, line) && next < std::size(Steps);) {
        if (line.size() < 24)
            continue;
        const std::string_view text = std::string_view(line).substr(24);
        if (text.starts_with("Load Device inputs..."))
            previous = LineTime(line);
        if (previous < 0 || !text.starts_with(Steps[next].LineStart))
            continue;
        const long long now = LineTime(line);
        state.counters[Steps[next].Counter] = static_cast<double>(now - previous);
        previous = now;
        ++next;
    }
    if (next < std::size(Steps))
        state.SkipWithError(("the debug log lacks the line \"" + std::string(Steps[next].LineStart) + "\"").c_str());
}

// One discharge job of the file type on a worker of its own, into a fresh
// "Export <type>" folder beside the data.
struct TExportRun {
    double Seconds = 0; // from the job's hand-over until the worker waits again
    fs::path File;      // the file it wrote; empty when it failed
    double Bytes = 0;
    std::string Failure;
    fs::path DebugLog;
};

TExportRun RunExport(TDischargeData &data, const std::string &fileType)
{
    const fs::path output = data.Folder() / ("Export " + fileType);
    fs::remove_all(output);
    fs::create_directories(output);
    TDirectExporterWorkerThread worker(BenchServices(), {.Debug = true,
                                                         .LogFolder = output / "LOG",
                                                         .LookInterval = std::chrono::milliseconds(1),
                                                         .ExportIDFilename = (output / "ExportID.txt").string()});
    // A service's workers live long: the job's time leaves out the
    // worker's engine, up once its debug log says so.
    while (worker.DebugFile().empty() || ReadText(worker.DebugFile()).find("DBAccess.Lock") == std::string::npos)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto start = std::chrono::steady_clock::now();
    worker.ExportData({.RequestKey = 1,
                       .FileTypes = fileType,
                       .StartDate = DischargeStart,
                       .MemoryType = TExportMemoryType::Discharge,
                       .StringNumber = StringNumber,
                       .MonitorId = data.Site(),
                       .ExportPath = output,
                       .WorkingPath = output});
    while (worker.Status() == EXPORTER_THREAD_RUNNING)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    TExportRun run;
    run.Seconds = Milliseconds(start, std::chrono::steady_clock::now()) / 1000.0;
    run.DebugLog = worker.DebugFile();

    TExportedFileInfoes files;
    worker.GetFileList(files);
    const std::vector<TDirectExportFailure> failures = worker.TakeFailures();
    if (!failures.empty() || files.Count() != 1 || files.GetItem(0)->GetFilesize() <= 0) {
        run.Failure = "the job failed: " + (failures.empty() ? "no file" : failures[0].Message);
        return run;
    }
    run.Bytes = files.GetItem(0)->GetFilesize();
    for (const auto &entry : fs::directory_iterator(output))
        if (entry.is_regular_file() && entry.path().extension() == "." + fileType)
            run.File = entry.path();
    if (run.File.empty())
        run.Failure = "the job wrote no ." + fileType + " file";
    return run;
}

void ExportDischarge(benchmark::State &state, const std::string &fileType)
{
    TDischargeData &data = TDischargeData::Instance();
    TDataAccess dataAccess(data.Database());
    for (auto _ : state) {
        const TExportRun run = RunExport(data, fileType);
        state.SetIterationTime(run.Seconds);
        if (!run.Failure.empty()) {
            state.SkipWithError(run.Failure.c_str());
            break;
        }
        state.counters["file_bytes"] = run.Bytes;
        state.counters["MB_per_s"] = run.Bytes / 1e6 / run.Seconds;
        StepCounters(state, run.DebugLog);
    }
    state.SetItemsProcessed(state.iterations() * SampleCount);
    state.SetLabel("yardstick: BM_ExportDischargeBareRead");
}

void BM_ExportDischargeXml(benchmark::State &state) { ExportDischarge(state, "xml"); }
BENCHMARK(BM_ExportDischargeXml)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_ExportDischargeCsv(benchmark::State &state) { ExportDischarge(state, "csv"); }
BENCHMARK(BM_ExportDischargeCsv)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// The client export archive of the discharge's "xml" and "csv" files, under
// the export password's shipped default. The files are written once per
// process, by the jobs above, before the first repetition. 7zz runs with two
// threads: by default it starts one per core, each about 700 MB at level 9,
// and a busy machine's kernel kills it.
constexpr unsigned PackThreads = 2;

void BM_ExportDischargePack7z(benchmark::State &state)
{
    TDischargeData &data = TDischargeData::Instance();
    static const std::vector<TExportRun> exported = [&] {
        TDataAccess dataAccess(data.Database());
        return std::vector<TExportRun>{RunExport(data, "xml"), RunExport(data, "csv")};
    }();
    std::vector<std::string> files;
    double bytes = 0;
    for (const TExportRun &run : exported) {
        if (!run.Failure.empty()) {
            state.SkipWithError(run.Failure.c_str());
            return;
        }
        files.push_back(run.File.string());
        bytes += run.Bytes;
    }
    const fs::path archive = data.Folder() / "North - 09-Mar-24 To 09-Mar-24 - 1.7z";
    for (auto _ : state) {
        fs::remove(archive);
        const auto start = std::chrono::steady_clock::now();
        CompressTo7zSBB(files, archive.string(), std::string(DefaultExportArchivePassword), PackThreads);
        state.counters["input_MB_per_s"] = bytes / 1e6 / (Milliseconds(start, std::chrono::steady_clock::now()) / 1000.0);
    }
    state.counters["input_bytes"] = bytes;
    state.counters["archive_bytes"] = static_cast<double>(fs::file_size(archive));
    state.SetItemsProcessed(state.iterations() * 2 * SampleCount);
}
BENCHMARK(BM_ExportDischargePack7z)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
