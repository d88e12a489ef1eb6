/*
 * Checks the transaction count action on a real engine, through the data it broadcasts and the
 * lines it logs. The Count helper makes and runs one action and hands back its broadcast data,
 * which the first test compares at the edge of the threshold. The second test moves the fake clock
 * to see when the log line is repeated. Both hold a transaction open, so the number they read
 * beforehand is the one the action finds.
 */
#include "server/actions/uCvActionTransactionCount.h"

#include "server/engine/tests/EngineOperations.h"
#include "testing/uFakeClock.h"
#include "testing/uLogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

using namespace server;

using namespace std::chrono;

namespace {

class TransactionCount : public EngineOperations {
protected:
    static constexpr auto Start = sys_days{year{2024} / 7 / 1} + hours(10);

    // Runs the count with the threshold, on the test's engine as the queue
    // thread lends its own; answers the broadcast's data.
    std::string Count(std::int64_t threshold)
    {
        // Each call makes a new action, so the two-day wait between log lines has to outlast a
        // single action object.
        FOptions.Threshold = static_cast<int>(threshold);
        TCvActionTransactionCount action(FOptions);
        action.SetRunner(&FEngine, nullptr);
        EXPECT_EQ(action.GetPriority(), 0);
        // Emptied before the run, so that the one message expected below can only come from this
        // action.
        FTransactionBus.Clear();
        EXPECT_TRUE(action.TryAction());
        const std::vector<std::string> messages = FTransactionBus.Messages();
        EXPECT_EQ(messages.size(), 1u);
        // Cuts the name and its colon off, leaving "number,threshold,flag".
        return messages.empty() ? std::string() : messages[0].substr(messages[0].find(':') + 1);
    }

    TCvActionTransactionCountOptions FOptions;
    TFakeClock FClock{system_clock::time_point(Start)};
    TBusRecorder FTransactionBus{[](const std::string &name) { return name == "MLEVENT_TRANSACTION_COUNT"; }};
};

// Inside one transaction the number stands still, so the threshold can be
// set at its exact edge.
TEST_F(TransactionCount, TheFlagIsSetOnlyAboveTheThreshold)
{
    TOODBTransaction transaction(FEngine.OODB());
    const std::int64_t number = FEngine.Catalogue().GetCurrentTransaction();
    // Keeps the threshold number - 1 used below at 1 or more.
    ASSERT_GT(number, 1);
    const std::string n = std::to_string(number);
    // Equal is not above: with number 50, the threshold 50 gives "50,50,0" and 49 gives "50,49,1".
    EXPECT_EQ(Count(number), n + "," + n + ",0");
    EXPECT_EQ(Count(number - 1), n + "," + std::to_string(number - 1) + ",1");
}

TEST_F(TransactionCount, TheNumberIsLoggedAtTheFirstRunThenAtMostEveryTwoDays)
{
    TLogCapture log;
    TOODBTransaction transaction(FEngine.OODB());
    const std::int64_t number = FEngine.Catalogue().GetCurrentTransaction();
    const auto logged = [] { return TLogCapture::Containing("Database Transaction Count:").size(); };

    // A threshold of eight times the number makes the share 1/8, logged as 12.50%.
    Count(number * 8);
    ASSERT_EQ(logged(), 1u);
    EXPECT_EQ(TLogCapture::Containing("Database Transaction Count:")[0].Message,
              "Database Transaction Count:" + std::to_string(number) + "(12.50%)");
    EXPECT_EQ(TLogCapture::Containing("Database Transaction Count:")[0].Level, kltNormal);

    // One second short of 48 hours stays silent; the next second completes the wait and logs
    // again.
    FClock.Advance(hours(48) - seconds(1));
    Count(number * 8);
    EXPECT_EQ(logged(), 1u);
    FClock.Advance(seconds(1));
    Count(0);
    ASSERT_EQ(logged(), 2u);
    EXPECT_EQ(TLogCapture::Containing("Database Transaction Count:")[1].Message,
              "Database Transaction Count:" + std::to_string(number) + "(0.00%)")
        << "no share of a threshold below 1";
}

} // namespace
