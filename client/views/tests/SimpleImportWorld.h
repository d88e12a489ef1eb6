#pragma once

#include "KroShare/uArchive.h"
#include "client/foundation/uClientDialogs.h"
#include "client/testkit/LoggedInClient.h"
#include "client/testkit/CallSideLogin.h"
#include "client/views/uVeltoDialogSimpleImport.h"
#include "importexport/tests/SiteStructureFiles.h"
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "protocol/uCvServerModule.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "model/rules/uDeviceInputUtils.h"
#include "testing/uFakeClock.h"
#include "testing/uScriptedDialogs.h"
#include "testing/uServiceDaemon.h"
#include "testing/uStoredRecord.h"
#include "testing/uTestSupport.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <random>
#include <string>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace importexport;

// The simple import dialog's world: the kit's daemon with the import service
// beside it, and beside the kit's enabled "North" and "South" these systems,
// each with a disabled connection:
// - "Harbour", whose stored inputs have the layout of SiteStructureFiles'
//   site structure (two strings of two monoblocks);
// - "Quarry", with one string of two monoblocks;
// - "Twin" twice.
// Another operator's connection reads what the server stored. Per test the
// client logged in as the administrator on a fake clock, the
// file dialog answered by a script, and a fresh dialog.
class SimpleImportWorld : public R3300HandlerCalls {
protected:
    static void SetUpTestSuite()
    {
        TServerDaemon::TOptions options;
        options.Services = {{.Program = ImportService(), .Arguments = {"-passinterval=200"}}};
        SetUpTestSuiteWithOptions(std::move(options), Seed);
        FOtherClient = std::make_unique<TCvServerModule>(LogInCallSide(World(), World().Admin()));
    }
    static void TearDownTestSuite()
    {
        FOtherClient.reset();
        R3300HandlerCalls::TearDownTestSuite();
    }

    void SetUp() override
    {
        SetClientDialogs(Dialogs);
        Client = std::make_unique<TLoggedInClient>(World(), World().Admin(), &Clock);
        Dialog = std::make_unique<TVeltoDialogSimpleImport>();
        Dialog->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        Dialog.reset();
        Client.reset();
        ClearClientDialogs();
    }

    static std::filesystem::path ServerImports() { return World().Daemon().Home() / "Imports"; }
    static int Harbour() { return FHarbour; }
    // Another operator's connection, for reading what the server stored.
    static TCvServerModule &OtherClient() { return *FOtherClient; }

    // A record XML site structure of the site, in the test's folder.
    std::string SiteStructure(const std::string &siteName, const std::string &name)
    {
        const std::string file = Files.File(name);
        SiteStructureFiles::WriteSiteStructure(file, siteName);
        return file;
    }
    // A zip of the named contents under the password, in the test's folder.
    std::string Zip(const std::string &name, const std::map<std::string, std::string> &entries,
                    const std::string &password)
    {
        const std::string file = Files.File(name);
        TZipArchiveWriter writer(file, password);
        for (const auto &[entryName, contents] : entries)
            writer.AddData(entryName, contents);
        writer.Save();
        return file;
    }
    // The zip of the entries and "padding.bin", whose scrambled bytes do not
    // compress, sized so that the archive holds exactly `size` bytes.
    std::string ZipOfSize(const std::string &name, std::map<std::string, std::string> entries,
                          const std::string &password, std::uintmax_t size)
    {
        std::mt19937 random(79);
        std::string padding;
        for (int attempt = 0; attempt < 10; ++attempt) {
            entries["padding.bin"] = padding;
            const std::string file = Zip(name, entries, password);
            const auto made = static_cast<std::intmax_t>(std::filesystem::file_size(file));
            const std::intmax_t missing = static_cast<std::intmax_t>(size) - made;
            if (missing == 0)
                return file;
            // Nearly byte for byte: the compressor adds a few bytes a block of
            // its own, so a few rounds settle it.
            const auto length = static_cast<std::size_t>(
                std::max<std::intmax_t>(0, static_cast<std::intmax_t>(padding.size()) + missing));
            while (padding.size() < length)
                padding.push_back(static_cast<char>(random()));
            padding.resize(length);
        }
        ADD_FAILURE() << "no zip of " << size << " bytes";
        return Files.File(name);
    }

    // Chooses the file through "Select File...".
    void Choose(const std::string &file)
    {
        Dialogs->AnswerFile(file);
        Dialog->ButtonSelectFile->click();
        QCoreApplication::processEvents();
    }

    std::string Text(const QLabel *label) const { return label->text().toStdString(); }
    std::string Message() const { return Text(Dialog->lbMessageValue); }

    std::shared_ptr<TScriptedDialogs> Dialogs = std::make_shared<TScriptedDialogs>();
    TFakeClock Clock{std::chrono::system_clock::now()};
    std::unique_ptr<TLoggedInClient> Client;
    std::unique_ptr<TVeltoDialogSimpleImport> Dialog;
    TTempFolder Files;

private:
    // A system on a disabled connection, and its inputs: per string of the
    // list a string voltage and the monoblock voltages of 1 to `monoblocks`.
    static int StoreSystem(const std::string &name, std::initializer_list<int> strings, int monoblocks)
    {
        const int link = Stored<TConnectionInfoSocket>([](TConnectionInfoSocket &info) {
            info.SetHost("192.0.2.30");
            info.SetPort(10001);
            info.SetEnabled(false);
            info.SetMonitorType(1);
        });
        const int system = Stored<TCvR3300>([&](TCvR3300 &r3300) {
            r3300.SetSiteName(name);
            r3300.SetConnectionInfoID(link);
            r3300.SetMonitorType(1);
        });
        for (const int stringNumber : strings) {
            Stored<TDeviceInputStringVoltage>([&](TDeviceInputStringVoltage &input) {
                input.SetR3300ID(system);
                input.SetDeviceType(DIClassToStringID(input.ItemClass()));
                input.SetMBStringNum(stringNumber);
            });
            for (int monoblock = 1; monoblock <= monoblocks; ++monoblock)
                Stored<TDeviceInputMonoblockVoltage>([&](TDeviceInputMonoblockVoltage &input) {
                    input.SetR3300ID(system);
                    input.SetDeviceType(DIClassToStringID(input.ItemClass()));
                    input.SetMBStringNum(stringNumber);
                    input.SetMBNum(monoblock);
                });
        }
        return system;
    }

    static void Seed(TR3300HandlerWorld &)
    {
        FHarbour = StoreSystem("Harbour", {1, 2}, 2);
        StoreSystem("Quarry", {1}, 2);
        StoreSystem("Twin", {}, 0);
        StoreSystem("Twin", {}, 0);
    }

    static inline int FHarbour = 0;
    static inline std::unique_ptr<TCvServerModule> FOtherClient;
};
