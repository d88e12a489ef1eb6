// The report server as it runs in service: the program CvReportServer
// launching the built report programs against a seeded database on the
// local server, alone and beside the monitoring server, whose clients save
// the requests and fetch the finished files.

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroChallenge.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uIniFile.h"
#include "model/jobs/uReportItem.h"
#include "model/jobs/uReportUsage.h"
#include "protocol/uCvClientConnection.h"
#include "protocol/uTlsSrpClientTransport.h"
#include "reports/tests/ReportPdfText.h"
#include "reportserver/uReportLauncher.h"
#include "reports/tests/ReportTestFiles.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uReportDatabase.h"
#include "testing/uReportServerDaemon.h"
#include "testing/uServerDaemon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;
using namespace reportserver;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double TenMinutes = 10.0 / 1440.0;
constexpr int Samples = 14;

// What the seed leaves for every report program: one lead-acid controller
// with two strings of two blocks, a discharge on 10 March 2026 10:00 (14
// samples ten minutes apart on every input, the current at -50 A between
// the first and the last), an evaluated discharge summary of it, daily
// summaries, ohmic values, reading-status log lines, alarms and log-book
// entries through March 2026.
struct TEndToEndSeed {
    int Site = 0;
    TDateTime Discharge;
};

TEndToEndSeed SeedDatabase(TReportDatabase &db)
{
    TEndToEndSeed seed;
    seed.Discharge = EncodeDateTime(2026, 3, 10, 10, 0, 0, 0);
    const int battery = db.AddBatteryType("Volta", "VX-100", 100.0, "", "");
    db.SetBatteryTypeRatings(battery, {.Istd = 10.0, .Vm = 12.0, .Tcompn = 0.0035, .TempStd = 25.0});
    seed.Site = db.AddR3300Site("Harbour Road");
    db.SetSiteBatteryType(seed.Site, battery);
    const std::vector<TReportDischargeStringInputs> strings = db.AddDischargeStrings(
        seed.Site, {{.Number = 1, .Name = "North Bank", .Monoblocks = 2, .DischargeThreshold = -5.0},
                    {.Number = 2, .Name = "South Bank", .Monoblocks = 2, .DischargeThreshold = -5.0}});
    const auto series = [&](const std::function<float(int)> &value) {
        std::vector<TReportSample> samples;
        for (int k = 0; k < Samples; ++k)
            samples.push_back({seed.Discharge + k * TenMinutes, value(k)});
        return samples;
    };
    std::vector<TReportRecordingSeed> recordings;
    std::vector<TReportSummarySeed> summaries;
    for (const TReportDischargeStringInputs &string : strings) {
        const TDateTime at = seed.Discharge;
        recordings.push_back({.Input = string.StringInput, .Start = at, .Samples = series([](int) { return 24.0F; })});
        recordings.push_back({.Input = string.CurrentInput, .Start = at, .Samples = series([](int k) {
                                  return k == 0 || k == Samples - 1 ? 0.0F : -50.0F;
                              })});
        recordings.push_back({.Input = string.AmbientInput, .Start = at,
                              .Samples = series([](int k) { return 21.0F + 0.1F * static_cast<float>(k); })});
        for (std::size_t b = 0; b < string.BlockInputs.size(); ++b) {
            recordings.push_back({.Input = string.BlockInputs[b], .Start = at,
                                  .Samples = series([](int k) { return 12.8F - 0.1F * static_cast<float>(k); }),
                                  .Limits = {.LowLimit = 10.5F}});
            recordings.push_back({.Input = string.PostTemperatureInputs[b], .Start = at,
                                  .Samples = series([](int k) { return 25.0F + 0.5F * static_cast<float>(k); }),
                                  .Limits = {.HighLimit = 40.0F}});
        }
        for (int day = 1; day <= 28; ++day) {
            const TDateTime time = EncodeDateTime(2026, 3, day, 12, 0, 0, 0);
            summaries.push_back({string.StringInput, time, 26.8F, 27.2F, 27.0F});
            for (const int block : string.BlockInputs)
                summaries.push_back({block, time, 13.4F, 13.6F, 13.5F});
        }
        db.AddEvaluatedDischargeHeader(string.StringInput, seed.Discharge + 2.0, 7200, 95.8F);
    }
    db.AddDataHeaders(recordings);
    for (int string = 1; string <= 2; ++string)
        for (const int ohmic : db.AddOhmicInputs(seed.Site, string, 2, 4000.0F))
            for (int day = 1; day <= 28; day += 3)
                summaries.push_back({ohmic, EncodeDateTime(2026, 3, day, 12, 0, 0, 0), 4100.0F, 4300.0F, 4200.0F});
    db.AddSummaries(summaries);
    db.SetConnectionStrings(seed.Site);
    std::vector<TReportPermanentLogSeed> logs;
    for (int day = 2; day <= 20; day += 6)
        for (int string = 1; string <= 2; ++string)
            logs.push_back({.StringNumber = string, .MBNumber = 0, .ReadingType = 2, .ReadingValue = 27.0,
                            .LowLimit = 26.0F, .HighLimit = 28.0F, .LogDate = EncodeDateTime(2026, 3, day, 8, 0, 0, 0),
                            .StringState = "Float"});
    db.AddReadingStatusPermanentLogs(seed.Site, logs);
    for (int day = 3; day <= 21; day += 9)
        db.AddEvent(seed.Site, {.EventTime = EncodeDateTime(2026, 3, day, 9, 30, 0, 0), .EventTypeID = 1,
                                .Severity = 2, .StringNumber = 1, .MonoblockNumber = 2, .Value = "10.4"});
    db.AddSiteLog(seed.Site, {.Timestamp = EncodeDateTime(2026, 3, 5, 14, 0, 0, 0), .Comment = "Terminals cleaned"});
    db.AddSiteLog(seed.Site, {.Timestamp = EncodeDateTime(2026, 3, 18, 9, 0, 0, 0), .LogType = 2,
                              .Comment = "Block replaced", .StringNumber = 1, .MonoblockNumber = 2});
    return seed;
}

// One request of the run: the type, the output's name and the parameter
// file's text; `Pdf` whether the program prints.
struct TRequest {
    int Type = 0;
    std::string Output;
    std::string Parameters;
    bool Pdf = true;
};

std::string March(int site, const std::string &format = {})
{
    return "[Report]\r\nStart=01/03/2026 00:00:00\r\nEnd=31/03/2026 23:59:59\r\nR3300=" + std::to_string(site) +
           "\r\n" + (format.empty() ? std::string() : "Format=" + format + "\r\n");
}

// One request per built program, Quessary and Varnholt also as CSV; the
// single monoblock and site log programs write CSV only.
std::vector<TRequest> EveryProgram(const TEndToEndSeed &seed)
{
    const std::string site = std::to_string(seed.Site);
    return {
        {rtFalwick, "Discharge",
         "[Report]\r\nStart=10/03/2026 10:00:00\r\nR3300=" + site +
             "\r\n[Falwick]\r\nMBStrings=1,2\r\nAutomaticDuration=1\r\n"},
        {rtTembrook, "History", March(seed.Site) + "[Tembrook]\r\nMBStrings=1,2\r\nMBDetail=1\r\nAlarmDetail=1\r\n"},
        {rtOrrindale, "Ohmic", March(seed.Site, "pdf") + "[Orrindale]\r\nMBStrings=1,2\r\nDataSource=2\r\n"},
        {rtGradwyn, "Block", March(seed.Site, "csv") + "[Gradwyn]\r\nMBString=1\r\nMBNumber=2\r\n", false},
        {rtYarrowin, "Dashboard", March(seed.Site, "pdf") + "[Yarrowin]\r\nMBStrings=1,2\r\nReadingType=1,2,5\r\n"},
        {rtVarnholt, "Summary", March(seed.Site) + "[Varnholt]\r\nByString=1\r\n"},
        {rtVarnholt, "SummaryRaw", March(seed.Site) + "[Varnholt]\r\nRawDataFormat=1\r\n", false},
        {rtQuessary, "Activity", March(seed.Site) + "[Quessary]\r\nIgnoreShort=1\r\n"},
        {rtQuessary, "ActivityRaw", March(seed.Site) + "[Quessary]\r\nRawDataFormat=1\r\n", false},
        {rtPellinor, "Alarms", March(seed.Site) + "[Pellinor]\r\n"},
        {rtSiteLog, "Site log", March(seed.Site, "csv"), false},
    };
}

// A requested item as a client saves it, stored through the engine.
std::unique_ptr<TReportItem> NewRequest(const TRequest &request, int site)
{
    auto item = TReportItem::Create();
    item->SetUsername("TESTER");
    item->SetReportType(request.Type);
    item->SetState(risRequested);
    item->SetParameters(request.Parameters);
    item->SetR3300ID(site);
    item->SetFilename(request.Output);
    item->SetRequestTime(Now());
    item->EndUpdate();
    return item;
}

fs::path ParameterFile(const fs::path &folder, int type, int item)
{
    return folder / ("Report" + std::to_string(type) + "_" + std::to_string(item) + ".tmp");
}

// What the test saw of one item while the server worked on it.
struct TWatched {
    int Type = 0;
    std::string ParameterFileText;  // the parameter file's text while it lay in the report folder
    TReportItemOutcome Outcome;
};

// Watches the items until each has ended (generated or failed), reading
// each parameter file the moment it appears; raises nothing, the caller
// checks what it answers.
std::map<int, TWatched> WatchUntilEnded(const TReportDatabase &db, const fs::path &folder,
                                        std::map<int, TWatched> items, std::chrono::seconds timeout,
                                        const std::function<void(int key, int state)> &onState = {})
{
    const auto deadline = Clock::now() + timeout;
    // The item reads keep one connection: a new one per read takes long
    // enough on a loaded machine for a short run's parameter file to come
    // and go unseen.
    TKroItemAccessLock connection(true);
    std::set<int> open;
    for (const auto &[key, watched] : items)
        open.insert(key);
    auto nextRead = Clock::now();
    while (!open.empty() && Clock::now() < deadline) {
        for (auto &[key, watched] : items) {
            const fs::path file = ParameterFile(folder, watched.Type, key);
            if (watched.ParameterFileText.empty() && fs::exists(file))
                try {
                    watched.ParameterFileText = FileText(file);
                } catch (const std::exception &) {
                    // Gone between the look and the read: the program ended.
                }
        }
        // The database is asked less often than the folder is looked at.
        if (Clock::now() >= nextRead) {
            nextRead = Clock::now() + 100ms;
            for (auto it = open.begin(); it != open.end();) {
                TWatched &watched = items[*it];
                watched.Outcome = db.ReadReportItem(*it);
                if (onState)
                    onState(*it, watched.Outcome.State);
                it = watched.Outcome.State == risGenerated || watched.Outcome.State == risFailed ? open.erase(it)
                                                                                                 : std::next(it);
            }
        }
        std::this_thread::sleep_for(2ms);
    }
    return items;
}

bool WaitFor(const std::function<bool()> &condition, std::chrono::seconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// Checks a finished PDF: pages, paper and a title that its text shows.
void ExpectReadablePdf(const fs::path &pdf)
{
    SCOPED_TRACE(pdf.string());
    EXPECT_GE(std::atoi(PdfInfo(pdf.string(), "Pages").c_str()), 1) << PdfInfo(pdf.string(), "Pages");
    const std::string paper = PdfInfo(pdf.string(), "Page size");
    EXPECT_TRUE(paper.ends_with(" pts (A4)") || paper.ends_with(" pts (letter)")) << paper;
    const std::string title = PdfInfo(pdf.string(), "Title");
    ASSERT_FALSE(title.empty());
    ASSERT_EQ(title.find("no Title"), std::string::npos) << title;
    EXPECT_NE(Squeezed(PdfText(pdf)).find(title), std::string::npos) << title << "\n" << PdfText(pdf);
}

bool HasExtension(const fs::path &file, bool pdf)
{
    std::string extension = file.extension().string();
    for (char &c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == (pdf ? ".pdf" : ".csv");
}

// A connection of the GLOBAL user to the running monitoring server.
std::unique_ptr<TCvClientConnection> Connect(const TServerDaemon &server, bool notification)
{
    const std::string hash = GetPasswordHash("GLOBAL", server.GlobalPassword());
    auto transport = std::make_unique<TTlsSrpClientTransport>(TTlsSrpOptions{}, "GLOBAL", hash);
    transport->Connect("127.0.0.1", server.Port(), 30s);
    auto client = std::make_unique<TCvClientConnection>(std::move(transport));
    client->SetReadTimeout(notification ? 0ms : 60s);
    client->Login({"GLOBAL", hash, notification, false, {}});
    return client;
}

// The notifications of one connection with the time each came, read on a
// thread of its own until the object goes.
class TTimedNotifications {
public:
    explicit TTimedNotifications(std::unique_ptr<TCvClientConnection> connection)
        : FConnection(std::move(connection)), FThread([this] {
              try {
                  FConnection->ReadNotifications([this](const TCvNotification &notification) {
                      const std::lock_guard guard(FLock);
                      FReceived.push_back({notification.Name, Clock::now()});
                  });
              } catch (const std::exception &) {
                  // Aborted when the object goes.
              }
          })
    {
    }
    ~TTimedNotifications()
    {
        FConnection->Abort();
        FThread.join();
    }
    TTimedNotifications(const TTimedNotifications &) = delete;
    TTimedNotifications &operator=(const TTimedNotifications &) = delete;

    // Whether a notification of the name came after the time.
    bool CameAfter(const std::string &name, Clock::time_point time) const
    {
        const std::lock_guard guard(FLock);
        return std::any_of(FReceived.begin(), FReceived.end(),
                           [&](const auto &each) { return each.first == name && each.second > time; });
    }

private:
    const std::unique_ptr<TCvClientConnection> FConnection;
    mutable std::mutex FLock;
    std::vector<std::pair<std::string, Clock::time_point>> FReceived;  // guarded by FLock
    std::thread FThread;
};

// The report types the shipped reports.ini names: "Type" + (type + 1).
std::vector<int> ShippedReportTypes()
{
    const char *source = std::getenv("VELTO_SOURCE_DIR");
    const TIniFile settings((fs::path(source ? source : ".") / "deploy" / "reports.ini").string());
    std::vector<int> types;
    for (int type = 0; type < 24; ++type)
        if (!settings.ReadString("Report Types", "Type" + std::to_string(type + 1), "").empty())
            types.push_back(type);
    return types;
}

// One seeded database on the local server for the programs of the suite.
class ReportServerEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        FDatabase = std::make_unique<TReportDatabase>();
        FSeed = SeedDatabase(*FDatabase);
    }
    static void TearDownTestSuite() { FDatabase.reset(); }

    static inline std::unique_ptr<TReportDatabase> FDatabase;
    static inline TEndToEndSeed FSeed;
};

// Every built program runs as the server launches it, three at a time: the
// parameter file holds the item's parameters while the program runs and is
// gone after, the item ends generated with its time and a file of the
// report folder, each PDF reads whole and each type's usage counts its runs
// and their seconds.
TEST_F(ReportServerEndToEnd, EveryProgramRunsToAFinishedReport)
{
    TReportServerDaemon::TOptions options;
    options.Settings = {{"Main", "MaxReports", "3"}, {"Main", "EnableStats", "False"}};
    TReportServerDaemon server(FDatabase->Database(), options);
    const fs::path reportFolder = server.Home();

    const TServerServices services(ServerParameters());
    TVeltoServerEngine engine(services);
    const std::vector<TRequest> requests = EveryProgram(FSeed);
    std::map<int, TWatched> items;
    std::map<int, const TRequest *> requestOf;
    std::map<int, int> runsOfType;
    for (const TRequest &request : requests) {
        const std::unique_ptr<TReportItem> item = NewRequest(request, FSeed.Site);
        engine.Jobs().SaveReportItem(*item);
        ASSERT_GT(item->GetReportItemID(), 0);
        items[item->GetReportItemID()] = {.Type = request.Type};
        requestOf[item->GetReportItemID()] = &request;
        ++runsOfType[request.Type];
    }

    const auto started = Clock::now();
    int mostAtOnce = 0;
    std::map<int, int> states;
    server.Start();
    const std::map<int, TWatched> watched =
        WatchUntilEnded(*FDatabase, reportFolder, items, 300s, [&](int key, int state) {
            states[key] = state;
            int processing = 0;
            for (const auto &[k, s] : states)
                processing += s == risProcessing ? 1 : 0;
            mostAtOnce = std::max(mostAtOnce, processing);
        });
    const int elapsed = static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - started).count()) + 1;

    for (const auto &[key, seen] : watched) {
        const TRequest &request = *requestOf.at(key);
        SCOPED_TRACE(request.Output + " (type " + std::to_string(request.Type) + ", item " + std::to_string(key) + ")");
        ASSERT_EQ(seen.Outcome.State, risGenerated) << seen.Outcome.Reason << "\n" << server.Errors();
        EXPECT_EQ(seen.ParameterFileText, request.Parameters);
        EXPECT_FALSE(fs::exists(ParameterFile(reportFolder, request.Type, key)));
        EXPECT_GE(seen.Outcome.ProcessingTime, 0);
        EXPECT_LE(seen.Outcome.ProcessingTime, elapsed);
        const fs::path file(seen.Outcome.Filename);
        EXPECT_EQ(file.parent_path(), reportFolder);
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
        EXPECT_TRUE(HasExtension(file, request.Pdf)) << file;
        EXPECT_EQ(file.stem().string(), request.Output);
        if (request.Pdf)
            ExpectReadablePdf(file);
        else
            EXPECT_FALSE(FileText(file).empty());
    }
    EXPECT_LE(mostAtOnce, 3);

    // A program's seconds are counted at the tick after it ended, so each
    // run counts at least one tick.
    const int tick = static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(TReportLauncher::TimerInterval).count());
    for (const auto &[type, runs] : runsOfType) {
        SCOPED_TRACE("type " + std::to_string(type));
        std::unique_ptr<TReportUsage> usage;
        EXPECT_TRUE(WaitFor(
            [&] {
                try {
                    usage = engine.Jobs().GetReportUsage(type);
                } catch (const std::exception &) {
                    usage.reset();
                }
                return usage && usage->GetDuration() >= runs * tick;
            },
            60s))
            << (usage ? std::to_string(usage->GetDuration()) + " s" : std::string("no usage record"));
        ASSERT_NE(usage, nullptr);
        EXPECT_EQ(usage->GetCount(), runs);
        EXPECT_LE(usage->GetDuration(), runs * (elapsed + 60));
    }
    EXPECT_EQ(server.Stop(), 0) << server.Errors();
}

// Beside the monitoring server in its base folder (no report server folder
// of its own): it offers the shipped report types, a client's request runs,
// a notification connection hears of the finished report, which the client
// fetches byte for byte, also a file the client's "Format=PDF" named ".PDF",
// and the item is then viewed.
TEST_F(ReportServerEndToEnd, MonitoringServerClientsRequestAndFetchReports)
{
    TServerDaemon::TOptions options;
    options.ReportServer = true;
    TServerDaemon server(FDatabase->Database(), options);
    server.Start();
    ASSERT_TRUE(server.ReportServer()->Running());
    const std::unique_ptr<TCvClientConnection> client = Connect(server, false);

    TIntegerList offered;
    client->Call(
        "RPC_GETREPORTTYPES", [](auto &w) { w.AddBoolean(true); }, [&](auto &r) { r.GetIntegers(offered); });
    std::vector<int> types;
    for (int i = 0; i < offered.Count(); ++i)
        types.push_back(offered.Get(i));
    const std::vector<int> shipped = ShippedReportTypes();
    EXPECT_EQ(types, shipped);
    EXPECT_EQ(shipped.size(), TReportServerDaemon::ReportPrograms().size());

    const TTimedNotifications notifications(Connect(server, true));
    const TRequest requests[] = {
        {rtPellinor, "Alarms", March(FSeed.Site, "PDF") + "[Pellinor]\r\n"},
        {rtQuessary, "ActivityRaw", March(FSeed.Site) + "[Quessary]\r\nRawDataFormat=1\r\n", false},
    };
    for (const TRequest &request : requests) {
        SCOPED_TRACE(request.Output);
        const std::unique_ptr<TReportItem> item = NewRequest(request, FSeed.Site);
        int key = 0;
        client->Call(
            "SAVEREPORTITEM", [&](auto &w) { w.AddItem(item.get()); }, [&](auto &r) { key = r.GetInteger(); });
        ASSERT_GT(key, 0);

        // The last look that found the item not yet generated: the watcher
        // tells of the change after it.
        auto notGenerated = Clock::now();
        const std::map<int, TWatched> watched = WatchUntilEnded(
            *FDatabase, server.Home(), {{key, {.Type = request.Type}}}, 180s, [&](int, int state) {
                if (state != risGenerated)
                    notGenerated = Clock::now();
            });
        const TWatched &seen = watched.at(key);
        ASSERT_EQ(seen.Outcome.State, risGenerated) << seen.Outcome.Reason << "\n" << server.ReportServer()->Errors();
        EXPECT_EQ(seen.ParameterFileText, request.Parameters);
        EXPECT_TRUE(WaitFor([&] { return notifications.CameAfter("MLEVENT_REPORT_ITEMS_CHANGED", notGenerated); },
                            60s));

        const fs::path file(seen.Outcome.Filename);
        EXPECT_EQ(file.parent_path(), server.Home());
        EXPECT_EQ(file.filename().string(), request.Output + (request.Pdf ? ".PDF" : ".csv"));
        std::string bytes;
        client->Call(
            "GETREPORT", [&](auto &w) { w.AddInteger(key); }, [&](auto &r) { bytes = r.GetBytes(); });
        EXPECT_EQ(bytes, FileText(file));
        EXPECT_FALSE(bytes.empty());
        if (request.Pdf)
            ExpectReadablePdf(file);
        EXPECT_EQ(FDatabase->ReadReportItem(key).State, risViewed);
    }
    EXPECT_EQ(server.Stop(), 0) << server.Errors();
}

} // namespace
