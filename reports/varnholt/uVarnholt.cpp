/*
 * Gathers one row of discharge figures per string or per site and hands the rows to a CSV file or
 * a PDF. The parameters must be parsed first, since they choose the grouping and the output and
 * widen the period that the gathering reads. A standard exception while gathering is kept as a
 * text, and the output still runs with the rows made so far and that text. A failure to write the
 * CSV file goes on to the caller.
 */
#include "reports/varnholt/uVarnholt.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uIniFile.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroUtils.h"
#include "model/jobs/uReportItem.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/sites/uCvR3300.h"
#include "reports/falwick/uFalwickRawData.h"
#include "reports/uSaveReportLines.h"
#include "reports/uReportUtils.h"
#include "reports/varnholt/uVarnholtDataModule.h"
#include "reports/varnholt/uVarnholtSummaries.h"
#include "server/alarms/uDischargeSummary.h"
#include "server/engine/uVeltoServerEngine.h"

#include <QTime>

#include <iostream>

using namespace kroshare;
using namespace model;
using namespace server;

namespace reports {

namespace {

constexpr const char *Section = "Varnholt";

bool Flag(const TIniFile &parameters, const char *key)
{
    return BoolFromString(parameters.ReadString(Section, key, "0"), false);
}

std::string GeneratedText(TDateTime value)
{
    const TReportLocale &locale = ReportLocale();
    const TDateTimeParts p = DecodeDateTime(value);
    return ReportFormatDate(value, locale) + ' ' +
           locale.Locale.toString(QTime(p.Hour, p.Minute, p.Second), locale.LongTime).toStdString();
}

} // namespace

void TVarnholt::ParseParameters(const TIniFile &parameters)
{
    TReportGenerator::ParseParameters(parameters);
    FByString = Flag(parameters, "ByString");
    FRawDataFormat = Flag(parameters, "RawDataFormat");
    FIgnoreShortDischarges = Flag(parameters, "IgnoreShort");
    // The base has run by now, so this widens the period it left: 5 March 10:00 to 6 March 09:00
    // becomes the start of 5 March to the end of 6 March.
    FReportItem->SetStartTime(StartOfTheDay(FReportItem->GetStartTime()));
    FReportItem->SetEndTime(SetToEndOfDay(FReportItem->GetEndTime()));
}

void TVarnholt::Generate()
{
    GatherData();
    if (FRawDataFormat)
        OutputRawData();
    else
        OutputPDF();
}

void TVarnholt::GatherData()
{
    try {
        TCvR3300s controllers;
        FEngine->Sites().GetR3300s(controllers);
        for (int n = 0; n < controllers.Count(); ++n) {
            const TCvR3300 &controller = *controllers.GetItem(n);
            const int site = controller.GetR3300ID();
            TIntegerList strings;
            TIntegerList ranges;
            FEngine->DeviceInputs().GetStringsAndMonoblockForSite(site, strings, ranges);
            FEngine->DeviceInputs().GetStringDetails(site, strings, FStringDetails);
            std::cout << "System " << n << ' ' << controller.GetSiteName() << std::endl;
            // Lives for one controller. By string it is emptied after each row; by site it
            // collects the headers of all the site's strings, which ProcessSiteDischarges needs
            // together to find those that began within the same minute.
            TDeviceInputDataHeaders working;
            for (int i = 0; i < strings.Count(); ++i) {
                const int stringNumber = strings.Get(i);
                AddHeaders(site, stringNumber, working);
                if (!FByString)
                    continue;
                TDischargeSummaryData &row = *FRows.Add();
                row.SetSiteName(controller.GetSiteName());
                row.SetStringNumber(stringNumber);
                // Looked up by site as well as by number, because the same string number can occur
                // at several controllers.
                row.SetStringName(StringNameOf(FStringDetails, site, stringNumber));
                ProcessStringDischarges(row, working, FIgnoreShortDischarges);
                row.EndUpdate();
                // Without this the next string's row would count this string's discharges again.
                working.Clear();
            }
            if (!FByString) {
                TDischargeSummaryData &row = *FRows.Add();
                row.SetSiteName(controller.GetSiteName());
                // The string count is what each group of simultaneous discharges is measured
                // against when deciding whether the row has data missing.
                ProcessSiteDischarges(row, working, strings.Count(), FIgnoreShortDischarges);
                row.EndUpdate();
            }
        }
        FPeriodText = ReportPeriodText(FReportItem->GetStartTime(), FReportItem->GetEndTime(), "Month of ");
        FRows.SetSortFields("SiteName, StringNumber");
        FRows.Sort();
    } catch (const std::exception &e) {
        Log(std::string("Discharge summary report data gathering failed - ") + e.what(), ltError);
        FErrorText = e.what();
    }
}

void TVarnholt::AddHeaders(int r3300Id, int stringNumber, TDeviceInputDataHeaders &working)
{
    TDeviceInputDataHeaders summaries;
    GetStringDischargeSummaries(*FEngine, r3300Id, stringNumber, FReportItem->GetStartTime(),
                                FReportItem->GetEndTime(), summaries, true);
    // Takes the first item again and again as the list shrinks, so each header is handed over to
    // the working list and none is left behind.
    while (summaries.Count() > 0)
        working.InsertItem(summaries.Extract(summaries.GetItem(0)));
}

void TVarnholt::OutputRawData()
{
    try {
        TVarnholtCSVHead head;
        head.PeriodText = FPeriodText;
        head.GeneratedText = GeneratedText(FReportItem->GetGeneratedTime());
        head.ErrorText = FErrorText;
        head.ByString = FByString;
        const std::string file = RawDataFileName(FOutputFileName);
        SaveReportLines(VarnholtCSVLines(head, FRows), file);
        // Set only once the file is written, so a failure leaves the former output name in place.
        FOutputFileName = file;
    } catch (const std::exception &e) {
        // Logged as ever, then raised: a report without its file is no
        // generated report.
        Log(std::string("Exception when generating disharge summary report CSV file - ") + e.what(), ltError);
        throw;
    }
}

void TVarnholt::OutputPDF()
{
    // Has to outlive PrintReport: the module owns the document, and the table's callbacks read the
    // module's rows.
    TdmVarnholt module;
    try {
        module.SetLogoBitmap(FLogoBitmap);
        module.SetCompanyLogo(FCompanyLogo);
        module.SetData(FRows, FPeriodText, FIgnoreShortDischarges, FReportItem->GetGeneratedTime(), FErrorText);
        module.SetUserNote(NoteLines(FReportItem->GetUserNote()));
        module.SetByString(FByString);
    } catch (const std::exception &e) {
        // What was set still prints.
        Log(std::string("Exception when filling the discharge summary report - ") + e.what(), ltError);
    }
    // Taken after the last setter, since a setter discards the built document and would leave this
    // reference dangling.
    TReportDocument &document = module.Report();
    SetFont(document);
    PrintReport(document);
}

} // namespace reports
