/*
 * Gathers the discharges of a site's strings, rates each one's depth against the battery type,
 * sums them per string and outputs the result as PDF or CSV. ParseParameters has to run before
 * Generate, since it sets the options and widens the period that the gathering reads. Generate
 * fills the member lists and texts, which the two output methods then only pass on. An exception
 * while gathering becomes a text in the report, whereas one while writing the CSV reaches the
 * caller. DepthOfDischarge and SummariseByString use no generator state and work on their
 * arguments alone.
 */
#include "reports/quessary/uQuessary.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroUtils.h"
#include "model/inputs/uMeasurementBasics.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDischargeSummaryHeader.h"
#include "model/sites/uSiteInfo.h"
#include "reports/falwick/uFalwickRawData.h"
#include "reports/quessary/uQuessaryCSV.h"
#include "reports/quessary/uQuessaryDataModule.h"
#include "reports/uSaveReportLines.h"
#include "server/alarms/uDischargeSummary.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "server/engine/uVeltoServerEngine.h"

#include <charconv>
#include <cmath>
#include <iostream>
#include <string_view>

using namespace kroshare;
using namespace model;
using namespace server;

namespace reports {

namespace {

constexpr const char *Section = "Quessary";
// Marks a value that cannot be told, because 0 is a real charge or depth. It is exact as float and
// int too, so the casts below keep it intact.
constexpr double NoValue = -1000000;

// A missing key reads as "0", and text that is no flag gives false.
bool ReadFlag(const TIniFile &parameters, std::string_view key)
{
    return BoolFromString(parameters.ReadString(Section, key, "0"), false);
}

// A number written with "."; anything else, or nothing, the default.
double ReadNumber(const TIniFile &parameters, std::string_view key, double defaultValue)
{
    const std::string text = parameters.ReadString(Section, key, "");
    double value = 0;
    const char *end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    // The whole text has to be used up: "1,5" stops at the comma after reading 1 and so gives the
    // default, not 1. The finite check is needed because from_chars also accepts "inf" and "nan".
    return error == std::errc() && at == end && std::isfinite(value) ? value : defaultValue;
}

std::string Fixed(double value, int decimals)
{
    return FloatToString(decimals, value);
}

} // namespace

double DepthOfDischarge(const TBatteryType *batteryType, double totalAh, double days)
{
    if (!batteryType || !IsMeasValid(totalAh))
        return NoValue;
    const double hours = days * 24;
    // The charge divided by the hours is the average current, so 50 Ah in one hour looks up the
    // capacity at 50 A. A span of 0 would divide by zero; -1 sends it on to the standard capacity
    // instead.
    const double capacity = hours == 0 ? -1 : BatteryCapacity(batteryType, totalAh / hours);
    // Both -1 and 0 mean that no capacity is known for this current, and 0 could not be divided
    // by.
    if (capacity != -1 && capacity != 0)
        return totalAh / capacity * 100;
    if (batteryType->GetCapStd() != 0)
        return totalAh / batteryType->GetCapStd() * 100;
    return NoValue;
}

void SummariseByString(TDischargeActivityDatas &rows, const TBatteryType *batteryType, double minDepth,
                       bool ignoreShort, const std::function<std::string(int)> &stringName,
                       TDischargeSummaryByStrings &summaries)
{
    // The loop starts a new summary whenever the string number changes, so the rows of a string
    // must be adjacent. This reorders the caller's list, and a caller who needs another order has
    // to sort again afterwards.
    rows.SetSortFields("StringNumber");
    rows.Sort();
    TDischargeSummaryByString *summary = nullptr;
    double depthSum = 0;
    double lifeUsed = 0;
    // Finishes the summary being filled. It does nothing before the first row, when there is none
    // yet.
    const auto close = [&] {
        if (!summary)
            return;
        const int cycles = summary->GetTotalCycles();
        // A string has no cycles when all its rows were ignored as short; its average depth is
        // then 0.
        const double average = cycles == 0 ? 0 : depthSum / cycles;
        summary->SetAverageDOD(static_cast<float>(average));
        summary->SetPercentRemaining(100 - lifeUsed);
        // The cycles are rated at the average depth, while the life used was added up discharge by
        // discharge. At 10 % average, 3000 rated cycles and no life used leave 3000. A rating of
        // -1 means there is none, and the marker is stored in place of a figure.
        const std::int32_t rated = BatteryCycles(batteryType, summary->GetAverageDOD());
        summary->SetCyclesRemaining(rated == -1 ? static_cast<int>(NoValue)
                                                : static_cast<int>(std::nearbyint(rated * (100 - lifeUsed) / 100)));
        summary->EndUpdate();
    };
    for (const TDischargeActivityData *row : rows.Records()) {
        // The summary is opened before the short rows are skipped, so a string with nothing but
        // short discharges still gets its line, with 0 cycles.
        if (!summary || summary->GetStringNumber() != row->GetStringNumber()) {
            close();
            summary = summaries.Add();
            summary->SetStringNumber(row->GetStringNumber());
            summary->SetStringName(stringName(row->GetStringNumber()));
            depthSum = 0;
            lifeUsed = 0;
        }
        const double hours = (row->GetEndTime() - row->GetStartTime()) * 24;
        // Written as a negation so that a span that is not a number is skipped as well.
        if (ignoreShort && !(hours > 0))
            continue;
        summary->SetTotalCycles(summary->GetTotalCycles() + 1);
        // The marker must stay out of the sums: a single -1000000 would swamp them.
        if (IsMeasValid(row->GetTotalAh()))
            summary->SetTotalAh(summary->GetTotalAh() + row->GetTotalAh());
        if (IsMeasValid(row->GetAveragePower()))
            summary->SetTotalkWh(summary->GetTotalkWh() + hours * row->GetAveragePower());
        const double depth = row->GetDepthOfDischarge();
        // A row without a usable depth adds nothing here but was counted as a cycle above, so it
        // lowers the average: depths of 50, invalid and 0 give 16.7.
        if (IsMeasValid(depth) && depth > 0) {
            depthSum += depth;
            if (depth >= minDepth) {
                const std::int32_t rated = BatteryCycles(batteryType, depth);
                // One discharge to a depth rated at 1000 cycles uses 100 / 1000 = 0.1 % of the
                // life. Without a rating (-1 or 0) it uses none, which also avoids the division by
                // zero.
                if (rated != -1 && rated != 0)
                    lifeUsed += 100.0 / rated;
            }
        }
        // Rounded to whole seconds first, because 60 seconds kept as a fraction of a day may come
        // back slightly above 60 and would then count as more than a minute.
        const auto seconds = std::llround((row->GetEndTime() - row->GetStartTime()) * 86400);
        if (seconds > 60)
            summary->SetGreaterThan1Min(summary->GetGreaterThan1Min() + 1);
    }
    // The last string is followed by no change of number, so it is closed here.
    close();
}

void TQuessary::ParseParameters(const TIniFile &parameters)
{
    TReportGenerator::ParseParameters(parameters);
    FRawDataFormat = ReadFlag(parameters, "RawDataFormat");
    // Any number other than 0 selects Fahrenheit.
    FTemperatureType = parameters.ReadInteger(Section, "Temperature type", 0) == 0 ? ttCelcius : ttFahrenheit;
    FMinDepthOfDischarge = ReadNumber(parameters, "MinDOD", 1);
    FIgnoreShortDischarges = ReadFlag(parameters, "IgnoreShort");
    // Done after the base has read its parameters, so that it is the final period that is widened
    // to whole days before the discharges are fetched.
    FReportItem->SetStartTime(StartOfTheDay(FReportItem->GetStartTime()));
    FReportItem->SetEndTime(SetToEndOfDay(FReportItem->GetEndTime()));
}

void TQuessary::Generate()
{
    // Has to come first, as SetBatteryTexts reads the battery type loaded in it. It does not throw
    // standard exceptions onwards, so the texts and the output follow even when gathering failed.
    GatherDischarges();
    FSiteName = FEngine->Sites().GetSitename(FReportItem->GetR3300ID());
    SetBatteryTexts();
    SetSiteTexts();
    if (FRawDataFormat)
        OutputRawData();
    else
        PrintPdf();
}

void TQuessary::GatherDischarges()
{
    try {
        const int site = FReportItem->GetR3300ID();
        // Loaded before the summaries are made, since GetStringName looks the names up in this
        // list.
        FEngine->DeviceInputs().GetStringDetails(site, FStringDetails);
        FBatType = FEngine->Catalogue().GetBatteryTypeForR3300(site);
        // FBatType keeps the ownership; the pointer is null when there is no battery type for the
        // site.
        FConfigurationDetails.SetBatteryType(FBatType.get());
        // The two arrays run in parallel, depths as keys and cycles as values, and go to the PDF
        // module. They stay empty without a battery type.
        if (FBatType)
            LoadArraysFromString(FLifetimeKeys, FLifetimeValues, FBatType->GetLifetimeCyclesTable());
        FindHeaders();
        // Before the summaries, or a discharge present twice would count as two cycles and use
        // life twice.
        RemoveDuplicates(FReportData, false);
        if (FReportData.IsEmpty())
            std::cout << "No data to report" << std::endl;
        FPeriodText = ReportPeriodText(FReportItem->GetStartTime(), FReportItem->GetEndTime(), "month of ");
        SummariseByString(FReportData, FBatType.get(), FMinDepthOfDischarge, FIgnoreShortDischarges,
                          [this](int number) { return GetStringName(number); }, FSummaryData);
        // The summaries left the rows in string order; the report lists them by start.
        FReportData.SortByStartMinuteAndString();
    } catch (const std::exception &e) {
        // Whatever was gathered before the failure stays in place and is output along with the
        // message. What came after it is missing: if FindHeaders throws, the period text and the
        // summaries are empty.
        FErrorText = e.what();
    }
}

void TQuessary::FindHeaders()
{
    FEngine->DeviceInputs().GetStringsAndMonoblockForSite(FReportItem->GetR3300ID(), FStringNumbers, FMonoblockNumbers);
    FConfigurationDetails.SetStringAndMonoblockNumbers(&FStringNumbers, &FMonoblockNumbers);
    for (int i = 0; i < FStringNumbers.Count(); ++i)
        AddStringDischarges(FStringNumbers.Get(i));
}

void TQuessary::AddStringDischarges(int stringNumber)
{
    TDeviceInputDataHeaders summaries;
    GetStringDischargeSummaries(*FEngine, FReportItem->GetR3300ID(), stringNumber, FReportItem->GetStartTime(),
                                FReportItem->GetEndTime(), summaries);
    for (int i = 0; i < summaries.Count(); ++i) {
        const auto &summary = static_cast<const TDischargeSummaryHeader &>(*summaries.GetItem(i));
        const double days = summary.GetEndTime() - summary.GetStartTime();
        // The same condition as in SummariseByString, applied here too so that a short discharge
        // is also absent from the listed rows.
        if (!(days > 0) && FIgnoreShortDischarges)
            continue;
        TDischargeActivityData &row = *FReportData.Add();
        // Copies the stored header first; the setters below then replace or add what is particular
        // to the report, so they must not move above it.
        row.Assign(summary);
        row.SetStringNumber(stringNumber);
        row.SetRemarks("");
        row.SetAlarm(summary.GetMBsBelowVLimit() != 0 || summary.GetMBsAboveTLimit() != 0);
        row.SetDepthOfDischarge(static_cast<float>(DepthOfDischarge(FBatType.get(), summary.GetTotalAh(), days)));
        std::string remark;
        // Keeps missing readings apart from a measured charge of exactly 0, which is a valid value
        // with a depth of its own.
        if (!IsMeasValid(summary.GetTotalAh()))
            remark = "No current readings.";
        else if (summary.GetTotalAh() == 0)
            remark = "No current discharged.";
        if (!remark.empty())
            row.SetRemarks(row.GetRemarks().empty() ? remark : row.GetRemarks() + ". " + remark);
        row.EndUpdate();
    }
}

void TQuessary::SetBatteryTexts()
{
    // The type is also null when gathering failed before it was loaded, so "Unknown" does not
    // prove that the site has none.
    if (!FBatType) {
        FBatteryText = "Unknown";
        FBlockVoltageText = "Unknown";
        return;
    }
    FBatteryText = FBatType->GetManufacturer() + " " + FBatType->GetModel() + "    Capacity " +
                   Fixed(FBatType->GetCapStd(), 0) + "Ah @ C10";
    // No battery has a nominal voltage of 0: that is one never entered.
    FBlockVoltageText = IsMeasValid(FBatType->GetVm()) && FBatType->GetVm() > 0 ? Fixed(FBatType->GetVm(), 1) + "V"
                                                                                  : "Unknown";
}

void TQuessary::SetSiteTexts()
{
    const std::unique_ptr<TSiteInfo> info = FEngine->Sites().GetSiteInfoForR3300(FReportItem->GetR3300ID());
    FConfigurationDetails.SetSiteInfo(info.get());
    // Without an installation date (0) the battery's age cannot be told
    // either: counted from day 0 it would be well over a century.
    if (!info || info->GetDateOfInstallation().Value == 0) {
        FInstallationDateText = "Unknown";
        FBatteryAgeText = "Unknown";
        return;
    }
    FInstallationDateText = ReportFormatDate(info->GetDateOfInstallation());
    // The date difference is in days, so the age the battery already had when installed is turned
    // from years into days: installed 100 days ago at an age of 2 gives 100 + 730 = 830 days.
    FBatteryAgeText = BatteryAgeAsText(Now() - info->GetDateOfInstallation() + info->GetBatteryAge() * 365.0);
}

std::string TQuessary::GetStringName(int stringNumber) const
{
    for (const TStringDetail *detail : FStringDetails.Records())
        if (detail->GetStringNumber() == stringNumber)
            return detail->GetStringName() + " (" + std::to_string(stringNumber) + ")";
    // Reached as well when the string details could not be loaded, so a summary has a name in any
    // case.
    return std::to_string(stringNumber);
}

void TQuessary::OutputRawData()
{
    try {
        TQuessaryCsvContent content;
        content.SiteName = FSiteName;
        content.PeriodText = FPeriodText;
        content.BatteryText = FBatteryText;
        content.BlockVoltageText = FBlockVoltageText;
        content.InstallationDateText = FInstallationDateText;
        content.BatteryAgeText = FBatteryAgeText;
        content.ErrorText = FErrorText;
        content.UserNote = FReportItem->GetUserNote();
        content.Generated = FReportItem->GetGeneratedTime();
        content.IgnoreShortDischarges = FIgnoreShortDischarges;
        content.TemperatureType = FTemperatureType;
        // The content only borrows the three lists. They are members and outlive it, and must not
        // change before the lines are made.
        content.Rows = &FReportData;
        content.Summaries = &FSummaryData;
        content.StringDetails = &FStringDetails;
        const std::string file = RawDataFileName(FOutputFileName);
        SaveReportLines(QuessaryCsvLines(content), file);
        // Set only after the file has been saved, so the output name never points to a CSV that
        // failed to be written.
        FOutputFileName = file;
    } catch (const std::exception &e) {
        // Logged as ever, and raised so that the item fails rather than
        // naming a file that was never written.
        KroLog(std::string("Exception when generating disharge activity report CSV file - ") + e.what(), kltError);
        throw;
    }
}

void TQuessary::PrintPdf()
{
    TdmQuessary module;
    try {
        module.SetLogoBitmap(FLogoBitmap);
        module.SetCompanyLogo(FCompanyLogo);
        module.SetData(FReportData, FSummaryData, FIgnoreShortDischarges, FLifetimeValues, FLifetimeKeys,
                       FReportItem->GetGeneratedTime(), FErrorText, FBatteryAgeText, FInstallationDateText,
                       FBlockVoltageText, FBatteryText, FSiteName, FPeriodText, FConfigurationDetails);
        module.SetTemperatureType(FTemperatureType);
        module.SetUserNote(NoteLines(FReportItem->GetUserNote()));
    } catch (const std::exception &e) {
        // Logged but not raised, unlike in OutputRawData: the document is still printed, with
        // whatever was set before the failure.
        KroLog(std::string("[TQuessary.Generate]") + e.what(), kltError);
    }
    // The document is laid out on first use, after the last setter: the
    // fonts go on it then.
    TReportDocument &document = module.Report();
    for (QCustomPlot *chart : module.Charts())
        SetChartFont(*chart);
    SetFont(document);
    PrintReport(document);
}

} // namespace reports
