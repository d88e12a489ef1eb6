#pragma once

#include "KroShare/uIniFile.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uVeltoSecurity.h"
#include "importexport/uExporter.h"
#include "importexport/uExporterSettings.h"
#include "model/jobs/uExportRequest.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/sites/uCvR3300.h"
#include "server/engine/tests/EngineDataDatabase.h"
#include "server/engine/uVeltoServerEngine.h"
#include "testing/uFakeClock.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;
using namespace importexport;

// A base folder for the export service (Exporter.ini, the credentials store
// under a machine key of the test's own, the Exports folders) on a scratch
// database, its passes and the workers' looks driven by a fake clock. The
// service sets up the process's database access itself and ends it when it
// goes; StopExporter gives the test its own again.
class ExporterFixture : public EngineDataDatabase {
protected:
    static constexpr const char *ArchivePassword = "Export Archive 10";

    ExporterFixture() : FClock(EncodeDateTime(2024, 3, 10, 12, 0, 0, 0))
    {
        ::setenv("VELTO_MACHINE_KEY", FTemp.File("machine.key").c_str(), 1);
        std::filesystem::create_directories(FHome);
        const TFbConnectionParams &params = FDatabase.Database().Params();
        TVeltoSecurity store((FHome / "security.dat").string());
        store.WriteData(VeltoSecuritySlot::DatabaseUser, params.User);
        store.WriteData(VeltoSecuritySlot::DatabasePassword, params.Password);
        store.WriteData(VeltoSecuritySlot::ExportArchivePassword, ArchivePassword);
        store.SaveToFile();
        SetSetting("Main", "Database", params.Database);
        SetSetting("Main", "MaxThreads", "1");
    }
    ~ExporterFixture() override
    {
        FExporter.reset();
        ::unsetenv("VELTO_MACHINE_KEY");
    }

    void SetSetting(const std::string &section, const std::string &key, const std::string &value)
    {
        TIniFile((FHome / "Exporter.ini").string()).WriteString(section, key, value);
    }

    TExporter &StartExporter()
    {
        FExporter = std::make_unique<TExporter>(TExporterOptions{.BaseFolder = FHome});
        FExporter->Run();
        return *FExporter;
    }

    // Ends the service (joining its workers) and gives the test the
    // database access the service ended.
    void StopExporter()
    {
        FExporter.reset();
        const TFbConnectionParams &params = FDatabase.Database().Params();
        InitializeDBAccess(params.Database, params.User, params.Password, 1, 100, PersistedClasses());
        SetDirectPath(true);
        LoadStore();
    }

    static int Site(const std::string &name)
    {
        return Stored<TCvR3300>([&](TCvR3300 &controller) {
            controller.SetSiteName(name);
            controller.SetTimeZone("GMT Standard Time");
        });
    }

    // A site of two strings, one input on each; answers the site.
    static int TwoStringSite(const std::string &name)
    {
        const int site = Site(name);
        AddInput(site, 1, 1, 0, 3);
        AddInput(site, 2, 1, 0, 3);
        return site;
    }

    // A data header of the input starting at start; mode "c" is a charge.
    static void AddHeader(int input, TDateTime start, const std::string &mode)
    {
        Stored<TDeviceInputDataHeader>([&](TDeviceInputDataHeader &header) {
            header.SetDeviceInputID(input);
            header.SetStartDate(start);
            header.SetMode(mode);
        });
    }

    // A client's export of the site's strings 1 and 2, as the server queues it.
    void PushRequest(int site, const std::vector<int> &types, TDateTime start, TDateTime end)
    {
        TIntegerList strings, typeList;
        strings.Add(1);
        strings.Add(2);
        for (const int type : types)
            typeList.Add(type);
        TVeltoServerEngine(FServices)
            .Jobs()
            .PushExportControlRequest(site, strings, typeList, start, end, {"xml"});
    }

    std::filesystem::path RequestFolder(int key) const { return FExporter->WorkingFolder() / std::to_string(key); }
    std::filesystem::path RequestsFolder(int key) const { return RequestFolder(key) / "Requests"; }

    std::vector<std::unique_ptr<TExportRequest>> Requests()
    {
        TVeltoServerEngine engine(FServices);
        std::vector<std::unique_ptr<TExportRequest>> requests;
        for (const int state : {ersRequested, ersInitialising, ersProcessing, ersComplete, ersFailed, ersCancelled,
                                ersDeleted}) {
            TExportRequests list;
            engine.Jobs().GetExportRequestsInState(list, state, false);
            for (const TExportRequest *request : list.Records()) {
                std::unique_ptr<TExportRequest> copy = TExportRequest::Create();
                copy->Assign(*request);
                copy->EndUpdate();
                requests.push_back(std::move(copy));
            }
        }
        std::ranges::sort(requests, {}, [](const auto &request) { return request->GetExportRequestID(); });
        return requests;
    }

    std::vector<int> States()
    {
        std::vector<int> states;
        for (const auto &request : Requests())
            states.push_back(request->GetExportState());
        return states;
    }

    // Runs passes, the clock moving on so that the workers look for work,
    // until the condition holds; false after a minute.
    bool PassUntil(const std::function<bool()> &done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (std::chrono::steady_clock::now() < deadline) {
            FExporter->TimerCallback();
            if (done())
                return true;
            FClock.Advance(std::chrono::milliseconds(2500));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // The names in a folder, sorted; none when it does not exist.
    static std::vector<std::string> Names(const std::filesystem::path &folder)
    {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto &entry : std::filesystem::directory_iterator(folder, error))
            names.push_back(entry.path().filename().string());
        std::ranges::sort(names);
        return names;
    }

    // The names of the archive's entries, extracted with the export password
    // into a fresh folder; a failure to extract fails the test.
    std::vector<std::string> Extracted(const std::filesystem::path &archive)
    {
        const std::filesystem::path opened = FTemp / ("opened" + std::to_string(++FOpened));
        std::filesystem::create_directories(opened);
        const std::string command = "7zz x -y -p'" + std::string(ArchivePassword) + "' -o'" + opened.string() +
                                    "' '" + archive.string() + "' >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
        return Names(opened);
    }

    // The lines of the service's log at error level that contain the text.
    // Ends the service first, so that its log is written whole.
    std::vector<std::string> ErrorLines(std::string_view text)
    {
        if (FExporter)
            StopExporter();
        const std::filesystem::path folder = ReadExporterSettings(FHome).LogFolder;
        std::vector<std::string> lines;
        for (const std::string &name : Names(folder)) {
            std::ifstream in(folder / name);
            for (std::string line; std::getline(in, line);)
                if (line.find("\tError    \t") != std::string::npos && line.find(text) != std::string::npos)
                    lines.push_back(line);
        }
        return lines;
    }

    // A day of the fake clock's past, whole.
    const TDateTime FDay = EncodeDateTime(2024, 3, 9, 0, 0, 0, 0);
    const TDateTime FDayEnd = EncodeDateTime(2024, 3, 9, 23, 59, 59, 0);

    TFakeClock FClock;
    TTempFolder FTemp;
    std::filesystem::path FHome = FTemp / "home";
    std::unique_ptr<TExporter> FExporter;
    int FOpened = 0;
};
