#pragma once

#include "KroShare/uKroExceptions.h"
#include "reports/falwick/uFalwickCalculations.h"
#include "reports/falwick/uFalwickDataTypes.h"
#include "reports/falwick/uFalwickParameters.h"
#include "reports/uReportGenerator.h"

#include <string>

namespace model {
class TStringDetails;
} // namespace model

using namespace kroshare;

namespace reports {

class TConfigurationDetails;
class TDischargeData;

// A pre-discharge file name that names no file.

// Why a loaded discharge memory gives no results, as the report's error
// label says it: no string voltage and string current with samples of one
// string ("NO VALID DISCHARGE DATA AT REQUESTED TIME. INVALID REPORT!"), or
// the first string with samples recorded a recharge ("C") or float ("F")
// memory; empty when the memory can be calculated. Any thread.
std::string DischargeMemoryProblem(const TDischargeData &data);

// A test aid: writes a pre-discharge block file with one row per block
// number from first to last (none when last is below first), its string
// number left unset, the voltage 13.40 to 13.79 V, the temperature 20.0 to
// 29.9 ºC and the ohmic value 2000 to 2999 µΩ drawn at random. Raises when
// the file cannot be written. Any thread.
void WritePreDischargeTestFile(const std::string &file, int first, int last);

// The discharge report's generator (report type 1): the discharge memory of
// one site at the report item's start time, cut to the discharge, its
// per-string and per-block results, printed as one PDF in the lead-acid or
// the lithium layout; or, on request, the raw samples as CSV, or a generated
// pre-discharge block file. Single-threaded, as its base.
class TFalwick : public TReportGenerator {
protected:
    // Section "Falwick", after the base's section "Report".
    void ParseParameters(const TIniFile &parameters) override;
    TReportType GetReportType() const override { return rtFalwick; }
    void Generate() override;

private:
    TFalwickCalculationOptions CalculationOptions() const;
    // The discharge report itself: gathers, calculates and prints; a failure
    // to gather leaves its message in the report's error label.
    void GenerateReport();
    void PrintDischargeReport(bool isLithium, const TMonoblockPerformances &blocks,
                              const TStringDischargeSummaries &summaries, const std::string &errors,
                              const model::TStringDetails &strings, const TConfigurationDetails &configuration,
                              TDischargeData &data, const TFalwickInfo &info);
    // Writes the test block file into the data folder and makes it the
    // output.
    void GeneratePreDischargeData();
    // Writes the raw-data CSV and makes it the output; a failure is logged
    // to the system log and raised, so that the item fails.
    void BuildRawDataReport();

    // Constant after ParseParameters.
    TFalwickParameters FParameters;
};

} // namespace reports
