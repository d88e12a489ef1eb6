/*
 * Checks the seeded world itself, so that a test built on it can trust its inputs, events and
 * memories. The suite seeds database and simulator once, each test then logs in a client, reads
 * through ServerCalls() and compares the answers with the keys and start times kept in Seed() and
 * the constants of the views namespace. The first three tests only read; the last changes the
 * simulator's memories and cuts its connection, which the base class's TearDown undoes. Changing a
 * count, a start time or a limit in the seed therefore means following it through the expectations
 * here.
 */
#include "client/views/tests/ViewsWorld.h"

#include "KroShare/uIntegerList.h"
#include "model/inputs/uDeviceInput.h"
#include "model/inputs/uMeasurementTypes.h"
#include "model/inputs/uSupportedMeasurementType.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDischargeSummaryHeader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;

namespace {

using namespace views;

// Keeps the list's own order, so an expectation that compares the result directly also pins the
// order in which the server answers; wrap it in SetOf where the order does not matter.
template <class TList>
std::vector<int> Keys(const TList &list)
{
    std::vector<int> keys;
    for (int i = 0; i < list.Count(); ++i)
        keys.push_back(list.GetItem(i)->GetPrimaryKey());
    return keys;
}

// Drops order and duplicates alike: a key listed twice would still compare equal.
std::set<int> SetOf(const std::vector<int> &values) { return {values.begin(), values.end()}; }

// Times count in days as doubles, so sums of day fractions are compared within half a second
// instead of exactly. That is still narrow enough to tell string 2's start from string 1's, 10
// seconds earlier.
bool Near(TDateTime a, TDateTime b) { return std::abs(a.Value - b.Value) < OneSecond / 2; }

// The seeded world, read through the server calls the Graph by Event page
// makes on the logged-in client's connection.
class ViewsWorldSeed : public ViewsWorld {
protected:
    // The input as the view holds it: read from the server.
    static TDeviceInput &Input(int key, TDeviceInputs &holder)
    {
        TDeviceInput *input = ServerCalls().GetDeviceInputByID(key, holder);
        EXPECT_NE(input, nullptr) << key;
        return *input;
    }
    // Keeps a type only if it both downloads events and can be graphed, in the server's order. The
    // tests ask with level 3 for the types of a string's blocks and with level 2 for the string
    // voltage.
    static std::vector<int> TypesWithEvents(int r3300, int string, int level)
    {
        TSupportedMeasurementTypes types;
        ServerCalls().GetSupportedMeasurementTypes(r3300, string, level, types);
        std::vector<int> found;
        for (const TSupportedMeasurementType *type : types.Records())
            if (type->GetDoesEventDownload() && type->GetIsGraphable())
                found.push_back(type->GetDeviceType());
        return found;
    }
    // The same request without the filter, to show that a type missing from TypesWithEvents was
    // filtered out and not simply absent from the seed.
    static std::vector<int> AllTypes(int r3300, int string, int level)
    {
        TSupportedMeasurementTypes types;
        ServerCalls().GetSupportedMeasurementTypes(r3300, string, level, types);
        std::vector<int> found;
        for (const TSupportedMeasurementType *type : types.Records())
            found.push_back(type->GetDeviceType());
        return found;
    }
    static std::vector<int> StringNumbers(const TDeviceInputs &inputs)
    {
        std::vector<int> numbers;
        for (const TDeviceInput *input : inputs.Records())
            numbers.push_back(input->GetMBStringNum());
        return numbers;
    }
    static void Filtered(TDeviceInputDataHeaders &headers, int input, const std::string &mode, int minimum = 0,
                         int maximum = 0)
    {
        // The window runs from a day before the oldest seeded event of North to a day after its
        // newest, the charge, so only mode and duration can leave an event out. Durations are in
        // minutes, and the default maximum of 0 does not cut off the longer events.
        ServerCalls().GetDeviceInputHeadersByFilter(input, Seed().OlderDischarge - 1.0, Seed().Charge + 1.0, mode,
                                                    minimum, maximum, headers);
    }
    static std::vector<int> FilteredKeys(int input, const std::string &mode, int minimum = 0, int maximum = 0)
    {
        TDeviceInputDataHeaders headers;
        Filtered(headers, input, mode, minimum, maximum);
        return Keys(headers);
    }
};

// The strings, types, blocks and block ranges the navigation panel lists.
TEST_F(ViewsWorldSeed, InputsTypesAndRangesAsTheNavigationListsThem)
{
    const TEventSeed &seed = Seed();
    TDeviceInputs strings;
    ServerCalls().GetDeviceInputsForR3300ByType(seed.North, 3, strings);
    EXPECT_EQ(Keys(strings), (std::vector<int>{seed.Strings[0].StringInput, seed.Strings[1].StringInput}));
    ASSERT_EQ(strings.Count(), 2);
    // The comma in this name must come through as part of the name, not as a separator.
    EXPECT_EQ(strings.GetItem(1)->GetDeviceName(), "String 2, Rack B");

    // Ohmic values have no event download: the view leaves them out.
    EXPECT_EQ(TypesWithEvents(seed.North, 1, 3), (std::vector<int>{1, 7}));
    // Type 5, the ohmic value, is listed here for string 1, so its absence above comes from the
    // event download flag.
    EXPECT_EQ(SetOf(AllTypes(seed.North, 1, 3)), (std::set<int>{1, 5, 7}));
    EXPECT_EQ(TypesWithEvents(seed.North, 2, 3), (std::vector<int>{1, 7}));
    EXPECT_EQ(TypesWithEvents(seed.North, -2, 2), (std::vector<int>{3}));

    for (const TEventSeedString &string : seed.Strings)
        for (const int type : {1, 7}) {
            TDeviceInputs blocks;
            ServerCalls().GetDeviceInputsForMBString(seed.North, string.Number, type, blocks);
            std::vector<int> numbers;
            for (const TDeviceInput *block : blocks.Records())
                numbers.push_back(block->GetMBNum());
            // Sorted first, so the server's order of blocks is not pinned; the count and both ends
            // then give 1 to 24 for string 1 and 25 to 48 for string 2.
            std::sort(numbers.begin(), numbers.end());
            ASSERT_EQ(numbers.size(), 24u) << string.Number << " " << type;
            EXPECT_EQ(numbers.front(), string.FirstBlock);
            EXPECT_EQ(numbers.back(), string.LastBlock);
        }

    TIntegerList numbers, ranges;
    ServerCalls().GetStringsAndMonoblockForSite(seed.North, numbers, ranges);
    EXPECT_EQ(Values(numbers), (std::vector<int>{1, 2}));
    // The ranges come as a flat list with two entries per string, first and last block: entries 0
    // and 1 belong to the first number, 2 and 3 to the second.
    EXPECT_EQ(Values(ranges), (std::vector<int>{1, 24, 25, 48}));

    // East: the range list names string 1, which the string list lacks.
    TIntegerList eastNumbers, eastRanges;
    ServerCalls().GetStringsAndMonoblockForSite(seed.East, eastNumbers, eastRanges);
    EXPECT_EQ(Values(eastNumbers), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Values(eastRanges), (std::vector<int>{1, 4, 5, 8, 9, 12}));
    TDeviceInputs eastStrings;
    ServerCalls().GetDeviceInputsForR3300ByType(seed.East, 3, eastStrings);
    EXPECT_EQ(StringNumbers(eastStrings), (std::vector<int>{2, 3}));

    TDeviceInputs south;
    ServerCalls().GetDeviceInputsForR3300ByType(seed.South, 3, south);
    EXPECT_EQ(Keys(south), (std::vector<int>{seed.SouthString}));
}

// The event list's headers: the discharges with their spans, the charge,
// and the minimum duration leaving the short discharge out.
TEST_F(ViewsWorldSeed, HeadersByFilterListTheEventsAndHonourTheDuration)
{
    const TEventSeed &seed = Seed();
    const TEventSeedString &first = seed.Strings[0];
    TDeviceInputDataHeaders discharges;
    Filtered(discharges, first.StringInput, HeaderModeDischarge);
    EXPECT_EQ(SetOf(Keys(discharges)), (std::set<int>{first.Discharge, first.OlderDischarge, first.ShortDischarge}));
    for (const TDeviceInputDataHeader *header : discharges.Records()) {
        // The list holds headers by their base type; only the discharge summary carries an end
        // time, so the cast also proves which kind the server built.
        const auto *summary = dynamic_cast<const TDischargeSummaryHeader *>(header);
        ASSERT_NE(summary, nullptr);
        // A difference in days times 1440 gives minutes: two hours are 0.0833 days, hence 120.
        // Rounding matters, as a result just below 120 would be truncated to 119.
        const int minutes = static_cast<int>(std::lround((summary->GetEndTime() - summary->GetStartTime()) * 1440));
        // Readings lie 60 seconds apart, so the number of readings is also the length in minutes:
        // 120 and 90, against 4 for the short discharge.
        const int expected = header->GetPrimaryKey() == first.Discharge        ? DischargeReadings
                             : header->GetPrimaryKey() == first.OlderDischarge ? OlderReadings
                                                                               : ShortMinutes;
        EXPECT_EQ(minutes, expected);
    }
    EXPECT_EQ(FilteredKeys(first.StringInput, HeaderModeCharge), (std::vector<int>{first.Charge}));
    // A minimum of 5 minutes drops the 4-minute discharge; the maximum lies far above the longest
    // event, 120 minutes, and so excludes nothing.
    EXPECT_EQ(SetOf(FilteredKeys(first.StringInput, HeaderModeDischarge, ShortMinutes + 1, 100000)),
              (std::set<int>{first.Discharge, first.OlderDischarge}));

    TDeviceInputDataHeaders second;
    Filtered(second, seed.Strings[1].StringInput, "");
    EXPECT_EQ(Keys(second), (std::vector<int>{seed.Strings[1].Discharge}));
    ASSERT_EQ(second.Count(), 1);
    EXPECT_TRUE(Near(second.GetItem(0)->GetStartDate(), seed.Discharge + StringLag * OneSecond));
}

// Block 3's discharge as a trace reads it: 120 readings from the event's
// start, one error-coded with a code the catalogue explains, and the
// header's limits and warnings; the newest discharge and charge by input.
TEST_F(ViewsWorldSeed, Block3DischargeHasItsReadingsLimitsAndErrorCode)
{
    const TEventSeed &seed = Seed();
    TDeviceInputDataHeaders headers;
    TDeviceInputDataDetails details;
    const TDeviceInputDataHeader *header = ServerCalls().GetDeviceInputDataHeaderAndDetails(
        seed.Block3, seed.Discharge, TDateTime(0.0), HeaderModeDischarge, headers, details);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetPrimaryKey(), seed.Block3Discharge);
    EXPECT_FLOAT_EQ(header->GetLowLimit(), LowLimit);
    EXPECT_FLOAT_EQ(header->GetHighLimit(), HighLimit);
    EXPECT_FLOAT_EQ(header->GetLowWarning(), LowWarning);
    EXPECT_FLOAT_EQ(header->GetHighWarning(), HighWarning);
    // Stops the test on a wrong count, since front() and the access at ErrorIndex below need the
    // readings to be there.
    ASSERT_EQ(details.Count(), DischargeReadings);
    std::vector<const TDeviceInputDataDetail *> readings;
    for (const TDeviceInputDataDetail *reading : details.Records())
        readings.push_back(reading);
    // ErrorIndex counts readings in time order, so they are sorted by time before being indexed;
    // reading 60 is the one an hour after the start.
    std::sort(readings.begin(), readings.end(),
              [](const auto *a, const auto *b) { return a->GetRecordedTime() < b->GetRecordedTime(); });
    EXPECT_TRUE(Near(readings.front()->GetRecordedTime(), seed.Discharge));
    int invalid = 0;
    for (const TDeviceInputDataDetail *reading : readings)
        invalid += MeasurementIsValid(reading->GetValue()) ? 0 : 1;
    EXPECT_EQ(invalid, 1);
    EXPECT_FLOAT_EQ(readings[ErrorIndex]->GetValue(), ErrorValue);
    // The stored value carries the code in its last digits: -1000403 yields "403", the key under
    // which the catalogue holds the description.
    const std::string code = GetErrorCode(1, readings[ErrorIndex]->GetValue());
    EXPECT_EQ(code, std::to_string(ErrorCode));
    EXPECT_EQ(TErrorCodesList().GetErrorDescription("R3300", code), "No response from sensor");

    // Block 4's trace is the shorter one.
    TDeviceInputDataHeaders shortHeaders;
    TDeviceInputDataDetails shortDetails;
    ServerCalls().GetDeviceInputDataHeaderAndDetails(seed.Strings[0].Block(4), seed.Discharge, TDateTime(0.0),
                                                     HeaderModeDischarge, shortHeaders, shortDetails);
    EXPECT_EQ(shortDetails.Count(), ShortTraceReadings);

    // Block 3 has three discharges, 2, 5 and 9 days back, so this also shows that the newest one
    // wins.
    EXPECT_TRUE(Near(ServerCalls().GetLastEventTimestamp(seed.Block3, HeaderModeDischarge), seed.Discharge));
    EXPECT_TRUE(Near(ServerCalls().GetLastEventTimestamp(seed.Block3, HeaderModeCharge), seed.Charge));
    EXPECT_TRUE(Near(ServerCalls().GetLastEventTimestamp(seed.Strings[1].Block(25), HeaderModeDischarge),
                     seed.Discharge + StringLag * OneSecond));
}

// The simulator's memories as "Real time" lists and reads them: exactly the
// recorded readings, more once the memory has grown, and a failure while
// the controller does not answer.
TEST_F(ViewsWorldSeed, RealTimeMemoriesListReadGrowAndFail)
{
    const TEventSeed &seed = Seed();
    TDeviceInputs holder;
    const TDeviceInput &string = Input(seed.Strings[0].StringInput, holder);
    const TDeviceInput &block = Input(seed.Strings[1].Block(30), holder);

    TDeviceInputDataHeaders live;
    ServerCalls().GetDeviceInputRTDataHeaders(string, live);
    // The indexes 0 to 2 used below rely on this count: two capacity memories and one recharge
    // memory.
    ASSERT_EQ(live.Count(), 3);
    std::vector<std::string> modes;
    std::vector<int> ids;
    for (const TDeviceInputDataHeader *header : live.Records()) {
        modes.push_back(header->GetMode());
        ids.push_back(header->GetDeviceInputDataHeaderID());
    }
    EXPECT_EQ(modes, (std::vector<std::string>{HeaderModeCapacityFull, HeaderModeCapacityFull, HeaderModeChargeFull}));
    // The newer capacity memory is the current one: id 0.
    EXPECT_EQ(SetOf({ids[0], ids[1]}), (std::set<int>{CapacityTrigger(1, 0), 0}));
    // The recharge memory shares id 0 with the current capacity memory, so an id identifies a
    // memory only together with its mode.
    EXPECT_EQ(ids[2], 0);
    EXPECT_TRUE(Near(live.GetItem(2)->GetStartDate(), RechargeStart()));

    TDeviceInputDataDetails recharge;
    ServerCalls().GetDeviceInputRTData(string, *live.GetItem(2), recharge);
    // The memory has 50 places of which 10 are recorded; the 40 empty ones must not come back as
    // readings.
    ASSERT_EQ(recharge.Count(), RechargeSamples);
    // The tolerance stays below the 0.05 V between neighbouring readings, so 53.95, the second
    // reading, would not pass for the first, 54.0.
    EXPECT_NEAR(recharge.GetItem(0)->GetValue(), StringVolts(0), 0.04);
    EXPECT_TRUE(Near(recharge.GetItem(1)->GetRecordedTime(), RechargeStart() + IntervalSeconds * OneSecond));

    // A block's capacity memory of string 2, the newer one.
    TDeviceInputDataHeaders blockLive;
    ServerCalls().GetDeviceInputRTDataHeaders(block, blockLive);
    const TDeviceInputDataHeader *newer = nullptr;
    for (const TDeviceInputDataHeader *header : blockLive.Records())
        if (header->GetMode() == HeaderModeCapacityFull && header->GetDeviceInputDataHeaderID() == 0)
            newer = header;
    ASSERT_NE(newer, nullptr);
    TDeviceInputDataDetails capacity;
    ServerCalls().GetDeviceInputRTData(block, *newer, capacity);
    ASSERT_EQ(capacity.Count(), CapacitySamples);
    // The newer memory is seeded with an offset of -0.5, of which a block gets a quarter: 13.23 -
    // 0.125 = 13.105. The older memory's 13.23 and the next reading, 0.012 lower, both fall
    // outside the tolerance.
    EXPECT_NEAR(capacity.GetItem(0)->GetValue(), BlockVolts(30, 0) - 0.125, 0.002);

    // Start and interval stay the same, so the header listed before the growth still serves to
    // read the memory, as for a page that refreshes a trace already shown.
    SetRechargeMemory(1, 25);
    TDeviceInputDataDetails grown;
    ServerCalls().GetDeviceInputRTData(string, *live.GetItem(2), grown);
    EXPECT_EQ(grown.Count(), 25);

    StopSimulator();
    TDeviceInputDataDetails failed;
    EXPECT_ANY_THROW(ServerCalls().GetDeviceInputRTData(string, *live.GetItem(2), failed));
    // Must come before the next read: it lifts the script that closes connections and spends the
    // request that fails on the closed one.
    RestartSimulator();
    TDeviceInputDataDetails again;
    ServerCalls().GetDeviceInputRTData(string, *live.GetItem(2), again);
    // Clearing the scripts leaves the memories alone, so the grown 25 readings are expected here
    // and not the 10 of the seed.
    EXPECT_EQ(again.Count(), 25);
}

} // namespace
