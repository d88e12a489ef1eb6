/*
 * Runs the requests for digital input states, their configuration, active alarms and the forced
 * ohmic measurement against a simulated controller. A test may replace the simulator's reply
 * first; it then builds a request on the shared connection, calls Execute() and reads the
 * request's own container. Without a replacement the fixture's document is answered. A malformed
 * reply must end in an ECvR3302RequestError and leave the container empty, even when earlier
 * entries in the reply were good.
 */
#include "server/controllers/r3302/uR3302RequestDigitalInputs.h"
#include "server/controllers/r3302/uR3302RequestDigitalInputsConfiguration.h"
#include "server/controllers/r3302/uR3302RequestEvents.h"
#include "server/controllers/r3302/uR3302RequestForceImpedance.h"

#include "model/rules/uMeasurementCodeConv.h"
#include "server/controllers/tests/R3302ReadingsFixture.h"

#include <vector>

using namespace model;
using namespace server;

namespace {

using R3302InputRequests = R3302RequestFixture;
using R3302AlarmRequest = R3302RequestFixture;

// Holds plain values with a member-wise comparison, so one EXPECT_EQ on two vectors checks the
// number of states and their order as well as their values.
struct TState {
    int Index;
    bool AlarmState;
    bool InputState;
    bool operator==(const TState &) const = default;
};

std::vector<TState> States(const TInputStates &states)
{
    // Copying out of the records makes the result independent of the request that owns them.
    std::vector<TState> read;
    for (const TInputState *state : states.Records())
        read.push_back({state->GetInputStateID(), state->GetAlarmState(), state->GetInputState()});
    return read;
}

// Wraps the members into a document with one active alarm and no "trp_status". For example, "min":
// 10.5 becomes {"active_alarms": [{"min": 10.5}]}.
std::string Alarm(const std::string &members)
{
    return R"({"active_alarms": [{)" + members + "}]}";
}

} // namespace

TEST_F(R3302InputRequests, StatesOfTheDigitalInputs)
{
    TR3302RequestDigitalInputs fixture(*FConnection);
    fixture.Execute();
    // "is_open" "false": the input is closed.
    EXPECT_EQ(States(fixture.InputStates()), (std::vector<TState>{{1, false, true}, {2, true, false}}));

    struct TCase {
        const char *IsOpen;
        bool InputState;
    };
    // Only the text false, in whatever mix of case is tried here, makes the input state true.
    // Other texts, even an empty one, count as open and give false. IsOpen contains the JSON
    // quotes, so it is pasted into the reply as it stands.
    for (const TCase c : {TCase{R"("FALSE")", true}, TCase{R"("False")", true}, TCase{R"("true")", false},
                          TCase{R"("no")", false}, TCase{R"("")", false}}) {
        Reply(R3302SimPath::DigitalInputStates,
              std::string(R"({"states": [{"index": 3, "is_alarm": false, "sh_id": 1, "is_open": )") + c.IsOpen + "}]}");
        TR3302RequestDigitalInputs request(*FConnection);
        request.Execute();
        EXPECT_EQ(States(request.InputStates()), (std::vector<TState>{{3, false, c.InputState}})) << c.IsOpen;
    }
    // A missing or null "states" means no inputs and is not an error. The configuration request is
    // stricter: there a missing or null list fails.
    for (const char *reply : {"{}", R"({"states": null})"}) {
        Reply(R3302SimPath::DigitalInputStates, reply);
        TR3302RequestDigitalInputs request(*FConnection);
        request.Execute();
        EXPECT_EQ(request.InputStates().Count(), 0) << reply;
    }
}

TEST_F(R3302InputRequests, ConfigurationOfTheDigitalInputs)
{
    TR3302RequestDigitalInputsConfiguration request(*FConnection);
    request.Execute();
    // A fatal assertion is used because GetItem(1) below needs a second entry.
    ASSERT_EQ(request.InputConfigurations().Count(), 2);
    const TInputConfiguration &second = *request.InputConfigurations().GetItem(1);
    EXPECT_EQ(second.GetInputConfigurationID(), 2);
    EXPECT_EQ(second.GetInputIndex(), 2);
    EXPECT_TRUE(second.GetAlarmEnabled());
    EXPECT_EQ(second.GetDescription(), "Hydrogen detector");
}

TEST_F(R3302InputRequests, MalformedRepliesFailAndReturnNothing)
{
    // These are the members of valid entries. Some cases put one in front of a faulty entry, so
    // the empty container checked below shows that the good first entry is dropped too.
    const std::string state = R"("index": 1, "is_alarm": false, "is_open": "false", "sh_id": 1)";
    const std::string configuration =
        R"("alarm_when_closed": false, "description": "Door", "index": 1, "is_enabled": true, "sh_id": 1)";
    struct TCase {
        const char *Path;
        std::string Reply;
        const char *Error;
    };
    // A member of the wrong type is reported differently from a missing one: a boolean "is_open"
    // is "not a string", while an absent "sh_id" is "missing". Text that is not JSON at all ends
    // as a failed typecast in the state request.
    const TCase cases[] = {
        {R3302SimPath::DigitalInputStates, "not json", "Invalid class typecast"},
        {R3302SimPath::DigitalInputStates, R"({"states": {}})", "JSON member \"states\" is not a list"},
        {R3302SimPath::DigitalInputStates, R"({"states": [{)" + state + R"(}, {"index": 2, "is_alarm": true, "is_open": false, "sh_id": 1}]})",
         "JSON member \"is_open\" is not a string"},
        {R3302SimPath::DigitalInputStates, R"({"states": [{"index": 2, "is_alarm": true, "is_open": "true"}]})",
         "JSON member \"sh_id\" is missing"},
        {R3302SimPath::DigitalInputStates, R"({"states": [{"index": 2, "is_alarm": "true", "is_open": "true", "sh_id": 1}]})",
         "JSON member \"is_alarm\" is not a boolean"},
        {R3302SimPath::DigitalInputConfiguration, "{}", "JSON member \"configurations\" is missing"},
        {R3302SimPath::DigitalInputConfiguration, R"({"configurations": null})",
         "JSON member \"configurations\" is not a list"},
        {R3302SimPath::DigitalInputConfiguration,
         R"({"configurations": [{)" + configuration + R"(}, {"description": "Door", "index": 2, "is_enabled": true, "sh_id": 1}]})",
         "JSON member \"alarm_when_closed\" is missing"},
        {R3302SimPath::DigitalInputConfiguration,
         R"({"configurations": [{"alarm_when_closed": false, "description": 5, "index": 1, "is_enabled": true, "sh_id": 1}]})",
         "JSON member \"description\" is not a string"},
    };
    // ErrorOf returns the exception's class name, a colon and the message. The table holds only
    // the message, and the shared prefix is added at each comparison.
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Reply);
        Reply(c.Path, c.Reply);
        if (c.Path == R3302SimPath::DigitalInputStates) {
            TR3302RequestDigitalInputs request(*FConnection);
            EXPECT_EQ(ErrorOf([&] { request.Execute(); }), std::string("ECvR3302RequestError: ") + c.Error);
            EXPECT_EQ(request.InputStates().Count(), 0);
        } else {
            TR3302RequestDigitalInputsConfiguration request(*FConnection);
            EXPECT_EQ(ErrorOf([&] { request.Execute(); }), std::string("ECvR3302RequestError: ") + c.Error);
            EXPECT_EQ(request.InputConfigurations().Count(), 0);
        }
    }
}

TEST_F(R3302AlarmRequest, EachAlarmCarriesTheControllerAndItsThermalRunawayDetails)
{
    TR3302RequestEvents request(*FConnection);
    request.Execute();
    ASSERT_EQ(request.Data().Count(), 2);
    const TR3302EventDetail &first = *request.Data().GetItem(0);
    EXPECT_EQ(first.GetR3302ID(), MonitorId);
    EXPECT_EQ(first.GetAlarmDefinitionId(), 12);
    EXPECT_EQ(first.GetScopeHierarchyId(), 12);
    EXPECT_EQ(first.GetTimestamp(), UnixToDelphiTimestamp(1700000000));
    // The local time is 3600 seconds ahead of the timestamp, so mixing up the two fields would
    // show as a difference of one hour.
    EXPECT_EQ(first.GetLocalTimestamp(), UnixToDelphiTimestamp(1700003600));
    EXPECT_FLOAT_EQ(first.GetMinValue(), 10.21f);
    EXPECT_FLOAT_EQ(first.GetMaxValue(), 14.40f);
    EXPECT_FLOAT_EQ(first.GetRange1(), 10.50f);
    EXPECT_FLOAT_EQ(first.GetRange2(), 14.40f);
    EXPECT_FALSE(first.GetTRPAvailable());
    // The time of receipt is not fixed by the reply, so the test only requires that it was set.
    EXPECT_GT(first.GetReceivedTimestamp().Value, 0);

    // Definition 98 on string scope 20; "warning_started_at" is null.
    const TR3302EventDetail &second = *request.Data().GetItem(1);
    EXPECT_EQ(second.GetR3302ID(), MonitorId);
    EXPECT_EQ(second.GetMinValue(), NoValue);
    EXPECT_TRUE(second.GetTRPAvailable());
    EXPECT_EQ(second.GetTRPControllerTime(), UnixToDelphiTimestamp(1700000600));
    // Each optional time has its own flag. A null member clears the flag, so the flag has to be
    // read before the time itself.
    EXPECT_TRUE(second.GetTRPHasSignalStartAt());
    EXPECT_EQ(second.GetTRPSignalStartAt(), UnixToDelphiTimestamp(1700000450));
    EXPECT_FALSE(second.GetTRPHasWarningStartedAt());
}

TEST_F(R3302AlarmRequest, MembersLeftOutTakeTheirDefaults)
{
    // A min of 10.5 stands beside a null max, yet both values are expected as NoValue below.
    Reply(R3302SimPath::Alarms, Alarm(R"("min": 10.5, "max": null)"));
    TR3302RequestEvents request(*FConnection);
    request.Execute();
    const TR3302EventDetail &detail = *request.Data().GetItem(0);
    // Ids left out become 0, while measured values and ranges become NoValue, which keeps them
    // apart from a real reading of 0.
    EXPECT_EQ(detail.GetAlarmDefinitionId(), 0);
    EXPECT_EQ(detail.GetScopeHierarchyId(), 0);
    // Unix second 0: 1 January 1970.
    EXPECT_EQ(detail.GetTimestamp().Value, 25569);
    // The value counts days from 30 December 1899. The local timestamp gets the same default as
    // the other one, with no offset added.
    EXPECT_EQ(detail.GetLocalTimestamp().Value, 25569);
    EXPECT_EQ(detail.GetMinValue(), NoValue);
    EXPECT_EQ(detail.GetMaxValue(), NoValue);
    EXPECT_EQ(detail.GetRange1(), NoValue);
}

TEST_F(R3302AlarmRequest, OnlyTheThermalRunawayAlarmsTakeTheStringsStatus)
{
    // String 20 appears twice with different optional members: a signal start in the first entry
    // and a warning in the last. If the two were merged, both flags would be set, and the checks
    // below would fail.
    const std::string status = R"("trp_status": [
        {"string_sh_id": 20, "controller_time": 100, "signal_start_at": 90},
        {"string_sh_id": 21, "controller_time": 300},
        {"string_sh_id": 20, "controller_time": 200, "warning_started_at": 150}])";
    struct TCase {
        int Definition;
        int Scope;
        bool Available;
    };
    // Definitions 94, 95, 96 and 98 take the status, while 97 lies among them and does not. The
    // last case has a matching definition, but scope 22 has no status entry, so both the
    // definition and the scope must fit.
    for (const TCase c : {TCase{94, 20, true}, TCase{95, 20, true}, TCase{96, 20, true}, TCase{98, 20, true},
                          TCase{97, 20, false}, TCase{12, 20, false}, TCase{98, 22, false}}) {
        Reply(R3302SimPath::Alarms, R"({"active_alarms": [{"alarm_definition_id": )" + std::to_string(c.Definition) +
                                        R"(, "scope_hierarchy_id": )" + std::to_string(c.Scope) + "}], " + status + "}");
        TR3302RequestEvents request(*FConnection);
        request.Execute();
        const TR3302EventDetail &detail = *request.Data().GetItem(0);
        EXPECT_EQ(detail.GetTRPAvailable(), c.Available) << c.Definition << " at " << c.Scope;
        // Without a status there are no thermal runaway times to compare.
        if (!c.Available)
            continue;
        // The last entry of the string wins: no signal start there.
        EXPECT_EQ(detail.GetTRPControllerTime(), UnixToDelphiTimestamp(200));
        EXPECT_FALSE(detail.GetTRPHasSignalStartAt());
        EXPECT_TRUE(detail.GetTRPHasWarningStartedAt());
        EXPECT_EQ(detail.GetTRPWarningStartedAt(), UnixToDelphiTimestamp(150));
    }
    // A reply with no "trp_status" at all is valid: the alarm is still read, only without details.
    Reply(R3302SimPath::Alarms, Alarm(R"("alarm_definition_id": 98, "scope_hierarchy_id": 20)"));
    TR3302RequestEvents withoutStatus(*FConnection);
    withoutStatus.Execute();
    EXPECT_FALSE(withoutStatus.Data().GetItem(0)->GetTRPAvailable());
}

TEST_F(R3302AlarmRequest, MalformedRepliesFailAndReturnNothing)
{
    struct TCase {
        std::string Reply;
        const char *Error;
    };
    // Wrong shapes inside the document share one message, whether the list is missing, an alarm is
    // a number or the status is not a list of objects. Only a document that is itself a list fails
    // earlier, as a typecast. The fourth case has a valid alarm before the bad one, and that alarm
    // must not be kept either.
    const TCase cases[] = {
        {"{}", "[Request][Alarms]Bad JSON Data"},
        {"not json", "[Request][Alarms]Bad JSON Data"},
        {R"({"active_alarms": {}})", "[Request][Alarms]Bad JSON Data"},
        {R"({"active_alarms": [{"alarm_definition_id": 1}, 5]})", "[Request][Alarms]Bad JSON Data"},
        {R"({"active_alarms": [{"alarm_definition_id": 98}], "trp_status": 5})", "[Request][Alarms]Bad JSON Data"},
        {R"({"active_alarms": [{"alarm_definition_id": 98}], "trp_status": [7]})", "[Request][Alarms]Bad JSON Data"},
        {"[]", "Invalid class typecast"},
    };
    for (const TCase &c : cases) {
        Reply(R3302SimPath::Alarms, c.Reply);
        TR3302RequestEvents request(*FConnection);
        EXPECT_EQ(ErrorOf([&] { request.Execute(); }), std::string("ECvR3302RequestError: ") + c.Error) << c.Reply;
        EXPECT_EQ(request.Data().Count(), 0) << c.Reply;
    }
    // A transport failure keeps its own message.
    FSimulator.SetListening(TR3302Listener::Http, false);
    // The listener is closed first, so that once the open connection is dropped a reconnect finds
    // no one to answer.
    FSimulator.Disconnect();
    TR3302RequestEvents request(*FConnection);
    // The transport error's name follows the request error's, in place of the "Bad JSON Data"
    // text, so the two kinds of failure can be told apart.
    EXPECT_EQ(ErrorOf([&] { request.Execute(); }), "ECvR3302RequestError: ECvR3302TransportError");
}

TEST_F(R3302AlarmRequest, TheOhmicMeasurementIsAskedForOneScope)
{
    TR3302RequestForceImpedance request(*FConnection);
    // The scope has to be set before Execute(), which puts it into the body as "sh_id".
    request.SetSHID(31);
    request.Execute();
    const std::vector<TR3302SimRequest> sent = FSimulator.Requests("POST", R3302SimPath::OhmicForce);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Target, "/api-velto-v1.0/ohmic/force");
    // The body is compared as text, so key order and spacing count. "do_baseline" goes out as
    // false although the test does not set it.
    EXPECT_EQ(sent[0].Body, R"({"do_baseline":false,"sh_id":31})");
    // Whatever the controller answers is dropped.
    FSimulator.SetRawReply("POST", R3302SimPath::OhmicForce, "not json");
    // The same request object is executed a second time, so it must be reusable.
    EXPECT_EQ(ErrorOf([&] { request.Execute(); }), "no error");
}
