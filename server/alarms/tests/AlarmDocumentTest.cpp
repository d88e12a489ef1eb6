/*
 * Checks how alarm events become JSON and how TAlarmDocumentPublisher sends them. The AlarmElement
 * tests call EventToJson on events built in memory; the AlarmDocument tests run on the
 * EngineOperations fixture, store events where needed, and read back what reached its message bus.
 * Several checks compare raw text instead of parsed JSON, because parsing would hide number
 * spelling and spaces.
 */
#include "server/alarms/uAlarmDocument.h"

#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroExceptions.h"
#include "model/events/uCvEvChainVoltage.h"
#include "model/events/uCvEvent.h"
#include "model/events/uInputAlarm.h"
#include "server/engine/tests/EngineOperations.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

// Marks the bus messages that carry an alarm document. Pushed skips messages without it and cuts
// it off the others, so that what remains parses as JSON.
const std::string Push = "MLEVENT_PUSH_CLIENT_INIT:";

// A comma as the process's decimal separator while it lives.
class TCommaDecimals {
public:
    // With nullptr setlocale only reports the current locale. The name is copied into a string
    // because the next setlocale call may overwrite the buffer it points to.
    TCommaDecimals() : FOld(std::setlocale(LC_NUMERIC, nullptr))
    {
        // When the locale is not installed setlocale returns null and changes nothing, so FActive
        // stays false and the test can tell that it would prove nothing.
        FActive = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }
    ~TCommaDecimals() { std::setlocale(LC_NUMERIC, FOld.c_str()); }
    TCommaDecimals(const TCommaDecimals &) = delete;
    TCommaDecimals &operator=(const TCommaDecimals &) = delete;

    bool Active() const { return FActive; }

private:
    std::string FOld;
    bool FActive = false;
};

// Builds an event in memory with defaults the tests rely on: R3300ID 5, event type 6, monitor type
// 1 and both limits -1000000. `fill` runs after them and may override any of them, and before
// EndUpdate.
template <typename TEvent = TCvEvent>
std::unique_ptr<TEvent> NewEvent(const std::function<void(TEvent &)> &fill = {})
{
    auto event = TEvent::Create();
    event->SetR3300ID(5);
    event->SetEventTypeID(6);
    event->SetMonitorType(1);
    event->SetReadingLimitLow(-1000000);
    event->SetReadingLimitHigh(-1000000);
    if (fill)
        fill(*event);
    event->EndUpdate();
    return event;
}

class AlarmDocument : public EngineOperations {
protected:
    std::vector<std::string> Pushed() const
    {
        std::vector<std::string> documents;
        for (const std::string &message : FBus.Messages())
            if (message.starts_with(Push))
                documents.push_back(message.substr(Push.size()));
        return documents;
    }

    // Stores an event with one state entry and answers its key, which the full-state test finds
    // again as position 2 of the element. The state time is fixed, so runs do not depend on the
    // clock.
    int StoredEvent(const std::string &mode, int monitorType)
    {
        return Stored<TCvEvent>([&](TCvEvent &event) {
            event.SetR3300ID(5);
            event.SetMonitorType(monitorType);
            event.AppendState(mode, EncodeDateTime(2024, 3, 5, 10, 0, 0, 0));
        });
    }

    TAlarmDocumentPublisher FPublisher;
};

} // namespace

TEST(AlarmElement, HoldsTheEventsFieldsInTheirPlaces)
{
    const auto event = NewEvent<TCvEvChainVoltage>([](TCvEvChainVoltage &e) {
        e.SetEventID(4711);
        e.SetEventSource(2);
        e.SetStringNumber(3);
        e.SetMonoblockNumber(17);
        e.SetCurrentEventStateMode("P  ");
        e.SetEventTime(TDateTime(45678.5));
        e.SetSeverity(2);
        e.SetEventGroup(7);
        e.SetStringState(4);
        e.SetReadingState(-2);
        e.SetVeltoAlarmTypeId(4);
        e.SetValue("5\"2\\\n1");
        e.SetReadingLimitHigh(2.25);
    });
    const nlohmann::json element = nlohmann::json::parse(EventToJson(AlarmGone, *event));

    // Positions count from 0: 1 is the AlarmGone code, 2 the event id 4711, 3 the R3300ID, 9 the
    // state mode with its trailing spaces kept, 11 to 14 the four date-times and 20 the value. The
    // value and both limits are strings, the date-times bare numbers. Readers depend on position
    // alone, so a field moved or inserted shifts all that follow.
    const nlohmann::json expected = nlohmann::json::parse(R"(["TCvEvChainVoltage",1,4711,5,1,6,2,3,17,"P  ",
        "unsupported",45678.5,0,0,0,2,7,4,-2,4,"5\"2\\\n1","-1000000","2.25"])");
    // Must stop the test on a mismatch: indexing a const JSON array past its end is undefined.
    ASSERT_EQ(element.size(), 23u);
    for (std::size_t i = 0; i < 23; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(element[i], expected[i]);
        EXPECT_EQ(element[i].is_string(), expected[i].is_string());
    }
}

TEST(AlarmElement, RealsWithAPointUnderACommaLocale)
{
    TCommaDecimals comma;
    ASSERT_TRUE(comma.Active()) << "de_DE.UTF-8 is not installed";
    // Shows that the comma is really in force: under a point locale stod would stop at the comma
    // and give 0, and the checks below would pass without testing anything.
    ASSERT_EQ(std::stod("0,5"), 0.5) << "the locale does not take effect";

    const auto event = NewEvent<TCvEvent>([](TCvEvent &e) {
        e.SetEventTime(TDateTime(45678.5));
        e.SetLocalTime(TDateTime(0));
        e.SetMonitorTime(TDateTime(-1000000));
        e.SetPendingStart(TDateTime(1E-6));
        e.SetReadingLimitLow(1E-6);
        e.SetReadingLimitHigh(45678.5);
    });
    const std::string element = EventToJson(AlarmPresent, *event);
    // The four date-times in order: event, local, monitor and pending start. Whole numbers carry
    // no decimals and the small one keeps the form 1E-6, which only a text comparison can show.
    EXPECT_NE(element.find(R"("unsupported",45678.5,0,-1000000,1E-6,)"), std::string::npos) << element;
    EXPECT_TRUE(element.ends_with(R"(,"1E-6","45678.5"])")) << element;
    EXPECT_EQ(nlohmann::json::parse(element).size(), 23u);
}

TEST(AlarmElement, ADateTimeWithoutANumberRaisesAndAddsNothing)
{
    // Neither value can be written as a JSON number. One such field fails the whole element, and
    // Add must leave the publisher as it was, with no partial element to spoil the next document.
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        const auto event = NewEvent<TCvEvent>([&](TCvEvent &e) { e.SetMonitorTime(TDateTime(bad)); });
        EXPECT_THROW(EventToJson(AlarmPresent, *event), EConvertError);

        TAlarmDocumentPublisher publisher;
        EXPECT_THROW(publisher.Add(AlarmPresent, *event), EConvertError);
        EXPECT_TRUE(publisher.AlarmMessages().empty());
    }
}

TEST_F(AlarmDocument, ChangesGoOutAsOneDocumentInOrderAndThenNothing)
{
    FPublisher.DispatchAlarmMessages();
    EXPECT_TRUE(Pushed().empty()) << "an empty document was published";

    // The event is a temporary that is destroyed at the end of this statement, so the publisher
    // must have taken all it needs from it during Add.
    FPublisher.Add(AlarmPresent, *NewEvent<TCvEvChainVoltage>([](TCvEvChainVoltage &e) { e.SetEventID(11); }));
    FPublisher.Add(AlarmGone, *NewEvent<TInputAlarm>([](TInputAlarm &e) { e.SetEventID(12); }));
    FPublisher.DispatchAlarmMessages();
    // The second dispatch has nothing left to send; a publisher that kept its messages would push
    // the document twice and fail the count below.
    FPublisher.DispatchAlarmMessages();

    const std::vector<std::string> pushed = Pushed();
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_TRUE(pushed[0].starts_with(R"({"alarms":[["TCvEvChainVoltage",0,11,)")) << pushed[0];
    EXPECT_NE(pushed[0].find(R"(],["TInputAlarm",1,12,)"), std::string::npos) << pushed[0];
    EXPECT_TRUE(pushed[0].ends_with("]]}")) << pushed[0];
    EXPECT_EQ(pushed[0].find(' '), std::string::npos) << pushed[0];
    const nlohmann::json document = nlohmann::json::parse(pushed[0]);
    ASSERT_EQ(document.size(), 1u);
    ASSERT_EQ(document["alarms"].size(), 2u);
    for (const nlohmann::json &element : document["alarms"]) {
        ASSERT_EQ(element.size(), 23u);
        EXPECT_EQ(element[10], "unsupported");
        EXPECT_EQ(element[21], "-1000000");
        EXPECT_EQ(element[22], "-1000000");
    }
    EXPECT_TRUE(FPublisher.AlarmMessages().empty());
}

TEST_F(AlarmDocument, FullStateOnlyOnRequestAndOnlyWithActiveR3300Events)
{
    // Not active, or not of an R3300.
    StoredEvent("H  ", 1);
    StoredEvent("P  ", 1);
    StoredEvent("A  ", 2);

    FPublisher.RequestEventCache();
    FPublisher.CheckDispatchEventCache(FEngine);
    EXPECT_TRUE(Pushed().empty()) << "published without an active R3300 event";
    // The request is used up by the check even though nothing was published. That is why the next
    // check, now with two active events stored, still sends nothing until a new request is made.
    EXPECT_FALSE(FPublisher.ReadRequestEventCache()) << "the request outlived its step";

    const int first = StoredEvent("A  ", 1);
    const int second = StoredEvent("A  ", 1);
    FPublisher.CheckDispatchEventCache(FEngine);
    EXPECT_TRUE(Pushed().empty()) << "published without a request";

    FPublisher.RequestEventCache();
    FPublisher.CheckDispatchEventCache(FEngine);
    const std::vector<std::string> pushed = Pushed();
    ASSERT_EQ(pushed.size(), 1u);
    const nlohmann::json alarms = nlohmann::json::parse(pushed[0])["alarms"];
    ASSERT_EQ(alarms.size(), 2u);
    std::vector<int> keys;
    for (const nlohmann::json &element : alarms) {
        EXPECT_EQ(element[1], AlarmPresent);
        EXPECT_EQ(element[9], "A  ");
        keys.push_back(element[2]);
    }
    // The order of the elements is not part of what is tested, so the keys are sorted before they
    // are compared.
    std::ranges::sort(keys);
    EXPECT_EQ(keys, (std::vector<int>{first, second}));
}
