#include "KroShare/uIntegerList.h"
#include "model/events/uR3302EventDetail.h"
#include "model/inputs/uDeviceInput.h"
#include "model/inputs/uInputConfiguration.h"
#include "model/inputs/uInputState.h"
#include "model/measurements/uDataPoint.h"
#include "model/measurements/uR3302DownloadSummaryInfo.h"
#include "model/measurements/uR3302TriggeredMemoryInfo.h"
#include "model/measurements/uStringRTData.h"
#include "model/topology/uR3300MBString.h"
#include "model/topology/uStringDetail.h"
#include "server/controllers/r3302/uR3302ConnectionMgr.h"
#include "server/controllers/r3302/uR3302Procedures.h"
#include "server/state/uCommStatMgr.h"

#include "server/controllers/tests/R3302ControllerFixture.h"
#include "server/controllers/tests/R3302Documents.h"
#include "testing/uR3302Simulator.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

using json = nlohmann::json;

namespace {

constexpr const char *SiteName = "Procedures Site";

// One record of the list's class, keyed `key`: what a caller's list held
// before the call.
template <typename TList>
void Seed(TList &list, int key)
{
    auto *record = list.Add();
    record->SetPrimaryKey(key);
    record->EndUpdate();
}

template <typename TList>
std::vector<int> Keys(const TList &list)
{
    std::vector<int> keys;
    for (const auto *record : list.Records())
        keys.push_back(record->GetPrimaryKey());
    return keys;
}

} // namespace

// The simulated R3302 and its inputs as the procedures read them.
class R3302Procedures : public R3302Controller {
protected:
    R3302Procedures() : R3302Controller(SiteName) {}

    // The controller's inputs as its configuration gives them.
    TDeviceInputs &Inputs()
    {
        if (FInputs.IsEmpty()) {
            TR3302Identity identity;
            TR3302Procedures::GetConfiguration(Services(), FR3302, &FInputs, nullptr, nullptr, identity);
            FSimulator.ClearRequests();
        }
        return FInputs;
    }

    // One operation of the facade on the controller, with what its caller
    // holds before the call and how to tell whether that changed.
    struct TOperation {
        const char *Name;
        const char *Method;
        const char *Path;
        std::function<void()> Call;
        // The caller's values as text, to compare before and after.
        std::function<std::string()> Held;
    };

    // Every operation that takes the pooled connection, each with lists and
    // values that hold a record or a text beforehand.
    std::vector<TOperation> PoolOperations()
    {
        const int id = FR3302;
        auto strings = std::make_shared<TIntegerList>();
        strings->Add(1);
        strings->Add(2);
        auto points = std::make_shared<TDataPoints>();
        Seed(*points, 901);
        auto summaries = std::make_shared<TStringRTDatas>();
        Seed(*summaries, 902);
        auto stringList = std::make_shared<TR3300MBStringList>();
        Seed(*stringList, 903);
        auto details = std::make_shared<TStringDetails>();
        Seed(*details, 904);
        auto identity = std::make_shared<TR3302Identity>(TR3302Identity{"before", "", "", "", "", true});
        auto numbers = std::make_shared<TIntegerList>();
        numbers->Add(905);
        auto lines = std::make_shared<std::vector<std::string>>(1, "before");
        auto names = std::make_shared<std::pair<std::string, std::string>>("site before", "facility before");
        auto states = std::make_shared<TInputStates>();
        Seed(*states, 906);
        auto configurations = std::make_shared<TInputConfigurations>();
        Seed(*configurations, 907);
        auto events = std::make_shared<TR3302EventDetails>();
        Seed(*events, 908);
        auto triggered = std::make_shared<TR3302TriggeredMemoryInfoes>();
        Seed(*triggered, 909);
        auto summaryInfos = std::make_shared<TR3302DownloadSummaryInfoes>();
        Seed(*summaryInfos, 910);
        auto updated = std::make_shared<TIntegerList>();
        auto version = std::make_shared<int>(-7);
        TDeviceInputs &inputs = Inputs();
        const auto keys = [](const auto &list) {
            return [list] {
                std::string text;
                for (int key : Keys(*list))
                    text += std::to_string(key) + ",";
                return text;
            };
        };
        const auto limitsState = [&inputs, updated] {
            std::string text = std::to_string(updated->Count()) + ":";
            for (const TDeviceInput *input : inputs.Records())
                text += std::to_string(input->GetVersion()) + "/" + std::to_string(input->GetIdleLimitLow()) + ",";
            return text;
        };
        return {
            {"GetRealTimeDataPointsForStrings", "GET", R3302SimPath::Realtime,
             [=, &inputs] {
                 TR3302Procedures::GetRealTimeDataPointsForStrings(Services(), id, *strings, inputs, *points);
             },
             keys(points)},
            {"GetRealTimeForStrings", "GET", R3302SimPath::Realtime,
             [=, &inputs] { TR3302Procedures::GetRealTimeForStrings(Services(), id, *strings, inputs, *summaries); },
             keys(summaries)},
            {"GetRealTimeForMonoblocks", "GET", "/api-velto-v1.0/realtime/10",
             [=, &inputs] { TR3302Procedures::GetRealTimeForMonoblocks(Services(), id, 10, inputs, *points); },
             keys(points)},
            {"GetLimitsVersion", "GET", R3302SimPath::LimitsVersion,
             [=] { *version = TR3302Procedures::GetLimitsVersion(Services(), id); },
             [=] { return std::to_string(*version); }},
            {"GetLimits", "GET", R3302SimPath::Limits,
             [=, &inputs] { TR3302Procedures::GetLimits(Services(), id, inputs, *updated, -2); }, limitsState},
            {"GetConfiguration", "GET", R3302SimPath::Configuration,
             [=] {
                 TR3302Procedures::GetConfiguration(Services(), id, nullptr, stringList.get(), details.get(),
                                                    *identity);
             },
             [=] { return keys(stringList)() + keys(details)() + identity->Sitename; }},
            {"GetStringNumbers", "GET", R3302SimPath::Configuration,
             [=] { TR3302Procedures::GetStringNumbers(Services(), id, *numbers); },
             [=] { return numbers->GetCommaDelimited(); }},
            {"GetVersionInfo", "GET", R3302SimPath::Configuration,
             [=] { TR3302Procedures::GetVersionInfo(Services(), id, *lines); },
             [=] { return std::to_string(lines->size()); }},
            {"GetSitename", "GET", R3302SimPath::SiteNames,
             [=] { TR3302Procedures::GetSitename(Services(), id, names->first, names->second); },
             [=] { return names->first + "|" + names->second; }},
            {"GetInputStates", "GET", R3302SimPath::DigitalInputStates,
             [=] { TR3302Procedures::GetInputStates(Services(), id, *states); }, keys(states)},
            {"GetInputConfigurations", "GET", R3302SimPath::DigitalInputConfiguration,
             [=] { TR3302Procedures::GetInputConfigurations(Services(), id, *configurations); }, keys(configurations)},
            {"GetEvents", "GET", R3302SimPath::Alarms, [=] { TR3302Procedures::GetEvents(Services(), id, *events); },
             keys(events)},
            {"ForceImpedance", "POST", R3302SimPath::OhmicForce,
             [=] { TR3302Procedures::ForceImpedance(Services(), id, 31); }, [] { return std::string(); }},
            {"GetTriggeredIds", "GET", R3302SimPath::TriggeredList,
             [=] { TR3302Procedures::GetTriggeredIds(Services(), id, *triggered); }, keys(triggered)},
            {"GetSummaryTimestamps", "GET", R3302SimPath::ContinuousList,
             [=] { TR3302Procedures::GetSummaryTimestamps(Services(), id, *summaryInfos); }, keys(summaryInfos)},
        };
    }

    TDeviceInputs FInputs;
};

TEST_F(R3302Procedures, EachOperationAsksOnceAndReplacesWhatTheCallerHeld)
{
    for (const TOperation &operation : PoolOperations()) {
        SCOPED_TRACE(operation.Name);
        FSimulator.ClearRequests();
        const std::string before = operation.Held();
        EXPECT_EQ(ErrorOf(operation.Call), "no error");
        const std::vector<TR3302SimRequest> requests = FSimulator.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].Method, operation.Method);
        EXPECT_EQ(FSimulator.Requests(operation.Method, operation.Path).size(), 1u);
        if (std::string(operation.Name) != "ForceImpedance") {
            EXPECT_NE(operation.Held(), before);
        }
    }
}

TEST_F(R3302Procedures, ResultsArriveInTheCallersLists)
{
    TIntegerList strings;
    strings.Add(1);
    TDataPoints points;
    TR3302Procedures::GetRealTimeDataPointsForStrings(Services(), FR3302, strings, Inputs(), points);
    // The string and system inputs of both strings: the string numbers do
    // not restrict the points.
    EXPECT_EQ(points.Count(), 7);

    TStringRTDatas summaries;
    TR3302Procedures::GetRealTimeForStrings(Services(), FR3302, strings, Inputs(), summaries);
    ASSERT_EQ(summaries.Count(), 1);
    EXPECT_EQ(summaries.GetItem(0)->GetStringNum(), 1);
    EXPECT_FLOAT_EQ(summaries.GetItem(0)->GetVoltage(), 54.12f);

    TDataPoints blocks;
    TR3302Procedures::GetRealTimeForMonoblocks(Services(), FR3302, 10, Inputs(), blocks);
    EXPECT_EQ(blocks.Count(), 16);

    EXPECT_EQ(TR3302Procedures::GetLimitsVersion(Services(), FR3302), 7);

    TR3302EventDetails events;
    TR3302Procedures::GetEvents(Services(), FR3302, events);
    ASSERT_EQ(events.Count(), 2);
    EXPECT_EQ(events.GetItem(0)->GetR3302ID(), FR3302);

    TR3302TriggeredMemoryInfoes triggered;
    TR3302Procedures::GetTriggeredIds(Services(), FR3302, triggered);
    EXPECT_EQ(triggered.Count(), 2);
    TR3302DownloadSummaryInfoes summaryInfos;
    TR3302Procedures::GetSummaryTimestamps(Services(), FR3302, summaryInfos);
    EXPECT_EQ(summaryInfos.Count(), 3);

    std::string site;
    std::string facility;
    TR3302Procedures::GetSitename(Services(), FR3302, site, facility);
    EXPECT_EQ(site, "North Substation");
    EXPECT_EQ(facility, "Grid Site 4");
}

TEST_F(R3302Procedures, ConfigurationOperations)
{
    FSimulator.SetRawReply("GET", R3302SimPath::Configuration, R3302Documents::Text("configuration.json"));

    // The versions come trimmed: " 2.4.1 " and "B ".
    std::vector<std::string> lines{"kept"};
    TR3302Procedures::GetVersionInfo(Services(), FR3302, lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"kept", "2.4.1", "B", "0"}));

    TIntegerList numbers;
    TR3302Procedures::GetStringNumbers(Services(), FR3302, numbers);
    TR3302Procedures::GetStringNumbers(Services(), FR3302, numbers);
    EXPECT_EQ(Values(numbers), (std::vector<int>{1, 2, 3, 1, 2, 3}));

    TDeviceInputs inputs;
    TR3300MBStringList strings;
    TStringDetails details;
    TR3302Identity identity;
    TR3302Procedures::GetConfiguration(Services(), FR3302, &inputs, &strings, &details, identity);
    EXPECT_EQ(inputs.Count(), 15);
    EXPECT_EQ(strings.Count(), 3);
    EXPECT_EQ(details.Count(), 3);
    EXPECT_EQ(inputs.GetItem(0)->GetR3300ID(), FR3302);
    EXPECT_EQ(identity.Sitename, "North_Hall_1");
    EXPECT_EQ(identity.SoftwareVersion, "2.4.1");
    EXPECT_EQ(identity.HardwareVersion, "B");
    EXPECT_EQ(identity.Timezone, "Europe/London");
    EXPECT_EQ(identity.SerialNumber, "SN-0042");
    EXPECT_TRUE(identity.SupportsAlarmWS);
}

TEST_F(R3302Procedures, OperationsOnAGivenConnection)
{
    FSimulator.SetRawReply("GET", R3302SimPath::Configuration, R3302Documents::Text("configuration.json"));
    const std::unique_ptr<TConnectionInfoSocket> settings = TConnectionInfoSocket::Create();
    settings->SetHost(FSimulator.Address());
    settings->SetPort(FSimulator.Port(TR3302Listener::Http));
    settings->EndUpdate();
    // A connection of no stored controller, as a check of settings under
    // test makes: the pool and the registry are not asked.
    TR3302Connection connection(Services(), 0, *settings, TR3302LinkSettings{});

    TR3302Identity identity;
    TR3302Procedures::GetConfigurationUsingConnection(connection, nullptr, nullptr, nullptr, identity);
    EXPECT_EQ(identity.Sitename, "North_Hall_1");
    EXPECT_EQ(identity.SoftwareVersion, "2.4.1");
    EXPECT_TRUE(identity.SupportsAlarmWS);

    std::string site;
    std::string facility;
    TR3302Procedures::GetSitenameUsingConnection(connection, site, facility);
    EXPECT_EQ(site, "North Substation");

    TR3302TriggeredMemoryInfoes triggered;
    TR3302Procedures::GetTriggerIdsUsingConnection(connection, triggered);
    EXPECT_EQ(triggered.Count(), 2);
    EXPECT_EQ(FSimulator.Requests().size(), 3u);
}

TEST_F(R3302Procedures, ForceImpedanceAsksForAMeasurementWithoutBaseline)
{
    TR3302Procedures::ForceImpedance(Services(), FR3302, 31);
    const std::vector<TR3302SimRequest> posts = FSimulator.Requests("POST", R3302SimPath::OhmicForce);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(json::parse(posts[0].Body), (json{{"do_baseline", false}, {"sh_id", 31}}));
}

TEST_F(R3302Procedures, MalformedRepliesLeaveTheCallersValuesAsTheyWere)
{
    std::vector<TOperation> operations = PoolOperations();
    std::weak_ptr<TR3302Connection> pooled = Services().R3302Pool().GetConnection(FR3302);
    // Every endpoint answers text that is no JSON.
    FSimulator.Fault({.Count = -1, .Body = std::string("<html>maintenance</html>"), .ContentType = "text/html"});
    for (const TOperation &operation : operations) {
        // The reply of an ohmic measurement is not read.
        if (std::string(operation.Name) == "ForceImpedance")
            continue;
        SCOPED_TRACE(operation.Name);
        const std::string before = operation.Held();
        EXPECT_EQ(ErrorOf(operation.Call).rfind("ECvR3302RequestError: ", 0), 0u);
        EXPECT_EQ(operation.Held(), before);
    }
    // Nothing of the procedures holds the connection any more.
    Services().R3302Pool().EndConnection(FR3302);
    EXPECT_TRUE(pooled.expired());
}

TEST_F(R3302Procedures, DisabledCommunicationSendsNothing)
{
    std::vector<TOperation> operations = PoolOperations();
    Change<TConnectionInfoSocket>(FLink, [](TConnectionInfoSocket &info) { info.SetEnabled(false); });
    Announce("IMLEVENT_CIUPDATED", FLink);
    ASSERT_TRUE(WaitFor([&] { return !Registry().IsCommsEnabled(FR3302); }));
    FSimulator.ClearRequests();
    FSimulator.ClearConnections();
    for (const TOperation &operation : operations) {
        SCOPED_TRACE(operation.Name);
        const std::string before = operation.Held();
        EXPECT_EQ(ErrorOf(operation.Call),
                  std::string("ER3302ConnectionNotAvailable: Connection Not Available for:") + SiteName);
        EXPECT_EQ(operation.Held(), before);
    }
    EXPECT_TRUE(FSimulator.Requests().empty());
    EXPECT_EQ(FSimulator.Connections(TR3302Listener::Http), 0);
}
