/*
 * Checks the CSV log at the level of bytes in its file: quoting, time stamp, appending, failures
 * and concurrent writers. The fixture gives each test a log pointed at a file in its own temporary
 * folder, and the tests compare the whole file after writing. The failure tests build their own
 * log, because they need one with no name or with an unusable one.
 */
#include "services/uCvCSVLog.h"

#include "KroShare/uKroDateTime.h"
#include "testing/uFakeClock.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

using namespace kroshare;

namespace {

class CvCSVLogTest : public ::testing::Test {
protected:
    TTempFolder FTemp;
    std::string FFile = FTemp.File("CvEmailDispatcher.log");
    TCvCSVLog FLog;

    void SetUp() override { FLog.SetFilename(FFile); }
};

TEST_F(CvCSVLogTest, LinesQuoteEachValueDoubleTheirQuotesAndDropCarriageReturns)
{
    struct TCase {
        std::vector<std::string> Values;
        std::string Line;
    };
    const TCase cases[] = {
        {{"a", "b"}, "\"a\",\"b\",\r\n"},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\",\r\n"},
        // A line break inside a value stays, its carriage return goes: the
        // entry spans two lines of the file.
        {{"one\r\ntwo"}, "\"one\ntwo\",\r\n"},
        {{"\r"}, "\"\",\r\n"},
        {{}, "\r\n"},
        {{"", "comma, inside"}, "\"\",\"comma, inside\",\r\n"},
        {{"Grüße"}, "\"Grüße\",\r\n"},
    };
    // The file is not emptied between cases, so the expected text grows with it and each step also
    // proves that earlier lines stay untouched.
    std::string expected;
    for (const TCase &c : cases) {
        FLog.LogToCSV(c.Values);
        expected += c.Line;
        EXPECT_EQ(ReadWholeFile(FFile), expected) << c.Line;
    }
}

TEST_F(CvCSVLogTest, EntryIsNowAndTheMessage)
{
    // Stops the entry's time at a known value; its 500 milliseconds do not show in the text.
    const TFakeClock clock(EncodeDateTime(2024, 3, 7, 14, 5, 9, 500));
    FLog.Log("Service started.");
    EXPECT_EQ(ReadWholeFile(FFile), "\"07-Mar-24 14:05:09\",\"Service started.\",\r\n");
}

TEST_F(CvCSVLogTest, AppendsToAnExistingFileAndCreatesADeletedOneAgain)
{
    WriteWholeFile(FFile, "kept\r\n");
    FLog.LogToCSV({"one"});
    EXPECT_EQ(ReadWholeFile(FFile), "kept\r\n\"one\",\r\n");
    // The log must find the file by name for each entry; one kept open would go on writing to the
    // removed file.
    std::filesystem::remove(FFile);
    FLog.LogToCSV({"two"});
    EXPECT_EQ(ReadWholeFile(FFile), "\"two\",\r\n");
}

TEST(CvCSVLogFailures, WithoutAFileNameOrAFolderTheEntryRaises)
{
    TCvCSVLog log;
    try {
        log.LogToCSV({"x"});
        FAIL() << "no exception";
    } catch (const ECvCSVLog &) {
        // This handler stands first so that the more specific class is told apart before the
        // general one can take it.
        FAIL() << "the wrong class";
    } catch (const Exception &e) {
        EXPECT_STREQ(e.what(), "Filename has not be assigned");
    }

    TTempFolder temp;
    const std::string missing = temp.File("no/such/folder.log");
    log.SetFilename(missing);
    try {
        log.LogToCSV({"x"});
        FAIL() << "no exception";
    } catch (const ECvCSVLog &e) {
        EXPECT_EQ(e.Message(), "Can't create CSV LogFile " + missing);
        EXPECT_STREQ(e.ClassName(), "ECvCSVLog");
    }
}

TEST(CvCSVLogFailures, AFileThatCannotBeOpenedForWritingLosesTheEntrySilently)
{
    // Something that exists under the name but takes no entry (root may
    // write any file, so a folder stands for a file held by another program).
    TTempFolder temp;
    const std::string held = temp.File("held.log");
    std::filesystem::create_directory(held);
    TCvCSVLog log;
    log.SetFilename(held);
    // The entry is dropped without an exception, unlike the absent folder above, which raises.
    EXPECT_NO_THROW(log.LogToCSV({"lost"}));
    EXPECT_TRUE(std::filesystem::is_directory(held));
}

TEST_F(CvCSVLogTest, EightThreadsAtOnceWriteWholeLines)
{
    constexpr int Threads = 8;
    constexpr int Entries = 300;
    // Long enough that a write split by the system would show.
    const std::string filler(5000, 'x');
    std::vector<std::jthread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < Entries; ++i)
                FLog.LogToCSV({std::to_string(t), std::to_string(i), filler});
        });
    // Destroying a jthread joins it, so all entries are written before the file is read.
    threads.clear();

    const std::string content = ReadWholeFile(FFile);
    // The number due next from each thread. Threads may interleave in any way, but the entries of
    // one thread must appear in order, without gaps or repeats.
    std::vector<int> next(Threads, 0);
    std::size_t start = 0;
    int lines = 0;
    while (start < content.size()) {
        const std::size_t end = content.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        const std::string line = content.substr(start, end - start);
        // The digit after the opening quote is the thread number. One character is enough only
        // while Threads is at most 10.
        const int t = line[1] - '0';
        ASSERT_TRUE(t >= 0 && t < Threads) << line.substr(0, 40);
        const std::string expected = "\"" + std::to_string(t) + "\",\"" + std::to_string(next[t]++) + "\",\"" + filler + "\",";
        ASSERT_EQ(line, expected);
        ++lines;
        // Steps over the two characters of the line end.
        start = end + 2;
    }
    // 8 threads with 300 entries give 2400 lines, so a lost entry at the end of a thread's run is
    // noticed as well.
    EXPECT_EQ(lines, Threads * Entries);
}

} // namespace
