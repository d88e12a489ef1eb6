/*
 * Checks logging at two levels. The KroLog front end, with its mask, rewind buffer and entry
 * format, is watched through a sink that collects entries in memory; the log writer thread is
 * watched through the files it leaves in a temporary folder. Where a test reads the finished file,
 * the writer lives in an inner block, since its destruction brings the queued lines and the
 * closing totals line to disk. The other writer tests poll the file while the writer runs, because
 * they are about retries. Sink, mask, rewind length and thread name outlive a single test, so the
 * fixtures reset what their tests touch.
 */
#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uKrLoggingThread.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroThread.h"
#include "testing/uFakeClock.h"
#include "testing/uTestSupport.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>
#include <poll.h>
#include <regex>
#include <sstream>
#include <sys/file.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

using namespace kroshare;

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Cuts at CR LF pairs only. A lone CR or LF stays inside its line, where the tests can still find
// it. For example "a\r\nb\r\n" gives "a" and "b", and empty text gives no lines.
std::vector<std::string> SplitLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find("\r\n", start);
        // The ASSERT macros need a void function, so the failure is recorded with EXPECT and the
        // loop is left by hand. The unterminated rest is not returned.
        EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
        if (end == std::string::npos)
            break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Collects what reaches the sink, for the tests of KroLog itself.
struct TCapturedEntry {
    std::string Entry;
    TKroLogType Level;
};

// Guards the append in CaptureSink, which runs on whichever thread logs. The tests read Captured
// without it, which holds as long as they log from their own thread only.
std::mutex CapturedLock;
std::vector<TCapturedEntry> Captured;

void CaptureSink(const std::string &entry, TKroLogType level)
{
    std::lock_guard guard(CapturedLock);
    Captured.push_back({entry, level});
}

// Routes KroLog into Captured for the length of one test, with no log writer and no file involved.
class KroLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Captured is global, so it still holds the previous test's entries here.
        Captured.clear();
        KroLogSetSink(CaptureSink);
    }
    void TearDown() override
    {
        KroLogSetSink(nullptr);
        KroLogSetMask(TKroLogTypes::All());
        KroLogSetRewindLength(0);
        // The name belongs to the thread, and the next test runs on the same one. Left set, it
        // would show up in entries expected to have an empty name.
        UnsetThreadName();
    }
    // Drops the levels and keeps the order of arrival, so that one ElementsAre checks number,
    // order and text together.
    static std::vector<std::string> Entries()
    {
        std::vector<std::string> entries;
        for (const auto &c : Captured)
            entries.push_back(c.Entry);
        return entries;
    }
};

} // namespace

// An entry is tag, TAB, thread name, TAB, message; the tag is empty here, hence the leading TAB.
// Of the four calls two arrive: kltNormal is in the mask, and kltException passes without being in
// it.
TEST_F(KroLogTest, EntryCarriesThreadNameAndPassesTheMask)
{
    SetThreadName("Scheduler");
    KroLogSetMask({kltNormal, kltError});
    KroLog("kept", kltNormal);
    KroLog("masked", kltDebug);
    KroLog("exceptions pass any mask", kltException);
    KroLog("only for a debugger", kltOutputDebugString);
    EXPECT_THAT(Entries(), ElementsAre("\tScheduler\tkept", "\tScheduler\texceptions pass any mask"));
}

// With neither a tag nor a thread name the entry starts with two TABs, followed by the exception's
// class name, the place given by the caller, a colon and the message.
TEST_F(KroLogTest, ExceptionIsLoggedWithClassNameAndPlace)
{
    KroLogExcept(EConvertError("'x' is not a valid floating point value"), "LoadSettings");
    // ASSERT, not EXPECT, because the next lines index the first entry.
    ASSERT_EQ(Captured.size(), 1u);
    EXPECT_EQ(Captured[0].Entry, "\t\tEConvertError LoadSettings:'x' is not a valid floating point value");
    EXPECT_EQ(Captured[0].Level, kltException);
}

// Lines the mask holds back still enter the rewind buffer. With a length of 3, "debug 1" to "debug
// 5" and "failed" leave "debug 4", "debug 5" and "failed" to replay; then the exception follows
// once more as an ordinary entry, which makes four entries.
TEST_F(KroLogTest, RewindReplaysTheLinesBeforeAnException)
{
    // The clock stands still, so the time stamps inside the replayed entries can be compared
    // literally.
    std::optional<TFakeClock> clock(std::in_place, EncodeDateTime(2024, 3, 5, 14, 7, 9, 0));
    KroLogSetRewindLength(3);
    KroLogSetMask({kltNormal});
    for (int i = 1; i <= 5; ++i)
        KroLog("debug " + std::to_string(i), kltDebug);
    KroLog("failed", kltException);
    EXPECT_THAT(Entries(), ElementsAre("[<<<REWIND<<<][05/03/2024 14:07:09]\t\tdebug 4",
                                       "[<<<REWIND<<<][05/03/2024 14:07:09]\t\tdebug 5",
                                       "[<<<REWIND<<<][05/03/2024 14:07:09]\t\tfailed", "\t\tfailed"));

    // A second exception replays only what came after the first replay, even
    // when the clock has not moved.
    Captured.clear();
    KroLog("failed again", kltException);
    EXPECT_THAT(Entries(),
                ElementsAre("[<<<REWIND<<<][05/03/2024 14:07:09]\t\tfailed again", "\t\tfailed again"));
}

// Both overloads put their prefix on a line before the message. The CR LF between them reaches the
// sink as it is; only the file writer turns it into codes. The product level ltError arrives as
// kltError.
TEST_F(KroLogTest, ProductWrappersPrefixTheControllerId)
{
    Log(42, "Read failed", ltError);
    Log("Busy", "TR3300Connection", 7, ltNormal);
    EXPECT_THAT(Entries(), ElementsAre("\t\tBM System: R3300ID=42\r\nRead failed",
                                       "\t\tTR3300Connection: ID=7\r\nBusy"));
    EXPECT_EQ(Captured[0].Level, kltError);
}

// The folder is a fixture member, so it outlives the writer that each test creates as a local and
// that may still write while it is being destroyed.
class LoggingThreadTest : public ::testing::Test {
protected:
    void TearDown() override { KroLogSetSink(nullptr); }
    TTempFolder Folder;
};

// A log file held by another writer with flock, and a watch that sees each
// attempt of the log writer at it: every attempt opens the file for writing
// and closes it again.
class THeldLogFile {
public:
    // O_CREAT makes the file exist, empty, before any writer runs; the watch needs an existing
    // file, and Size() starts from 0.
    explicit THeldLogFile(const std::filesystem::path &file)
        : FFile(file), FHolder(open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644)),
          FWatch(inotify_init1(IN_CLOEXEC))
    {
        // An flock lock belongs to the open file description, not to the process. The writer opens
        // the file for itself, so it is kept out although it runs in this same process.
        EXPECT_EQ(flock(FHolder, LOCK_EX), 0) << std::strerror(errno);
        // IN_CLOSE_WRITE comes when a descriptor opened for writing is closed, whether or not
        // anything was written, so a failed attempt is seen too.
        EXPECT_GE(inotify_add_watch(FWatch, file.c_str(), IN_CLOSE_WRITE), 0) << std::strerror(errno);
    }
    ~THeldLogFile()
    {
        Release();
        close(FWatch);
    }
    // A copy would close the same two descriptors a second time.
    THeldLogFile(const THeldLogFile &) = delete;
    THeldLogFile &operator=(const THeldLogFile &) = delete;

    // Waits for the writer's next attempt to end; false when none came.
    bool NextAttempt(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        // One read can return several events. They are counted up and handed out one per call:
        // after a read with two events this call returns true and leaves 1, and the next call
        // returns at once without polling.
        if (FAttemptsSeen == 0) {
            pollfd ready{FWatch, POLLIN, 0};
            // A timeout gives 0 and an error -1; both count as no attempt.
            if (poll(&ready, 1, static_cast<int>(timeout.count())) != 1)
                return false;
            alignas(inotify_event) char buffer[4096];
            const ssize_t n = read(FWatch, buffer, sizeof buffer);
            // A failed read gives -1, so the loop does not run and the count stays 0, which is
            // reported as false below.
            for (ssize_t at = 0; at < n; ++FAttemptsSeen) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                // Events vary in length: a fixed header, then len bytes of name. Stepping by the
                // header alone would misread the next event whenever a name is present.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
            if (FAttemptsSeen == 0)
                return false;
        }
        --FAttemptsSeen;
        return true;
    }

    // May be called again, as the destructor does: -1 marks the descriptor as closed. The holder
    // is itself open for writing, so closing it raises an event on the watch as well; NextAttempt
    // tells the writer's attempts apart only before this call.
    void Release()
    {
        if (FHolder >= 0)
            close(FHolder);
        FHolder = -1;
    }

    // Asks by path without opening the file, so looking at the size adds no event to the watch.
    std::uintmax_t Size() const { return std::filesystem::file_size(FFile); }

private:
    std::filesystem::path FFile;
    int FHolder;
    int FWatch;
    int FAttemptsSeen = 0;
};

TEST_F(LoggingThreadTest, LinesFromNamedThreadsHaveTheFileFormat)
{
    {
        TKrLoggingThread writer;
        writer.SetLogFileType(lftSingleFile);
        writer.SetLogFolder(Folder.Path().string());
        writer.SetApplicationName("CvMonitorServer");
        writer.Start();
        // Both threads are declared after the writer, so they are destroyed, and thereby joined,
        // before it. Their lines are queued by the time the writer shuts down.
        std::jthread a([] {
            SetThreadName("Alpha");
            KroLog("first\r\nsecond", kltNormal);
        });
        std::jthread b([] {
            SetThreadName("Beta");
            KroLog("lone\nbreak", kltError);
        });
    }
    const auto lines = SplitLines(ReadWholeFile(Folder / "CvMonitorServer.log"));
    ASSERT_EQ(lines.size(), 3u);
    // Line number right-aligned to six places, date and time with milliseconds, level padded to
    // nine characters, empty tag, thread name, message.
    const std::regex format(R"(^[ \d]{5}\d\t\d\d-\d\d-\d{4} \d\d:\d\d:\d\d\.\d{3}\t(Normal   |Error    )\t\t(Alpha|Beta)\t.*$)");
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_TRUE(std::regex_match(lines[i], format)) << lines[i];
    std::vector<std::string> messages;
    for (std::size_t i = 0; i < 2; ++i)
        messages.push_back(lines[i].substr(lines[i].rfind('\t') + 1));
    // The two threads log in no fixed order, so the messages are sorted before the comparison.
    std::sort(messages.begin(), messages.end());
    EXPECT_THAT(messages, ElementsAre("first#13#10second", "lone#10break"));
    EXPECT_THAT(lines[2], ::testing::StartsWith("Total FileWrites Made:"));
}

// Outside text must not forge a line of its own: every line break inside a
// message is written as its character codes.
TEST_F(LoggingThreadTest, LineBreaksInsideAMessageAreWrittenAsCodes)
{
    struct TCase {
        const char *Message;
        const char *Written;
    };
    // Every CR becomes #13 and every LF #10, one code per character: CR CR LF gives #13#13#10. The
    // last case imitates a whole log line; its TABs stay, but without its break it remains part of
    // the message.
    const TCase cases[] = {
        {"first\r\nsecond", "first#13#10second"},
        {"lone\nbreak", "lone#10break"},
        {"lone\rbreak", "lone#13break"},
        {"ends in CR\r", "ends in CR#13"},
        {"ends in LF\n", "ends in LF#10"},
        {"\rstarts with CR", "#13starts with CR"},
        {"CR\r\r\nthen CR LF", "CR#13#13#10then CR LF"},
        {"LF CR\n\rX", "LF CR#10#13X"},
        {"forged\r00001\t01-01-2024 00:00:00.000\tError    \t\tX\tlogin",
         "forged#1300001\t01-01-2024 00:00:00.000\tError    \t\tX\tlogin"},
    };
    {
        TKrLoggingThread writer;
        writer.SetLogFileType(lftSingleFile);
        writer.SetLogFolder(Folder.Path().string());
        writer.SetApplicationName("Breaks");
        writer.Start();
        for (const TCase &c : cases)
            KroLog(c.Message, kltNormal);
    }
    const auto lines = SplitLines(ReadWholeFile(Folder / "Breaks.log"));
    // One line per case plus the totals line. A CR LF that got through would raise the count.
    ASSERT_EQ(lines.size(), std::size(cases) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The message follows the fifth TAB: number, time, level, tag, thread name.
        std::size_t at = lines[i].find('\t');
        // Starts at the first TAB and moves on four times. Searching back from the last TAB would
        // fail for the forged case, whose message has TABs of its own.
        for (int tab = 1; tab < 5 && at != std::string::npos; ++tab)
            at = lines[i].find('\t', at + 1);
        ASSERT_NE(at, std::string::npos) << lines[i];
        EXPECT_EQ(lines[i].substr(at + 1), cases[i].Written);
        // SplitLines cuts at pairs only, so a lone CR or LF that got through would still be in the
        // line.
        EXPECT_EQ(lines[i].find_first_of("\r\n"), std::string::npos) << lines[i];
    }
}

// The file is not shared with other writers: while another holds it, the
// writer writes nothing and keeps its text for the next try.
TEST_F(LoggingThreadTest, FileHeldByAnotherWriterIsWrittenOnlyOnceReleased)
{
    // Created before the writer, so the lock is in place for the writer's first attempt.
    THeldLogFile held(Folder / "Held.log");
    TKrLoggingThread writer;
    writer.SetLogFileType(lftSingleFile);
    writer.SetLogFolder(Folder.Path().string());
    writer.SetApplicationName("Held");
    writer.SetFlushInterval(50ms);
    writer.Start();
    KroLog("held line", kltNormal);

    ASSERT_TRUE(held.NextAttempt());
    EXPECT_EQ(held.Size(), 0U) << "written while another writer held the file";
    EXPECT_EQ(writer.FileWrites(), 0);
    held.Release();
    // The writer is still alive here, so the line must come from a repeated attempt and not from
    // the final write at shutdown.
    EXPECT_TRUE(WaitFor([&] { return ReadWholeFile(Folder / "Held.log").find("held line") != std::string::npos; }));
}

// A failed write is tried again after the full interval, even with more text
// waiting than a write is otherwise held back for.
TEST_F(LoggingThreadTest, FailedWriteIsRetriedOnlyAfterTheInterval)
{
    EXPECT_EQ(TKrLoggingThread::DefaultFlushInterval, 3s);
    constexpr auto Interval = 300ms;
    THeldLogFile held(Folder / "Retry.log");
    TKrLoggingThread writer;
    writer.SetLogFileType(lftSingleFile);
    writer.SetLogFolder(Folder.Path().string());
    writer.SetApplicationName("Retry");
    writer.SetFlushInterval(Interval);
    writer.Start();
    const auto start = std::chrono::steady_clock::now();
    // Twice the buffer size, so the amount of waiting text alone would be reason enough to write
    // at once.
    KroLog(std::string(2 * TKrLoggingThread::BufferSize, 'x'), kltNormal);

    for (int attempt = 1; attempt <= 3; ++attempt)
        ASSERT_TRUE(held.NextAttempt()) << attempt;
    // Attempts at about 0, 300 and 600 ms span at least 600 ms. Only the lower bound is checked,
    // so a slow machine cannot fail the test.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 2 * Interval) << "three tries span two intervals";
    held.Release();
    EXPECT_TRUE(WaitFor([&] { return ReadWholeFile(Folder / "Retry.log").find("xxxx") != std::string::npos; }));
}

TEST_F(LoggingThreadTest, FileNameFollowsTheFileType)
{
    TFakeClock clock(EncodeDateTime(2024, 12, 31, 9, 30, 0, 0));
    struct TCase {
        TKrLogFileType Type;
        const char *Name;
    };
    // At 09:30 on 31 December 2024 the hourly name has year, month, day and hour, the daily one
    // drops the hour, and the single file has no time part at all.
    for (const TCase &c : {TCase{lftHourly, "241231_09_App.log"}, TCase{lftDaily, "241231_App.log"},
                           TCase{lftSingleFile, "App.log"}}) {
        {
            TKrLoggingThread writer;
            writer.SetLogFileType(c.Type);
            writer.SetLogFolder(Folder.Path().string());
            writer.SetApplicationName("App");
            writer.Start();
            KroLog("named", kltNormal);
        }
        EXPECT_THAT(ReadWholeFile(Folder / c.Name), HasSubstr("named")) << c.Name;
        std::filesystem::remove(Folder / c.Name);
    }
}

// An empty folder must stay empty: a separator added to it would turn it into the root folder. The
// writer is never started, so the path need not exist.
TEST_F(LoggingThreadTest, FolderGetsItsSeparator)
{
    TKrLoggingThread writer;
    writer.SetLogFolder("/var/log/velto");
    EXPECT_EQ(writer.LogFolder(), "/var/log/velto/");
    writer.SetLogFolder("");
    EXPECT_EQ(writer.LogFolder(), "");
}

TEST_F(LoggingThreadTest, NothingQueuedIsLostAtShutdown)
{
    constexpr int Count = 20000;
    {
        TKrLoggingThread writer;
        writer.SetLogFileType(lftSingleFile);
        writer.SetLogFolder(Folder.Path().string());
        writer.SetApplicationName("Burst");
        writer.Start();
        std::vector<std::jthread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([t] {
                for (int i = 0; i < Count / 4; ++i)
                    KroLog("line " + std::to_string(t) + "/" + std::to_string(i), kltNormal);
            });
        // Joins the four producers, so all 20000 lines have been logged before the writer's
        // destructor runs.
        threads.clear();
        // The writer goes at once, with most lines still queued.
    }
    const auto lines = SplitLines(ReadWholeFile(Folder / "Burst.log"));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(Count) + 1);
    EXPECT_THAT(lines.back(), ::testing::StartsWith("Total FileWrites Made:"));
}

TEST_F(LoggingThreadTest, TextKeptWhileTheFileCannotBeWrittenIsCapped)
{
    const auto folder = Folder / "not-yet";
    TKrLoggingThread writer;
    writer.SetLogFileType(lftSingleFile);
    writer.SetLogFolder(folder.string());
    writer.SetApplicationName("Capped");
    writer.SetFlushInterval(100ms);
    writer.Start();

    // 18 lines of 1 MiB while the folder is missing: more than the cap.
    const std::string big(1024 * 1024, 'x');
    for (int i = 0; i < 18; ++i)
        KroLog("big " + std::to_string(i) + " " + big, kltNormal);
    KroLog("newest", kltNormal);
    std::this_thread::sleep_for(20ms); // let the writer collect and fail once more
    std::filesystem::create_directories(folder);
    // The whole text may take more than one write on a busy machine.
    std::string text;
    ASSERT_TRUE(WaitFor(
        [&] {
            // "newest" is logged last, so once it is in the file the text kept before it is there
            // too.
            text = ReadWholeFile(folder / "Capped.log");
            return text.find("newest") != std::string::npos;
        },
        20s));

    // The extra 200 bytes leave room for the notice about dropped text, which comes ahead of the
    // kept lines.
    EXPECT_LE(text.size(), TKrLoggingThread::MaxPendingSize + 200);
    EXPECT_THAT(text, ::testing::StartsWith("*** "));
    EXPECT_THAT(text, HasSubstr("bytes of older log text were dropped"));
    // Dropping starts with the oldest text, so the first line is gone while "newest" survives.
    EXPECT_THAT(text, ::testing::Not(HasSubstr("big 0 ")));
}
