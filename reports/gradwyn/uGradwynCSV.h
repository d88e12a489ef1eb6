#pragma once

#include "model/inputs/uDeviceInputAmbientTemperature.h"
#include "model/inputs/uDeviceInputImpedance.h"
#include "model/inputs/uDeviceInputMBPostTemp.h"
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/topology/uBatteryType.h"
#include "model/topology/uStringDetail.h"
#include "reports/gradwyn/uGradwynParameters.h"
#include "reports/gradwyn/uMBDischargeSummary.h"
#include "reports/uReportUtils.h"

#include <memory>
#include <string>
#include <vector>

using namespace model;

namespace reports {

// The single monoblock report as CSV text: the head, a section per kind of
// daily summary that has any, the discharges and the user notes. Holds
// copies of all it writes, so the arguments of the setters need not outlive
// the calls. One thread at a time.
class TGradwynCSV {
public:
    explicit TGradwynCSV(bool lithium) : FLithium(lithium) {}

    void SetVoltageSummaries(const TDeviceInputSummarys &summaries) { FVoltages.Assign(summaries); }
    void SetStringTemperatureSummaries(const TDeviceInputSummarys &summaries) { FAmbients.Assign(summaries); }
    void SetPostTemperatureSummaries(const TDeviceInputSummarys &summaries) { FPostTemperatures.Assign(summaries); }
    void SetOhmicSummaries(const TDeviceInputSummarys &summaries) { FOhmics.Assign(summaries); }
    void SetVoltageInput(const TDeviceInputMonoblockVoltage &input) { FVoltageInput->Assign(input); }
    void SetAmbientTemperatureInput(const TDeviceInputAmbientTemperature &input) { FAmbientInput->Assign(input); }
    void SetPostTemperatureInput(const TDeviceInputMBPostTemp &input) { FPostTemperatureInput->Assign(input); }
    void SetImpedanceInput(const TDeviceInputImpedance &input) { FImpedanceInput->Assign(input); }
    // Only a battery type that exists is copied; without one the head shows
    // "-" for it.
    void SetBatteryType(const TBatteryType *batteryType);
    void SetParameters(const TGradwynParameters &parameters) { FParameters = parameters; }
    void SetStringDetails(const TStringDetails &details) { FStringDetails.Assign(details); }
    void SetUserNotes(std::vector<std::string> lines) { FUserNotes = std::move(lines); }
    void SetDischarges(const TMBDischargeSummaries &discharges) { FDischarges.Assign(discharges); }

    // The lines of the report, each ended by a comma, without line ends.
    std::vector<std::string> Lines(const TReportLocale &locale = ReportLocale());
    // Writes the lines, CR LF ended. A failure raises "Unable to save file
    // <name> ." with the cause on the next line.
    void CreateCSVReport(const std::string &fileName);

private:
    std::string StringName() const;
    std::string DateTimeText(TDateTime value, const TReportLocale &locale) const;
    void AddSection(std::vector<std::string> &lines, TDeviceInputSummarys &summaries, const TDeviceInput &input,
                    const std::string &title, const std::string &column, TMeasurementType type,
                    const TReportLocale &locale) const;

    // Constant after construction.
    const bool FLithium;

    // What the setters copied.
    TDeviceInputSummarys FVoltages;
    TDeviceInputSummarys FAmbients;
    TDeviceInputSummarys FPostTemperatures;
    TDeviceInputSummarys FOhmics;
    const std::unique_ptr<TDeviceInputMonoblockVoltage> FVoltageInput = TDeviceInputMonoblockVoltage::Create();
    const std::unique_ptr<TDeviceInputAmbientTemperature> FAmbientInput = TDeviceInputAmbientTemperature::Create();
    const std::unique_ptr<TDeviceInputMBPostTemp> FPostTemperatureInput = TDeviceInputMBPostTemp::Create();
    const std::unique_ptr<TDeviceInputImpedance> FImpedanceInput = TDeviceInputImpedance::Create();
    const std::unique_ptr<TBatteryType> FBatteryType = TBatteryType::Create();  // key 0: none
    TGradwynParameters FParameters;
    TStringDetails FStringDetails;
    std::vector<std::string> FUserNotes;
    TMBDischargeSummaries FDischarges;
};

} // namespace reports
