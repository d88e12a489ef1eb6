/*
 * Exercises the administrator's passes, which turn queued local messages into events and hand them
 * to a save function. The fixture's save function copies each pass into FPasses under FLock, and
 * the tests then count and inspect those copies. Two tests drive the passes by calling
 * TimerCallBack themselves; the third uses a short interval and waits for the timer. The fake
 * clock stands at Start, so the stored event times can be compared with a known value.
 */
#include "server/uVeltoServerAdmin.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKroDateTime.h"
#include "model/events/uCvEvMissingR3k.h"
#include "model/events/uCvEvent.h"
#include "model/events/uCvEventState.h"
#include "server/engine/tests/EngineOperations.h"
#include "testing/uFakeClock.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

const TDateTime Start = EncodeDateTime(2024, 7, 1, 10, 0, 0, 0);

// The administrator with the save function recording each pass's events.
class VeltoServerAdmin : public EngineOperations {
protected:
    // Passes run only when the test calls TimerCallBack, unless it asks for
    // the timer's pace.
    std::unique_ptr<TVeltoServerAdmin> NewAdmin(int intervalMs = 3600 * 1000)
    {
        // The callback captures the fixture. Each test keeps its administrator in a local, so it
        // is destroyed before the fixture members it writes to.
        return std::make_unique<TVeltoServerAdmin>(TVeltoServerAdminOptions{
            .IntervalMs = intervalMs,
            .SaveEvents =
                [this](const TCvEvents &events) {
                    // A copy is kept so that a pass can still be inspected after the callback has
                    // returned. It is built before the lock is taken, which keeps the locked part
                    // down to the push.
                    auto copy = std::make_unique<TCvEvents>();
                    copy->Assign(events);
                    std::lock_guard guard(FLock);
                    FPasses.push_back(std::move(copy));
                },
        });
    }

    std::size_t PassCount()
    {
        std::lock_guard guard(FLock);
        return FPasses.size();
    }

    // Guarded by FLock: what each pass handed over.
    std::mutex FLock;
    std::vector<std::unique_ptr<TCvEvents>> FPasses;
    TFakeClock FClock{Start};
};

// One message to post and the event expected from it. Data doubles as the expected site name for
// type 1001.
struct TPosted {
    const char *Message;
    const char *Data;
    // What it becomes; EventTypeID 0: nothing.
    int EventTypeID;
    int R3300ID;
    const char *Mode;
};

} // namespace

TEST_F(VeltoServerAdmin, EachMessageBecomesItsSystemEventInOnePassInOrder)
{
    // Data that is not a whole number, or does not fit an int such as 99999999999, is expected to
    // give controller 0 rather than lose the event. The repeated SMS rows show that equal messages
    // are not merged. Of the 14 rows two expect nothing, so 12 events must come out, in the order
    // posted.
    const TPosted posted[] = {
        {"IMLEVENT_SMSSENDFAIL", "", 1003, 0, "N  "},
        {"IMLEVENT_COMMSLINKFAIL", "7", 1000, 7, "N  "},
        {"IMLEVENT_SMSSENDFAIL", "", 1003, 0, "N  "},
        {"IMLEVENT_COMMSLINKFAIL", "abc", 1000, 0, "N  "},
        {"IMLEVENT_COMMSLINKFAIL", "", 1000, 0, "N  "},
        {"IMLEVENT_COMMSLINKFAIL", "99999999999", 1000, 0, "N  "},
        {"IMLEVENT_SMSSENDFAIL", "", 1003, 0, "N  "},
        {"IMLEVENT_DISCHARGETEST_OVERRUN", "", 0, 0, ""},
        {"IMLEVENT_MISSINGR3k", "Site \"B\"", 1001, 0, "N  "},
        {"IMLEVENT_EMAILSENDFAIL", "", 1002, 0, "N  "},
        {"IMLEVENT_DISCHARGETEST_INITFAIL", "12", 1004, 12, "S  "},
        {"IMLEVENT_DISCHARGETEST_INITFAIL", "x12", 1004, 0, "S  "},
        {"IMLEVENT_NOTIFICATION_DISABLEDR3300", "", 1006, 0, "N  "},
        {"IMLEVENT_OTHER", "3", 0, 0, ""},
    };
    const auto admin = NewAdmin();
    for (const TPosted &p : posted)
        TCVLocalMessage::SendMessage(p.Message, p.Data);
    admin->TimerCallBack();
    admin->TimerCallBack(); // the queue is empty: nothing to hand over

    ASSERT_EQ(PassCount(), 1u);
    TCvEvents &events = *FPasses[0];
    // The events are saved first, because the loop reads each one back by its ID and checks the
    // stored form rather than the copy in memory.
    ASSERT_TRUE(FEngine.Events().SaveEventsWithoutProcessing(events));
    // Index of the next expected event. It moves only for rows that yield one, so skipped rows do
    // not shift the comparison.
    std::size_t e = 0;
    for (const TPosted &p : posted) {
        if (p.EventTypeID == 0)
            continue;
        SCOPED_TRACE(std::string(p.Message) + " " + p.Data);
        ASSERT_LT(e, static_cast<std::size_t>(events.Count()));
        const auto stored = FEngine.Events().GetEventByID(events.GetItem(static_cast<int>(e++))->GetEventID(), true);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->ClassName(), p.EventTypeID == 1001 ? "TCvEvMissingR3k" : "TCvEvent");
        EXPECT_EQ(stored->GetEventTypeID(), p.EventTypeID);
        EXPECT_EQ(stored->GetR3300ID(), p.R3300ID);
        EXPECT_NEAR(stored->GetEventTime().Value, Start.Value, OneMillisecond);
        EXPECT_EQ(stored->GetCurrentEventStateMode(), p.Mode);
        ASSERT_EQ(stored->GetEventStates().Count(), 1);
        EXPECT_EQ(stored->GetEventStates().GetItem(0)->GetMode(), p.Mode);
        EXPECT_NEAR(stored->GetEventStates().GetItem(0)->GetStateTime().Value, Start.Value, OneMillisecond);
        EXPECT_EQ(stored->GetReadingLimitLow(), -1000000);
        EXPECT_EQ(stored->GetReadingLimitHigh(), -1000000);
        if (p.EventTypeID == 1001) {
            EXPECT_EQ(static_cast<const TCvEvMissingR3k &>(*stored).GetSiteName(), p.Data);
        }
    }
    // Catches surplus events at the end, which the loop alone would not notice.
    EXPECT_EQ(e, static_cast<std::size_t>(events.Count()));
}

TEST_F(VeltoServerAdmin, AnOverrunIsTakenAndDropped)
{
    const auto admin = NewAdmin();
    TCVLocalMessage::SendMessage("IMLEVENT_DISCHARGETEST_OVERRUN", "");
    admin->TimerCallBack();
    EXPECT_EQ(PassCount(), 0u) << "a pass without events handed something over";

    TCVLocalMessage::SendMessage("IMLEVENT_SMSSENDFAIL", "");
    admin->TimerCallBack();
    ASSERT_EQ(PassCount(), 1u);
    // A count of 1 shows that the first pass consumed the overrun although it handed nothing over.
    ASSERT_EQ(FPasses[0]->Count(), 1) << "the overrun stayed in the queue";
    EXPECT_EQ(FPasses[0]->GetItem(0)->GetEventTypeID(), 1003);
}

TEST_F(VeltoServerAdmin, TheTimerRunsThePasses)
{
    const auto admin = NewAdmin(300);
    for (int i = 0; i < 3; ++i)
        TCVLocalMessage::SendMessage("IMLEVENT_SMSSENDFAIL", "");
    ASSERT_TRUE(WaitFor([&] { return PassCount() > 0; }));

    // Posted together, they may straddle a pass, but none is lost.
    ASSERT_TRUE(WaitFor([&] {
        // Locks FLock directly and must not call PassCount here, since that takes the same
        // non-recursive mutex.
        std::lock_guard guard(FLock);
        int count = 0;
        for (const auto &pass : FPasses)
            count += pass->Count();
        return count == 3;
    }));
}
