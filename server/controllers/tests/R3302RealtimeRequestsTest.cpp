/*
 * Runs the R3302 string and monoblock realtime requests against a simulator and checks what they
 * make of its JSON replies. Each test queues a raw reply, executes a request over the fixture's
 * connection and compares the resulting points, summaries, errors or log lines. A measurement row
 * holds scope, type and value as strings, and a row finds its device input by scope and type
 * together. The string request reports inputs at level 2 and the monoblock request those at level
 * 3, so one reply can serve both with different results. Rows of an error channel give no point of
 * their own but turn a missing value into a coded one.
 */
#include "server/controllers/r3302/uR3302RequestMonoblockRealtime.h"
#include "server/controllers/r3302/uR3302RequestStringRealtime.h"

#include "server/controllers/tests/R3302ReadingsFixture.h"

#include <map>
#include <vector>

using namespace server;

namespace {

// Inputs of string 2: the string voltage at scope 12, and at scope 12 also a
// monoblock voltage and temperature (as a module scope of a lithium string
// carries them), the ohmic value at scope 40.
class R3302Realtime : public R3302RequestFixture {
protected:
    // The tests add further inputs under new keys. The fixture is built afresh for each test, so
    // such additions do not carry over.
    R3302Realtime()
    {
        // Input 100 is at level 2 and the four after it at level 3. Three of them share scope 12,
        // so a request that matched by scope alone would mix up voltage and temperature.
        AddInput(100, 12, 7, "3", 2, 2);
        AddInput(101, 12, 1, "1", 3, 2, 1);
        AddInput(102, 12, 3, "7", 3, 2, 1);
        AddInput(103, 40, 5, "5", 3, 2, 1);
        AddInput(104, 41, 5, "5", 3, 2, 2);
    }

    // The reply has to be in place before Execute, which fetches and parses it. The list names
    // string 2 as the one to summarise; data points still come for other strings, as input 106 of
    // string 3 shows further down. A failure in Execute passes through to the caller, so no
    // request is returned then.
    std::unique_ptr<TR3302RequestStringRealtime> StringRequest(const std::string &reply, bool summaries = true)
    {
        Reply(R3302SimPath::Realtime, reply);
        TIntegerList strings;
        strings.Add(2);
        auto request = std::make_unique<TR3302RequestStringRealtime>(*FConnection, FInputs, strings, summaries);
        request->Execute();
        return request;
    }

    // The 10 appended to the path and the 10 given to the request must agree, or the simulator
    // would have no reply set for what is asked.
    std::unique_ptr<TR3302RequestMonoblockRealtime> MonoblockRequest(const std::string &reply)
    {
        FSimulator.SetRawReply("GET", std::string(R3302SimPath::Realtime) + "/10", reply);
        auto request = std::make_unique<TR3302RequestMonoblockRealtime>(*FConnection, FInputs, 10);
        request->Execute();
        return request;
    }
};

// Values by device input.
std::map<int, double> Values(const TDataPoints &points)
{
    // Keyed by input, so two points for the same input would collapse into the later one. Tests
    // that care about duplicates check Count as well.
    std::map<int, double> values;
    for (const TDataPoint *point : points.Records())
        values[point->GetDeviceInputId()] = point->GetValue();
    return values;
}

} // namespace

// With an empty state list the point still carries a string state, 5. The summary fills in just
// the voltage that was read and leaves current and lowest monoblock voltage at NoValue.
TEST_F(R3302Realtime, AStringReadingGivesADataPointAndTheStringSummary)
{
    const auto request = StringRequest(R"({"measurements": [["12", "7", "53.4"]], "string_states": []})");
    ASSERT_EQ(request->DataPoints().Count(), 1);
    const TDataPoint &point = *request->DataPoints().GetItem(0);
    EXPECT_EQ(point.GetDeviceInputId(), 100);
    EXPECT_EQ(point.GetMeasurementType(), 3);
    EXPECT_FLOAT_EQ(point.GetValue(), 53.4f);
    EXPECT_EQ(point.GetStringState(), 5);
    EXPECT_EQ(point.GetR3300ID(), MonitorId);
    EXPECT_EQ(point.GetStringNumber(), 2);
    EXPECT_EQ(FSimulator.Requests("GET", R3302SimPath::Realtime).at(0).Target, "/api-velto-v1.0/realtime");

    ASSERT_EQ(request->Data().Count(), 1);
    const TStringRTData &summary = *request->Data().GetItem(0);
    EXPECT_EQ(summary.GetStringNum(), 2);
    EXPECT_FLOAT_EQ(summary.GetVoltage(), 53.4f);
    EXPECT_EQ(summary.GetCurrent(), NoValue);
    EXPECT_EQ(summary.GetMinMBVoltage(), NoValue);

    // The same reply without summaries gives no summary record.
    EXPECT_EQ(StringRequest(R"({"measurements": [["12", "7", "53.4"]], "string_states": []})", false)->Data().Count(),
              0);
}

TEST_F(R3302Realtime, ErrorChannelsMarkOnlyTheInputsOfTheirType)
{
    // Channel 10 belongs to type 1, channel 11 to type 3.
    const auto request = MonoblockRequest(R"({"measurements": [
        ["12", "1", "nan"], ["12", "3", null], ["12", "7", "nan"], ["12", "10", "5"], ["12", "11", "7"]]})");
    // The code is subtracted from NoValue: -1000000 - 5 = -1000005 for the voltage and -1000000 -
    // 7 = -1000007 for the temperature. Whole numbers of this size are exact in float and double,
    // so plain equality works. The row of type 7 belongs to input 100, which is at level 2 and
    // gives no point here.
    EXPECT_EQ(Values(request->Data()), (std::map<int, double>{{101, -1000005}, {102, -1000007}}));

    const auto strings = StringRequest(
        R"({"measurements": [["12", "7", "nan"], ["12", "10", "5"], ["12", "11", "5"]], "string_states": []})");
    // Channels 10 and 11 are at the same scope as the string voltage but belong to other types, so
    // its missing value stays uncoded.
    EXPECT_EQ(Values(strings->DataPoints()), (std::map<int, double>{{100, NoValue}}));
}

// An error channel without a code, or with a code of 0 or less, leaves a
// point without a value as it is: subtracting "no value" (-1000000) would
// make it 0.0, a plausible reading.
TEST_F(R3302Realtime, OnlyCodesAboveZeroMarkAPoint)
{
    // Code is raw JSON text, quotes included, which lets the table hold strings and null alike.
    struct TCase {
        const char *Code;
        double Expected;
    };
    // For "3" the result is -1000000 - 3 = -1000003. The other five, whether not a number, null,
    // negative, zero or text, leave NoValue.
    const TCase cases[] = {{R"("3")", -1000003}, {R"("nan")", NoValue}, {"null", NoValue},
                           {R"("-3")", NoValue}, {R"("0")", NoValue},   {R"("x")", NoValue}};
    AddInput(105, 50, 4, "4", 2, 2);
    for (const TCase &c : cases) {
        // Channel 10 carries the code of type 1 (a monoblock input), channel
        // 37 that of type 4 (a string input).
        const std::string measurements = std::string(R"([["12", "1", "nan"], ["50", "4", "nan"], ["12", "10", )") +
                                         c.Code + R"(], ["50", "37", )" + c.Code + "]]";
        // Both requests get the same rows. The monoblock request picks out input 101 and the
        // string request input 105, hence one point each.
        const auto blocks = MonoblockRequest(R"({"measurements": )" + measurements + "}");
        ASSERT_EQ(blocks->Data().Count(), 1);
        EXPECT_EQ(blocks->Data().GetItem(0)->GetValue(), c.Expected) << c.Code;
        const auto strings = StringRequest(R"({"string_states": [], "measurements": )" + measurements + "}");
        ASSERT_EQ(strings->DataPoints().Count(), 1);
        EXPECT_EQ(strings->DataPoints().GetItem(0)->GetValue(), c.Expected) << c.Code;
    }
    // The string request reads a code that is a JSON number as no code.
    const auto strings =
        StringRequest(R"({"string_states": [], "measurements": [["50", "4", "nan"], ["50", "37", 17]]})");
    EXPECT_EQ(strings->DataPoints().GetItem(0)->GetValue(), NoValue);
}

// The state is reported for scope 12, yet input 105 at scope 50 gets it too, because both inputs
// are of string 2. Input 106 is of string 3, for which no state was sent, and keeps 5. In the
// summary, state 4 reads as "Discharge".
TEST_F(R3302Realtime, AStringStateReachesEveryPointOfTheStringAndItsSummary)
{
    AddInput(105, 50, 4, "4", 2, 2);
    AddInput(106, 60, 7, "3", 2, 3);
    const auto request = StringRequest(R"({"measurements": [["12", "7", "53.4"], ["50", "4", "-2.5"],
        ["60", "7", "27.1"]], "string_states": [["12", "4"]]})");
    std::map<int, int> states;
    for (const TDataPoint *point : request->DataPoints().Records())
        states[point->GetDeviceInputId()] = point->GetStringState();
    EXPECT_EQ(states, (std::map<int, int>{{100, 4}, {105, 4}, {106, 5}}));
    ASSERT_EQ(request->Data().Count(), 1);
    EXPECT_EQ(request->Data().GetItem(0)->GetMode(), "Discharge");
    EXPECT_FLOAT_EQ(request->Data().GetItem(0)->GetCurrent(), -2.5f);
}

// These inputs have monoblock numbers but are at level 2, so the string request takes them in. The
// range skips the "nan" of monoblock 4. The index is the input's monoblock number and not the
// row's place in the reply: 2.20 comes in the fourth row but gives index 3.
TEST_F(R3302Realtime, TheSummaryKeepsTheRangeOfTheMonoblockReadings)
{
    AddInput(110, 31, 1, "1", 2, 2, 1);
    AddInput(111, 32, 1, "1", 2, 2, 2);
    AddInput(112, 33, 1, "1", 2, 2, 3);
    AddInput(113, 34, 1, "1", 2, 2, 4);
    const auto request = StringRequest(R"({"measurements": [["31", "1", "2.10"], ["32", "1", "2.05"],
        ["34", "1", "nan"], ["33", "1", "2.20"]], "string_states": []})");
    const TStringRTData &summary = *request->Data().GetItem(0);
    EXPECT_FLOAT_EQ(summary.GetMinMBVoltage(), 2.05f);
    EXPECT_EQ(summary.GetMinMBIndex(), 2);
    EXPECT_FLOAT_EQ(summary.GetMaxMBVoltage(), 2.20f);
    EXPECT_EQ(summary.GetMaxMBIndex(), 3);
}

// The two requests differ here. The string request takes an unquoted value as no value, while the
// monoblock request fails and names the element by its index from 0.
TEST_F(R3302Realtime, ANumberWhereAStringBelongs)
{
    EXPECT_EQ(Values(StringRequest(R"({"measurements": [["12", "7", 53.4]], "string_states": []})")->DataPoints()),
              (std::map<int, double>{{100, NoValue}}));
    EXPECT_EQ(ErrorOf([&] { MonoblockRequest(R"({"measurements": [["12", "1", 13.5]]})"); }),
              "ECvR3302RequestError: JSON element 2 is not a string");
}

// The list holds scope ids, so scope 40 marks input 103 and leaves 104 at scope 41 alone. Without
// the list, the reply is still valid and nothing is marked.
TEST_F(R3302Realtime, TheOhmicInputsBeingMeasuredAreMarked)
{
    const std::string readings = R"("measurements": [["40", "5", "5120"], ["41", "5", "5160"], ["12", "1", "13.5"]])";
    std::map<int, bool> processing;
    const auto marked = MonoblockRequest("{" + readings + R"(, "active_impedance_sh_ids": [40]})");
    for (const TDataPoint *point : marked->Data().Records())
        processing[point->GetDeviceInputId()] = point->GetIsProcessing();
    EXPECT_EQ(processing, (std::map<int, bool>{{101, false}, {103, true}, {104, false}}));

    const auto unmarked = MonoblockRequest("{" + readings + "}");
    std::vector<int> keys;
    for (const TDataPoint *point : unmarked->Data().Records()) {
        EXPECT_FALSE(point->GetIsProcessing());
        keys.push_back(point->GetDataPointID());
    }
    // Point ids count from 1 within a request. The first request has already numbered its own
    // three points, and the second starts over.
    EXPECT_EQ(keys, (std::vector<int>{1, 2, 3}));
}

TEST_F(R3302Realtime, MalformedRepliesFailAndReturnNothing)
{
    struct TCase {
        const char *Reply;
        const char *StringError;  // nullptr: the string request reads it
        const char *MonoblockError;
    };
    // A null error means that the request is not run on that reply. Several replies put a good row
    // before the bad one, to show that a failure also discards what was read before it.
    const TCase cases[] = {
        {"not json", "Invalid class typecast", "Invalid class typecast"},
        {"[]", "Invalid class typecast", "Invalid class typecast"},
        {R"({"string_states": []})", "JSON member \"measurements\" is missing", "JSON member \"measurements\" is missing"},
        {R"({"measurements": {}, "string_states": []})", "JSON member \"measurements\" is not a list",
         "JSON member \"measurements\" is not a list"},
        {R"({"measurements": [["12", "7", "1"], "12"], "string_states": []})", "JSON measurement is not a list",
         "JSON measurement is not a list"},
        {R"({"measurements": [["12", "1", "1"], ["12", "1"]], "string_states": []})", nullptr,
         "JSON element 2 is missing"},
        {R"({"measurements": [["12", "1", "1"], [12, "1", "1"]], "string_states": []})", nullptr,
         "JSON element 0 is not a string"},
        {R"({"measurements": [["12", "7", "1"]]})", "JSON member \"string_states\" is missing", nullptr},
        {R"({"measurements": [["12", "1", "1"]], "active_impedance_sh_ids": ["40"]})", nullptr,
         "JSON scope id is not a number"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Reply);
        if (c.StringError) {
            Reply(R3302SimPath::Realtime, c.Reply);
            // Built here and not through the helper, because the helper's request is lost when
            // Execute throws, and the counts have to be read after the failure.
            TR3302RequestStringRealtime request(*FConnection, FInputs, TIntegerList(), true);
            EXPECT_EQ(ErrorOf([&] { request.Execute(); }), std::string("ECvR3302RequestError: ") + c.StringError);
            EXPECT_EQ(request.DataPoints().Count(), 0);
            EXPECT_EQ(request.Data().Count(), 0);
        }
        if (c.MonoblockError) {
            FSimulator.SetRawReply("GET", std::string(R3302SimPath::Realtime) + "/10", c.Reply);
            TR3302RequestMonoblockRealtime request(*FConnection, FInputs, 10);
            EXPECT_EQ(ErrorOf([&] { request.Execute(); }), std::string("ECvR3302RequestError: ") + c.MonoblockError);
            EXPECT_EQ(request.Data().Count(), 0);
        }
    }
}

TEST_F(R3302Realtime, TheMonoblockRequestLogsWhatItReadsWhenAskedTo)
{
    // The flag has to be set before the request runs, and the connection already exists by then,
    // so the setting is read at run time.
    const TLogCapture capture;
    FSettings.Log.LogR3302RealTime = true;
    MonoblockRequest(R"({"measurements": [["12", "1", "13.5"], ["12", "10", "5"]]})");
    FSettings.Log.LogR3302RealTime = false;
    std::vector<std::string> lines;
    for (const TLogCapture::TLine &line : TLogCapture::Containing("[TR3302RequestMonoblockRealtime]:"))
        lines.push_back(line.Message);
    // The rows are gone through twice, first for data and then for error codes, and each pass logs
    // every row. That is why the plain voltage row also appears as "Add Error Code".
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "[TR3302RequestMonoblockRealtime]:Received 2 measurements",
                         "[TR3302RequestMonoblockRealtime]:Add Data: SHID:12 MTID:1 Value:13.5",
                         "[TR3302RequestMonoblockRealtime]:Add Data: SHID:12 MTID:10 Value:5",
                         "[TR3302RequestMonoblockRealtime]:Add Error Code: SHID:12 MTID:1 Value:13.5",
                         "[TR3302RequestMonoblockRealtime]:Add Error Code: SHID:12 MTID:10 Value:5",
                     }));
}
