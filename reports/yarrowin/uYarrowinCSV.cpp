/*
 * Turns the controllers, log lines, parameters and notes given through the setters into CSV rows
 * and saves them. Lines composes the whole text in memory and CreateCSVReport passes it to the
 * saver, so the setters have to be called first. All controllers share one log list, from which
 * ControllerLogs picks and sorts the lines of each.
 */
#include "reports/yarrowin/uYarrowinCSV.h"

#include "KroShare/uIntegerList.h"
#include "model/measurements/uReadingStatusPermanentLog.h"
#include "model/sites/uCvR3300.h"
#include "reports/uSaveReportLines.h"
#include "reports/uCSVParser.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "server/engine/uVeltoServerEngine.h"

using namespace kroshare;
using namespace model;
using namespace server;

namespace reports {

// The comma goes in only once there is text, so {1,2,3} gives "1,2,3" and an empty list gives
// empty text, which StringsText relies on.
std::string CommaSeparated(const std::vector<int> &numbers)
{
    std::string text;
    for (const int number : numbers)
        text += (text.empty() ? "" : ",") + std::to_string(number);
    return text;
}

TYarrowinCSV::TYarrowinCSV(const TServerServices &services, const TReportLocale &locale)
    : FLocale(locale), FEngine(std::make_unique<TVeltoServerEngine>(services)),
      FControllers(std::make_unique<TCvR3300s>()), FLogs(std::make_unique<TReadingStatusPermanentLogs>())
{
}

TYarrowinCSV::~TYarrowinCSV() = default;

void TYarrowinCSV::SetR3300s(const TCvR3300s &controllers)
{
    FControllers->Assign(controllers);
}

void TYarrowinCSV::SetMBStrings(const std::vector<int> &stringNumbers)
{
    FStringNumbers = stringNumbers;
}

void TYarrowinCSV::SetReadingStatusPermanentLogs(const TReadingStatusPermanentLogs &logs)
{
    FLogs->Assign(logs);
}

void TYarrowinCSV::SetParams(const TYarrowinParameters &parameters)
{
    FParameters = parameters;
}

void TYarrowinCSV::SetUserNote(const std::vector<std::string> &lines)
{
    FUserNote = lines;
}

std::vector<std::string> TYarrowinCSV::Lines()
{
    const std::string blank = StringArrayToCSV({""});
    const bool many = FControllers->Count() > 1;
    // ByString leaves the date out of the sort: within a string, lines go by block number and then
    // reading type. The PDF uses ByStringAndDate for the same option, so the two can list lines
    // differently.
    const TLogOrder order = FParameters.SortOption == 1 ? TLogOrder::ByString : TLogOrder::ByDate;
    std::vector<std::string> lines = {StringArrayToCSV({"Dashboard Log Report"})};
    for (int c = 0; c < FControllers->Count(); ++c) {
        const TCvR3300 &controller = *FControllers->GetItem(c);
        if (c > 0)
            lines.insert(lines.end(), {blank, blank});
        // The pointers lead into FLogs, which must not change while they are in use.
        const auto logs = ControllerLogs(*FLogs, controller.GetR3300ID(), order);
        TIntegerList own;
        FEngine->DeviceInputs().GetNumOfStrings(controller.GetR3300ID(), own);
        // A lone controller shows the chosen strings, such as "1,3 of 4"; with several, each shows
        // all strings of its own.
        std::vector<int> strings = FStringNumbers;
        if (many) {
            strings.clear();
            for (int i = 0; i < own.Count(); ++i)
                strings.push_back(own.Get(i));
        }
        lines.push_back(blank);
        lines.push_back(StringArrayToCSV({"System: ", controller.GetSiteName()}));
        lines.push_back(StringArrayToCSV({"Period:", PeriodText(FParameters.Start, FParameters.End, FLocale)}));
        lines.push_back(StringArrayToCSV({"Strings:", StringsText(CommaSeparated(strings), own.Count())}));
        // Skips just the table: the head is already written, and the next controller and the notes
        // still follow.
        if (logs.empty())
            continue;
        lines.insert(lines.end(), {blank, blank});
        lines.push_back(
            StringArrayToCSV({"String", "State", "MB Number", "Reading Type", "Value", "Limits", "Log Date"}));
        for (const TReadingStatusPermanentLog *log : logs) {
            const auto type = static_cast<TMeasurementType>(log->GetReadingType());
            // Block number 0 prints as "--", and the state goes out as stored, whereas the PDF
            // blanks states it doesn't know.
            lines.push_back(StringArrayToCSV(
                {std::to_string(log->GetStringNumber()), log->GetStringState(),
                 log->GetMBNumber() == 0 ? "--" : std::to_string(log->GetMBNumber()),
                 MeasTypeToMeasName(log->GetReadingType()), FloatToString(type, log->GetReadingValue()),
                 FormatLimitsIntoOneColumn(type, log->GetLowLimit(), log->GetHighLimit()),
                 LogDateText(log->GetLogDate(), FLocale)}));
        }
    }
    if (!FUserNote.empty()) {
        lines.insert(lines.end(), {blank, blank, StringArrayToCSV({"User Notes:"})});
        for (const std::string &line : FUserNote)
            lines.push_back(StringArrayToCSV({line}));
    }
    lines.push_back(blank);
    return lines;
}

void TYarrowinCSV::CreateCSVReport(const std::string &fileName)
{
    SaveReportLines(Lines(), fileName);
}

} // namespace reports
