// Samples per second of a discharge CSV import on the local Firebird
// server: 100 inputs (one string voltage, 99 monoblocks) by 10,000 rows, a
// million samples. Four figures from one run: the whole import job (a
// worker thread taking a password zip of the site structure and the CSV to
// stored rows), the CSV import alone (TCSVFileImporter::ImportFile), the
// sample save inside it (the time between the import log's "Saving" and
// "Saved" lines of the samples), and the yardstick, the engine's
// SaveDeviceInputDataDetails of the same rows converted beforehand. Each
// repetition gets a database of its own, so every figure starts on empty
// tables; the import's steps, as its timing log gives them, are counters of
// the whole import, and the job's steps, as its state shows them, of the job.

#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uNamedLog.h"
#include "KroShare/uArchive.h"
#include "bench/uBenchServices.h"
#include "bench/uNamedLogLines.h"
#include "importexport/uCSVFileImporter.h"
#include "importexport/uImporterWorkerThread.h"
#include "importexport/uSiteConfigurationDetails.h"
#include "model/exports/uExportXMLWriter.h"
#include "model/inputs/uDeviceInput.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/sites/uCvR3300.h"
#include "model/uModelClasses.h"
#include "model/uPersistedClasses.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "model/rules/uRawMeasurementData.h"
#include "model/rules/uRawMeasurementDataReader.h"
#include "model/rules/uRawMeasurementDataToEvents.h"
#include "server/engine/uAltOODB.h"
#include "server/engine/uDeviceInputControl.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/uServerClasses.h"
#include "testing/uRecordRoundTrip.h"
#include "testing/uStoredRecord.h"
#include "testing/uTestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <fstream>
#include <map>
#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

using namespace kroshare;
using namespace model;
using namespace server;
using namespace importexport;

namespace {

constexpr int StringNumber = 1;
constexpr int BlockCount = 99;
constexpr int InputCount = BlockCount + 1;
constexpr int RowCount = 10'000;
constexpr int SampleCount = InputCount * RowCount;
constexpr const char *CsvName = "North - Discharge 2019.csv";
constexpr const char *LogName = "import bench";
constexpr std::uint64_t ImportLogSizeLimit = 10'000'000;
// The exporting system's scope of the string; its monoblocks follow.
constexpr int StringScope = 12;

// A discharge: every monoblock falls from 13.5 V, a little apart from the
// others, one row each ten seconds.
void WriteCsv(const std::string &file)
{
    std::ofstream out(file, std::ios::binary);
    out << "log 1\n," << StringScope << '|' << RawStringVoltageType;
    for (int block = 1; block <= BlockCount; ++block)
        out << ',' << StringScope + block << "|1";
    out << "\nTime,String";
    for (int block = 1; block <= BlockCount; ++block)
        out << ",Block " << block;
    out << '\n';
    char text[32];
    for (int row = 0; row < RowCount; ++row) {
        out << 1'700'000'000 + 10 * row << ",0";
        for (int block = 1; block <= BlockCount; ++block) {
            const double volts = 13.5 - 1.5 * row / RowCount - 0.001 * block;
            out << ',' << std::string_view(text, std::to_chars(text, text + sizeof text, volts).ptr);
        }
        out << '\n';
    }
}

// One server database of the whole schema with this process's item access
// and direct-SQL path on it, an engine, and the import's log and CSV file in
// a temporary folder. One per repetition, on the benchmark's thread.
class TImportRun {
public:
    TImportRun()
        : FDatabase(TScratchDatabase::TKind::Server, PersistedClasses(),
                    [] {
                        RegisterFrameworkClasses();
                        RegisterModelClasses();
                        RegisterServerClasses();
                    }),
          FCsv(FTemp.File(CsvName))
    {
        const TFbConnectionParams &params = FDatabase.Database().Params();
        BenchServices().Database().Init("LOCALHOST:" + FDatabase.Database().FilePath().string(), params.User,
                                        params.Password);
        RegisterNamedLog(LogName, ImportLog(), ImportLogSizeLimit);
        WriteCsv(FCsv);
        FEngine.emplace(BenchServices());
        StoreSite();
    }
    ~TImportRun()
    {
        FEngine.reset();
        UnregisterNamedLog(LogName);
        BenchServices().CloseDeviceInputs();
        BenchServices().CloseDatabase();
    }
    TImportRun(const TImportRun &) = delete;
    TImportRun &operator=(const TImportRun &) = delete;

    TVeltoServerEngine &Engine() { return *FEngine; }
    int Site() const { return FSite; }
    const std::string &Csv() const { return FCsv; }
    std::string Folder() const { return FTemp.Path().string(); }
    std::string ImportLog() const { return FTemp.File("import.log"); }

    // The site configuration's inputs, as an import's configuration brings
    // them: of their device type's class, under the exporting system's keys.
    static void ImportInputs(TDeviceInputs &inputs)
    {
        for (int block = 0; block <= BlockCount; ++block) {
            const int deviceType = block == 0 ? mtStrVoltage : mtMBVoltage;
            TItem &item = *inputs.Add(TAltOODB::DeviceTypeToItemClass(deviceType));
            auto &input = static_cast<TDeviceInput &>(item);
            input.SetDeviceInputID(5000 + block);
            input.SetMBStringNum(StringNumber);
            input.SetMBNum(block);
            input.SetDeviceType(std::to_string(deviceType));
            input.SetScopeHierarchyId(StringScope + block);
            input.SetMeasurementTypeId(block == 0 ? RawStringVoltageType : 1);
            item.EndUpdate();
        }
    }

    // The import inputs under the keys of the stored inputs they match, as
    // the importer matches them.
    void MatchedInputs(TDeviceInputs &inputs) const
    {
        ImportInputs(inputs);
        for (TDeviceInput *input : inputs.Records()) {
            input->SetDeviceInputID(FStoredKeys.at(static_cast<std::size_t>(input->GetMBNum())));
            input->SetR3300ID(FSite);
        }
    }

    int StoredSamples() const { return Count(&TDeviceInputDataDetail::StaticClass()); }

private:
    // The site and its inputs, then the device-input store loaded afresh so
    // that it knows them.
    void StoreSite()
    {
        FSite = Stored<TCvR3300>([](TCvR3300 &controller) { controller.SetSiteName("North"); });
        for (int block = 0; block <= BlockCount; ++block) {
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
            record->EndUpdate();
            TKroItemAccessLock access;
            access->PutInstance(*record);
            FStoredKeys.push_back(record->GetPrimaryKey());
        }
        BenchServices().CloseDeviceInputs();
        BenchServices().DeviceInputs();
    }

    TStoredClassesDatabase FDatabase;
    TTempFolder FTemp;
    const std::string FCsv;
    std::optional<TVeltoServerEngine> FEngine;
    int FSite = 0;
    // The stored inputs' keys by monoblock number (0: the string).
    std::vector<int> FStoredKeys;
};

// The last line of the log (its rolled-over part first) that holds `text`.
std::string LastLineWith(const std::string &log, std::string_view text)
{
    std::string found;
    for (const std::string &file : {log + ".1", log}) {
        std::istringstream lines(ReadText(file));
        for (std::string line; std::getline(lines, line);)
            if (line.find(text) != std::string::npos)
                found = line;
    }
    if (found.empty())
        throw std::runtime_error("no log line with " + std::string(text));
    return found;
}

// Milliseconds of the sample save inside the import: from the log line
// before the engine call to the one after it.
long long SampleSaveMilliseconds(const std::string &log)
{
    const std::string count = std::to_string(SampleCount) + " TDeviceInputDataDetails";
    long long milliseconds = LineTime(LastLineWith(log, "Saved " + count)) -
                             LineTime(LastLineWith(log, "Saving " + count));
    if (milliseconds < 0)
        milliseconds += 24LL * 3600 * 1000;
    return milliseconds;
}

// The import's timing log lines ("<label>:<milliseconds>") as counters.
void TimingCounters(benchmark::State &state, const std::string &profileLog)
{
    std::istringstream lines(ReadText(profileLog));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t colon = line.rfind(':');
        const std::size_t label = line.find(' ', 11);
        if (colon == std::string::npos || label == std::string::npos || colon < label)
            continue;
        double milliseconds = 0;
        std::from_chars(line.data() + colon + 1, line.data() + line.size(), milliseconds);
        std::string name = line.substr(label + 1, colon - label - 1);
        if (!name.empty() && name.front() == '-')
            name.erase(0, 1);
        state.counters[name + "_ms"] = milliseconds;
    }
}

void CheckStored(benchmark::State &state, const TImportRun &run)
{
    if (const int stored = run.StoredSamples(); stored != SampleCount)
        state.SkipWithError(("stored " + std::to_string(stored) + " samples").c_str());
}

// Runs the whole import once; answers its seconds.
double Import(TImportRun &run)
{
    TDeviceInputs inputs;
    TImportRun::ImportInputs(inputs);
    TCSVFileImporter importer(run.Engine(), LogName, run.Folder());
    const auto start = std::chrono::steady_clock::now();
    importer.ImportFile(run.Site(), inputs, false, run.Csv(), "North");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The job's input as a client uploads it: the site structure of the same
// inputs (record XML by the export writer) and the CSV, in a zip under the
// import password's shipped default.
constexpr const char *SiteStructureName = "SITE STRUCTURE.xml";
constexpr const char *ZipPassword = "Tk4wRq7z";

std::filesystem::path WriteJobZip(const TImportRun &run, const std::filesystem::path &importFolder)
{
    TExportXMLWriter writer;
    TCvR3300s sites;
    TCvR3300 &site = *sites.Add();
    site.SetR3300ID(run.Site());
    site.SetSiteName("North");
    site.EndUpdate();
    writer.AddR3300s(sites);
    TDeviceInputs inputs;
    TImportRun::ImportInputs(inputs);
    writer.AddDeviceInputs(inputs);
    const std::string structure = run.Folder() + "/" + SiteStructureName;
    writer.SaveToFile(structure);

    const std::filesystem::path zip = importFolder / "North Discharge.zip";
    TZipArchiveWriter archive(zip.string(), ZipPassword);
    archive.AddFile(structure);
    archive.AddFile(run.Csv());
    archive.Save();
    return zip;
}

// The moments a running job shows through its state: its files listed and
// extracted, its site configuration read, each file done, its end (after
// the clean-up and the move to Complete). Its own log cannot tell them: the
// CSV's per-sample lines roll its head away.
struct TJobTimeline {
    using TClock = std::chrono::steady_clock;
    TClock::time_point Start = TClock::now();
    TClock::time_point Extracted, Configured, StructureDone, CsvDone, End;

    // Polls the worker until it ends; a millisecond's poll costs the job
    // nothing and resolves its steps to about that.
    void Follow(const TImporterWorkerThread &worker)
    {
        const auto mark = [](TClock::time_point &moment, bool reached) {
            if (reached && moment == TClock::time_point())
                moment = TClock::now();
        };
        for (;;) {
            const bool ended = worker.State() != IMPORTER_RUNNING;
            mark(Extracted, worker.TotalFileCount() > 0);
            mark(Configured, worker.FileProgressWeight() > 0);
            mark(StructureDone, worker.FileCount() >= 1);
            mark(CsvDone, worker.FileCount() >= 2);
            if (ended) {
                End = TClock::now();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    static double Milliseconds(TClock::time_point from, TClock::time_point to)
    {
        return std::chrono::duration<double, std::milli>(to - from).count();
    }

    void Counters(benchmark::State &state) const
    {
        state.counters["job_unzip_ms"] = Milliseconds(Start, Extracted);
        state.counters["job_configuration_ms"] = Milliseconds(Extracted, Configured);
        state.counters["job_structure_as_data_ms"] = Milliseconds(Configured, StructureDone);
        state.counters["job_csv_ms"] = Milliseconds(StructureDone, CsvDone);
        state.counters["job_cleanup_and_complete_ms"] = Milliseconds(CsvDone, End);
    }
};

// Extraction and the configuration's reading of the same zip, outside the
// job: the split of the job's first step.
void UnzipCounters(benchmark::State &state, const TImportRun &run, const std::filesystem::path &zip)
{
    const std::filesystem::path folder = std::filesystem::path(run.Folder()) / "unzip";
    std::filesystem::create_directories(folder);
    const auto start = std::chrono::steady_clock::now();
    TArchiveReader reader(zip.string(), TArchiveFormat::Zip, ZipPassword);
    reader.ExtractFlat(folder.string());
    const auto extracted = std::chrono::steady_clock::now();
    TSiteConfigurationDetails details;
    TSiteConfigurationFromXML().LoadConfiguration((folder / SiteStructureName).string(), details);
    const auto read = std::chrono::steady_clock::now();
    state.counters["unzip_ms"] = std::chrono::duration<double, std::milli>(extracted - start).count();
    state.counters["configuration_ms"] = std::chrono::duration<double, std::milli>(read - extracted).count();
    state.counters["configuration_inputs"] = static_cast<double>(details.DeviceInputs().Count());
    std::filesystem::remove_all(folder);
}

// What the import's line per sample ("Update detail:...") costs on its own:
// as many lines of the same form to a log of the import log's limit.
double DetailLogMilliseconds(const TImportRun &run)
{
    const std::string name = "detail lines";
    RegisterNamedLog(name, run.Folder() + "/detail lines.log", ImportLogSizeLimit);
    const auto start = std::chrono::steady_clock::now();
    char text[32];
    for (int sample = 0; sample < SampleCount; ++sample) {
        const double volts = 13.5 - 1.5 * (sample % RowCount) / RowCount;
        WriteNamedLog(name, "Update detail:" +
                                FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", TDateTime(45245.0 + sample / 8640.0)) +
                                " with value " +
                                std::string(text, std::to_chars(text, text + sizeof text, volts).ptr) +
                                " with header key:" + std::to_string(sample / RowCount + 1));
    }
    const double milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    UnregisterNamedLog(name);
    return milliseconds;
}

// One import job: a worker from its start until it reports success, which
// it does after moving its input to Complete.
void BM_ImportJobDischarge(benchmark::State &state)
{
    for (auto _ : state) {
        TImportRun run;
        const std::filesystem::path imports = std::filesystem::path(run.Folder()) / "Imports";
        for (const char *folder : {"Working", "Logging", "Complete", "LOG"})
            std::filesystem::create_directories(imports / folder);
        const std::filesystem::path zip = WriteJobZip(run, imports);
        state.counters["zip_bytes"] = static_cast<double>(std::filesystem::file_size(zip));

        TJobTimeline timeline;
        std::optional<TImporterWorkerThread> worker;
        worker.emplace(BenchServices(), TImporterWorkerOptions{.SiteId = run.Site(),
                                                               .CompleteFolder = imports / "Complete",
                                                               .LoggingFolder = imports / "Logging",
                                                               .WorkingFolder = imports / "Working",
                                                               .LogFolder = imports / "LOG",
                                                               .FileName = zip,
                                                               .ZipPassword = ZipPassword});
        timeline.Follow(*worker);
        state.SetIterationTime(TJobTimeline::Milliseconds(timeline.Start, timeline.End) / 1000.0);
        const std::filesystem::path jobLog = worker->LogFile();
        const std::string error = worker->Error();
        const TImporterWorkerThreadState final = worker->State();
        const int imported = worker->FileCount();
        worker.reset();
        if (final != IMPORTER_SUCCESS) {
            state.SkipWithError(("job failed: " + error).c_str());
            break;
        }
        if (imported != 2 || !std::filesystem::exists(imports / "Complete" / zip.filename()))
            state.SkipWithError(
                ("the job imported " + std::to_string(imported) + " of 2 files or left its zip").c_str());
        CheckStored(state, run);
        timeline.Counters(state);
        TimingCounters(state, (imports / "LOG" / (std::string("Profile_") + CsvName + ".txt")).string());
        state.counters["sample_save_ms"] = static_cast<double>(SampleSaveMilliseconds(jobLog.string()));
        state.counters["job_log_bytes"] =
            static_cast<double>(ReadText(jobLog.string()).size() + ReadText(jobLog.string() + ".1").size());
        UnzipCounters(state, run, imports / "Complete" / zip.filename());
        state.counters["detail_log_lines_ms"] = DetailLogMilliseconds(run);
    }
    state.SetItemsProcessed(state.iterations() * SampleCount);
    state.SetLabel("yardstick: BM_CsvSaveDeviceInputDataDetails");
}
BENCHMARK(BM_ImportJobDischarge)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_CsvImportDischarge(benchmark::State &state)
{
    for (auto _ : state) {
        TImportRun run;
        state.SetIterationTime(Import(run));
        CheckStored(state, run);
        TimingCounters(state, run.Folder() + "/Profile_" + CsvName + ".txt");
        state.counters["sample_save_ms"] = static_cast<double>(SampleSaveMilliseconds(run.ImportLog()));
        state.counters["import_log_bytes"] =
            static_cast<double>(ReadText(run.ImportLog()).size() + ReadText(run.ImportLog() + ".1").size());
    }
    state.SetItemsProcessed(state.iterations() * SampleCount);
    state.SetLabel("yardstick: BM_CsvSaveDeviceInputDataDetails");
}
BENCHMARK(BM_CsvImportDischarge)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// The same import, timed by its sample save alone.
void BM_CsvImportSampleSave(benchmark::State &state)
{
    for (auto _ : state) {
        TImportRun run;
        Import(run);
        CheckStored(state, run);
        state.SetIterationTime(static_cast<double>(SampleSaveMilliseconds(run.ImportLog())) / 1000.0);
    }
    state.SetItemsProcessed(state.iterations() * SampleCount);
    state.SetLabel("yardstick: BM_CsvSaveDeviceInputDataDetails");
}
BENCHMARK(BM_CsvImportSampleSave)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// The yardstick: the rows the import stores, converted from the same file
// and their headers saved beforehand, in one engine call.
void BM_CsvSaveDeviceInputDataDetails(benchmark::State &state)
{
    for (auto _ : state) {
        TImportRun run;
        TDeviceInputs inputs;
        run.MatchedInputs(inputs);
        std::ifstream stream(run.Csv(), std::ios::binary);
        const std::unique_ptr<TRawMeasurementData> table = TRawMeasurementDataReader().ReadDataFromStream(stream);
        TDeviceInputDataHeaders headers;
        for (const int deviceType : {mtStrVoltage, mtMBVoltage})
            TRawMeasurementDataToEvents::GenerateHeadersFromRawData(inputs, deviceType, HeaderModeDischarge, 0, *table,
                                                                    headers);
        int key = 0;
        for (TDeviceInputDataHeader *header : headers.Records())
            header->SetDeviceInputDataHeaderID(++key);
        TRawMeasurementDataToEvents::RecalculateStringVoltage(*table, inputs);
        TDeviceInputDataDetails details;
        TRawMeasurementDataToEvents::GenerateDetailsFromRawData(inputs, headers, *table, details);
        std::map<int, int> newKeys;
        const auto headersStart = std::chrono::steady_clock::now();
        for (TDeviceInputDataHeader *header : headers.Records()) {
            const int oldKey = header->GetDeviceInputDataHeaderID();
            header->SetPrimaryKey(0);
            header->SetDeviceInputDataHeaderID(0);
            run.Engine().Measurements().SaveDeviceInputDataHeader(*header);
            newKeys[oldKey] = header->GetDeviceInputDataHeaderID();
        }
        // What the import's header saves take, one committed save each.
        state.counters["header_save_ms"] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - headersStart).count();
        for (TDeviceInputDataDetail *detail : details.Records())
            detail->SetDeviceInputDataHeaderID(newKeys.at(detail->GetDeviceInputDataHeaderID()));

        const auto start = std::chrono::steady_clock::now();
        run.Engine().Measurements().SaveDeviceInputDataDetails(details);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        CheckStored(state, run);
    }
    state.SetItemsProcessed(state.iterations() * SampleCount);
}
BENCHMARK(BM_CsvSaveDeviceInputDataDetails)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

} // namespace
