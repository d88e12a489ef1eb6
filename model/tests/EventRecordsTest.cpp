/*
 * Checks the event records: their field layouts, class registration, state history, storage in an
 * embedded database, record XML and the names of event type codes. Two layout tables feed the
 * generic checks, and the table of kinds also drives loops over its rows, so a kind added there is
 * covered by several tests at once. History() is the shared script of state changes: AppendHistory
 * plays its first steps into an event, and ExpectHistory compares the same steps after a copy, a
 * load or a parse. Tests that load or parse records register the classes first, as each record
 * must come back as its own class.
 */
#include "KroShare/uItemPersistence.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uVeltoConstants.h"
#include "model/events/uCapacityAlarm.h"
#include "model/events/uCvEvChain.h"
#include "model/events/uCvEvChainVoltage.h"
#include "model/events/uCvEvCurrent.h"
#include "model/events/uCvEvDownloadError.h"
#include "model/events/uCvEvImpedanceBase.h"
#include "model/events/uCvEvImpedanceMedian.h"
#include "model/events/uCvEvMBAmbientT.h"
#include "model/events/uCvEvMBIdleVoltage.h"
#include "model/events/uCvEvMBPostTemp.h"
#include "model/events/uCvEvMBVariation.h"
#include "model/events/uCvEvMBVariationPostTemp.h"
#include "model/events/uCvEvMBVoltage.h"
#include "model/events/uCvEvMissingR3k.h"
#include "model/events/uCvEvModuleFailure.h"
#include "model/events/uCvEvR3300Memory.h"
#include "model/events/uCvEvR3300Offline.h"
#include "model/events/uCvEvR3302.h"
#include "model/events/uCvEvSiteName.h"
#include "model/events/uCvEvTemperature.h"
#include "model/events/uCvEvTestNotStart.h"
#include "model/events/uCvEvTestOverrun.h"
#include "model/events/uCvEvent.h"
#include "model/events/uCvEventType.h"
#include "model/events/uCvNote.h"
#include "model/events/uEventStateChange.h"
#include "model/events/uEventStateCount.h"
#include "model/events/uInputAlarm.h"
#include "model/events/uThreadSafeEvents.h"
#include "model/uModelClasses.h"
#include "model/uPersistedClasses.h"
#include "testing/uClassLayout.h"
#include "testing/uRecordRoundTrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;

namespace {

// The fields common to the event kinds, as Name:Type pairs parted by single spaces. Their order is
// checked: counting from 0, R3300ID is 1, EventTime is 3 and CurrentEventStateMode is 6, and the
// storage test below expects the same numbers in the column names. Inserting a field ahead of one
// of these shifts both. The text ends without a space, so whatever follows has to bring its own.
#define EVENT_FIELDS                                                                                              \
    "EventID:Integer R3300ID:Integer EventStates:TCvEventStates EventTime:TDateTime EventTypeID:Integer "          \
    "NoteID:Integer CurrentEventStateMode:string3 R3300State:Integer LocalTime:TDateTime MonitorTime:TDateTime "  \
    "EventSource:Integer EventGroup:Integer IsLatching:Boolean MonitorType:Integer Severity:Integer "             \
    "PendingStart:TDateTime PendingDuration:Integer VeltoAlarmTypeId:Integer MonitorNumber:Integer "              \
    "StringNumber:Integer MonoblockNumber:Integer StringState:Integer ReadingState:Integer Value:string16 "       \
    "MonoblockNumberMin:Integer MonoblockNumberMax:Integer ReadingLimitLow:Double ReadingLimitHigh:Double "       \
    "DeviceName:string64 Spare:string64 VeltoLowerTime:TDateTime"

// Builds one table row. Adjacent string literals join, so Fields must be empty or start with a
// space: " SiteName:string32" becomes a new entry after VeltoLowerTime:TDateTime, while without
// the space the two would fuse into one. #Class gives the class name as text, and the tag is
// passed separately because it does not always follow from it: TCvEvCurrent has the tag
// "EvCurrent". The key field EventID and the 21 are the same for each kind.
#define EVENT_KIND(Class, Tag, Fields) {&Class::StaticClass(), #Class, Tag, "EventID", 21, EVENT_FIELDS Fields}

// The event and its kinds, in their stored order.
const TClassLayout EventKindLayouts[] = {
    {&TCvEvent::StaticClass(), "TCvEvent", "Event", "EventID", 21, EVENT_FIELDS},
    EVENT_KIND(TCvEvTestOverrun, "CvEvTestOverrun", ""),
    EVENT_KIND(TCvEvMissingR3k, "CvEvMissingR3k", " SiteName:string32"),
    EVENT_KIND(TCvEvR3300Offline, "CvEvR3300Offline", " R3300Index:Integer"),
    EVENT_KIND(TCvEvTestNotStart, "CvEvTestNotStart", ""),
    EVENT_KIND(TCvEvR3300Memory, "CvEvR3300Memory", " R3300Index:Integer Detail:Integer"),
    EVENT_KIND(TCvEvChain, "CvEvChain", " Mode:string20"),
    EVENT_KIND(TCvEvTemperature, "CvEvTemperature",
               " Reading:string1 ChainIndex:Integer R3300Index:Integer ChanIndex:Integer MinLimit:Single "
               "MaxLimit:Single"),
    EVENT_KIND(TCvEvModuleFailure, "CvEvModuleFailure",
               " ChainIndex:Integer R3300Index:Integer ChanIndex:Integer MBIndex:Integer SubCategory:Integer"),
    EVENT_KIND(TCvEvMBVariation, "CvEvMBVariation",
               " Reading:string1 ChainIndex:Integer MinMBIndex:Integer MaxMBIndex:Integer Limit:Single"),
    EVENT_KIND(TCvEvMBVoltage, "CvEvMBVoltage",
               " Mode:string1 ChainIndex:Integer R3300Index:Integer ChanIndex:Integer MBIndex:Integer "
               "MinLimit:Single MaxLimit:Single Reading:string20"),
    EVENT_KIND(TCvEvCurrent, "EvCurrent",
               " Mode:string1 ChainIndex:Integer R3300Index:Integer ChanIndex:Integer MinLimit:Single "
               "MaxLimit:Single Reading:string20"),
    EVENT_KIND(TCvEvChainVoltage, "EvChainVoltage",
               " MaxLimit:Single MinLimit:Single Mode:string1 Reading:string1 ChainIndex:Integer"),
    EVENT_KIND(TCapacityAlarm, "CapacityAlarm", " Capacity:Integer Limit:Integer DischargeStartTime:TDateTime"),
    EVENT_KIND(TInputAlarm, "InputAlarm",
               " R3300Index:Integer InputIndex:Integer Description:string30 State:string1 AlarmIndex:Integer"),
    EVENT_KIND(TCvEvImpedanceBase, "CvEvImpedanceBase",
               " Reading:string20 R3300Index:Integer ChainIndex:Integer MBIndex:Integer MinLimit:Single "
               "MaxLimit:Single"),
    EVENT_KIND(TCvEvImpedanceMedian, "CvEvImpedanceMedian",
               " Reading:string20 R3300Index:Integer ChainIndex:Integer MinMBIndex:Integer MinLimit:Single "
               "MaxLimit:Single MaxMBIndex:Integer"),
    EVENT_KIND(TCvEvMBAmbientT, "CvEvMBAmbientT",
               " Reading:string20 R3300Index:Integer ChainIndex:Integer MBIndex:Integer MinLimit:Single "
               "MaxLimit:Single"),
    EVENT_KIND(TCvEvMBPostTemp, "CvEvMBPostTemp",
               " Mode:string1 ChainIndex:Integer R3300Index:Integer ChanIndex:Integer MBIndex:Integer "
               "MinLimit:Single MaxLimit:Single Reading:string1"),
    EVENT_KIND(TCvEvMBVariationPostTemp, "CvEvMBVariationPostTemp",
               " Reading:string1 ChainIndex:Integer MinMBIndex:Integer MaxMBIndex:Integer Limit:Single"),
    EVENT_KIND(TCvEvMBIdleVoltage, "CvEvMBIdleVoltage",
               " Mode:string1 ChainIndex:Integer R3300Index:Integer ChanIndex:Integer MBIndex:Integer "
               "MinLimit:Single Reading:string1"),
    EVENT_KIND(TCvEvDownloadError, "CvEvDownloadError", " Detail:string25000"),
    EVENT_KIND(TCvEvSiteName, "CvEvSiteName", " Detail:string1000"),
    EVENT_KIND(TCvEvR3302, "CvEvR3302",
               " AlarmDefinitionId:Integer ScopeHierarchyId:Integer TRPAvailable:Boolean TRPHasSignalStartAt:Boolean "
               "TRPSignalStartAt:TDateTime TRPHasWarningStartedAt:Boolean TRPWarningStartedAt:TDateTime"),
};

// Records that go with events without being events. They stand apart from the table above because
// the first test requires each row there to descend from TCvEvent.
const TClassLayout CompanionLayouts[] = {
    {&TCvEventState::StaticClass(), "TCvEventState", "EventState", "EventStateID", 21,
     "EventStateID:Integer Mode:string3 StateTime:TDateTime UserID:Integer"},
    {&TCvEventType::StaticClass(), "TCvEventType", "CvEventType", "CvEventTypeID", 21,
     "CvEventTypeID:Integer Description:string30 Notify:Boolean AlwaysNotify:Boolean "
     "InvalidOccurrencyCount:Integer FirstInvalidOccurrency:TDateTime LastInvalidOccurrency:TDateTime"},
    {&TCvNote::StaticClass(), "TCvNote", "Note", "NoteID", 21, "NoteID:Integer Description:string255"},
    {&TEventStateChange::StaticClass(), "TEventStateChange", "EventStateChange", "EventStateChangeID", 1,
     "EventStateChangeID:Integer Id:Integer StateFrom:string3 StateTo:string3 StateFromCount:Integer "
     "StateToCount:Integer"},
    {&TEventStateCount::StaticClass(), "TEventStateCount", "EventStateCount", "EventStateCountID", 1,
     "EventStateCountID:Integer EventState:string3 Count:Integer"},
};

// Handed as a callback to the registration checks and to the database, and called directly where
// only XML is read. The framework classes are registered before the model's.
void RegisterClasses()
{
    RegisterFrameworkClasses();
    RegisterModelClasses();
}

// One step of the scripted history, with the arguments of AppendState in their order.
struct TStateStep {
    std::string Mode;
    TDateTime Time;
    int UserID;
};

// An alarm's life: raised, seen active, acknowledged by user 7, archived.
const std::vector<TStateStep> &History()
{
    // Codes are padded with spaces to three characters, so "N  " and "A  " carry two and "ACK"
    // none. The 250 milliseconds of the second step make a loss of fractions in storage or XML
    // show up as a failed time comparison. The list is built once, on the first call, and lives
    // until the program ends, so the reference handed out stays valid.
    static const std::vector<TStateStep> steps{
        {"N  ", EncodeDateTime(2023, 5, 1, 8, 0, 0, 0), 0},
        {"A  ", EncodeDateTime(2023, 5, 1, 8, 0, 5, 250), 0},
        {"ACK", EncodeDateTime(2023, 5, 1, 9, 30, 0, 0), 7},
        {"H  ", EncodeDateTime(2023, 5, 2, 0, 0, 0, 0), 0},
    };
    return steps;
}

// Plays the first count steps into the event, starting from step 0 whatever the event already
// holds. A second call would therefore repeat the first steps; tests that continue a history
// append the later steps by hand. count may be at most 4, the number of steps in History().
void AppendHistory(TCvEvent &event, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        event.AppendState(History()[i].Mode, History()[i].Time, History()[i].UserID);
}

// Compares the event's states with the first count steps, in order, and its current code with the
// last of them. The messages name the class and the state index, because many events of different
// kinds pass through here.
void ExpectHistory(const TCvEvent &event, std::size_t count)
{
    const TCvEventStates &states = event.GetEventStates();
    // A wrong count ends this helper, though not the calling test, and so keeps the loop from
    // asking for states that are not there.
    ASSERT_EQ(states.Count(), static_cast<int>(count)) << event.ClassName();
    for (std::size_t i = 0; i < count; ++i) {
        const TCvEventState &state = *states.GetItem(static_cast<int>(i));
        EXPECT_EQ(state.GetMode(), History()[i].Mode) << event.ClassName() << " state " << i;
        EXPECT_EQ(state.GetStateTime(), History()[i].Time) << event.ClassName() << " state " << i;
        EXPECT_EQ(state.GetUserID(), History()[i].UserID) << event.ClassName() << " state " << i;
    }
    // With a count of 0 there is no last step: count is unsigned, so count - 1 would wrap round to
    // a huge index.
    if (count > 0) {
        EXPECT_EQ(event.GetCurrentEventStateMode(), History()[count - 1].Mode) << event.ClassName();
    }
}

} // namespace

TEST(EventRecords, ClassesAnswerTheirLayoutAndAreRegistered)
{
    ExpectClassLayouts(EventKindLayouts);
    ExpectClassLayouts(CompanionLayouts);
    ExpectStringFieldsCut(EventKindLayouts);
    ExpectStringFieldsCut(CompanionLayouts);
    ExpectRegisteredByEveryName(EventKindLayouts, RegisterClasses);
    ExpectRegisteredByEveryName(CompanionLayouts, RegisterClasses);
    // The first row is TCvEvent itself, so InheritsFrom has to answer true for a class and itself
    // as well as for its descendants.
    for (const TClassLayout &layout : EventKindLayouts)
        EXPECT_TRUE(layout.Class->InheritsFrom(&TCvEvent::StaticClass())) << layout.ClassName;
    // These two records get their XML check here; the event kinds get theirs in the mixed list
    // test further down.
    ExpectXmlRoundTrip(&TEventStateChange::StaticClass());
    ExpectXmlRoundTrip(&TEventStateCount::StaticClass());
}

// Every event class and the state, type and note records are stored; the
// event table comes just before the first kind's, and the maintenance
// console reads its columns by position.
TEST(EventRecords, StoredClassesAndTheEventTableLayout)
{
    const TItemClassList &persisted = PersistedClasses();
    // Answers the position of a class in the stored list. For a class that is not in it std::find
    // gives end(), so the answer equals the size of the list, and "is stored" becomes "is below
    // the size". std::ssize is signed like the iterator difference, which avoids a signed and
    // unsigned comparison.
    const auto place = [&](TItemClass itemClass) {
        return std::find(persisted.begin(), persisted.end(), itemClass) - persisted.begin();
    };
    for (const TClassLayout &layout : EventKindLayouts)
        EXPECT_LT(place(layout.Class), std::ssize(persisted)) << layout.ClassName;
    for (TItemClass companion : {&TCvEventState::StaticClass(), &TCvEventType::StaticClass(), &TCvNote::StaticClass()})
        EXPECT_LT(place(companion), std::ssize(persisted)) << companion->ClassName();
    // Neighbours in the list, not table numbers: TCvEvent comes right after TCvEvChainVoltage
    // here, yet its table is numbered ahead of that of TCvEvTestOverrun, as the checks on the
    // table names show.
    EXPECT_EQ(place(&TCvEventState::StaticClass()) + 1, place(&TCvEvTestOverrun::StaticClass()));
    EXPECT_EQ(place(&TCvEvChainVoltage::StaticClass()) + 1, place(&TCvEvent::StaticClass()));

    // Positions count from 0 in the order of EVENT_FIELDS and come back below as column suffixes:
    // EventTime at 3 is the column ending in _F3.
    EXPECT_EQ(TCvEvent::StaticClass().IndexOfFieldName("R3300ID"), 1);
    EXPECT_EQ(TCvEvent::StaticClass().IndexOfFieldName("EventTime"), 3);
    EXPECT_EQ(TCvEvent::StaticClass().IndexOfFieldName("CurrentEventStateMode"), 6);

    // Declared before the lock, so at the end of the test the lock is released first and the
    // database goes after it.
    TStoredClassesDatabase database(TScratchDatabase::TKind::Embedded, PersistedClasses(), RegisterClasses);
    TKroItemAccessLock access;
    const std::string table = access->ClassNameToTable(&TCvEvent::StaticClass());
    // Drops the two characters "C_" and reads the rest as a number: a table "C_40" gives 40, and
    // the first kind is then expected in "C_41". TCvEvChainVoltage is the twelfth kind after
    // TCvEvent in EventKindLayouts, hence + 12. Counting from the event's own table keeps the test
    // free of absolute numbers, which could shift with other stored classes.
    const int number = std::stoi(table.substr(2));
    EXPECT_EQ(access->ClassNameToTable(&TCvEvTestOverrun::StaticClass()), "C_" + std::to_string(number + 1));
    EXPECT_EQ(access->ClassNameToTable(&TCvEvChainVoltage::StaticClass()), "C_" + std::to_string(number + 12));
    EXPECT_EQ(access->PropertyNameToField(&TCvEvent::StaticClass(), "R3300ID"), table + "_F1");
    EXPECT_EQ(access->PropertyNameToField(&TCvEvent::StaticClass(), "EventTime"), table + "_F3");
    EXPECT_EQ(access->PropertyNameToField(&TCvEvent::StaticClass(), "CurrentEventStateMode"), table + "_F6");
}

TEST(EventRecords, NewEventHasNoStateAndZeroes)
{
    auto event = TCvEvent::Create();
    event->EndUpdate();
    EXPECT_EQ(event->GetCurrentEventStateMode(), "");
    EXPECT_TRUE(event->GetEventStates().IsEmpty());
    // An empty history answers null for its last state, so code that reads the last state of an
    // event has to expect that.
    EXPECT_EQ(event->GetEventStates().GetLast(), nullptr);
    EXPECT_EQ(event->GetEventStates().Owner(), event.get());
    EXPECT_EQ(event->GetR3300ID(), 0);
    EXPECT_EQ(event->GetReadingLimitLow(), 0);
    // The display name is the tag of the layout row, "Event", and not the class name.
    EXPECT_EQ(event->GetDisplayName(), "Event");
}

// Each change appends one state and repeats its code as the current one;
// the last state carries the current code.
TEST(EventRecords, StateChangesAppendToTheHistory)
{
    // A derived kind is used here, so the history kept by TCvEvent is also checked through a
    // descendant.
    auto event = TCvEvMBVoltage::Create();
    event->EndUpdate();
    AppendHistory(*event, 1);
    ExpectHistory(*event, 1);
    // AppendState answers the stored state itself and not a copy: its address must be that of the
    // last one in the list.
    const TCvEventState &active = event->AppendState(History()[1].Mode, History()[1].Time, History()[1].UserID);
    EXPECT_EQ(&active, event->GetEventStates().GetLast());
    event->AppendState(History()[2].Mode, History()[2].Time, History()[2].UserID);
    ExpectHistory(*event, 3);
    EXPECT_EQ(event->GetEventStates().GetLast()->GetMode(), event->GetCurrentEventStateMode());
    // The code is "ACK" at this point, which fills all three characters without padding.
    EXPECT_TRUE(EventStateModeExists(event->GetCurrentEventStateMode()));

    // Codes are stored as given: only the padded form is a code.
    event->AppendState("A", History()[3].Time);
    EXPECT_EQ(event->GetCurrentEventStateMode(), "A");
    EXPECT_FALSE(EventStateModeExists(event->GetCurrentEventStateMode()));
}

// A replaced history: the copied states stay when their source goes, and
// the current code is taken from the new last state.
TEST(EventRecords, ReplacedHistoryGivesTheCurrentCode)
{
    auto event = TCvEvent::Create();
    event->EndUpdate();
    AppendHistory(*event, 1);
    // Remembered to show that SetEventStates fills the list the event already has: the address
    // must be the same afterwards, so references to the list taken earlier still hold.
    TCvEventStates &own = event->GetEventStates();
    {
        auto other = TCvEvent::Create();
        other->EndUpdate();
        AppendHistory(*other, 3);
        event->SetEventStates(other->GetEventStates());
    }
    EXPECT_EQ(&event->GetEventStates(), &own);
    // Replacing the states does not touch the current code: it still says "N  " from the old
    // single state until UpdateCurrentEventStateMode takes "ACK" from the third new one. Code that
    // replaces or clears the list must make that call, or the event's code and its history
    // disagree.
    EXPECT_EQ(event->GetCurrentEventStateMode(), "N  ");
    event->UpdateCurrentEventStateMode();
    ExpectHistory(*event, 3);

    // With no last state left, the update gives an empty code and does not keep the earlier "ACK".
    event->GetEventStates().Clear();
    event->UpdateCurrentEventStateMode();
    EXPECT_EQ(event->GetCurrentEventStateMode(), "");
}

// Saved with three states, an event (here of an R3302 and a plain one)
// loads as its kind with its states in order; a state appended to the
// loaded event is saved after them.
TEST(EventRecords, DatabaseKeepsStatesInOrder)
{
    TStoredClassesDatabase database(TScratchDatabase::TKind::Embedded, PersistedClasses(), RegisterClasses);
    std::vector<std::unique_ptr<TCvEvent>> saved;
    saved.push_back(TCvEvent::Create());
    saved.push_back(TCvEvR3302::Create());
    for (const auto &event : saved) {
        // The history follows the sample values, so the current code is that of the last appended
        // state, whatever the fill left in the field.
        FillWithSampleValues(*event);
        event->EndUpdate();
        AppendHistory(*event, 3);
    }
    {
        // The lock covers just the saving and is released with this block, before the loop below
        // takes it again for each load.
        TKroItemAccessLock access;
        for (const auto &event : saved)
            access->PutInstance(*event);
    }
    for (const auto &event : saved) {
        SCOPED_TRACE(event->ClassName());
        std::unique_ptr<TCvEvent> loaded;
        {
            // The loaded event belongs to the test and is used after this lock has gone.
            TKroItemAccessLock access;
            // Asked for by base class and key alone: the real kind has to be found from what is
            // stored, so the second event must come back as a TCvEvR3302 although a TCvEvent was
            // requested.
            loaded = access->Get<TCvEvent>(event->GetEventID());
        }
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->ItemClass(), event->ItemClass());
        ExpectSameFields(*event, *loaded);
        ExpectHistory(*loaded, 3);

        loaded->AppendState(History()[3].Mode, History()[3].Time, History()[3].UserID);
        TKroItemAccessLock access;
        access->PutInstance(*loaded);
        // Loaded afresh, so the four states compared are those in the database and not those still
        // held by the event that was just saved.
        const auto again = access->Get<TCvEvent>(event->GetEventID());
        ExpectHistory(*again, 4);
    }
}

// One list holds every kind; through record XML each event comes back as
// its kind with its fields and its states.
TEST(EventRecords, MixedListKeepsEveryKindThroughRecordXml)
{
    // The parser has only the text to tell which class to create, so the classes are registered
    // before any reading.
    RegisterClasses();
    TCvEvents events;
    int key = 0;
    for (const TClassLayout &layout : EventKindLayouts) {
        // The list creates the event in the class asked for and keeps it; the pointer is only
        // borrowed to fill it in.
        TCvEvent *event = events.Add(layout.Class);
        EXPECT_EQ(event->ItemClass(), layout.Class);
        // Keys run from 1 in the order of the table, and the same number goes to the sample
        // values. SetEventID comes after the fill, so the key is certain whatever the fill wrote
        // there.
        FillWithSampleValues(*event, ++key);
        event->SetEventID(key);
        event->EndUpdate();
        // The number of states cycles through 1, 2, 3 and 0: key 4 gets none and key 5 gets one
        // again, so events without a history pass through the XML too.
        AppendHistory(*event, static_cast<std::size_t>(key) % 4);
    }

    std::string text;
    TItemPersistence_XML::AsStringStream(events, text);
    TCvEvents read;
    TItemPersistence_XML::AsItems(text, read);

    // Must hold before the loop, which takes items from both lists by the same index.
    ASSERT_EQ(read.Count(), events.Count());
    for (int i = 0; i < events.Count(); ++i) {
        ExpectSameFields(*events.GetItem(i), *read.GetItem(i));
        // i starts at 0 and the keys at 1, so i + 1 gives back the key: item 3 had key 4 and
        // therefore 4 % 4 = 0 states.
        ExpectHistory(*read.GetItem(i), static_cast<std::size_t>(i + 1) % 4);
    }
    // key still holds the last number given out, which belongs to the last row of the table,
    // TCvEvR3302. A kind appended after that row needs a new expectation here.
    EXPECT_EQ(read.GetItemByPrimaryKey(key)->ItemClass(), &TCvEvR3302::StaticClass());
}

TEST(EventRecords, EventTypeNames)
{
    // Lying inside a named range does not give a code a name: 11, 12, 1004, 1005 and 1007 are gaps
    // and answer like a code from outside.
    const struct {
        int Code;
        const char *Name;
    } cases[] = {
        {1, "Monoblock Voltage"},
        {2, "Ambient Temperature"},
        {3, "Current"},
        {4, "Sensor Failure"},
        {5, "Monitor Slave Offline"},
        {6, "String Voltage"},
        {7, "String State Change"},
        {8, "Monoblock Variation"},
        {9, "Monitor Memory"},
        {10, "Mains Failure"},
        {13, "Monitor Notify Failure"},
        {14, "Monitor Input Alarm"},
        {15, "Monoblock Ohmic Baseline"},
        {16, "Monoblock Ohmic Variation"},
        {17, "Monoblock Temperature"},
        {18, "Monoblock Temp. Variation"},
        {19, "Monoblock Idle Voltage"},
        {1000, "No Response from Monitor"},
        {1001, "Notify from unknown Monitor"},
        {1002, "EMail Failure"},
        {1003, "SMS Failure"},
        {1006, "Notify from Disabled Monitor"},
        {1008, "Download Error"},
        {1009, "System name Difference"},
        {1010, "Mail Server Error"},
        {1011, "Time Sync Error"},
        {1012, "Low Disk Space"},
        // Codes without a name.
        {0, "Unknown Error"},
        {11, "Unknown Error"},
        {12, "Unknown Error"},
        {1004, "Unknown Error"},
        {1005, "Unknown Error"},
        {1007, "Unknown Error"},
        {1013, "Unknown Error"},
        {20, "Unknown Error"},
        {-1, "Unknown Error"},
    };
    // The code is added to the message because all rows fail on the same source line.
    for (const auto &c : cases)
        EXPECT_EQ(EventTypeIDToName(c.Code), c.Name) << c.Code;
}

// Named event types are controller alarm types (1 to 19) and the server's
// own events (1000 to 1012); every other code, 1013 (every R3302 alarm)
// among them, answers "Unknown Error".
TEST(EventRecords, OnlyControllerAndServerEventTypesHaveNames)
{
    // The sweep takes in both sides of each range, 0 and 20 as well as 999 and 1013. Codes inside
    // the ranges are passed over here, as the table in the test above lists each of them.
    for (int code = -5; code <= 1100; ++code) {
        if (!(code >= 1 && code <= 19) && !(code >= 1000 && code <= 1012)) {
            EXPECT_EQ(EventTypeIDToName(code), "Unknown Error") << code;
        }
    }
}

TEST(EventRecords, ThreadSafeEventsHandOverUnderTheirLock)
{
    // The list can be reached in two ways: Lock gives a handle that is let go at the end of its
    // scope, while LockList gives a plain reference and needs UnlockList by hand. The inner block
    // ends the first before the second begins.
    TThreadSafeEvents events;
    {
        auto locked = events.Lock();
        locked->Add(&TCvEvR3302::StaticClass())->EndUpdate();
    }
    TCvEvents &list = events.LockList();
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetItem(0)->ClassName(), "TCvEvR3302");
    // Comes after the last use of list, which may only be touched while the lock is held. The
    // checks above are EXPECTs, which carry on after a failed comparison, so the list is still
    // unlocked then.
    events.UnlockList();
}
