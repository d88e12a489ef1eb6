#pragma once

#include "KroShare/uKroDateTime.h"
#include "testing/uReportDatabase.h"
#include "testing/uReportProgramFolder.h"
#include "testing/uReportProgramRun.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;

// The discharge memories every run of the program reads, all at Discharge:
// 14 samples 10 minutes apart (k = 0 … 13) on every input.
//
// LeadAcid "Harbour Road" (battery type of 100 Ah without a capacity table):
// strings 1 "North Bank" and 2 "South Bank" of 4 blocks each, with string
// voltage 48.0 V, a current of 0 A at k = 0 and 13 and -50 A (string 1) or
// -40 A (string 2) between (threshold -5 A), ambient 21.0 + 0.1 k ºC; block
// voltages 12.8 - 0.1 k V up to k = 12 and 12.6 V at k = 13, low limit
// 10.5 V, but block 2 of string 1 ends at 10.499 V and block 3 at 10.5 V;
// post temperatures 25 + 0.5 k ºC, high limit 40 ºC. So each string's span
// is k = 0 … 12, two hours; string 1 discharges 95.83 Ah (47.92 A, 2.30 kW,
// 96 % of 100 Ah), string 2 76.67 Ah (38.33 A, 1.84 kW, 77 %). String 3
// (2 blocks) has voltages but no current input.
//
// Lithium "Cell Yard" (R3302 of subtype 1): the same memory with 9 blocks
// per string and module voltages.
//
// R3302 "Pier Head": an R3302 of subtype 0 (lead-acid) with the lead-acid
// memory of strings 1 and 2.
//
// VoltageOnly "Quarry Lane": string 1 with string and block voltages and no
// current input.
struct TFalwickSeed {
    int LeadAcid = 0;
    int Lithium = 0;
    int R3302 = 0;
    int VoltageOnly = 0;
    TDateTime Discharge;
};

// The report item's note of the runs.
inline const std::string FalwickNote = "Load bank test\r\nWitnessed by \"J. Smith\"";

// A test of the program run as the report server runs it: the seeded
// database for the suite (the schema is built once per process, so a suite
// at a time), and per test a program folder and a work folder for the
// parameter file and the output.
class FalwickSeeded : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    static TReportDatabase &Db() { return *FDatabase; }
    static const TFalwickSeed &Seed() { return FSeed; }

    FalwickSeeded();

    struct TRun {
        int Key = 0;
        TReportItemOutcome Outcome;
        TReportProgramResult Program;
        std::filesystem::path ParameterFile;
    };
    // Runs the program on a new requested item for the controller whose
    // output is named "Discharge", with the parameter file's section
    // "Report" for the controller at the start time and then `falwick`
    // ("key=value" lines of section "Falwick", CR LF).
    TRun Run(int controller, TDateTime start, const std::string &falwick, const std::string &note = FalwickNote);

    TReportProgramFolder FFolder;
    TTempFolder FWork;

private:
    static inline std::unique_ptr<TReportDatabase> FDatabase;
    static inline TFalwickSeed FSeed;
};
