#pragma once

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroSystem.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uSecureAction.h"
#include "client/foundation/uVirtualStringTree.h"
#include "client/testkit/CallSideLogin.h"
#include "client/testkit/LoggedInClient.h"
#include "client/views/tests/ExportsGrid.h"
#include "client/views/uExportsView.h"
#include "model/jobs/uExportRequest.h"
#include "protocol/uCvServerModule.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "server/calls/tests/R3300HandlerFixture.h"
#include "testing/uFakeClock.h"
#include "testing/uScriptedDialogs.h"
#include "testing/uServiceDaemon.h"
#include "testing/uStoredRecord.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

// The exports view's world: the kit's daemon with the export service beside
// it, held from working ("MaxThreads" 0) so that the requests stay as
// seeded. The requests below are stored through the persistence layer, all
// of North:
// - Complete: a User export of 2100 bytes from a Monday to the Wednesday
//   after it, its archive in the server's completed-exports folder;
// - Failed: a User export over two consecutive days, 3 of 12 steps done;
// (a request in Processing would not stay: the service fails one it finds
// at its start, or without the working files of its details.)
// - Initialising, Cancelled, Deleted: User exports;
// - Scheduled: a System export in state 1;
// - Expiring: a System export, complete, kept for three days after its end;
// - Missing: a User export, complete, whose archive the server lacks.
namespace exportsworld {
inline constexpr int ArchiveBytes = 2100;
inline constexpr const char *ArchiveName = "North_Export_1.7z";
inline constexpr const char *MissingName = "North_Export_Missing.7z";
inline constexpr int RetainMinutes = 3 * 1440;
inline const TDateTime Monday = EncodeDateTime(2024, 12, 2, 10, 15, 0, 0);
inline const TDateTime Wednesday = EncodeDateTime(2024, 12, 4, 8, 0, 0, 0);
// Far ahead: the export service starts a request once its schedule has passed.
inline const TDateTime Schedule = EncodeDateTime(2099, 1, 6, 2, 30, 0, 0);
} // namespace exportsworld

struct TExportsSeed {
    int Complete = 0, Failed = 0, Initialising = 0, Cancelled = 0, Deleted = 0;
    int Scheduled = 0, Expiring = 0, Missing = 0;
    // When the requests were completed, on the system clock.
    std::chrono::system_clock::time_point ExpiringCompleted;
};

class ExportsWorld : public R3300HandlerCalls {
protected:
    static void SetUpTestSuite()
    {
        TServerDaemon::TOptions options;
        options.Services = {{.Program = ExportService(), .Settings = {{"Main", "MaxThreads", "0"}}}};
        R3300HandlerCalls::SetUpTestSuiteWithOptions(std::move(options), [](TR3300HandlerWorld &world) { Seed(world); });
        std::filesystem::create_directories(ServerExports());
        std::ofstream(ServerExports() / exportsworld::ArchiveName, std::ios::binary)
            << std::string(exportsworld::ArchiveBytes, 'x');
    }

    // The stored request changed and saved through the server, as the
    // export service's changes reach it.
    template <class TChange>
    static void ChangeOnServer(int key, TChange change)
    {
        TCvServerModule calls(LogInCallSide(World(), World().Admin()));
        TIntegerList keys;
        keys.Add(key);
        TExportRequests list;
        TCvServerModule::GetExportRequests(keys, list, calls.Connection());
        ASSERT_EQ(list.Count(), 1);
        {
            TItemUpdate bracket(*list.GetItem(0));
            change(*list.GetItem(0));
        }
        World().LogIn(World().Admin())->Call("SAVE_EXPORT_REQUESTS", [&](auto &w) { w.AddItems(list); },
                                             [](auto &r) { ASSERT_TRUE(r.GetBoolean()); });
    }

    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        SetFolderDocumentOverride((World().Daemon().Home() / "documents").string());
        std::filesystem::remove_all(World().Daemon().Home() / "documents");
        SetClientDialogs(Dialogs);
        LogInAs(World().Admin());
    }
    void TearDown() override
    {
        View.reset();
        Client.reset();
        ClearClientDialogs();
        SetFolderDocumentOverride("");
        QLocale::setDefault(QLocale::c());
    }

    void LogInAs(const TDaemonUser &user)
    {
        View.reset();
        Client.reset();
        Client = std::make_unique<TLoggedInClient>(World(), user, &Clock);
        // The server's own key lists would undo the ones a test publishes.
        Client->HoldNotifications(true);
    }

    // The folder the server serves as location "Exports".
    static std::filesystem::path ServerExports() { return World().Daemon().Home() / "Exports" / "Complete"; }

    // A new view, shown, holding the seeded requests of the keys.
    void NewView(const std::vector<int> &keys)
    {
        View = std::make_unique<TExportsView>();
        View->resize(1250, 420);
        View->show();
        Publish(keys);
    }
    // The server's key list as the client republishes it, and the wait for
    // the requests it names.
    void Publish(const std::vector<int> &keys)
    {
        TCVLocalMessage::SendMessage("MLEVENT_EXPORT_AVAILABLE", KeyText(keys));
        ASSERT_TRUE(Client->RunUntil([&] {
            if (View->Exports().Count() != static_cast<int>(keys.size()))
                return false;
            for (const int key : keys)
                if (!View->Exports().GetItemByPrimaryKey(key))
                    return false;
            return Grid().RootNodeCount() == static_cast<int>(keys.size());
        })) << "fetched " << View->DataCount() << ", held " << View->Exports().Count() << ", rows "
            << Grid().RootNodeCount() << (Dialogs->Messages().empty() ? "" : Dialogs->Messages().back());
    }
    static std::string KeyText(const std::vector<int> &keys)
    {
        std::string text;
        for (const int key : keys)
            text += (text.empty() ? "" : ",") + std::to_string(key);
        return text;
    }
    // Runs until the view's timer has ticked once more.
    void Tick()
    {
        Clock.Advance(std::chrono::seconds(1));
        Client->RunUntil([] { return false; }, std::chrono::milliseconds(300));
    }

    TVirtualStringTree &Grid() const { return *View->vtExportStatus; }
    TVirtualNode *RowOf(int key) const { return ExportRowOf(*View, key); }
    bool RowHidden(int key) const
    {
        TVirtualNode *node = RowOf(key);
        return node && Grid().isRowHidden(node->Index(), QModelIndex());
    }
    std::array<std::string, TExportsView::ColumnCount> Texts(int key) const { return ExportRowTexts(*View, key); }
    void Select(int key)
    {
        TVirtualNode *node = RowOf(key);
        ASSERT_NE(node, nullptr);
        Grid().SetFocusedCell(*node, TExportsView::colSystem);
        UpdateSecureActions(*View);
    }

    static const TExportsSeed &Seeded() { return FSeed; }

    std::shared_ptr<TScriptedDialogs> Dialogs = std::make_shared<TScriptedDialogs>();
    TFakeClock Clock{std::chrono::system_clock::now()};
    std::unique_ptr<TLoggedInClient> Client;
    std::unique_ptr<TExportsView> View;

private:
    static void Seed(TR3300HandlerWorld &world)
    {
        using namespace exportsworld;
        const auto request = [&](int method, int state, auto fill) {
            return ::Stored<TExportRequest>([&](TExportRequest &r) {
                r.SetR3300ID(world.R3300());
                r.SetExportMethod(method);
                r.SetExportState(state);
                r.SetExportDescription("seeded");
                r.SetDetailsStart(Monday);
                r.SetDetailsEnd(Monday);
                r.SetExportRetainDuration(RetainMinutes);
                // Completed now: the export service removes expired ones.
                r.SetProcessingComplete(LocalDateTimeFromSystem(FSeed.ExpiringCompleted));
                fill(r);
            });
        };
        const auto none = [](TExportRequest &) {};
        FSeed.ExpiringCompleted = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
        FSeed.Complete = request(emUser, ersComplete, [](TExportRequest &r) {
            r.SetDetailsEnd(Wednesday);
            r.SetArchiveName(ArchiveName);
            r.SetArchiveSize(ArchiveBytes);
            r.SetProgressTotalSteps(10);
            r.SetProgressCurrentSteps(10);
        });
        FSeed.Failed = request(emUser, ersFailed, [](TExportRequest &r) {
            r.SetDetailsEnd(TDateTime(Monday.Value + 1));
            r.SetProgressTotalSteps(12);
            r.SetProgressCurrentSteps(3);
        });
        FSeed.Initialising = request(emUser, ersInitialising, none);
        FSeed.Cancelled = request(emUser, ersCancelled, none);
        FSeed.Deleted = request(emUser, ersDeleted, none);
        FSeed.Scheduled = request(emSystem, ersRequested, [](TExportRequest &r) { r.SetSchedule(Schedule); });
        FSeed.Expiring = request(emSystem, ersComplete, [](TExportRequest &r) {
            r.SetArchiveName("North_System_2.7z");
            r.SetArchiveSize(5 * 1048576 + 1);
        });
        FSeed.Missing = request(emUser, ersComplete, [](TExportRequest &r) {
            r.SetArchiveName(MissingName);
            r.SetArchiveSize(100);
        });
    }

    static inline TExportsSeed FSeed;
};
