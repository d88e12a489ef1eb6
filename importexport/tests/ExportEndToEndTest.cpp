// A client's export from its control request to the downloaded archive: the
// monitoring server and the export service run as child processes in one
// base folder on the shipped settings, against the local Firebird server; a
// protocol client asks for a site's period as the client's export dialog
// does and downloads the archive as its export list does.

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroChallenge.h"
#include "KroShare/uVeltoSecurity.h"
#include "model/events/uCvEvMBVoltage.h"
#include "model/jobs/uExportRequest.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "protocol/uCvClientConnection.h"
#include "protocol/uTlsSrpClientTransport.h"
#include "server/calls/uCvHandlerRecords.h"
#include "server/engine/tests/EngineDataDatabase.h"
#include "testing/uServerDaemon.h"
#include "testing/uServiceDaemon.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// One worker looks for its next detail every 5 s on the real clock.
constexpr auto Limit = 180s;
constexpr const char *ArchivePassword = "Export Archive 10";
constexpr int Samples = 40;  // one a minute: 2340 s

// Runs a shell command line of the test's own making; answers its exit code
// and its output.
int Shell(const std::string &command, std::string *output = nullptr)
{
    FILE *pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        if (output)
            output->append(buffer, got);
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quoted(const std::string &text)
{
    return "'" + text + "'";
}

// Each entry of `7zz l -slt` by its path: the lines "Method", "Encrypted"
// and "Modified" (the time its file was last written).
struct TEntry {
    std::string Method;
    std::string Encrypted;
    std::string Modified;
};
std::map<std::string, TEntry> ListedBy7zz(const fs::path &archive, const std::string &password)
{
    std::string listing;
    EXPECT_EQ(Shell("7zz l -slt " + Quoted("-p" + password) + " " + Quoted(archive.string()), &listing), 0)
        << listing;
    std::map<std::string, TEntry> entries;
    // The entries follow the line of dashes; before it the archive's own
    // "Path = " line.
    const std::size_t table = listing.find("\n----------\n");
    std::string path;
    for (std::size_t at = table == std::string::npos ? listing.size() : table; at < listing.size();) {
        const std::size_t end = std::min(listing.find('\n', at + 1), listing.size());
        const std::string line = listing.substr(at + 1, end - at - 1);
        at = end;
        const std::size_t is = line.find(" = ");
        if (is == std::string::npos)
            continue;
        const std::string key = line.substr(0, is), value = line.substr(is + 3);
        if (key == "Path")
            path = value;
        else if (key == "Method")
            entries[path].Method = value;
        else if (key == "Encrypted")
            entries[path].Encrypted = value;
        else if (key == "Modified")
            entries[path].Modified = value;
    }
    return entries;
}

// The method 7zz gives the file packed alone into a zip with LZMA at level
// 9: "LZMA:eos" where LZMA shrinks it, "Store" where it cannot.
std::string LzmaMethodOf(const fs::path &file, const fs::path &scratch)
{
    const fs::path zip = scratch / (file.filename().string() + ".zip");
    std::string output;
    EXPECT_EQ(Shell("7zz a -tzip -mm=LZMA -mx=9 " + Quoted(zip.string()) + " " + Quoted(file.string()), &output), 0)
        << output;
    const std::map<std::string, TEntry> entries = ListedBy7zz(zip, "");
    return entries.size() == 1 ? entries.begin()->second.Method : "";
}

// A site of two strings with one input each, a charge and a discharge of
// each string and one alarm, on three days; the server's database seeded
// before the programs start.
class ExportEndToEnd : public EngineDataDatabase {
protected:
    ExportEndToEnd() : EngineDataDatabase(TScratchDatabase::TKind::Server) {}

    int SeedSite()
    {
        const int site = Stored<TCvR3300>([](TCvR3300 &controller) {
            controller.SetSiteName("Harbour North");
            controller.SetTimeZone("GMT Standard Time");
        });
        for (const int string : {1, 2}) {
            const int input = AddInput(site, string, 1, 0, 3);
            AddEvent(input, "c", FCharge, 13.5F);
            AddEvent(input, "d", FDischarge, 12.75F);
        }
        Stored<TCvEvMBVoltage>([&](TCvEvMBVoltage &event) {
            event.SetR3300ID(site);
            event.SetStringNumber(2);
            event.SetMonoblockNumber(1);
            event.SetEventTime(FAlarm);
            event.SetLocalTime(FAlarm);
            event.SetVeltoLowerTime(FAlarm);
            event.SetReading("14.9");
        });
        return site;
    }

    // A header of the mode and its samples, one a minute from its start.
    void AddEvent(int input, const std::string &mode, TDateTime start, float first)
    {
        const int header = Stored<TDeviceInputDataHeader>([&](TDeviceInputDataHeader &h) {
            h.SetDeviceInputID(input);
            h.SetStartDate(start);
            h.SetMode(mode);
        });
        TDeviceInputDataDetails details;
        for (int i = 0; i < Samples; ++i) {
            TDeviceInputDataDetail &detail = *details.Add();
            TItemUpdate bracket(detail, false);
            detail.SetDeviceInputDataHeaderID(header);
            detail.SetRecordedTime(TDateTime(start.Value + i / 1440.0));
            detail.SetValue(first - static_cast<float>(i) * 0.015625F);
        }
        FEngine.Measurements().SaveDeviceInputDataDetails(details);
    }

    // GLOBAL's connection to the running server.
    static std::unique_ptr<TCvClientConnection> Connect(const TServerDaemon &server)
    {
        const std::string hash = GetPasswordHash("GLOBAL", server.GlobalPassword());
        auto transport = std::make_unique<TTlsSrpClientTransport>(TTlsSrpOptions{}, "GLOBAL", hash);
        transport->Connect("127.0.0.1", server.Port(), 60s);
        auto client = std::make_unique<TCvClientConnection>(std::move(transport));
        client->SetReadTimeout(60s);
        client->Login({"GLOBAL", hash, false, false, {}});
        return client;
    }

    // The keys of the clients' request rows in the database, whatever their
    // state; an automatic export (at a change of day) is none of them.
    std::vector<int> ClientRequestKeys()
    {
        std::vector<int> keys;
        for (const int state :
             {ersRequested, ersInitialising, ersProcessing, ersComplete, ersFailed, ersCancelled, ersDeleted}) {
            TExportRequests list;
            FEngine.Jobs().GetExportRequestsInState(list, state, false);
            for (const TExportRequest *request : list.Records())
                if (request->GetExportMethod() == emUser)
                    keys.push_back(request->GetExportRequestID());
        }
        return keys;
    }

    // The request as the client's export list reads it.
    static std::unique_ptr<TExportRequest> Request(TCvClientConnection &client, int key)
    {
        TIntegerList keys;
        keys.Add(key);
        TExportRequests list;
        client.Call(
            "GET_EXPORT_REQUESTS", [&](TCvParamWIndyCompression &w) { w.AddIntegers(keys); },
            [&](TCvParamRIndyCompression &r) { r.GetItems(list); });
        if (list.Count() != 1)
            return nullptr;
        std::unique_ptr<TExportRequest> copy = TExportRequest::Create();
        copy->Assign(*list.GetItem(0));
        copy->EndUpdate();
        return copy;
    }

    // The file in pieces, as the client's export download fetches it.
    static std::string Download(TCvClientConnection &client, const std::string &path)
    {
        std::string contents;
        int size = 0, position = 0;
        for (bool last = false; !last;) {
            client.Call(
                "DOWNLOAD_FILE_BYNAME",
                [&](TCvParamWIndyCompression &w) {
                    w.AddInteger(size);
                    w.AddInteger(position);
                    w.AddParam(path);
                },
                [&](TCvParamRIndyCompression &r) {
                    size = r.GetInteger();
                    position = r.GetInteger();
                    const std::string piece = r.GetBytes();
                    contents += piece;
                    // A piece that brings nothing ends the download too.
                    last = r.GetBoolean() || piece.empty();
                });
        }
        return contents;
    }

    const TDateTime FStart = EncodeDateTime(2024, 3, 7, 0, 0, 0, 0);
    const TDateTime FEnd = EncodeDateTime(2024, 3, 9, 23, 59, 59, 0);
    const TDateTime FCharge = EncodeDateTime(2024, 3, 7, 10, 0, 0, 0);
    const TDateTime FDischarge = EncodeDateTime(2024, 3, 8, 14, 0, 0, 0);
    const TDateTime FAlarm = EncodeDateTime(2024, 3, 9, 9, 15, 0, 0);
    TTempFolder FTemp;
};

// A control request for alarms over three days also exports the charges and
// discharges of both strings: seven details, handed to the one worker in
// turn, every step counted. The archive of the site and period lies in the
// complete folder, holds the four event files and the one alarm day's file
// under the export password, and the server hands out the same bytes.
TEST_F(ExportEndToEnd, AControlRequestEndsInAnArchiveTheClientDownloads)
{
    const int site = SeedSite();
    TServerDaemon::TOptions options;
    options.ShippedSettings = true;
    options.Services = {{.Program = ExportService(), .Settings = {{"Main", "MaxThreads", "1"}}}};
    TServerDaemon server(FDatabase.Database(), options);
    {
        TVeltoSecurity store((server.Home() / "security.dat").string());
        store.WriteData(VeltoSecuritySlot::ExportArchivePassword, ArchivePassword);
        store.SaveToFile();
    }
    server.Start();
    TServiceDaemon &exporter = server.Service(0);

    const std::unique_ptr<TCvClientConnection> client = Connect(server);
    bool accepted = false;
    client->Call(
        "RPC_PUSH_EXPORT_CONTROL_REQUEST",
        [&](TCvParamWIndyCompression &w) {
            TIntegerList strings, types;
            strings.Add(1);
            strings.Add(2);
            types.Add(3);
            w.AddInteger(site);
            w.AddIntegers(strings);
            w.AddIntegers(types);
            w.AddDateTime(FStart);
            w.AddDateTime(FEnd);
            w.AddParam("xml");
        },
        [&](TCvParamRIndyCompression &r) { accepted = r.GetBoolean(); });
    ASSERT_TRUE(accepted);

    std::vector<int> keys;
    ASSERT_TRUE(WaitFor([&] { return !(keys = ClientRequestKeys()).empty(); }, Limit))
        << exporter.Errors() << exporter.Log();
    ASSERT_EQ(keys.size(), 1U);
    std::unique_ptr<TExportRequest> request;
    ASSERT_TRUE(WaitFor(
        [&] {
            request = Request(*client, keys[0]);
            return request && request->GetExportState() >= ersComplete;
        },
        Limit))
        << exporter.Errors() << exporter.Log();
    EXPECT_EQ(request->GetExportState(), ersComplete) << exporter.Log();
    EXPECT_EQ(request->GetExportMethod(), emUser);
    EXPECT_EQ(request->GetR3300ID(), site);
    EXPECT_EQ(request->GetProgressTotalSteps(), 7) << "both strings' charge and discharge, three alarm days";
    EXPECT_EQ(request->GetProgressCurrentSteps(), 7);

    const std::string archiveName = "Harbour North - 07-Mar-24 To 09-Mar-24 - 1.7z";
    EXPECT_EQ(request->GetArchiveName(), archiveName);
    const fs::path complete = server.Home() / "Exports" / "Complete";
    const fs::path archive = complete / archiveName;
    ASSERT_TRUE(fs::is_regular_file(archive)) << exporter.Log();
    const std::string bytes = ReadWholeFile(archive);
    EXPECT_EQ(request->GetArchiveSize(), static_cast<int>(bytes.size()));

    // Every entry under AES-256, packed with LZMA unless LZMA cannot shrink
    // it; the names alone, as the worker wrote them.
    const fs::path opened = FTemp / "opened";
    fs::create_directories(opened);
    std::string output;
    ASSERT_EQ(Shell("7zz x -y " + Quoted(std::string("-p") + ArchivePassword) + " " + Quoted("-o" + opened.string()) +
                        " " + Quoted(archive.string()),
                    &output),
              0)
        << output;
    // In the order the one worker wrote them: each string's charge and
    // discharge, then the alarm days.
    const std::vector<std::string> written = {
        "Harbour North - [Charge][String 1][07-Mar-24][10.00.00][2340s].xml",
        "Harbour North - [Discharge][String 1][08-Mar-24][14.00.00][2340s].xml",
        "Harbour North - [Charge][String 2][07-Mar-24][10.00.00][2340s].xml",
        "Harbour North - [Discharge][String 2][08-Mar-24][14.00.00][2340s].xml",
        "Harbour North - [Alarms][09-Mar-24].xml",
    };
    const std::map<std::string, TEntry> listed = ListedBy7zz(archive, ArchivePassword);
    std::vector<std::string> names;
    for (const auto &[name, entry] : listed)
        names.push_back(name);
    std::vector<std::string> byTime = names;
    std::ranges::sort(byTime, {}, [&](const std::string &name) { return listed.at(name).Modified; });
    EXPECT_EQ(byTime, written);
    const fs::path scratch = FTemp / "scratch";
    fs::create_directories(scratch);
    for (const auto &[name, entry] : listed) {
        SCOPED_TRACE(name);
        EXPECT_EQ(entry.Encrypted, "+");
        EXPECT_EQ(entry.Method, "AES-256 " + LzmaMethodOf(opened / name, scratch));
    }
    std::vector<std::string> extracted;
    for (const auto &entry : fs::directory_iterator(opened))
        extracted.push_back(entry.path().filename().string());
    std::ranges::sort(extracted);
    EXPECT_EQ(extracted, names);
    EXPECT_NE(Shell("7zz t " + Quoted("-pNot the password") + " " + Quoted(archive.string())), 0);

    EXPECT_EQ(Download(*client, archive.string()), bytes);
    EXPECT_EQ(server.Stop(), 0) << server.Errors();
    EXPECT_NE(exporter.Errors().find(": Stopped.\n"), std::string::npos) << exporter.Errors();
}

} // namespace
