#include "emaildispatcher/uHeartbeatReport.h"

#include "emaildispatcher/uDownloadEmailItem.h"
#include "emaildispatcher/uServiceSummary.h"
#include "KroShare/uEmailObject.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroStrings.h"
#include "platform/uCvServiceStatus.h"
#include "platform/uSystemInformation.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace emaildispatcher {

namespace fs = std::filesystem;

namespace {

std::string Cell(const std::string &text)
{
    return "<td>" + HtmlEscape(text) + "</td>";
}

// A Yes/No or state cell: good or bad.
std::string StatusCell(const std::string &text, bool good)
{
    return std::string("<td class=\"") + (good ? "status-running" : "status-not-running") + "\">" +
           HtmlEscape(text) + "</td>";
}

std::string YesNoCell(bool yes)
{
    return StatusCell(yes ? "Yes" : "No", yes);
}

std::string Described(const std::exception &e)
{
    return ExceptionClassName(e) + "-" + e.what();
}

// The regular files of the folder with the extension (lower case), in name order.
std::vector<fs::path> FilesWithExtension(const std::string &folder, std::string_view extension)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder, error)) {
        std::error_code kindError;
        if (entry.is_regular_file(kindError) && LowerCase(entry.path().extension().string()) == extension)
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

THeartbeatReport::THeartbeatReport(TLog log) : FLog(std::move(log)) {}

void THeartbeatReport::AddHead()
{
    FLines.insert(FLines.end(),
                  {"<html xmlns=\"http://www.w3.org/1999/xhtml\">", "<head>", "<style type=\"text/css\" media=\"screen\">",
                   ".section-header { margin-top: 18px; display: block; font-family: arial; font-size: 14px; "
                   "font-weight: bold; padding: 5px; color: #333333; }",
                   ".table-header { background-color: #CCCCCC; font-family: arial; font-weight: bold; font-size: 12px; }",
                   ".table-row { font-family: arial; font-size: 12px; background-color: #EFEFEF; }",
                   ".table-break { font-size: 2px; height: 8px; }", ".alt-row { background-color: #DDDDDD; }",
                   ".status-running { background-color: #d3f4a7; }",
                   ".status-not-running { background-color: #f6c2c2; }", "</style>", "</head>", "<body>"});
}

void THeartbeatReport::AddFoot()
{
    FLines.insert(FLines.end(), {"</body>", "</html>"});
}

void THeartbeatReport::SectionHeader(const std::string &title)
{
    FLines.push_back("<div class=\"section-header\">" + HtmlEscape(title) + "</div>");
}

void THeartbeatReport::TableHeader(const std::vector<std::string> &cells)
{
    FLines.push_back("<table cellpadding=\"8\">");
    std::string row = "<tr class=\"table-header\">";
    for (const std::string &cell : cells)
        row += Cell(cell);
    FLines.push_back(row + "</tr>");
}

void THeartbeatReport::Row(int index, const std::vector<std::string> &cells)
{
    std::string row = index % 2 == 0 ? "<tr class=\"table-row alt-row\">" : "<tr class=\"table-row\">";
    for (const std::string &cell : cells)
        row += cell;
    FLines.push_back(row + "</tr>");
}

void THeartbeatReport::AddServices(const std::vector<TServiceSummaryItem> &services)
{
    SectionHeader("Services");
    TableHeader({"Service Name", "Exe Name", "Version", "Memory Usage", "Status"});
    int index = 0;
    for (const TServiceSummaryItem &service : services)
        Row(index++, {Cell(service.ServiceName), Cell(service.ExeName), Cell(service.Version),
                      Cell(platform::FormatByteSize(static_cast<std::uint64_t>(std::max<std::int64_t>(service.Memory, 0)))),
                      StatusCell(platform::ServiceStatusToString(service.State),
                                 platform::ServiceStatusIsRunning(service.State))});
    FLines.push_back("</table>");
}

void THeartbeatReport::AddSites(const std::string &sitesDatFile)
{
    SectionHeader("Sites");
    std::error_code error;
    if (!fs::exists(sitesDatFile, error))
        return;
    const std::vector<TSiteInventoryRow> rows = ReadSiteInventory(sitesDatFile);
    TableHeader({"ID", "Sitename", "Software", "Hardware", "Deleted", "Type", "LastReset", "LastTimeout",
                 "LastConnection", "Errors", "Timeouts", "Reads", "Enabled"});
    int index = 0;
    for (const TSiteInventoryRow &site : rows) {
        std::vector<std::string> cells;
        for (const std::string &value : site.Cells)
            cells.push_back(Cell(value));
        cells.push_back(YesNoCell(site.Enabled));
        Row(index++, cells);
    }
    FLines.push_back("</table>");
}

void THeartbeatReport::AddDownloadSummary(const std::string &downloadFolder)
{
    try {
        std::vector<TDownloadEmailItem> downloads;
        for (const fs::path &file : FilesWithExtension(downloadFolder, ".log")) {
            try {
                downloads.push_back(TDownloadEmailItem::LoadFromFile(file.string()));
            } catch (const std::exception &e) {
                FLog("[Heartbeat][Exception:" + Described(e) + "]Failed to process download log:" + file.string());
            }
        }
        std::vector<TDownloadSiteItem> sites;
        for (const fs::path &file : FilesWithExtension(downloadFolder, ".site")) {
            try {
                sites.push_back(TDownloadSiteItem::LoadFromFile(file.string()));
            } catch (const std::exception &e) {
                FLog("[Heartbeat][Exception:" + Described(e) + "]Failed to process site file:" + file.string());
            }
        }
        // The distinct days, in order of first appearance.
        std::vector<double> days;
        for (const TDownloadEmailItem &download : downloads) {
            const double day = std::floor(download.LogTime.Value);
            if (std::find(days.begin(), days.end(), day) == days.end())
                days.push_back(day);
        }

        SectionHeader("Downloads");
        TableHeader({"Date", "ID", "Sitename", "StringNumber", "Charges", "Discharges", "Summary", "Impedance"});
        int index = 0;
        for (const double day : days) {
            const std::string dayText = DateTimeToStr(TDateTime(day));
            for (const TDownloadSiteItem &site : sites) {
                try {
                    for (const TDownloadSiteItem::TString &string : site.Strings) {
                        int charges = 0;
                        int discharges = 0;
                        bool summary = false;
                        bool impedance = false;
                        for (const TDownloadEmailItem &download : downloads) {
                            if (std::floor(download.LogTime.Value) != day || download.R3300ID != site.R3300ID ||
                                download.StringNumber != string.Number)
                                continue;
                            const std::string type = LowerCase(download.DownloadType);
                            charges += type == "charge";
                            discharges += type == "discharge";
                            summary = summary || type == "summary";
                            impedance = impedance || type == "impedance";
                        }
                        Row(index, {Cell(dayText), Cell(std::to_string(site.R3300ID)),
                                    Cell(site.Sitename + "(" + std::to_string(index) + ")"),
                                    Cell(std::to_string(string.Number)), Cell(std::to_string(charges)),
                                    Cell(std::to_string(discharges)), YesNoCell(summary), YesNoCell(impedance)});
                        ++index;
                    }
                } catch (const std::exception &e) {
                    FLog("[Heartbeat][Exception:" + Described(e) + "]Failed to add summary for:" + dayText +
                         " Site:" + site.Sitename);
                }
            }
            FLines.push_back("<tr class=\"table-row table-break\">"
                             "<td></td><td></td><td></td><td></td><td></td><td></td><td></td></tr>");
        }
        FLines.push_back("</table>");
    } catch (const std::exception &e) {
        FLog("[Heartbeat][Exception:" + Described(e) + "]Failed to add download summary");
    }
}

void THeartbeatReport::AddEmails(const std::string &stateCopyFolder, const std::string &objectKey)
{
    SectionHeader("Emails");
    TableHeader({"Address", "Subject", "Created", "Schedule", "Attachments", "Retries", "LastRetry", "LastError",
                 "NextRetry", "Expiry", "Status"});
    int index = 0;
    for (const fs::path &file : FilesWithExtension(stateCopyFolder, ".log")) {
        TEmailObject email(objectKey);
        try {
            if (!email.LoadFromDisk(file.string()))
                continue;
        } catch (const std::exception &) {
            // Caught half-written or gone: left out.
            continue;
        }
        std::string attachments;
        for (const std::string &name : email.Attachments)
            attachments += HtmlEscape(name) + "<br/>";
        const std::string status = "<td" +
                                   std::string(email.Status == "SENT"   ? " class=\"status-running\""
                                               : email.Status == "FAIL" ? " class=\"status-not-running\""
                                                                        : "") +
                                   ">" + HtmlEscape(email.Status) + "</td>";
        Row(index++, {Cell(email.Addresses.empty() ? std::string() : email.Addresses.front()), Cell(email.Subject),
                      Cell(DateTimeToStr(email.Timestamp)), Cell(DateTimeToStr(email.Schedule)),
                      "<td>" + attachments + "</td>", Cell(std::to_string(email.Retries)),
                      Cell(DateTimeToStr(email.LastRetry)), Cell(email.LastError),
                      Cell(DateTimeToStr(email.LastRetry + email.RetryInterval * OneSecond)),
                      Cell(DateTimeToStr(email.Expiry)), status});
    }
    FLines.push_back("</table>");
}

} // namespace emaildispatcher
