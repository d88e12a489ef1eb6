/*
 * Fills a report database with the test sites and runs the report program against it. The suite's
 * set-up creates the database and calls one seeding function per site group, each storing the ids
 * that tests need in the shared seed. Inputs are created first, because summaries, limits and
 * headers refer to their ids, and a site's connection strings are set last. Run then adds a report
 * item, writes its parameter file, starts the program and reads the item's outcome back from the
 * same database.
 */
#include "KroShare/uKroItemAccessPool.h"
#include "reports/tembrook/tests/TembrookSeed.h"

#include "model/jobs/uReportItem.h"
#include "testing/uStoredRecord.h"

#include <fstream>

using namespace kroshare;
using namespace model;

namespace fs = std::filesystem;

namespace {

// A TDateTime counts days, so a minute is 1/1440 of one.
constexpr double Minute = 1.0 / 1440.0;

using TSummaries = std::vector<TReportSummarySeed>;

// A summary of the input at noon of each day from `first` to `last`, its
// minimum and maximum `spread` away from the average.
void Daily(TSummaries &summaries, int input, int first, int last, float average, float spread = 0.1F)
{
    // Both ends are included, so equal `first` and `last` give a single summary. An average of
    // 13.5 with the default spread is stored as 13.4 to 13.6.
    for (int day = first; day <= last; ++day)
        summaries.push_back({input, MarchNoon(day), average - spread, average + spread, average});
}

// Summaries of every input of a discharge string, values as in the seed's
// description.
void DailyString(TSummaries &summaries, const TReportDischargeStringInputs &string, int first, int last)
{
    Daily(summaries, string.StringInput, first, last, 162.0F, 1.0F);
    Daily(summaries, string.CurrentInput, first, last, 0.5F);
    // An input id of 0 means that the string has no ambient input; a summary for it would refer to
    // no input.
    if (string.AmbientInput != 0)
        Daily(summaries, string.AmbientInput, first, last, 21.0F, 0.5F);
    for (int input : string.BlockInputs)
        Daily(summaries, input, first, last, 13.5F);
    for (int input : string.PostTemperatureInputs)
        Daily(summaries, input, first, last, 25.0F, 0.5F);
}

// Three minutes at -20 A from the start, as the string's current and
// voltage recorded them: a discharge summary can be computed from them.
std::vector<TReportSample> Discharging(TDateTime start, float rest, float low)
{
    std::vector<TReportSample> samples;
    // Five samples a minute apart, with the first and last at rest: 162 and 150 give 162, 150,
    // 150, 150, 162. `low` may also lie above `rest`, which is how the charge is made.
    for (int minute = 0; minute <= 4; ++minute)
        samples.push_back({start + minute * Minute, minute == 0 || minute == 4 ? rest : low});
    return samples;
}

// Uses the same start as the voltage header it accompanies, so that both records cover the same
// minutes. The header's id is not returned, as the seed keeps ids of voltage headers only.
void AddDischargeCurrent(TReportDatabase &db, const TReportDischargeStringInputs &string, TDateTime start)
{
    db.AddDataHeader(string.CurrentInput, start, "D", Discharging(start, 0.0F, -20.0F));
}

// A string of two blocks with daily summaries all month and one plain
// discharge header on its string voltage, at 10:00 on 10 March.
struct TPlainDischarge {
    int Voltage = 0;
    int Header = 0;
};

// Returns the ids of the string voltage input and its header, which the callers store under their
// own site's names in the seed.
TPlainDischarge AddPlainDischargeString(TReportDatabase &db, int site, int number, const char *name)
{
    // The current of -20 A recorded below lies well beyond this threshold of -5, while the daily
    // 0.5 A does not reach it.
    const auto strings = db.AddDischargeStrings(
        site, {{.Number = number, .Name = name, .Monoblocks = 2, .DischargeThreshold = -5.0}});
    TSummaries summaries;
    DailyString(summaries, strings[0], 1, 30);
    db.AddSummaries(summaries);
    const TDateTime start = EncodeDateTime(2026, 3, 10, 10, 0, 0, 0);
    const int header = db.AddDataHeader(strings[0].StringInput, start, "D", Discharging(start, 54.0F, 50.0F));
    AddDischargeCurrent(db, strings[0], start);
    return {strings[0].StringInput, header};
}

// A string of a discharge memory whose blocks are numbered from `first`
// (site-wide numbering), with an ohmic input per block but `withoutOhmic`.
struct TNumberedString {
    TReportDischargeStringInputs Inputs;
    std::vector<int> Ohmic;  // 0 for the block without one
};

// Creates the inputs one by one because the block numbers must run on from `first`: 13 gives
// blocks 13 to 24. Pass 0 as `withoutOhmic` to give every block an ohmic input, since numbering
// starts at 1.
TNumberedString AddNumberedString(TReportDatabase &db, int site, int number, const std::string &name, int first,
                                  int withoutOhmic)
{
    TNumberedString added;
    TReportDischargeStringInputs &inputs = added.Inputs;
    inputs.StringInput = db.AddInput(site, {.Kind = TReportInputKind::StringVoltage, .StringNumber = number, .Name = name});
    inputs.CurrentInput = db.AddInput(site, {.Kind = TReportInputKind::Current, .StringNumber = number,
                                             .Name = name + " Current", .DischargeThreshold = -5.0});
    inputs.AmbientInput = db.AddInput(
        site, {.Kind = TReportInputKind::AmbientTemperature, .StringNumber = number, .Name = name + " Ambient"});
    for (int block = first; block < first + 12; ++block) {
        inputs.BlockInputs.push_back(db.AddInput(
            site, {.Kind = TReportInputKind::MonoblockVoltage, .StringNumber = number, .Monoblock = block}));
        inputs.PostTemperatureInputs.push_back(db.AddInput(
            site, {.Kind = TReportInputKind::PostTemperature, .StringNumber = number, .Monoblock = block}));
        int ohmic = 0;
        if (block != withoutOhmic) {
            ohmic = db.AddInput(site, {.Kind = TReportInputKind::Impedance, .StringNumber = number, .Monoblock = block});
            db.SetOhmicBaseline(ohmic, 1000.0F);
        }
        // The 0 is stored too, so that Ohmic keeps the same positions as BlockInputs and one index
        // serves both.
        added.Ohmic.push_back(ohmic);
    }
    return added;
}

// Seeds the site with the most varied data. The checked-in CSV files are compared byte for byte
// with runs on it, so a changed value, name or limit here changes the expected files as well.
void SeedLeadAcid(TReportDatabase &db, TTembrookSeed &seed)
{
    const int battery = db.AddBatteryType("Volta", "VX-100", 100.0, "", "");
    db.SetBatteryTypeRatings(battery, {.Istd = 10.0, .Vm = 12.0, .Tcompn = 0.0035, .TempStd = 25.0});
    const int site = seed.LeadAcid = db.AddR3300Site("Mill Street");
    db.SetSiteBatteryType(site, battery);
    db.SetSiteInformation(site, {.Description = "Mill Street battery room", .UserDefined1 = "MS-01",
                                 .UserDefined3 = "Kelvar", .UserDefined4 = "K-40", .BatteryAge = 2.0F,
                                 .BatteryWarrantyPeriod = 10.0F, .BatteryAvgTemp = 21.0F});
    db.SetSiteInstallationDate(site, EncodeDate(2020, 1, 1));
    // String 2 continues the numbering at 13 and leaves out the ohmic input of block 15, its third
    // block; string 1 has one for each block.
    const std::vector<TNumberedString> strings = {AddNumberedString(db, site, 1, "East Bank", 1, 0),
                                                  AddNumberedString(db, site, 2, "West Bank", 13, 15)};

    TSummaries summaries;
    for (int s = 0; s < 2; ++s) {
        const TReportDischargeStringInputs &string = strings[static_cast<std::size_t>(s)].Inputs;
        Daily(summaries, string.StringInput, 1, 30, 162.0F, 1.0F);
        Daily(summaries, string.CurrentInput, 1, 30, 0.5F);
        Daily(summaries, string.AmbientInput, 1, 30, 21.0F, 0.5F);
        db.SetFloatLimits(TReportInputKind::AmbientTemperature, string.AmbientInput, 10.0F, 35.0F);
        db.SetFloatLimits(TReportInputKind::Current, string.CurrentInput, -100.0F, 100.0F);
        for (int position = 1; position <= 12; ++position) {
            const auto b = static_cast<std::size_t>(position - 1);
            // The site-wide block number, while `b` is the position within the string: s = 1 and
            // position 3 give block 15 at index 2.
            const int block = s * 12 + position;
            const int voltage = string.BlockInputs[b];
            db.SetFloatLimits(TReportInputKind::MonoblockVoltage, voltage, 13.0F, 14.0F);
            // Block 12 has data on a single day, so a period such as 1 to 3 March finds its input
            // but no values.
            if (block == 12)
                Daily(summaries, voltage, 10, 10, 13.5F);
            else
                Daily(summaries, voltage, 1, 30, block == 5 ? 14.3F : 13.5F);
            // Block 5 is stored as 14.2 to 14.4 V, so even its minimum is above the upper limit of
            // 14.0; the other blocks stay within 13.0 to 14.0.
            const int post = string.PostTemperatureInputs[b];
            db.SetFloatLimits(TReportInputKind::PostTemperature, post, 10.0F, 40.0F);
            Daily(summaries, post, 1, 30, 25.0F, 0.5F);
            if (const int input = strings[static_cast<std::size_t>(s)].Ohmic[b]; input != 0) {
                db.SetFloatLimits(TReportInputKind::Impedance, input, 800.0F, 1500.0F);
                // The value grows with the block number, so a mixed-up column shows: block 1 has
                // 1010 and block 24 has 1240, all within the limits.
                Daily(summaries, input, 1, 30, 1000.0F + 10.0F * static_cast<float>(block), 5.0F);
            }
        }
    }
    db.AddSummaries(summaries);

    seed.String1Voltage = strings[0].Inputs.StringInput;
    seed.String2Voltage = strings[1].Inputs.StringInput;
    const TDateTime first = EncodeDateTime(2026, 3, 10, 10, 0, 0, 0);
    seed.Plain1 = db.AddDataHeader(seed.String1Voltage, first, "D", Discharging(first, 162.0F, 150.0F));
    // Starts 30 seconds into the previous discharge and overlaps it. Its low value of 151 instead
    // of 150 tells the two apart, and no second current record is added for it.
    seed.Duplicate1 = db.AddDataHeader(seed.String1Voltage, first + 30.0 / 86400, "D",
                                       Discharging(first + 30.0 / 86400, 162.0F, 151.0F));
    AddDischargeCurrent(db, strings[0].Inputs, first);
    const TDateTime charge = EncodeDateTime(2026, 3, 12, 10, 0, 0, 0);
    // The voltage rises from 162 to 165 instead of falling, and no discharge current is recorded
    // with it.
    seed.Charge1 = db.AddDataHeader(seed.String1Voltage, charge, "C", Discharging(charge, 162.0F, 165.0F));

    const TDateTime second = EncodeDateTime(2026, 3, 20, 9, 0, 0, 0);
    seed.Plain2 = db.AddDataHeader(seed.String2Voltage, second, "D", Discharging(second, 162.0F, 149.0F));
    // Follows the five samples of minutes 0 to 4. Its key, 4294967373, does not fit into 32 bits,
    // so a reader that narrows keys would lose or misplace it.
    db.AddSampleWithKey(seed.Plain2, WideSampleKey, {second + 5 * Minute, 161.0F});
    AddDischargeCurrent(db, strings[1].Inputs, second);
    const TDateTime third = EncodeDateTime(2026, 3, 25, 14, 0, 0, 0);
    seed.Version2 = db.AddDischargeSummaryHeader(seed.String2Voltage, third, 2, Discharging(third, 162.0F, 148.0F));
    AddDischargeCurrent(db, strings[1].Inputs, third);

    // The failure types have to exist before the logs, which refer to them by id.
    const int cracked = db.AddFailureType("Cracked case", "Case cracked at a terminal", 2);
    const int aged = db.AddFailureType("End of life", "String past its service life", 3);
    db.AddSiteLogs(site, {{.Timestamp = MarchNoon(5), .LogType = 1, .Comment = "Room cleaned", .StringNumber = 1},
                          {.Timestamp = MarchNoon(15), .LogType = 2, .Comment = "Block swapped", .StringNumber = 1,
                           .MonoblockNumber = 4, .FailureTypeId = cracked, .BatteryTypeId = battery},
                          {.Timestamp = MarchNoon(18), .LogType = 3, .Comment = "String renewed", .StringNumber = 2,
                           .FailureTypeId = aged, .BatteryTypeId = battery},
                          {.Timestamp = MarchNoon(19), .LogType = 2, .Comment = "All checked", .StringNumber = 1,
                           .MonoblockNumber = -2}});
    db.SetConnectionStrings(site);
}

// Uses the general string helper, as nothing here needs separate block numbers; its 16 blocks
// exceed the 12 of the lead-acid strings.
void SeedLithium(TReportDatabase &db, TTembrookSeed &seed)
{
    const int site = seed.Lithium = db.AddLithiumSite("Cell Yard");
    const auto strings =
        db.AddDischargeStrings(site, {{.Number = 1, .Name = "Rack A", .Monoblocks = 16, .DischargeThreshold = -5.0}});
    TSummaries summaries;
    DailyString(summaries, strings[0], 1, 3);
    db.AddSummaries(summaries);
    db.SetConnectionStrings(site);
}

// String 2 is built by hand to start at block 25, leaving 13 to 24 unused. It gets only voltage
// inputs, and its blocks have 13.6 V against the 13.5 V of string 1, so values taken from the
// wrong string are noticed.
void SeedGaps(TReportDatabase &db, TTembrookSeed &seed)
{
    const int site = seed.Gaps = db.AddR3300Site("Gap Lane");
    const auto strings = db.AddDischargeStrings(site, {{.Number = 1, .Name = "Low", .Monoblocks = 12}});
    TSummaries summaries;
    DailyString(summaries, strings[0], 1, 3);
    Daily(summaries, db.AddInput(site, {.Kind = TReportInputKind::StringVoltage, .StringNumber = 2, .Name = "High"}),
          1, 3, 162.0F);
    for (int block = 25; block <= 36; ++block)
        Daily(summaries,
              db.AddInput(site, {.Kind = TReportInputKind::MonoblockVoltage, .StringNumber = 2, .Monoblock = block}), 1,
              3, 13.6F);
    db.AddSummaries(summaries);
    db.AddSiteLog(site, {.Timestamp = MarchNoon(2), .LogType = 2, .Comment = "Block swapped", .StringNumber = 2,
                         .MonoblockNumber = 30});
    db.SetConnectionStrings(site);
}

// The two strings share no day with data, and 6 to 19 March has none for either. The installation
// date lies after all summaries, which covers a site whose data is older than its recorded
// installation.
void SeedEras(TReportDatabase &db, TTembrookSeed &seed)
{
    const int site = seed.Eras = db.AddR3300Site("Two Eras");
    db.SetSiteInstallationDate(site, EncodeDate(2026, 6, 1));
    const auto strings = db.AddDischargeStrings(
        site, {{.Number = 1, .Name = "Old", .Monoblocks = 2}, {.Number = 2, .Name = "New", .Monoblocks = 2}});
    TSummaries summaries;
    DailyString(summaries, strings[0], 1, 5);
    DailyString(summaries, strings[1], 20, 25);
    db.AddSummaries(summaries);
    db.SetConnectionStrings(site);
}

void SeedSpur(TReportDatabase &db, TTembrookSeed &seed)
{
    const int site = seed.Spur = db.AddR3300Site("Spur Row");
    // Two string voltage inputs carry the same string number, so a lookup by site and string finds
    // more than one. String 1 gets no summaries; the data is on string 2.
    for (const char *name : {"Spur A", "Spur A again"})
        db.AddInput(site, {.Kind = TReportInputKind::StringVoltage, .StringNumber = 1, .Name = name});
    for (int block = 1; block <= 2; ++block)
        db.AddInput(site, {.Kind = TReportInputKind::MonoblockVoltage, .StringNumber = 1, .Monoblock = block});
    const TPlainDischarge spur = AddPlainDischargeString(db, site, 2, "Spur B");
    seed.SpurVoltage = spur.Voltage;
    seed.SpurPlain = spur.Header;
    db.SetConnectionStrings(site);
}

// Seeds three independent sites: one whose site information is removed again after its string is
// added, one with a plain discharge, and one without block inputs.
void SeedOthers(TReportDatabase &db, TTembrookSeed &seed)
{
    seed.NoSiteInfo = db.AddR3300Site("Bare Field");
    db.AddDischargeStrings(seed.NoSiteInfo, {{.Number = 1, .Name = "Only", .Monoblocks = 2}});
    db.RemoveSiteInformation(seed.NoSiteInfo);
    db.SetConnectionStrings(seed.NoSiteInfo);

    const int held = seed.Held = db.AddR3300Site("Held Lane");
    const TPlainDischarge plain = AddPlainDischargeString(db, held, 1, "Held");
    seed.HeldVoltage = plain.Voltage;
    seed.HeldPlain = plain.Header;
    db.SetConnectionStrings(held);

    // The raw-data run on this site has to fail, so adding a block voltage here would defeat that
    // test.
    const int site = seed.NoBlocks = db.AddR3300Site("Lone Wire");
    TSummaries summaries;
    Daily(summaries, db.AddInput(site, {.Kind = TReportInputKind::StringVoltage, .StringNumber = 1, .Name = "Wire"}), 1,
          3, 162.0F);
    Daily(summaries, db.AddInput(site, {.Kind = TReportInputKind::Current, .StringNumber = 1}), 1, 3, 0.5F);
    Daily(summaries, db.AddInput(site, {.Kind = TReportInputKind::AmbientTemperature, .StringNumber = 1}), 1, 3,
          21.0F);
    db.AddSummaries(summaries);
    db.SetConnectionStrings(site);
}

} // namespace

TDateTime MarchNoon(int day)
{
    return EncodeDateTime(2026, 3, day, 12, 0, 0, 0);
}

// Runs once per suite, before the first fixture is constructed. Database and seed are static
// members of the base class, shared by the tests of every suite derived from it.
void TembrookSeeded::SetUpTestSuite()
{
    FDatabase = std::make_unique<TReportDatabase>();
    TReportDatabase &db = *FDatabase;
    // One connection for the whole seed: each record still commits on its
    // own, but is not a new connection and structure load.
    TKroItemAccessLock connection(true);
    // Clears ids left by an earlier suite in the same process, which would belong to a database
    // that no longer exists.
    FSeed = {};
    SeedLeadAcid(db, FSeed);
    SeedLithium(db, FSeed);
    SeedGaps(db, FSeed);
    SeedEras(db, FSeed);
    SeedSpur(db, FSeed);
    SeedOthers(db, FSeed);
}

// Releases the database after the suite's last test, so the next suite starts from a new one. Db()
// must not be used after this until the next set-up.
void TembrookSeeded::TearDownTestSuite()
{
    FDatabase.reset();
}

// Constructed anew for each test and needs the suite's database to exist already, since Db()
// dereferences the pointer. The program folder is given this database's name, so the program reads
// the seeded data.
TembrookSeeded::TembrookSeeded()
    : FFolder(Db().Database(), TOBRELLE_LIBRARY, {{"Main", "Database", Db().Database().Params().Database}})
{
}

TembrookSeeded::TRun TembrookSeeded::Run(int controller, TDateTime start, TDateTime end, const std::string &tembrook,
                                         const std::string &note, const std::string &name)
{
    TRun run;
    // The item comes first because its key names the parameter file and is passed to the program.
    // Several runs in one test therefore write separate parameter files.
    run.Key = Db().AddReportItem(rtTembrook, risRequested, "", controller);
    Change<TReportItem>(run.Key, [&](TReportItem &item) {
        item.SetFilename(name);
        item.SetUserNote(note);
    });
    run.ParameterFile = FWork / ("Report2_" + std::to_string(run.Key) + ".tmp");
    // Binary mode keeps each CR LF as written on every platform. The stream is a temporary that
    // closes at the end of the statement, so the file is complete before the program starts.
    // `tembrook` goes in unchanged and must bring its own line ends.
    std::ofstream(run.ParameterFile, std::ios::binary)
        << "[Report]\r\nStart=" << FormatDateTime("dd/mm/yyyy hh:nn:ss", start)
        << "\r\nEnd=" << FormatDateTime("dd/mm/yyyy hh:nn:ss", end) << "\r\nR3300=" << controller
        << "\r\n[Tembrook]\r\n"
        << tembrook;
    run.Program = RunReportProgram(TEMBROOK_PROGRAM, {run.ParameterFile.string(), std::to_string(run.Key)},
                                   FFolder.Environment(), FWork.Path());
    // An item that fails for its data still ends with exit code 0, as the test of the site without
    // blocks relies on; the failure is seen in the outcome instead. These checks do not stop the
    // run, so the outcome is still read and returned.
    EXPECT_EQ(run.Program.ExitCode, 0) << run.Program.StandardError;
    EXPECT_FALSE(run.Program.TimedOut);
    run.Outcome = Db().ReadReportItem(run.Key);
    return run;
}

