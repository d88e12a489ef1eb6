/*
 * Runs the pass loop that turns queued events and requests into database changes and messages.
 * Callers append to three locked lists; a pass saves the events, then clears, then archives, and
 * these steps gather the keys of the events concerned in FChangedIds, which SendIds joins into one
 * message. The engine lives on the stack of Execute, so the steps that use it may run only inside
 * that loop. Clear requests for R3300 alarms are passed on to the family thread, which is why the
 * family threads start before this loop and end after it.
 */
#include "server/alarms/uCvAlarmMgrMonitorThread.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroStrings.h"
#include "server/alarms/uAlarmThreadSupport.h"
#include "server/engine/uVeltoServerEngine.h"

#include <exception>
#include <string>

namespace server {

using namespace std::chrono;

namespace {

// Set on the current state by a clear, appended as a new state by an archive. The mode is three
// characters long, filled up with blanks.
const std::string HistoryMode = "H  ";

// Keys are published once more than this many whole seconds have passed
// since the last publication, counts likewise.
constexpr long IdSendSeconds = 5;
constexpr long CountSeconds = 8;

} // namespace

// FLastCount is copied from FLastIdSend, which relies on the order of the two declarations. Both
// begin at the time of construction, so the first keys and counts wait their full interval instead
// of going out in the first pass.
TCvAlarmMgrMonitorThread::TCvAlarmMgrMonitorThread(const TServerServices &services, TCvAlarmMgrCaches &caches,
                                                   const TCvAlarmMgrFactories &factories,
                                                   TCvAlarmMgrMonitorOptions options)
    : FServices(services), FOptions(options), FLastIdSend(KroClockNow()), FLastCount(FLastIdSend),
      FThread("AlarmMgrMonitor", [this](TKroThread &thread) { Execute(thread); })
{
    // The family threads run before this one does.
    if (factories.R3300) {
        FR3300 = factories.R3300(services, caches);
        FR3300->Start();
    }
    if (factories.R3302) {
        FR3302 = factories.R3302(services, caches);
        FR3302->Start();
    }
    if (factories.Lithium) {
        FLithium = factories.Lithium(services, caches);
        FLithium->Start();
    }
}

TCvAlarmMgrMonitorThread::~TCvAlarmMgrMonitorThread()
{
    // A pass may call FR3300, so the loop has to be over before the family threads end. The
    // manager has already waited for it at shutdown; this covers an owner that has not.
    FThread.Stop();
    for (TCvAlarmMgrThread *family : {static_cast<TCvAlarmMgrThread *>(FR3300.get()),
                                      static_cast<TCvAlarmMgrThread *>(FR3302.get()),
                                      static_cast<TCvAlarmMgrThread *>(FLithium.get())}) {
        if (family) {
            family->Terminate();
            family->WaitFor();
        }
    }
    // Freed only after all three have ended, so no family object goes while another family thread
    // still runs.
    FR3300.reset();
    FR3302.reset();
    FLithium.reset();
}

void TCvAlarmMgrMonitorThread::SaveEvents(const TCvEvents &events)
{
    // Held over the whole loop, so a pass takes the batch complete or not at all. The caller keeps
    // its own events.
    auto list = FSaveEvents.Lock();
    for (int i = 0; i < events.Count(); ++i)
        AppendCopy(*events.GetItem(i), *list);
}

void TCvAlarmMgrMonitorThread::ClearAlarm(int eventId)
{
    // The list holds strings, so the id travels as decimal text and ClearEvents converts it back
    // with stoi.
    FClearIds.Lock()->push_back(std::to_string(eventId));
}

void TCvAlarmMgrMonitorThread::ArchiveAlarms(const TIntegerList &eventIds)
{
    auto list = FArchiveIds.Lock();
    for (int i = 0; i < eventIds.Count(); ++i)
        list->push_back(std::to_string(eventIds.Get(i)));
}

void TCvAlarmMgrMonitorThread::GetCurrentR3302Alarms(int r3302Id, TCvEvents &events)
{
    if (FR3302)
        FR3302->GetCurrentAlarms(r3302Id, events);
    if (FLithium)
        FLithium->GetCurrentAlarms(r3302Id, events);
}

void TCvAlarmMgrMonitorThread::RequestEventCache()
{
    if (FR3300)
        FR3300->RequestEventCache();
    if (FR3302)
        FR3302->RequestEventCache();
    if (FLithium)
        FLithium->RequestEventCache();
}

void TCvAlarmMgrMonitorThread::Execute(TKroThread &thread)
{
    // Declared before the engine and therefore released after the engine is destroyed.
    TKroItemAccessLock access(true);
    TVeltoServerEngine engine(FServices);
    FEngine = &engine;
    do {
        // A failing step ends its block for this pass; the next pass goes on.
        try {
            // Saving comes first, so that a clear or archive request carried out in the same pass
            // can find an event that was only just handed over.
            SaveEventsToDatabase();
            ClearEvents();
            ArchiveEvents();
            SendIds();
        } catch (const std::exception &) {
        }
        try {
            // In a block of its own, so that a failure in the steps above does not hold back the
            // counts.
            CountIds();
        } catch (const std::exception &) {
        }
        // Failed passes count too, so whoever waits for a pass is not held up by a step that
        // threw.
        ++FPasses;
    } while (thread.Sleep(FOptions.PassSleep));
    FEngine = nullptr;
}

// Events whose save fails stay for the next passes, so that a passing
// database fault loses nothing; only stored events are announced.
void TCvAlarmMgrMonitorThread::SaveEventsToDatabase()
{
    {
        // The lock covers only the move into FUnsaved; callers of SaveEvents do not wait for the
        // database work below.
        auto list = FSaveEvents.Lock();
        while (!list->IsEmpty()) {
            FUnsaved.InsertItem(list->Extract(list->GetItem(0)));
            // Added and erased together with its event, so that the positions in both lists keep
            // matching.
            FUnsavedTries.push_back(0);
        }
    }
    if (FUnsaved.IsEmpty())
        return;
    if (FEngine->Events().SaveEventsWithoutProcessing(FUnsaved)) {
        for (int i = 0; i < FUnsaved.Count(); ++i)
            FChangedIds.Add(FUnsaved.GetItem(i)->GetPrimaryKey());
        FUnsaved.Clear();
        FUnsavedTries.clear();
        return;
    }
    // One transaction for the whole list failed: one event may spoil it for
    // the others, so each is tried on its own.
    for (int i = 0; i < FUnsaved.Count();) {
        // The trial runs on a copy in a list of its own; FUnsaved changes only once the outcome is
        // known.
        TCvEvents one;
        AppendCopy(*FUnsaved.GetItem(i), one);
        if (FEngine->Events().SaveEventsWithoutProcessing(one)) {
            FChangedIds.Add(one.GetItem(0)->GetPrimaryKey());
            FUnsaved.Delete(i);
            FUnsavedTries.erase(FUnsavedTries.begin() + i);
        } else if (++FUnsavedTries[i] >= FOptions.MaxSaveTries) {
            // With the default of 5 tries the counter reaches 1 to 4 in the first four failed
            // passes and the event is kept; the fifth brings it here. The reference points into
            // FUnsaved, so the event is logged before it is deleted.
            const TCvEvent &event = static_cast<const TCvEvent &>(*FUnsaved.GetItem(i));
            KroLog("[ALARM_MGR]Event not saved after " + std::to_string(FOptions.MaxSaveTries) +
                       " tries, dropped: EventID=" + std::to_string(event.GetEventID()) +
                       ",R3300ID=" + std::to_string(event.GetR3300ID()) +
                       ",EventTypeID=" + std::to_string(event.GetEventTypeID()),
                   kltError);
            FUnsaved.Delete(i);
            FUnsavedTries.erase(FUnsavedTries.begin() + i);
        } else {
            // Only a kept event moves the position on. After a delete the next event already
            // stands at i.
            ++i;
        }
    }
}

void TCvAlarmMgrMonitorThread::ClearEvents()
{
    // Held for the whole step, so ClearAlarm waits meanwhile. If it were released earlier, an id
    // appended during the loop would be emptied away without being carried out.
    auto list = FClearIds.Lock();
    if (list->empty())
        return;
    // Declared after the lock, so the list is emptied before the lock is released. An exception in
    // the loop also drops the ids not yet reached.
    const TEmptiedOnExit emptied(*list);
    for (const std::string &text : *list) {
        const int eventId = std::stoi(text);
        const std::unique_ptr<TCvEvent> event = FEngine->Events().GetEventByID(eventId, false);
        if (!event)
            continue;
        // Type 0 is changed and stored by this thread, type 1 is left to the R3300 thread. A
        // request for another type is used up without effect.
        switch (event->GetMonitorType()) {
        case 0:
            ClearVeltoEvent(eventId);
            break;
        case 1:
            if (FR3300)
                FR3300->ClearAlarm(eventId);
            break;
        default:
            break;
        }
    }
}

void TCvAlarmMgrMonitorThread::ClearVeltoEvent(int eventId)
{
    TCvEvents events;
    // Loaded again, this time into a list, because the save takes a list; the pointer serves to
    // change the event in place.
    TCvEvent *event = FEngine->Events().GetEventByID(eventId, events, false);
    if (!event)
        return;
    event->SetCurrentEventStateMode(HistoryMode);
    FChangedIds.Add(eventId);
    FEngine->Events().SaveEventsWithoutProcessing(events);
}

void TCvAlarmMgrMonitorThread::ArchiveEvents()
{
    auto list = FArchiveIds.Lock();
    if (list->empty())
        return;
    const TEmptiedOnExit emptied(*list);
    TIntegerList keys;
    for (const std::string &text : *list)
        keys.Add(std::stoi(text));
    TCvEvents events;
    FEngine->Events().GetEventsByID(keys, events, true);
    const TDateTime now = Now();
    for (int i = 0; i < events.Count(); ++i)
        static_cast<TCvEvent *>(events.GetItem(i))->AppendState(HistoryMode, now);
    FEngine->Events().SaveEventsWithoutProcessing(events);
    // Goes by the requested keys, not by the loaded events, so an id without a stored event is
    // published as well.
    for (int i = 0; i < keys.Count(); ++i)
        FChangedIds.Add(keys.Get(i));
}

void TCvAlarmMgrMonitorThread::SendIds()
{
    // Whole seconds are compared: 5.9 s count as 5 and wait, 6.0 s pass. Keys gathered meanwhile
    // stay in the list and go out together.
    if (FChangedIds.Count() == 0 || WholeSecondsSince(FLastIdSend) <= IdSendSeconds)
        return;
    std::vector<std::string> keys;
    for (int i = 0; i < FChangedIds.Count(); ++i)
        keys.push_back(std::to_string(FChangedIds.Get(i)));
    // Cleared before the message is sent, so a send that throws does not repeat the same keys in
    // the next pass.
    FChangedIds.Clear();
    FLastIdSend = KroClockNow();
    TCVLocalMessage::SendMessage("MLEVENT_ALARM_STATE_CHANGE", WriteCommaText(keys));
}

void TCvAlarmMgrMonitorThread::CountIds()
{
    if (WholeSecondsSince(FLastCount) <= CountSeconds)
        return;
    // Set before counting, so a count that throws is tried again after the full interval and not
    // in every pass.
    FLastCount = KroClockNow();
    int activeSeverity2 = 0, activeSeverity1 = 0, pendingSeverity1 = 0;
    FEngine->Events().CountAlarms(activeSeverity2, activeSeverity1, pendingSeverity1);
    // The order differs from the arguments of CountAlarms: active severity 1 comes first. With 4
    // active of severity 1, 1 active of severity 2 and 2 pending, the text is "4,1,2".
    TCVLocalMessage::SendMessage("MLEVENT_ALARM_STATE_COUNTS", std::to_string(activeSeverity1) + "," +
                                                                   std::to_string(activeSeverity2) + "," +
                                                                   std::to_string(pendingSeverity1));
}

} // namespace server
