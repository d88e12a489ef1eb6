#pragma once

#include "services/uCvCSVLog.h"
#include "services/uEmailConfiguration.h"
#include "emaildispatcher/uEmailOutbox.h"
#include "KroShare/uEmailObject.h"
#include "KroShare/uKroDateTime.h"
#include "testing/uFakeClock.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace kroshare;
using namespace emaildispatcher;

// A base folder with the file producers' folders, its settings and log, on a
// clock that stands still at 2024-03-05 10:00.
class TFileEmailsFixture : public ::testing::Test {
protected:
    TFileEmailsFixture() : FClock(EncodeDateTime(2024, 3, 5, 10, 0, 0, 0)), FConfiguration(FBase.Path().string())
    {
        FConfiguration.ExportsDrop = FBase.File("Exports");
        FConfiguration.DirectExportsDrop = FBase.File("DirectExports");
        FConfiguration.DirectExportsZip = FBase.File("DirectExportsZip");
        FConfiguration.ReportsDrop = FBase.File("Reports");
        FConfiguration.Log = FBase.File("LOG");
        FConfiguration.Trash = FBase.File("Emails/Trash");
        FConfiguration.Error = FBase.File("ERROR");
        FConfiguration.Company = "Acme";
        FConfiguration.Facility = "Plant";
        FConfiguration.CountryCode = "GB";
        FConfiguration.ExportEmail = {"a@example.test", "b@example.test"};
        FConfiguration.ExportSenderAddress = "velto@example.test";
        FConfiguration.ExportSenderDescription = "Velto";
        FConfiguration.ReportsEmail = {"reports@example.test"};
        FConfiguration.ReportsSenderAddress = "reports-from@example.test";
        FConfiguration.ReportsSenderDescription = "Velto Reports";
        for (const std::string &folder : {FConfiguration.ExportsDrop, FConfiguration.DirectExportsDrop,
                                          FConfiguration.ReportsDrop, FConfiguration.Log})
            std::filesystem::create_directories(folder);
        FLog.SetFilename(FConfiguration.Log + "/CvEmailDispatcher.log");
    }

    std::string Outbox(const std::string &name) const { return FBase.File("Emails/Outbox/" + name); }
    std::string Counter() const { return FBase.File("EmailIds.txt"); }

    struct TQueued {
        std::string Folder;
        TEmailObject Email;
    };

    // The e-mails of an outbox folder in the order they were queued; one
    // still being built lies in a hidden folder and is not queued yet.
    static std::vector<TQueued> Queued(const std::string &outbox)
    {
        std::vector<TQueued> emails;
        std::error_code error;
        for (const auto &entry : std::filesystem::directory_iterator(outbox, error)) {
            if (entry.path().filename().string().starts_with('.'))
                continue;
            TQueued queued{entry.path().string(), TEmailObject()};
            if (queued.Email.LoadFromDisk((entry.path() / "Email.ini").string()))
                emails.push_back(std::move(queued));
        }
        std::sort(emails.begin(), emails.end(),
                  [](const TQueued &a, const TQueued &b) { return a.Email.Id < b.Email.Id; });
        return emails;
    }

    // Takes every number of the outbox folder, so nothing can be queued.
    static void FillOutbox(const std::string &outbox)
    {
        for (int n = 0; n < MaxEmailFolders; ++n)
            std::filesystem::create_directories(outbox + "/Email" + std::to_string(n));
    }
    static void EmptyOutbox(const std::string &outbox)
    {
        std::error_code error;
        for (const auto &entry : std::filesystem::directory_iterator(outbox, error))
            std::filesystem::remove_all(entry.path());
    }

    static std::vector<std::string> Names(const std::string &folder)
    {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto &entry : std::filesystem::directory_iterator(folder, error))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string LogText() const { return ReadWholeFile(FConfiguration.Log + "/CvEmailDispatcher.log"); }
    void Trigger(const std::string &name) const { WriteWholeFile(FBase / name, ""); }

    TTempFolder FBase;
    TFakeClock FClock;
    TEmailConfiguration FConfiguration;
    TCvCSVLog FLog;
};
