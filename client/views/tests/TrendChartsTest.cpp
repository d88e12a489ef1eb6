// The trend page's rules that need no server: the colour of a new trace,
// the value axis, the hyperlink's values and the date preset a hyperlink's
// range selects.

#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroExceptions.h"
#include "client/views/uLongTermMemoryView.h"
#include "client/views/uTrendCharts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace kroshare;

namespace {

// Hands out the scripted channel values in order, then 0; counts the draws.
struct TScriptedDraw {
    std::vector<int> Values;
    std::size_t Next = 0;
    // Once the script is used up it hands out 0 without moving Next, so Next stops at the size of
    // Values.
    int operator()() { return Next < Values.size() ? Values[Next++] : 0; }
};

// Turns the colour into a plain list so that a failed comparison prints the channel numbers; alpha
// is left out.
std::vector<int> Rgb(const QColor &colour) { return {colour.red(), colour.green(), colour.blue()}; }

} // namespace

// A candidate takes three draws, for red, green and blue. With 251, 252, 253 it is too pale, while
// one channel at 250 is enough to pass. Against the trace 5, 100, 100 the candidate 20, 155, 115
// is refused, being 15, 55 and 15 off, but 16 off in red or 56 off in green alone makes it
// acceptable.
TEST(TrendColour, TheFirstDrawNeitherPaleNorCloseToAnExistingTraceIsTaken)
{
    const struct TCase {
        const char *Name;
        std::vector<QColor> Existing;
        std::vector<int> Draws;
        std::vector<int> Expected;
        std::size_t DrawsUsed;
    } cases[] = {
        {"an empty chart never starts near white", {}, {255, 255, 255, 251, 252, 253, 250, 255, 255},
         {250, 255, 255}, 9},
        {"close on all three channels is rejected", {QColor(5, 100, 100)}, {10, 120, 90, 30, 120, 90},
         {30, 120, 90}, 6},
        {"15 red, 55 green, 15 blue off is still close", {QColor(5, 100, 100)}, {20, 155, 115, 5, 156, 100},
         {5, 156, 100}, 6},
        {"16 off on red alone is far enough", {QColor(5, 100, 100)}, {21, 100, 100}, {21, 100, 100}, 3},
        {"close to the second trace", {QColor(200, 0, 0), QColor(0, 0, 200)}, {10, 40, 190, 10, 60, 190},
         {10, 60, 190}, 6},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TScriptedDraw draw{c.Draws};
        // std::ref keeps the count in this draw object; a copied functor would advance its own
        // Next and leave this one at 0.
        const QColor colour = PickTrendColour(c.Existing, std::ref(draw));
        EXPECT_EQ(Rgb(colour), c.Expected);
        EXPECT_EQ(draw.Next, c.DrawsUsed);
    }
}

// The search has to end even if the draws never give a usable colour, so the last candidate is
// taken although it breaks the rule.
TEST(TrendColour, WhenEveryDrawIsRejectedTheLastOfTheirTwoHundredFiftySevenIsTaken)
{
    int draws = 0;
    // White, white, …, and the 257th candidate a near-white blue.
    const QColor colour = PickTrendColour({}, [&draws] {
        ++draws;
        // Draw 771 is 257 * 3, the blue channel of the last candidate. Its 252 is still too pale
        // to be accepted, and marks the result as that candidate and not an earlier white one.
        return draws == 771 ? 252 : 255;
    });
    EXPECT_EQ(draws, 257 * 3);
    EXPECT_EQ(Rgb(colour), (std::vector<int>{255, 255, 252}));
}

// The margin is a tenth of each end's own size, not of the span: 2 to 4 gives 1.8 to 4.4, and -10
// to -2 gives -11 to -1.8. The lower end becomes 0 only when the traces are all ohmic.
TEST(TrendValueAxis, RunsTenPercentBeyondTheValuesAndFromZeroForOhmicTraces)
{
    const struct TCase {
        const char *Name;
        // Each trace is its values followed by whether it is ohmic.
        std::vector<TTrendAxisTrace> Traces;
        std::vector<double> MinLimit, MaxLimit;
        double Lower, Upper;
    } cases[] = {
        {"all ohmic from 2 to 4", {{{2, 3, 4}, true}, {{2.5, 3.5}, true}}, {}, {}, 0, 4.4},
        {"one trace not ohmic", {{{2, 3, 4}, true}, {{2.5, 3.5}, false}}, {}, {}, 1.8, 4.4},
        {"negative values", {{{-10, -6, -2}, false}}, {}, {}, -11, -1.8},
        {"an empty trace counts as 0", {{{5, 6}, false}, {{}, false}}, {}, {}, 0, 6.6},
        {"ohmic with an empty trace: 0 is not above 0", {{{2, 4}, true}, {{}, true}}, {}, {}, 0, 4.4},
        {"the limit lines widen the range", {{{13.2, 13.3}, false}}, {13.0, 13.0}, {13.6, 13.6}, 11.7, 14.96},
        {"limit lines inside the values change nothing", {{{10, 20}, false}}, {12, 12}, {18, 18}, 9, 22},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::optional<TTrendAxisRange> range = TrendValueAxis(c.Traces, c.MinLimit, c.MaxLimit);
        // Stops this test before an empty optional is dereferenced below.
        ASSERT_TRUE(range.has_value());
        EXPECT_NEAR(range->Lower, c.Lower, 1e-9);
        EXPECT_NEAR(range->Upper, c.Upper, 1e-9);
    }
}

// Limit lines alone give no range, and an empty trace counts as 0 only beside one that has points.
TEST(TrendValueAxis, WithoutAnyPointTheAxisStaysAsItWas)
{
    EXPECT_FALSE(TrendValueAxis({}, {}, {}).has_value());
    EXPECT_FALSE(TrendValueAxis({{{}, false}, {{}, true}}, {12, 12}, {14, 14}).has_value());
}

TEST(TrendLink, ReadsEveryValueByNameInAnyOrder)
{
    // The keys are out of their usual order and one has spaces around it. The dates are day counts
    // with the time as a fraction, so .25 is 06:00; quarters are exact in a double.
    const TTrendLink link = ParseTrendLink(
            "end=45300.75,level=3,monitor=12, string=2 ,monoblock=5,measurement=1,start=45270.25");
    EXPECT_EQ(link.Monitor, 12);
    EXPECT_EQ(link.String, 2);
    EXPECT_EQ(link.Monoblock, 5);
    EXPECT_EQ(link.Level, 3);
    EXPECT_EQ(link.Measurement, 1);
    EXPECT_DOUBLE_EQ(link.Start.Value, 45270.25);
    EXPECT_DOUBLE_EQ(link.End.Value, 45300.75);
}

TEST(TrendLink, AMissingOrNonNumericValueRaisesAConversionError)
{
    // Each case damages one value of this valid link, so the error can come from that value alone.
    const std::string whole = "monitor=12,string=2,monoblock=5,level=3,measurement=1,start=45270.25,end=45300.75";
    const struct TCase {
        const char *Name;
        std::string From, To;
    } cases[] = {
        {"monitor missing", "monitor=12,", ""},
        {"monitor not a number", "monitor=12", "monitor=North"},
        {"string empty", "string=2", "string="},
        {"monoblock with a decimal", "monoblock=5", "monoblock=5.5"},
        {"level missing", "level=3,", ""},
        {"measurement not a number", "measurement=1", "measurement=x1"},
        {"start missing", "start=45270.25,", ""},
        {"start not a number", "start=45270.25", "start=yesterday"},
        {"end empty", "end=45300.75", "end="},
        {"end not a number", "end=45300.75", "end=45300;75"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        std::string text = whole;
        // From must occur in the link: otherwise find gives npos and replace throws out_of_range
        // instead of the parser's error.
        text.replace(text.find(c.From), c.From.size(), c.To);
        EXPECT_THROW(ParseTrendLink(text), EConvertError) << text;
    }
}

// Presets 0 to 3 stand for 7, 30, 90 and 365 days, and -1 for none. The end must fall on the day
// of now, at whatever time, and the length counts in whole days, so 30 days and 20 hours is still
// 30.
TEST(TrendLink, AWholeDayCountEndingTodayPicksItsPreset)
{
    const TDateTime now = EncodeDateTime(2024, 12, 16, 14, 30, 15, 0);
    // One millisecond as a fraction of a day. Being 0.4 of it short of 30 days is rounded away, a
    // whole one is not.
    const double milli = 1.0 / 86400000.0;
    const struct TCase {
        const char *Name;
        // For example -14.5 / 24 - 14 / 86400 takes 14:30:14 from 14:30:15 and lands one second
        // after midnight.
        double EndOffset;   // from now, days
        double Days;        // end minus start
        int Preset;
    } cases[] = {
        {"7 days", 0, 7, 0},
        {"30 days", 0, 30, 1},
        {"90 days", 0, 90, 2},
        {"365 days", 0, 365, 3},
        {"30 days ending earlier today", -0.5, 30, 1},
        {"30 days ending just after midnight today", -14.5 / 24 - 14.0 / 86400, 30, 1},
        {"29 days", 0, 29, -1},
        {"31 days", 0, 31, -1},
        {"30 days and 20 hours", 0, 30 + 20.0 / 24, 1},
        {"a millisecond short of 30 days", 0, 30 - milli, -1},
        {"under half a millisecond short of 30 days", 0, 30 - 0.4 * milli, 1},
        {"30 days ending yesterday", -1, 30, -1},
        {"30 days ending tomorrow", 1, 30, -1},
        {"no days", 0, 0, -1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TDateTime end(now.Value + c.EndOffset);
        // Counted back from the end, not from now, so EndOffset moves the range without changing
        // its length.
        const TDateTime start(end.Value - c.Days);
        EXPECT_EQ(TrendPresetForRange(start, end, now), c.Preset);
    }
}
