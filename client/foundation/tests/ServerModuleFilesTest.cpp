/*
 * Runs the report, export, import, file and logo calls of TCvServerModule against a running server
 * and compares the answers with records and files the tests put there themselves. The suite setup
 * stores two records with the world, writes the report list and logs in one administrator, whose
 * module the table rows and the upload cases share. Rows run in the order written, and some use
 * what an earlier step left behind, such as the newest export job. After each row or case a
 * version call goes over the same connection, so a reply read too short or too long shows beside
 * the call that caused it.
 */
#include "client/testkit/CallSideLogin.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroDateTime.h"
#include "model/jobs/uExportJob.h"
#include "model/jobs/uExportRequest.h"
#include "model/jobs/uImportHistory.h"
#include "model/jobs/uImportJob.h"
#include "model/jobs/uReportItem.h"
#include "protocol/uCvProtocolErrors.h"
#include "protocol/uCvServerModule.h"
#include "model/rules/uItemUtils.h"
#include "server/calls/uCompanyLogoImage.h"
#include "testing/uStoredRecord.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

namespace fs = std::filesystem;

namespace {

// Every byte value once, from first to last.
std::string AllBytes(bool descending = false)
{
    std::string bytes;
    // The counter is an int because it has to reach 256 to end the loop; an unsigned char would
    // wrap from 255 to 0 and never stop. Descending, i = 0 gives 255 and i = 255 gives 0.
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(descending ? 255 - i : i);
    return bytes;
}

// Creates the parent folder first, which is no error when it exists. Binary mode keeps the bytes
// as given, and the stream is a temporary that closes at the end of its statement, so a server
// call made right afterwards reads the complete file.
void WriteWhole(const fs::path &file, const std::string &bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// Adds the keys in the order given. The export request row depends on that: {2, 1} must arrive as
// "2,1" and not sorted.
TIntegerList Keys(std::initializer_list<int> keys)
{
    TIntegerList list;
    for (const int key : keys)
        list.Add(key);
    return list;
}

// Looks for the primary key anywhere in the list and gives false for an empty one. The rows ask
// whether their own record is present instead of comparing counts, so other records of the same
// user do not disturb them.
template <class TList>
bool HoldsKey(const TList &list, int key)
{
    for (int i = 0; i < list.Count(); ++i)
        if (list.GetItem(i)->GetPrimaryKey() == key)
            return true;
    return false;
}

// The report, export, import, file and logo stubs against the running
// server, whose report server folder lies below its home; an export request
// and an import history are stored with the world.
class ServerModuleFiles : public R3300HandlerCalls {
protected:
    // Hides the base class function of the same name, so the base setup has to be called by name
    // or no server would run. The records are stored in the callback, and their keys are kept in
    // statics because each test gets a fixture object of its own.
    static void SetUpTestSuite()
    {
        R3300HandlerCalls::SetUpTestSuite({{"DIRECTORIES", "ReportServer", "Reports"}}, [](TR3300HandlerWorld &world) {
            FExportRequest = Stored<TExportRequest>([&](TExportRequest &request) {
                request.SetR3300ID(world.R3300());
                request.SetExportDescription("Stored with the world");
            });
            FImportHistory = Stored<TImportHistory>([](TImportHistory &history) {
                history.SetSitename("North");
                history.SetBaseFileName("north.zip");
            });
        });
        // The report server offers the report kinds 0 and 2.
        TReportDetail first, third;
        // The number in the ini entry is the report kind plus one: kind 0 is written as Type1 and
        // kind 2 as Type3. Kind 1 is left out, so the expected answer 0, 2 cannot come from simply
        // counting up.
        ReportEnumToDetails(0, first);
        ReportEnumToDetails(2, third);
        WriteWhole(Home() / "Reports" / "reports.ini",
                   "[Report Types]\r\nType1=" + first.ExeName + "\r\nType3=" + third.ExeName + "\r\n");
        // Logs in last, since this needs the server that the base setup started.
        FAdmin = std::make_unique<TCvServerModule>(LogInCallSide(World(), World().Admin()));
    }
    static void TearDownTestSuite()
    {
        // The module holds a connection to the world's server and is a static, so it is released
        // before the base tears that world down.
        FAdmin.reset();
        R3300HandlerCalls::TearDownTestSuite();
    }

    static TCvServerModule &Admin() { return *FAdmin; }
    static fs::path Home() { return World().Daemon().Home(); }
    static fs::path Exports() { return Home() / "Exports" / "Complete"; }
    static fs::path Imports() { return Home() / "Imports"; }

    // Sends a plain version request on the module's own connection. Values left unread by the call
    // before would be taken as its reply. The checks are not fatal, so a connection out of step is
    // recorded and the remaining rows still run.
    static void ExpectInStep(TCvServerModule &module)
    {
        std::string version;
        EXPECT_NO_THROW(module.Connection().Call("RPC_SERVERVERSION", {},
                                                 [&](TCvParamRIndyCompression &r) { version = r.GetParam(); }));
        EXPECT_FALSE(version.empty());
    }

    // The key of the newest export job row; the stubs read jobs by key.
    static int NewestExportJob()
    {
        // The push calls hand back no key, so the rows find what they stored through the highest
        // one. Taking the maximum keeps the result free of the order in which the reply lists the
        // jobs; 0 means there are none.
        int newest = 0;
        Admin().Connection().Call("GET_EXPORT_JOBS", {}, [&](TCvParamRIndyCompression &r) {
            TExportJobs jobs;
            r.GetItems(jobs);
            for (const TExportJob *job : jobs.Records())
                newest = std::max(newest, job->GetExportJobID());
        });
        return newest;
    }

    // Returns the text of a server error for comparison. Any other exception class passes through
    // and fails the test, and a call that succeeds gives a fixed text that equals none of the
    // expected messages.
    static std::string Raised(const std::function<void()> &call)
    {
        try {
            call();
        } catch (const ERPCServerException &e) {
            return e.what();
        }
        return "nothing raised";
    }

    static inline int FExportRequest = 0;
    static inline int FImportHistory = 0;
    static inline std::unique_ptr<TCvServerModule> FAdmin;
};

TEST_F(ServerModuleFiles, TheStubsReachTheirRecordsAndFiles)
{
    // 768 bytes in three runs of 256: rising, falling, rising. A read at the wrong offset
    // therefore gives different bytes, and the middle third is exactly AllBytes(true), which the
    // file part check uses.
    const std::string bytes = AllBytes() + AllBytes(true) + AllBytes();
    WriteWhole(Home() / "Reports" / "table.pdf", bytes);
    WriteWhole(Exports() / "table.zip", bytes);
    const struct {
        const char *Stub;
        std::function<void()> Run;
    } rows[] = {
        {"GetReportTypes appends",
         [] {
             // The -7 is in the list before the call, so a stub that cleared the list would lose
             // it. One entry plus the two kinds on offer makes three.
             TIntegerList types = Keys({-7});
             Admin().GetReportTypes(types);
             ASSERT_EQ(types.Count(), 3);
             EXPECT_EQ(types.Get(0), -7);
             EXPECT_EQ(types.Get(1), 0);
             EXPECT_EQ(types.Get(2), 2);
         }},
        {"SaveReportItem, GetReportItem, GetReportItems, GetReport",
         [&] {
             // A created item takes its setters without a BeginUpdate and is closed by one
             // EndUpdate. The export job further down, which was read from the server, is changed
             // between BeginUpdate and EndUpdate.
             auto item = TReportItem::Create();
             item->SetUsername("CHIEF");
             item->SetRequestTime(Now());
             item->SetState(risGenerated);
             item->SetFilename("table.pdf");
             item->EndUpdate();
             Admin().SaveReportItem(*item);
             // The save writes the key given by the server back into the item; the rest of the row
             // reads the record by that key.
             const int key = item->GetReportItemID();
             ASSERT_GT(key, 0);
             TReportItems list;
             // A blank record takes index 0, so the fetched one must land at index 1. The returned
             // pointer is that list entry itself, which means it is usable only as long as the
             // list lives.
             list.Add()->EndUpdate();
             const TReportItem *read = Admin().GetReportItem(key, list);
             ASSERT_TRUE(read);
             EXPECT_EQ(list.Count(), 2);
             EXPECT_EQ(list.GetItem(1), read);
             EXPECT_EQ(read->GetFilename(), "table.pdf");
             EXPECT_EQ(Admin().GetReportItem(key + 1000, list), nullptr);
             TReportItems mine;
             Admin().GetReportItems("CHIEF", mine);
             EXPECT_TRUE(HoldsKey(mine, key));
             // The key is enough to fetch the contents: the item names table.pdf, which was
             // written into the report server's folder before the rows began.
             EXPECT_EQ(Admin().GetReport(key), bytes) << "byte for byte";
         }},
        {"PushExportControlRequest stores its row",
         [] {
             // The two times are day numbers, 46000.5 being noon. The stored text shows how they
             // are written: the half day keeps its decimal, while 46001.0 becomes "46001".
             Admin().PushExportControlRequest(World().R3300(), Keys({2, 1}), Keys({3, 5}), TDateTime(46000.5),
                                              TDateTime(46001.0), {"CSV", "XLS"});
             TExportJobs list;
             const TExportJob *job = Admin().GetExportJob(NewestExportJob(), list);
             ASSERT_TRUE(job);
             EXPECT_EQ(job->GetState(), 0);
             EXPECT_EQ(job->GetParameters(), "[ExportRequest]\r\nMonitorId=" + std::to_string(World().R3300()) +
                                                  "\r\nStringNumbers=2,1\r\nTypes=3,5\r\nStart=46000.5\r\nEnd=46001"
                                                  "\r\nFormats=CSV,XLS\r\n");
         }},
        {"PushExportControlCancel, PushExportControlDelete, SaveExportJob",
         [] {
             // Both calls have the same signature, so one loop runs them through member pointers.
             // The request id is 41 plus the state, 42 for the cancel and 43 for the delete, so
             // neither job row can pass for the other.
             for (const auto &[push, state] : {std::pair{&TCvServerModule::PushExportControlCancel, 1},
                                               std::pair{&TCvServerModule::PushExportControlDelete, 2}}) {
                 (Admin().*push)(41 + state);
                 TExportJobs list;
                 TExportJob *job = Admin().GetExportJob(NewestExportJob(), list);
                 ASSERT_TRUE(job);
                 EXPECT_EQ(job->GetState(), state);
                 EXPECT_EQ(job->GetParameters(), "[ExportRequest]\r\nRequestId=" + std::to_string(41 + state) + "\r\n");
             }
             // The newest job is now the row the delete left, in state 2. Saving it in a new state
             // must change that row in place, hence the check that its key stays the same.
             TExportJobs list;
             TExportJob *job = Admin().GetExportJob(NewestExportJob(), list);
             ASSERT_TRUE(job);
             const int key = job->GetExportJobID();
             job->BeginUpdate();
             job->SetState(ejsDownloading);
             job->EndUpdate();
             Admin().SaveExportJob(*job);
             EXPECT_EQ(job->GetExportJobID(), key);
             TExportJobs again;
             EXPECT_EQ(Admin().GetExportJob(key, again)->GetState(), ejsDownloading);
         }},
        {"GetExportJobs appends, RefreshExportRequests",
         [] {
             TExportJobs list;
             list.Add()->EndUpdate();
             Admin().GetExportJobs("CHIEF", list);
             // The blank record put in first has key 0 and must still be in front after the call.
             EXPECT_EQ(list.GetItem(0)->GetExportJobID(), 0);
             // Nothing is returned here to compare; the call passes when it raises nothing and the
             // connection stays in step.
             Admin().RefreshExportRequests();
         }},
        {"GetExportRequests",
         [] {
             TExportRequests list;
             TCvServerModule::GetExportRequests(Keys({FExportRequest}), list, Admin().Connection());
             ASSERT_EQ(list.Count(), 1);
             EXPECT_EQ(list.GetItem(0)->GetExportDescription(), "Stored with the world");
             EXPECT_EQ(list.GetItem(0)->GetR3300ID(), World().R3300());
         }},
        {"SaveImportJob, GetImportJobs",
         [] {
             auto job = TImportJob::Create();
             job->SetUserName("CHIEF");
             job->SetRequestTime(Now());
             job->EndUpdate();
             Admin().SaveImportJob(*job);
             ASSERT_GT(job->GetImportJobID(), 0);
             TImportJobs list;
             Admin().GetImportJobs("CHIEF", list);
             EXPECT_TRUE(HoldsKey(list, job->GetImportJobID()));
         }},
        {"GetImportHistoryKeys appends, GetImportHistories, DeleteImportHistories",
         [] {
             TIntegerList keys = Keys({-7});
             Admin().GetImportHistoryKeys(keys);
             EXPECT_EQ(keys.Get(0), -7);
             // Greater than 0, not merely found: index 0 belongs to the -7 put in before the call.
             EXPECT_TRUE(keys.IndexOf(FImportHistory) > 0);
             TImportHistories histories;
             Admin().GetImportHistories(Keys({FImportHistory}), histories);
             ASSERT_EQ(histories.Count(), 1);
             EXPECT_EQ(histories.GetItem(0)->GetBaseFileName(), "north.zip");
             // Deletes the history stored with the world, so this has to stay the last use of
             // FImportHistory in the suite.
             Admin().DeleteImportHistories(Keys({FImportHistory}));
             TIntegerList left;
             Admin().GetImportHistoryKeys(left);
             EXPECT_FALSE(left.IndexOf(FImportHistory) >= 0);
         }},
        {"UploadFileByName in two blocks, ImportFileExists",
         [] {
             // Asked before the first block, so that the later true is the upload's doing. The
             // name is a full client path, yet the server keeps the file under its last part,
             // two-blocks.bin.
             EXPECT_FALSE(Admin().ImportFileExists("C:\\client\\two-blocks.bin"));
             // The last argument tells whether the block is appended. False starts the file and
             // true adds to it, so the result is 512 bytes, the rising run and then the falling
             // one.
             Admin().UploadFileByName("C:\\client\\two-blocks.bin", AllBytes(), TCvServerModule::UploadToImport,
                                      false);
             Admin().UploadFileByName("C:\\client\\two-blocks.bin", AllBytes(true), TCvServerModule::UploadToImport,
                                      true);
             EXPECT_EQ(ReadWholeFile(Imports() / "two-blocks.bin"), AllBytes() + AllBytes(true));
             EXPECT_TRUE(Admin().ImportFileExists("two-blocks.bin"));
         }},
        {"DownloadFileByName, GetFileSize, GetFilePart",
         [&] {
             int size = 0;
             int position = 0;
             // Size and position are filled by the call. One piece takes the whole file, so the
             // position ends at the size, 768, and the piece is marked as the last.
             const TCvServerModule::TFilePiece piece =
                 Admin().DownloadFileByName((Exports() / "table.zip").string(), size, position);
             EXPECT_EQ(piece.Data, bytes) << "byte for byte";
             EXPECT_TRUE(piece.Last);
             EXPECT_EQ(size, 768);
             EXPECT_EQ(position, 768);
             // The folder word "Exports" leads to Exports/Complete below the server's home, which
             // is where the test wrote table.zip.
             EXPECT_EQ(Admin().GetFileSize("Exports", "table.zip"), 768);
             EXPECT_EQ(Admin().GetFilePart("Exports", "table.zip", 0, 768), bytes) << "byte for byte";
             EXPECT_EQ(Admin().GetFilePart("Exports", "table.zip", 256, 256), AllBytes(true));
         }},
        {"UploadCompanyLogo, GetCompanyLogo",
         [] {
             // 40 by 24 gives 960 pixels of three bytes each. The middle byte follows the pixel
             // index modulo 256, so the picture is not one flat colour.
             TRgbImage image{40, 24, {}};
             for (int i = 0; i < 40 * 24; ++i)
                 image.Pixels.insert(image.Pixels.end(), {200, static_cast<std::uint8_t>(i % 256), 30});
             EXPECT_TRUE(Admin().UploadCompanyLogo("Plant", EncodeBitmap(image)));
             std::string bitmap;
             ASSERT_TRUE(Admin().GetCompanyLogo("Plant", bitmap));
             const TRgbImage fetched = DecodeBitmap(bitmap);
             EXPECT_EQ(fetched.Width, 40);
             EXPECT_EQ(fetched.Height, 24);
             // A missing logo is told by the false result, and the caller's string must keep what
             // it held.
             std::string untouched = "untouched";
             EXPECT_FALSE(Admin().GetCompanyLogo("No such logo", untouched));
             EXPECT_EQ(untouched, "untouched");
         }},
    };
    // An ASSERT inside a row leaves just that row's lambda, and an exception is caught here and
    // recorded, so one failing row does not hide the rows after it.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Stub);
        try {
            row.Run();
        } catch (const std::exception &e) {
            ADD_FAILURE() << "raised " << e.what();
        }
        ExpectInStep(Admin());
    }
}

// The job form holds the connection it is given: a worker thread's own
// connection serves it as the main one does.
TEST_F(ServerModuleFiles, TheJobFormRunsOnAWorkersConnection)
{
    std::string description;
    // Starts at -1, a count no list can give, so a worker that never got its answer cannot look
    // like one that found an empty list.
    int count = -1;
    std::thread worker([&] {
        const TCvRemoteProcClientPtr connection = LogInCallSide(World(), World().Admin());
        TExportRequests list;
        TCvServerModule::GetExportRequests(Keys({FExportRequest}), list, *connection);
        count = list.Count();
        if (count == 1)
            description = list.GetItem(0)->GetExportDescription();
    });
    // The worker writes both locals without a lock; joining before the checks is what makes
    // reading them here correct.
    worker.join();
    EXPECT_EQ(count, 1);
    EXPECT_EQ(description, "Stored with the world");
}

// An upload the server cannot store raises the server's text, whichever
// way it fails: a block it could not write (its reply's flag), a file it
// could not create or open (its error reply). A failure never reads as a
// stored block.
TEST_F(ServerModuleFiles, AnUploadTheServerCannotStoreRaisesItsText)
{
    // Needs the import folder gone, as the loop leaves it before each Prepare; a plain file cannot
    // be written where a folder stands.
    const auto folderIsAFile = [] { WriteWhole(Imports(), "a plain file where the folder was"); };
    const struct {
        const char *Case;
        const char *Name;
        bool Append;
        std::function<void()> Prepare;
        std::string Raised;
    } cases[] = {
        {"a block the server could not write", "full.bin", true,
         [] {
             fs::create_directories(Imports());
             // On Linux /dev/full opens normally and refuses each write for lack of space, so the
             // upload fails at the write and not at the open. A device cannot be cut back to a
             // length either, which explains the second half of the expected text.
             fs::create_symlink("/dev/full", Imports() / "full.bin");
         },
         "Writing " + (Imports() / "full.bin").string() +
             " failed: No space left on device; the part written could not be taken back: Invalid argument"},
        {"a first block, the import folder a plain file", "refused.bin", false, folderIsAFile,
         "File " + (Imports() / "refused.bin").string() + " cannot be created"},
        {"a later block, the import folder a plain file", "refused.bin", true, folderIsAFile,
         "File " + (Imports() / "refused.bin").string() + " cannot be created"},
        {"a later block, the file a folder", "a-folder.bin", true,
         [] { fs::create_directories(Imports() / "a-folder.bin"); },
         "File " + (Imports() / "a-folder.bin").string() + " cannot be opened for writing"},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.Case);
        // Each case starts with no import folder at all. For the link to /dev/full this removes
        // the link and leaves the device alone.
        fs::remove_all(Imports());
        each.Prepare();
        EXPECT_EQ(Raised([&] {
                      Admin().UploadFileByName(each.Name, AllBytes(), TCvServerModule::UploadToImport, each.Append);
                  }),
                  each.Raised);
        // The refusal must have been read to its end as well; otherwise the next case would get
        // the rest of it as its reply.
        ExpectInStep(Admin());
    }
    // Puts back a plain, empty import folder, since the last case leaves a folder where a file
    // belongs.
    fs::remove_all(Imports());
    fs::create_directories(Imports());
}

} // namespace
