#pragma once

#include "KroShare/uKroDateTime.h"
#include "testing/uReportDatabase.h"

#include <filesystem>
#include <string>
#include <vector>

using namespace kroshare;

// The database every test of the program reads, seeded once per process
// before any test adds to it, so that its keys are the same in every run:
// the controllers North (R3300) and South (R3302) with site information, the
// controller Bare without, two battery types with tables, two failure types
// and site logs inside and outside March 2026.
struct TSellomarSeed {
    int North = 0;
    int South = 0;
    int Bare = 0;
    int Volta = 0;
    int Cellex = 0;
    int SwollenCase = 0;
    int OpenCell = 0;
    // The report period, inclusive at both ends.
    TDateTime Start;
    TDateTime End;
    // The report item's note for North.
    std::string Note;
};

TReportDatabase &SellomarDatabase();
const TSellomarSeed &SellomarSeed();

// The text with the value of its "Generated:" line replaced by "*".
std::string MaskedGenerated(std::string text);
// The lines joined as the program writes them: each ended by CR LF.
std::string JoinedLines(const std::vector<std::string> &lines);
// The records of a CSV file as Python's csv module reads them, as JSON (a
// list of lists of strings), or the reader's error.
std::string CsvRecordsAsJson(const std::filesystem::path &file);
