#pragma once

#include "model/inputs/uDeviceInputAmbientTemperature.h"
#include "model/inputs/uDeviceInputImpedance.h"
#include "model/inputs/uDeviceInputMBPostTemp.h"
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "reports/gradwyn/uGradwynParameters.h"
#include "reports/gradwyn/uMBDischargeSummary.h"
#include "reports/uReportGenerator.h"

#include <memory>
#include <string>

using namespace model;

namespace reports {

// The single monoblock report's generator (report type 4): for one block of
// one string of the report item's controller, the daily summaries of its
// voltage, post temperature and ohmic value and of its string's
// temperature, and the site's discharges of the period (whose stored
// headers it brings up to date on the way), as one CSV text; a request that
// names another format than "csv" fails. The gathered inputs and summaries
// also go to data files beside the parameter file, from which a later run
// can be fed. Single-threaded, as its base.
class TGradwyn : public TReportGenerator {
public:
    // The data files' names: the parameter file's folder, the number and
    // the fixed part, with ".csv".
    std::string DataFileName(const std::string &fixedPart) const;

protected:
    // Section "Gradwyn", after the base's section "Report"; also reads
    // which kinds of block input the site has.
    void ParseParameters(const TIniFile &parameters) override;
    TReportType GetReportType() const override { return rtGradwyn; }
    std::string_view DefaultFormat() const override { return "csv"; }
    void Generate() override;

private:
    void LoadFromDatabase();
    void LoadFromDataFiles();
    void LoadTestData();
    // Writes the data files; a failure goes to the system log and the run
    // goes on.
    void SaveDataFiles();
    // Every string's discharges of the period: a string without exactly
    // one string-voltage input, or whose input the store does not hold, is
    // left out alone.
    void FindDischarges();
    void AddStringDischarges(int stringNumber, int firstBlock, int lastBlock);

    // Constant after ParseParameters.
    TGradwynParameters FParameters;
    bool FSiteImpedance = false;
    bool FSitePostTemperature = false;

    // What Generate gathers.
    const std::unique_ptr<TDeviceInputImpedance> FImpedanceInput = TDeviceInputImpedance::Create();
    const std::unique_ptr<TDeviceInputMonoblockVoltage> FVoltageInput = TDeviceInputMonoblockVoltage::Create();
    const std::unique_ptr<TDeviceInputMBPostTemp> FPostTemperatureInput = TDeviceInputMBPostTemp::Create();
    const std::unique_ptr<TDeviceInputAmbientTemperature> FAmbientInput = TDeviceInputAmbientTemperature::Create();
    TDeviceInputSummarys FOhmicSummaries;
    TDeviceInputSummarys FVoltageSummaries;
    TDeviceInputSummarys FPostTemperatureSummaries;
    TDeviceInputSummarys FStringTemperatureSummaries;
    TMBDischargeSummaries FDischarges;
};

} // namespace reports
