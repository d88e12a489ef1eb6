#pragma once

#include "KroShare/uItem.h"
#include "KroShare/uKroDateTime.h"
#include "bench/uStatementTrace.h"
#include "testing/uReportDatabase.h"
#include "testing/uReportProgramRun.h"

#include <benchmark/benchmark.h>

#include <exception>
#include <string>
#include <vector>

using namespace kroshare;

// What the report programs' benchmarks share: a database indexed as a
// server's is, a statement trace checked before it counts, sites seeded on
// first use and used again by later repetitions, and the text a failed run
// ends its benchmark with. One thread, as the benchmarks run.

// Creates on the record layer's database the indexes that the shipped index
// profile (deploy/IndexScript.INI) gives the classes, as a deployed server
// database has them. Raises when the profile cannot be read or an index
// cannot be made.
void AddShippedIndexes(const std::vector<TItemClass> &classes);

// Raises unless the trace counts exactly the statements that this process
// executes through the record layer while it runs.
void CheckStatementCount(TStatementTrace &benchStatements);

// "the report failed: state …": a run that did not end in its generated
// state or gave less than the benchmark asked for, with the first part of
// the program's error output.
std::string ReportRunFailure(const TReportProgramResult &result, const TReportItemOutcome &outcome,
                             const std::string &details);

// An input of a seeded site and its value on a day (counted from the
// first) for its block (0 for a string's input).
struct TDailySummaryInput {
    int Key = 0;
    float (*Value)(int day, int block) = nullptr;
    int Block = 0;
};

// One summary of each input a day, at the day's midnight from firstDay on,
// the day's value as average and instantaneous value with 1 % either side
// as minimum and maximum, through the engine's direct-SQL bulk write.
// Answers the rows written.
long SaveDailySummaries(const std::vector<TDailySummaryInput> &inputs, TDateTime firstDay, int days);

// Plain discharge headers of string-voltage and string-current inputs.
struct TPlainDischargeSeed {
    std::vector<int> StringInputs;
    std::vector<int> CurrentInputs;
    int DischargesPerInput = 0;
    int SamplesPerHeader = 0;
    TDateTime (*Start)(int discharge) = nullptr;
    double (*SampleSeconds)(int discharge) = nullptr;
    // The value of sample s of a discharge of a voltage or current input.
    float (*Value)(bool voltage, int sample) = nullptr;
};

// Replaces the inputs' data headers (plain or summaries) by one plain header
// per discharge with its samples, through the direct-SQL bulk write.
// Answers the new headers: first the string inputs' in order, each input's
// discharges together, then the current inputs'.
std::vector<int> SeedPlainDischargeHeaders(TReportDatabase &database, const TPlainDischargeSeed &seed);

// The run interleaves the repetitions of all benchmarks, and each database
// points the process's record layer and direct-SQL path at itself when it is
// made, while others close both when they end: a repetition on sites seeded
// earlier points both back at their database before it stores or reads
// anything there.
void UseDatabase(const TReportDatabase &database);

// The benchmarks' sites, seeded by their first use, with their database in
// use (UseDatabase); null after failing the benchmark when the seeding
// raised, so that the process still ends and drops its scratch database.
template <typename TSites>
TSites *SeededSites(benchmark::State &state, TSites &(*sites)())
{
    try {
        TSites &seeded = sites();
        UseDatabase(seeded.Database);
        return &seeded;
    } catch (const std::exception &e) {
        state.SkipWithError((std::string("the seeding failed: ") + e.what()).c_str());
        return nullptr;
    }
}
