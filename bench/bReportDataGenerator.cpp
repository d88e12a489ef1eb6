// Headers per second of the report server's discharge-summary walk at full
// speed (TReportDataGenerator(true), as "-ds" starts it), run in this process
// to its end ("Report Data upgrade complete").
//
// 25 controllers of 4 strings (a string-voltage and a current input each),
// every string with 20 discharges a day apart, each a plain "D" header of
// both inputs with 360 samples 10 s apart: 2,000 string-voltage headers,
// each of which the walk replaces by an evaluated summary header under a new
// key, and 2,000 current headers, which it loads and leaves. Every
// repetition starts again from plain headers (the seeding is not timed).
// The yardstick is the summary calculation alone (UpdateDischargeSummaryData)
// over in-memory summary copies of the same 2,000 plain headers in the same
// database and run: the walk's reading of the samples and its arithmetic,
// without listing, loading, new keys and the replacement. Both do 2,000
// headers an iteration, so the ratio of their times is the ratio per header.
// Sites and inputs go in through the record layer, the headers in one
// transaction of it, the samples through the engine's direct-SQL bulk
// write; the database has the shipped indexes of inputs and headers, as a
// server's has (the samples' included). The seeding's seconds come with the
// figures.

#include "KroShare/uKroDateTime.h"
#include "bench/uBenchServices.h"
#include "bench/uReportBench.h"
#include "bench/uRunFixtures.h"
#include "model/inputs/uDeviceInput.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDischargeSummaryHeader.h"
#include "reportserver/uReportDataGenerator.h"
#include "reportserver/uReportLauncherThreadInfo.h"
#include "server/alarms/uDischargeSummary.h"
#include "server/engine/uAltOODB.h"
#include "server/engine/uDeviceInputControl.h"
#include "server/engine/uVeltoServerEngine.h"
#include "testing/uLogCapture.h"
#include "testing/uReportDatabase.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;
using namespace reportserver;

namespace {

constexpr int Controllers = 25;
constexpr int StringsPerSite = 4;
constexpr int DischargesPerString = 20;
constexpr int SamplesPerHeader = 360;
constexpr double SampleSeconds = 10.0;
constexpr int StringHeaders = Controllers * StringsPerSite * DischargesPerString;

const TDateTime FirstDischarge = EncodeDate(2024, 1, 1) + 0.25;

TDateTime DischargeStart(int discharge)
{
    return FirstDischarge + discharge;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// What the seeded database holds: the sites, their inputs and, while Plain,
// the plain headers with their samples.
struct TGeneratorSites {
    TGeneratorSites()
    {
        RegisterReportServerClasses();
        const TFbConnectionParams &params = Database.Database().Params();
        BenchServices().Database().Init(params.Database, params.User, params.Password);
        AddShippedIndexes({&TDeviceInput::StaticClass(), &TDeviceInputDataHeader::StaticClass(),
                           &TDeviceInputDataDetail::StaticClass()});

        const auto seeding = std::chrono::steady_clock::now();
        for (int c = 0; c < Controllers; ++c) {
            const int site = Database.AddR3300Site("Site " + std::to_string(2000 + c));
            std::vector<TReportDischargeStringSeed> strings;
            for (int n = 1; n <= StringsPerSite; ++n)
                strings.push_back({.Number = n, .Name = "String " + std::to_string(n), .Monoblocks = 0,
                                   .DischargeThreshold = -5.0, .AmbientTemperature = false,
                                   .PostTemperatures = false});
            for (const TReportDischargeStringInputs &string : Database.AddDischargeStrings(site, strings)) {
                StringInputs.push_back(string.StringInput);
                CurrentInputs.push_back(string.CurrentInput);
            }
        }
        // The walk reads its inputs from the store.
        BenchServices().DeviceInputs().Reload();
        SiteSeconds = Seconds(seeding);
        SeedPlainHeaders();
    }

    ~TGeneratorSites() { BenchServices().CloseDeviceInputs(); }

    // Every string's discharges as plain headers of its two inputs, the
    // headers before them (plain or summaries) removed: 0 A at rest before
    // and after, -20 A between, the string voltage falling meanwhile.
    void SeedPlainHeaders()
    {
        const auto start = std::chrono::steady_clock::now();
        const std::vector<int> headers =
            SeedPlainDischargeHeaders(Database, {.StringInputs = StringInputs,
                                                 .CurrentInputs = CurrentInputs,
                                                 .DischargesPerInput = DischargesPerString,
                                                 .SamplesPerHeader = SamplesPerHeader,
                                                 .Start = DischargeStart,
                                                 .SampleSeconds = [](int) { return SampleSeconds; },
                                                 .Value = [](bool voltage, int s) {
                                                     const bool resting = s < 2 || s >= SamplesPerHeader - 2;
                                                     if (voltage)
                                                         return resting ? 54.0F : 52.0F - 0.01F * static_cast<float>(s);
                                                     return resting ? 0.0F : -20.0F;
                                                 }});
        VoltageHeaders.assign(headers.begin(), headers.begin() + StringHeaders);
        Plain = true;
        HeaderSeconds = Seconds(start);
    }

    TReportDatabase Database;
    std::vector<int> StringInputs;
    std::vector<int> CurrentInputs;
    std::vector<int> VoltageHeaders;  // of the last seeding, in the seeding's order
    bool Plain = false;               // the headers are as seeded, not yet replaced
    double SiteSeconds = 0;
    double HeaderSeconds = 0;  // of the last seeding of the headers
};

TGeneratorSites &Sites()
{
    static TGeneratorSites &sites = KeepForTheRun(std::make_unique<TGeneratorSites>());
    return sites;
}

// Empty when every string-voltage header is an evaluated summary header
// with all its samples and no header failed; else what went wrong.
std::string WalkFailure(TGeneratorSites &sites)
{
    if (const auto errors = Logged("Error procecessing data header:", kltError); !errors.empty())
        return errors.size() > 1 ? errors[0] + " (and " + std::to_string(errors.size() - 1) + " more)" : errors[0];
    if (const auto errors = Logged("Report Data Generator exception - ", kltError); !errors.empty())
        return errors[0];
    int upgraded = 0;
    for (const int input : sites.StringInputs)
        for (const TReportStoredHeader &header : sites.Database.StoredHeaders(input))
            upgraded += header.Version >= 3 && header.StartTime.Value != 0.0 && header.Samples == SamplesPerHeader;
    if (upgraded != StringHeaders)
        return "only " + std::to_string(upgraded) + " of " + std::to_string(StringHeaders) +
               " string headers are evaluated summaries";
    return {};
}

void SetCounters(benchmark::State &state, const TGeneratorSites &sites, double seconds)
{
    state.counters["seconds"] = seconds;
    state.counters["headers"] = StringHeaders;
    state.counters["headers_per_s"] = StringHeaders / seconds;
    state.counters["site_seed_s"] = sites.SiteSeconds;
    state.counters["header_seed_s"] = sites.HeaderSeconds;
}

void BM_ReportDataGeneratorFullSpeedWalk(benchmark::State &state)
{
    TGeneratorSites *const seeded = SeededSites(state, &Sites);
    if (!seeded)
        return;
    TGeneratorSites &sites = *seeded;
    double seconds = 0;
    for (auto _ : state) {
        if (!sites.Plain)
            sites.SeedPlainHeaders();
        const TLogCapture log;
        const auto start = std::chrono::steady_clock::now();
        bool complete = false;
        {
            const TReportDataGenerator generator(BenchServices(), true);
            complete = TLogCapture::WaitFor("Report Data upgrade complete", 1, std::chrono::minutes(30));
        }
        seconds = Seconds(start);
        sites.Plain = false;
        const std::string failure = complete ? WalkFailure(sites) : "the walk did not complete";
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            return;
        }
        state.SetIterationTime(seconds);
    }
    SetCounters(state, sites, seconds);
    state.SetLabel("yardstick: BM_ReportDataGeneratorSummaryCalculation");
}
BENCHMARK(BM_ReportDataGeneratorFullSpeedWalk)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_ReportDataGeneratorSummaryCalculation(benchmark::State &state)
{
    TGeneratorSites *const seeded = SeededSites(state, &Sites);
    if (!seeded)
        return;
    TGeneratorSites &sites = *seeded;
    double seconds = 0;
    for (auto _ : state) {
        if (!sites.Plain)
            sites.SeedPlainHeaders();
        // The headers and their inputs are loaded before the clock starts.
        TVeltoServerEngine engine(BenchServices());
        std::map<int, std::unique_ptr<TDeviceInput>> inputs;
        std::vector<std::unique_ptr<TDischargeSummaryHeader>> copies;
        copies.reserve(sites.VoltageHeaders.size());
        for (const int key : sites.VoltageHeaders) {
            const std::unique_ptr<TDeviceInputDataHeader> stored = engine.Jobs().GetDeviceInputHeaderByID(key);
            std::unique_ptr<TDeviceInput> &input = inputs[stored->GetDeviceInputID()];
            if (!input)
                input = engine.DeviceInputs().GetDeviceInputByID(stored->GetDeviceInputID());
            auto copy = TDischargeSummaryHeader::Create();
            copy->Assign(*stored);
            copy->EndUpdate();
            copies.push_back(std::move(copy));
        }
        const TLogCapture log;
        const auto start = std::chrono::steady_clock::now();
        for (const std::unique_ptr<TDischargeSummaryHeader> &copy : copies)
            UpdateDischargeSummaryData(engine, *copy, *inputs.at(copy->GetDeviceInputID()));
        seconds = Seconds(start);
        for (const std::unique_ptr<TDischargeSummaryHeader> &copy : copies)
            if (NeedsDischargeEvaluation(*copy)) {
                const auto errors = Logged("Report Data Generator exception - ", kltError);
                state.SkipWithError(("a copy was not evaluated: " + (errors.empty() ? "" : errors[0])).c_str());
                return;
            }
        state.SetIterationTime(seconds);
    }
    SetCounters(state, sites, seconds);
}
BENCHMARK(BM_ReportDataGeneratorSummaryCalculation)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

} // namespace
