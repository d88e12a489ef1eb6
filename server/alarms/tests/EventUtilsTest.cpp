/*
 * Pins the e-mail bodies that alarm events turn into, down to the last line break. Two builders
 * make one event for each body layout, both at the same fixed time, and the tests change a field
 * or two before passing the event to CvEventToEmailFormat, which picks the layout by monitor type:
 * 1 for R3300, 2 for R3302. Beside this stand the comparison of state modes and the thread rule of
 * the definition tables, which the last test exercises with eight threads building bodies
 * together.
 */
#include "model/events/uCvEvR3302.h"
#include "model/events/uCvEvent.h"
#include "model/events/uMonitorAlarmDetail.h"
#include "model/events/uR3302AlarmDefinitions.h"
#include "model/rules/uCvEventUtils.h"
#include "server/alarms/uCvR3kEventAdaptor.h"
#include "model/rules/uR3300AlarmDefinitions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace model;
using namespace server;

namespace {

// A fixed instant, so bodies can be compared with the literal 2024-03-05 14:07:09.
const TDateTime Occurred = EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);

// A string-voltage alarm (event type 6) of string 2 as the controller
// reports it, seen by the server at Occurred.
std::unique_ptr<TCvEvent> StringVoltageAlarm()
{
    auto detail = TMonitorAlarmDetail::Create();
    detail->SetAlarmIndex(10);
    detail->SetCategory(4);
    detail->SetR3300ID(5);
    detail->SetChainNum(2);
    // The body shows these raw limits divided by 25: 1150 / 25 = 46 and 1300 / 25 = 52.
    detail->SetMinLimit(1150);
    detail->SetMaxLimit(1300);
    // Type 1 selects the R3300 layout; the same event with type 0, 3 or -1 has no body.
    detail->SetMonitorType(1);
    detail->EndUpdate();
    std::unique_ptr<TCvEvent> event = CreateEventFromDetail(*detail, {});
    // Set after the conversion, so the body shows this time whatever the detail gave the event.
    event->SetLocalTime(Occurred);
    return event;
}

// String, block and value are left unset, so a test adds just the fields it needs.
std::unique_ptr<TCvEvR3302> R3302Alarm(int definitionId, const std::string &deviceName)
{
    auto event = TCvEvR3302::Create();
    event->SetMonitorType(2);
    event->SetLocalTime(Occurred);
    event->SetAlarmDefinitionId(definitionId);
    event->SetDeviceName(deviceName);
    event->EndUpdate();
    return event;
}

} // namespace

TEST(EventUtils, StateModeComparison)
{
    struct TCase {
        std::string Mode;
        std::string Wanted;
        bool Matches;
    };
    // Case is ignored, a short text counts as padded with blanks to three characters, and what
    // follows the third is dropped: "h" equals "H  " and "HXYZ" equals "HXY", but "N " against
    // "NN" sets a blank against an N. An empty Mode matches nothing, not even an empty Wanted,
    // while three blanks do match it, so the two arguments cannot be swapped.
    const TCase cases[] = {
        {"H  ", "H  ", true}, {"h", "H  ", true},    {"H", "h", true},       {"Hxy", "HXY", true},
        {"HXYZ", "HXY", true}, {"A  ", "H  ", false}, {"", "", false},        {"", "   ", false},
        {"   ", "", true},     {"   ", "   ", true},  {"N", "N  ", true},     {"N ", "NN", false},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(MatchesEventStateMode(c.Mode, c.Wanted), c.Matches) << '"' << c.Mode << "\" \"" << c.Wanted << '"';

    auto event = TCvEvent::Create();
    event->EndUpdate();
    // N, D and S are critical, and "n" shows that case does not matter here either. An event with
    // no mode is not critical.
    for (const auto &[mode, critical] : std::vector<std::pair<std::string, bool>>{
             {"N  ", true}, {"D  ", true}, {"S  ", true}, {"n", true}, {"A  ", false}, {"H  ", false}, {"", false}}) {
        event->SetCurrentEventStateMode(mode);
        EXPECT_EQ(IsCvEventCritical(*event), critical) << mode;
    }
}

TEST(EventUtils, R3300Body)
{
    const std::unique_ptr<TCvEvent> event = StringVoltageAlarm();
    // The whole text is compared, so the order of lines and their separators are fixed: the two
    // head lines use a colon, the alarm's own lines an equals sign, and the blank line after the
    // time is a bare CR LF without a break tag.
    EXPECT_EQ(CvEventToEmailFormat(event.get(), "North"), "System: North<br/>\r\n"
                                                         "Occurred: 2024-03-05 14:07:09<br/>\r\n"
                                                         "\r\n"
                                                         "Description=String Voltage<br/>\r\n"
                                                         "High Limit=52<br/>\r\n"
                                                         "Low Limit=46<br/>\r\n"
                                                         "String State=Discharge<br/>\r\n"
                                                         "Reading State=High<br/>\r\n"
                                                         "String No=2<br/>\r\n"
                                                         "<br/><br/>");

    // A type without a row has an empty description.
    event->SetEventTypeID(12);
    // The leading line break ties the match to a complete line: the line must stay, with nothing
    // after the equals sign.
    EXPECT_NE(CvR3300EventToEmailFormat(*event, "North").find("\r\nDescription=<br/>\r\n"), std::string::npos);
}

TEST(EventUtils, R3302Body)
{
    const std::unique_ptr<TCvEvR3302> event = R3302Alarm(8, "Block 3");
    // String 2 and block 3 are set but must not show, as this class is identified by its device
    // name.
    event->SetStringNumber(2);
    event->SetMonoblockNumber(3);
    EXPECT_EQ(CvEventToEmailFormat(event.get(), "South"), "System: South<br/>\r\n"
                                                         "Occurred: 2024-03-05 14:07:09<br/>\r\n"
                                                         "\r\n"
                                                         "Description=Block Float Voltage High<br/>\r\n"
                                                         "Name: Block 3<br/>\r\n"
                                                         "<br/><br/>");
    event->SetMonoblockNumberMin(1);
    event->SetMonoblockNumberMax(4);
    event->SetValue("13.9");
    // Definition 100 has no text, which gives a fixed phrase here, where the R3300 body leaves the
    // description empty.
    event->SetAlarmDefinitionId(100);
    EXPECT_EQ(CvEventToEmailFormat(event.get(), "South"), "System: South<br/>\r\n"
                                                         "Occurred: 2024-03-05 14:07:09<br/>\r\n"
                                                         "\r\n"
                                                         "Description=Unknown Alarm Type<br/>\r\n"
                                                         "Name: Block 3<br/>\r\n"
                                                         "Block Min: 1<br/>\r\n"
                                                         "Block Max: 4<br/>\r\n"
                                                         "Value: 13.9<br/>\r\n"
                                                         "<br/><br/>");

    // Another kind of R3302 event shows its string and block.
    auto other = TCvEvent::Create();
    other->SetMonitorType(2);
    other->SetLocalTime(Occurred);
    other->SetStringNumber(2);
    other->SetMonoblockNumber(5);
    // An upper block of -1 must not produce a Block Max line.
    other->SetMonoblockNumberMax(-1);
    other->EndUpdate();
    EXPECT_EQ(CvEventToEmailFormat(other.get(), "South"), "System: South<br/>\r\n"
                                                         "Occurred: 2024-03-05 14:07:09<br/>\r\n"
                                                         "\r\n"
                                                         "Description=Unknown Alarm Type<br/>\r\n"
                                                         "String: 2<br/>\r\n"
                                                         "Block: 5<br/>\r\n"
                                                         "<br/><br/>");
}

TEST(EventUtils, OnlyControllerEventsHaveABody)
{
    EXPECT_EQ(CvEventToEmailFormat(nullptr, "North"), "");
    const std::unique_ptr<TCvEvent> event = StringVoltageAlarm();
    for (const int monitorType : {0, 3, -1}) {
        event->SetMonitorType(monitorType);
        EXPECT_EQ(CvEventToEmailFormat(event.get(), "North"), "") << monitorType;
    }
}

// Site names, device names and values come from controllers and clients:
// markup in them must arrive as text.
TEST(EventUtils, InsertedTextsAreEscaped)
{
    // The ampersand checks that each character is escaped once: if & were replaced after <, the
    // result would hold &amp;lt; in place of &lt;.
    const std::string site = "A&B <img src=x>";
    const std::string escaped = "A&amp;B &lt;img src=x&gt;";
    const std::unique_ptr<TCvEvent> r3300 = StringVoltageAlarm();
    // With position 0, rfind can match only at the start, so this is a prefix test.
    EXPECT_EQ(CvEventToEmailFormat(r3300.get(), site).rfind("System: " + escaped + "<br/>\r\n", 0), 0u);

    const std::unique_ptr<TCvEvR3302> r3302 = R3302Alarm(8, "<b>\"1\"</b>");
    r3302->SetValue("'<x>'");
    const std::string body = CvEventToEmailFormat(r3302.get(), site);
    EXPECT_EQ(body.rfind("System: " + escaped + "<br/>\r\n", 0), 0u);
    EXPECT_NE(body.find("Name: &lt;b&gt;&quot;1&quot;&lt;/b&gt;<br/>\r\n"), std::string::npos) << body;
    EXPECT_NE(body.find("Value: &#39;&lt;x&gt;&#39;<br/>\r\n"), std::string::npos) << body;
    // The body's own break tags do not contain this text, so a hit could come only from the device
    // name.
    EXPECT_EQ(body.find("<b>"), std::string::npos);
}

// A table remembers its last lookup, so no two threads share one.
TEST(EventUtils, EachThreadHasItsOwnTables)
{
    const void *r3300 = &R3300AlarmDefinitions();
    const void *r3302 = &R3302AlarmDefinitions();
    EXPECT_EQ(&R3300AlarmDefinitions(), r3300);
    EXPECT_EQ(&R3302AlarmDefinitions(), r3302);
    const void *otherR3300 = nullptr;
    const void *otherR3302 = nullptr;
    // The first thread's tables are still alive, so the new ones cannot share their addresses. The
    // other thread's tables may be gone after the join, which is why their addresses are compared
    // and never followed.
    std::thread([&] {
        otherR3300 = &R3300AlarmDefinitions();
        otherR3302 = &R3302AlarmDefinitions();
    }).join();
    EXPECT_NE(otherR3300, r3300);
    EXPECT_NE(otherR3302, r3302);
}

// Alarm threads and call threads build bodies at once.
TEST(EventUtils, BodiesOnSeveralThreadsAtOnce)
{
    std::vector<std::unique_ptr<TCvEvent>> events;
    std::vector<std::string> expected;
    const int r3300Types[] = {1, 2, 3, 6, 7, 8, 14, 15, 16, 17, 18, 19, 9, 10, 5};
    for (const int type : r3300Types) {
        std::unique_ptr<TCvEvent> event = StringVoltageAlarm();
        event->SetEventTypeID(type);
        events.push_back(std::move(event));
    }
    for (const int definition : {1, 8, 33, 77, 104, 127, 99})
        events.push_back(R3302Alarm(definition, "Block"));
    // Built on one thread before the others start, as the answers they are held to.
    for (const auto &event : events)
        expected.push_back(CvEventToEmailFormat(event.get(), "North"));

    std::atomic<int> wrong{0};
    std::vector<std::jthread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 300; ++round) {
                // There are 15 + 7 = 22 events. As 7 and 22 share no factor, each thread passes
                // through all of them in 22 rounds, and in any one round the eight threads use
                // different events: thread 0 takes 0, 7, 14, 21, 6, thread 1 takes 1, 8, 15, 0, 7.
                const std::size_t i = static_cast<std::size_t>(round * 7 + t) % events.size();
                if (CvEventToEmailFormat(events[i].get(), "North") != expected[i])
                    ++wrong;
            }
        });
    // Destroying a jthread joins it, so the count is final when it is read below.
    threads.clear();
    EXPECT_EQ(wrong.load(), 0);
}
