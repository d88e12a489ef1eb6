#include "server/engine/tests/AddSiteFixture.h"

#include "model/inputs/uDeviceInput.h"
#include "model/sites/uConnectionInfo.h"
#include "server/controllers/r3302/uJSONToConfiguration.h"
#include "server/settings/uServerParameters.h"
#include "testing/uR3302Simulator.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

using namespace model;
using namespace server;

namespace {

// A simulated R3302 on an address of its own, answering its fixtures (the
// configuration of "North Substation": two strings, software 2.4.1,
// hardware 1.2, zone Europe/London, alarm websocket; a discharge log not
// stored yet).
class AddR3302Site : public AddSiteFixture {
protected:
    ~AddR3302Site() override { StopWorkers(); }

    std::unique_ptr<TR3300AndConnection> SouthBundle()
    {
        return Bundle("South", 2, FSimulator.Address(), FSimulator.Port(TR3302Listener::Http));
    }

    // The actions the queue ran, once it has run one the test queues now:
    // it runs them in order.
    std::vector<std::string> ActionsRun(int r3300Id)
    {
        const std::string marker = "ACTION_CHECK_CONNECTIONS" + std::to_string(r3300Id);
        FEngine.Commands().ForceCommsCheck(r3300Id);
        std::vector<std::string> runs;
        EXPECT_TRUE(WaitFor([&] {
            runs = TActionRuns::Instance().WaitForRuns(0);
            return std::ranges::find(runs, marker) != runs.end();
        }));
        runs.erase(std::ranges::find(runs, marker), runs.end());
        return runs;
    }

    // The downloads the queue started for the controller.
    std::vector<std::string> DownloadsStarted(int r3300Id)
    {
        std::vector<std::string> started;
        for (const std::string &run : ActionsRun(r3300Id))
            if (run.starts_with("ACTION_START_DOWNLOADS" + std::to_string(r3300Id) + ","))
                started.push_back(run);
        return started;
    }

    // One triggered log as the controller lists it, started `seconds` after
    // midnight of 15 November 2023.
    static nlohmann::json Recording(int seconds, int string, const char *kind)
    {
        const int start = 1700006400 + seconds;
        return {{"file_timestamp", start + string}, {"is_being_written", false},
                {"local_start_timestamp", start},   {"local_end_timestamp", start + 600},
                {"string_index", string},           {"sub_type", kind}};
    }

    // The settings the server holds; the R3302 worker's options point into them.
    TServerParameters FParameters;
    TR3302Simulator FSimulator;
};

} // namespace

// A job saves the controller and, from its configuration read over the
// worker's own connection with the controllers' token of the settings, its
// inputs, time zone and features; then its versions, its discharge log
// announced, its first downloads queued for every string (limits, charge,
// discharge, long-term, none deleted) and its settings saved enabled with
// the clients told.
TEST_F(AddR3302Site, AJobSavesTheControllerFromItsConfigurationAndQueuesItsDownloads)
{
    FParameters.Server.HttpAuthorizationToken = "Bearer from-the-store";
    TAddSiteOptions options = AddSiteOptionsFromServerParameters(FParameters);
    options.Worker.IdlePoll = Options().Worker.IdlePoll;
    options.Worker.OnState = Options().Worker.OnState;
    TCvAddSiteMgr &manager = Manager(options);
    ASSERT_TRUE(manager.AddSite(*SouthBundle()));
    ASSERT_TRUE(WaitForEnd(manager));

    EXPECT_EQ(manager.GetAddSiteResult(), ADD_SITE_RESULT_COMPLETE);
    EXPECT_EQ(LastError(manager), "");
    EXPECT_EQ(FStates.Taken(), CompleteRun());
    const int key = manager.GetR3300ID();
    ASSERT_GT(key, 0);
    const std::unique_ptr<TCvR3300> saved = Loaded<TCvR3300>(key);
    EXPECT_FALSE(saved->GetConfigUpdating());
    EXPECT_EQ(saved->GetTimeZone(), "Europe/London");
    EXPECT_TRUE(saved->GetSupportsAlarmWebSocket());
    EXPECT_EQ(saved->GetMonitorSubType(), 0);
    EXPECT_EQ(saved->GetSoftwareVersion(), "2.4.1");
    EXPECT_EQ(saved->GetHardwareVersion(), "1.2");
    const int link = saved->GetConnectionInfoID();
    EXPECT_TRUE(Loaded<TConnectionInfo>(link)->GetEnabled());
    TJSONToConfiguration document(TR3302Simulator::FixtureText("configuration.json"), key);
    document.Parse();
    ASSERT_GT(document.DeviceInputs().Count(), 0);
    TDeviceInputs inputs;
    FEngine.DeviceInputs().GetDeviceInputsForR3300(key, inputs);
    EXPECT_EQ(inputs.Count(), document.DeviceInputs().Count()) << "every input of the document, served by the store";
    EXPECT_EQ(Count(&TDeviceInput::StaticClass()), document.DeviceInputs().Count());

    const std::vector<TR3302SimRequest> configurationReads = FSimulator.Requests("GET", R3302SimPath::Configuration);
    ASSERT_FALSE(configurationReads.empty());
    EXPECT_EQ(configurationReads.front().Header("Authorization"), "Bearer from-the-store");
    EXPECT_EQ(MessagesNamed("MLEVENT_DISCHARGE_EVENT"),
              std::vector<std::string>{"MLEVENT_DISCHARGE_EVENT:" + std::to_string(key)});
    EXPECT_EQ(MessagesNamed("MLEVENT_CIUPDATED"),
              std::vector<std::string>{"MLEVENT_CIUPDATED:" + std::to_string(link)});
    EXPECT_EQ(DownloadsStarted(key),
              std::vector<std::string>{"ACTION_START_DOWNLOADS" + std::to_string(key) + ",-2,N,4.0.1.2"});
}

// Laptop mode asks only for the limits; skipping the first downloads goes
// from the last stage to the end without asking for any.
TEST_F(AddR3302Site, LaptopModeAndSkippingTheFirstDownloads)
{
    const struct {
        const char *Name;
        bool LaptopMode;
        bool SkipFirst;
        bool ChecksMemory;
        std::string Types; // of the downloads queued; empty: none
    } cases[] = {
        {"laptop mode", true, false, true, "4"},
        {"first downloads skipped", false, true, false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        FStates.Clear();
        TAddSiteOptions options = Options();
        options.Worker.LaptopMode = c.LaptopMode;
        options.Worker.MemoryDownloadSkipFirst = c.SkipFirst;
        TCvAddSiteMgr &manager = Manager(options);
        ASSERT_TRUE(manager.AddSite(*SouthBundle()));
        ASSERT_TRUE(WaitForEnd(manager));
        EXPECT_EQ(manager.GetAddSiteResult(), ADD_SITE_RESULT_COMPLETE);
        std::vector<int> expected = CompleteRun();
        if (!c.ChecksMemory)
            std::erase(expected, ADD_SITE_STATE_CHECK_MEMORY);
        EXPECT_EQ(FStates.Taken(), expected);
        const int key = manager.GetR3300ID();
        const std::vector<std::string> downloads = DownloadsStarted(key);
        if (c.Types.empty())
            EXPECT_TRUE(downloads.empty());
        else
            EXPECT_EQ(downloads,
                      std::vector<std::string>{"ACTION_START_DOWNLOADS" + std::to_string(key) + ",-2,N," + c.Types});
    }
}

// The site check of an R3302 counts its recordings and passes unless its
// discharges and charges per day and string exceed 10 ÷ days + the allowance
// per day, rounded to the nearest with halves to even; recordings of other
// modes count only for the strings. The response is the check's error.
TEST_F(AddR3302Site, TheSiteCheckCountsTheRecordingsPerDayAndString)
{
    const auto many = [](int count, const char *kind, int hoursApart = 0, int string = 1) {
        std::vector<nlohmann::json> recordings;
        for (int i = 0; i < count; ++i)
            recordings.push_back(Recording(i * hoursApart * 3600 + i, string, kind));
        return recordings;
    };
    const auto join = [](std::vector<nlohmann::json> a, const std::vector<nlohmann::json> &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const struct {
        const char *Name;
        int MaxDownloadsPerDay;
        std::vector<nlohmann::json> Recordings;
        TSiteCheckResult Result;
        const char *Response;
    } cases[] = {
        {"five discharges on one day: 5 of 11", 1, many(5, "discharge"), SITE_CHECK_RESULT_SUCCESS, "Processing"},
        {"eleven on one day: 11 of 11", 1, join(many(6, "discharge"), many(5, "charge")), SITE_CHECK_RESULT_SUCCESS,
         "Processing"},
        {"twelve on one day: 12 of 11", 1, many(12, "discharge"), SITE_CHECK_RESULT_DOWNLOADS_ERROR,
         "Too Many Downloads"},
        {"other modes only", 1, many(40, "impedance"), SITE_CHECK_RESULT_SUCCESS, "Processing"},
        {"three a day on four days: 3 of 2.5, which is 2", 0, many(12, "discharge", 8),
         SITE_CHECK_RESULT_DOWNLOADS_ERROR, "Too Many Downloads"},
        {"two a day on four days: 2 of 2", 0, many(8, "discharge", 12), SITE_CHECK_RESULT_SUCCESS, "Processing"},
        {"twelve on one string, a second string's other log: 6 of 11", 1,
         join(many(12, "discharge"), many(1, "impedance", 0, 2)), SITE_CHECK_RESULT_SUCCESS, "Processing"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        FSimulator.SetReply("GET", R3302SimPath::TriggeredList, {{"triggered_logs", c.Recordings}});
        TSiteCheckOptions options = Options().SiteCheck;
        options.MaxDownloadsPerDay = c.MaxDownloadsPerDay;
        TCvSiteCheckThread check(FServices, options);
        ASSERT_TRUE(check.SiteCheckStart(*SouthBundle()));
        int code = 0;
        int downloads = 0;
        std::string response, siteName;
        ASSERT_TRUE(WaitFor([&] {
            return check.GetResult(code, response, siteName, downloads) != SITE_CHECK_RESULT_PROCESSING;
        }));
        EXPECT_EQ(check.GetResult(code, response, siteName, downloads), c.Result);
        EXPECT_EQ(code, TEngineConnections::CheckNewSite);
        EXPECT_EQ(response, c.Response);
        EXPECT_EQ(siteName, "North Substation");
        EXPECT_EQ(downloads, static_cast<int>(c.Recordings.size()));
    }
}
