/*
 * Checks how a byte stream is cut into frames that run from ":" to CR LF, with the bytes before
 * the ":" reported apart as garbage. The table tests go through Split, which appends one piece,
 * takes frames until the splitter answers Incomplete, and then appends the next. They repeat this
 * for several piece sizes, since the place where a receive happens to end must not change the
 * outcome. The last test drives one splitter by hand, because it looks at the state left between
 * calls.
 */
#include "server/controllers/r3300/uModBFrameSplitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace server;

namespace {

using TResult = TModBFrameSplitter::TResult;
constexpr std::size_t Maximum = TModBFrameSplitter::MaximumFrameSize;

// A frame whose ":" is followed by `after` bytes, its CR LF included.
std::string FrameOf(std::size_t after)
{
    // The result is one byte longer than `after`: FrameOf(17) gives ":", 15 letters and CR LF, 18
    // bytes in all. `after` must be at least 2, or the unsigned subtraction wraps round.
    return ":" + std::string(after - 2, 'A') + "\r\n";
}

// What the splitter makes of `input` fed in pieces of `piece` bytes: the
// frames it gives, each with the garbage that stood before it, and whether
// it refused the input.
struct TSplit {
    std::vector<std::string> Frames;
    std::vector<std::string> Garbage;
    bool TooLong = false;
};

TSplit Split(const std::string &input, std::size_t piece)
{
    TModBFrameSplitter splitter;
    TSplit split;
    for (std::size_t at = 0; at < input.size() && !split.TooLong; at += piece) {
        // substr shortens the last piece to what is left, so a piece larger than the input hands
        // it over whole.
        splitter.Append(std::string_view(input).substr(at, piece));
        std::string frame;
        // One piece can complete several frames, so Next is asked again until it has no more to
        // give.
        for (TResult result; (result = splitter.Next(frame)) != TResult::Incomplete;) {
            if (result == TResult::TooLong) {
                // The flag ends the outer loop as well; the break below leaves only the inner one,
                // and the rest of a refused input must not be appended.
                split.TooLong = true;
                EXPECT_TRUE(splitter.Empty()) << "a refused input is dropped";
                break;
            }
            split.Frames.push_back(frame);
            split.Garbage.push_back(splitter.Garbage());
        }
    }
    return split;
}

// The TCP transport hands over what each receive brought (a byte, a
// packet); the serial one reads blocks of up to 500 bytes.
constexpr std::size_t Pieces[] = {1, 7, 500, 100000};

} // namespace

TEST(ModbusFrameSplitter, BoundsTheFrameAndTheGarbageBeforeIt)
{
    // The limit applies separately to the bytes after the ":" and to the garbage before it:
    // Maximum bytes of garbage and a frame of 18 bytes pass together, although their sum is over
    // Maximum.
    const struct {
        const char *Name;
        std::string Input;
        bool Accepted;
    } cases[] = {
        {"longest frame", FrameOf(Maximum), true},
        {"one byte longer", FrameOf(Maximum + 1), false},
        {"no CR LF at all", ":" + std::string(Maximum, 'A'), false},
        {"longest garbage", std::string(Maximum, 'x') + FrameOf(17), true},
        {"one byte more garbage", std::string(Maximum + 1, 'x') + FrameOf(17), false},
        {"garbage that never ends", std::string(Maximum + 1, 'x'), false},
    };
    for (const auto &c : cases)
        for (const std::size_t piece : Pieces) {
            SCOPED_TRACE(std::string(c.Name) + ", pieces of " + std::to_string(piece));
            const TSplit split = Split(c.Input, piece);
            EXPECT_EQ(split.TooLong, !c.Accepted);
            if (c.Accepted) {
                ASSERT_EQ(split.Frames.size(), 1u);
                // Joined again, garbage and frame must give back the input, so no byte is lost or
                // moved at the seam between pieces.
                EXPECT_EQ(split.Garbage[0] + split.Frames[0], c.Input);
            }
        }
}

TEST(ModbusFrameSplitter, CutsFramesOutOfTheStream)
{
    const std::string first = ":F70302123467\r\n";
    const std::string second = ":F7030256780F\r\n";
    const struct {
        const char *Name;
        std::string Input;
        std::vector<std::string> Frames;
        std::vector<std::string> Garbage;
    } cases[] = {
        {"two frames in one read", first + second, {first, second}, {"", ""}},
        {"garbage then frame", "xx\r\n" + first + "y" + second, {first, second}, {"xx\r\n", "y"}},
        // Only CR LF ends a frame; a second ":" does not start one.
        {"a lone CR or LF", ":F7\r03\n02:12\r\n", {":F7\r03\n02:12\r\n"}, {""}},
        {"a frame not yet ended", first + ":F703", {first}, {""}},
    };
    for (const auto &c : cases)
        for (const std::size_t piece : Pieces) {
            SCOPED_TRACE(std::string(c.Name) + ", pieces of " + std::to_string(piece));
            const TSplit split = Split(c.Input, piece);
            EXPECT_FALSE(split.TooLong);
            EXPECT_EQ(split.Frames, c.Frames);
            EXPECT_EQ(split.Garbage, c.Garbage);
        }
}

TEST(ModbusFrameSplitter, StartsAfreshAfterARefusalOrAClear)
{
    TModBFrameSplitter splitter;
    std::string frame;
    // Exactly Maximum bytes of garbage are still held, and can be read before a frame has come.
    // The single byte added next tips the splitter into TooLong.
    splitter.Append(std::string(Maximum, 'x'));
    EXPECT_EQ(splitter.Next(frame), TResult::Incomplete);
    EXPECT_EQ(splitter.Garbage().size(), Maximum);
    splitter.Append("x");
    EXPECT_EQ(splitter.Next(frame), TResult::TooLong);
    EXPECT_TRUE(splitter.Garbage().empty());

    // No Clear comes first: the refusal itself must leave the splitter ready for a new frame.
    splitter.Append(FrameOf(20));
    EXPECT_EQ(splitter.Next(frame), TResult::Frame);
    EXPECT_EQ(frame, FrameOf(20));

    // Leaves garbage and an unfinished frame behind. If Clear kept that start, the longest frame
    // appended after it would run over the limit.
    splitter.Append("zz" + FrameOf(Maximum).substr(0, 100));
    EXPECT_EQ(splitter.Next(frame), TResult::Incomplete);
    splitter.Clear();
    EXPECT_TRUE(splitter.Empty());
    EXPECT_TRUE(splitter.Garbage().empty());
    splitter.Append(FrameOf(Maximum));
    EXPECT_EQ(splitter.Next(frame), TResult::Frame);
    EXPECT_EQ(frame, FrameOf(Maximum));
}
