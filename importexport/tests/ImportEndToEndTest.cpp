// A client's import from upload to stored rows: the monitoring server and the
// import service run as child processes in one base folder on the shipped
// settings, against the local Firebird server; a protocol client uploads a
// zip and saves its job as the client's import dialog does.

#include "importexport/tests/DischargeLogFiles.h"
#include "importexport/tests/SiteStructureFiles.h"

#include "KroShare/uArchive.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroChallenge.h"
#include "KroShare/uKroItemAccessPool.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "model/jobs/uImportHistory.h"
#include "model/jobs/uImportJob.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/inputs/uDeviceInput.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "model/uPersistedClasses.h"
#include "protocol/uCvClientConnection.h"
#include "protocol/uTlsSrpClientTransport.h"
#include "server/calls/uCvHandlerRecords.h"
#include "server/engine/uVeltoServerEngine.h"
#include "testing/uScratchDatabase.h"
#include "testing/uServerDaemon.h"
#include "testing/uServiceDaemon.h"
#include "testing/uStoredRecord.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr auto Limit = 60s;

using DischargeLogFiles::ColumnValue;
using DischargeLogFiles::Columns;
using DischargeLogFiles::DischargeCsv;
using DischargeLogFiles::FirstTime;
using DischargeLogFiles::Rows;
using DischargeLogFiles::TColumn;
using DischargeLogFiles::WriteSiteStructure;

// The server's database through this process's own access, while the
// programs are stopped.
class TOwnDatabaseAccess {
public:
    explicit TOwnDatabaseAccess(const TScratchDatabase &database)
    {
        SiteStructureFiles::RegisterClasses();
        const TFbConnectionParams &params = database.Params();
        InitializeDBAccess(params.Database, params.User, params.Password, 1, 100, PersistedClasses());
    }
    ~TOwnDatabaseAccess() { FinalizeDBAccess(); }
    TOwnDatabaseAccess(const TOwnDatabaseAccess &) = delete;
    TOwnDatabaseAccess &operator=(const TOwnDatabaseAccess &) = delete;
};

template <typename T> std::unique_ptr<T> Loaded(int key)
{
    TKroItemAccessLock access;
    return access->Get<T>(key);
}

class ImportEndToEnd : public testing::Test {
protected:
    // GLOBAL's connection to the running server.
    std::unique_ptr<TCvClientConnection> Connect(const TServerDaemon &server)
    {
        const std::string hash = GetPasswordHash("GLOBAL", server.GlobalPassword());
        auto transport = std::make_unique<TTlsSrpClientTransport>(TTlsSrpOptions{}, "GLOBAL", hash);
        transport->Connect("127.0.0.1", server.Port(), Limit);
        auto client = std::make_unique<TCvClientConnection>(std::move(transport));
        client->SetReadTimeout(Limit);
        client->Login({"GLOBAL", hash, false, false, {}});
        return client;
    }

    // Uploads the contents under the client's path in pieces, the later
    // ones appended, as the client's import dialog does.
    static void Upload(TCvClientConnection &client, const std::string &clientPath, const std::string &contents)
    {
        constexpr std::size_t PieceSize = 64 * 1024;
        for (std::size_t at = 0; at == 0 || at < contents.size(); at += PieceSize) {
            bool failed = true;
            std::string errorText;
            client.Call(
                "UPLOAD_FILE_BYNAME",
                [&](TCvParamWIndyCompression &w) {
                    w.AddParam(clientPath);
                    w.AddBytes(contents.substr(at, PieceSize));
                    w.AddInteger(0);
                    w.AddBoolean(at > 0);
                },
                [&](TCvParamRIndyCompression &r) {
                    failed = r.GetBoolean();
                    errorText = r.GetParam();
                });
            ASSERT_FALSE(failed) << errorText;
        }
    }

    // Saves an uploaded job for the file; answers its key.
    static int SaveJob(TCvClientConnection &client, const std::string &clientPath)
    {
        const std::unique_ptr<TImportJob> job = TImportJob::Create();
        job->SetUserName("GLOBAL");
        job->SetFileName(clientPath);
        job->SetState(ijsUploaded);
        job->SetR3300ID(-1);
        job->SetRequiresUpdate(true);
        job->SetParameters("[Import]\r\nOverwriteDuplicates=0\r\n");
        job->EndUpdate();
        int key = 0;
        client.Call(
            "SAVE_IMPORT_JOB", [&](TCvParamWIndyCompression &w) { w.AddItem(job.get()); },
            [&](TCvParamRIndyCompression &r) { key = r.GetInteger(); });
        return key;
    }

    static std::unique_ptr<TImportJob> Job(TCvClientConnection &client, int key)
    {
        std::unique_ptr<TImportJob> job;
        client.Call(
            "GET_IMPORT_JOB", [&](TCvParamWIndyCompression &w) { w.AddInteger(key); },
            [&](TCvParamRIndyCompression &r) { job = RecordAs<TImportJob>(r.GetItem()); });
        return job;
    }

    static std::vector<std::unique_ptr<TImportHistory>> Histories(TCvClientConnection &client)
    {
        TIntegerList keys;
        client.Call("RPC_GET_IMPORT_HISTORY_KEYS", nullptr, [&](TCvParamRIndyCompression &r) { r.GetIntegers(keys); });
        TImportHistories histories;
        client.Call(
            "RPC_GET_IMPORT_HISTORIES", [&](TCvParamWIndyCompression &w) { w.AddIntegers(keys); },
            [&](TCvParamRIndyCompression &r) { r.GetItems(histories); });
        std::vector<std::unique_ptr<TImportHistory>> copies;
        for (const TImportHistory *history : histories.Records()) {
            copies.push_back(TImportHistory::Create());
            copies.back()->Assign(*history);
        }
        return copies;
    }

    static int Jobs(TCvClientConnection &client)
    {
        TImportJobs jobs;
        client.Call("GET_IMPORT_JOBS", nullptr, [&](TCvParamRIndyCompression &r) { r.GetItems(jobs); });
        return jobs.Count();
    }

    static std::vector<std::string> Names(const fs::path &folder)
    {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto &entry : fs::directory_iterator(folder, error))
            names.push_back(entry.path().filename().string());
        std::ranges::sort(names);
        return names;
    }

    // The zip of the site structure and the discharge logs, as the client's
    // export writes it with the import archives' built-in password.
    std::string SiteZip(const std::map<std::string, std::string> &logs)
    {
        const fs::path structure = FTemp / "SITE STRUCTURE.xml";
        WriteSiteStructure(structure, "Harbour North");
        const fs::path zip = FTemp / "Harbour North.zip";
        TZipArchiveWriter writer(zip.string(), "Tk4wRq7z");
        writer.AddFile(structure.string(), "SITE STRUCTURE.xml");
        for (const auto &[name, contents] : logs)
            writer.AddData(name, contents);
        writer.Save();
        return ReadWholeFile(zip);
    }

    TTempFolder FTemp;
};

// The shipped settings leave the import folder to the server's: the upload
// lies where the importer looks. The zip, encrypted with the import archives'
// built-in password, holds the site structure of a site nobody knows and a
// discharge log; the job names the file by the client's own path.
TEST_F(ImportEndToEnd, AnUploadedZipOfAnUnknownSiteIsImportedAndItsJobRemoved)
{
    // The client reads records of the registered classes.
    SiteStructureFiles::RegisterClasses();
    TScratchDatabase database(TScratchDatabase::TKind::Server);
    TServerDaemon::TOptions options;
    options.ShippedSettings = true;
    options.Services = {{.Program = ImportService(), .Arguments = {"-passinterval=200"}}};
    TServerDaemon server(database, options);
    server.Start();

    const std::string contents = SiteZip({{"North - Discharge 2019.csv", DischargeCsv()}});

    const std::unique_ptr<TCvClientConnection> client = Connect(server);
    const std::string clientPath = "C:\\Users\\Operator\\Exports\\Harbour North.zip";
    Upload(*client, clientPath, contents);
    const int jobKey = SaveJob(*client, clientPath);
    ASSERT_GT(jobKey, 0);

    std::vector<std::unique_ptr<TImportHistory>> histories;
    ASSERT_TRUE(WaitFor(
        [&] {
            histories = Histories(*client);
            return !histories.empty();
        },
        Limit))
        << server.Service(0).Errors() << server.Service(0).Log();
    ASSERT_EQ(histories.size(), 1U);
    const TImportHistory &history = *histories[0];
    EXPECT_EQ(history.GetState(), ijsComplete) << history.GetReason();
    EXPECT_EQ(history.GetBaseFileName(), "Harbour North.zip");
    EXPECT_EQ(history.GetFilesCount(), 2);
    EXPECT_EQ(history.GetTotalFileSize(), 2) << "both files imported without error";
    EXPECT_EQ(history.GetReason(), "");
    EXPECT_LE(history.GetRequestTime().Value, history.GetEndTime().Value);
    // The watcher deletes a finished job at its next refresh.
    EXPECT_TRUE(WaitFor([&] { return Jobs(*client) == 0; }, Limit));

    const fs::path imports = server.Home() / "Imports";
    EXPECT_FALSE(fs::exists(imports / "Harbour North.zip"));
    EXPECT_EQ(Names(imports / "Complete"), std::vector<std::string>{"Harbour North.zip"});
    EXPECT_EQ(ReadWholeFile(imports / "Complete" / "Harbour North.zip"), contents);
    EXPECT_EQ(Names(imports / "Logging"), std::vector<std::string>{"Harbour North-1.log"});
    EXPECT_EQ(Names(imports / "Working"), std::vector<std::string>{});
    const std::string importLog = ReadWholeFile(imports / "Logging" / "Harbour North-1.log");

    EXPECT_EQ(server.Stop(), 0) << server.Errors();

    // The new site, its inputs, and the log's samples as stored.
    TOwnDatabaseAccess access(database);
    const auto sites = StoredRecords<TCvR3300s>();
    ASSERT_EQ(sites->Count(), 1);
    const TCvR3300 &site = *sites->GetItem(0);
    EXPECT_EQ(site.GetSiteName(), "Harbour North");
    EXPECT_EQ(site.GetMonitorType(), 1);
    EXPECT_EQ(site.GetHardwareVersion(), "Virtual");
    EXPECT_EQ(site.GetSoftwareVersion(), "Virtual");
    const auto connection = Loaded<TConnectionInfoSocket>(site.GetConnectionInfoID());
    EXPECT_EQ(connection->GetHost(), "127.0.0.1");
    EXPECT_EQ(connection->GetPort(), 10001);
    EXPECT_FALSE(connection->GetEnabled());

    // Each of string 1's inputs: one discharge header, the log's rows.
    TIntegerList inputKeys;
    const TServerServices services(ServerParameters());
    TVeltoServerEngine(services).DeviceInputs().GetDeviceInputIDsForR3300(site.GetR3300ID(), inputKeys, true);
    EXPECT_EQ(inputKeys.Count(), 6);
    std::map<int, const TColumn *> columnOfInput;
    for (int i = 0; i < inputKeys.Count(); ++i) {
        const auto input = Loaded<TDeviceInput>(inputKeys.Get(i));
        if (input->GetMBStringNum() == 1)
            for (const TColumn &column : Columns)
                if (column.Monoblock == input->GetMBNum())
                    columnOfInput[input->GetDeviceInputID()] = &column;
    }
    ASSERT_EQ(columnOfInput.size(), std::size(Columns));

    const auto headers = StoredRecords<TDeviceInputDataHeaders>();
    ASSERT_EQ(headers->Count(), static_cast<int>(std::size(Columns))) << importLog;
    const auto details = StoredRecords<TDeviceInputDataDetails>();
    EXPECT_EQ(details->Count(), Rows * static_cast<int>(std::size(Columns)));
    for (const TDeviceInputDataHeader *header : headers->Records()) {
        SCOPED_TRACE(header->GetDeviceInputID());
        EXPECT_EQ(header->GetMode(), "D");
        ASSERT_TRUE(columnOfInput.contains(header->GetDeviceInputID()));
        const TColumn &column = *columnOfInput.at(header->GetDeviceInputID());
        std::map<std::int64_t, double> samples;  // by the second of the row
        for (const TDeviceInputDataDetail *detail : details->Records())
            if (detail->GetDeviceInputDataHeaderID() == header->GetDeviceInputDataHeaderID())
                samples[std::llround((detail->GetRecordedTime().Value - 25569.0) * 86400.0)] = detail->GetValue();
        ASSERT_EQ(samples.size(), static_cast<std::size_t>(Rows));
        for (int row = 0; row < Rows; ++row) {
            ASSERT_TRUE(samples.contains(FirstTime + row * 60)) << row;
            EXPECT_FLOAT_EQ(samples.at(FirstTime + row * 60), static_cast<float>(ColumnValue(column, row))) << row;
        }
    }
}

// SIGTERM while a worker imports a long log: the worker stops after its
// current file and is joined before the program ends its database access;
// the program ends with 0 and without a sanitizer report, the job stays in
// processing, the upload stays where it was and the worker's temporary
// folder is gone.
TEST_F(ImportEndToEnd, SigtermWithAWorkerRunningEndsTheProgramWithZero)
{
    SiteStructureFiles::RegisterClasses();
    TScratchDatabase database(TScratchDatabase::TKind::Server);
    TServerDaemon::TOptions options;
    options.ShippedSettings = true;
    options.Services = {{.Program = ImportService(), .Arguments = {"-passinterval=200"}}};
    TServerDaemon server(database, options);
    server.Start();

    std::unique_ptr<TCvClientConnection> client = Connect(server);
    const std::string clientPath = "Harbour North.zip";
    Upload(*client, clientPath,
           SiteZip({{"North - Discharge 2019.csv", DischargeCsv(60000)},
                    {"North - Discharge 2020.csv", DischargeCsv(Rows, 1800000000)}}));
    const int key = SaveJob(*client, clientPath);
    ASSERT_GT(key, 0);
    // The worker is inside the long log.
    const fs::path imports = server.Home() / "Imports";
    const fs::path logFile = imports / "Logging" / "Harbour North-1.log";
    const auto importing = [&](const std::string &text, const std::string &fileName) {
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (line.find("Importing File:") != std::string::npos && line.ends_with("/" + fileName))
                return true;
        return false;
    };
    ASSERT_TRUE(WaitFor([&] { return importing(ReadWholeFile(logFile), "North - Discharge 2019.csv"); }, Limit))
        << server.Service(0).Errors();
    EXPECT_EQ(Job(*client, key)->GetState(), ijsProcessing);

    TServiceDaemon &importer = server.Service(0);
    EXPECT_EQ(importer.Stop(SIGTERM), 0) << importer.Errors();
    const std::string errors = importer.Errors();
    for (const char *report : {"AddressSanitizer", "runtime error:", "LeakSanitizer"})
        EXPECT_EQ(errors.find(report), std::string::npos) << errors;
    EXPECT_NE(errors.find(": Stopped.\n"), std::string::npos) << errors;
    EXPECT_EQ(Job(*client, key)->GetState(), ijsProcessing) << "stopped while its worker ran";
    EXPECT_TRUE(fs::exists(imports / "Harbour North.zip"));
    EXPECT_EQ(Names(imports / "Complete"), std::vector<std::string>{});
    EXPECT_EQ(Names(imports / "Working"), std::vector<std::string>{});
    // The current file whole, the next one not begun.
    const std::string importLog = ReadWholeFile(logFile);
    EXPECT_NE(importLog.find("Saved " + std::to_string(60000 * 3) + " TDeviceInputDataDetails"), std::string::npos)
        << importLog;
    EXPECT_NE(importLog.find("Stop requested"), std::string::npos) << importLog;
    EXPECT_FALSE(importing(importLog, "North - Discharge 2020.csv")) << importLog;
    client.reset();
    EXPECT_EQ(server.Stop(), 0) << server.Errors();
}

} // namespace
