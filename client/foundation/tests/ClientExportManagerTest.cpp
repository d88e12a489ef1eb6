#include "client/foundation/uClientExportManager.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroSystem.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/testkit/LoggedInClient.h"
#include "model/jobs/uExportJob.h"
#include "protocol/uCvServerModule.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "server/calls/tests/R3300HandlerFixture.h"
#include "testing/uFakeClock.h"
#include "testing/uLogCapture.h"
#include "testing/uScriptedDialogs.h"
#include "testing/uStoredRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int Piece = 102400;

// Bytes that differ from piece to piece, the same for the same seed.
std::string Bytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char &byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

void WriteWhole(const fs::path &file, const std::string &bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string ReadWhole(const fs::path &file)
{
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// One export file in the server's Exports/Complete folder.
struct TExportFile {
    std::string Name;
    std::size_t Size;
    unsigned Seed;
    std::string Content() const { return Bytes(Size, Seed); }
};

// A generated export job of a user of its own, so that each test downloads
// only its own jobs; the newest of a user comes first in the list.
struct TSeededJob {
    std::string User;
    int Age; // seconds before the seeding
    int FilesCount;
    std::string FileNameList;
};

// The seeded jobs and files by name, for every test of the suite.
const std::vector<TExportFile> &SeededFiles()
{
    static const std::vector<TExportFile> files{
        {"north-a.csv", 2 * Piece + 45200, 1}, {"north-b.csv", 1000, 2},  {"first.zip", Piece + 47600, 3},
        {"second.zip", 2000, 4},                {"m1.zip", 3000, 5},       {"m2.zip", 3000, 6},
        {"good.zip", 5000, 7},                  {"empty.zip", 0, 8},       {"busy.zip", 5 * Piece + 10, 9},
        {"restart.zip", 12 * Piece + 77, 10},   {"fine.zip", 700, 11},     {"climb.zip", 800, 12},
        {"sub/climb.zip", 900, 13},
    };
    return files;
}

const TExportFile &File(const std::string &name)
{
    return *std::ranges::find(SeededFiles(), name, &TExportFile::Name);
}

// The names a server may send that are no plain file name, each in a job
// beside a good name, which is not fetched either.
const std::vector<std::string> &RefusedNames()
{
    static const std::vector<std::string> names{"../Complete/climb.zip", "sub/climb.zip", "sub\\climb.zip",
                                                "..",                    ".",             ""};
    return names;
}

std::vector<TSeededJob> SeededJobs()
{
    std::vector<TSeededJob> jobs{
        {"EXP-TWOFILES", 10, 2, "north-a.csv,north-b.csv"},
        {"EXP-TWOJOBS", 10, 1, "first.zip"},
        {"EXP-TWOJOBS", 20, 1, "second.zip"},
        {"EXP-MISMATCH", 10, 3, "m1.zip,m2.zip"},
        {"EXP-MISMATCH", 20, 1, "good.zip"},
        {"EXP-EMPTY", 10, 1, "empty.zip"},
        {"EXP-BUSY", 10, 1, "busy.zip"},
        {"EXP-RESTART", 10, 1, "restart.zip"},
    };
    int age = 10;
    for (const std::string &name : RefusedNames())
        jobs.push_back({"EXP-NAMES", age++, 2, "fine.zip," + (name.empty() ? "" : "\"" + name + "\"")});
    return jobs;
}

// The bus messages of the export manager, and at each piece what the
// manager says of its download then.
class TExportBus {
public:
    struct TPiece {
        int JobID;
        std::int32_t TotalProgress;
        std::chrono::system_clock::time_point At;
        std::string FileName;
        std::int32_t FileProgress;
        bool FileFinished;
    };

    TExportBus()
    {
        FListener.SetOnMessage([this](TCVLocalMessage &, const std::string &name, const std::string &data) {
            // The server lists its export requests every few seconds, apart
            // from what the manager says.
            if (name == "MLEVENT_EXPORT_AVAILABLE") {
                FKeyLists.push_back(data);
                return;
            }
            FHeard.emplace_back(name, data);
            if (name == ExportDownloadProgressMessage) {
                const TClientExportManager &manager = TClientExportManager::Singleton();
                FPieces.push_back({manager.DownloadExportJobID(), manager.TotalDownloadProgress(), KroClockNow(),
                                   manager.DownloadFileName(), manager.DownloadFileProgress(),
                                   manager.DownloadFileFinished()});
                if (FOnPiece)
                    FOnPiece();
            }
        });
        for (const char *name : {ExportManagerUpdateMessage, ExportManagerCountMessage, NoExportAvailableMessage,
                                 ExportDownloadProgressMessage, "MLEVENT_EXPORT_AVAILABLE"})
            FListener.Messages().Add(name);
    }

    const std::vector<std::pair<std::string, std::string>> &Heard() const { return FHeard; }
    // The data of each "MLEVENT_EXPORT_AVAILABLE".
    const std::vector<std::string> &KeyLists() const { return FKeyLists; }
    bool HasHeard(const std::string &name) const
    {
        return std::ranges::any_of(FHeard, [&](const auto &heard) { return heard.first == name; });
    }
    const std::vector<TPiece> &Pieces() const { return FPieces; }
    std::vector<TPiece> PiecesOf(int jobId) const
    {
        std::vector<TPiece> of;
        std::ranges::copy_if(FPieces, std::back_inserter(of), [&](const TPiece &piece) { return piece.JobID == jobId; });
        return of;
    }
    // Runs on the window thread at each piece, after it is recorded.
    void SetOnPiece(std::function<void()> onPiece) { FOnPiece = std::move(onPiece); }
    void Clear() { FHeard.clear(); }

private:
    std::vector<std::pair<std::string, std::string>> FHeard;
    std::vector<std::string> FKeyLists;
    std::vector<TPiece> FPieces;
    std::function<void()> FOnPiece;
    TCVLocalMessage FListener{"TExportBus"};
};

// The export manager of a logged-in administrator (the seeded rights give
// exports to administrators only) against the running server,
// with generated export jobs and their files stored with the world; each
// test switches the manager to the user of its own jobs. The fake clock
// drives the manager's timer.
class ClientExportManager : public R3300HandlerCalls {
protected:
    static void SetUpTestSuite()
    {
        R3300HandlerCalls::SetUpTestSuite({}, [](TR3300HandlerWorld &world) {
            const fs::path complete = world.Daemon().Home() / "Exports" / "Complete";
            for (const TExportFile &file : SeededFiles())
                WriteWhole(complete / file.Name, file.Content());
            const TDateTime now = Now();
            for (const TSeededJob &seeded : SeededJobs())
                FJobs[seeded.User].push_back(Stored<TExportJob>([&](TExportJob &job) {
                    job.SetUserName(seeded.User);
                    job.SetState(ejsGenerated);
                    job.SetRequestTime(now - seeded.Age * OneSecond);
                    job.SetFilename((complete / "export.zip").string());
                    job.SetFilesCount(seeded.FilesCount);
                    job.SetFileNameList(seeded.FileNameList);
                }));
        });
    }

    void SetUp() override { SetClientDialogs(Dialogs); }
    void TearDown() override { ClearClientDialogs(); }

    // The keys of the user's jobs, newest first.
    static const std::vector<int> &Jobs(const std::string &user) { return FJobs.at(user); }

    // The manager, following the user's jobs from now on.
    TClientExportManager &Follow(const std::string &user)
    {
        TClientExportManager &manager = TClientExportManager::Singleton();
        manager.SetUsername(user);
        return manager;
    }
    TClientExportManager &Manager() const { return TClientExportManager::Singleton(); }

    fs::path Exports() const { return Manager().Directory(); }
    static fs::path Documents() { return GetFolder(TFolderType::PrivateUserDocuments); }

    // The job's state as the manager's list holds it.
    int Listed(int jobId) const
    {
        for (const TExportJob *job : Manager().ExportJobs().Records())
            if (job->GetExportJobID() == jobId)
                return job->GetState();
        return -1;
    }
    static int OnServer(int jobId)
    {
        TExportJobs copies;
        const TExportJob *job = ServerCalls().GetExportJob(jobId, copies);
        return job ? job->GetState() : -1;
    }
    bool RunUntilDownloaded(int jobId, std::chrono::milliseconds limit = 30s)
    {
        return Client.RunUntil([&] { return Listed(jobId) == ejsDownloaded && !Manager().ProcessingDownload(); },
                               limit);
    }
    // Runs the window thread until the fake clock has moved on by the time.
    void RunFor(std::chrono::system_clock::duration span)
    {
        const auto end = Clock.Current() + span;
        Client.RunUntil([&] { return Clock.Current() >= end; }, 60s);
    }
    void ExpectFetched(const std::string &name) const
    {
        const fs::path local = Exports() / name;
        EXPECT_TRUE(fs::exists(local)) << local;
        EXPECT_TRUE(ReadWhole(local) == File(name).Content()) << name << " differs from the server's";
        EXPECT_FALSE(fs::exists(local.string() + ".part")) << name;
    }

    const std::shared_ptr<TScriptedDialogs> Dialogs = std::make_shared<TScriptedDialogs>();
    TLogCapture Log;
    TFakeClock Clock{std::chrono::system_clock::now()};
    const std::chrono::system_clock::time_point LoginTime = Clock.Current();
    TExportBus Bus;
    TLoggedInClient Client{World(), World().Admin(), &Clock};

private:
    static inline std::map<std::string, std::vector<int>> FJobs;
};

TEST_F(ClientExportManager, AGeneratedJobComesPieceByPieceIntoTheExportsFolderAtATick)
{
    // The logged-in user has no jobs of its own.
    EXPECT_TRUE(Bus.HasHeard(NoExportAvailableMessage));
    EXPECT_EQ(Exports(), Documents() / "Corvane" / "Exports");
    Bus.Clear();
    // A file of the name already there is replaced.
    WriteWhole(Exports() / "north-a.csv", "an older download");

    const int job = Jobs("EXP-TWOFILES").front();
    TClientExportManager &manager = Follow("EXP-TWOFILES");
    EXPECT_EQ(manager.UnDownloadedExports(), 1);
    EXPECT_EQ(Bus.Heard(), (std::vector<std::pair<std::string, std::string>>{{ExportManagerCountMessage, "1"}}));

    ASSERT_TRUE(RunUntilDownloaded(job));
    ExpectFetched("north-a.csv");
    ExpectFetched("north-b.csv");
    EXPECT_EQ(OnServer(job), ejsDownloaded);
    EXPECT_EQ(manager.UnDownloadedExports(), 0);
    EXPECT_TRUE(manager.TotalDownloadFinished());
    EXPECT_EQ(manager.DownloadFileCount(), 2);

    // One progress message a piece: three pieces of the first file, one of
    // the second; the download began at the first tick.
    std::vector<std::int32_t> totals;
    for (const TExportBus::TPiece &piece : Bus.Pieces()) {
        totals.push_back(piece.TotalProgress);
        EXPECT_EQ(piece.JobID, job);
    }
    EXPECT_EQ(totals, (std::vector<std::int32_t>{Piece, 2 * Piece, 2 * Piece + 45200, 2 * Piece + 46200}));
    ASSERT_FALSE(Bus.Pieces().empty());
    EXPECT_GE(Bus.Pieces().front().At - LoginTime, std::chrono::milliseconds(TClientExportManager::TimerInterval));
    // The count has a name of its own: the server's key lists name no
    // export request here.
    EXPECT_TRUE(std::ranges::all_of(Bus.KeyLists(), [](const std::string &keys) { return keys.empty(); }));
}

TEST_F(ClientExportManager, PiecesGoToAPartFileAndOneDownloadRunsAtATime)
{
    const int job = Jobs("EXP-BUSY").front();
    std::vector<std::pair<std::uintmax_t, std::int32_t>> partSizes;
    bool finalThere = false;
    Bus.SetOnPiece([&] {
        const fs::path part = Exports() / "busy.zip.part";
        if (Manager().DownloadFileFinished())
            return;
        partSizes.emplace_back(fs::exists(part) ? fs::file_size(part) : 0, Manager().DownloadFileProgress());
        finalThere = finalThere || fs::exists(Exports() / "busy.zip");
    });
    Follow("EXP-BUSY");
    ASSERT_TRUE(Client.RunUntil([&] { return !Bus.Pieces().empty(); }));

    // A second start while the first runs only tells the operator.
    EXPECT_TRUE(Manager().DownloadExportFile(job));
    EXPECT_EQ(Dialogs->Messages(), std::vector<std::string>{"You can only download one export at a time.\n"
                                                            "Please wait for the current download to complete."});
    ASSERT_EQ(Dialogs->Shown().size(), 1u);
    EXPECT_EQ(Dialogs->Shown()[0].Type, platform::TMsgDlgType::Information);
    EXPECT_EQ(Dialogs->Shown()[0].Buttons, platform::TMsgDlgButtons::Ok);
    // A negative key opens the exports folder instead.
    EXPECT_FALSE(Manager().DownloadExportFile(-1));
    ASSERT_EQ(Dialogs->Shown().size(), 2u);
    EXPECT_EQ(Dialogs->Shown()[1].Kind, TScriptedDialogs::TKind::OpenWithDesktop);
    EXPECT_EQ(Dialogs->Shown()[1].Text, Exports().string());

    ASSERT_TRUE(RunUntilDownloaded(job));
    ExpectFetched("busy.zip");
    // Each piece was on disk as it came, under the part file's name.
    EXPECT_EQ(partSizes, (std::vector<std::pair<std::uintmax_t, std::int32_t>>{
                             {Piece, Piece}, {2 * Piece, 2 * Piece}, {3 * Piece, 3 * Piece}, {4 * Piece, 4 * Piece},
                             {5 * Piece, 5 * Piece}}));
    EXPECT_FALSE(finalThere);
    EXPECT_EQ(Bus.Pieces().size(), 6u);
}

TEST_F(ClientExportManager, TwoGeneratedJobsStartAtSeparateTicksNewestFirst)
{
    const int first = Jobs("EXP-TWOJOBS")[0];
    const int second = Jobs("EXP-TWOJOBS")[1];
    TClientExportManager &manager = Follow("EXP-TWOJOBS");
    EXPECT_EQ(Bus.Heard().back(), (std::pair<std::string, std::string>{ExportManagerCountMessage, "2"}));
    ASSERT_EQ(manager.ExportJobs().Count(), 2);
    EXPECT_EQ(manager.ExportJobs().GetItem(0)->GetPrimaryKey(), first);

    ASSERT_TRUE(RunUntilDownloaded(first));
    EXPECT_EQ(OnServer(second), ejsGenerated);
    ASSERT_TRUE(RunUntilDownloaded(second));
    ExpectFetched("first.zip");
    ExpectFetched("second.zip");
    EXPECT_EQ(OnServer(first), ejsDownloaded);
    EXPECT_EQ(OnServer(second), ejsDownloaded);

    const std::vector<TExportBus::TPiece> ofFirst = Bus.PiecesOf(first), ofSecond = Bus.PiecesOf(second);
    ASSERT_EQ(ofFirst.size(), 2u);
    ASSERT_EQ(ofSecond.size(), 1u);
    EXPECT_EQ(Bus.Pieces().back().JobID, second);
    EXPECT_GE(ofSecond.front().At - ofFirst.back().At, std::chrono::milliseconds(TClientExportManager::TimerInterval));
}

TEST_F(ClientExportManager, AJobWhoseNamesDoNotMatchItsCountIsSkippedUntilTheNextReload)
{
    const int mismatched = Jobs("EXP-MISMATCH")[0];
    const int good = Jobs("EXP-MISMATCH")[1];
    const std::string countText = "ERROR: Number of files to download does not match the number of files generated.";
    TClientExportManager &manager = Follow("EXP-MISMATCH");
    EXPECT_EQ(Bus.Heard().back(), (std::pair<std::string, std::string>{ExportManagerCountMessage, "2"}));

    // The newer job fails at the first tick, the older one still comes.
    ASSERT_TRUE(RunUntilDownloaded(good));
    ExpectFetched("good.zip");
    RunFor(3 * std::chrono::milliseconds(TClientExportManager::TimerInterval));
    EXPECT_EQ(Logged(countText, kltError).size(), 1u);
    EXPECT_TRUE(Dialogs->Shown().empty());
    EXPECT_EQ(OnServer(mismatched), ejsGenerated);
    EXPECT_FALSE(fs::exists(Exports() / "m1.zip"));
    EXPECT_FALSE(fs::exists(Exports() / "m2.zip"));

    // Asked directly, the start raises the message and leaves no download
    // running.
    try {
        manager.DownloadExportFile(mismatched);
        ADD_FAILURE() << "the start raised nothing";
    } catch (const Exception &e) {
        EXPECT_EQ(std::string(e.what()), countText);
    }
    EXPECT_FALSE(manager.ProcessingDownload());

    // The change message reloads the list, and the job is tried again.
    Bus.Clear();
    TCVLocalMessage::SendMessage(ExportJobsChangedMessage, "");
    EXPECT_EQ(Bus.Heard(), (std::vector<std::pair<std::string, std::string>>{{ExportManagerCountMessage, "1"},
                                                                           {ExportManagerUpdateMessage, ""}}));
    const std::size_t before = Logged(countText, kltError).size();
    RunFor(2 * std::chrono::milliseconds(TClientExportManager::TimerInterval));
    EXPECT_EQ(Logged(countText, kltError).size(), before + 1);
    EXPECT_FALSE(fs::exists(Exports() / "m1.zip"));
}

TEST_F(ClientExportManager, AZeroLengthFileIsWrittenEmpty)
{
    const int job = Jobs("EXP-EMPTY").front();
    Follow("EXP-EMPTY");
    ASSERT_TRUE(RunUntilDownloaded(job));
    ASSERT_TRUE(fs::exists(Exports() / "empty.zip"));
    EXPECT_EQ(fs::file_size(Exports() / "empty.zip"), 0u);
    EXPECT_EQ(Bus.Pieces().size(), 1u);
    EXPECT_EQ(OnServer(job), ejsDownloaded);
}

TEST_F(ClientExportManager, NamesFromTheServerThatAreNoPlainFileNameWriteNothing)
{
    // Where the climbing names would land.
    fs::create_directories(Documents() / "Corvane" / "Complete");
    fs::create_directories(Documents() / "Corvane" / "Exports" / "sub");
    const std::vector<int> &jobs = Jobs("EXP-NAMES");
    Follow("EXP-NAMES");
    RunFor((jobs.size() + 2) * std::chrono::milliseconds(TClientExportManager::TimerInterval));

    std::vector<std::string> written;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(Documents())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("fine.zip") || name.starts_with("climb.zip"))
            written.push_back(entry.path().string());
    }
    EXPECT_EQ(written, std::vector<std::string>{});
    EXPECT_TRUE(Dialogs->Shown().empty());

    // Each job failed once, naming the name, and stays as it was.
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const std::string &name = RefusedNames()[i];
        SCOPED_TRACE("name \"" + name + "\"");
        const std::vector<std::string> failures = Logged("export job " + std::to_string(jobs[i]) + " failed", kltError);
        EXPECT_EQ(failures.size(), 1u);
        if (!failures.empty()) {
            EXPECT_NE(failures[0].find("The file name \"" + name + "\" from the server cannot be used for a local file."),
                      std::string::npos)
                << failures[0];
        }
        EXPECT_EQ(OnServer(jobs[i]), ejsGenerated);
    }
}

TEST_F(ClientExportManager, ADownloadCutByADaemonRestartIsFetchedAgainAtALaterTick)
{
    const int job = Jobs("EXP-RESTART").front();
    Follow("EXP-RESTART");
    ASSERT_TRUE(Client.RunUntil([&] { return !Bus.Pieces().empty(); }));

    World().Daemon().Stop();
    ASSERT_TRUE(Client.RunUntil([&] { return !Manager().ProcessingDownload(); }, 30s));
    EXPECT_FALSE(Logged("The download of export job " + std::to_string(job) + " failed", kltError).empty());
    EXPECT_FALSE(fs::exists(Exports() / "restart.zip.part"));
    EXPECT_FALSE(fs::exists(Exports() / "restart.zip"));
    EXPECT_TRUE(Dialogs->Shown().empty());

    World().Daemon().Start();
    ASSERT_TRUE(RunUntilDownloaded(job, 60s));
    ExpectFetched("restart.zip");
    EXPECT_EQ(OnServer(job), ejsDownloaded);
    // The second run fetched the file from its start.
    EXPECT_EQ(Bus.Pieces().back().TotalProgress, static_cast<std::int32_t>(File("restart.zip").Size));
}

} // namespace
