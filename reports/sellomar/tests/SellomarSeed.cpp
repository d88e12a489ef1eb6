/*
 * Fills the test database with a fixed set of controllers, battery types, failure types and site
 * logs, each chosen to bring out one case in the report. The environment object at the end of the
 * unnamed namespace registers the seeding with GoogleTest during static initialisation, so linking
 * this code in is enough. Tests reach the database and the seeded keys through the two accessors.
 * The remaining functions prepare text for comparison: one hides the time of the run, one joins
 * lines into file text and one has a second CSV reader parse a saved report.
 */
#include "reports/sellomar/tests/SellomarSeed.h"

#include "reports/tests/ReportPdfText.h"
#include "testing/uSeededReportDatabase.h"

#include <gtest/gtest.h>


namespace {

// The milliseconds are fixed at 0, so a bound such as 23:59:59 is the start of that second.
TDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return EncodeDateTime(year, month, day, hour, minute, second, 0);
}

// The report prints the keys of controllers, battery types and site logs, and the tests compare
// whole texts. Records added between these can shift the later keys and with them the expected
// output.
TSellomarSeed Seeded(TReportDatabase &db)
{
    TSellomarSeed seed;
    seed.Start = At(2026, 3, 1);
    seed.End = At(2026, 3, 31, 23, 59, 59);
    // The CR LF makes this a note of two lines for the Notes section.
    seed.Note = "Check the fans\r\nSecond visit booked";

    seed.Volta = db.AddBatteryType("Volta", "VX-100", 100.0, "60=12.5,120=7", "20=1200,80=300");
    // The coefficient has four decimals while the report passes 3 to FloatToString for it; Cellex
    // has a negative one.
    db.SetBatteryTypeRatings(seed.Volta, {.Istd = 10.0, .Vm = 12.0, .Tcompn = 0.0035, .TempStd = 25.0,
                                          .K1 = 10.0, .K2 = 0.1});
    seed.Cellex = db.AddBatteryType("Cellex", "C12-200", 200.0, "60=40,600=18.5", "20=1500,80=400");
    db.SetBatteryTypeRatings(seed.Cellex, {.Istd = 20.0, .Vm = 12.8, .Tcompn = -0.003, .TempStd = 20.0,
                                           .K1 = 12.0, .K2 = 0.05});
    seed.SwollenCase = db.AddFailureType("Swollen case", "The case bulges", 2);
    seed.OpenCell = db.AddFailureType("Open cell", "A cell has no continuity", 3);

    seed.North = db.AddR3300Site("North");
    // The description holds quotes, which the report has to double inside its cell. Longitude
    // carries a rating text because the report prints that field under "Battery System Rating".
    db.SetSiteInformation(seed.North, {.Description = "Main \"A\" room",
                                       .UserDefined1 = "REF-01",
                                       .UserDefined2 = "1 High St, Leeds",
                                       .UserDefined3 = "Powerline",
                                       .UserDefined4 = "PL 3000",
                                       .UserDefined5 = "Misc one",
                                       .UserDefined6 = "Misc two",
                                       .Longitude = "48V 200Ah",
                                       .LastBatteryReplacement = At(2025, 6, 15),
                                       .SecondLastBatteryReplacement = At(2020, 1, 10),
                                       .BatteryAge = 3.5F,
                                       .BatteryWarrantyPeriod = 5.0F,
                                       .BatteryAvgTemp = 21.46F});
    db.SetSiteBatteryType(seed.North, seed.Volta);
    seed.South = db.AddR3300Site("South", 2);
    db.SetSiteBatteryType(seed.South, seed.Cellex);
    seed.Bare = db.AddR3300Site("Bare");
    // Without a site record the controller gets the short row of name and key only.
    db.RemoveSiteInformation(seed.Bare);

    // Stored out of time order, so that the report's order is its own; the
    // first two share their time and go by key.
    const int wholeBank = db.AddSiteLog(seed.North, {.Timestamp = At(2026, 3, 20, 9), .LogType = 3,
                                                     .Comment = "Whole bank replaced", .StringNumber = -2,
                                                     .MonoblockNumber = -3, .FailureTypeId = seed.OpenCell,
                                                     .BatteryTypeId = seed.Volta, .BatchCode = "B7,\"X\"",
                                                     .Warranty = true});
    // The quoted model number checks quoting in the last column of the log row.
    db.SetSiteLogUps(wholeBank, "Powerline", "PL \"3000\"");
    db.AddSiteLog(seed.North, {.Timestamp = At(2026, 3, 20, 9), .LogType = 2, .Comment = "Block 5 swapped",
                               .StringNumber = 2, .MonoblockNumber = 5, .FailureTypeId = seed.SwollenCase,
                               .BatteryTypeId = seed.Cellex, .BatchCode = "C-1"});
    // Holds quotes, a CR LF and a lone LF, the three things the report replaces in a comment.
    db.AddSiteLog(seed.North, {.Timestamp = At(2026, 3, 5, 8, 30), .LogType = 1,
                               .Comment = "Fan \"A\" replaced\r\nchecked\nok", .StringNumber = 1,
                               .MonoblockNumber = -1});
    // Stands exactly on the end of the period, so it must be reported. No seeded record has the
    // keys 555 and 999, so the names looked up by them stay empty.
    db.AddSiteLog(seed.North, {.Timestamp = seed.End, .LogType = 1, .Comment = "Last check", .FailureTypeId = 555,
                               .BatteryTypeId = 999});
    // One second before the period starts; the next log is one second after it ends.
    db.AddSiteLog(seed.North, {.Timestamp = At(2026, 2, 28, 23, 59, 59), .Comment = "Before the period",
                               .BatteryTypeId = seed.Cellex});
    db.AddSiteLog(seed.North, {.Timestamp = At(2026, 4, 1), .Comment = "After the period"});
    // South's one log in the period names a type that is not stored, and its Cellex log lies
    // outside the period. A report of South alone therefore loads no battery type.
    db.AddSiteLog(seed.South, {.Timestamp = At(2026, 3, 10, 12), .Comment = "South ok", .BatteryTypeId = 999});
    db.AddSiteLog(seed.South, {.Timestamp = At(2025, 12, 1), .Comment = "Long ago", .BatteryTypeId = seed.Cellex});
    return seed;
}

using TSellomarEnvironment = TSeededReportDatabase<TSellomarSeed, Seeded>;

::testing::Environment *const SellomarEnvironment = ::testing::AddGlobalTestEnvironment(new TSellomarEnvironment);

} // namespace

TReportDatabase &SellomarDatabase()
{
    return TSellomarEnvironment::Database();
}

const TSellomarSeed &SellomarSeed()
{
    return TSellomarEnvironment::Seed();
}

// For example, "Generated:","05/04/2026 10:11:12", becomes "Generated:","*",. Only the first such
// line is masked, and a text without one comes back unchanged.
std::string MaskedGenerated(std::string text)
{
    const std::string head = "\"Generated:\",\"";
    const std::size_t at = text.find(head);
    if (at != std::string::npos) {
        const std::size_t start = at + head.size();
        // The date and time hold no quote, so the next quote is the one that closes the cell.
        const std::size_t end = text.find('"', start);
        text.replace(start, end - start, "*");
    }
    return text;
}

std::string JoinedLines(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + "\r\n";
    return text;
}

// The strict setting makes the reader raise an error on malformed quoting instead of accepting it.
// The empty newline argument hands it the line breaks untouched, and 2>&1 puts an error text into
// the answer, where a failing test can show it.
std::string CsvRecordsAsJson(const std::filesystem::path &file)
{
    return CommandOutput("/usr/bin/python3 -c 'import csv, json, sys; "
                         "print(json.dumps(list(csv.reader(open(sys.argv[1], newline=\"\", encoding=\"utf-8\"), "
                         "strict=True))))' '" + file.string() + "' 2>&1");
}
