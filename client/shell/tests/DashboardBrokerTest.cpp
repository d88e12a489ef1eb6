/*
 * Checks how TDashboardBroker turns status entries into per-system states and into the counts of
 * the dashboard header. The tests register systems in a new broker, fill a TSiteStatuses list
 * through the helpers, pass it to UpdateDatas and read the outcome through GetStatus or
 * CalculateStatistics. Registration has to come first, because entries for an unknown system do
 * not create one. Expected times are exact: an entry's own time comes back as the last change,
 * while the last update is the clock's time when the entry was applied.
 */
#include "client/shell/uDashboardBroker.h"

#include "KroShare/uKroClock.h"
#include "model/sites/uCvR3300.h"
#include "testing/uFakeClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;

namespace {

// One status entry as the server's status cache sends it, its key packed as
// the server packs it (controller and kind in 16 and 8 bits), so that
// controllers 65,536 apart share keys.
struct TEntry {
    int R3300ID;
    // Selects the field the entry reaches: 1 is the connection (GetSystemStatus), 2 a string, 3
    // the system alarm (GetAlarmStatus) and 4 maintenance. The tests use 0 and 5 as kinds that
    // must have no effect.
    int AlarmType;
    // Names a string for kind 2 only; the connection, system alarm and maintenance entries here
    // carry 0.
    int StringNumber;
    std::string Status;
    // The default lets cases that don't look at times leave it out.
    double LastUpdate = 45000.0;
};

int PackedKey(const TEntry &entry)
{
    // Controller 1, kind 2, string 3 gives 65536 + 512 + 3 = 66051, and controller 65,537 gives
    // the same because its low 16 bits are also 1. The arithmetic is unsigned so that an id of
    // 32,768 or more wraps into a negative int without signed overflow. A string number above 255
    // would run into the bits of the kind.
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(entry.R3300ID)) * 65536u +
                            static_cast<std::uint32_t>(entry.AlarmType) * 256u +
                            static_cast<std::uint16_t>(entry.StringNumber));
}

void Fill(TSiteStatuses &list, const std::vector<TEntry> &entries)
{
    for (const TEntry &entry : entries) {
        TSiteStatus *status = list.Add();
        // Lives for one pass of the loop, so each entry's update closes after its last setter and
        // before the next entry is added.
        TItemUpdate bracket(*status, false);
        status->SetSiteStatusID(PackedKey(entry));
        status->SetR3300ID(entry.R3300ID);
        status->SetAlarmType(entry.AlarmType);
        status->SetStringNumber(entry.StringNumber);
        status->SetStatus(entry.Status);
        status->SetLastUpdate(TDateTime(entry.LastUpdate));
    }
}

std::unique_ptr<TCvR3300> Controller(int key, const std::string &name)
{
    std::unique_ptr<TCvR3300> r3300 = TCvR3300::Create();
    r3300->SetR3300ID(key);
    r3300->SetSiteName(name);
    // Create is followed by EndUpdate once the fields are set, as for the status objects below; a
    // new record needs this before it is handed on.
    r3300->EndUpdate();
    return r3300;
}

TIntegerList Numbers(const std::vector<int> &numbers)
{
    TIntegerList list;
    for (const int n : numbers)
        list.Add(n);
    return list;
}

void Register(TDashboardBroker &broker, int key, const std::vector<int> &strings)
{
    // The controller and the number list are temporaries that die at the end of this statement, so
    // the broker can only work from its own copies of the key, name and numbers.
    broker.RegisterR3300(*Controller(key, "System " + std::to_string(key)), Numbers(strings));
}

// The system's string statuses by string number; empty when not registered.
std::map<int, std::string> Strings(const TDashboardBroker &broker, int key)
{
    std::map<int, std::string> strings;
    const std::unique_ptr<TDashboardStatus> status = TDashboardStatus::Create();
    status->EndUpdate();
    if (broker.GetStatus(key, *status))
        for (const TDashboardStringStatus *string : status->GetStringStatuses().Records())
            strings[string->GetStringNumber()] = string->GetStringStatus();
    return strings;
}

std::unique_ptr<TDashboardStatus> Status(const TDashboardBroker &broker, int key)
{
    std::unique_ptr<TDashboardStatus> status = TDashboardStatus::Create();
    status->EndUpdate();
    // An EXPECT rather than an ASSERT, since gtest's ASSERT macros can't be used in a function
    // that returns a value. For an unregistered key the test fails but goes on with the object as
    // created.
    EXPECT_TRUE(broker.GetStatus(key, *status)) << key;
    return status;
}

} // namespace

// The header counts over systems 1, 2 and 3 (strings 1 and 2 each), after
// the case's entries are applied in order.
TEST(DashboardBroker, CountsEverySystemByItsConnectionAlarmAndStrings)
{
    struct TCase {
        const char *Name;
        std::vector<TEntry> Entries;
        TDashboardStatistics Expected;
    };
    // Together the cases fix the ranking within an online system: Updating, then Alarm or
    // Alarm+Warning, then Warning, then Okay, with Unknown and Downloading in no gauge. For
    // example, strings "Alarm" and "Updating" give Updating 1 and Alarm 0. Any connection text
    // other than "Online" keeps the strings and the system alarm out of the counts. Fields not
    // named in an expected value keep their defaults, so a count that moves by mistake fails the
    // case too.
    const TCase cases[] = {
        {"nothing reported: all counted, none online", {}, {.Total = 3}},
        {"online with every string Unknown: in no gauge",
         {{1, 1, 0, "Online"}, {2, 1, 0, "Online"}},
         {.Total = 3, .Online = 2}},
        {"Downloading counts in no gauge either",
         {{1, 1, 0, "Online"}, {1, 2, 1, "Downloading"}},
         {.Total = 3, .Online = 1}},
        {"one Okay string makes the system okay",
         {{1, 1, 0, "Online"}, {1, 2, 2, "Okay"}},
         {.Total = 3, .Online = 1, .Okay = 1}},
        {"Warning beats Okay",
         {{1, 1, 0, "Online"}, {1, 2, 1, "Okay"}, {1, 2, 2, "Warning"}},
         {.Total = 3, .Online = 1, .Warning = 1}},
        {"Alarm beats Warning, Alarm+Warning counts as alarm",
         {{1, 1, 0, "Online"}, {1, 2, 1, "Warning"}, {1, 2, 2, "Alarm"},
          {2, 1, 0, "Online"}, {2, 2, 1, "Alarm+Warning"}},
         {.Total = 3, .Online = 2, .Alarm = 2}},
        {"Updating beats Alarm and is counted apart",
         {{1, 1, 0, "Online"}, {1, 2, 1, "Alarm"}, {1, 2, 2, "Updating"}},
         {.Total = 3, .Online = 1, .Updating = 1}},
        {"offline with Alarm strings and a system alarm: offline only",
         {{1, 1, 0, "Offline"}, {1, 2, 1, "Alarm"}, {1, 3, 0, "Alarm"}},
         {.Total = 3, .Offline = 1}},
        {"disabled, and a text that is neither",
         {{1, 1, 0, "Disabled"}, {2, 1, 0, "online"}, {2, 2, 1, "Okay"}},
         {.Total = 3, .Disabled = 1}},
        {"system alarms of the three texts, not Okay or another case",
         {{1, 1, 0, "Online"}, {1, 3, 0, "Alarm"}, {2, 1, 0, "Online"}, {2, 3, 0, "Warning"},
          {3, 1, 0, "Online"}, {3, 3, 0, "Alarm+Warning"}},
         {.Total = 3, .Online = 3, .SystemAlarms = 3}},
        {"Okay and alarm in another case count as no system alarm",
         {{1, 1, 0, "Online"}, {1, 3, 0, "Okay"}, {2, 1, 0, "Online"}, {2, 3, 0, "alarm"}},
         {.Total = 3, .Online = 2}},
        {"a later entry replaces an earlier one of the same string",
         {{1, 1, 0, "Online"}, {1, 2, 1, "Alarm"}, {1, 2, 1, "Okay"}, {1, 1, 0, "Offline"}, {1, 1, 0, "Online"}},
         {.Total = 3, .Online = 1, .Okay = 1}},
        {"other kinds and unknown controllers change nothing",
         {{1, 0, 0, "Online"}, {1, 5, 1, "Online"}, {9, 1, 0, "Online"}, {9, 2, 1, "Alarm"}},
         {.Total = 3}},
        {"a maintenance status does not count",
         {{1, 1, 0, "Online"}, {1, 4, 0, "Firmware"}},
         {.Total = 3, .Online = 1}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // A new broker for each case, so that no state from the case before enters the counts.
        TDashboardBroker broker;
        for (const int key : {1, 2, 3})
            Register(broker, key, {1, 2});
        TSiteStatuses entries;
        Fill(entries, c.Entries);
        broker.UpdateDatas(entries);
        EXPECT_EQ(broker.CalculateStatistics(), c.Expected);
    }
}

// The server's packed status key is the same for controllers 1 and 65,537:
// each entry reaches its own system.
TEST(DashboardBroker, EntriesWithEqualPackedKeysReachTheirOwnSystems)
{
    TDashboardBroker broker;
    Register(broker, 1, {3});
    Register(broker, 65537, {3});
    TSiteStatuses entries;
    Fill(entries, {{1, 2, 3, "Alarm", 45001.0}, {65537, 2, 3, "Okay", 45002.0}, {1, 1, 0, "Online"},
                   {65537, 1, 0, "Offline"}, {1, 3, 0, "Warning", 45003.0}, {65537, 3, 0, "Alarm", 45004.0}});
    // Guards the setup: if the two keys differed, the test would pass without showing that the
    // broker tells the systems apart by R3300ID.
    ASSERT_EQ(entries.GetItem(0)->GetSiteStatusID(), entries.GetItem(1)->GetSiteStatusID());
    broker.UpdateDatas(entries);

    EXPECT_EQ(Strings(broker, 1), (std::map<int, std::string>{{3, "Alarm"}}));
    EXPECT_EQ(Strings(broker, 65537), (std::map<int, std::string>{{3, "Okay"}}));
    const auto first = Status(broker, 1);
    const auto second = Status(broker, 65537);
    EXPECT_EQ(first->GetSystemStatus(), "Online");
    EXPECT_EQ(second->GetSystemStatus(), "Offline");
    EXPECT_EQ(first->GetAlarmStatus(), "Warning");
    EXPECT_EQ(first->GetAlarmStatusLastChange().Value, 45003.0);
    EXPECT_EQ(second->GetAlarmStatus(), "Alarm");
    EXPECT_EQ(second->GetAlarmStatusLastChange().Value, 45004.0);
    // System 1 is online with string 3 in "Alarm" and a "Warning" system alarm, so it adds one
    // each to Online, Alarm and SystemAlarms. System 65,537 is offline, so its Okay string and its
    // system alarm add nothing.
    EXPECT_EQ(broker.CalculateStatistics(), (TDashboardStatistics{.Total = 2, .Online = 1, .Offline = 1,
                                                                  .SystemAlarms = 1, .Alarm = 1}));
}

TEST(DashboardBroker, RegistersOnceWithUnknownStringsAndTakesEachEntryWithItsTimes)
{
    // Must exist before the first Now() and before the registration: with time held still, the
    // broker's stamps equal the values taken here to the last digit.
    TFakeClock clock(std::chrono::system_clock::now());
    const TDateTime registered = Now();
    TDashboardBroker broker;
    Register(broker, 7, {1, 4});
    EXPECT_EQ(broker.HighestStringNumber(), 4);
    // Registered again under another name and strings: kept as it was.
    broker.RegisterR3300(*Controller(7, "Renamed"), Numbers({9}));
    const auto before = Status(broker, 7);
    EXPECT_EQ(before->GetR3300ID(), 7);
    EXPECT_EQ(before->GetSiteName(), "System 7");
    // Still 4 although the second registration offered string 9: a refused registration must not
    // raise the highest number either.
    EXPECT_EQ(broker.HighestStringNumber(), 4);
    ASSERT_EQ(before->GetStringStatuses().Count(), 2);
    for (const TDashboardStringStatus *string : before->GetStringStatuses().Records()) {
        EXPECT_EQ(string->GetStringStatus(), "Unknown");
        EXPECT_EQ(string->GetStringLastChange().Value, registered.Value);
        EXPECT_EQ(string->GetStringLastUpdate().Value, registered.Value);
    }

    // Moves the time on, so that a stamp made when the entries are applied can't be mistaken for
    // the one made at registration.
    clock.Advance(std::chrono::seconds(30));
    const TDateTime applied = Now();
    TSiteStatuses entries;
    // A string the system was not registered with joins it.
    Fill(entries, {{7, 2, 6, "Warning", 45010.5}, {7, 3, 0, "Alarm", 45011.25}, {7, 4, 0, "Firmware"},
                   {7, 1, 0, "Online"}});
    broker.UpdateDatas(entries);
    const auto after = Status(broker, 7);
    const TDashboardStringStatus *six = after->GetStringStatuses().GetItemByPrimaryKey(6);
    // Stops the test here if string 6 was not added, before the pointer is used.
    ASSERT_NE(six, nullptr);
    EXPECT_EQ(six->GetStringNumber(), 6);
    EXPECT_EQ(six->GetStringStatus(), "Warning");
    EXPECT_EQ(six->GetStringLastChange().Value, 45010.5);
    EXPECT_EQ(six->GetStringLastUpdate().Value, applied.Value);
    EXPECT_EQ(after->GetAlarmStatusLastChange().Value, 45011.25);
    EXPECT_EQ(after->GetAlarmStatusLastUpdate().Value, applied.Value);
    EXPECT_EQ(after->GetMaintenanceStatus(), "Firmware");
    EXPECT_EQ(broker.HighestStringNumber(), 6);
}

TEST(DashboardBroker, UnregisteringFreesTheSystemButKeepsTheHighestStringNumber)
{
    TDashboardBroker broker;
    Register(broker, 1, {1});
    Register(broker, 2, {1, 2, 12});
    // String 12 belonged to this system alone. System 1 has only string 1, so a maximum taken anew
    // over the remaining systems would be 1, not the 12 expected below.
    broker.UnregisterR3300(2);
    // A key that was never registered: the call must leave the others as they are.
    broker.UnregisterR3300(99);
    EXPECT_FALSE(broker.Registered(2));
    EXPECT_TRUE(broker.Registered(1));
    // Built by hand because the Status helper expects the system to be found, and here GetStatus
    // must return false.
    const std::unique_ptr<TDashboardStatus> status = TDashboardStatus::Create();
    status->EndUpdate();
    EXPECT_FALSE(broker.GetStatus(2, *status));
    EXPECT_EQ(broker.HighestStringNumber(), 12);
    EXPECT_EQ(broker.CalculateStatistics(), TDashboardStatistics{.Total = 1});

    // Entries of the freed system change nothing; their string number still
    // raises the highest one, as every listed string number does.
    TSiteStatuses entries;
    // 14 lies above the 12 reached so far, so the rise can come only from this entry.
    Fill(entries, {{2, 1, 0, "Online"}, {2, 2, 14, "Alarm"}});
    broker.UpdateDatas(entries);
    EXPECT_FALSE(broker.Registered(2));
    EXPECT_EQ(broker.HighestStringNumber(), 14);
}
