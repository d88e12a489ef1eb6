#pragma once

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientImportManager.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uVirtualStringTree.h"
#include "client/testkit/LoggedInClient.h"
#include "client/views/uImportHistoryManager.h"
#include "client/views/uImportsView.h"
#include "model/jobs/uImportHistory.h"
#include "model/jobs/uImportJob.h"
#include "model/users/uVeltoAction.h"
#include "model/users/uVeltoActionSetting.h"
#include "protocol/uCvServerModule.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "server/calls/tests/R3300HandlerFixture.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uFakeClock.h"
#include "testing/uScriptedDialogs.h"
#include "testing/uStoredRecord.h"

#include <QCoreApplication>
#include <QLocale>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

// The imports view's world: the monitoring server on a server-kind scratch
// database, with the User level stripped of the import rights (801 to 803),
// so that the server refuses its deletes. The test process keeps its own
// database access open beside the server: tests seed import histories and
// import jobs through the persistence layer, and the server's calls read
// them from the database.
//
// Per test: a TLoggedInClient as Admin on the test's TFakeClock (which the
// client's RunUntil moves on, as do the tests), TScriptedDialogs in the
// dialog slot, dates in the en_GB forms. TearDown deletes every history and
// import job. The suite's tests run in one process on the window thread.
class ImportsWorld : public R3300HandlerCalls {
protected:
    static void SetUpTestSuite()
    {
        R3300HandlerCalls::SetUpTestSuite({}, [](TR3300HandlerWorld &) {
            TGlobalDataCache cache;
            const TServerServices services(ServerParameters());
            TVeltoServerEngine engine(cache, services);
            TVeltoActionSettings settings;
            engine.Users().GetVeltoActionSettings(settings, engine.Users().GetAccessLevelIdByName("User"));
            int stripped = 0;
            for (TVeltoActionSetting *setting : settings.Records()) {
                const int code = setting->GetVeltoActionCode();
                if (code != ACTION_IMPORT_NEW && code != ACTION_IMPORT_CANCEL && code != ACTION_IMPORT_REFRESH)
                    continue;
                setting->BeginUpdate();
                setting->SetSettings(EncodeVeltoActionSettings(false, true));
                setting->EndUpdate();
                engine.Users().SetVeltoActionSetting(*setting);
                ++stripped;
            }
            EXPECT_EQ(stripped, 3) << "the User level's settings of the import rights";
        });
        const TFbConnectionParams &params = World().Database().Params();
        InitializeDBAccess(params.Database, params.User, params.Password, 1, 100, PersistedClasses());
    }
    static void TearDownTestSuite()
    {
        FinalizeDBAccess();
        R3300HandlerCalls::TearDownTestSuite();
    }

    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        SetClientDialogs(Dialogs);
        LogInAs(World().Admin());
    }
    void TearDown() override
    {
        View.reset();
        Client.reset();
        ClearClientDialogs();
        TKroItemAccessLock access;
        for (TItemClass kind : {&TImportHistory::StaticClass(), &TImportJob::StaticClass()})
            access->ExecSQLUpdate("DELETE FROM " + access->ClassNameToTable(kind));
    }

    void LogInAs(const TDaemonUser &user)
    {
        View.reset();
        Client.reset();
        Client = std::make_unique<TLoggedInClient>(World(), user, &Clock);
    }
    // A fresh view, shown: its history synchronised once.
    TImportsView &OpenView()
    {
        View.reset();
        View = std::make_unique<TImportsView>();
        View->resize(900, 600);
        View->show();
        QCoreApplication::processEvents();
        return *View;
    }

    // ---- the seed ----

    struct THistorySeed {
        std::string BaseFileName;
        TDateTime RequestTime;
        TDateTime EndTime;
        int State = ijsComplete;
        std::string Reason;
    };
    static int StoreHistory(const THistorySeed &seed)
    {
        return Stored<TImportHistory>([&](TImportHistory &history) {
            history.SetBaseFileName(seed.BaseFileName);
            history.SetRequestTime(seed.RequestTime);
            history.SetEndTime(seed.EndTime);
            history.SetState(seed.State);
            history.SetReason(seed.Reason);
            history.SetSitename("North");
        });
    }
    struct TJobSeed {
        std::string FileName;
        int State = ijsRequested;
        int Total = 0;
        int Actual = 0;
        float Size = 0;
        int FilesCount = 1;
    };
    static int StoreJob(const TJobSeed &seed)
    {
        return Stored<TImportJob>([&](TImportJob &job) {
            job.SetFileName(seed.FileName);
            job.SetState(seed.State);
            job.SetProgressTotalSteps(seed.Total);
            job.SetProgressActualStep(seed.Actual);
            job.SetFilesSize(seed.Size);
            job.SetFilesCount(seed.FilesCount);
            job.SetR3300ID(-1);
            job.SetRequestTime(Now());
        });
    }
    // What the import manager does on the server's change message: reload
    // its jobs and announce the update, which the view's import info relays.
    static void AnnounceJobsChanged()
    {
        TClientImportManager::Singleton().UpdateImportJobs();
        TCVLocalMessage::SendMessage("CLEVENT_IMPORTMGR_UPDATE", "");
    }
    static std::vector<int> ServerHistoryKeys()
    {
        TIntegerList keys;
        ServerCalls().GetImportHistoryKeys(keys);
        std::vector<int> held;
        for (int i = 0; i < keys.Count(); ++i)
            held.push_back(keys.Get(i));
        return held;
    }

    // ---- the view ----

    static std::vector<std::vector<std::string>> Rows(TVirtualStringTree &tree)
    {
        std::vector<std::vector<std::string>> rows;
        for (int row = 0; row < tree.RootNodeCount(); ++row) {
            std::vector<std::string> texts;
            for (int column = 0; column < tree.ColumnCount(); ++column)
                texts.push_back(tree.Text(*tree.RootChild(row), column).toStdString());
            rows.push_back(texts);
        }
        return rows;
    }
    // The column's texts in list order.
    static std::vector<std::string> Column(TVirtualStringTree &tree, int column)
    {
        std::vector<std::string> texts;
        for (int row = 0; row < tree.RootNodeCount(); ++row)
            texts.push_back(tree.Text(*tree.RootChild(row), column).toStdString());
        return texts;
    }
    bool RunUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        return Client->RunUntil(done, limit);
    }
    // Runs the window thread's events for a while of real time, the clock
    // standing still.
    static void RunFor(std::chrono::milliseconds span)
    {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    std::shared_ptr<TScriptedDialogs> Dialogs = std::make_shared<TScriptedDialogs>();
    TFakeClock Clock{std::chrono::system_clock::now()};
    std::unique_ptr<TLoggedInClient> Client;
    std::unique_ptr<TImportsView> View;
};
