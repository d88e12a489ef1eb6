#include "importexport/tests/ExporterFixture.h"
#include "importexport/uExportControl.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "server/engine/tests/StoredEvents.h"

#include <cmath>
#include <map>

using namespace model;
using namespace server;
using namespace importexport;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class ExporterAutomatic : public ExporterFixture {
protected:
    static int SiteOfType(const std::string &name, int monitorType)
    {
        return Stored<TCvR3300>([&](TCvR3300 &controller) {
            controller.SetSiteName(name);
            controller.SetMonitorType(monitorType);
            controller.SetTimeZone("GMT Standard Time");
        });
    }

    // Removes the site's record, as if it had never been.
    static void Forget(int site)
    {
        TKroItemAccessLock access;
        access->ExecSQLUpdate("DELETE FROM " + access->ClassNameToTable(&TCvR3300::StaticClass()) +
                              " WHERE PKEY = " + std::to_string(site));
    }

    // To the millisecond, as detail files keep times.
    static TDateTime Ms(TDateTime time) { return TDateTime(std::round(time.Value * MSecsPerDay) / MSecsPerDay); }

    // The detail files of a request still to run, in their number order,
    // their times to the millisecond.
    std::vector<TExportDetail> Details(int key) const
    {
        std::vector<fs::path> files;
        for (const auto &entry : fs::directory_iterator(FExporter->WorkingFolder() / std::to_string(key) / "Requests"))
            files.push_back(entry.path());
        std::ranges::sort(files, {}, [](const fs::path &file) { return DetailFileNumber(file); });
        std::vector<TExportDetail> details;
        for (const fs::path &file : files) {
            details.push_back(ReadDetailFile(file));
            details.back().Timestamp = Ms(details.back().Timestamp);
        }
        return details;
    }

    // The requests with keys above `after`.
    std::vector<std::unique_ptr<TExportRequest>> RequestsAfter(int after)
    {
        std::vector<std::unique_ptr<TExportRequest>> requests = Requests();
        std::erase_if(requests, [after](const auto &request) { return request->GetExportRequestID() <= after; });
        return requests;
    }

    int LastRequestKey()
    {
        const auto requests = Requests();
        return requests.empty() ? 0 : requests.back()->GetExportRequestID();
    }

    bool AllComplete()
    {
        const std::vector<int> states = States();
        return !states.empty() && std::ranges::all_of(states, [](int state) { return state == ersComplete; });
    }

    // The folders below the downloads folder, each with its file names.
    std::map<std::string, std::vector<std::string>> Downloads() const
    {
        std::map<std::string, std::vector<std::string>> folders;
        for (const std::string &name : Names(FExporter->DirectExportFolder()))
            folders[name] = Names(FExporter->DirectExportFolder() / name);
        return folders;
    }

    fs::path Trigger(const char *name) const { return FHome / name; }

    static void ExpectNear(TDateTime actual, TDateTime expected)
    {
        EXPECT_LT(std::abs(actual - expected) * 86400, 0.002)
            << DateTimeToStr(actual) << " vs " << DateTimeToStr(expected);
    }

    // An automatic request of the site, due `position` minutes after `now`,
    // about the day before `now`, with the details of every switch.
    void ExpectAutomaticRequest(const TExportRequest &request, int site, int position, TDateTime now) const
    {
        SCOPED_TRACE(site);
        EXPECT_EQ(request.GetR3300ID(), site);
        EXPECT_EQ(request.GetExportMethod(), emSystem);
        EXPECT_EQ(request.GetExportState(), ersRequested);
        EXPECT_EQ(request.GetFileFormats(), "xml");
        EXPECT_EQ(request.GetExportRetainDuration(), 86400);
        ExpectNear(request.GetSchedule(), now + position / 1440.0);
        ExpectNear(request.GetDetailsStart(), now - 1);
        ExpectNear(request.GetDetailsEnd(), now - 1);
        EXPECT_EQ(request.GetProgressTotalSteps(), 3);
        EXPECT_EQ(Details(request.GetExportRequestID()),
                  (std::vector<TExportDetail>{{Ms(now - 1), site, AllStrings, TExportMemoryType::Alarm, "xml"},
                                              {Ms(now - 1), site, AllStrings, TExportMemoryType::SiteLog, "xml"},
                                              {Ms(now - 1), site, 4, TExportMemoryType::CommStats, "xml"}}));
    }
};

// A change of day exports the day before of every site that is not an R3300,
// each due as many minutes later as the site stands in the list; the files go
// to a folder per site, ":" in its name made "_", and those of a site that is
// gone meanwhile to "Unknown System". The trigger file then asks for a second
// full set the same day and is gone.
TEST_F(ExporterAutomatic, ADayChangeAndTheTriggerEachExportEverySiteButR3300s)
{
    const int hall = SiteOfType("Hall", 2);
    SiteOfType("Old Hall", 1);
    const int bay = SiteOfType("Bay: 2", 0);
    const int gone = SiteOfType("Gone", 2);
    StoredEvent(hall, "A  ", EncodeDateTime(2024, 3, 10, 8, 0, 0, 0));
    StartExporter();
    FExporter->TimerCallback();
    EXPECT_TRUE(Requests().empty());

    FClock.Advance(12h + 30s);
    const TDateTime dayChange = Now();
    FExporter->TimerCallback();
    {
        const auto requests = Requests();
        ASSERT_EQ(requests.size(), 3U);
        ExpectAutomaticRequest(*requests[0], hall, 0, dayChange);
        ExpectAutomaticRequest(*requests[1], bay, 2, dayChange);
        ExpectAutomaticRequest(*requests[2], gone, 3, dayChange);
    }
    Forget(gone);
    // Every request due.
    FClock.Advance(4min);
    ASSERT_TRUE(PassUntil([&] { return AllComplete(); })) << ::testing::PrintToString(States());
    EXPECT_EQ(Downloads(),
              (std::map<std::string, std::vector<std::string>>{
                  {"Bay_ 2", {"Bay: 2 - [CommStats][10-Mar-24].xml"}},
                  {"Hall", {"Hall - [Alarms][10-Mar-24].xml", "Hall - [CommStats][10-Mar-24].xml"}},
                  {"Unknown System", {"Unknown System - [CommStats][10-Mar-24].xml"}}}));

    const int before = LastRequestKey();
    WriteWholeFile(Trigger("AutomaticExport.trigger"), "");
    const TDateTime triggered = Now();
    FExporter->TimerCallback();
    EXPECT_FALSE(fs::exists(Trigger("AutomaticExport.trigger")));
    const auto requests = RequestsAfter(before);
    ASSERT_EQ(requests.size(), 2U);
    ExpectAutomaticRequest(*requests[0], hall, 0, triggered);
    ExpectAutomaticRequest(*requests[1], bay, 2, triggered);
}

// The switches choose the details; with automatic exports off neither the
// change of day nor the trigger file is looked at.
TEST_F(ExporterAutomatic, TheSwitchesChooseTheDetails)
{
    const int site = SiteOfType("Hall", 2);
    const struct {
        const char *Name;
        std::map<std::string, std::string> Switches;
        std::vector<int> MemoryTypes; // none: no request
    } cases[] = {
        {"site logs only", {{"Alarms", "0"}, {"SiteLogs", "1"}, {"CommStats", "0"}}, {TExportMemoryType::SiteLog}},
        {"alarms and statistics",
         {{"Alarms", "true"}, {"SiteLogs", "false"}},
         {TExportMemoryType::Alarm, TExportMemoryType::CommStats}},
        {"off", {{"Enabled", "0"}}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove(FHome / "Exporter.ini");
        SetSetting("Main", "Database", FDatabase.Database().Params().Database);
        SetSetting("Main", "MaxThreads", "0");
        for (const auto &[key, value] : c.Switches)
            SetSetting("Automatic", key, value);
        StartExporter();
        const int before = LastRequestKey();
        FClock.Advance(24h);
        WriteWholeFile(Trigger("AutomaticExport.trigger"), "");
        FExporter->TimerCallback();
        const auto requests = RequestsAfter(before);
        if (c.MemoryTypes.empty()) {
            EXPECT_TRUE(requests.empty());
            EXPECT_TRUE(fs::exists(Trigger("AutomaticExport.trigger")));
        } else {
            // The day change and the trigger each.
            ASSERT_EQ(requests.size(), 2U);
            EXPECT_FALSE(fs::exists(Trigger("AutomaticExport.trigger")));
            for (const auto &request : requests) {
                std::vector<int> types;
                for (const TExportDetail &detail : Details(request->GetExportRequestID())) {
                    EXPECT_EQ(detail.MonitorId, site);
                    types.push_back(detail.MemoryType);
                }
                EXPECT_EQ(types, c.MemoryTypes);
                EXPECT_EQ(request->GetProgressTotalSteps(), static_cast<int>(c.MemoryTypes.size()));
            }
        }
        StopExporter();
        fs::remove(Trigger("AutomaticExport.trigger"));
    }
}

// export_all.trigger dumps every site with stored data, from its first to
// its last stored time: structure and all alarms as "xml", each string's
// summaries and each charge and discharge as "csv"; the files go to the
// site's folder. A site without data gets no request.
TEST_F(ExporterAutomatic, TheDumpTriggerDumpsEverySiteWithData)
{
    const int hall = SiteOfType("Hall", 2);
    // String voltages: the inputs whose headers hold charges and discharges.
    const int input = AddInput(hall, 1, 0, 2, 3);
    AddInput(hall, 2, 0, 2, 3);
    const int idle = SiteOfType("Idle", 2);
    AddInput(idle, 1, 0, 2, 3);
    const TDateTime first = EncodeDateTime(2024, 3, 8, 6, 0, 0, 0);
    const TDateTime last = EncodeDateTime(2024, 3, 9, 18, 0, 0, 0);
    StoredEvent(hall, "A  ", first);
    StoredEvent(hall, "A  ", last);
    const TDateTime discharge = EncodeDateTime(2024, 3, 8, 9, 0, 0, 0);
    const TDateTime charge = EncodeDateTime(2024, 3, 8, 12, 0, 0, 0);
    for (const auto &[start, mode] : {std::pair{discharge, "d"}, std::pair{charge, "C"}, std::pair{last, "x"}})
        Stored<TDeviceInputDataHeader>([&](TDeviceInputDataHeader &header) {
            header.SetDeviceInputID(input);
            header.SetStartDate(start);
            header.SetMode(mode);
        });
    StartExporter();
    WriteWholeFile(Trigger("export_all.trigger"), "");
    FExporter->TimerCallback();
    EXPECT_FALSE(fs::exists(Trigger("export_all.trigger")));
    {
        const auto requests = Requests();
        ASSERT_EQ(requests.size(), 1U);
        const TExportRequest &request = *requests[0];
        EXPECT_EQ(request.GetR3300ID(), hall);
        EXPECT_EQ(request.GetExportMethod(), emSystem);
        EXPECT_EQ(request.GetExportState(), ersRequested);
        ExpectNear(request.GetSchedule(), Now() + 10 * OneSecond);
        ExpectNear(request.GetDetailsStart(), first);
        ExpectNear(request.GetDetailsEnd(), last);
        EXPECT_EQ(request.GetProgressTotalSteps(), 6);
        using namespace TExportMemoryType;
        EXPECT_EQ(Details(request.GetExportRequestID()),
                  (std::vector<TExportDetail>{{first, hall, AllStrings, DeviceInputs, "xml"},
                                              {first, hall, AllStrings, Alarms, "xml"},
                                              {first, hall, 1, Summaries, "csv"},
                                              {first, hall, 2, Summaries, "csv"},
                                              {discharge, hall, 1, Discharges, "csv"},
                                              {charge, hall, 1, Charges, "csv"}}));
    }
    ASSERT_TRUE(PassUntil([&] { return AllComplete(); })) << ::testing::PrintToString(States());
    EXPECT_EQ(Downloads(), (std::map<std::string, std::vector<std::string>>{
                               {"Hall",
                                {"Hall - [Alarms].xml", "Hall - [Charge][String 1][08-Mar-24][12.00.00][0s].csv",
                                 "Hall - [Discharge][String 1][08-Mar-24][09.00.00][0s].csv",
                                 "SITE STRUCTURE.xml"}}}));
}

} // namespace
