/*
 * Checks the list of monitors found by a search, which keeps one result per host and is filled by
 * separate calls for type, times and name. A fake clock supplies the detection times, so they can
 * be compared exactly.
 */
#include "server/controllers/uThreadSafeMonitorSearchResults.h"

#include "KroShare/uKroDateTime.h"
#include "testing/uFakeClock.h"

#include <gtest/gtest.h>

using namespace kroshare;
using namespace server;

namespace {

using namespace std::chrono_literals;

class MonitorSearchResults : public ::testing::Test {
protected:
    TFakeClock FClock{EncodeDateTime(2024, 5, 6, 7, 8, 9, 0)};
    TThreadSafeMonitorSearchResults FResults;
};

TEST_F(MonitorSearchResults, AnUnknownHostIsAddedWithBothTimesAtTheUnixEpoch)
{
    // Asking for an unknown host is enough to add it, as the list read next shows.
    EXPECT_EQ(FResults.GetLastCommunication("10.0.0.5"), EncodeDate(1970, 1, 1));
    TMonitorSearchResults list;
    FResults.ListMonitors(list);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(static_cast<const TMonitorSearchResult *>(list[0])->GetLastDetection(), EncodeDate(1970, 1, 1));
}

TEST_F(MonitorSearchResults, KeepsOneResultPerHostWithItsTypeTimesAndName)
{
    FResults.UpdateMonitor("10.0.0.5", 1);
    FResults.UpdateMonitor("10.0.0.6", 2);
    // Moves the clock between two updates of one host, so that a time left from the first would
    // show.
    FClock.Advance(61s);
    FResults.UpdateMonitor("10.0.0.5", 1);
    FResults.SetSitename(true, "10.0.0.5", "1.2.3", 7, "North hall");

    EXPECT_EQ(FResults.ListHosts(1), std::vector<std::string>{"10.0.0.5"});
    EXPECT_EQ(FResults.ListHosts(2), std::vector<std::string>{"10.0.0.6"});
    EXPECT_EQ(FResults.GetLastCommunication("10.0.0.5"), Now());

    TMonitorSearchResults list;
    // ListMonitors must replace what the list held; otherwise the count would be 3.
    list.Add()->SetHost("left over");
    FResults.ListMonitors(list);
    ASSERT_EQ(list.Count(), 2);
    const auto *first = static_cast<const TMonitorSearchResult *>(list[0]);
    EXPECT_EQ(first->GetHost(), "10.0.0.5");
    EXPECT_EQ(first->GetLastDetection(), Now());
    EXPECT_TRUE(first->GetHasError());
    EXPECT_EQ(first->GetFirmwareVersion(), "1.2.3");
    EXPECT_EQ(first->GetPlatformId(), 7);
    EXPECT_EQ(first->GetSitename(), "North hall");

    std::string host = "unchanged";
    // A name that is not found leaves the caller's string as it was.
    FResults.GetHost("Nowhere", host);
    EXPECT_EQ(host, "unchanged");
    FResults.GetHost("North hall", host);
    EXPECT_EQ(host, "10.0.0.5");
}

} // namespace
