/*
 * Builds the test database behind the Falwick report tests and runs the report program against it.
 * Small value functions give current, voltage or temperature as a function of sample number,
 * string and block; Series turns one into timed samples, and SeedMemory and SeedVoltagesOnly
 * attach those to the inputs of new strings. SetUpTestSuite seeds four sites once and keeps their
 * keys in static state that the suite's tests share. Each Run then adds its own report item,
 * writes a parameter file, starts the program and returns what it left behind.
 */
#include "KroShare/uKroItemAccessPool.h"
#include "reports/falwick/tests/FalwickSeed.h"

#include "model/jobs/uReportItem.h"
#include "testing/uStoredRecord.h"

#include <fstream>

using namespace kroshare;
using namespace model;

namespace fs = std::filesystem;

namespace {

constexpr int Samples = 14;
// TDateTime counts in days, so ten minutes is 10/1440. With 14 samples the last one lies 130
// minutes after the start.
constexpr double TenMinutes = 10.0 / 1440.0;

// String-level callers pass block 0; block-level callers pass block numbers from 1, because
// BlockVoltage picks its special cases by number.
std::vector<TReportSample> Series(TDateTime start, float (*value)(int k, int string, int block), int string,
                                  int block)
{
    std::vector<TReportSample> samples;
    for (int k = 0; k < Samples; ++k)
        samples.push_back({start + k * TenMinutes, value(k, string, block)});
    return samples;
}

float StringVoltage(int, int, int)
{
    return 48.0F;
}

float Current(int k, int string, int)
{
    // The idle sample at each end gives the discharge an edge on both sides: 0, then twelve loaded
    // samples, then 0 again.
    if (k == 0 || k == Samples - 1)
        return 0.0F;
    return string == 1 ? -50.0F : -40.0F;
}

float Ambient(int k, int, int)
{
    return 21.0F + 0.1F * static_cast<float>(k);
}

// The order of the cases matters: the last sample is the recovery value for every block, and only
// the one before it has the exceptions. At k = 12 an ordinary block reads 11.6 V, while on string
// 1 block 2 falls just under the 10.5 V low limit and block 3 lands exactly on it.
float BlockVoltage(int k, int string, int block)
{
    if (k == Samples - 1)
        return 12.6F;
    if (k == Samples - 2 && string == 1 && block == 2)
        return 10.499F;
    if (k == Samples - 2 && string == 1 && block == 3)
        return 10.5F;
    return 12.8F - 0.1F * static_cast<float>(k);
}

float PostTemperature(int k, int, int)
{
    return 25.0F + 0.5F * static_cast<float>(k);
}

// The strings are numbered 1 and 2 in the request, and strings[s] is taken to be string s + 1, so
// the result must come back in that order. Input vectors count from 0 and blocks from 1, hence b +
// 1.
void SeedMemory(TReportDatabase &db, int site, TDateTime at, int blocks, bool lithium)
{
    const std::vector<TReportDischargeStringInputs> strings =
        db.AddDischargeStrings(site, {{.Number = 1, .Name = "North Bank", .Monoblocks = blocks,
                                       .DischargeThreshold = -5.0, .LithiumModules = lithium},
                                      {.Number = 2, .Name = "South Bank", .Monoblocks = blocks,
                                       .DischargeThreshold = -5.0, .LithiumModules = lithium}});
    std::vector<TReportRecordingSeed> recordings;
    for (int s = 0; s < 2; ++s) {
        const int string = s + 1;
        const TReportDischargeStringInputs &inputs = strings[s];
        recordings.push_back({.Input = inputs.StringInput, .Start = at,
                              .Samples = Series(at, StringVoltage, string, 0)});
        recordings.push_back({.Input = inputs.CurrentInput, .Start = at, .Samples = Series(at, Current, string, 0)});
        recordings.push_back({.Input = inputs.AmbientInput, .Start = at, .Samples = Series(at, Ambient, string, 0)});
        for (int b = 0; b < blocks; ++b) {
            recordings.push_back({.Input = inputs.BlockInputs[b], .Start = at,
                                  .Samples = Series(at, BlockVoltage, string, b + 1), .Limits = {.LowLimit = 10.5F}});
            recordings.push_back({.Input = inputs.PostTemperatureInputs[b], .Start = at,
                                  .Samples = Series(at, PostTemperature, string, b + 1),
                                  .Limits = {.HighLimit = 40.0F}});
            // Module voltages repeat the block curve but carry no limits. ModuleInputs is indexed
            // only for lithium sites.
            if (lithium)
                recordings.push_back({.Input = inputs.ModuleInputs[b], .Start = at,
                                      .Samples = Series(at, BlockVoltage, string, b + 1)});
        }
    }
    db.AddDataHeaders(recordings);
}

// String voltage and blocks only, on the string.
void SeedVoltagesOnly(TReportDatabase &db, int site, int string, int blocks, TDateTime at)
{
    // The string number also shapes the values: as string 1, block 2 dips to 10.499 V at k = 12,
    // which it does not do as string 3.
    const TReportStringInputs inputs = db.AddStrings(site, {{string, "Spare", blocks}})[0];
    std::vector<TReportRecordingSeed> recordings{
        {.Input = inputs.StringInput, .Start = at, .Samples = Series(at, StringVoltage, string, 0)}};
    for (int b = 0; b < blocks; ++b)
        recordings.push_back({.Input = inputs.BlockInputs[b], .Start = at,
                              .Samples = Series(at, BlockVoltage, string, b + 1), .Limits = {.LowLimit = 10.5F}});
    db.AddDataHeaders(recordings);
}

} // namespace

void FalwickSeeded::SetUpTestSuite()
{
    // Must come first, since Db() dereferences this pointer.
    FDatabase = std::make_unique<TReportDatabase>();
    TReportDatabase &db = *FDatabase;
    // One connection for the whole seed: each record still commits on its
    // own, but is not a new connection and structure load.
    TKroItemAccessLock connection(true);
    FSeed.Discharge = EncodeDateTime(2026, 3, 10, 10, 0, 0, 0);
    const int battery = db.AddBatteryType("Volta", "VX-100", 100.0, "", "");
    db.SetBatteryTypeRatings(battery, {.Istd = 10.0, .Vm = 12.0, .Tcompn = 0.0035, .TempStd = 25.0});

    FSeed.LeadAcid = db.AddR3300Site("Harbour Road");
    db.SetSiteBatteryType(FSeed.LeadAcid, battery);
    SeedMemory(db, FSeed.LeadAcid, FSeed.Discharge, 4, false);
    SeedVoltagesOnly(db, FSeed.LeadAcid, 3, 2, FSeed.Discharge);

    FSeed.Lithium = db.AddLithiumSite("Cell Yard");
    db.SetSiteBatteryType(FSeed.Lithium, battery);
    SeedMemory(db, FSeed.Lithium, FSeed.Discharge, 9, true);

    FSeed.R3302 = db.AddR3300Site("Pier Head", 2);
    SeedMemory(db, FSeed.R3302, FSeed.Discharge, 4, false);

    FSeed.VoltageOnly = db.AddR3300Site("Quarry Lane");
    SeedVoltagesOnly(db, FSeed.VoltageOnly, 1, 2, FSeed.Discharge);
}

void FalwickSeeded::TearDownTestSuite()
{
    // The pointer is static, so without this the database would outlive the suite.
    FDatabase.reset();
}

// GoogleTest calls SetUpTestSuite before it constructs the first fixture, so Db() is already valid
// in this initializer.
FalwickSeeded::FalwickSeeded()
    : FFolder(Db().Database(), TOBRELLE_LIBRARY, {{"Main", "Database", Db().Database().Params().Database}})
{
}

FalwickSeeded::TRun FalwickSeeded::Run(int controller, TDateTime start, const std::string &falwick,
                                       const std::string &note)
{
    TRun run;
    run.Key = Db().AddReportItem(rtFalwick, risRequested, "", controller);
    Change<TReportItem>(run.Key, [&](TReportItem &item) {
        item.SetFilename("Discharge");
        item.SetUserNote(note);
    });
    // The item's key in the name keeps the parameter files of several runs in one test apart.
    run.ParameterFile = FWork / ("Report1_" + std::to_string(run.Key) + ".tmp");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the program starts. Binary mode leaves the CR LF pairs as written.
    std::ofstream(run.ParameterFile, std::ios::binary)
        << "[Report]\r\nStart=" << FormatDateTime("dd/mm/yyyy hh:nn:ss", start) << "\r\nR3300=" << controller
        << "\r\n[Falwick]\r\n"
        << falwick;
    run.Program = RunReportProgram(FALWICK_PROGRAM, {run.ParameterFile.string(), std::to_string(run.Key)},
                                   FFolder.Environment(), FWork.Path());
    // EXPECT rather than ASSERT, which cannot be used in a function returning a value; after a
    // failure the outcome is still read and returned.
    EXPECT_EQ(run.Program.ExitCode, 0) << run.Program.StandardError;
    EXPECT_FALSE(run.Program.TimedOut);
    run.Outcome = Db().ReadReportItem(run.Key);
    return run;
}

