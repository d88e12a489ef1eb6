#pragma once

#include "importexport/tests/SiteStructureFiles.h"
#include "importexport/uImporter.h"
#include "KroShare/uArchive.h"
#include "KroShare/uIniFile.h"
#include "KroShare/uVeltoSecurity.h"
#include "model/jobs/uImportHistory.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/jobs/uImportJob.h"
#include "server/engine/tests/EngineDataDatabase.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;
using namespace importexport;

// A base folder for the import service (Importer.ini, the credentials store
// under a machine key of the test's own, the Imports folders) on a scratch
// database, and the helpers that queue jobs and read what became of them.
// The service sets up the process's database access itself and ends it when
// it goes; Reattach gives the test its own again.
class ImporterFixture : public EngineDataDatabase {
protected:
    static constexpr const char *ZipPassword = "Import Zip 7";

    ImporterFixture()
    {
        ::setenv("VELTO_MACHINE_KEY", FTemp.File("machine.key").c_str(), 1);
        std::filesystem::create_directories(FHome);
        std::filesystem::create_directories(FImportFolder);
        const TFbConnectionParams &params = FDatabase.Database().Params();
        TVeltoSecurity store((FHome / "security.dat").string());
        store.WriteData(VeltoSecuritySlot::DatabaseUser, params.User);
        store.WriteData(VeltoSecuritySlot::DatabasePassword, params.Password);
        store.WriteData(VeltoSecuritySlot::ImportArchivePassword, ZipPassword);
        store.SaveToFile();
        SetSetting("Main", "Database", params.Database);
    }
    ~ImporterFixture() override
    {
        FImporter.reset();
        ::unsetenv("VELTO_MACHINE_KEY");
    }

    void SetSetting(const std::string &section, const std::string &key, const std::string &value)
    {
        TIniFile((FHome / "Importer.ini").string()).WriteString(section, key, value);
    }

    TImporter &StartImporter()
    {
        FImporter = std::make_unique<TImporter>(TImporterOptions{.BaseFolder = FHome});
        FImporter->Run();
        return *FImporter;
    }

    // Ends the service (joining its workers) and gives the test the
    // database access the service ended.
    void StopImporter()
    {
        FImporter.reset();
        Reattach();
    }

    void Reattach()
    {
        const TFbConnectionParams &params = FDatabase.Database().Params();
        InitializeDBAccess(params.Database, params.User, params.Password, 1, 100, PersistedClasses());
        SetDirectPath(true);
        LoadStore();
    }

    // Removes every import's records, sites and jobs, and the Imports folders' files.
    void ClearData()
    {
        for (TItemClass itemClass : {&TDeviceInputDataDetail::StaticClass(), &TDeviceInputDataHeader::StaticClass(),
                                     &TImportJob::StaticClass(), &TImportHistory::StaticClass()}) {
            TKroItemAccessLock access;
            access->ExecSQLUpdate("DELETE FROM " + access->ClassNameToTable(itemClass));
        }
        for (const std::filesystem::path &folder : {FCompleteFolder, FLoggingFolder})
            std::filesystem::remove_all(folder);
    }

    // Queues an uploaded job as a client does; answers its key.
    int QueueJob(const std::string &fileName, const std::string &parameters = "[Import]\r\nOverwriteDuplicates=1\r\n",
                 int r3300Id = -1, int state = ijsUploaded, const std::string &reason = {})
    {
        std::unique_ptr<TImportJob> job = TImportJob::Create();
        job->SetFileName(fileName);
        job->SetState(state);
        job->SetR3300ID(r3300Id);
        job->SetParameters(parameters);
        job->SetReason(reason);
        job->EndUpdate();
        TVeltoServerEngine engine(FServices);
        engine.Jobs().SaveImportJob(*job);
        return job->GetImportJobID();
    }

    std::unique_ptr<TImportJob> Job(int key)
    {
        return TVeltoServerEngine(FServices).Jobs().GetImportJob(key);
    }

    std::vector<int> JobStates(const std::vector<int> &keys)
    {
        std::vector<int> states;
        for (const int key : keys)
            states.push_back(Job(key)->GetState());
        return states;
    }

    static std::unique_ptr<TImportHistories> Histories() { return StoredRecords<TImportHistories>(); }

    // Runs passes until the condition holds; false after a minute.
    bool PassUntil(const std::function<bool()> &done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (std::chrono::steady_clock::now() < deadline) {
            FImporter->TimerCallback();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Until none of the jobs is still uploaded or processing.
    bool PassUntilFinished(const std::vector<int> &keys)
    {
        return PassUntil([&] {
            for (const int state : JobStates(keys))
                if (state == ijsUploaded || state == ijsProcessing)
                    return false;
            return true;
        });
    }

    std::filesystem::path Upload(const std::string &name, const std::string &contents)
    {
        const std::filesystem::path file = FImportFolder / name;
        WriteWholeFile(file, contents);
        return file;
    }

    std::filesystem::path UploadSiteStructure(const std::string &name, const std::string &siteName)
    {
        const std::filesystem::path file = FImportFolder / name;
        SiteStructureFiles::WriteSiteStructure(file.string(), siteName);
        return file;
    }

    // A zip of the named contents in the import folder.
    std::filesystem::path UploadZip(const std::string &name, const std::map<std::string, std::string> &entries,
                                    const std::string &password = ZipPassword)
    {
        const std::filesystem::path file = FImportFolder / name;
        TZipArchiveWriter writer(file.string(), password);
        for (const auto &[entryName, contents] : entries)
            writer.AddData(entryName, contents);
        writer.Save();
        return file;
    }

    // A 7z archive made by the 7-Zip program, in the import folder.
    std::filesystem::path Upload7z(const std::string &name, const std::map<std::string, std::string> &entries)
    {
        const std::filesystem::path source = FTemp / (name + ".d");
        std::filesystem::create_directories(source);
        std::string names;
        for (const auto &[entryName, contents] : entries) {
            WriteWholeFile(source / entryName, contents);
            names += " '" + entryName + "'";
        }
        const std::filesystem::path file = FImportFolder / name;
        const std::string command =
            "cd '" + source.string() + "' && 7zz a -t7z '" + file.string() + "'" + names + " >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
        return file;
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

    TTempFolder FTemp;
    std::filesystem::path FHome = FTemp / "home";
    std::filesystem::path FImportFolder = FHome / "Imports";
    std::filesystem::path FWorkingFolder = FHome / "Imports/Working";
    std::filesystem::path FLoggingFolder = FHome / "Imports/Logging";
    std::filesystem::path FCompleteFolder = FHome / "Imports/Complete";
    std::unique_ptr<TImporter> FImporter;
};
