/*
 * Sends alarm documents over the client message bus and checks what the alarm cache then holds,
 * publishes and logs. Small builders make one JSON element and wrap elements into a document; the
 * tests send it, then read the cache through its query methods. Bus messages and error lines are
 * caught by recorders that live for one case or test. The last fixture sends no document itself:
 * it sets an alarm in the simulator and waits until the record reaches the cache through the
 * server. The cache is a singleton, so both fixtures close it after each test.
 */
#include "client/shell/uClientAlarmManager.h"

#include "KroShare/uCVLocalMessage.h"
#include "client/testkit/LoggedInClient.h"
#include "model/events/uCvEvR3302.h"
#include "model/inputs/uMeasurementBasics.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "server/calls/tests/R3300HandlerFixture.h"
#include "server/engine/tests/BusRecorder.h"
#include "testing/uLogCapture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

using json = nlohmann::json;

constexpr const char *Push = "MLEVENT_PUSH_CLIENT_INIT";

// One element as the server's alarm manager writes it; R3302 elements carry
// the seven positions of their class.
json Element(int action, int key, bool r3302 = false, int alarmType = 7)
{
    // Positions count from 0, and tests overwrite them by index: 2 is the key, 11 the event time,
    // 19 the alarm type, 20 the value and 21 the low limit. The base has 23 positions, 0 to 22.
    // The value and limits travel as text, the times as numbers.
    json element = json::array({r3302 ? "TCvEvR3302" : "TCvEvent", action, key, 12, r3302 ? 2 : 1, 1013, 3, 1, 4,
                                "A  ", "unsupported", 46000.25, 46000.5, 46000.75, 0.0, 2, 1, 3, 1, alarmType,
                                "13.5", "12.25", "14.75"});
    // Appended as positions 23 to 29, so a complete R3302 element has 30 positions and its first
    // Boolean is at 25. The expected error texts below depend on this numbering.
    if (r3302)
        for (const json &value : json::array({501, 601, true, true, 46001.0, false, 0.0}))
            element.push_back(value);
    return element;
}

std::string Document(const std::vector<json> &elements)
{
    // The inner braces hold a string and a value, which nlohmann reads as one member, so the
    // result is an object such as {"alarms":[...]}. No elements gives {"alarms":[]}.
    return json{{"alarms", elements}}.dump();
}

bool IsCacheMessage(const std::string &name)
{
    // With a start position of 0, rfind can match only at the beginning, which makes this a prefix
    // test. It keeps the pushed documents themselves out of the recorded messages.
    return name.rfind("CLEVENT_CLIENT_ALARMS_", 0) == 0;
}

// Keeps the list's order and duplicates, so comparing the result also checks the order a query
// returns. The cast requires every item to be a TCvEvent or a class derived from it.
std::vector<int> Keys(const TCvEvents &events)
{
    std::vector<int> keys;
    for (const auto &item : events)
        keys.push_back(static_cast<const TCvEvent &>(*item).GetEventID());
    return keys;
}

} // namespace

// The cache after a real login: documents are sent on the client bus as
// the notification receiver puts the server's pushes there.
class ClientAlarmManager : public R3300HandlerCalls {
protected:
    void SetUp() override { FManager = &TClientAlarmManager::Singleton(); }
    // Without this, records would carry over to the next test, and a check such as the exact four
    // keys from GetAllEvents would fail.
    void TearDown() override { TClientAlarmManager::CloseSingleton(); }

    TClientAlarmManager &Manager() const { return *FManager; }
    std::vector<int> Cached() const
    {
        TCvEvents events;
        Manager().GetAllEvents(events);
        return Keys(events);
    }

    // As a member it is constructed before SetUp and destroyed after TearDown, so the manager is
    // both taken and closed while the client exists.
    TLoggedInClient Client{World(), World().Admin()};

private:
    TClientAlarmManager *FManager = nullptr;
};

TEST_F(ClientAlarmManager, EveryDocumentAppliesAndPublishesAsItsCaseSays)
{
    // Present and Absent are checked against the cache after the last document and need not list
    // every record, since records of earlier cases are still there.
    struct TCase {
        const char *Name;
        std::vector<std::string> Before; // applied first, their messages not checked
        std::vector<std::string> Documents;
        std::vector<std::string> Messages;
        std::vector<int> Present;
        std::vector<int> Absent;
        const char *Logged; // the error line's text, or none
    };
    // Text in place of an integer makes this element unreadable, although its digits would form a
    // valid key.
    json keyAsText = Element(0, 809);
    keyAsText[2] = "809";
    // The two good elements come first on purpose: they stay applied when the third fails, but
    // their keys are not published until a later document completes. That is why the case expects
    // one message with 801,802,803.
    const std::string bad = Document({Element(0, 801), Element(0, 802), keyAsText});
    // Past the bound on elements: refused before the first is applied.
    std::string tooMany = "{\"alarms\":[" + Element(0, 971).dump();
    // One real element plus MaxDocumentElements zeros is one more than the bound; the expected
    // text names 200001, so the bound is 200000. Key 971 must stay absent, which shows that the
    // count is checked before anything is applied.
    for (std::size_t k = 0; k < TClientAlarmCache::MaxDocumentElements; ++k)
        tooMany += ",0";
    tooMany += "]}";
    // All cases run against one cache, so each uses keys of its own. Order matters too: the case
    // with key 901 leaves a raised key unpublished, and the cases after it send no complete
    // document. One added behind them would have to expect 901 in its raised message as well. In
    // the logged texts elements count from 1 and positions from 0.
    const TCase cases[] = {
        {"an empty array", {}, {Document({})}, {}, {}, {}, nullptr},
        {"a new key", {}, {Document({Element(0, 101)})}, {"CLEVENT_CLIENT_ALARMS_RAISED:101"}, {101}, {}, nullptr},
        {"a cached key raised again",
         {Document({Element(0, 201)})},
         {Document({Element(0, 201)})},
         {"CLEVENT_CLIENT_ALARMS_CHANGED:201"},
         {201},
         {},
         nullptr},
        {"raised and lowered in one document",
         {},
         {Document({Element(0, 301), Element(1, 301)})},
         {"CLEVENT_CLIENT_ALARMS_RAISED:301", "CLEVENT_CLIENT_ALARMS_LOWERED:301"},
         {},
         {301},
         nullptr},
        {"a new key raised twice",
         {},
         {Document({Element(0, 401), Element(0, 401)})},
         {"CLEVENT_CLIENT_ALARMS_RAISED:401", "CLEVENT_CLIENT_ALARMS_CHANGED:401"},
         {401},
         {},
         nullptr},
        {"every list, in the published order",
         {Document({Element(0, 501), Element(0, 502), Element(0, 503)})},
         {Document({Element(0, 503), Element(2, 502), Element(1, 501), Element(0, 504, true)})},
         {"CLEVENT_CLIENT_ALARMS_RAISED:504", "CLEVENT_CLIENT_ALARMS_LOWERED:501",
          "CLEVENT_CLIENT_ALARMS_ORPHANED:502", "CLEVENT_CLIENT_ALARMS_CHANGED:503"},
         {503, 504},
         {501, 502},
         nullptr},
        {"uncached keys lowered and orphaned, an unknown action",
         {},
         {Document({Element(1, 601), Element(2, 602), Element(7, 603)})},
         {},
         {},
         {601, 602, 603},
         nullptr},
        {"a failure at the third element, then a complete document",
         {},
         {bad, Document({Element(0, 803)})},
         {"CLEVENT_CLIENT_ALARMS_RAISED:801,802,803"},
         {801, 802, 803},
         {},
         "Alarm document dropped at element 3 of 3: position 2 is not an integer"},
        {"text that is not JSON", {}, {"{\"alarms\":[[\"TCvEvent\""}, {}, {}, {}, "Alarm document dropped: not JSON"},
        {"no alarms member", {}, {R"({"alarm":[]})"}, {}, {}, {}, "Alarm document dropped: no \"alarms\" array"},
        {"an element with too few positions",
         {},
         {Document({Element(0, 901), json::array({"TCvEvR3302", 0, 902})})},
         {},
         {901},
         {902},
         "Alarm document dropped at element 2 of 2: element has 3 positions"},
        {"an R3302 element without its own positions",
         {},
         {Document({[] {
             // Dropping the last of 30 positions leaves 29, enough for the base class but not for
             // the class named at position 0.
             json element = Element(0, 951, true);
             element.erase(element.size() - 1);
             return element;
         }()})},
         {},
         {},
         {951},
         "Alarm document dropped at element 1 of 1: element has 29 positions"},
        {"a Boolean of the wrong kind",
         {},
         {Document({[] {
             json element = Element(0, 961, true);
             // The integer 1 is not accepted as true; the JSON kind must match.
             element[25] = 1;
             return element;
         }()})},
         {},
         {},
         {961},
         "Alarm document dropped at element 1 of 1: position 25 is not a Boolean"},
        {"more elements than the bound", {}, {tooMany}, {}, {}, {971}, "Alarm document dropped: 200001 elements exceed"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        for (const std::string &document : c.Before)
            TCVLocalMessage::SendMessage(Push, document);
        // Taken after the preparing documents, so the comparison below covers only the documents
        // under test. The recorders start after them for the same reason.
        const std::vector<int> before = Cached();
        TLogCapture log;
        TBusRecorder bus(IsCacheMessage);
        for (const std::string &document : c.Documents)
            TCVLocalMessage::SendMessage(Push, document);
        // Checked straight after sending, with no wait: the cache handles a document and publishes
        // its messages before SendMessage returns.
        EXPECT_EQ(bus.Messages(), c.Messages);
        const std::vector<int> after = Cached();
        for (int key : c.Present) {
            EXPECT_NE(std::find(after.begin(), after.end(), key), after.end()) << key;
        }
        for (int key : c.Absent) {
            EXPECT_EQ(std::find(after.begin(), after.end(), key), after.end()) << key;
        }
        // A case that names no keys and no messages must leave the cache exactly as it was, order
        // included. This covers the empty array, the text that is not JSON and the object without
        // an alarms member.
        if (c.Present.empty() && c.Absent.empty() && c.Messages.empty()) {
            EXPECT_EQ(after, before);
        }
        const auto errors = TLogCapture::Containing("Alarm document dropped");
        if (c.Logged) {
            // Must be fatal, because errors[0] is read next. It ends the whole test, so later
            // cases do not run.
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].Message.find(c.Logged), std::string::npos) << errors[0].Message;
            EXPECT_EQ(errors[0].Level, kltError);
        } else {
            EXPECT_TRUE(errors.empty());
        }
    }
}

TEST_F(ClientAlarmManager, AListenerOfTheRaisedKeysNoLongerFindsALoweredOne)
{
    // Starts with a key no document uses, so a listener that was never called can be told from one
    // that found nothing.
    std::vector<int> found{-1};
    TCVLocalMessage listener;
    listener.SetOnMessage([&](TCVLocalMessage &, const std::string &, const std::string &keys) {
        TIntegerList list;
        list.SetCommaDelimited(keys);
        TCvEvents events;
        Manager().GetEvents(list, events);
        found = Keys(events);
    });
    listener.Messages().Add("CLEVENT_CLIENT_ALARMS_RAISED");
    // Key 1101 is raised and lowered in the same document. Messages go out only after all elements
    // are applied, so a query from inside the raised handler finds 1102 alone.
    TCVLocalMessage::SendMessage(Push, Document({Element(0, 1101), Element(0, 1102), Element(1, 1101)}));
    EXPECT_EQ(found, std::vector<int>{1102});
}

TEST_F(ClientAlarmManager, QueriesHandOutCopiesOfTheirClass)
{
    // The four records cross class with alarm type, so the runaway query has to test both: 1203
    // has the type but not the class, 1204 the class but not the type.
    TCVLocalMessage::SendMessage(
        Push, Document({Element(0, 1201), Element(0, 1202, true, ThermalRunawayAlarmTypeId),
                        Element(0, 1203, false, ThermalRunawayAlarmTypeId), Element(0, 1204, true)}));

    TCvEvents all;
    // Puts a blank event in the list; the exact comparison below would show it if GetAllEvents
    // appended instead.
    all.Add()->EndUpdate(); // cleared first
    Manager().GetAllEvents(all);
    ASSERT_EQ(Keys(all), (std::vector<int>{1201, 1202, 1203, 1204}));
    EXPECT_EQ(all.GetItem(0)->ClassName(), "TCvEvent");
    EXPECT_EQ(all.GetItem(1)->ClassName(), "TCvEvR3302");
    const auto &r3302 = static_cast<const TCvEvR3302 &>(*all.GetItem(1));
    EXPECT_EQ(r3302.GetAlarmDefinitionId(), 501);
    EXPECT_EQ(r3302.GetScopeHierarchyId(), 601);
    EXPECT_TRUE(r3302.GetTRPAvailable());
    EXPECT_TRUE(r3302.GetTRPHasWarningStartedAt());
    EXPECT_EQ(r3302.GetTRPWarningStartedAt().Value, 46001.0);
    EXPECT_FALSE(r3302.GetTRPHasSignalStartAt());
    EXPECT_EQ(r3302.GetEventTime().Value, 46000.25);
    EXPECT_EQ(r3302.GetReadingLimitLow(), 12.25);
    EXPECT_EQ(r3302.GetValue(), "13.5");

    // A changed copy leaves the cached record as it was.
    static_cast<TCvEvent *>(all.GetItem(0))->SetSeverity(99);
    TCvEvents again;
    TIntegerList keys;
    // Asked out of order and with the unknown key 7. The result follows the order of the request,
    // skips 7 and stands behind the blank event, whose key is 0.
    keys.SetCommaDelimited("1204,7,1201");
    again.Add()->EndUpdate(); // not cleared
    Manager().GetEvents(keys, again);
    ASSERT_EQ(Keys(again), (std::vector<int>{0, 1204, 1201}));
    EXPECT_EQ(static_cast<const TCvEvent *>(again.GetItem(2))->GetSeverity(), 2);
    EXPECT_NE(again.GetItem(2), all.GetItem(0));

    TCvEvents runaway;
    Manager().GetThermalRunawayEvents(runaway);
    EXPECT_EQ(Keys(runaway), std::vector<int>{1202}) << "only R3302 records of type 41";

    std::unique_ptr<TCvEvent> event;
    Manager().GetEvent(1202, event);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->ClassName(), "TCvEvent") << "the R3302 fields are not carried";
    EXPECT_EQ(event->GetEventID(), 1202);
    EXPECT_EQ(event->GetVeltoAlarmTypeId(), ThermalRunawayAlarmTypeId);
    // Remembers the address, so the next call can be shown to leave the same object in place,
    // neither reset nor replaced.
    TCvEvent *const kept = event.get();
    Manager().GetEvent(1299, event);
    EXPECT_EQ(event.get(), kept) << "an unknown key leaves the reference";
}

// Unlike a bad key or Boolean, an unreadable time or limit does not drop the document: the record
// is stored and the field gets NoMeasurementValue. Checking that with EXPECT_EQ works only because
// the constant equals itself, which a NaN would not.
TEST_F(ClientAlarmManager, UnreadableDateTimesAndLimitsBecomeNoValue)
{
    struct TCase {
        json Time;
        json Limit;
        double Expected;
    };
    // Each row puts the same kind of bad input in both fields, as a JSON value for the time and as
    // text for the limit. 1e9 is finite and still refused; the last row shows that an ordinary
    // number passes unchanged.
    const TCase cases[] = {
        {"null", "nan", NoMeasurementValue}, {"nan", "inf", NoMeasurementValue}, {nullptr, "-inf", NoMeasurementValue},
        {1e9, "1e9", NoMeasurementValue},    {"x", "x", NoMeasurementValue},     {46000.5, "46000.5", 46000.5},
    };
    int key = 1300;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Time.dump());
        // Raises the key first, so the rows use 1301 to 1306 and no row can read the record of
        // another.
        json element = Element(0, ++key);
        element[11] = c.Time;
        element[21] = c.Limit;
        TCVLocalMessage::SendMessage(Push, Document({element}));
        std::unique_ptr<TCvEvent> event;
        Manager().GetEvent(key, event);
        ASSERT_TRUE(event);
        EXPECT_EQ(event->GetEventTime().Value, c.Expected);
        EXPECT_EQ(event->GetReadingLimitLow(), c.Expected);
    }
}

// With the server's alarm manager running: the cache's request for the
// server's alarms is answered by a push of the simulator's active alarm.
class ClientAlarmManagerPush : public R3300HandlerCalls {
protected:
    // Hides the base's static function of the same name, so it has to call it itself; the world
    // must exist before the simulator can be set. The alarm detail in slot 3 is filled before
    // alarm 3 is made active.
    static void SetUpTestSuite()
    {
        R3300HandlerCalls::SetUpTestSuite({{"AUTO CLEAR", "ENABLED", "Yes"}}, {});
        World().R3300Simulator().SetAlarmDetail(
            TR3300HandlerWorld::R3300Slave, 3,
            TR3300Simulator::TAlarmDetailSlot{
                .Category = 1, .Location = 2, .String = 1, .Time = "2026-11-30 08:15:00", .MBNum1 = 4, .MBNum2 = 4});
        World().R3300Simulator().SetActiveAlarms(TR3300HandlerWorld::R3300Slave, {3});
    }
    void TearDown() override { TClientAlarmManager::CloseSingleton(); }

    TLoggedInClient Client{World(), World().Admin()};
};

TEST_F(ClientAlarmManagerPush, TheSimulatorsAlarmArrivesByTheServersPush)
{
    // Recording starts before the manager is taken, so a raised message that follows at once is
    // not missed.
    TBusRecorder bus([](const std::string &name) { return name == "CLEVENT_CLIENT_ALARMS_RAISED"; });
    TClientAlarmManager &manager = TClientAlarmManager::Singleton();
    // The push arrives through the running server, so the test polls until a record with this
    // R3300's ID is cached or the limit passes. Each poll fills a fresh list.
    ASSERT_TRUE(Client.RunUntil(
        [&] {
            TCvEvents events;
            manager.GetAllEvents(events);
            for (const auto &item : events) {
                if (static_cast<const TCvEvent &>(*item).GetR3300ID() == World().R3300())
                    return true;
            }
            return false;
        },
        TR3300HandlerWorld::Limit));
    TCvEvents events;
    manager.GetAllEvents(events);
    // Points into the list above, which owns the copies, so that list must stay alive and
    // unchanged while the pointer is used.
    const TCvEvent *event = nullptr;
    for (const auto &item : events) {
        if (static_cast<const TCvEvent &>(*item).GetR3300ID() == World().R3300())
            event = static_cast<const TCvEvent *>(item.get());
    }
    ASSERT_TRUE(event);
    EXPECT_EQ(event->GetMonitorType(), 1);
    EXPECT_EQ(event->GetCurrentEventStateMode(), "A  ");
    EXPECT_EQ(event->GetStringNumber(), 1);
    // The world's R3302 may push alarms of its own in the same documents.
    TIntegerList raised;
    // Gathers the keys of all raised messages, taking the part after the colon:
    // "CLEVENT_CLIENT_ALARMS_RAISED:5,6" adds 5 and 6. The test asks only that the key is among
    // them, not which message carried it.
    for (const std::string &message : bus.Messages())
        raised.SetCommaDelimited(raised.GetCommaDelimited() + "," + message.substr(message.find(':') + 1));
    EXPECT_GE(raised.IndexOf(event->GetEventID()), 0) << "published as raised";
}
