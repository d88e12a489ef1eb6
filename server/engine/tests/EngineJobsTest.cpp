/*
 * Drives the engine's Jobs() calls and compares what comes back with the stored rows, the log, the
 * message bus and real files in a temporary folder. The tests on rows store them through the
 * fixture or push them through the engine, then read them back through the engine or the fixture's
 * count of committed rows. The report kind and file transfer fixtures hand the engine their own
 * settings, and change the folders in them after the engine is built. Most tests walk a table of
 * cases, so rows, files and bus messages left by one case are cleared before the next is judged.
 */
#include "server/engine/tests/EngineOperations.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"
#include "model/jobs/uExportJob.h"
#include "model/jobs/uImportHistory.h"
#include "model/jobs/uImportJob.h"
#include "model/jobs/uReportItem.h"
#include "model/rules/uItemUtils.h"
#include "server/settings/uServerParameters.h"
#include "testing/uFakeClock.h"
#include "testing/uLogCapture.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace fs = std::filesystem;

namespace {

// Keeps the order given, which the import history test needs when it asks for its third key before
// its first.
TIntegerList Numbers(std::initializer_list<int> values)
{
    TIntegerList list;
    for (int value : values)
        list.Add(value);
    return list;
}

// ---- export controls ----

class EngineExportControls : public EngineOperations {
protected:
    // The one stored export job's state and text.
    std::pair<int, std::string> OnlyJob()
    {
        // With any count but one, the pair returned has state -1, which no case expects. The
        // caller's comparison then fails too, and GetItem(0) is not called on an empty list.
        TExportJobs jobs;
        FEngine.Jobs().GetExportJobs(jobs);
        EXPECT_EQ(jobs.Count(), 1);
        if (jobs.Count() != 1)
            return {-1, ""};
        return {jobs.GetItem(0)->GetState(), jobs.GetItem(0)->GetParameters()};
    }
};

TEST_F(EngineExportControls, ARequestIsStoredAsTheSevenLinesTheExporterReads)
{
    // The numbers pin how dates are written: 45352.0 gives "45352" without a decimal point, and
    // 45352.1, which a double cannot hold exactly, still gives "45352.1". A format is quoted if it
    // has a blank or a comma, while CSV stays bare.
    const struct {
        const char *Case;
        TIntegerList Strings;
        std::vector<std::string> Formats;
        double Start;
        double End;
        std::string Text;
    } cases[] = {
        {"two strings, two formats", Numbers({1, 2}), {"CSV", "XML"}, 45352.25, 45353.75,
         "[ExportRequest]\r\nMonitorId=12\r\nStringNumbers=1,2\r\nTypes=3\r\nStart=45352.25\r\nEnd=45353.75\r\n"
         "Formats=CSV,XML\r\n"},
        {"no string, a format that needs quotes", Numbers({}), {"CSV", "Excel 97", "a,b"}, 45352.0, 45352.1,
         "[ExportRequest]\r\nMonitorId=12\r\nStringNumbers=\r\nTypes=3\r\nStart=45352\r\nEnd=45352.1\r\n"
         "Formats=CSV,\"Excel 97\",\"a,b\"\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        {
            // OnlyJob expects a single row, so the job of the previous case has to go first. The
            // block ends this transaction object before the engine is asked to push.
            TOODBTransaction clear(FEngine.OODB());
            TIntegerList keys;
            FEngine.OODB().GetExportJobIds(keys);
            for (int key : Values(keys))
                FEngine.OODB().DeleteExportJob(key);
        }
        FEngine.Jobs().PushExportControlRequest(12, c.Strings, Numbers({3}), TDateTime(c.Start), TDateTime(c.End),
                                                c.Formats);
        EXPECT_EQ(OnlyJob(), std::make_pair(0, c.Text));
    }
}

TEST_F(EngineExportControls, CancelAndDeleteNameTheJob)
{
    // Both pushes store the same text with the job's number, so the state alone tells them apart:
    // 1 for cancel, 2 for delete, where a new request has 0.
    const struct {
        std::function<void(TVeltoServerEngine &)> Push;
        int State;
    } cases[] = {
        {[](TVeltoServerEngine &engine) { engine.Jobs().PushExportControlCancel(40); }, 1},
        {[](TVeltoServerEngine &engine) { engine.Jobs().PushExportControlDelete(40); }, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.State);
        std::unique_ptr<TExportJob> job = TExportJob::Create();
        // Empties the queue through the engine's own pop, which fills the same object on each pass
        // and returns false when nothing is left. Otherwise the second case would find two jobs.
        while (FEngine.Jobs().PopExportControl(*job)) {
        }
        c.Push(FEngine);
        EXPECT_EQ(OnlyJob(), std::make_pair(c.State, std::string("[ExportRequest]\r\nRequestId=40\r\n")));
        EXPECT_EQ(Committed(&TExportJob::StaticClass()), 1);
    }
}

// ---- a user's jobs and report items ----

// Each list reaches back its number of days from now, to the moment: a row
// requested exactly then is listed, one a minute earlier is not.
TEST_F(EngineOperations, AUsersRowsReachBackTheirNumberOfDays)
{
    const TDateTime now(45400.5);
    // Time has to stand still: with a running clock, the row stored exactly at the edge would
    // already be too old when the list is read.
    TFakeClock clock(now);
    // Date values count days, so a minute is 1/1440 of one.
    const double minute = 1.0 / 1440;
    using TKeysOf = std::function<std::set<int>(TVeltoServerEngine &, const std::string &)>;
    // Store returns the key of the new row. KeysFor returns a set, so the order in which the
    // engine lists rows is not tested here.
    const struct {
        const char *Case;
        double Days;
        std::function<int(const std::string &user, TDateTime requested)> Store;
        TKeysOf KeysFor;
    } cases[] = {
        {"report items", 2,
         [](const std::string &user, TDateTime requested) {
             return Stored<TReportItem>([&](TReportItem &item) {
                 item.SetUsername(user);
                 item.SetRequestTime(requested);
             });
         },
         [](TVeltoServerEngine &engine, const std::string &user) {
             TReportItems items;
             engine.Jobs().GetReportItemsForUser(items, user);
             return Keys(items);
         }},
        {"export jobs", 365,
         [](const std::string &user, TDateTime requested) {
             return Stored<TExportJob>([&](TExportJob &job) {
                 job.SetUserName(user);
                 job.SetRequestTime(requested);
             });
         },
         [](TVeltoServerEngine &engine, const std::string &user) {
             TExportJobs jobs;
             engine.Jobs().GetExportJobsForUser(jobs, user);
             return Keys(jobs);
         }},
        {"import jobs", 365,
         [](const std::string &user, TDateTime requested) {
             return Stored<TImportJob>([&](TImportJob &job) {
                 job.SetUserName(user);
                 job.SetRequestTime(requested);
             });
         },
         [](TVeltoServerEngine &engine, const std::string &user) {
             TImportJobs jobs;
             engine.Jobs().GetImportJobsForUser(jobs, user);
             return Keys(jobs);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        // For report items the edge is 45400.5 - 2 = 45398.5, and for jobs 45400.5 - 365 =
        // 45035.5. These values are exact in a double, so the row sits on the limit and not beside
        // it.
        const int annAtEdge = c.Store("ann", now - c.Days);
        const int annNow = c.Store("ann", now);
        // One day back lies inside both the 2 and the 365 day reach, so this row may be missing
        // from ann's list only because of its user.
        const int bob = c.Store("bob", now - 1);
        // The key is dropped on purpose: this row is a minute past the edge and appears in none of
        // the expected sets.
        c.Store("ann", now - c.Days - minute);
        // Differs from "ann" in case alone. It is missing from ann's list but present in the list
        // without a name, so user names are compared with case.
        const int annCapital = c.Store("Ann", now);
        EXPECT_EQ(c.KeysFor(FEngine, "ann"), (std::set<int>{annAtEdge, annNow}));
        EXPECT_EQ(c.KeysFor(FEngine, "bob"), std::set<int>{bob});
        // No name: the rows of every user within the days, the older one left out.
        EXPECT_EQ(c.KeysFor(FEngine, ""), (std::set<int>{annAtEdge, annNow, bob, annCapital}));
    }
}

// ---- single rows ----

TEST_F(EngineOperations, ASingleRowOfAKeyNotStoredIsNone)
{
    const int report = Stored<TReportItem>([](TReportItem &item) { item.SetUsername("ann"); });
    const int exportJob = Stored<TExportJob>([](TExportJob &job) { job.SetUserName("ann"); });
    const int importJob = Stored<TImportJob>([](TImportJob &job) { job.SetUserName("ann"); });
    // Stops the test on a null result, because the next line dereferences what the same call
    // returns.
    ASSERT_NE(FEngine.Jobs().GetReportItem(report), nullptr);
    EXPECT_EQ(FEngine.Jobs().GetReportItem(report)->GetUsername(), "ann");
    EXPECT_EQ(FEngine.Jobs().GetReportItem(report + 1000), nullptr);
    ASSERT_NE(FEngine.Jobs().GetExportJob(exportJob), nullptr);
    EXPECT_EQ(FEngine.Jobs().GetExportJob(exportJob + 1000), nullptr);
    ASSERT_NE(FEngine.Jobs().GetImportJob(importJob), nullptr);
    EXPECT_EQ(FEngine.Jobs().GetImportJob(importJob + 1000), nullptr);

    FEngine.Jobs().DeleteImportJob(importJob);
    EXPECT_EQ(FEngine.Jobs().GetImportJob(importJob), nullptr);
}

TEST_F(EngineOperations, ImportHistoriesAreReadAndDeletedByKeys)
{
    // Holds the keys in the order stored. The ids are compared as a vector, so they must come back
    // in that order as well.
    std::vector<int> keys;
    for (const char *site : {"North", "South", "East"})
        keys.push_back(Stored<TImportHistory>([&](TImportHistory &history) { history.SetSitename(site); }));
    TIntegerList all;
    FEngine.Jobs().GetImportHistoryIds(all);
    EXPECT_EQ(Values(all), keys);

    TImportHistories histories;
    // Asks for the last key before the first, to show that the rows follow the order of the
    // request and not that of the keys.
    FEngine.Jobs().GetImportHistoriesByID(Numbers({keys[2], keys[0]}), histories);
    ASSERT_EQ(histories.Count(), 2);
    EXPECT_EQ(histories.GetItem(0)->GetSitename(), "East");
    EXPECT_EQ(histories.GetItem(1)->GetSitename(), "North");

    // One that cannot go keeps the others.
    {
        // Locks the second key of the list while the first stays free to delete. The count of 3
        // afterwards shows that the first row was kept too. The lock has to end with the block, or
        // the same deletion below would fail again.
        TRowLock lock(&TImportHistory::StaticClass(), keys[1]);
        EXPECT_ANY_THROW(FEngine.Jobs().DeleteImportHistories(Numbers({keys[0], keys[1]})));
    }
    EXPECT_EQ(Committed(&TImportHistory::StaticClass()), 3);
    FEngine.Jobs().DeleteImportHistories(Numbers({keys[0], keys[1]}));
    TIntegerList left;
    FEngine.Jobs().GetImportHistoryIds(left);
    EXPECT_EQ(Values(left), std::vector<int>{keys[2]});
}

// ---- report kinds ----

class EngineReportTypes : protected OwnSettings, public EngineOperations {
protected:
    // OwnSettings is the first base because bases are built in the order declared, and FSettings
    // must exist before it is passed to EngineOperations. The folder is filled in after the engine
    // is built, so the tests rely on the engine seeing later changes to FSettings.
    EngineReportTypes() : EngineOperations(FSettings) { FSettings.ProgramFolder = FFolder.Path().string() + "/"; }

    // Takes the program name from the same lookup that knows the report kinds, so the test files
    // need no list of names. An unknown kind is recorded as a failure but does not stop the
    // caller.
    static std::string Program(int kind)
    {
        TReportDetail detail;
        EXPECT_TRUE(ReportEnumToDetails(kind, detail));
        return detail.ExeName;
    }

    TTempFolder FFolder;
};

TEST_F(EngineReportTypes, KindsWhoseProgramMatchesAreListedAndMismatchesLogged)
{
    // Types in the file count from 1 and kinds from 0: Type1 is kind 0 and Type11 is kind 10.
    std::string ini = "[Report Types]\r\n";
    for (int kind = 0; kind < 11; ++kind)
        ini += "Type" + std::to_string(kind + 1) + "=" + Program(kind) + "\r\n";
    const std::string mismatch = "Mismatch between type number and EXE name for report type ";
    // Type3 stands for kind 2, so naming the program of kind 1 there is a mismatch, logged with
    // the file's number 3. In the case with folders, size() - 4 cuts the four characters of
    // ".exe", and kinds 1 and 10 must still match. Type12 is neither listed nor logged.
    const struct {
        const char *Case;
        std::string Ini;
        std::vector<int> Kinds;
        std::vector<std::string> Logged;
    } cases[] = {
        {"every kind", ini, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {}},
        {"Type3 names the program of kind 1",
         "[Report Types]\r\nType1=" + Program(0) + "\r\nType3=" + Program(1) + "\r\n",
         {0},
         {mismatch + "3 in reports.ini."}},
        {"an unknown program", "[Report Types]\r\nType2=Unknown.exe\r\n", {}, {mismatch + "2 in reports.ini."}},
        {"folders of either system and no .exe",
         "[Report Types]\r\nType2=C:\\Reports\\" + Program(1) + "\r\nType11=/opt/reports/" +
             Program(10).substr(0, Program(10).size() - 4) + "\r\n",
         {1, 10},
         {}},
        {"a kind beyond the eleven is not read", "[Report Types]\r\nType12=" + Program(0) + "\r\n", {}, {}},
        {"another section", "[Reports]\r\nType1=" + Program(0) + "\r\n", {}, {}},
    };
    // With an empty ReportServer setting the file is expected in ProgramFolder, which is the
    // temporary folder itself. The second round puts it in a subfolder named by the setting.
    for (const char *folder : {"", "reports"}) {
        FSettings.Directories.ReportServer = *folder ? (FFolder / folder).string() : "";
        fs::create_directories(FFolder / folder);
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.Case) + " in '" + folder + "'");
            WriteWholeFile(FFolder / folder / "reports.ini", c.Ini);
            // Starts before the call so that the lines it logs are there to compare.
            TLogCapture log;
            TIntegerList kinds;
            FEngine.Jobs().GetReportTypes(kinds);
            EXPECT_EQ(Values(kinds), c.Kinds);
            std::vector<std::string> logged;
            // The text matches part of the mismatch message, so the messages are compared in full
            // and in the order logged.
            for (const auto &line : TLogCapture::Containing("report type"))
                logged.push_back(line.Message);
            EXPECT_EQ(logged, c.Logged);
        }
        // Without this, the second round could pass by reading the file still lying in the program
        // folder.
        fs::remove(FFolder / folder / "reports.ini");
    }
}

TEST_F(EngineReportTypes, AMissingFileIsLoggedNotRaised)
{
    FSettings.Directories.ReportServer = (FFolder / "nowhere").string();
    TLogCapture log;
    // The 7 is there to show that a failed read leaves the caller's list alone: it is neither
    // cleared nor added to.
    TIntegerList kinds = Numbers({7});
    EXPECT_NO_THROW(FEngine.Jobs().GetReportTypes(kinds));
    EXPECT_EQ(Values(kinds), std::vector<int>{7});
    const auto lines = TLogCapture::Containing("GetReportTypes");
    // Guards the access to lines[0] below, and shows that the failure is logged once.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Message, "GetReportTypes Exception:File missing for file:reports.ini");
    EXPECT_EQ(lines[0].Level, kltException);
}

// ---- file transfer ----

// An export folder, an import folder and a report data folder, beside files
// that must never be read or written for a client.
class EngineFileTransfer : protected OwnSettings, public EngineOperations {
protected:
    // As in the report fixture, the settings base comes first so that FSettings is built before
    // the engine receives it.
    EngineFileTransfer() : EngineOperations(FSettings) {}

    // The folders are real and their settings filled in before a test body runs, so a test can
    // write files straight away.
    void SetUp() override
    {
        auto &d = FSettings.Directories;
        for (const fs::path &folder : {FExports, FImports, FData, FErrors})
            fs::create_directories(folder);
        d.Export = FExports.string();
        d.Import = FImports.string();
        d.ReportServerData = FData.string();
        d.Error = FErrors.string();
    }

    // Must stay above the paths: members are initialised in the order declared, and each path
    // below is built from this folder.
    TTempFolder FFolder;
    // Lies one level deeper than the others, so that a test can put a file or a sibling folder
    // next to it, still inside the temporary folder.
    fs::path FExports = FFolder / "Exports" / "Complete";
    fs::path FImports = FFolder / "Imports";
    fs::path FData = FFolder / "Data";
    fs::path FErrors = FFolder / "Error";
};

TEST_F(EngineFileTransfer, ADownloadComesInFullBlocksAndAShortLastOne)
{
    // A block is 102400 bytes, and a call is the last when it returns less than that. A file of
    // 204800 bytes therefore needs a third, empty call, while one of 204799 ends on its second
    // with 102399 bytes.
    const struct {
        std::size_t Size;
        std::vector<std::pair<std::size_t, bool>> Calls; // bytes, isLast
    } cases[] = {
        {204800, {{102400, false}, {102400, false}, {0, true}}},
        {204799, {{102400, false}, {102399, true}}},
        {102400, {{102400, false}, {0, true}}},
        {102399, {{102399, true}}},
        {1000, {{1000, true}}},
        {0, {{0, true}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Size);
        std::string content(c.Size, '\0');
        // The pattern repeats every 251 bytes, which does not divide the block size. A block
        // repeated or read from a wrong place would thus differ from the expected bytes.
        for (std::size_t i = 0; i < c.Size; ++i)
            content[i] = static_cast<char>(i * 7 % 251);
        const fs::path file = FExports / "site.csv";
        WriteWholeFile(file, content);
        std::string received;
        std::int64_t position = 0;
        for (const auto &[bytes, last] : c.Calls) {
            // The outputs start with values the call must overwrite, isLast with the opposite of
            // what is expected, so an output left untouched shows up.
            std::int64_t size = -1;
            std::string data = "old";
            bool isLast = !last;
            // The position goes in and comes back moved on by the bytes read. The loop never sets
            // it, so the next call continues from where this one ended.
            FEngine.Jobs().DownloadFileByName(file.string(), size, data, isLast, position);
            EXPECT_EQ(size, static_cast<std::int64_t>(c.Size));
            EXPECT_EQ(data.size(), bytes);
            EXPECT_EQ(isLast, last);
            received += data;
            EXPECT_EQ(position, static_cast<std::int64_t>(received.size()));
        }
        EXPECT_EQ(received, content);
    }
}

// A position before the file's start is refused, not read from.
TEST_F(EngineFileTransfer, ADownloadFromANegativePositionIsRefused)
{
    const fs::path file = FExports / "site.csv";
    WriteWholeFile(file, "content");
    // Tries the value next to zero and the lowest one there is, where negating or subtracting
    // would overflow.
    for (const std::int64_t start : {std::int64_t{-1}, std::numeric_limits<std::int64_t>::min()}) {
        SCOPED_TRACE(start);
        std::int64_t size = -1;
        std::string data;
        bool isLast = false;
        std::int64_t position = start;
        EXPECT_THROW(FEngine.Jobs().DownloadFileByName(file.string(), size, data, isLast, position),
                     EVeltoServerEngine);
        // A refusal leaves size, data and position as the caller set them.
        EXPECT_EQ(size, -1);
        EXPECT_EQ(data, "");
        EXPECT_EQ(position, start);
    }
}

// Each path names a file that exists, so only the refusal keeps it out.
TEST_F(EngineFileTransfer, OnlyRegularFilesInsideTheExportFolderAreDownloaded)
{
    WriteWholeFile(FFolder / "CvMonitorServer.ini", "[SERVER]\r\nPORT=14000\r\n");
    WriteWholeFile(FExports.parent_path() / "outside.csv", "outside");
    WriteWholeFile(FExports / "inside.csv", "inside");
    fs::create_directories(FExports / "sub");
    // The link's own name is inside the export folder and its target outside, so a check of the
    // path's text alone would let it through.
    fs::create_symlink(FFolder / "CvMonitorServer.ini", FExports / "link.csv");
    // The name begins with that of the export folder, so comparing paths as plain text prefixes
    // would wrongly count this folder as inside.
    fs::create_directories(FFolder / "Exports" / "CompleteOther");
    WriteWholeFile(FFolder / "Exports" / "CompleteOther" / "x.csv", "sibling");
    const std::string refused[] = {
        (FFolder / "CvMonitorServer.ini").string(),
        (FExports / ".." / "outside.csv").string(),
        (FExports / "link.csv").string(),
        (FExports / "sub").string(),
        FExports.string(),
        (FFolder / "Exports" / "CompleteOther" / "x.csv").string(),
        (FExports / "missing.csv").string(),
        "/etc/passwd",
        "",
    };
    for (const std::string &path : refused) {
        SCOPED_TRACE(path);
        std::int64_t size = -1;
        std::string data;
        bool isLast = false;
        std::int64_t position = 0;
        // Catches the exception by hand, where EXPECT_THROW would do for the type, because the
        // message must also name the refused path. For the empty path that search succeeds on any
        // message.
        try {
            FEngine.Jobs().DownloadFileByName(path, size, data, isLast, position);
            ADD_FAILURE() << "served";
        } catch (const EVeltoServerEngine &e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
        EXPECT_EQ(size, -1);
        EXPECT_EQ(data, "");
        EXPECT_EQ(position, 0);
    }
    std::int64_t size = 0;
    std::string data;
    bool isLast = false;
    std::int64_t position = 0;
    // The counterpart to the refusals: a path with ".." that ends inside the folder is served.
    // What counts is where the path leads, and the folder "sub" made above lets it resolve.
    FEngine.Jobs().DownloadFileByName((FExports / "sub" / ".." / "inside.csv").string(), size, data, isLast, position);
    EXPECT_EQ(data, "inside");
}

TEST_F(EngineFileTransfer, AnUploadGoesIntoItsKindsFolderUnderItsLastNamePart)
{
    // Kind 0 goes to the import folder and kind 1 to the report data folder. Both slashes and the
    // drive colon end a name part, so "C:site.xml" gives "site.xml". The last case keeps "..x",
    // since a name that merely starts with dots is an ordinary one.
    const struct {
        const char *Name;
        int Kind;
        fs::path Path;
    } cases[] = {
        {"site.xml", 0, FImports / "site.xml"},
        {"C:\\Users\\ann\\site.xml", 0, FImports / "site.xml"},
        {"../../etc/site.xml", 0, FImports / "site.xml"},
        {"/etc/site.xml", 1, FData / "site.xml"},
        {"C:site.xml", 1, FData / "site.xml"},
        {"..\\..x", 1, FData / "..x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(FEngine.Jobs().GenerateUploadFilename(c.Name, c.Kind), c.Path.string());
    }
    // Either the kind is neither 0 nor 1, or the last name part is unusable: "a/.." leaves "..",
    // while "a\" and "C:" leave nothing.
    const struct {
        std::string Name;
        int Kind;
    } refused[] = {
        {"site.xml", 2}, {"site.txt", -1}, {"", 0}, {".", 0}, {"..", 1}, {"a/..", 0}, {"a\\", 1}, {"C:", 0},
        // A name the file system would cut at the NUL byte.
        {std::string("site.xml") + '\0' + ".txt", 0},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.Name + " kind " + std::to_string(c.Kind));
        EXPECT_THROW(FEngine.Jobs().GenerateUploadFilename(c.Name, c.Kind), EVeltoServerEngine);
        bool failed = false;
        std::string errorText;
        // Cleared right before the upload, so the check below shows that a refused upload
        // announces no progress.
        FBus.Clear();
        EXPECT_THROW(FEngine.Jobs().UploadFileByName(c.Name, "data", c.Kind, true, failed, errorText),
                     EVeltoServerEngine);
        EXPECT_TRUE(FBus.Messages().empty());
    }
    // Covers the accepted names as well: working out an upload's path creates no file, and the
    // refused uploads wrote nothing, not even to the error folder.
    for (const fs::path &folder : {FImports, FData, FErrors})
        EXPECT_TRUE(fs::is_empty(folder)) << folder;
}

TEST_F(EngineFileTransfer, AnUploadReplacesOrAppendsAndReportsItsSize)
{
    const fs::path file = FImports / "site.xml";
    const struct {
        const char *Case;
        bool Exists;
        bool Append;
        std::string After;
    } cases[] = {
        {"new, appending", false, true, "new"},
        {"new", false, false, "new"},
        {"existing, appending", true, true, "old contentnew"},
        {"existing replaced", true, false, "new"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        // Does nothing when the file is absent, as in the first case.
        fs::remove(file);
        if (c.Exists)
            WriteWholeFile(file, "old content");
        FBus.Clear();
        // Both outputs start as if an earlier upload had failed, so success has to reset them.
        bool failed = true;
        std::string errorText = "old";
        FEngine.Jobs().UploadFileByName("C:\\x\\site.xml", "new", 0, c.Append, failed, errorText);
        EXPECT_FALSE(failed);
        EXPECT_EQ(errorText, "");
        EXPECT_EQ(ReadWholeFile(file), c.After);
        // The message carries the client's full name for the file, not the server's path, and the
        // size of the whole file after the write. Appending 3 bytes to 11 reports 14, replacing
        // reports 3.
        EXPECT_EQ(FBus.Messages(),
                  std::vector<std::string>{"MLEVENT_FILEUPLOADPROGRESS:C:\\x\\site.xml|" +
                                           std::to_string(c.After.size())});
    }
}

// Writes that reach the size fail as on a full disk while the object lives
// (EFBIG, after a short write of what still fits). The whole process is
// limited, so it lives no longer than one call.
class TFileSizeLimit {
public:
    // Going over the limit raises SIGXFSZ, which by default ends the process. It is ignored before
    // the limit is set, so the write returns an error instead.
    explicit TFileSizeLimit(rlim_t bytes) : FOldHandler(std::signal(SIGXFSZ, SIG_IGN))
    {
        ::getrlimit(RLIMIT_FSIZE, &FOld);
        rlimit limited = FOld;
        // Lowers the soft limit only. An ordinary process cannot raise its hard limit again, so
        // lowering that would make the change permanent.
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Undoes the steps in reverse: the old limit is back before the signal regains its old
    // handling, so no write can meet the low limit with the default action in force.
    ~TFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    // A copy would restore the limit and the handler a second time, perhaps in the middle of
    // another object's life.
    TFileSizeLimit(const TFileSizeLimit &) = delete;
    TFileSizeLimit &operator=(const TFileSizeLimit &) = delete;

private:
    void (*FOldHandler)(int);
    rlimit FOld{};
};

// A part that the disk cannot hold is reported, announced with the size the
// file kept, and leaves the file as it was before the part, so the client's
// retry of the part gives the file whole.
TEST_F(EngineFileTransfer, AFailedPartLeavesTheFileAsBeforeItAndItsRetryCompletesIt)
{
    const fs::path file = FImports / "site.zip";
    const std::string old = "old content";
    // Twice the limit set below, so the write starts well and breaks off midway. When appending to
    // the 11 old bytes, 99989 bytes of the part fit before it fails.
    std::string part(200000, '\0');
    for (std::size_t i = 0; i < part.size(); ++i)
        part[i] = static_cast<char>(i * 13 % 251);
    const struct {
        const char *Case;
        bool Exists;
        bool Append;
        std::string After;
    } cases[] = {
        {"existing, appending", true, true, old + part},
        {"existing replaced", true, false, part},
        {"new, appending", false, true, part},
        {"new", false, false, part},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        // Removes the whole folder, not just the file, so that the count of entries below sees
        // what this case left and nothing older.
        fs::remove_all(FImports);
        fs::create_directories(FImports);
        if (c.Exists)
            WriteWholeFile(file, old);
        const std::string before = c.Exists ? old : "";
        FBus.Clear();
        bool failed = false;
        std::string errorText;
        {
            // Lives in its own block so that the limit is lifted before the checks and the retry.
            const TFileSizeLimit disk(100000);
            FEngine.Jobs().UploadFileByName("C:\\x\\site.zip", part, 0, c.Append, failed, errorText);
        }
        EXPECT_TRUE(failed);
        // This is the system's text for EFBIG, so the error passed on is the one from the write.
        EXPECT_NE(errorText.find("File too large"), std::string::npos) << errorText;
        EXPECT_EQ(fs::exists(file), c.Exists);
        // Sizes and flags: a failure would print the whole file.
        if (c.Exists) {
            EXPECT_EQ(ReadWholeFile(file).size(), old.size());
            EXPECT_TRUE(ReadWholeFile(file) == old);
        }
        // The announced size is 11 for an existing file and 0 for a new one, not the bytes that
        // fitted for a while.
        EXPECT_EQ(FBus.Messages(), std::vector<std::string>{"MLEVENT_FILEUPLOADPROGRESS:C:\\x\\site.zip|" +
                                                            std::to_string(before.size())});
        // Nothing else is left behind in the folder.
        EXPECT_EQ(std::distance(fs::directory_iterator(FImports), fs::directory_iterator()), c.Exists ? 1 : 0);

        // Repeats the same call with room on the disk. When appending, the result is 11 + 200000 =
        // 200011 bytes; any rest of the failed try would make it longer.
        FEngine.Jobs().UploadFileByName("C:\\x\\site.zip", part, 0, c.Append, failed, errorText);
        EXPECT_FALSE(failed);
        EXPECT_EQ(errorText, "");
        EXPECT_EQ(ReadWholeFile(file).size(), c.After.size());
        EXPECT_TRUE(ReadWholeFile(file) == c.After);
    }
}

} // namespace
