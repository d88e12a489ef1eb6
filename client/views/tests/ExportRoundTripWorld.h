#pragma once

#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroSystem.h"
#include "client/foundation/uClientDialogs.h"
#include "client/testkit/LoggedInClient.h"
#include "importexport/uExportArchivePassword.h"
#include "model/sites/uCvR3300.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "server/calls/tests/R3300HandlerFixture.h"
#include "testing/uFakeClock.h"
#include "testing/uReportDatabase.h"
#include "testing/uScriptedDialogs.h"
#include "testing/uServiceDaemon.h"
#include "testing/uStoredRecord.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;
using namespace importexport;

// The export round trip's world: the kit's daemon (CvMonitorServer on a
// server-kind scratch database) with the export service CvExporter beside
// it, working, and one system with data in one day, Day, that an export of
// that day turns into an archive.
//
// What is stored (TRoundTripSeed, by SeedRoundTripSystem):
// - "Harbour": a system without a connection (nothing polls it), strings 1
//   and 2 of two blocks each;
// - on each string's voltage input a charge at Day 10:00 and a discharge
//   at Day 14:00, Samples readings a minute apart;
// - an alarm on block 1 of string 2 at Day 09:15 and a site log entry at
//   Day 12:00.
// An export of Day with all kinds makes ten details: comm stats, the inputs,
// each string's charge and discharge, the site log, each string's summary
// and the alarms.
//
// For other worlds (the real-window run): call SeedRoundTripSystem from the
// world's store hook and give the daemon RoundTripOptions; or derive from
// ExportRoundTripWorld, whose SetUpTestSuite does both. SetUpWorld(0) holds
// the service from working ("MaxThreads" 0): a request it starts keeps
// state 4 ("Processing"), since no worker takes its details.
namespace exportroundtrip {
inline constexpr const char *SystemName = "Harbour";
inline constexpr int Samples = 20;
inline const TDateTime Day = EncodeDateTime(2025, 3, 4, 0, 0, 0, 0);
inline const TDateTime Charge = EncodeDateTime(2025, 3, 4, 10, 0, 0, 0);
inline const TDateTime Discharge = EncodeDateTime(2025, 3, 4, 14, 0, 0, 0);
inline const TDateTime Alarm = EncodeDateTime(2025, 3, 4, 9, 15, 0, 0);
inline const TDateTime SiteLog = EncodeDateTime(2025, 3, 4, 12, 0, 0, 0);
// Workers of the export service: each looks for its next detail every 5 s.
inline constexpr int WorkingThreads = 3;
// The service's pass, shortened from 2.5 s.
inline constexpr const char *PassInterval = "-passinterval=500";
// How long the services may take for what a test waits for.
inline constexpr auto Limit = std::chrono::seconds(120);
} // namespace exportroundtrip

struct TRoundTripSeed {
    int System = 0;
    std::vector<int> Strings;          // 1, 2
    std::vector<int> StringInputs;     // by string
};

// Stores the system and its data; runs with this process's database access
// open (a world's store hook).
inline TRoundTripSeed SeedRoundTripSystem(TR3300HandlerWorld &world)
{
    using namespace exportroundtrip;
    TRoundTripSeed seed;
    seed.System = Stored<TCvR3300>([](TCvR3300 &r3300) {
        r3300.SetSiteName(SystemName);
        r3300.SetMonitorType(1);
        r3300.SetModBusAddress(1);
        r3300.SetTimeZone("GMT Standard Time");
    });
    TReportDatabase db(world.Database());
    const std::vector<TReportStringInputs> strings =
        db.AddStrings(seed.System, {{.Number = 1, .Name = "String 1", .Monoblocks = 2},
                                    {.Number = 2, .Name = "String 2", .Monoblocks = 2}});
    db.SetConnectionStrings(seed.System);
    const auto series = [](TDateTime start, float first) {
        std::vector<TReportSample> samples;
        for (int i = 0; i < Samples; ++i)
            samples.push_back({start + i * 60 * OneSecond, first - static_cast<float>(i) * 0.015625F});
        return samples;
    };
    for (std::size_t s = 0; s < strings.size(); ++s) {
        seed.Strings.push_back(static_cast<int>(s) + 1);
        seed.StringInputs.push_back(strings[s].StringInput);
        db.AddDataHeader(strings[s].StringInput, Charge, "C", series(Charge, 54.0F));
        db.AddDataHeader(strings[s].StringInput, Discharge, "D", series(Discharge, 51.0F));
    }
    db.AddEvent(seed.System, {.EventTime = Alarm, .Severity = 2, .StringNumber = 2, .MonoblockNumber = 1,
                              .Value = "14.9"});
    db.AddSiteLog(seed.System, {.Timestamp = SiteLog, .Comment = "Terminals cleaned"});
    return seed;
}

// The daemon's options: the export service beside it with `maxThreads`
// workers and the shortened pass; the server logs each call it serves
// ("RPC: <name> <n>ms"), which counts the parts of a download.
inline TServerDaemon::TOptions RoundTripOptions(int maxThreads)
{
    TServerDaemon::TOptions options;
    options.Settings = {{"LOG", "LogDebug", "TRUE"}};
    options.Services = {{.Program = ExportService(),
                         .Settings = {{"Main", "MaxThreads", std::to_string(maxThreads)}},
                         .Arguments = {exportroundtrip::PassInterval}}};
    return options;
}

// The suite's world and, per test, a TLoggedInClient as Admin on the test's
// TFakeClock (hearing the server's messages), TScriptedDialogs in the dialog
// slot and the documents folder in the daemon's base folder, emptied. The
// suite's tests run in one process on the test's thread, the window thread.
class ExportRoundTripWorld : public R3300HandlerCalls {
protected:
    static void SetUpTestSuite() { SetUpWorld(exportroundtrip::WorkingThreads); }
    static void SetUpWorld(int maxThreads)
    {
        SetUpTestSuiteWithOptions(RoundTripOptions(maxThreads),
                                  [](TR3300HandlerWorld &world) { FSeed = SeedRoundTripSystem(world); });
    }

    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        SetFolderDocumentOverride(Documents().string());
        std::filesystem::remove_all(Documents());
        SetClientDialogs(Dialogs);
        Client = std::make_unique<TLoggedInClient>(World(), World().Admin(), &Clock);
    }
    void TearDown() override
    {
        Client.reset();
        ClearClientDialogs();
        SetFolderDocumentOverride("");
        QLocale::setDefault(QLocale::c());
    }

    static const TRoundTripSeed &Seed() { return FSeed; }
    static std::filesystem::path Documents() { return World().Daemon().Home() / "documents"; }
    // The folder the service puts finished archives in, which the server
    // serves as location "Exports".
    static std::filesystem::path ServerExports() { return World().Daemon().Home() / "Exports" / "Complete"; }
    // The password the service packs the archives with.
    static std::string ArchivePassword()
    {
        return ExportArchivePassword((World().Daemon().Home() / "security.dat").string());
    }
    static TServiceDaemon &Exporter() { return World().Daemon().Service(0); }

    std::shared_ptr<TScriptedDialogs> Dialogs = std::make_shared<TScriptedDialogs>();
    TFakeClock Clock{std::chrono::system_clock::now()};
    std::unique_ptr<TLoggedInClient> Client;

private:
    static inline TRoundTripSeed FSeed;
};
