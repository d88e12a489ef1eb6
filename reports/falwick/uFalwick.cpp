#include "reports/falwick/uFalwick.h"

#include "KroShare/uKroLog.h"
#include "model/jobs/uReportItem.h"
#include "reports/falwick/uFalwickDataTypes.h"
#include "reports/falwick/uFalwickRawData.h"
#include "reports/sellomar/uSiteLogReport.h"
#include "reports/uItemsCSV.h"
#include "server/engine/uVeltoServerEngine.h"

#include <filesystem>
#include <random>

namespace fs = std::filesystem;

namespace reports {

namespace {

constexpr const char *RawDataApplicationName = "Velto Raw Discharge Report";

} // namespace

std::string PreDischargeFilePath(const std::string &dataPath, const std::string &name)
{
    const std::size_t slash = name.find_last_of("/\\");
    const std::string part = slash == std::string::npos ? name : name.substr(slash + 1);
    if (part.empty() || part == "." || part == "..")
        throw EPreDischargeFile("The pre-discharge data file \"" + name + "\" names no file");
    return (fs::path(dataPath) / part).string();
}

void WritePreDischargeTestFile(const std::string &file, int first, int last)
{
    std::mt19937 random{std::random_device{}()};
    const auto draw = [&](int high) { return std::uniform_int_distribution<int>(0, high)(random); };
    TPreDischargeMonoblockDatas rows;
    for (int block = first; block <= last; ++block) {
        TPreDischargeMonoblockData &row = *rows.Add();
        row.SetMonoblock(block);
        row.SetVoltage(13.4 + draw(39) / 100.0);
        row.SetTemp(20 + draw(99) / 10.0);
        row.SetImpedance(2000 + draw(999));
    }
    TItemsCSV csv;
    csv.SetItems(&rows);
    csv.SetFilename(file);
    csv.Write();
}

void TFalwick::ParseParameters(const TIniFile &parameters)
{
    TReportGenerator::ParseParameters(parameters);
    FParameters = ReadFalwickParameters(parameters);
}

void TFalwick::Generate()
{
    if (FParameters.PreDataMBStart != -1 && FParameters.PreDataMBEnd != -1) {
        GeneratePreDischargeData();
        return;
    }
    if (FParameters.RawDataFormat) {
        BuildRawDataReport();
        return;
    }
    throw Exception("The discharge report is not built yet");
}

void TFalwick::GeneratePreDischargeData()
{
    const std::string file = PreDischargeFilePath(FDataPath, FParameters.PreDataFile);
    WritePreDischargeTestFile(file, FParameters.PreDataMBStart, FParameters.PreDataMBEnd);
    // The block file is what this run makes: the item names it.
    FOutputFileName = file;
}

void TFalwick::BuildRawDataReport()
{
    try {
        TRawDataRequest request;
        request.R3300ID = FReportItem->GetR3300ID();
        request.StartTime = FReportItem->GetStartTime();
        request.MBStrings = FParameters.MBStrings;
        request.Fahrenheit = FParameters.Fahrenheit;
        request.SiteName = FEngine->GetSitename(request.R3300ID);
        request.UserNote = FReportItem->GetUserNote();
        const std::string file = RawDataFileName(FOutputFileName);
        SaveReportLines(RawDataLines(request), file);
        FOutputFileName = file;
    } catch (const std::exception &e) {
        LogToOSLog(RawDataApplicationName,
                   std::string("Error occurred during the building of the report. Error\"") + e.what() + "\"", true);
        throw;
    }
}

} // namespace reports
