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
#include "protocol/uCvServerModule.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "testing/uFakeClock.h"
#include "testing/uScriptedDialogs.h"
#include "testing/uStoredRecord.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// The daemon with its two systems, "North" (an R3300) and "South" (an
// R3302), and "West", a system without connection settings, so of no known
// model; the client logged in as the administrator on the test's thread,
// the dialog slot answered by a script, dates shown in the en_GB forms.
class ReportingWorld : public R3300HandlerCalls {
protected:
    static void SetUpTestSuite()
    {
        SetUpTestSuiteWithOptions(TServerDaemon::TOptions{}, [](TR3300HandlerWorld &) {
            FWest = Stored<TCvR3300>([](TCvR3300 &r3300) { r3300.SetSiteName("West"); });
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

    std::shared_ptr<TScriptedDialogs> Dialogs = std::make_shared<TScriptedDialogs>();
    TFakeClock Clock{std::chrono::system_clock::now()};
    std::unique_ptr<TLoggedInClient> Client;
    std::unique_ptr<TClientReportInfo> Requested;
    TCVLocalMessage Bus{"ReportingWorld"};
    int RequestedMessages = 0;
};
