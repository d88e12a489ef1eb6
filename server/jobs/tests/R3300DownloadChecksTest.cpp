/*
 * Runs discharge downloads against a simulated controller and checks when a job is handed back for
 * a retry or removed with nothing stored. The download tests share one path: set the memory and
 * the controller's state, then Start, Request and Outcome, then compare the log, the simulator's
 * requests and the stored headers. Those that loop over a table end each case with Forget, since
 * the database and the log outlive a case. The last test needs no manager and calls AddHeaderItems
 * directly.
 */
#include "server/jobs/tests/R3300DownloadFixture.h"

#include "model/events/uCvEvSiteName.h"
#include "server/jobs/uR3300MemoryDownload.h"

using namespace model;
using namespace server;

namespace {

class R3300DownloadChecks : public R3300Download {
protected:
    // The base constructor has configured string 1 on the simulator by now; CreateInputs reads
    // that configuration, so it cannot run earlier.
    R3300DownloadChecks() { CreateInputs(); }
};

constexpr const char *NotPermitted = "Downloads not permitted when monitor time is between 12:00am-12:10am.";

} // namespace

// Refused up to 00:10:00 of the controller's clock, and retried once the
// manager's interval has passed.
TEST_F(R3300DownloadChecks, TheControllersClockMustBePastTenMinutesAfterMidnight)
{
    const struct {
        const char *Clock;
        bool Runs;
    } cases[] = {
        {"2024-03-01 00:05:00", false},
        {"2024-03-01 00:10:00", false},
        {"2024-03-01 00:10:01", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Clock);
        SetDischarge();
        FSimulator.SetClock(Slave, c.Clock);
        Start();
        Request(Discharge, 0, false, 7);
        // State 2 is a job that has ended, 0 one that waits for its retry.
        const std::optional<TListedJob> job = Outcome(c.Runs ? 2 : 0);
        ASSERT_TRUE(job);
        EXPECT_EQ(Logged(NotPermitted), c.Runs ? 0u : 1u);
        // A full run stores 3 + 4 = 7 headers: string voltage, current and temperature, then one
        // for each monoblock.
        EXPECT_EQ(Headers(), c.Runs ? 3 + Blocks : 0);
        EXPECT_EQ(SampleLoads().empty(), !c.Runs);
        if (!c.Runs) {
            EXPECT_EQ(job->Attempt, 1);
            // The clock moves on only after the refusal has been checked, so it is the same job
            // that passes on its second attempt.
            FSimulator.SetClock(Slave, "2024-03-01 00:10:01");
            ASSERT_TRUE(Retried(2));
            EXPECT_EQ(Headers(), 3 + Blocks);
        }
        // Also clears the log; otherwise the refusal counted in one case would be counted again in
        // the next.
        Forget();
    }
}

TEST_F(R3300DownloadChecks, ADownloadCrossingTheControllersMidnightFailsAndIsRetried)
{
    SetDischarge();
    // The second read of the clock, after the memories, is on the next day.
    FSimulator.SetClock(Slave, "2024-03-01 23:59:59", 60);
    Start();
    Request(Discharge, 0, true, 7);
    const std::optional<TListedJob> job = Outcome(0);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->Attempt, 1);
    EXPECT_EQ(Logged("Download cancelled because it has crossed midnight."), 1u);
    EXPECT_FALSE(SampleLoads().empty()) << "read";
    EXPECT_EQ(Headers(), 0) << "but not stored";
    // The third argument of Request is true, with which a completed download deletes the memory on
    // the controller. The empty list shows that the memory is still there for the retry.
    EXPECT_TRUE(FSimulator.MemoryDeletes().empty());
}

// The controller at the job's connection is another one (or one the system
// does not know): nothing is read from it.
TEST_F(R3300DownloadChecks, AControllerWithAnotherSiteNameRaisesOneSystemNameErrorAndTheJobIsRemoved)
{
    const struct {
        const char *Name;
        const char *ControllerName;
        bool AutoClear;
        const char *Mode;
    } cases[] = {
        {"another controller's name", "South", false, "N  "},
        {"a name nobody has, auto clear on", "Elsewhere", true, "L  "},
    };
    // Counts across the cases because Forget leaves events in place: the first case waits for one
    // stored event, the second for two.
    std::size_t events = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        SetDischarge();
        FSimulator.SetSiteName(Slave, c.ControllerName);
        FOptions.AutoClearEnabled = c.AutoClear;
        Start();
        Request(Discharge, 0, true, 7);
        const std::optional<TListedJob> job = Outcome(2);
        ASSERT_TRUE(job);
        // The job ends without a retry being counted, unlike the refusals by the clock.
        EXPECT_EQ(job->Attempt, 0);
        // MemoryLoads includes information-only loads, so zero means that not even the memory's
        // state was asked for.
        EXPECT_EQ(MemoryLoads(), 0);
        const std::string names =
            std::string("\"North\" and connected system") + " is \"" + c.ControllerName + "\"";
        EXPECT_EQ(Logged("Memory download cannot proceed because download is for system " + names +
                         ". Item removed from the download queue."),
                  1u);

        const std::vector<std::unique_ptr<TCvEvent>> stored = StoredEvents(1009, ++events);
        ASSERT_EQ(stored.size(), events);
        // The cast to a reference throws if the stored event is of another class, which fails the
        // test.
        const auto &event = dynamic_cast<const TCvEvSiteName &>(*stored.back());
        EXPECT_EQ(event.GetR3300ID(), FR3300);
        EXPECT_EQ(event.GetDetail(), std::string("Velto system name is \"North\" and connected system name is \"") +
                                         c.ControllerName + "\"");
        EXPECT_EQ(event.GetCurrentEventStateMode(), c.Mode);
        ASSERT_EQ(event.GetEventStates().Count(), 1);
        EXPECT_EQ(event.GetEventStates().GetLast()->GetMode(), c.Mode);
        EXPECT_EQ(event.GetReadingLimitLow(), -1000000);
        EXPECT_EQ(event.GetReadingLimitHigh(), -1000000);
        Forget();
    }
}

// A reader that finds a monoblock's memory still logging hands the job back
// for a retry; that first outcome stands, and the run stores nothing, so
// that the retry stores the memory once.
TEST_F(R3300DownloadChecks, AMonoblockStillLoggingRetriesTheJobOnceAndTheRunStoresNothing)
{
    SetDischarge();
    // The state in the information block of each load: the memory's state
    // check, the current, string voltage, temperature, monoblock 1, then
    // monoblocks 2 and 3 each still logging at its first try.
    FSimulator.SetReadSequence(Slave, TR3300Simulator::TBank::Input, 0x1705, {2, 2, 2, 2, 2, 1, 2, 1, 2});
    Start();
    Request(Discharge, 0, true, 7);
    const std::optional<TListedJob> job = Outcome(0);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->Attempt, 1);
    EXPECT_EQ(Logged("Memory download item changed to IDLE. Memory state is Logging - Monoblock 2 Attempt=0"), 1u);
    // This shorter text also matches the line counted above. A count of one therefore shows that
    // monoblock 3, whose first load reads 1 as well, added no second hand-back.
    EXPECT_EQ(Logged("Memory download item changed to IDLE."), 1u);
    EXPECT_EQ(Logged("Memory download queue item completed duration"), 0u);
    EXPECT_EQ(Headers(), 0);
    EXPECT_TRUE(FSimulator.MemoryDeletes().empty());

    // An empty sequence ends the scripted states, so the retry no longer meets a monoblock that is
    // still logging.
    FSimulator.SetReadSequence(Slave, TR3300Simulator::TBank::Input, 0x1705, {});
    ASSERT_TRUE(Retried(2));
    // Seven and not more: headers left behind by the first run would add to this count.
    EXPECT_EQ(Headers(), 3 + Blocks);
}

TEST(R3300DownloadHeaders, AHeaderLikeOneAlreadyCollectedFailsTheReading)
{
    const auto header = [](int input, double minutes, const char *mode, float high, float low) {
        auto made = TDeviceInputDataHeader::Create();
        made->SetDeviceInputID(input);
        // Date values count in days, so one minute is 1/1440.
        made->SetStartDate(EncodeDateTime(2024, 3, 1, 10, 0, 0, 0) + minutes / 1440);
        made->SetMode(mode);
        made->SetHighLimit(high);
        made->SetLowLimit(low);
        made->EndUpdate();
        return made;
    };
    // The first row repeats the collected header; each other row changes one of input, start,
    // mode, high limit and low limit. One difference is enough for a header to be accepted.
    const struct {
        const char *Name;
        std::unique_ptr<TDeviceInputDataHeader> Header;
        bool Refused;
    } cases[] = {
        {"the same", header(5, 0, "D", 14, 10), true},
        {"another input", header(6, 0, "D", 14, 10), false},
        {"another start", header(5, 1, "D", 14, 10), false},
        {"another mode", header(5, 0, "C", 14, 10), false},
        {"another high limit", header(5, 0, "D", 15, 10), false},
        {"another low limit", header(5, 0, "D", 14, 9), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TDeviceInputDataHeaders collected;
        TDeviceInputDataHeaders first;
        TItem &copy = *first.Add();
        copy.Assign(*header(5, 0, "D", 14, 10));
        copy.EndUpdate();
        // Puts the reference header into the empty collection, so that the second call has
        // something to collide with.
        TR3300MemoryDownload::AddHeaderItems(first, collected);
        TDeviceInputDataHeaders next;
        TItem &added = *next.Add();
        added.Assign(*c.Header);
        added.EndUpdate();
        const std::string error = ErrorOf([&] { TR3300MemoryDownload::AddHeaderItems(next, collected); });
        EXPECT_EQ(error, c.Refused ? "Exception: A Duplicate header has been added for this session" : "no error");
        // A refused header leaves only the reference one; an accepted one makes two.
        EXPECT_EQ(collected.Count(), c.Refused ? 1 : 2);
    }
}
