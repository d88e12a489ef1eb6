/*
 * Tests a counter kept as decimal text in a file: a draw adds one, writes the result back and
 * returns it, and zero reports content that cannot be counted up. Tests seed the file directly,
 * draw through the sequencer and compare both the returned number and the raw text left behind.
 */
#include "KroShare/uFileIDSequencer.h"
#include "KroShare/uKroExceptions.h"

#include <algorithm>
#include <fstream>
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>
#include <iterator>
#include <thread>
#include <vector>

using namespace kroshare;

namespace {

class FileIDSequencer : public ::testing::Test {
protected:
    std::string Content() const { return ReadWholeFile(FFile); }
    void SetContent(const std::string &text) const { WriteWholeFile(FFile, text); }

    TTempFolder FFolder;
    std::string FFile = FFolder.File("ExportID.txt");
};

TEST_F(FileIDSequencer, NewFileStartsAtOneAndFirstDrawIsTwo)
{
    TFileIDSequencer sequencer(FFile);
    // Construction alone writes the "1"; a draw adds before it returns, so 1 itself is not handed
    // out.
    EXPECT_EQ(Content(), "1");
    EXPECT_EQ(sequencer.GetNextValue(), 2);
    EXPECT_EQ(sequencer.GetNextValue(), 3);
    EXPECT_EQ(Content(), "3");
}

TEST_F(FileIDSequencer, ExistingCounterIsKept)
{
    SetContent("41");
    TFileIDSequencer sequencer(FFile);
    EXPECT_EQ(sequencer.GetNextValue(), 42);
    EXPECT_EQ(Content(), "42");
}

TEST_F(FileIDSequencer, ContentThatIsNoPositiveNumberAlwaysGivesZero)
{
    // The last text is the largest int, where adding one would overflow; "7\n" shows that even a
    // trailing line end is refused.
    for (const char *text : {"0", "abc", "", "-5", "7\n", "12x", "2147483647"}) {
        SetContent(text);
        TFileIDSequencer sequencer(FFile);
        EXPECT_EQ(sequencer.GetNextValue(), 0) << text;
        EXPECT_EQ(sequencer.GetNextValue(), 0) << text;
        EXPECT_EQ(Content(), text);
    }
}

TEST_F(FileIDSequencer, ShorterTextLeavesNoStaleDigits)
{
    // Four characters give way to two: "10" laid over "0009" without shortening the file would
    // leave "1009".
    SetContent("0009");
    TFileIDSequencer sequencer(FFile);
    EXPECT_EQ(sequencer.GetNextValue(), 10);
    EXPECT_EQ(Content(), "10");
    EXPECT_EQ(sequencer.GetNextValue(), 11);
}

// Each thread has its own object (and so its own open file), as separate
// programs drawing export numbers would; no number may come out twice.
TEST_F(FileIDSequencer, ConcurrentDrawsAreAllDistinct)
{
    constexpr int Threads = 8;
    constexpr int Draws = 50;
    std::vector<std::vector<int>> drawn(Threads);
    {
        // The jthreads join when this block ends, so drawn is complete before it is read below.
        // Each thread appends to its own element only.
        std::vector<std::jthread> threads;
        for (int t = 0; t < Threads; ++t)
            threads.emplace_back([&, t] {
                TFileIDSequencer sequencer(FFile);
                for (int i = 0; i < Draws; ++i)
                    drawn[t].push_back(sequencer.GetNextValue());
            });
    }
    std::vector<int> all;
    for (const auto &values : drawn)
        all.insert(all.end(), values.begin(), values.end());
    std::sort(all.begin(), all.end());
    // 8 * 50 = 400 draws on a new file must give exactly 2 to 401.
    std::vector<int> expected(Threads * Draws);
    for (int i = 0; i < Threads * Draws; ++i)
        expected[i] = i + 2;
    EXPECT_EQ(all, expected);
    EXPECT_EQ(Content(), std::to_string(Threads * Draws + 1));
}

TEST_F(FileIDSequencer, UnreachableFileRaises)
{
    EXPECT_THROW(TFileIDSequencer(FFolder.File("missing/ExportID.txt")), EInOutError);
    TFileIDSequencer sequencer(FFile);
    // A file removed after construction makes the draw fail instead of starting a new count.
    std::filesystem::remove(FFile);
    EXPECT_THROW(sequencer.GetNextValue(), EInOutError);
}

} // namespace
