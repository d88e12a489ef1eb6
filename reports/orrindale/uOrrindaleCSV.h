#pragma once

#include "KroShare/uIntegerList.h"
#include "model/measurements/uMBImpedance.h"
#include "model/measurements/uMBImpedanceDelta.h"
#include "model/measurements/uStringTemperature.h"
#include "model/topology/uBatteryType.h"
#include "reports/orrindale/uOrrindaleRecords.h"

#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;

namespace reports {

// The ohmic value report as one CSV file (UTF-8, "." decimals, lines ended
// by CR LF): the head, the summary counts, the alarms, the string summaries
// and each chosen string's monoblock details and changes. Holds its own
// copies of everything it prints. One thread at a time.
class TOrrindaleCSV {
public:
    TOrrindaleCSV();

    void SetMBStrings(const TIntegerList &strings);
    void SetMBAlarms(const TMBAlarms &alarms) { FMBAlarms.Assign(alarms); }
    void SetMBAlarmDeltas(const TMBAlarmDeltas &deltas) { FMBAlarmDeltas.Assign(deltas); }
    void SetMBImpedances(const TMBImpedances &impedances) { FMBImpedances.Assign(impedances); }
    void SetMBImpedanceDeltas(const TMBImpedanceDeltas &deltas) { FMBImpedanceDeltas.Assign(deltas); }
    void SetStringSummaries(const TStringSummaries &summaries) { FStringSummaries.Assign(summaries); }
    void SetStringSummaryDeltas(const TStringSummaryDeltas &deltas) { FStringSummaryDeltas.Assign(deltas); }
    void SetStringTemperatures(const TStringTemperatures &temperatures) { FStringTemperatures.Assign(temperatures); }
    // None leaves an empty battery type, whose key 0 prints "-".
    void SetBatteryInfo(const TBatteryType *battery);
    void SetParams(const TOrrindaleParameters &parameters, int periodAlarmCount, int totalAlarmCount);
    void SetUserNote(std::vector<std::string> lines) { FUserNote = std::move(lines); }
    // With it the file starts with the UTF-8 byte-order mark.
    void SetUseUnicode(bool useUnicode) { FUseUnicode = useUnicode; }

    // The report's lines, without the byte-order mark.
    std::vector<std::string> Lines() const;
    // Writes the file, replacing it; raises "Unable to save file <name> ."
    // with the cause on the next line.
    void CreateCSVReport(const std::string &fileName) const;

private:
    void AddHead(std::vector<std::string> &lines) const;
    void AddSummary(std::vector<std::string> &lines) const;
    void AddAlarms(std::vector<std::string> &lines) const;
    void AddStringSummaries(std::vector<std::string> &lines) const;
    void AddMonoblockDetails(std::vector<std::string> &lines, int stringNumber) const;
    void AddMonoblockChanges(std::vector<std::string> &lines, int stringNumber) const;
    std::string Temperature(double value, bool withUnit) const;

    std::vector<int> FMBStrings;
    TMBAlarms FMBAlarms;
    TMBAlarmDeltas FMBAlarmDeltas;
    TMBImpedances FMBImpedances;
    TMBImpedanceDeltas FMBImpedanceDeltas;
    TStringSummaries FStringSummaries;
    TStringSummaryDeltas FStringSummaryDeltas;
    TStringTemperatures FStringTemperatures;
    std::unique_ptr<TBatteryType> FBatteryInfo;
    TOrrindaleParameters FParams;
    int FPeriodAlarmCount = 0;
    int FTotalAlarmCount = 0;
    std::vector<std::string> FUserNote;
    bool FUseUnicode = false;
};

} // namespace reports
