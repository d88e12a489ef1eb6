/*
 * Calls the report, import and export handler of the running server through a logged-in client and
 * checks its replies, the files below the program's home and the stored rows. The fixture turns
 * single calls into typed results: a reader takes the reply's fields in the order sent, since a
 * field skipped or swapped would put the connection out of step. A table of cases covers the
 * handler's names with plain arguments, and the tests after it look at the calls that have rules
 * of their own. The program's home and its stored rows are shared by the whole suite, while the
 * client is new for each test, so tests compare with keys and counts they read themselves and do
 * not expect empty tables.
 */
#include "server/calls/tests/R3300HandlerFixture.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroStrings.h"
#include "model/jobs/uExportJob.h"
#include "model/jobs/uExportRequest.h"
#include "model/jobs/uImportHistory.h"
#include "model/jobs/uImportJob.h"
#include "model/jobs/uReportItem.h"
#include "model/sites/uConfigurationDifference.h"
#include "model/sites/uCvR3300.h"
#include "protocol/uCvCallTable.h"
#include "server/calls/tests/AllCallCases.h"
#include "server/calls/tests/HandlerCallHelpers.h"
#include "server/calls/uCvHandlerRecords.h"
#include "server/calls/uRPCReportImportExportHandler.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

namespace fs = std::filesystem;

namespace {

// The longest piece one download reply carries, in bytes. The piece test builds its file and its
// positions from this number, so it has to equal the server's piece size.
constexpr int Block = 102400;

// Reads in binary mode, so line ends come back exactly as the server wrote them. A file that
// cannot be opened gives an empty string and no error, so a comparison with expected text is what
// reveals a missing file.
std::string ReadWhole(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Makes the missing parent folders first, because opening a file for writing does not create them.
// The stream is a temporary, so the file is flushed and closed at the end of the statement, before
// a call asks the server for it.
void WriteWhole(const fs::path &file, const std::string &bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// One download reply. Size is the length of the whole file and not of the piece; Position is where
// the next piece starts, which a client sends back to go on; Last tells it to stop.
struct TPiece {
    int Size = 0;
    int Position = 0;
    std::string Bytes;
    bool Last = false;
};

// The handler's world: the running program with its export, import and
// report server folders below its home.
class ReportImportExportCalls : public R3300HandlerCalls {
protected:
    // The base set-up has to come first, as the export folder's path is asked of the running
    // world. The six bytes written here are what the download case of the call table expects.
    static void SetUpTestSuite()
    {
        R3300HandlerCalls::SetUpTestSuite();
        WriteWhole(Exports() / "one.zip", "export");
    }

    // A new login for each test keeps a connection that one test left out of step from spoiling
    // the next.
    void SetUp() override { FClient = World().LogIn(World().Admin()); }

    static fs::path Home() { return World().Daemon().Home(); }
    static fs::path Exports() { return Home() / "Exports" / "Complete"; }
    static fs::path Imports() { return Home() / "Imports"; }

    // Fetches a single piece and does not loop: the caller chooses the start, so a test can also
    // ask at or beyond the file's end. The path is the full path on the server.
    TPiece Download(int position, const std::string &path)
    {
        TPiece piece;
        FClient->Call(
            "DOWNLOAD_FILE_BYNAME",
            [&](auto &w) {
                w.AddInteger(0);
                w.AddInteger(position);
                w.AddParam(path);
            },
            [&](auto &r) {
                piece.Size = r.GetInteger();
                piece.Position = r.GetInteger();
                piece.Bytes = r.GetBytes();
                piece.Last = r.GetBoolean();
            });
        return piece;
    }

    // Whether writing failed, by the reply.
    bool Upload(const std::string &name, const std::string &piece, int kind, bool append)
    {
        // Starts as failed, so a reply that is never read cannot pass for a written piece.
        bool failed = true;
        FClient->Call(
            "UPLOAD_FILE_BYNAME",
            [&](auto &w) {
                w.AddParam(name);
                w.AddBytes(piece);
                w.AddInteger(kind);
                w.AddBoolean(append);
            },
            [&](auto &r) {
                failed = r.GetBoolean();
                EXPECT_EQ(r.GetParam(), "");
            });
        return failed;
    }

    // Fits the save calls whose request is one record and whose reply is one integer. The result
    // stays 0 if no reply is read, which callers rule out by expecting a key above 0 or a
    // particular key.
    int SaveRecord(const char *call, const TItem &record)
    {
        int key = 0;
        FClient->Call(
            call, [&](auto &w) { w.AddItem(&record); }, [&](auto &r) { key = r.GetInteger(); });
        return key;
    }

    // The keys of every stored export job, in the order answered.
    std::vector<int> ExportJobs()
    {
        std::vector<int> keys;
        FClient->Call("GET_EXPORT_JOBS", nullptr, [&](auto &r) {
            TExportJobs list;
            r.GetItems(list);
            for (int i = 0; i < list.Count(); ++i)
                keys.push_back(list.GetItem(i)->GetPrimaryKey());
        });
        return keys;
    }

    // The record is taken over as a typed object that the caller owns, so it can be examined after
    // the reply is gone.
    std::unique_ptr<TExportJob> ExportJob(int key)
    {
        std::unique_ptr<TExportJob> job;
        FClient->Call(
            "GET_EXPORT_JOB", [&](auto &w) { w.AddInteger(key); },
            [&](auto &r) { job = RecordAs<TExportJob>(r.GetItem()); });
        return job;
    }

    // A stored export control row of the state; its key.
    int PushedCancel(int requestKey)
    {
        // The reply is a mere boolean, so the new row's key has to be found by listing the jobs
        // and taking the highest. This relies on keys that grow and on no other job being added in
        // between; the list cannot be empty if the row was stored.
        FClient->Call(
            "RPC_PUSH_EXPORT_CONTROL_CANCEL", [&](auto &w) { w.AddInteger(requestKey); },
            [](auto &r) { EXPECT_TRUE(r.GetBoolean()); });
        const std::vector<int> keys = ExportJobs();
        return *std::max_element(keys.begin(), keys.end());
    }

    std::unique_ptr<TCvClientConnection> FClient;
};

TReply ExpectTrue()
{
    return [](auto &r) { EXPECT_TRUE(r.GetBoolean()); };
}
// The list is read and dropped: the cases using this check that the reply has the right form, and
// reading it whole leaves nothing behind for the next call.
TReply ReadItems()
{
    return [](auto &r) {
        TItems list;
        r.GetItems(list);
    };
}
TReply ReadItem()
{
    return [](auto &r) { r.GetItem(); };
}
// The value is captured by copy, because the returned function runs after this one has returned.
TRequest Integer(int value)
{
    return [value](auto &w) { w.AddInteger(value); };
}
TRequest Text(std::string value)
{
    return [value](auto &w) { w.AddParam(value); };
}
// Keeps the numbers themselves and builds the list when the request is written, so the function
// can be kept or run again. No numbers give an empty list, which is still sent as an argument.
TRequest Keys(std::vector<int> keys)
{
    return [keys](auto &w) { w.AddIntegers(ListOf(keys)); };
}

} // namespace

// Every name the class lists but the report fetch and the site comparison
// (which need a finished report and a configuration document, below) is
// answered as its descriptor says; the site test summary is not answered,
// and the connection stays in step after each.
void ReportImportExportCallCases(const TCallCaseContext &context, const TRunCallCases &run)
{
    // The cases below capture the locals of this function by reference, so the runner has to
    // finish with them before it returns; keeping them for later would leave dangling references.
    const fs::path exports = context.World.Daemon().Home() / "Exports" / "Complete";
    const int r3300 = context.World.R3300();
    auto report = TReportItem::Create();
    report->SetUsername("ADMIN");
    report->EndUpdate();
    auto import = TImportJob::Create();
    import->SetUserName("ADMIN");
    import->EndUpdate();
    // No key is set on this job, so its save case expects 0 back: that call replies the key it
    // received, unlike the report and import saves, which reply a new key above 0.
    auto exportJob = TExportJob::Create();
    exportJob->EndUpdate();
    TExportRequests requests;
    // In each case the first function writes the arguments, null when the call has none, and the
    // second reads the reply, null when the call is not answered.
    const TCallCases cases = {
        {"RPC_REPORTSITETESTSUMMARY", nullptr, nullptr},
        {"GETREPORTITEM", Integer(1), ReadItem()},
        {"GETUSERREPORTITEMS", Text(""), ReadItems()},
        {"SAVEREPORTITEM", [&](auto &w) { w.AddItem(report.get()); }, [](auto &r) { EXPECT_GT(r.GetInteger(), 0); }},
        {"RPC_CANCEL_EXPORT_REQUEST", Integer(7), ExpectTrue()},
        {"RPC_DELETE_EXPORT_REQUEST", Integer(7), ExpectTrue()},
        {"RPC_REFRESH_EXPORT_REQUESTS", [](auto &w) { w.AddBoolean(false); }, ExpectTrue()},
        {"GET_USER_EXPORT_JOBS", Text("ADMIN"), ReadItems()},
        {"SAVE_EXPORT_REQUESTS", [&](auto &w) { w.AddItems(requests); }, ExpectTrue()},
        {"GET_EXPORT_REQUESTS", Keys({}), [](auto &r) {
             // An empty key list has to answer no requests at all, not all of them.
             TExportRequests list;
             r.GetItems(list);
             EXPECT_EQ(list.Count(), 0);
         }},
        {"GET_EXPORT_JOBS", nullptr, ReadItems()},
        {"GET_EXPORT_JOB", Integer(999), ReadItem()},
        {"SAVE_EXPORT_JOB", [&](auto &w) { w.AddItem(exportJob.get()); },
         [](auto &r) { EXPECT_EQ(r.GetInteger(), 0); }},
        {"RPC_PUSH_EXPORT_CONTROL_REQUEST",
         [&](auto &w) {
             // The order is controller, string numbers, measurement types, start, end, formats.
             // All are sent one after another without names, so two swapped lists would go
             // unnoticed here; the test of the stored row tells them apart.
             w.AddInteger(r3300);
             w.AddIntegers(ListOf({1}));
             w.AddIntegers(ListOf({3}));
             w.AddDateTime(TDateTime(46000.0));
             w.AddDateTime(TDateTime(46001.0));
             w.AddParam("CSV");
         },
         ExpectTrue()},
        {"RPC_PUSH_EXPORT_CONTROL_CANCEL", Integer(3), ExpectTrue()},
        {"RPC_PUSH_EXPORT_CONTROL_DELETE", Integer(3), ExpectTrue()},
        {"DOWNLOAD_FILE_BYNAME",
         [&](auto &w) {
             w.AddInteger(0);
             w.AddInteger(0);
             w.AddParam((exports / "one.zip").string());
         },
         [](auto &r) {
             // Six bytes fit in one piece: the file's size is 6, the next position is 0 + 6 = 6,
             // and the piece is already the last.
             EXPECT_EQ(r.GetInteger(), 6);
             EXPECT_EQ(r.GetInteger(), 6);
             EXPECT_EQ(r.GetBytes(), "export");
             EXPECT_TRUE(r.GetBoolean());
         }},
        {"GET_USER_IMPORT_JOBS", Text(""), ReadItems()},
        {"GET_IMPORT_JOBS", nullptr, ReadItems()},
        {"GET_IMPORT_JOB", Integer(999), ReadItem()},
        {"SAVE_IMPORT_JOB", [&](auto &w) { w.AddItem(import.get()); }, [](auto &r) { EXPECT_GT(r.GetInteger(), 0); }},
        {"RPC_GET_IMPORT_FILE_EXISTS", Text("absent.zip"), [](auto &r) { EXPECT_FALSE(r.GetBoolean()); }},
        {"UPLOAD_FILE_BYNAME",
         [](auto &w) {
             w.AddParam("table.txt");
             w.AddBytes("abc");
             w.AddInteger(0);
             w.AddBoolean(false);
         },
         [](auto &r) {
             EXPECT_FALSE(r.GetBoolean());
             EXPECT_EQ(r.GetParam(), "");
         }},
        {"RPC_GET_IMPORT_HISTORY_KEYS", nullptr, [](auto &r) {
             // The keys are not checked, as other tests may have left histories, but they must be
             // read to empty the reply.
             TIntegerList keys;
             r.GetIntegers(keys);
         }},
        {"RPC_GET_IMPORT_HISTORIES", Keys({}), ReadItems()},
        {"RPC_DELETE_IMPORT_HISTORY", Keys({}), ExpectTrue()},
    };
    run(cases);
}

TEST_F(ReportImportExportCalls, EveryNameAnswersAsItsDescriptorSays)
{
    ReportImportExportCallCases({World(), *FClient}, [&](const TCallCases &cases) {
        // The step check after each call names the call at fault; without it a reply read wrongly
        // would show up as a failure of a later case.
        RunCallCases(*FClient, cases, [&](const auto &each) { ExpectLegacyVersionInStep(*FClient, each.Call); });

        std::set<std::string> listed;
        for (const std::string &name : TCvHandlerClasses::SplitMessages(TRPCReportImportExportHandler::Messages()))
            listed.insert(name);
        // Comparing both sets catches a name the handler lists without a case as well as a case
        // for a name it does not list. The 26 cases and the two names added here make the 28
        // expected.
        std::set<std::string> covered = CallsOf(cases);
        covered.insert({"GETREPORT", "COMPARE_SITE_CONFIGURATION"});
        EXPECT_EQ(listed, covered);
        EXPECT_EQ(listed.size(), 28u);
    });
}

// Pieces of 102,400 bytes: a file of exactly one piece comes whole but not
// last, the next call at its end is empty and last; past the end is empty,
// last, the position unchanged.
TEST_F(ReportImportExportCalls, DownloadsComeInPiecesOfTheBlockSize)
{
    const std::string whole(Block, 'x');
    WriteWhole(Exports() / "block.bin", whole);
    const std::string path = (Exports() / "block.bin").string();
    struct TCase {
        int Position;
        int Size;
        int After;
        std::size_t Bytes;
        bool Last;
    };
    // A piece shorter than the block is the last. From 0 the reply holds 102,400 bytes, a full
    // block, so it is not last although the file is at its end; from 102,390 it holds 10 bytes and
    // is last.
    const TCase cases[] = {
        {0, Block, Block, Block, false},
        {Block, Block, Block, 0, true},
        {Block + 50, Block, Block + 50, 0, true},
        {Block - 10, Block, Block, 10, true},
    };
    for (const TCase &each : cases) {
        SCOPED_TRACE(each.Position);
        const TPiece piece = Download(each.Position, path);
        EXPECT_EQ(piece.Size, each.Size);
        EXPECT_EQ(piece.Position, each.After);
        EXPECT_EQ(piece.Bytes.size(), each.Bytes);
        EXPECT_EQ(piece.Last, each.Last);
    }
    // The loop compares lengths, so the content is checked once here.
    EXPECT_EQ(Download(0, path).Bytes, whole);
}

// Only completed exports are served: a file beside the folder, one reached
// by climbing out of it, and one in a sibling folder whose name begins with
// the folder's are refused, and the connection stays in step.
TEST_F(ReportImportExportCalls, DownloadsOutsideTheCompletedExportsAreRefused)
{
    // Both files really exist, so their refusal cannot come from a missing file. As text, the path
    // of Complete2 begins with that of Complete, so a plain prefix comparison would let it
    // through.
    WriteWhole(Home() / "Exports" / "Complete2" / "x.zip", "sibling");
    WriteWhole(Home() / "Exports" / "outside.zip", "outside");
    // The last path lies inside the folder but has no file: it must give an error reply too, not
    // an empty piece.
    for (const fs::path &path : {Home() / "CvMonitorServer.ini", Exports() / ".." / "outside.zip",
                                 Home() / "Exports" / "Complete2" / "x.zip", Exports() / "missing.zip"}) {
        SCOPED_TRACE(path.string());
        EXPECT_TRUE(ErrorReply([&] { Download(0, path.string()); }));
        ExpectLegacyVersionInStep(*FClient, "DOWNLOAD_FILE_BYNAME");
    }
}

// Pieces land in the import folder (kind 0) under the name's last part;
// append adds to the file, no append starts it again; a folder kind
// without a folder is refused and writes nothing.
TEST_F(ReportImportExportCalls, UploadsWriteTheImportFolder)
{
    // The name is a client's path with backslashes, which not every platform takes as separators,
    // so the server has to cut off the folders itself to arrive at up.txt.
    EXPECT_FALSE(Upload("C:\\client\\up.txt", "one", 0, false));
    EXPECT_FALSE(Upload("C:\\client\\up.txt", "two", 0, true));
    EXPECT_EQ(ReadWhole(Imports() / "up.txt"), "onetwo");
    EXPECT_FALSE(Upload("C:\\client\\up.txt", "new", 0, false));
    EXPECT_EQ(ReadWhole(Imports() / "up.txt"), "new");

    EXPECT_TRUE(ErrorReply([&] { Upload("refused.txt", "x", 2, false); }));
    ExpectLegacyVersionInStep(*FClient, "UPLOAD_FILE_BYNAME");
    // Searches the whole home and not just the import folder, since a refused piece could have
    // landed in another one.
    for (const auto &entry : fs::recursive_directory_iterator(Home()))
        EXPECT_NE(entry.path().filename(), "refused.txt") << entry.path();
}

// A failed report is not served: the error reply gives the reason stored.
TEST_F(ReportImportExportCalls, AFailedReportAnswersItsReason)
{
    auto item = TReportItem::Create();
    item->SetUsername("ADMIN");
    item->SetState(risFailed);
    item->SetReason("no data");
    item->EndUpdate();
    const int key = SaveRecord("SAVEREPORTITEM", *item);
    ASSERT_GT(key, 0);
    // The reply is a fixed text followed by the stored reason, so the full comparison also shows
    // that the reason survived being saved.
    EXPECT_EQ(ErrorReply(*FClient, "GETREPORT", Integer(key)),
              "Report is not available. Report processing failed. no data");
    ExpectLegacyVersionInStep(*FClient, "GETREPORT");
}

// Saving a report request or an import job replies the stored key and
// tells the clients.
TEST_F(ReportImportExportCalls, SavedJobsReplyTheirKeyAndTellTheClients)
{
    // A second connection listens for notifications and must be open before the first save, or the
    // message could be sent before there is anyone to receive it.
    TPushedNotifications pushed(World().LogIn(World().Admin(), true));
    auto item = TReportItem::Create();
    item->SetUsername("ADMIN");
    item->SetState(risRequested);
    item->EndUpdate();
    auto job = TImportJob::Create();
    job->SetUserName("ADMIN");
    job->EndUpdate();
    struct TCase {
        const char *Call;
        const TItem *Record;
        const char *Message;
        const char *Read;
    };
    const TCase cases[] = {
        {"SAVEREPORTITEM", item.get(), "MLEVENT_REPORT_ITEMS_CHANGED", "GETREPORTITEM"},
        {"SAVE_IMPORT_JOB", job.get(), "MLEVENT_IMPORT_JOBS_CHANGED", "GET_IMPORT_JOB"},
    };
    for (const TCase &each : cases) {
        SCOPED_TRACE(each.Call);
        const int key = SaveRecord(each.Call, *each.Record);
        ASSERT_GT(key, 0);
        int stored = 0;
        // Reads the record back by the replied key, which proves that the key belongs to a stored
        // row and is not just a positive number.
        FClient->Call(
            each.Read, Integer(key), [&](auto &r) { stored = r.GetItem()->GetPrimaryKey(); });
        EXPECT_EQ(stored, key);
        // The notification travels on the other connection, independently of the save's reply, so
        // it may arrive later and has to be waited for.
        EXPECT_TRUE(WaitFor([&] {
            for (const auto &[name, data] : pushed.Received())
                if (name == each.Message)
                    return true;
            return false;
        }));
    }
}

// An export control request stores one row whose text the exporter reads:
// day numbers with ".", the lists comma-delimited, every line ended by
// CR LF.
TEST_F(ReportImportExportCalls, AnExportControlRequestStoresItsRow)
{
    // The arguments differ from one another so that a mix-up shows in the text: the lists become
    // 1,2 and 3, the half day stays as 46000.5, and the whole day 46001.0 is written without a
    // fraction.
    FClient->Call(
        "RPC_PUSH_EXPORT_CONTROL_REQUEST",
        [](auto &w) {
            w.AddInteger(12);
            w.AddIntegers(ListOf({1, 2}));
            w.AddIntegers(ListOf({3}));
            w.AddDateTime(TDateTime(46000.5));
            w.AddDateTime(TDateTime(46001.0));
            w.AddParam("CSV,XLS");
        },
        ExpectTrue());
    // Earlier tests may have stored jobs, so the row just added is the one with the highest key.
    const std::vector<int> keys = ExportJobs();
    ASSERT_FALSE(keys.empty());
    const auto job = ExportJob(*std::max_element(keys.begin(), keys.end()));
    EXPECT_EQ(job->GetState(), 0);
    EXPECT_EQ(job->GetParameters(), "[ExportRequest]\r\nMonitorId=12\r\nStringNumbers=1,2\r\nTypes=3\r\n"
                                            "Start=46000.5\r\nEnd=46001\r\nFormats=CSV,XLS\r\n");
}

// A client fetching an export job's files marks it downloading, then
// downloaded: that state is stored on the stored job and nothing else of
// the received record; other states are not stored; the reply is the key
// received, also for a job that is not stored.
TEST_F(ReportImportExportCalls, ASavedExportJobStoresOnlyItsDownloadState)
{
    // A cancel request is the quickest way to a stored job; its parameters are kept to show later
    // that the saves leave them alone.
    const int key = PushedCancel(41);
    const std::string parameters = ExportJob(key)->GetParameters();
    struct TCase {
        int State;
        int Stored;
    };
    // The order matters, as the cases work on the same job and each starts from the state the one
    // before left: generated leaves it downloading, and new leaves it downloaded.
    const TCase cases[] = {
        {ejsDownloading, ejsDownloading},
        {ejsGenerated, ejsDownloading},
        {ejsDownloaded, ejsDownloaded},
        {ejsNew, ejsDownloaded},
    };
    for (const TCase &each : cases) {
        SCOPED_TRACE(each.State);
        auto sent = TExportJob::Create();
        sent->SetExportJobID(key);
        sent->SetState(each.State);
        // Parameters and file name differ from the stored ones on purpose: if the server saved the
        // whole record, the comparisons below would find them.
        sent->SetParameters("[ExportRequest]\r\nRequestId=1\r\n");
        sent->SetFilename("/etc/passwd");
        sent->EndUpdate();
        EXPECT_EQ(SaveRecord("SAVE_EXPORT_JOB", *sent), key);
        const auto stored = ExportJob(key);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->GetState(), each.Stored);
        EXPECT_EQ(stored->GetParameters(), parameters);
        EXPECT_EQ(stored->GetFilename(), "");
    }
    // The key lies 1000 above the job's, so no row has it. The reply alone cannot tell whether
    // anything was stored, since it repeats the key sent; the unchanged count shows that no job
    // was added.
    const std::size_t count = ExportJobs().size();
    auto unknown = TExportJob::Create();
    unknown->SetExportJobID(key + 1000);
    unknown->SetState(ejsDownloaded);
    unknown->EndUpdate();
    EXPECT_EQ(SaveRecord("SAVE_EXPORT_JOB", *unknown), key + 1000);
    EXPECT_EQ(ExportJobs().size(), count);
}
