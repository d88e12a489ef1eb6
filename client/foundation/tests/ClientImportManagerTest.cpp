/*
 * Runs the client's import manager against a live test server: imports are generated, uploaded in
 * blocks, cancelled and listed, and what the manager caches is compared with what a second
 * operator reads from the server. The fixture logs a client in on a fake clock. Uploads run on a
 * worker thread, so the tests drive the window thread with RunUntil until the cached job reaches a
 * state. The second operator's connection goes past the manager's cache, which is how a wrong
 * store and a wrong cache are told apart.
 */
#include "client/foundation/uClientImportManager.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroStrings.h"
#include "client/foundation/uClientImportInfo.h"
#include "client/foundation/uClientMonitorQueue.h"
#include "client/foundation/uUploadFileJob.h"
#include "client/testkit/LoggedInClient.h"
#include "client/testkit/OtherOperator.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "testing/uFakeClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using namespace kroshare;

namespace fs = std::filesystem;

namespace {

constexpr int FileSize = 1'200'000;
// The clock's time when a test starts, half a minute into the current
// minute (the server keeps the jobs of the last year); the client's soft
// timers move it on.
TDateTime StartTime()
{
    // The seconds are set to 30 and the milliseconds to 0. A cancel reason spells out the minute,
    // and the cancel test compares it with this start time, so the clock may run on for up to half
    // a minute before the text would differ.
    const TDateTimeParts now = DecodeDateTime(LocalDateTimeFromSystem(std::chrono::system_clock::now()));
    return EncodeDateTime(now.Year, now.Month, now.Day, now.Hour, now.Minute, 30, 0);
}

// "dd/mm/yy hh:nn", spelt out.
std::string DayAndMinute(TDateTime value)
{
    const TDateTimeParts parts = DecodeDateTime(value);
    char text[32];
    // The year is cut to its last two digits and the parts are padded: 5 March 2026 at 9:07 reads
    // 05/03/26 09:07.
    std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d", parts.Day, parts.Month, parts.Year % 100, parts.Hour,
                  parts.Minute);
    return text;
}

std::string ReadWhole(const fs::path &path)
{
    // Binary mode keeps line ends as they are on disk. A file that cannot be opened reads as an
    // empty string, so a missing upload shows up as a size mismatch in ExpectCopy and not as an
    // exception.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether the server's copy holds exactly the bytes, without printing
// megabytes when it does not.
void ExpectCopy(const fs::path &path, const std::string &bytes)
{
    const std::string copy = ReadWhole(path);
    EXPECT_EQ(copy.size(), bytes.size()) << path;
    EXPECT_TRUE(copy == bytes) << path;
}

void WriteWhole(const fs::path &path, const std::string &bytes)
{
    fs::create_directories(path.parent_path());
    // The stream is a temporary, destroyed at the end of this statement, so the bytes are flushed
    // and the file is closed before an upload opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Bytes no block boundary can hide a shift in.
// What the call raised, or "" when it returned.
std::string Raised(const std::function<void()> &call)
{
    // Exceptions not derived from std::exception pass through and fail the test. An exception with
    // an empty text would look the same as a normal return, so callers compare with the full
    // message.
    try {
        call();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "";
}

std::string Scrambled(std::size_t size, unsigned seed)
{
    // The caller's seed fixes the content: the same size and seed give the same bytes on every
    // run, and another seed gives a different file. Each byte is the low eight bits of one draw.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char &byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

class ClientImportManager : public TOtherOperatorCalls {
protected:
    static fs::path ServerImports() { return World().Daemon().Home() / "Imports"; }
    static fs::path Local(const std::string &name) { return TemporaryHome->Root() / "outgoing" / name; }

    // A job for a local file of the test's own, not yet submitted.
    static std::unique_ptr<TImportJob> NewJob(const fs::path &file, int r3300Id)
    {
        // The job has no key yet. That stays 0 until a save gives it one, which is how the tests
        // tell a refused job from a stored one.
        auto job = TImportJob::Create();
        job->SetDescription("Import of " + file.filename().string());
        job->SetFileName(file.string());
        job->SetR3300ID(r3300Id);
        job->SetRequestTime(Now());
        job->EndUpdate();
        return job;
    }

    // The job as the other operator reads it from the server; null when the
    // server has none of that key.
    static std::unique_ptr<TImportJob> Stored(int key)
    {
        // The list holds the records it is filled with and dies on return, so the match is copied
        // into a job of the caller's own.
        TImportJobs jobs;
        OtherClient().GetImportJobs("", jobs);
        for (const TImportJob *job : jobs.Records())
            if (job->GetImportJobID() == key) {
                auto copy = TImportJob::Create();
                copy->Assign(*job);
                copy->EndUpdate();
                return copy;
            }
        return nullptr;
    }

    // A job the other operator stored, in the manager's cache; its key.
    int StoredAndCached(TImportJobState state, int r3300Id)
    {
        // The named file is not written and GenerateImport is not called, so no upload starts by
        // itself; the test decides what happens to the job next.
        auto job = NewJob(Local("never-sent.zip"), r3300Id);
        job->SetState(state);
        OtherClient().SaveImportJob(*job);
        Imports().UpdateImportJobs();
        return job->GetImportJobID();
    }

    std::unique_ptr<TImportJob> Cached(int key)
    {
        // GetImportJob leaves its target alone when the key is not cached. The fresh job then
        // keeps key 0, and that is the sign the failing-upload test takes for a job dropped from
        // the cache.
        auto job = TImportJob::Create();
        job->EndUpdate();
        Imports().GetImportJob(key, *job);
        return job;
    }

    // Runs the window thread until the cached job's state is one of them.
    bool RunUntilState(int key, std::vector<int> states)
    {
        // The predicate copies the job anew at each poll, so a state that comes and goes between
        // two polls is missed. Naming a later or failed state as well ends the wait early; without
        // a match the result is false after 30 seconds.
        return Client->RunUntil([&] { return std::ranges::count(states, Cached(key)->GetState()) > 0; },
                                std::chrono::seconds(30));
    }

    static TClientImportManager &Imports() { return TClientImportManager::Singleton(); }

    // The order of these three members matters. The clock is built from Start and the client gets
    // the clock's address, so the client must come last: it is then destroyed while the clock
    // still exists.
    const TDateTime Start = StartTime();
    TFakeClock Clock{Start};
    std::unique_ptr<TLoggedInClient> Client = std::make_unique<TLoggedInClient>(World(), World().Admin(), &Clock);
};

// The upload's callbacks, recorded on the worker thread, each followed by
// the cached job's state and step as the manager leaves it.
class TUploadRecord {
public:
    struct TCall {
        bool Finished;
        float Fraction;
        int State;
        int Step;
    };

    void Add(TCall call)
    {
        // The worker thread adds calls while the test's thread may read them, so both sides take
        // the lock, and Calls() returns a copy that can be walked without it.
        const std::lock_guard guard(FLock);
        FCalls.push_back(call);
    }
    void Complete() { FComplete.store(true); }
    bool Completed() const { return FComplete.load(); }
    std::vector<TCall> Calls()
    {
        const std::lock_guard guard(FLock);
        return FCalls;
    }

private:
    std::mutex FLock;
    std::vector<TCall> FCalls;
    std::atomic<bool> FComplete{false};
};

} // namespace

TEST_F(ClientImportManager, GenerateImportUploadsTheFileAndEndsUploaded)
{
    const std::string bytes = Scrambled(FileSize, 1);
    WriteWhole(Local("site-a.zip"), bytes);
    auto job = NewJob(Local("site-a.zip"), World().R3300());
    const TDateTime requested = Now();
    Imports().GenerateImport(*job);

    const int key = job->GetImportJobID();
    ASSERT_GT(key, 0);
    EXPECT_EQ(job->GetState(), ijsRequested);
    EXPECT_TRUE(job->GetRequiresUpdate());
    EXPECT_EQ(job->GetUserName(), "");
    EXPECT_EQ(job->GetRequestTime(), requested);
    // Waiting for ijsFailed too makes a broken upload fail on the checks below at once instead of
    // after the full timeout.
    ASSERT_TRUE(RunUntilState(key, {ijsUploaded, ijsFailed}));

    ExpectCopy(ServerImports() / "site-a.zip", bytes);
    const auto cached = Cached(key);
    const auto stored = Stored(key);
    ASSERT_NE(stored, nullptr);
    for (const TImportJob *each : {cached.get(), stored.get()}) {
        EXPECT_EQ(each->GetState(), 7);
        EXPECT_EQ(each->GetProgressTotalSteps(), 100);
        EXPECT_EQ(each->GetProgressActualStep(), 100);
        EXPECT_EQ(each->GetReason(), "");
        EXPECT_GT(each->GetEndTime(), requested);
        EXPECT_GE(each->GetEndTime(), each->GetStartTime());
    }
}

// The job the manager queues, run here on a queue of the test's own: what
// it reports after each block, and what the manager makes of it. A file of
// exactly one block goes in one call; the read after it finds the end.
TEST_F(ClientImportManager, UploadReportsEachBlockAndTheManagerStoresTheSteps)
{
    using TCalls = std::vector<std::tuple<bool, float, int, int>>;
    // A float holds whole numbers up to 2^24 exactly, so 524289, its double and the file size
    // carry no rounding. The expected fractions then match bit for bit what one float division
    // yields, which the exact comparison of tuples needs.
    const float block = 524289.0F;
    const struct {
        std::string Name;
        int Size;
        // For 1,200,000 bytes the blocks end at 524,289, 1,048,578 and 1,200,000. That is 43.69,
        // 87.38 and 100 percent, stored as steps 44, 87 and 100. The closing call with Finished
        // set still shows ijsUploading, as the state moves on in OnUploadComplete, which comes
        // after it.
        TCalls Expected;
    } cases[] = {
        {"site-b.zip", FileSize,
         {{false, block / FileSize, ijsUploading, 44},
          {false, 2 * block / FileSize, ijsUploading, 87},
          {false, 1.0F, ijsUploading, 100},
          {true, 1.0F, ijsUploading, 100}}},
        {"one-block.zip", 524289, {{false, 1.0F, ijsUploading, 100}, {true, 1.0F, ijsUploading, 100}}},
    };
    unsigned seed = 2;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string bytes = Scrambled(static_cast<std::size_t>(c.Size), seed++);
        WriteWhole(Local(c.Name), bytes);
        // The stored job names another file than the one uploaded below. Upload and job are joined
        // by the key alone.
        const int key = StoredAndCached(ijsRequested, World().R3300());
        // Declared outside the inner block, so the record outlives the queue whose worker writes
        // to it.
        TUploadRecord record;
        {
            TClientMonitorQueue queue;
            bool delivered = false;
            // The record's address serves as a token: the handler is registered under the same
            // address the upload job is made with, which ties the two together. The plain bool is
            // enough only as long as the handler runs on the thread that RunUntil drives.
            queue.RegisterClient(&record, [&](TJob &job) {
                delivered = true;
                EXPECT_FALSE(static_cast<TUploadFileJob &>(job).Failed());
                EXPECT_EQ(static_cast<TUploadFileJob &>(job).ErrorMessage(), "");
            });
            auto upload = std::make_unique<TUploadFileJob>(&record);
            upload->SetFileName(Local(c.Name).string());
            upload->SetJobId(key);
            upload->SetOnProgress([&](std::int32_t id, bool finished, float fraction) {
                EXPECT_EQ(id, key);
                Imports().OnUploadProgress(id, finished, fraction);
                const auto job = Cached(key);
                record.Add({finished, fraction, job->GetState(), job->GetProgressActualStep()});
            });
            upload->SetOnComplete([&](std::int32_t id) {
                EXPECT_EQ(id, key);
                Imports().OnUploadComplete(id);
                record.Complete();
            });
            queue.Push(upload.release());
            ASSERT_TRUE(Client->RunUntil([&] { return delivered; }, std::chrono::seconds(30)));
            EXPECT_TRUE(record.Completed());
        }

        TCalls calls;
        for (const TUploadRecord::TCall &call : record.Calls())
            calls.emplace_back(call.Finished, call.Fraction, call.State, call.Step);
        EXPECT_EQ(calls, c.Expected);
        ExpectCopy(ServerImports() / c.Name, bytes);
        const auto stored = Stored(key);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->GetState(), ijsUploaded);
        EXPECT_EQ(stored->GetProgressActualStep(), 100);
    }
}

TEST_F(ClientImportManager, ProgressStoresTheStepInPercentHalvesToEven)
{
    const int key = StoredAndCached(ijsRequested, World().R3300());
    const struct {
        float Fraction;
        int Step;
    } cases[] = {{0.125F, 12}, {0.375F, 38}, {0.5F, 50}, {1.0F, 100}};
    // 12.5 goes down to 12 and 37.5 up to 38, the even neighbour in both cases; rounding halves up
    // would give 13 for the first. The fractions are exact in binary, so the halves are true
    // halves.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Fraction);
        // Each progress report stamps the start time again. Moving the clock on makes that
        // visible: a time left from the previous report would be a minute off, far beyond the
        // millisecond allowed.
        Clock.Advance(std::chrono::minutes(1));
        Imports().OnUploadProgress(key, false, c.Fraction);
        const auto stored = Stored(key);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->GetState(), ijsUploading);
        EXPECT_EQ(stored->GetProgressTotalSteps(), 100);
        EXPECT_EQ(stored->GetProgressActualStep(), c.Step);
        EXPECT_NEAR(stored->GetStartTime() - Now(), 0.0, OneMillisecond);
        EXPECT_EQ(Cached(key)->GetProgressActualStep(), c.Step);
    }
    // A job that is not cached is left alone.
    Imports().OnUploadProgress(key + 1000, false, 0.5F);
    Imports().OnUploadComplete(key + 1000);
    EXPECT_EQ(Stored(key + 1000), nullptr);
}

TEST_F(ClientImportManager, CancelsOnlyRequestedOrProcessingJobs)
{
    const std::string user = UpperCase(World().Admin().Name);
    EXPECT_EQ(Imports().Username(), user);
    for (const int state : {ijsRequested, ijsProcessing}) {
        SCOPED_TRACE(state);
        const int key = StoredAndCached(static_cast<TImportJobState>(state), -1);
        auto job = Cached(key);
        Imports().CanceImport(*job, user);
        EXPECT_EQ(job->GetState(), ijsCancelled);
        EXPECT_EQ(job->GetReason(), "Cancelled by " + user + " at " + DayAndMinute(Start));
        // The server sweeps finished jobs away, and only those.
        if (const auto stored = Stored(key)) {
            EXPECT_EQ(stored->GetState(), ijsCancelled);
            EXPECT_EQ(stored->GetReason(), job->GetReason());
        }
    }
    for (const int state : {ijsNew, ijsGenerated, ijsFailed, ijsUploading, ijsUploaded, ijsComplete}) {
        SCOPED_TRACE(state);
        auto job = NewJob(Local("x.zip"), -1);
        job->SetState(state);
        // The refusal comes before anything is touched or saved: the job keeps its state, and its
        // key stays 0, which a save would have changed.
        EXPECT_EQ(Raised([&] { Imports().CanceImport(*job, user); }),
                  "Import has already been generated - cannot be cancelled");
        EXPECT_EQ(job->GetState(), state);
        EXPECT_EQ(job->GetImportJobID(), 0) << "stored";
    }
}

TEST_F(ClientImportManager, CancellingAnUploadingImportRaises)
{
    WriteWhole(Local("site-c.zip"), Scrambled(FileSize, 3));
    auto job = NewJob(Local("site-c.zip"), World().R3300());
    Imports().GenerateImport(*job);
    // ijsUploaded is in the list so that an upload too fast to be caught fails on the next check
    // rather than after 30 seconds.
    ASSERT_TRUE(RunUntilState(job->GetImportJobID(), {ijsUploading, ijsUploaded}));
    auto uploading = Cached(job->GetImportJobID());
    EXPECT_EQ(uploading->GetState(), ijsUploading);
    EXPECT_EQ(Raised([&] { Imports().CanceImport(*uploading, "ADMIN"); }),
              "Import has already been generated - cannot be cancelled");
    ASSERT_TRUE(RunUntilState(job->GetImportJobID(), {ijsUploaded}));
}

TEST_F(ClientImportManager, AnswersWhichSitesImportAndHandsOutCopies)
{
    const int key = StoredAndCached(ijsRequested, World().R3300());
    EXPECT_TRUE(Imports().IsSiteImporting(World().R3300()));
    EXPECT_FALSE(Imports().IsSiteImporting(World().R3300() + 1000));

    TImportJobs list;
    Imports().GetImportJobs(list);
    Imports().GetImportJobs(list); // a copy replaces what the list held
    TImportJob *copy = nullptr;
    int listed = 0;
    for (TImportJob *each : list.Records())
        if (each->GetImportJobID() == key) {
            copy = each;
            ++listed;
        }
    ASSERT_EQ(listed, 1);
    for (int i = 1; i < list.Count(); ++i)
        EXPECT_GE(static_cast<TImportJob *>(list.GetItem(i - 1))->GetRequestTime(),
                  static_cast<TImportJob *>(list.GetItem(i))->GetRequestTime());
    copy->SetDescription("changed in the copy");
    EXPECT_NE(Cached(key)->GetDescription(), "changed in the copy");

    auto unknown = NewJob(Local("unknown.zip"), 5);
    Imports().GetImportJob(key + 1000, *unknown);
    EXPECT_EQ(unknown->GetR3300ID(), 5);
    EXPECT_EQ(unknown->GetFileName(), Local("unknown.zip").string());

    // Another thread reads while the window thread reloads.
    std::atomic<bool> stop{false};
    // The site has a requested job throughout, so the answer must stay true. A miss would mean the
    // reload let the reader see the cache emptied and not yet refilled.
    std::atomic<int> misses{0};
    std::jthread reader([&] {
        while (!stop.load()) {
            TImportJobs copies;
            Imports().GetImportJobs(copies);
            misses += Imports().IsSiteImporting(World().R3300()) ? 0 : 1;
        }
    });
    for (int i = 0; i < 20; ++i)
        Imports().UpdateImportJobs();
    stop.store(true);
    // Joined by hand: the thread's destructor would wait for it just the same, but after the count
    // of misses had been checked.
    reader.join();
    EXPECT_EQ(misses.load(), 0);
}

TEST_F(ClientImportManager, ImportInfoKeepsTheRequestedList)
{
    const fs::path file = TClientImportInfo::ImportJobFile();
    EXPECT_EQ(file, fs::path(GetFolder(TFolderType::PrivateUserDocuments)) / "Corvane/Velto/RequestedImports.list");
    std::error_code ignored;
    fs::remove_all(file.parent_path().parent_path(), ignored);
    {
        // No file and no key: nothing written.
        TClientImportInfo info(Imports());
        EXPECT_TRUE(info.ImportJobIDs().Empty());
    }
    EXPECT_FALSE(fs::exists(file));

    WriteWhole(file, "12\r\nnot a key\n-4\n7\n\n12\n");
    {
        TClientImportInfo info(Imports());
        // The carriage return is dropped, the text, the negative number and the blank line are
        // skipped, and the second 12 merges with the first. The keys are kept as text, so 12 sorts
        // before 7, the order in which they are written back.
        EXPECT_EQ(info.ImportJobIDs().IDs(), (std::set<std::string>{"12", "7"}));
        // With the folder gone, the destructor has to make it again before it can write.
        fs::remove_all(file.parent_path().parent_path());

        std::vector<std::string> progress;
        TCVLocalMessage listener;
        listener.SetOnMessage(
            [&](TCVLocalMessage &, const std::string &, const std::string &data) { progress.push_back(data); });
        listener.Messages().Add("CLEVENT_IMPORTMGR_PROGRESS");
        // An item put in by hand, which the update message has to clear away. The message is
        // handled before SendMessage returns, so the checks need no wait.
        info.Items().Add()->EndUpdate();
        TCVLocalMessage::SendMessage("CLEVENT_IMPORTMGR_UPDATE", "");
        EXPECT_EQ(progress, std::vector<std::string>{""});
        EXPECT_EQ(info.Items().Count(), 0);
    }
    EXPECT_EQ(ReadWhole(file), "12\n7\n");
}

// The seeded rights give imports to administrators only.
TEST_F(ClientImportManager, AUserLevelImportIsRefusedBeforeAnyUpload)
{
    // Reset first: in the assignment alone, the new client would be built and logged in while the
    // old one still existed.
    Client.reset();
    Client = std::make_unique<TLoggedInClient>(World(), World().User(), &Clock);
    WriteWhole(Local("site-d.zip"), Scrambled(1000, 4));
    TImportJobs before;
    OtherClient().GetImportJobs("", before);
    auto job = NewJob(Local("site-d.zip"), World().R3300());
    EXPECT_EQ(Raised([&] { Imports().GenerateImport(*job); }), "Access denied: SAVE_IMPORT_JOB");
    EXPECT_EQ(job->GetImportJobID(), 0);
    TImportJobs after;
    OtherClient().GetImportJobs("", after);
    EXPECT_EQ(after.Count(), before.Count());
    // Logging out stops the queue, and what it held with it.
    Client.reset();
    EXPECT_FALSE(fs::exists(ServerImports() / "site-d.zip"));
}

// An earlier or broken upload left a file of that name on the server.
TEST_F(ClientImportManager, AFileOfTheSameNameOnTheServerIsReplaced)
{
    // The old file is longer than one block and shorter than the new one. Appending would give
    // 1,900,000 bytes instead of 1,200,000, which the size check catches.
    WriteWhole(ServerImports() / "site-f.zip", Scrambled(700'000, 5));
    const std::string bytes = Scrambled(FileSize, 6);
    WriteWhole(Local("site-f.zip"), bytes);
    auto job = NewJob(Local("site-f.zip"), World().R3300());
    Imports().GenerateImport(*job);
    ASSERT_TRUE(RunUntilState(job->GetImportJobID(), {ijsUploaded, ijsFailed}));
    EXPECT_EQ(Cached(job->GetImportJobID())->GetState(), ijsUploaded);
    ExpectCopy(ServerImports() / "site-f.zip", bytes);
}

// A block the server cannot write ends the upload: the job fails with the
// server's text and is never marked uploaded.
TEST_F(ClientImportManager, ABlockTheServerCannotWriteFailsTheJob)
{
    const fs::path imports = ServerImports();
    const fs::path aside = imports.parent_path() / "Imports.aside";
    const struct {
        const char *Label;
        const char *Name;
        std::function<void()> Break;
        std::function<void()> Mend;
        std::string Reason;
    } cases[] = {
        {"the import folder is a plain file", "site-g.zip",
         [&] {
             fs::rename(imports, aside);
             WriteWhole(imports, "not a folder");
         },
         [&] {
             fs::remove(imports);
             fs::rename(aside, imports);
         },
         "File " + (imports / "site-g.zip").string() + " cannot be created"},
        // The server's own failed flag, with its text.
        {"a folder holds the file's name", "site-h.zip", [&] { fs::create_directories(imports / "site-h.zip"); },
         [&] { fs::remove(imports / "site-h.zip"); },
         "Writing " + (imports / "site-h.zip").string() + " failed: Is a directory"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Label);
        WriteWhole(Local(c.Name), Scrambled(FileSize, 7));
        WriteWhole(Local("after.zip"), "after");
        c.Break();
        auto job = NewJob(Local(c.Name), -1);
        auto after = NewJob(Local("after.zip"), -1);
        Imports().GenerateImport(*job);
        Imports().GenerateImport(*after);
        // The queue runs its jobs in turn: the second one's end is the first
        // one's. The server sweeps finished jobs away (and only those), and
        // the cache follows it.
        const bool ended = Client->RunUntil(
            [&] {
                // In the plain-file case the whole import folder is out of reach and the second
                // upload fails too, while in the other case it can go through, so any end is
                // accepted. Key 0 means the cache has dropped the job.
                const auto cached = Cached(after->GetImportJobID());
                return cached->GetImportJobID() == 0 || cached->GetState() == ijsUploaded ||
                       cached->GetState() == ijsFailed;
            },
            std::chrono::seconds(30));
        // Mended before the assertion, since a failing ASSERT returns from the function and would
        // leave the folder broken for whatever runs next.
        c.Mend();
        ASSERT_TRUE(ended);
        const auto failed = Cached(job->GetImportJobID());
        const auto stored = Stored(job->GetImportJobID());
        if (failed->GetImportJobID() == 0) {
            EXPECT_EQ(stored, nullptr) << "dropped from the cache, yet stored";
            continue;
        }
        EXPECT_EQ(failed->GetState(), ijsFailed);
        EXPECT_EQ(failed->GetReason(), c.Reason);
        EXPECT_EQ(failed->GetEndTime(), TDateTime(0)) << "completed";
        if (stored) {
            EXPECT_EQ(stored->GetState(), ijsFailed);
            EXPECT_EQ(stored->GetReason(), c.Reason);
        }
    }
}
