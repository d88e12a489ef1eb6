/*
 * Turns a report item into the lines of a CSV text. One short-lived object loads the controllers,
 * gathers their site logs for the period into a single sorted list, and then appends one section
 * after another to a shared list of lines. Whether there is one controller or several decides the
 * order of the sections, which battery types are loaded and whether the user's note is added.
 * Title and column lines go through StringArrayToCSV and end with a comma, while data rows are put
 * together by Quoted and Row and do not.
 */
#include "reports/sellomar/uSiteLogReport.h"

#include "model/jobs/uReportItem.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uFailureType.h"
#include "model/sites/uSiteInfo.h"
#include "model/sites/uSiteLog.h"
#include "model/topology/uBatteryType.h"
#include "reports/uCSVParser.h"
#include "reports/uReportUtils.h"
#include "model/rules/uItemUtils.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "server/engine/uVeltoServerEngine.h"

#include <map>
#include <memory>
#include <set>

using namespace model;
using namespace server;

namespace reports {

namespace {

// A cell that carries text: in quotes, its own quotes doubled, so that a
// comma, a quote or a line break stays inside the cell.
std::string Quoted(std::string_view value)
{
    // For example, PL "3000" becomes "PL ""3000""", and an empty value becomes a pair of quotes.
    std::string cell = "\"";
    for (const char c : value) {
        if (c == '"')
            cell += '"';
        cell += c;
    }
    cell += '"';
    return cell;
}

// Joins the cells as they are, so text has to be passed through Quoted first. No comma follows the
// last cell.
std::string Row(const std::vector<std::string> &cells)
{
    std::string row;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0)
            row += ',';
        row += cells[i];
    }
    return row;
}

std::string IntegerText(int value)
{
    return ReportFormatInteger(value, 0);
}

// The comment on one row: line breaks become blanks and quotes apostrophes.
std::string OneLineComment(std::string comment)
{
    // Characters are replaced one for one and the length stays the same: a CR LF becomes two
    // blanks.
    for (char &c : comment)
        if (c == '\r' || c == '\n')
            c = ' ';
        else if (c == '"')
            c = '\'';
    return comment;
}

// What the report gathers for its item, and the sections it writes from it.
class TSiteLogReport {
public:
    // The engine must outlive the object.
    TSiteLogReport(TVeltoServerEngine &engine, const TReportItem &item, const TReportLocale &locale)
        : FEngine(engine), FItem(item), FLocale(locale)
    {
    }

    // Good for one call per object: the lists are filled as it runs and the finished lines are
    // moved out at the end.
    std::vector<std::string> Lines()
    {
        // Comes first because it throws when there is nothing to report, and the head needs a
        // controller to name.
        LoadControllers();
        // Goes by the number found, not by what was asked: a report of all systems with a single
        // controller stored is laid out as that controller's own report, notes included.
        const bool many = FControllers.Count() >= 2;
        Head(many);
        // The logs of all the controllers gather in one list, controller by controller, so they
        // are in time order only after the sort below.
        for (const TCvR3300 *controller : FControllers.Records())
            FEngine.Catalogue().GetSiteLogs(controller->GetR3300ID(), FSiteLogs, FItem.GetStartTime(),
                                            FItem.GetEndTime());
        // The key decides between logs of the same time, which keeps their order the same from run
        // to run.
        FSiteLogs.SetSortFields("Timestamp,SiteLogID");
        FSiteLogs.Sort();
        FEngine.Catalogue().GetSiteLogFailureTypes(FFailureTypes);
        if (many) {
            // With several controllers every battery type is loaded, whether a log names it or
            // not.
            FEngine.Catalogue().GetBatteryTypes(FBatteryTypes);
            SiteLogSection();
            SiteInformationSection();
            BatteryTypesSection();
        } else {
            // Must come after the logs are loaded and before the site information, which looks up
            // its battery type among those loaded here. A type set for the site but named by no
            // log in the period is therefore not found, and its three cells stay empty.
            LoadBatteryTypesOfSiteLogs();
            SiteInformationSection();
            BatteryTypesSection();
            SiteLogSection();
            UserNotes();
        }
        // FLines is a member, so without the move the return would copy it.
        return std::move(FLines);
    }

private:
    // On return FControllers holds at least one controller; otherwise ESiteLogReport has been
    // thrown.
    void LoadControllers()
    {
        const int key = FItem.GetR3300ID();
        if (key == AllSystems) {
            FEngine.Sites().GetR3300s(FControllers);
            if (FControllers.Count() == 0)
                throw ESiteLogReport("No R3300 found for a report of all systems");
        } else if (!FEngine.Sites().GetR3300(key, FControllers)) {
            throw ESiteLogReport("No R3300 found for R3300 ID " + std::to_string(key));
        }
    }

    void LoadBatteryTypesOfSiteLogs()
    {
        // Remembers the keys that were not found as well, so each key is asked for once and no
        // type is inserted twice. Logs with the types 1, 2, 1 and 999 lead to three requests, and
        // a key without a stored type is passed over.
        std::set<int> tried;
        for (const TSiteLog *log : FSiteLogs.Records())
            if (tried.insert(log->GetBatteryTypeId()).second)
                if (std::unique_ptr<TBatteryType> type = FEngine.Catalogue().GetBatteryType(log->GetBatteryTypeId()))
                    FBatteryTypes.InsertItem(std::move(type));
    }

    // The pointer belongs to FBatteryTypes and is null when the type has not been loaded, which
    // callers have to check.
    const TBatteryType *LoadedBatteryType(int key) const
    {
        for (const TBatteryType *type : FBatteryTypes.Records())
            if (type->GetBatteryTypeID() == key)
                return type;
        return nullptr;
    }

    // Without many there is exactly one controller, since LoadControllers throws on none; that
    // makes GetItem(0) valid.
    void Head(bool many)
    {
        FLines.push_back(StringArrayToCSV({"System Report"}));
        FLines.push_back(StringArrayToCSV({"System:", many ? "All Systems" : FControllers.GetItem(0)->GetSiteName()}));
        FLines.push_back(StringArrayToCSV({"Generated:", ReportTodaysDate(FLocale)}));
        FLines.push_back(StringArrayToCSV(
            {"From:", ReportFormatDate(FItem.GetStartTime(), FLocale), "To:", ReportFormatDate(FItem.GetEndTime(), FLocale)}));
    }

    void SiteInformationSection()
    {
        FLines.push_back(StringArrayToCSV({"System Information"}));
        FLines.push_back(StringArrayToCSV(
            {"Name", "ID", "Description", "Reference", "Address", "Battery Type", "Battery Manufacturer",
             "Battery Model", "Battery System Rating", "Battery Age", "Battery Warranty Period",
             "Last Battery Replacement", "Second Last Battery Replacement", "Battery Average Temperature",
             "UPS Manufacturer", "UPS Model", "Misc. 1", "Misc. 2"}));
        for (const TCvR3300 *controller : FControllers.Records())
            FLines.push_back(SiteInformationRow(*controller));
    }

    std::string SiteInformationRow(const TCvR3300 &controller)
    {
        const int key = controller.GetR3300ID();
        const std::unique_ptr<TSiteInfo> info = FEngine.Sites().GetSiteInfoForR3300(key);
        // No site record: the row stops after name and key instead of filling the 18 columns, and
        // the key is written without quotes.
        if (!info)
            return Row({Quoted(controller.GetSiteName()), IntegerText(key)});
        std::vector<std::string> cells = {Quoted(controller.GetSiteName()), Quoted(IntegerText(key)),
                                          Quoted(info->GetDescription()), Quoted(info->GetUserDefined1()),
                                          Quoted(info->GetUserDefined2())};
        // Both branches add three cells, so that the cells after them stay under their titles: 5
        // before, 3 here and 10 after make the 18 columns.
        if (const TBatteryType *type = LoadedBatteryType(info->GetBatteryTypeID()))
            cells.insert(cells.end(), {IntegerText(info->GetBatteryTypeID()), Quoted(type->GetManufacturer()),
                                       Quoted(type->GetModel())});
        else
            cells.insert(cells.end(), {"", "", ""});
        // The fields do not follow their names: Longitude fills "Battery System Rating", user
        // fields 3 and 4 the UPS columns, and 5 and 6 the "Misc." ones.
        cells.insert(cells.end(), {Quoted(info->GetLongitude()), Quoted(FloatToString(1, info->GetBatteryAge())),
                                   Quoted(FloatToString(1, info->GetBatteryWarrantyPeriod())),
                                   Quoted(ReportFormatDate(info->GetLastBatteryReplacement(), FLocale)),
                                   Quoted(ReportFormatDate(info->GetSecondLastBatteryReplacement(), FLocale)),
                                   Quoted(FloatToString(1, info->GetBatteryAvgTemp())),
                                   Quoted(info->GetUserDefined3()), Quoted(info->GetUserDefined4()),
                                   Quoted(info->GetUserDefined5()), Quoted(info->GetUserDefined6())});
        return Row(cells);
    }

    void BatteryTypesSection()
    {
        FLines.push_back(StringArrayToCSV({"Battery Types"}));
        FLines.push_back(StringArrayToCSV({"ID", "Battery Manufacturer", "Battery Model", "Capacity",
                                           "Standard Discharge Current", "Standard Rate", "Battery Voltage",
                                           "Design Temperature", "Design Life", "Temperature Coefficient",
                                           "Lifetime Table", "Capacity Table"}));
        // The title and column lines are written even when there are no types, followed by this
        // message in place of rows.
        if (FBatteryTypes.Count() == 0) {
            FLines.push_back(StringArrayToCSV({"No Battery Types Found"}));
            return;
        }
        // Cells and column titles match by position alone, so a column added, removed or moved has
        // to change in both lists.
        for (const TBatteryType *type : FBatteryTypes.Records())
            FLines.push_back(Row({Quoted(IntegerText(type->GetBatteryTypeID())), Quoted(type->GetManufacturer()),
                                  Quoted(type->GetModel()), Quoted(FloatToString(1, type->GetCapStd())),
                                  Quoted(FloatToString(1, type->GetIstd())), Quoted(FloatToString(1, type->GetK2())),
                                  Quoted(FloatToString(1, type->GetVm())),
                                  Quoted(FloatToString(1, type->GetTempStd())),
                                  Quoted(FloatToString(1, type->GetK1())),
                                  Quoted(FloatToString(3, type->GetTcompn())),
                                  Quoted(type->GetLifetimeCyclesTable()), Quoted(type->GetCapacityTable())}));
    }

    // Needs the sorted logs, the failure types and the battery types, all loaded by Lines before
    // any section is written.
    void SiteLogSection()
    {
        FLines.push_back(StringArrayToCSV({"System Log:"}));
        FLines.push_back(StringArrayToCSV({"ID", "Date", "System", "String", "Monoblock", "Log Type ID", "Log Type",
                                           "Comment", "Failure Type", "Battery Type", "Battery Manufacturer",
                                           "Battery Model", "Batch Code", "Warranty", "UPS Manufacturer",
                                           "UPS Model"}));
        // Maps the key of a failure type to its name, so that the list is not searched again for
        // each log.
        std::map<int, std::string> failureNames;
        for (const TFailureType *type : FFailureTypes.Records())
            failureNames.emplace(type->GetFailureTypeID(), type->GetFailureName());
        // Filled as the logs come up: the engine is asked for a name at a controller's first log,
        // and later logs reuse it.
        std::map<int, std::string> siteNames;
        for (const TSiteLog *log : FSiteLogs.Records()) {
            auto site = siteNames.find(log->GetR3300ID());
            if (site == siteNames.end())
                site = siteNames.emplace(log->GetR3300ID(), FEngine.Sites().GetSitename(log->GetR3300ID())).first;
            // A key without a failure type leaves the name cell empty; the log itself is still
            // written.
            const auto failure = failureNames.find(log->GetFailureTypeId());
            // When the type is not loaded, its key is still printed and only the manufacturer and
            // model cells are empty. A log with type 999 and no such type stored shows 999
            // followed by two empty cells.
            const TBatteryType *type = LoadedBatteryType(log->GetBatteryTypeId());
            // The words for selection numbers come with their own quotes, which Quoted doubles:
            // "All" ends up as """All""" in the line. The comment's quotes have become apostrophes
            // by then, while the batch code and UPS texts keep theirs, doubled.
            FLines.push_back(Row({Quoted(IntegerText(log->GetSiteLogID())),
                                  Quoted(ReportFormatDate(log->GetTimestamp(), FLocale)), Quoted(site->second),
                                  Quoted(ReportFormatSelectionNumber(log->GetStringNumber())),
                                  Quoted(ReportFormatSelectionNumber(log->GetMonoblockNumber())),
                                  Quoted(IntegerText(log->GetLogType())),
                                  Quoted(FailureTypeCategoryToString(log->GetLogType())),
                                  Quoted(OneLineComment(log->GetComment())),
                                  Quoted(failure != failureNames.end() ? failure->second : std::string()),
                                  Quoted(IntegerText(log->GetBatteryTypeId())),
                                  Quoted(type ? type->GetManufacturer() : std::string()),
                                  Quoted(type ? type->GetModel() : std::string()), Quoted(log->GetBatchCode()),
                                  Quoted(log->GetWarranty() ? "Yes" : "No"), Quoted(log->GetUpsManufacturer()),
                                  Quoted(log->GetUpsModel())}));
        }
    }

    void UserNotes()
    {
        // The empty line sets the notes apart from the rows. From here on the lines are plain
        // text, neither quoted nor ended with a comma.
        FLines.emplace_back();
        FLines.emplace_back("Notes");
        for (std::string &line : NoteLines(FItem.GetUserNote()))
            FLines.push_back(std::move(line));
    }

    // The engine, item and locale are held by reference and must stay alive while the object is in
    // use.
    TVeltoServerEngine &FEngine;
    const TReportItem &FItem;
    const TReportLocale &FLocale;
    TCvR3300s FControllers;
    TSiteLogs FSiteLogs;
    TBatteryTypes FBatteryTypes;
    TFailureTypes FFailureTypes;
    std::vector<std::string> FLines;
};

} // namespace

// Each call works on a fresh object, so nothing is carried over between reports. An ESiteLogReport
// thrown while loading the controllers passes to the caller, and no lines are returned.
std::vector<std::string> SiteLogReportLines(TVeltoServerEngine &engine, const TReportItem &item,
                                            const TReportLocale &locale)
{
    return TSiteLogReport(engine, item, locale).Lines();
}

} // namespace reports
