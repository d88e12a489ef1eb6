/*
 * Gathers the daily summaries and discharges of one monoblock, stores the summaries in data files
 * and hands everything to TGradwynCSV, which writes the report. ParseParameters must run before
 * Generate: it fills FParameters and the two site flags, which decide in loading and saving alike
 * whether post temperatures and ohmic values take part. Generate fills the member inputs and lists
 * from one of three sources, saves them and then passes them to the CSV writer. Discharges come
 * from the database source alone, so a run on test data or data files has no discharge section.
 */
#include "reports/gradwyn/uGradwyn.h"
#include "reports/uReportUtils.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uKroLog.h"
#include "model/jobs/uReportItem.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDischargeSummaryHeader.h"
#include "model/sites/uCvR3300.h"
#include "model/topology/uBatteryType.h"
#include "model/topology/uStringDetail.h"
#include "reports/falwick/uFalwickRawData.h"
#include "reports/gradwyn/uGradwynCSV.h"
#include "reports/uItemsCSV.h"
#include "server/alarms/uDischargeSummary.h"
#include "server/engine/uVeltoServerEngine.h"

#include <chrono>
#include <iostream>
#include <memory>
#include <random>

using namespace kroshare;
using namespace model;
using namespace server;

namespace reports {

namespace {

constexpr const char *DataFilesApplicationName = "Gradwyn";
// This and the next three numbers are the input kinds that LoadFromDatabase passes with its
// summary queries.
constexpr int MonoblockVoltageType = 1;
constexpr int AmbientTemperatureType = 2;
constexpr int ImpedanceType = 5;
constexpr int PostTemperatureType = 7;
// Compared with the controller's monitor type, so this 2 is unrelated to the 2 of
// AmbientTemperatureType. Type and subtype must both match before the report counts as lithium.
constexpr int LithiumMonitorType = 2;
constexpr int LithiumMonitorSubType = 1;
constexpr float NoValue = -1000000.0F;

// The endl flushes, so a progress line is out before the work it announces begins.
void Console(const std::string &line)
{
    std::cout << line << std::endl;
}

// The input record as a one-item list of its class, and its summaries.
template <typename TList, typename TRecord>
void WriteInput(const TGradwyn &generator, const std::string &fixedPart, const TRecord &input)
{
    // TItemsCSV works on lists, so the single record is copied into a local one. The writer holds
    // the list's address, which has to stay valid until Write returns.
    TList list;
    TRecord &copy = *list.Add();
    copy.Assign(input);
    copy.EndUpdate();
    TItemsCSV writer;
    writer.SetFilename(generator.DataFileName(fixedPart));
    writer.SetItems(&list);
    writer.Write();
}

// All summary lists share one class, so the kind goes in front of the class name to keep their
// files apart: number 12 and kind "Ohmic" give "12OhmicTDeviceInputSummarys.csv". ReadSummaries
// has to use the same kind to find the file again.
void WriteSummaries(const TGradwyn &generator, const std::string &kind, TDeviceInputSummarys &summaries)
{
    TItemsCSV writer;
    writer.SetFilename(generator.DataFileName(kind + "TDeviceInputSummarys"));
    writer.SetItems(&summaries);
    writer.Write();
}

// Counterpart of WriteInput: the list class and the fixed part must be the pair used for writing.
template <typename TList, typename TRecord>
void ReadInput(const TGradwyn &generator, const std::string &fixedPart, TRecord &input)
{
    TList list;
    TItemsCSV reader;
    reader.SetFilename(generator.DataFileName(fixedPart));
    reader.SetItems(&list);
    reader.Read();
    // A list that stays empty leaves the input as it was; of several records the first one counts.
    if (!list.IsEmpty())
        input.Assign(*list.GetItem(0));
}

void ReadSummaries(const TGradwyn &generator, const std::string &kind, TDeviceInputSummarys &summaries)
{
    TItemsCSV reader;
    reader.SetFilename(generator.DataFileName(kind + "TDeviceInputSummarys"));
    reader.SetItems(&summaries);
    reader.Read();
}

// Random test data of one input: its limits, and a summary a day from the
// start while the day lies before the end.
class TTestData {
public:
    // The parameters are held by reference and must outlive this object. The clock seeds the
    // generator, so two runs give different data.
    TTestData(const TGradwynParameters &parameters)
        : FParameters(parameters),
          FRandom(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()))
    {
    }

    // Both ends are included: Whole(11, 12) gives 11 or 12. Each draw advances FRandom, which is
    // why the drawing methods are not const.
    int Whole(int from, int to) { return std::uniform_int_distribution<int>(from, to)(FRandom); }
    // The factor keeps the result below 1 even if the draw is rounded up to 1.0F, so whole part
    // plus fraction never reaches the next whole number.
    float Fraction() { return std::uniform_real_distribution<float>(0.0F, 1.0F)(FRandom) * 0.999F; }

    // The site key is a fixed 1, whatever controller the report item names; block and string are
    // those of the parameters.
    void Identify(TDeviceInput &input) const
    {
        input.SetR3300ID(1);
        input.SetMBNum(FParameters.MonoblockNumber);
        input.SetMBStringNum(FParameters.StringNumber);
    }

    template <typename TAverage>
    void Daily(TDeviceInputSummarys &summaries, TAverage average)
    {
        // Start is included and End is not: from 100.5 to 103.0 the days are 100.5, 101.5 and
        // 102.5. With Start at or after End nothing is added. The average is drawn anew for each
        // day.
        for (TDateTime day = FParameters.Start; day < FParameters.End; day = day + 1.0) {
            TDeviceInputSummary &summary = *summaries.Add();
            summary.SetInputTime(day);
            summary.SetAverage(average());
            summary.EndUpdate();
        }
    }

private:
    const TGradwynParameters &FParameters;
    std::mt19937 FRandom;
};

} // namespace

// FPath is joined without a separator, so it must already end with one. A report ID of 0 falls
// back to the report item's key; a later run that is to read the files must arrive at the same
// number.
std::string TGradwyn::DataFileName(const std::string &fixedPart) const
{
    const int number = FParameters.ReportID != 0 ? FParameters.ReportID : FReportItemID;
    return FPath + std::to_string(number) + fixedPart + ".csv";
}

void TGradwyn::ParseParameters(const TIniFile &parameters)
{
    TReportGenerator::ParseParameters(parameters);
    // This assignment replaces the whole struct, so the period has to be set after it. SiteName
    // stays empty until Generate fills it.
    FParameters = ReadGradwynParameters(parameters);
    FParameters.Start = FReportItem->GetStartTime();
    FParameters.End = FReportItem->GetEndTime();
    const int site = FReportItem->GetR3300ID();
    FSiteImpedance = FEngine->DeviceInputs().GetSiteImpedance(site);
    FSitePostTemperature = FEngine->DeviceInputs().GetSitePostTemperature(site);
    Console("String:" + std::to_string(FParameters.StringNumber) + " Block:" +
            std::to_string(FParameters.MonoblockNumber));
}

void TGradwyn::Generate()
{
    // Checked first, so that a request for another format loads and writes nothing.
    RequireFormat({"csv"});
    // Any other number loads nothing, and the report then has its head and notes but no summary or
    // discharge sections.
    switch (FParameters.DataSource) {
    case 0:
        LoadTestData();
        break;
    case 1:
        LoadFromDataFiles();
        break;
    case 2:
        LoadFromDatabase();
        break;
    default:
        break;
    }
    // Runs after each source, so files that were just read are written again from the loaded
    // records.
    SaveDataFiles();

    const int site = FReportItem->GetR3300ID();
    FParameters.SiteName = FEngine->Sites().GetSitename(site);
    const std::unique_ptr<TBatteryType> batteryType = FEngine->Catalogue().GetBatteryTypeForR3300(site);
    TStringDetails details;
    FEngine->DeviceInputs().GetStringDetails(site, details);
    const std::unique_ptr<TCvR3300> controller = FEngine->Sites().GetR3300(site);
    // The controller may be null, so it is tested before its types are read; without one the
    // report is treated as not lithium.
    const bool lithium = controller && controller->GetMonitorType() == LithiumMonitorType &&
                         controller->GetMonitorSubType() == LithiumMonitorSubType;

    // The inputs and lists must be complete by now, because the setters copy them and later
    // changes would not reach the report. The same holds for SiteName, which is set above before
    // SetParameters.
    TGradwynCSV csv(lithium);
    csv.SetVoltageSummaries(FVoltageSummaries);
    csv.SetStringTemperatureSummaries(FStringTemperatureSummaries);
    csv.SetPostTemperatureSummaries(FPostTemperatureSummaries);
    csv.SetOhmicSummaries(FOhmicSummaries);
    csv.SetVoltageInput(*FVoltageInput);
    csv.SetAmbientTemperatureInput(*FAmbientInput);
    csv.SetPostTemperatureInput(*FPostTemperatureInput);
    csv.SetImpedanceInput(*FImpedanceInput);
    // May be null when the site has no battery type; the setter accepts that.
    csv.SetBatteryType(batteryType.get());
    csv.SetParameters(FParameters);
    csv.SetStringDetails(details);
    csv.SetUserNotes(NoteLines(FReportItem->GetUserNote()));
    csv.SetDischarges(FDischarges);
    csv.CreateCSVReport(FOutputFileName);
}

void TGradwyn::LoadFromDatabase()
{
    const int site = FReportItem->GetR3300ID();
    const int string = FParameters.StringNumber;
    const int block = FParameters.MonoblockNumber;
    const TDateTime from = FParameters.Start;
    const TDateTime to = FParameters.End;
    FEngine->Statistics().GetSingleMBSummarysForDateRange(site, string, block, from, to, MonoblockVoltageType,
                                                          *FVoltageInput, FVoltageSummaries);
    // Without such inputs at the site the list stays empty, and the CSV leaves the section out.
    if (FSitePostTemperature)
        FEngine->Statistics().GetSingleMBSummarysForDateRange(site, string, block, from, to, PostTemperatureType,
                                                              *FPostTemperatureInput, FPostTemperatureSummaries);
    // The ambient input gets its site, block and string before the query; the other inputs are
    // passed without this step.
    FAmbientInput->SetR3300ID(site);
    FAmbientInput->SetMBNum(block);
    FAmbientInput->SetMBStringNum(string);
    FEngine->Statistics().GetSingleMBSummarysForDateRange(site, string, block, from, to, AmbientTemperatureType,
                                                          *FAmbientInput, FStringTemperatureSummaries);
    if (FSiteImpedance)
        FEngine->Statistics().GetSingleMBSummarysForDateRange(site, string, block, from, to, ImpedanceType,
                                                              *FImpedanceInput, FOhmicSummaries);
    FindDischarges();
}

void TGradwyn::FindDischarges()
{
    TIntegerList strings;
    TIntegerList ranges;
    FEngine->DeviceInputs().GetStringsAndMonoblockForSite(FReportItem->GetR3300ID(), strings, ranges);
    for (int i = 0; i < strings.Count(); ++i) {
        // Ranges holds two entries for each string, first and last block, at 2 * i and 2 * i + 1.
        // With ranges 1, 40, 41, 80 the second string has blocks 41 to 80. A list that is too
        // short ends the loop before an index past its end is used: two strings with three entries
        // handle the first string only.
        if (2 * i + 1 >= ranges.Count())
            break;
        AddStringDischarges(strings.Get(i), ranges.Get(2 * i), ranges.Get(2 * i + 1));
    }
}

// Appends to FDischarges string by string, so the list is not in time order across strings;
// TGradwynCSV sorts its copy.
void TGradwyn::AddStringDischarges(int stringNumber, int firstBlock, int lastBlock)
{
    const int site = FReportItem->GetR3300ID();
    TDeviceInputDataHeaders summaries;
    GetStringDischargeSummaries(*FEngine, site, stringNumber, FParameters.Start, FParameters.End, summaries);
    for (int i = 0; i < summaries.Count(); ++i) {
        // The cast is unchecked and relies on GetStringDischargeSummaries filling the list with
        // discharge summary headers only.
        const auto *summary = static_cast<const TDischargeSummaryHeader *>(summaries.GetItem(i));
        TMBDischargeSummary &discharge = *FDischarges.Add();
        discharge.SetTime(summary->GetStartTime());
        // Dates count in days, so a discharge from 10:00 to 11:30 has the duration 0.0625.
        discharge.SetDuration(TDateTime(summary->GetEndTime() - summary->GetStartTime()));
        discharge.SetAh(summary->GetTotalAh());
        discharge.SetAvgEndVoltage(StringAverageEndVoltage(summary->GetEndStringVoltage(), firstBlock, lastBlock));
        // Asks for the block the report is about, not for one of stringNumber, so a discharge of
        // any string is shown with the selected block's voltage at that time.
        discharge.SetEndVoltage(
            FEngine->Statistics().GetMBDischargeEndVoltage(site, FParameters.StringNumber, FParameters.MonoblockNumber,
                                                           summary->GetStartTime(), summary->GetEndTime()));
        discharge.EndUpdate();
    }
}

void TGradwyn::SaveDataFiles()
{
    // The data files are a by-product, so an exception must not cost the user the report. The
    // first one skips the files that remain.
    try {
        WriteInput<TDeviceInputMonoblockVoltages>(*this, "TDeviceInputMonoblockVoltages", *FVoltageInput);
        WriteSummaries(*this, "Voltage", FVoltageSummaries);
        WriteInput<TDeviceInputAmbientTemperatures>(*this, "TDeviceInputAmbientTemperatures", *FAmbientInput);
        WriteSummaries(*this, "AmbientTemperature", FStringTemperatureSummaries);
        if (FSiteImpedance) {
            WriteInput<TDeviceInputImpedances>(*this, "TDeviceInputImpedances", *FImpedanceInput);
            WriteSummaries(*this, "Ohmic", FOhmicSummaries);
        }
        if (FSitePostTemperature) {
            WriteInput<TDeviceInputMBPostTemps>(*this, "TDeviceInputMBPostTemps", *FPostTemperatureInput);
            WriteSummaries(*this, "PostTemp", FPostTemperatureSummaries);
        }
    } catch (const std::exception &e) {
        LogToOSLog(DataFilesApplicationName, std::string("Error when saving csv files. Exception=") + e.what(), true);
    }
}

// Mirrors SaveDataFiles with the same names and flags; a change to one needs the same change in
// the other. Nothing is caught here, so an exception while reading ends Generate before the report
// is written.
void TGradwyn::LoadFromDataFiles()
{
    ReadInput<TDeviceInputMonoblockVoltages>(*this, "TDeviceInputMonoblockVoltages", *FVoltageInput);
    ReadSummaries(*this, "Voltage", FVoltageSummaries);
    ReadInput<TDeviceInputAmbientTemperatures>(*this, "TDeviceInputAmbientTemperatures", *FAmbientInput);
    ReadSummaries(*this, "AmbientTemperature", FStringTemperatureSummaries);
    if (FSiteImpedance) {
        ReadInput<TDeviceInputImpedances>(*this, "TDeviceInputImpedances", *FImpedanceInput);
        ReadSummaries(*this, "Ohmic", FOhmicSummaries);
    }
    if (FSitePostTemperature) {
        ReadInput<TDeviceInputMBPostTemps>(*this, "TDeviceInputMBPostTemps", *FPostTemperatureInput);
        ReadSummaries(*this, "PostTemp", FPostTemperatureSummaries);
    }
}

void TGradwyn::LoadTestData()
{
    TTestData data(FParameters);
    Console("Generating Voltage Data ");
    data.Identify(*FVoltageInput);
    FVoltageInput->SetFloatLimitHigh(static_cast<float>(data.Whole(14, 15)));
    FVoltageInput->SetFloatLimitLow(static_cast<float>(data.Whole(11, 12)));
    // Readings run from 10 to just under 15 against a low limit of 11 or 12 and a high one of 14
    // or 15, so some can fall outside the limits.
    data.Daily(FVoltageSummaries, [&] { return 10.0F + static_cast<float>(data.Whole(0, 4)) + data.Fraction(); });
    if (FSitePostTemperature) {
        Console("Post Temperature Data ");
        data.Identify(*FPostTemperatureInput);
        FPostTemperatureInput->SetFloatLimitHigh(static_cast<float>(data.Whole(24, 25)));
        FPostTemperatureInput->SetFloatLimitLow(static_cast<float>(data.Whole(19, 20)));
        data.Daily(FPostTemperatureSummaries,
                   [&] { return 18.0F + static_cast<float>(data.Whole(0, 3)) + data.Fraction(); });
    }
    if (FSiteImpedance) {
        Console("Ohmic Value Data ");
        data.Identify(*FImpedanceInput);
        const int percent = data.Whole(20, 30);
        FImpedanceInput->SetBaseline(2000.0F);
        FImpedanceInput->SetLimitPercent(percent);
        // The limit lies the drawn percentage above the baseline: 20 gives 1.2 * 2000 = 2400, and
        // 30 gives 2600.
        FImpedanceInput->SetLimit(static_cast<float>((1.0 + percent / 100.0) * 2000.0));
        // The two draws add up to at most 298, so readings lie between 1900 and 2198 and stay
        // below even the lowest limit of 2400.
        data.Daily(FOhmicSummaries,
                   [&] { return 1900.0F + static_cast<float>(data.Whole(0, 199)) + static_cast<float>(data.Whole(0, 99)); });
    }
    Console("String Temperature Data ");
    data.Identify(*FAmbientInput);
    FAmbientInput->SetFloatLimitHigh(static_cast<float>(data.Whole(24, 25)));
    FAmbientInput->SetFloatLimitLow(static_cast<float>(data.Whole(19, 20)));
    // From 19 to just under 23: a reading can fall below a low limit of 20 but does not reach the
    // high limit.
    data.Daily(FStringTemperatureSummaries,
               [&] { return 19.0F + static_cast<float>(data.Whole(0, 3)) + data.Fraction(); });
}

} // namespace reports
