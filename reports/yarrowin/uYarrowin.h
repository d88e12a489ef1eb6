#pragma once

#include "reports/uReportGenerator.h"
#include "reports/yarrowin/uYarrowinLogs.h"

#include <memory>
#include <string>
#include <vector>

namespace model {
class TCvR3300s;
class TReadingStatusPermanentLogs;
} // namespace model

namespace reports {

// The dashboard log report program's generator (report type 5): the
// reading-status permanent log lines of one controller or of all (-2), of
// the chosen strings and reading types in the period, as a PDF or a CSV
// file. The gathered lines are also written to a data file beside the
// parameter file, from which a later run can read them (Datasource 1).
// Single-threaded, as its base.
class TYarrowin : public TReportGenerator {
public:
    TYarrowin();
    ~TYarrowin() override;

    // The data file of the report: the parameter file's folder, the number
    // ("Report ID", or the report item's key when 0) and the list's name.
    std::string DataFileName() const;

protected:
    // Section "Yarrowin": MBStrings, Datasource (or DataSource), ReadingType,
    // Temperature type, Sort option, Report ID.
    void ParseParameters(const TIniFile &parameters) override;
    TReportType GetReportType() const override { return rtYarrowin; }
    void Generate() override;

private:
    void LoadControllers();
    void LoadLogs();
    void SaveDataFile();
    std::vector<std::string> UserNoteLines() const;

    std::unique_ptr<model::TCvR3300s> FR3300s;
    std::vector<int> FStringNumbers;
    std::vector<int> FReadingTypes;
    std::unique_ptr<model::TReadingStatusPermanentLogs> FLogs;
    TYarrowinParameters FParameters;
    int FReportID = 0;
};

} // namespace reports
