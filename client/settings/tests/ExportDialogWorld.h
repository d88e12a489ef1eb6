#pragma once

#include "KroShare/uKroDateTime.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/testkit/LoggedInClient.h"
#include "client/testkit/StoredExportControls.h"
#include "model/events/uCvEvent.h"
#include "model/inputs/uDeviceInput.h"
#include "model/jobs/uExportJob.h"
#include "model/sites/uCvR3300.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "server/calls/tests/R3300HandlerFixture.h"
#include "testing/uFakeClock.h"
#include "testing/uScriptedDialogs.h"
#include "testing/uStoredRecord.h"
#include "testing/uTestSupport.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

// What the world stores, by key, and the stored events' times.
struct TExportDialogSeed {
    // "Alpha": strings 1 and 2, each a string voltage input (level 2, type
    // 3) and blocks 1 to 3 (level 3, type 1); events at AlphaFirst and
    // AlphaLast.
    int Alpha = 0;
    // "Beta": string 4 with blocks 1 and 2; events at BetaFirst and BetaLast.
    int Beta = 0;
    // "Empty": no inputs, nothing stored.
    int Empty = 0;
    TDateTime AlphaFirst = EncodeDateTime(2025, 3, 4, 10, 0, 0, 0);
    TDateTime AlphaLast = EncodeDateTime(2025, 9, 20, 16, 30, 0, 0);
    TDateTime BetaFirst = EncodeDateTime(2024, 1, 15, 8, 0, 0, 0);
    TDateTime BetaLast = EncodeDateTime(2024, 6, 1, 12, 0, 0, 0);
};

// The export and import dialogs' world: the monitoring server (TServerDaemon
// through TR3300HandlerWorld) on a server-kind scratch database of the
// local Firebird server holding the systems of TExportDialogSeed beside the
// fixture's own, its import folder a temporary folder of the suite
// (ImportFolder). Per test: a TLoggedInClient as Admin on the test's
// TFakeClock and TScriptedDialogs in the dialog slot. The suite's tests run
// in one process on the test's thread, which is the window thread.
class ExportDialogWorld : public R3300HandlerCalls {
protected:
    static void SetUpTestSuite()
    {
        FImportFolder = std::make_unique<TTempFolder>();
        TServerDaemon::TOptions options;
        options.Settings.push_back({"DIRECTORIES", "IMPORT", FImportFolder->Path().string()});
        SetUpTestSuiteWithOptions(std::move(options), [](TR3300HandlerWorld &) { StoreSeed(); });
    }
    static void TearDownTestSuite()
    {
        R3300HandlerCalls::TearDownTestSuite();
        FImportFolder.reset();
    }

    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        SetClientDialogs(Dialogs);
        Client = std::make_unique<TLoggedInClient>(World(), World().Admin(), &Clock);
    }
    void TearDown() override
    {
        Client.reset();
        ClearClientDialogs();
    }

    static const TExportDialogSeed &Seed() { return FSeed; }
    static const std::filesystem::path &ImportFolder() { return FImportFolder->Path(); }

    // The parameter texts of the stored export control rows, oldest first.
    static std::vector<std::string> ExportControls() { return StoredExportControls(World()); }

    std::shared_ptr<TScriptedDialogs> Dialogs = std::make_shared<TScriptedDialogs>();
    TFakeClock Clock{std::chrono::system_clock::now()};
    std::unique_ptr<TLoggedInClient> Client;

private:
    static void StoreInput(int r3300, int stringNumber, int level, const char *type, int block)
    {
        Stored<TDeviceInput>([&](TDeviceInput &input) {
            input.SetR3300ID(r3300);
            input.SetMBStringNum(stringNumber);
            input.SetDeviceLevel(level);
            input.SetDeviceType(type);
            input.SetMBNum(block);
            input.SetDeviceName(block == 0 ? "String " + std::to_string(stringNumber)
                                           : "Block " + std::to_string(block));
        });
    }
    static void StoreString(int r3300, int stringNumber, int blocks)
    {
        StoreInput(r3300, stringNumber, 2, "3", 0);
        for (int block = 1; block <= blocks; ++block)
            StoreInput(r3300, stringNumber, 3, "1", block);
    }
    static void StoreEvent(int r3300, TDateTime time)
    {
        Stored<TCvEvent>([&](TCvEvent &event) {
            event.SetR3300ID(r3300);
            event.SetEventTime(time);
            event.SetLocalTime(time);
            event.SetMonitorTime(time);
        });
    }
    static int StoreSystem(const char *name)
    {
        return Stored<TCvR3300>([&](TCvR3300 &r3300) {
            r3300.SetSiteName(name);
            r3300.SetMonitorType(1);
            r3300.SetModBusAddress(1);
        });
    }
    static void StoreSeed()
    {
        FSeed.Alpha = StoreSystem("Alpha");
        StoreString(FSeed.Alpha, 1, 3);
        StoreString(FSeed.Alpha, 2, 3);
        StoreEvent(FSeed.Alpha, FSeed.AlphaFirst);
        StoreEvent(FSeed.Alpha, FSeed.AlphaLast);
        FSeed.Beta = StoreSystem("Beta");
        StoreString(FSeed.Beta, 4, 2);
        StoreEvent(FSeed.Beta, FSeed.BetaFirst);
        StoreEvent(FSeed.Beta, FSeed.BetaLast);
        FSeed.Empty = StoreSystem("Empty");
    }

    static inline TExportDialogSeed FSeed;
    static inline std::unique_ptr<TTempFolder> FImportFolder;
};
