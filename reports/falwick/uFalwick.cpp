/*
 * Produces one of three outputs for a report item: a generated pre-discharge block file, a file of
 * raw samples, or the printed discharge report. Generate picks one from the parameters, so
 * ParseParameters has to run first. For the printed report, GenerateReport loads the discharge
 * memory of one site, lets TFalwickCalculations fill the summaries, blocks and info held in local
 * objects, and hands these to PrintDischargeReport. Problems with loading or with the memory
 * travel as text in one error string, so a document can still come out. The two file outputs put
 * their path in FOutputFileName instead.
 */
#include "reports/falwick/uFalwick.h"

#include "KroShare/uKroLog.h"
#include "model/jobs/uReportItem.h"
#include "model/sites/uCvR3300.h"
#include "model/topology/uBatteryType.h"
#include "model/topology/uStringDetail.h"
#include "reports/falwick/uDischargeData.h"
#include "reports/falwick/uFalwickCalculations.h"
#include "reports/falwick/uFalwickDataModule.h"
#include "reports/falwick/uFalwickDataTypes.h"
#include "reports/falwick/uFalwickRawData.h"
#include "reports/falwick/uLithiumFalwickDataModule.h"
#include "reports/uSaveReportLines.h"
#include "reports/uConfigurationDetails.h"
#include "reports/uItemsCSV.h"
#include "reports/uReportUtils.h"
#include "server/engine/uVeltoServerEngine.h"

#include <filesystem>
#include <random>

using namespace kroshare;
using namespace model;
using namespace server;

namespace fs = std::filesystem;

namespace reports {

namespace {

constexpr const char *RawDataApplicationName = "Velto Raw Discharge Report";
// The monitor type and subtype of a lithium system.
constexpr int LithiumMonitorType = 2;
constexpr int LithiumMonitorSubType = 1;

// At least one string-voltage and one string-current series, and some
// string-voltage series with samples whose string has a current series with
// samples.
bool HasValidDischarge(const TDischargeData &data)
{
    if (data.StrVoltages().Count() == 0 || data.StrCurrents().Count() == 0)
        return false;
    // One such string is enough. With string 1 holding voltage but no current samples and string 2
    // holding both, the result is true, and string 1 is left to the error text of
    // CalculateStringData.
    for (const TSensorData *voltage : data.StrVoltages().Records()) {
        if (voltage->GetData().Count() == 0)
            continue;
        for (const TSensorData *current : data.StrCurrents().Records())
            if (current->GetStringIndex() == voltage->GetStringIndex() && current->GetData().Count() > 0)
                return true;
    }
    return false;
}

} // namespace

std::string DischargeMemoryProblem(const TDischargeData &data)
{
    // This check comes first so that the loop below is sure to meet a voltage series with samples.
    if (!HasValidDischarge(data))
        return "NO VALID DISCHARGE DATA AT REQUESTED TIME. INVALID REPORT!";
    // The memory's kind is that of the first string with samples.
    for (const TSensorData *voltage : data.StrVoltages().Records()) {
        if (voltage->GetData().Count() == 0)
            continue;
        const TDeviceInputDataHeader *header = voltage->GetDataHeader();
        // Without a header the mode is empty, matches neither letter, and the memory counts as one
        // that can be calculated.
        const std::string mode = header ? header->GetMode() : std::string();
        if (mode == "C")
            return "RECHARGE MEMORY SELECTED. INVALID REPORT!";
        if (mode == "F")
            return "FLOAT MEMORY SELECTED. INVALID REPORT!";
        // A mode of C or F on a later string has no effect once the first string with samples has
        // passed.
        break;
    }
    return {};
}

void WritePreDischargeTestFile(const std::string &file, int first, int last)
{
    std::mt19937 random{std::random_device{}()};
    // Both ends are included: draw(39) yields 0 to 39, and a draw of 25 makes the voltage 13.4 +
    // 0.25 = 13.65.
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
    // A value of -1 in either bound means that no block file is wanted. The test stands before the
    // raw-data flag, so if both are requested the block file is written and the raw data is not.
    if (FParameters.PreDataMBStart != -1 && FParameters.PreDataMBEnd != -1) {
        GeneratePreDischargeData();
        return;
    }
    if (FParameters.RawDataFormat) {
        BuildRawDataReport();
        return;
    }
    GenerateReport();
}

// Gathers in one value what the calculations need from the parameters, the report item and the
// data folder, so that TFalwickCalculations does not depend on those itself.
TFalwickCalculationOptions TFalwick::CalculationOptions() const
{
    TFalwickCalculationOptions options;
    options.Fahrenheit = FParameters.Fahrenheit;
    options.AmbTempMin = FParameters.Limits.AmbTempMin;
    options.AmbTempMax = FParameters.Limits.AmbTempMax;
    options.StrVoltageMin = FParameters.Limits.StrVoltageMin;
    options.StrCurrentMax = FParameters.Limits.StrCurrentMax;
    options.MBVoltageMin = FParameters.Limits.MBVoltageMin;
    options.MBTempMax = FParameters.Limits.MBTempMax;
    options.AutomaticDuration = FParameters.AutomaticDuration;
    options.CustomThreshold = FParameters.CustomThreshold;
    options.UseCustomThreshold = FParameters.UseCustomThreshold;
    options.ReportStart = FReportItem->GetStartTime();
    // Both bounds are counted in seconds from ReportStart and are used when AutomaticDuration is
    // off.
    options.DurationStart = FParameters.DurationStart;
    options.DurationEnd = FParameters.DurationEnd;
    options.UseReportingDuration = FParameters.UseReportingDuration;
    options.ReportingDuration = FParameters.ReportingDuration;
    options.PreDataFile = FParameters.PreDataFile;
    options.DataPath = FDataPath;
    return options;
}

void TFalwick::GenerateReport()
{
    const int site = FReportItem->GetR3300ID();
    // Written from several places: the catch below, the memory check, and the calculations, which
    // hold a reference and append their sentences to it.
    std::string errors;
    TFalwickInfo info;
    info.AutoScale = FParameters.AutoScale;
    info.UserLimitsEnabled = FParameters.UserLimitsEnabled;
    TConfigurationDetails configuration;
    TStringDetails strings;
    TStringDischargeSummaries summaries;
    TMonoblockPerformances blocks;
    TDischargeData data(FEngine->Services());
    data.SetR3300ID(site);
    data.SetStartTime(FReportItem->GetStartTime());

    // The span of each string is found and its series trimmed by the string
    // calculation, from the options.
    bool isLithium = false;
    bool gathered = false;
    try {
        const std::unique_ptr<TCvR3300> controller = FEngine->Sites().GetR3300(site);
        if (!controller)
            throw Exception("No R3300 found for R3300 ID " + std::to_string(site));
        // The layout is decided before the samples are loaded, so a failure in Execute still
        // prints a lithium site in the lithium layout. If the controller lookup itself fails, the
        // flag stays false and the lead-acid layout is used.
        isLithium = controller->GetMonitorType() == LithiumMonitorType &&
                    controller->GetMonitorSubType() == LithiumMonitorSubType;
        FEngine->DeviceInputs().GetStringDetails(site, strings);
        data.SetStringsToGet(FParameters.MBStrings);
        data.Execute();
        gathered = true;
    } catch (const std::exception &e) {
        errors = e.what();
    }
    // Must be set before CalculateStringData, which copies it into each string's summary.
    info.TempUnits = TemperatureSymbol(FParameters.Fahrenheit);
    const std::unique_ptr<TBatteryType> batteryType = FEngine->Catalogue().GetBatteryTypeForR3300(site);
    // The calculations keep references to these locals and write their results straight into them,
    // so the locals are declared first and outlive the object. The battery type may be null.
    TFalwickCalculations calculations(data, summaries, blocks, info, errors, configuration, batteryType.get(),
                                      CalculationOptions());
    calculations.CalculateInfoFirst(*FEngine, site);
    configuration.SetBatteryType(batteryType.get());
    if (batteryType) {
        info.BatteryCapacity = batteryType->GetCapStd();
        info.BatteryVoltage = batteryType->GetVm();
    } else {
        // The same marker that the calculations use for a value that is not set.
        info.BatteryCapacity = -1000000;
        info.BatteryVoltage = -1000000;
        KroLog("No battery type assigned to site R3300ID=" + std::to_string(site), kltError);
    }

    // After a failed load the message from the catch stays in errors, no calculation runs, and the
    // report prints with empty summaries and blocks.
    if (gathered) {
        const std::string problem = DischargeMemoryProblem(data);
        if (!problem.empty()) {
            errors = problem;
        } else {
            // The limits are replaced before any calculation, because CalculateStringData converts
            // the ambient limits in place and the block pass compares against the limits in the
            // headers.
            if (info.UserLimitsEnabled)
                calculations.OverrideLimits();
            // The order matters. This call creates the summaries and trims the series; the next
            // needs the longest duration over all strings; the block pass looks its summary up by
            // string number; the pre-discharge file is matched to existing blocks; and the
            // statistics average what all of these have left in the blocks.
            calculations.CalculateStringData();
            calculations.CalculateDischargeSummaryInformation();
            if (isLithium)
                calculations.CalculateLithiumModulePerformance();
            else
                calculations.CalculateMonoblockPerformance();
            calculations.ReadPreDischargeData();
            calculations.CalculateStringMBStats();
        }
    }
    // Runs after a failed load or a rejected memory too, since it needs nothing but the voltage
    // series that are there.
    calculations.CalculateInfoLast();

    PrintDischargeReport(isLithium, blocks, summaries, errors, strings, configuration, data, info);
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
        request.SiteName = FEngine->Sites().GetSitename(request.R3300ID);
        request.UserNote = FReportItem->GetUserNote();
        const std::string file = RawDataFileName(FOutputFileName);
        SaveReportLines(RawDataLines(FEngine->Services(), request), file);
        // Changed after the save has succeeded, so a failed run keeps the earlier output name.
        FOutputFileName = file;
    } catch (const std::exception &e) {
        LogToOSLog(RawDataApplicationName,
                   std::string("Error occurred during the building of the report. Error\"") + e.what() + "\"", true);
        throw;
    }
}

void TFalwick::PrintDischargeReport(bool isLithium, const TMonoblockPerformances &blocks,
                                    const TStringDischargeSummaries &summaries, const std::string &errors,
                                    const TStringDetails &strings, const TConfigurationDetails &configuration,
                                    TDischargeData &data, const TFalwickInfo &info)
{
    std::unique_ptr<TFalwickLayout> module;
    if (isLithium)
        module = std::make_unique<TdmLithiumFalwick>();
    else
        module = std::make_unique<TdmFalwick>();
    // A layout that fails on the results still prints its headers, the
    // note and the error text it has.
    try {
        // The setters share one try block: if one raises, those after it are skipped, while the
        // note, the fonts and the printing below still run.
        module->SetTemperatureType(FParameters.Fahrenheit ? ttFahrenheit : ttCelcius);
        module->SetLogoBitmap(FLogoBitmap);
        module->SetCompanyLogo(FCompanyLogo);
        module->SetData(blocks, summaries, errors, strings, configuration, data, info);
    } catch (const std::exception &e) {
        KroLog(std::string("[TFalwick.Generate]") + e.what(), kltError);
    }
    // The layout holds copies of what it shows: the samples need not stay
    // for the pages' memory as well.
    data.ReleaseSeries();
    module->SetUserNote(FReportItem->GetUserNote());
    // The document is laid out on first use, after the last setter: the
    // fonts go on it then.
    for (QCustomPlot *chart : module->Charts())
        SetChartFont(*chart);
    TReportDocument &document = module->ppFalwick();
    SetFont(document);
    PrintReport(document);
}

} // namespace reports
