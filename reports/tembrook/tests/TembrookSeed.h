#pragma once

#include "KroShare/uKroDateTime.h"
#include "testing/uReportDatabase.h"
#include "testing/uReportProgramFolder.h"
#include "testing/uReportProgramRun.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;

// The sites every run of the program reads; summaries at noon of each day.
//
// LeadAcid "Mill Street" (battery type "Volta VX-100", installed 1 Jan
// 2020): strings 1 "East Bank" (blocks 1 to 12) and 2 "West Bank" (blocks
// 13 to 24) with daily summaries from 1 to 30 March 2026: block voltages
// 13.50 V (limits 13.00 to 14.00 V; block 5 at 14.30 V), post temperatures
// 25.0 ºC (limits 10 to 40 ºC), ohmic values 1000 + 10 × block µΩ
// (baseline 1000, limits 800 to 1500; block 15 has no ohmic input),
// ambient 21.0 ºC, current 0.5 A, string voltage 162 V. Block 12 has
// summaries on 10 March only, a discharge day. Discharge headers on the
// string voltages: string 1 a plain "D" at 10 March 10:00, a plain "D" 30 s
// later and a "C" on 12 March; string 2 a plain "D" at 20 March 09:00 (one
// sample under a key above 2^32) and a summary header of version 2 at 25
// March 14:00; the currents discharge at -20 A for three minutes at each.
// Site logs: a comment (5 March), a block replacement of block 4 (15
// March), a string replacement of string 2 (18 March) and a block
// replacement of "All" blocks (-2, 19 March).
//
// Lithium "Cell Yard" (R3302 of subtype 1): string 1 of 16 blocks with
// summaries from 1 to 3 March.
//
// NoSiteInfo "Bare Field": string 1 of 2 blocks, no site record.
//
// Gaps "Gap Lane": string 1 blocks 1 to 12, string 2 blocks 25 to 36, a
// block replacement of block 30 (15 March); summaries 1 to 3 March.
//
// Eras "Two Eras": strings 1 and 2 of 2 blocks; string 1 has summaries from
// 1 to 5 March, string 2 from 20 to 25 March 2026; installed 1 June 2026.
//
// Spur "Spur Row": string 1 has two string-voltage inputs and 2 blocks;
// string 2 (2 blocks) a plain "D" header at 10 March 10:00.
//
// Held "Held Lane": string 1 (2 blocks) with summaries from 1 to 30 March
// and a plain "D" header at 10 March 10:00.
//
// NoBlocks "Lone Wire": string 1 with a string voltage, a current and an
// ambient input, no blocks; summaries 1 to 3 March.
struct TTembrookSeed {
    int LeadAcid = 0;
    int Lithium = 0;
    int NoSiteInfo = 0;
    int Gaps = 0;
    int Eras = 0;
    int Spur = 0;
    int NoBlocks = 0;
    int Held = 0;
    int HeldVoltage = 0;
    int HeldPlain = 0;
    // Lead-acid string voltages' headers.
    int String1Voltage = 0;
    int String2Voltage = 0;
    int Plain1 = 0;       // string 1, 10 March 10:00
    int Duplicate1 = 0;   // string 1, 30 s later
    int Charge1 = 0;      // string 1, "C"
    int Plain2 = 0;       // string 2, with the wide sample key
    int Version2 = 0;     // string 2, the summary header of version 2
    int SpurVoltage = 0;  // Spur Row's string 2
    int SpurPlain = 0;
};

inline constexpr std::int64_t WideSampleKey = (std::int64_t{1} << 32) + 77;

// The report item's note of the runs.
inline const std::string TembrookNote = "Quarterly check\r\nWitnessed by \"J. Smith\"";

// March 2026's day at noon.
TDateTime MarchNoon(int day);

// A test of the program run as the report server runs it: the seeded
// database for the suite (the schema is built once per process, so a suite
// at a time), and per test a program folder and a work folder for the
// parameter file and the output.
class TembrookSeeded : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    static TReportDatabase &Db() { return *FDatabase; }
    static const TTembrookSeed &Seed() { return FSeed; }

    TembrookSeeded();

    struct TRun {
        int Key = 0;
        TReportItemOutcome Outcome;
        TReportProgramResult Program;
        std::filesystem::path ParameterFile;
    };
    // Runs the program on a new requested item for the controller whose
    // output is named `name`, with the parameter file's section "Report"
    // for the controller and the period and then `tembrook` ("key=value"
    // lines of section "Tembrook", CR LF).
    TRun Run(int controller, TDateTime start, TDateTime end, const std::string &tembrook,
             const std::string &note = TembrookNote, const std::string &name = "History");

    TReportProgramFolder FFolder;
    TTempFolder FWork;

private:
    static inline std::unique_ptr<TReportDatabase> FDatabase;
    static inline TTembrookSeed FSeed;
};
