/*
 * Checks the HTML heartbeat report section by section: styles, sites, downloads, services and
 * e-mails. Each test writes small input files into a temporary folder, lets the report append its
 * lines, and compares the table rows character for character, so a change of a column, class or
 * escape shows up here. Services are fed through fake process and unit lookups, so nothing depends
 * on the machine, and messages about unreadable input arrive in FLogged.
 */
#include "emaildispatcher/uHeartbeatReport.h"
#include "emaildispatcher/uServiceSummary.h"
#include "KroShare/uEmailObject.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroUtils.h"
#include "platform/uCvServiceStatus.h"
#include "testing/uFakeServiceControl.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

using namespace kroshare;
using namespace emaildispatcher;

namespace fs = std::filesystem;

namespace {

// One controller of the server's site inventory, in the lines the server writes.
std::string InventorySite(int key, const std::string &name, bool enabled)
{
    // The key serves as section name and as R3300ID, so the ID column of a row can be traced to
    // its section.
    const std::string id = std::to_string(key);
    // The text starts with a line break, so sites can be strung together behind any other section.
    // Only ConnectionInfo.Enabled follows the parameter while R3300.ConnectionEnabled stays true,
    // so the report's Enabled column can be seen to come from the former.
    return "\r\n[Site_" + id + "]\r\nSitename=" + name + "\r\nR3300.R3300ID=" + id +
           "\r\nHardware=HW2\r\nSoftware=SW5.1\r\nR3300.ConnectionEnabled=true\r\nR3300.Deleted=false\r\n"
           "ConnectionInfo.Type=SOCKET\r\nConnectionInfo.Enabled=" +
           (enabled ? "true" : "false") +
           "\r\nSocketInfo.Host=127.0.0.1\r\nSocketInfo.Port=502\r\n"
           "CommStat.LastReset=05/03/2024 08:00:00\r\nCommStat.LastTimeout=05/03/2024 08:30:00\r\n"
           "CommStat.LastSuccessfulCon=05/03/2024 09:00:00\r\nCommStat.CountModbusError=3\r\n"
           "CommStat.CountConnectionTimeout=1\r\nCommStat.CountModbusReads=420\r\n";
}

// A download log as the server's download workers write it.
std::string DownloadLog(int r3300Id, const std::string &siteName, const std::string &type, int string, TDateTime time)
{
    // LogTime is written as the plain day number of the TDateTime, not as date text; text in its
    // place fails the conversion, which the download test uses.
    return "[Download]\r\nR3300ID=" + std::to_string(r3300Id) + "\r\nSitename=" + siteName + "\r\nType=" + type +
           "\r\nString=" + std::to_string(string) + "\r\nLogTime=" + KroFloatToStr(time.Value) + "\r\n";
}

// A site file as the server's download schedule writes it.
std::string SiteFile(int r3300Id, const std::string &siteName, const std::vector<int> &strings)
{
    // Each listed string gets its own group of keys with Exists=true. These decide which strings
    // of the site get a row, whatever strings the logs mention.
    std::string text = "[Site]\r\nR3300ID=" + std::to_string(r3300Id) + "\r\nSiteName=" + siteName + "\r\n";
    for (const int n : strings) {
        const std::string key = "String" + std::to_string(n) + ".";
        text += key + "Exists=true\r\n" + key + "FirstMonoblock=1\r\n" + key + "LastMonoblock=24\r\n";
    }
    return text;
}

// Picks the lines of data rows. The searched prefix leaves the class attribute open, so "table-row
// alt-row" and "table-row table-break" match too, while titles and table headers do not.
std::vector<std::string> Rows(const std::vector<std::string> &lines)
{
    std::vector<std::string> rows;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(rows),
                 [](const std::string &line) { return line.starts_with("<tr class=\"table-row"); });
    return rows;
}

// Ends each line with a line break, so a search in the joined text cannot match across two report
// lines by accident. It also serves as the message of failed checks.
std::string Joined(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    return text;
}

class HeartbeatReportTest : public ::testing::Test {
protected:
    // The callback reaches FLogged through this. FLogged is declared after the report and so is
    // constructed later, which means the callback may be called by the report's methods but not by
    // its constructor.
    THeartbeatReport FReport{[this](const std::string &line) { FLogged.push_back(line); }};
    std::vector<std::string> FLogged;
    TTempFolder FFolder;
};

// The rows of the other sections name these classes, so a class missing from the head would leave
// them without their colours. The definitions are compared as whole texts, sizes and colours
// included.
TEST_F(HeartbeatReportTest, TheHeadDefinesEveryStyleClassAndTheFootClosesTheDocument)
{
    FReport.AddHead();
    FReport.AddFoot();
    const std::string html = Joined(FReport.Lines());
    EXPECT_TRUE(FReport.Lines().front().starts_with("<html xmlns=\"http://www.w3.org/1999/xhtml\">"));
    for (const char *style :
         {".section-header { margin-top: 18px; display: block; font-family: arial; font-size: 14px; font-weight: bold; "
          "padding: 5px; color: #333333; }",
          ".table-header { background-color: #CCCCCC; font-family: arial; font-weight: bold; font-size: 12px; }",
          ".table-row { font-family: arial; font-size: 12px; background-color: #EFEFEF; }",
          ".table-break { font-size: 2px; height: 8px; }", ".alt-row { background-color: #DDDDDD; }",
          ".status-running { background-color: #d3f4a7; }", ".status-not-running { background-color: #f6c2c2; }"})
        EXPECT_NE(html.find(style), std::string::npos) << style;
    EXPECT_NE(html.find("<style type=\"text/css\" media=\"screen\">"), std::string::npos);
    EXPECT_EQ(FReport.Lines().back(), "</html>");
}

// The server names sections by controller key, so keys above 1024 are
// controllers too; a site name is shown as text.
TEST_F(HeartbeatReportTest, SitesListEveryControllerInKeyOrderWithItsNameAsText)
{
    // The file lists the keys as 2048, 7, 300 and the report must give 7, 300, 2048. That is
    // numeric order; sorted as text, 2048 would come first. Site_x1 has no number and gets no row.
    const fs::path sites = FFolder / "Sites.dat";
    WriteWholeFile(sites, "[Meta]\r\nUpdated=05/03/2024 09:00:00\r\n" + InventorySite(2048, "<b>Far</b>", true) +
                              InventorySite(7, "North", false) + InventorySite(300, "South", true) +
                              "\r\n[Site_x1]\r\nSitename=not a controller\r\n");
    FReport.AddSites(sites.string());

    const std::vector<std::string> rows = Rows(FReport.Lines());
    ASSERT_EQ(rows.size(), 3u) << Joined(FReport.Lines());
    // Shading starts with the first row and alternates, so rows 1 and 3 carry alt-row. North is
    // the disabled site and ends in No.
    EXPECT_EQ(rows[0], "<tr class=\"table-row alt-row\"><td>7</td><td>North</td><td>SW5.1</td><td>HW2</td>"
                       "<td>false</td><td>SOCKET</td><td>05/03/2024 08:00:00</td><td>05/03/2024 08:30:00</td>"
                       "<td>05/03/2024 09:00:00</td><td>3</td><td>1</td><td>420</td>"
                       "<td class=\"status-not-running\">No</td></tr>");
    EXPECT_TRUE(rows[1].starts_with("<tr class=\"table-row\"><td>300</td><td>South</td>")) << rows[1];
    EXPECT_TRUE(rows[1].ends_with("<td class=\"status-running\">Yes</td></tr>")) << rows[1];
    EXPECT_TRUE(rows[2].starts_with("<tr class=\"table-row alt-row\"><td>2048</td><td>&lt;b&gt;Far&lt;/b&gt;</td>"))
        << rows[2];
    const std::string html = Joined(FReport.Lines());
    // The name of the third site contains markup. It must appear escaped in its cell, and the raw
    // tag must not occur anywhere in the report.
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    EXPECT_NE(html.find("<div class=\"section-header\">Sites</div>"), std::string::npos);
    EXPECT_NE(html.find("<tr class=\"table-header\"><td>ID</td><td>Sitename</td><td>Software</td><td>Hardware</td>"
                        "<td>Deleted</td><td>Type</td><td>LastReset</td><td>LastTimeout</td><td>LastConnection</td>"
                        "<td>Errors</td><td>Timeouts</td><td>Reads</td><td>Enabled</td></tr>"),
              std::string::npos);
}

TEST_F(HeartbeatReportTest, WithoutTheInventoryTheSitesSectionHasItsTitleOnly)
{
    // The file does not exist. The section keeps its title but gets no table header, and nothing
    // is thrown.
    FReport.AddSites((FFolder / "Sites.dat").string());
    EXPECT_EQ(FReport.Lines(), std::vector<std::string>{"<div class=\"section-header\">Sites</div>"});
}

TEST_F(HeartbeatReportTest, DownloadsGiveOneRowPerDaySiteAndStringWithABreakAfterEachDay)
{
    const fs::path downloads = FFolder / "Downloads";
    fs::create_directories(downloads);
    // Two days at different hours; rows are grouped by the date, and the time of day does not
    // show.
    const TDateTime day1 = EncodeDateTime(2024, 3, 4, 2, 0, 0, 0);
    const TDateTime day2 = EncodeDateTime(2024, 3, 5, 3, 0, 0, 0);
    // The site file spells the name with a tag while the logs say plain North. The rows show the
    // site file's name, escaped.
    WriteWholeFile(downloads / "R3300_7.site", SiteFile(7, "<b>North", {1, 2}));
    // The type is recognised in any letter case. String 1 has one charge and one discharge on the
    // first day and two discharges on the second, the later at day2 + 0.1, which is 05:24 on the
    // same date.
    const std::vector<std::string> logs = {
        DownloadLog(7, "North", "charge", 1, day1),    DownloadLog(7, "North", "Discharge", 1, day1),
        DownloadLog(7, "North", "summary", 2, day1),   DownloadLog(7, "North", "impedance", 2, day2),
        DownloadLog(7, "North", "discharge", 1, day2), DownloadLog(7, "North", "DISCHARGE", 1, day2 + 0.1),
        // Another controller without a site file shows no row.
        DownloadLog(9, "West", "charge", 1, day1)};
    // The seven logs become Download2.log to Download8.log.
    for (std::size_t i = 0; i < logs.size(); ++i)
        WriteWholeFile(downloads / ("Download" + std::to_string(i + 2) + ".log"), logs[i]);
    // The LogTime is not a number, so this log cannot be converted. It must cost one logged line
    // and leave the rows of the other logs untouched.
    WriteWholeFile(downloads / "Download99.log", "[Download]\r\nR3300ID=7\r\nLogTime=half written");

    FReport.AddDownloadSummary(downloads.string());

    const std::string no = "<td class=\"status-not-running\">No</td>";
    const std::string yes = "<td class=\"status-running\">Yes</td>";
    // The row that closes each day: seven empty cells, as many as a data row has.
    const std::string brk = "<tr class=\"table-row table-break\"><td></td><td></td><td></td><td></td><td></td>"
                            "<td></td><td></td></tr>";
    // The number in brackets after the name is filled in below. It counts the data rows of the
    // whole report from 0 to 3 and does not start again with a new day.
    const std::string name = "<td>&lt;b&gt;North(";
    // The last four cells are the number of charges, the number of discharges, and whether a
    // summary and an impedance log exist. The first row therefore reads 1, 1, No, No, and the
    // second, with just a summary, 0, 0, Yes, No.
    const std::vector<std::string> expected = {
        "<tr class=\"table-row alt-row\"><td>04/03/2024</td><td>7</td>" + name + "0)</td><td>1</td><td>1</td><td>1</td>" + no + no + "</tr>",
        "<tr class=\"table-row\"><td>04/03/2024</td><td>7</td>" + name + "1)</td><td>2</td><td>0</td><td>0</td>" + yes + no + "</tr>",
        brk,
        "<tr class=\"table-row alt-row\"><td>05/03/2024</td><td>7</td>" + name + "2)</td><td>1</td><td>0</td><td>2</td>" + no + no + "</tr>",
        "<tr class=\"table-row\"><td>05/03/2024</td><td>7</td>" + name + "3)</td><td>2</td><td>0</td><td>0</td>" + no + yes + "</tr>",
        brk};
    EXPECT_EQ(Rows(FReport.Lines()), expected) << Joined(FReport.Lines());
    // Only the broken log is reported. The controller without a site file is left out silently.
    ASSERT_EQ(FLogged.size(), 1u);
    EXPECT_TRUE(FLogged[0].starts_with("[Heartbeat][Exception:EConvertError-")) << FLogged[0];
    EXPECT_TRUE(FLogged[0].ends_with("]Failed to process download log:" + (downloads / "Download99.log").string()))
        << FLogged[0];
}

// The programs the summary finds run in a process table of the test's own,
// whatever else runs on the machine: the monitoring server's program
// (resident 5 MiB) with its version file beside it, and the database server.
TEST_F(HeartbeatReportTest, ServicesComeFromTheUtilitysListThenTheDatabaseServer)
{
    // The version of a program is read from a file beside it, named like the program with .version
    // added. CvReportServer gets none, which is why its version shows as a question mark.
    const std::string folder = FFolder.Path().string();
    WriteWholeFile(FFolder / "CvMonitorServer", "");
    WriteWholeFile(FFolder / "CvMonitorServer.version", "5.0.1.101\n");
    const fs::path database = FFolder / "fb/firebird";
    fs::create_directories(database.parent_path());
    WriteWholeFile(database, "");
    WriteWholeFile(database.string() + ".version", "3.0.11.0\n");
    std::vector<std::string> asked;
    // Both lookups are replaced. The first also records the names it is asked for, so the test can
    // check which programs were looked up and in what order; the second knows the path of the
    // database server only.
    const TServiceProcesses processes{
        .MemorySize =
            [&](std::string_view name) -> std::int64_t {
                asked.emplace_back(name);
                return name == "CvMonitorServer" ? 5 * 1048576 : name == "firebird" ? 2048 : 0;
            },
        .ExePath = [&](std::string_view text) { return text == "firebird" ? database.string() : std::string(); }};
    const fs::path ini = FFolder / "VeltoAdminUtility.ini";
    // Entries 0 and 40 count: the gap between them does not end the list. Entry 1 lacks its Path
    // and entry 256 lies beyond the range that is read, so both are left out.
    WriteWholeFile(ini, "[Ini]\r\nRoot=" + folder + "\r\n[Services]\r\n"
                        "Service0.Process=CvMonitorServer.service\r\nService0.Path=" + folder +
                        "\r\nService0.Exename=CvMonitorServer\r\nService0.Description=Monitor\r\n"
                        // Not all three keys: no service.
                        "Service1.Process=CvEmailDispatcher\r\nService1.Exename=CvEmailDispatcher\r\n"
                        "Service40.Process=CvReportServer\r\nService40.Path=" + folder +
                        "\r\nService40.Exename=CvReportServer\r\n"
                        "Service256.Process=Beyond\r\nService256.Path=" + folder + "\r\nService256.Exename=Beyond\r\n");
    TFakeServiceControl control;
    // Units are registered for the monitor and the database server only. CvReportServer has none
    // and must come out as stopped, not as an error or a missing row.
    control.SetUnit("CvMonitorServer.service", {"loaded", "active"});
    control.SetUnit("firebird3.0.service", {"loaded", "active"});

    const TServiceSummary summary(ini.string(), control, processes);
    const std::vector<TServiceSummaryItem> &services = summary.Services();
    ASSERT_EQ(services.size(), 3u);
    // The list may name a process with or without .service. The query uses the full unit name
    // either way, and ServiceName below is the name without that ending.
    EXPECT_EQ(control.Queried(),
              (std::vector<std::string>{"CvMonitorServer.service", "CvReportServer.service", "firebird3.0.service"}));
    EXPECT_EQ(asked, (std::vector<std::string>{"CvMonitorServer", "CvReportServer", "firebird"}));
    EXPECT_EQ(services[0].ServiceName, "CvMonitorServer");
    EXPECT_EQ(services[0].State, platform::ServiceRunning);
    EXPECT_EQ(services[0].Memory, 5 * 1048576);
    EXPECT_EQ(services[0].Version, "5.0.1.101");
    EXPECT_EQ(services[1].ServiceName, "CvReportServer");
    EXPECT_EQ(services[1].State, platform::ServiceStopped) << "a unit that is not installed";
    EXPECT_EQ(services[1].Memory, 0);
    EXPECT_EQ(services[1].Version, "?");
    EXPECT_EQ(services[2].ServiceName, "firebird3.0");
    EXPECT_EQ(services[2].ExeName, "firebird");
    // The database server is not in the list. Its folder is derived from the path of the running
    // program, and its version file is then found there.
    EXPECT_EQ(services[2].Folder, database.parent_path().string());
    EXPECT_EQ(services[2].Version, "3.0.11.0");

    FReport.AddServices(services);
    // Memory is shown in the largest fitting unit: 5 * 1048576 bytes give 5 MB and 2048 give 2 KB.
    // For 0 the cell holds the unit with no number before it.
    EXPECT_EQ(Rows(FReport.Lines()),
              (std::vector<std::string>{
                  "<tr class=\"table-row alt-row\"><td>CvMonitorServer</td><td>CvMonitorServer</td><td>5.0.1.101</td>"
                  "<td>5 MB</td><td class=\"status-running\">Running</td></tr>",
                  "<tr class=\"table-row\"><td>CvReportServer</td><td>CvReportServer</td><td>?</td>"
                  "<td> bytes</td><td class=\"status-not-running\">Stopped</td></tr>",
                  "<tr class=\"table-row alt-row\"><td>firebird3.0</td><td>firebird</td><td>3.0.11.0</td>"
                  "<td>2 KB</td><td class=\"status-running\">Running</td></tr>"}))
        << Joined(FReport.Lines());
    EXPECT_NE(Joined(FReport.Lines()).find("<tr class=\"table-header\"><td>Service Name</td><td>Exe Name</td>"
                                           "<td>Version</td><td>Memory Usage</td><td>Status</td></tr>"),
              std::string::npos);
}

TEST_F(HeartbeatReportTest, EmailsComeFromTheStateCopiesWithTheirStatusClass)
{
    const fs::path logs = FFolder / "Emails/Logs";
    fs::create_directories(logs);
    const TDateTime lastRetry = EncodeDateTime(2024, 3, 5, 9, 0, 0, 0);
    const std::vector<std::pair<std::string, std::string>> states = {
        {"Email1.log", "SENT"}, {"Email2.log", "FAIL"}, {"Email3.log", "WAIT"}};
    // The three e-mails differ in their status and in the subject that repeats it, so any other
    // difference between the rows comes from the status.
    for (const auto &[file, status] : states) {
        TEmailObject email;
        // The row shows the first address only.
        email.Addresses = {"ops@example.test", "other@example.test"};
        // Subject, attachment name and error text each contain a character with a meaning in HTML,
        // so that the escaping of all three columns is checked.
        email.Subject = "Report <b>" + status;
        email.Timestamp = EncodeDateTime(2024, 3, 5, 8, 0, 0, 0);
        email.Schedule = EncodeDateTime(2024, 3, 5, 8, 30, 0, 0);
        email.Attachments = {"a.zip", "b&c.csv"};
        email.Retries = 2;
        email.LastRetry = lastRetry;
        // In seconds: the next attempt in the row is LastRetry plus this interval, 09:00:00 + 600
        // s = 09:10:00.
        email.RetryInterval = 600;
        email.LastError = "550 <refused>";
        email.Expiry = EncodeDateTime(2024, 4, 4, 8, 0, 0, 0);
        email.Status = status;
        email.SaveToDisk((logs / file).string());
    }
    // A readable e-mail file with another extension than .log; it must not add a fourth row.
    WriteWholeFile(logs / "Email4.ini", "[Email]\r\nSubject=not a state copy\r\n");

    FReport.AddEmails(logs.string(), std::string(DefaultEmailObjectKey));

    const std::vector<std::string> rows = Rows(FReport.Lines());
    ASSERT_EQ(rows.size(), 3u) << Joined(FReport.Lines());
    // Each attachment is followed by a break, the last one included.
    EXPECT_EQ(rows[0], "<tr class=\"table-row alt-row\"><td>ops@example.test</td><td>Report &lt;b&gt;SENT</td>"
                       "<td>05/03/2024 08:00:00</td><td>05/03/2024 08:30:00</td><td>a.zip<br/>b&amp;c.csv<br/></td>"
                       "<td>2</td><td>05/03/2024 09:00:00</td><td>550 &lt;refused&gt;</td><td>05/03/2024 09:10:00</td>"
                       "<td>04/04/2024 08:00:00</td><td class=\"status-running\">SENT</td></tr>");
    // SENT uses the class of a running service and FAIL that of a stopped one. WAIT is neither, so
    // its cell has no class at all.
    EXPECT_TRUE(rows[1].ends_with("<td class=\"status-not-running\">FAIL</td></tr>")) << rows[1];
    EXPECT_TRUE(rows[2].ends_with("<td>WAIT</td></tr>")) << rows[2];
}

} // namespace
