/*
 * Checks the registry of named logs, where a name stands for a file and a size limit, and a line
 * written under that name is appended to the file with a time stamp. The tests read the file
 * straight after WriteNamedLog returns, so a line has to be on disk by then. They cover unknown
 * names, the rollover to a single ".1" file, files that cannot be written, and several threads
 * sharing one log.
 */
#include "KroShare/uNamedLog.h"

#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace kroshare;

namespace {

namespace fs = std::filesystem;

// Splits at LF and drops it; a last line without a line end still counts as a line.
std::vector<std::string> Lines(const fs::path &path)
{
    std::vector<std::string> lines;
    std::istringstream in(ReadWholeFile(path));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// "<time> " before each line.
constexpr std::size_t kStamp = std::string_view("31-12-2024 23:59:59.999 ").size();

class NamedLogTest : public ::testing::Test {
protected:
    // Each test its own names: the registry is the process's.
    std::string Name(const std::string &suffix) const
    {
        return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + suffix;
    }
    // The registry outlives the test while its folder does not, so each name is taken out again,
    // even one the test has already unregistered itself.
    void TearDown() override
    {
        for (const std::string &name : Registered)
            UnregisterNamedLog(name);
    }
    std::string Register(const std::string &suffix, const fs::path &file, std::uint64_t limit)
    {
        const std::string name = Name(suffix);
        RegisterNamedLog(name, file.string(), limit);
        Registered.push_back(name);
        return name;
    }

    TTempFolder Folder;
    std::vector<std::string> Registered;
};

TEST_F(NamedLogTest, LinesAreAppendedWithTheirTimeAndUnknownNamesAreDropped)
{
    const fs::path file = Folder / "import.log";
    // Text from before the registration must survive, which shows that the log appends and does
    // not truncate.
    WriteWholeFile(file, "earlier\n");
    const std::string name = Register("", file, 10000000);
    WriteNamedLog(name, "Import started");
    WriteNamedLog(Name("other"), "nowhere");
    WriteNamedLog(name, "Warning: Removed detail: 7");
    const std::vector<std::string> lines = Lines(file);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "earlier");
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(\d\d-\d\d-\d{4} \d\d:\d\d:\d\d\.\d{3} Import started)")))
        << lines[1];
    EXPECT_EQ(lines[2].substr(kStamp), "Warning: Removed detail: 7");

    UnregisterNamedLog(name);
    WriteNamedLog(name, "after the end");
    EXPECT_EQ(Lines(file).size(), 3u);
    // Unregistering a name that is already gone must do no harm; TearDown relies on that as well.
    UnregisterNamedLog(name);
}

TEST_F(NamedLogTest, AFileRollsOverOnceWhenALineWouldPassTheLimit)
{
    const fs::path file = Folder / "debug.log";
    // The stamp takes 24 characters and the line end 1, so 75 letters make 100 bytes, and three
    // such lines fill the limit of 300 exactly.
    const std::string line(100 - kStamp - 1, 'a'); // 100 bytes with stamp and line end
    const std::string name = Register("", file, 300);
    for (int i = 0; i < 3; ++i)
        WriteNamedLog(name, line);
    // Exactly at the limit: still one file.
    EXPECT_EQ(fs::file_size(file), 300u);
    EXPECT_FALSE(fs::exists(Folder / "debug.log.1"));
    // This line needs 26 bytes. 300 + 26 would pass the limit, so the full file is moved to ".1"
    // first and "b" starts a new one.
    WriteNamedLog(name, "b");
    EXPECT_EQ(fs::file_size(Folder / "debug.log.1"), 300u);
    ASSERT_EQ(Lines(file).size(), 1u);
    EXPECT_EQ(Lines(file)[0].substr(kStamp), "b");
    // The next rollover replaces the older file.
    for (int i = 0; i < 3; ++i)
        WriteNamedLog(name, line);
    // The file held 26 bytes; two long lines bring it to 226 and the third would make 326. So ".1"
    // now has "b" and two long lines, and the third stands alone in the new file.
    EXPECT_EQ(Lines(Folder / "debug.log.1").size(), 3u);
    EXPECT_EQ(Lines(Folder / "debug.log.1")[0].substr(kStamp), "b");
    EXPECT_EQ(Lines(file).size(), 1u);
    // Only one older file is kept; the former ".1" is replaced, not renamed further.
    EXPECT_FALSE(fs::exists(Folder / "debug.log.1.1"));
}

TEST_F(NamedLogTest, AFileThatCannotBeWrittenLosesItsLinesSilently)
{
    // A folder where the file should be: no open succeeds.
    const fs::path blocked = Folder / "blocked.log";
    fs::create_directories(blocked);
    const std::string name = Register("", blocked, 1000);
    EXPECT_NO_THROW(WriteNamedLog(name, "lost"));
    EXPECT_TRUE(fs::is_directory(blocked));
    // A missing folder: the same.
    const std::string missing = Register("missing", Folder / "no" / "such.log", 1000);
    EXPECT_NO_THROW(WriteNamedLog(missing, "lost"));
    EXPECT_FALSE(fs::exists(Folder / "no"));
    // A log whose file goes away writes again once it can.
    const fs::path file = Folder / "back.log";
    const std::string back = Register("back", file, 1000);
    WriteNamedLog(back, "one");
    fs::remove(file);
    // The file is created anew for this line; "one" went with the removed file.
    WriteNamedLog(back, "two");
    ASSERT_EQ(Lines(file).size(), 1u);
    EXPECT_EQ(Lines(file)[0].substr(kStamp), "two");
}

TEST_F(NamedLogTest, EightThreadsOnOneLogWriteWholeLines)
{
    const fs::path file = Folder / "threads.log";
    const std::string name = Register("", file, 10000000);
    constexpr int kThreads = 8;
    constexpr int kLines = 500;
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                // Each thread repeats a letter of its own, so a line mixed from two threads cannot
                // look whole.
                const std::string line = "thread " + std::to_string(t) + " " + std::string(200, char('a' + t));
                for (int i = 0; i < kLines; ++i)
                    WriteNamedLog(name, line);
            });
    }
    const std::vector<std::string> lines = Lines(file);
    ASSERT_EQ(lines.size(), std::size_t(kThreads * kLines));
    std::vector<int> counts(kThreads);
    for (const std::string &line : lines) {
        const std::string text = line.substr(kStamp);
        // "thread " has seven characters, so the digit is at index 7. One digit is enough for
        // threads 0 to 7.
        const int t = text[7] - '0';
        // Comes before the count, since the digit of a damaged line could index outside the
        // vector.
        ASSERT_EQ(text, "thread " + std::to_string(t) + " " + std::string(200, char('a' + t)));
        ++counts[t];
    }
    EXPECT_EQ(counts, std::vector<int>(kThreads, kLines));
}

} // namespace
