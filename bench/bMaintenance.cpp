// Seconds of the maintenance work on a large database: the support
// summary's table counts and its per-site summary, and a backup with and
// without its restore check (the backup restored into a new file).
//
// 100 controllers of 2 strings (4 monoblocks each), every string-voltage
// input with 10 discharges of 1250 samples: 2,500,000 samples in all. Sites
// and inputs go in through the record layer, the headers in one transaction
// of it, the samples through the engine's direct-SQL bulk write; the
// database has the shipped indexes of inputs, headers and samples, as a
// server's has. Everything runs through the local server, as the
// administration utility does. The yardstick is one plain "SELECT COUNT(*)"
// of the samples' table in the same run: the table counts scan every table
// once, so their ratio says how many sample scans they cost.

#include "KroShare/uFbClient.h"
#include "KroShare/uFbServices.h"
#include "KroShare/uFbStatement.h"
#include "KroShare/uFbTransaction.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroItemAccess.h"
#include "bench/uBenchServices.h"
#include "services/uCvDatabaseInformation.h"
#include "adminutility/uCvDatabaseTableDump.h"
#include "bench/uReportBench.h"
#include "bench/uRunFixtures.h"
#include "model/inputs/uDeviceInput.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "server/engine/uAltOODB.h"
#include "testing/uReportDatabase.h"
#include "testing/uServerFolder.h"
#include "testing/uTestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

namespace fs = std::filesystem;

constexpr int Controllers = 100;
constexpr int StringsPerSite = 2;
constexpr int DischargesPerString = 10;
constexpr int SamplesPerHeader = 1250;
constexpr std::int64_t Samples =
        std::int64_t{Controllers} * StringsPerSite * DischargesPerString * SamplesPerHeader;

// A discharge every 12 hours from 1 January 2024, a sample every 10 s.
TDateTime DischargeStart(int discharge)
{
    return EncodeDate(2024, 1, 1) + 0.25 + 0.5 * discharge;
}

struct TMaintenanceSites {
    TMaintenanceSites()
    {
        const TFbConnectionParams &params = Database.Database().Params();
        BenchServices().Database().Init(params.Database, params.User, params.Password);
        AddShippedIndexes({&TDeviceInput::StaticClass(), &TDeviceInputDataHeader::StaticClass(),
                           &TDeviceInputDataDetail::StaticClass()});
        const auto seeding = std::chrono::steady_clock::now();
        std::vector<int> stringInputs;
        for (int c = 0; c < Controllers; ++c) {
            const int site = Database.AddR3300Site("Site " + std::to_string(1000 + c));
            std::vector<TReportStringSeed> strings;
            for (int n = 1; n <= StringsPerSite; ++n)
                strings.push_back({.Number = n, .Name = "String " + std::to_string(n), .Monoblocks = 4});
            for (const TReportStringInputs &string : Database.AddStrings(site, strings))
                stringInputs.push_back(string.StringInput);
        }
        SeedPlainDischargeHeaders(Database, {.StringInputs = stringInputs,
                                             .CurrentInputs = {},
                                             .DischargesPerInput = DischargesPerString,
                                             .SamplesPerHeader = SamplesPerHeader,
                                             .Start = DischargeStart,
                                             .SampleSeconds = [](int) { return 10.0; },
                                             .Value = [](bool, int s) { return 54.0F - 0.001F * s; }});
        SeedingSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - seeding).count();
        if (SampleCount() != Samples)
            throw std::runtime_error("the database holds " + std::to_string(SampleCount()) + " samples");
    }

    const TFbConnectionParams &Params() const { return Database.Database().Params(); }
    std::string FilePath() const { return Database.Database().FilePath().string(); }
    TFbServiceParams ServiceParams() const { return {"localhost", Params().User, Params().Password}; }

    // The yardstick's work: one attachment, one count of the samples.
    std::int64_t SampleCount() const
    {
        TFbAttachment attachment = TFbAttachment::Attach(Params());
        TFbTransaction transaction(attachment);
        TFbStatement count(transaction, "SELECT COUNT(*) FROM C_9");
        count.Open(transaction);
        const std::int64_t samples = count.Column(0).AsInteger();
        transaction.Commit();
        return samples;
    }

    TReportDatabase Database;
    double SeedingSeconds = 0;
};

TMaintenanceSites &Sites()
{
    static TMaintenanceSites &sites = KeepForTheRun(std::make_unique<TMaintenanceSites>());
    return sites;
}

void Report(benchmark::State &state, const TMaintenanceSites &sites, bool yardstick = true)
{
    state.counters["seeding_s"] = sites.SeedingSeconds;
    if (yardstick)
        state.SetLabel("yardstick: BM_MaintenanceSampleCount");
}

void BM_MaintenanceSampleCount(benchmark::State &state)
{
    TMaintenanceSites *const sites = SeededSites(state, &Sites);
    if (!sites)
        return;
    for (auto _ : state)
        if (sites->SampleCount() != Samples)
            return state.SkipWithError("the count differs");
    Report(state, *sites, false);
}
BENCHMARK(BM_MaintenanceSampleCount)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The 79 table counts of the support summary, written to table_count.txt.
void BM_MaintenanceSummaryTableCounts(benchmark::State &state)
{
    TMaintenanceSites *const sites = SeededSites(state, &Sites);
    if (!sites)
        return;
    TTempFolder folder;
    for (auto _ : state) {
        adminutility::TCvDatabaseTableDump dump(sites->Params().Database);
        dump.Connect(sites->Params().User, sites->Params().Password);
        dump.DumpTableCount(folder.File("table_count.txt"));
    }
    if (ReadWholeFile(folder / "table_count.txt").find("=" + std::to_string(Samples)) == std::string::npos)
        return state.SkipWithError("the samples' count is not in the file");
    Report(state, *sites);
}
BENCHMARK(BM_MaintenanceSummaryTableCounts)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The per-site summary of the support summary and the backup contents file.
void BM_MaintenanceSiteSummary(benchmark::State &state)
{
    TMaintenanceSites *const sites = SeededSites(state, &Sites);
    if (!sites)
        return;
    for (auto _ : state) {
        services::TCvDatabaseInformation information;
        information.ReadDatabase(sites->Params().User, sites->Params().Password, sites->FilePath());
        if (information.SiteDetails().size() != Controllers)
            return state.SkipWithError("not every site was summarised");
    }
    Report(state, *sites);
}
BENCHMARK(BM_MaintenanceSiteSummary)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// A backup alone (restoreCheck false) or with its restore into a new file.
void BenchBackup(benchmark::State &state, bool restoreCheck)
{
    TMaintenanceSites *const sites = SeededSites(state, &Sites);
    if (!sites)
        return;
    TServerWritableFolder folder;
    const std::string backup = (folder / "velto.fbk").string();
    const std::string restored = (folder / "restored.fdb").string();
    for (auto _ : state) {
        FbBackupDatabase(sites->ServiceParams(), sites->FilePath(), backup);
        if (restoreCheck)
            FbRestoreDatabase(sites->ServiceParams(), backup, restored, {});
        state.PauseTiming();
        state.counters["backup_MB"] = static_cast<double>(fs::file_size(backup)) / (1 << 20);
        fs::remove(backup);
        // Through the server, which may still hold the database.
        if (restoreCheck)
            FbDropDatabase(sites->ServiceParams(), restored);
        state.ResumeTiming();
    }
    Report(state, *sites);
}

void BM_MaintenanceBackup(benchmark::State &state)
{
    BenchBackup(state, false);
}
BENCHMARK(BM_MaintenanceBackup)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_MaintenanceBackupWithRestoreCheck(benchmark::State &state)
{
    BenchBackup(state, true);
}
BENCHMARK(BM_MaintenanceBackupWithRestoreCheck)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
