#pragma once

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKroStrings.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientExceptionReport.h"
#include "client/foundation/uClientReportInfo.h"
#include "client/foundation/uClientReportManager.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/reporting/uNewReport.h"
#include "client/reporting/uReportViewRegistry.h"
#include "client/testkit/LoggedInClient.h"
#include "model/jobs/uReportItem.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uSiteInfo.h"
#include "protocol/uCvServerModule.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "testing/uFakeClock.h"
#include "testing/uReportDatabase.h"
#include "testing/uScriptedDialogs.h"
#include "testing/uStoredRecord.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;

// The keys of the seeded system "Plant", whose stored data the request
// views list: two named strings of four blocks with string-voltage,
// string-current and block-voltage inputs (no temperatures); daily voltage
// summaries on string 1 only; ohmic summaries on both strings over partly
// overlapping spans; one discharge of both strings, the second string's
// starting a few seconds after the first's; an installation date.
struct TPlantSeed {
    int Site = 0;
    std::vector<TReportDischargeStringInputs> Strings;
    std::vector<std::vector<int>> OhmicInputs;  // by string, then block
};

namespace plant {
inline constexpr int Blocks = 4;
inline constexpr int DischargeSamples = 1500;  // 4 s apart: 100 minutes
inline const TDateTime Installed = EncodeDate(2023, 6, 1);
inline const TDateTime VoltageFirst = EncodeDateTime(2024, 1, 1, 6, 0, 0, 0);
inline const TDateTime VoltageLast = EncodeDateTime(2024, 6, 30, 6, 0, 0, 0);
inline const TDateTime Ohmic1First = EncodeDateTime(2024, 2, 1, 7, 0, 0, 0);
inline const TDateTime Ohmic1Last = EncodeDateTime(2024, 4, 25, 7, 0, 0, 0);  // weekly from Ohmic1First
inline const TDateTime Ohmic2First = EncodeDateTime(2024, 3, 1, 7, 0, 0, 0);
inline const TDateTime Ohmic2Last = EncodeDateTime(2024, 5, 31, 7, 0, 0, 0);
inline const TDateTime Discharge1 = EncodeDateTime(2024, 3, 15, 10, 0, 0, 0);
inline const TDateTime Discharge2 = EncodeDateTime(2024, 3, 15, 10, 0, 3, 0);
inline constexpr double SampleStep = 4.0 / 86400.0;
} // namespace plant

inline TPlantSeed SeedPlant(const TScratchDatabase &database)
{
    using namespace plant;
    TReportDatabase db(database);
    TPlantSeed seed;
    // No connection settings: the daemon polls nothing for it.
    seed.Site = Stored<TCvR3300>([](TCvR3300 &r3300) {
        r3300.SetSiteName("Plant");
        r3300.SetMonitorType(1);
    });
    const std::vector<std::string> names{"Alpha Bank", "Beta Bank"};
    seed.Strings = db.AddDischargeStrings(
            seed.Site, {{.Number = 1, .Name = names[0], .Monoblocks = Blocks, .DischargeThreshold = -5.0,
                         .AmbientTemperature = false, .PostTemperatures = false},
                        {.Number = 2, .Name = names[1], .Monoblocks = Blocks, .DischargeThreshold = -5.0,
                         .AmbientTemperature = false, .PostTemperatures = false}});
    // The string count and block ranges are read from the string inputs'
    // connection texts.
    db.SetConnectionStrings(seed.Site);
    // The installation date lives in the system's site record.
    Stored<TSiteInfo>([&](TSiteInfo &site) { site.SetR3300ID(seed.Site); });
    db.SetSiteInstallationDate(seed.Site, Installed);

    std::vector<TReportSummarySeed> summaries;
    for (TDateTime day = VoltageFirst; day <= VoltageLast; day = day + 1.0)
        summaries.push_back({seed.Strings[0].StringInput, day, 53.5F, 54.5F, 54.0F});
    const auto ohmic = [&](int string, TDateTime first, TDateTime last) {
        seed.OhmicInputs.push_back(db.AddOhmicInputs(seed.Site, string, Blocks, 1000));
        for (int block = 1; block <= Blocks; ++block)
            for (TDateTime day = first; day <= last; day = day + 7.0)
                summaries.push_back({seed.OhmicInputs.back()[block - 1], day, 990.0F, 1010.0F,
                                     1000.0F + 5.0F * static_cast<float>(block)});
    };
    ohmic(1, Ohmic1First, Ohmic1Last);
    ohmic(2, Ohmic2First, Ohmic2Last);
    db.AddSummaries(summaries);

    // The discharge: string voltage falling from 54 V, the current at -50 A
    // (-40 A on string 2) between a resting first and last sample.
    std::vector<TReportRecordingSeed> recordings;
    for (int s = 0; s < 2; ++s) {
        const TDateTime start = s == 0 ? Discharge1 : Discharge2;
        std::vector<TReportSample> voltage;
        std::vector<TReportSample> current;
        for (int k = 0; k < DischargeSamples; ++k) {
            const TDateTime at = start + k * SampleStep;
            const bool resting = k == 0 || k == DischargeSamples - 1;
            voltage.push_back({at, 54.0F - 6.0F * static_cast<float>(k) / DischargeSamples});
            current.push_back({at, resting ? 0.0F : (s == 0 ? -50.0F : -40.0F)});
        }
        recordings.push_back({.Input = seed.Strings[s].StringInput, .Start = start, .Samples = voltage});
        recordings.push_back({.Input = seed.Strings[s].CurrentInput, .Start = start, .Samples = current});
    }
    db.AddDataHeaders(recordings);
    return seed;
}

// The daemon with its two systems, "North" (an R3300) and "South" (an
// R3302), "West", a system without connection settings, so of no known
// model, and the seeded "Plant" (above); the client logged in as the
// administrator on the test's thread, the dialog slot answered by a script,
// dates shown in the en_GB forms.
class ReportingWorld : public R3300HandlerCalls {
protected:
    static void SetUpTestSuite() { SetUpReportingWorld(); }
    // The world with a suite's own records, stored after the seeds above.
    static void SetUpReportingWorld(const TR3300HandlerWorld::TStoreHook &more = {})
    {
        SetUpTestSuiteWithOptions(TServerDaemon::TOptions{}, [more](TR3300HandlerWorld &world) {
            FWest = Stored<TCvR3300>([](TCvR3300 &r3300) { r3300.SetSiteName("West"); });
            FPlant = SeedPlant(world.Database());
            if (more)
                more(world);
        });
        registerReportViewClasses();
    }

    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        SetClientDialogs(Dialogs);
        Client = std::make_unique<TLoggedInClient>(World(), World().Admin(), &Clock);
        Requested = std::make_unique<TClientReportInfo>(TClientReportManager::Singleton(), ReportsFolder());
        Bus.SetOnMessage([this](TCVLocalMessage &, const std::string &name, const std::string &) {
            if (name == "CLEVENT_REQUESTED_REPORT")
                ++RequestedMessages;
        });
        Bus.RegisterMessage("CLEVENT_REQUESTED_REPORT");
    }
    void TearDown() override
    {
        Bus.DeRegister("CLEVENT_REQUESTED_REPORT");
        Requested.reset();
        Client.reset();
        ClearClientDialogs();
    }

    // A wizard as the report list makes it, offering every type.
    std::unique_ptr<TfrmNewReport> Wizard(const std::vector<int> &types = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10})
    {
        auto wizard = std::make_unique<TfrmNewReport>();
        wizard->SetReportsStatus(Requested.get());
        wizard->SetReportTypes(types);
        wizard->show();
        return wizard;
    }

    // The administrator's report items on the server, by key.
    static std::unique_ptr<TReportItem> ServerItem(int key)
    {
        TReportItems items;
        ServerCalls().GetReportItems(UpperCase(World().Admin().Name), items);
        for (const TReportItem *item : items.Records())
            if (item->GetReportItemID() == key) {
                auto copy = TReportItem::Create();
                copy->Assign(*item);
                return copy;
            }
        return nullptr;
    }
    static int ServerItemCount()
    {
        TReportItems items;
        ServerCalls().GetReportItems(UpperCase(World().Admin().Name), items);
        return items.Count();
    }

    static inline int FWest = 0;
    static inline TPlantSeed FPlant;

    std::shared_ptr<TScriptedDialogs> Dialogs = std::make_shared<TScriptedDialogs>();
    TFakeClock Clock{std::chrono::system_clock::now()};
    std::unique_ptr<TLoggedInClient> Client;
    std::unique_ptr<TClientReportInfo> Requested;
    TCVLocalMessage Bus{"ReportingWorld"};
    int RequestedMessages = 0;
};
