/*
 * Checks the layouts of four stored record classes, then the way a download queue entry reacts to
 * its setters. The fixture brings a TCvMemoryDownloadQueueItem into the state of an unmodified
 * stored record under a fake clock. Each test moves the clock where a new stamp has to be told
 * from the old one, calls setters, and looks at three things apart: the value, the LastModified
 * stamp and the modified marks.
 */
#include "KroShare/uKroFrameworkClasses.h"
#include "model/events/uCvInvalidAlarmCriteria.h"
#include "model/jobs/uCvMemoryDownloadQueueItem.h"
#include "model/measurements/uR3300MemoryType.h"
#include "model/topology/uR3300DeviceInputJoin.h"
#include "model/uModelClasses.h"
#include "testing/uClassLayout.h"
#include "testing/uFakeClock.h"

#include <gtest/gtest.h>

using namespace kroshare;
using namespace model;

namespace {

const TClassLayout R3300StoredLayouts[] = {
    {&TCvMemoryDownloadQueueItem::StaticClass(), "TCvMemoryDownloadQueueItem", "CvMemoryDownloadQueueItem",
     "CvMemoryDownloadQueueItemID", 21,
     "CvMemoryDownloadQueueItemID:Integer R3300ID:Integer MonoblockStringID:Integer LastExaminationTime:TDateTime "
     "DownloadType:Integer MonoblockStringIndex:Integer ProgressState:Integer Priority:Integer "
     "DownloadState:Integer Attempt:Integer LastModified:TDateTime DownloadTimestamp:TDateTime"},
    {&TR3300DeviceInputJoin::StaticClass(), "TR3300DeviceInputJoin", "R3300DeviceInputJoin",
     "R3300DeviceInputJoinID", 21, "R3300DeviceInputJoinID:Integer DeviceInputID:Integer R3300ID:Integer"},
    {&TR3300MemoryType::StaticClass(), "TR3300MemoryType", "R3300MemoryType", "R3300MemoryTypeID", 21,
     "R3300MemoryTypeID:Integer Description:string20 IsTriggered:Boolean ModMemoryType:Integer Samples:Integer "
     "SecondsPerIntervalUnit:Integer"},
    {&TCvInvalidAlarmCriteria::StaticClass(), "TCvInvalidAlarmCriteria", "CvInvalidAlarmCriteria",
     "CvInvalidAlarmCriteriaID", 21,
     "CvInvalidAlarmCriteriaID:Integer EventTypeID:Integer R3300:Integer StringNumber:Integer MBNumber1:Integer "
     "MBNumber2:Integer"},
};

// A stored queue entry, last stamped at the start of the fake clock.
class DownloadQueueItemTest : public ::testing::Test {
protected:
    DownloadQueueItemTest()
    {
        // These values are what the tests later repeat to show that an equal value is no change.
        // Setting the state also stamps LastModified from the fake clock. The state is forced
        // last, so that none of this setup counts as a modification.
        FItem->SetDownloadState(1);
        FItem->SetAttempt(3);
        FItem->SetDownloadTimestamp(EncodeDateTime(2024, 5, 1, 0, 0, 0, 0));
        FItem->EndUpdate();
        FItem->ForceState(isPersistent);
    }

    // Moves the clock so that a fresh stamp differs from the previous one; without the step, a
    // setter that failed to stamp would still pass.
    void Later() { FClock.Advance(std::chrono::minutes(5)); }

    // Declared before the entry so that the fake time is already in force when the entry is
    // created and first stamped.
    TFakeClock FClock{EncodeDateTime(2024, 5, 6, 7, 8, 9, 0)};
    std::unique_ptr<TCvMemoryDownloadQueueItem> FItem = TCvMemoryDownloadQueueItem::Create();
};

} // namespace

TEST(R3300StoredRecords, ClassesAnswerTheirLayout)
{
    ExpectClassLayouts(R3300StoredLayouts);
    // Of these classes only TR3300MemoryType has a string field, Description with 20 characters.
    ExpectStringFieldsCut(R3300StoredLayouts);
    ExpectRegisteredByEveryName(R3300StoredLayouts, [] {
        RegisterFrameworkClasses();
        RegisterModelClasses();
    });
}

// Every state report stamps the entry, also one that repeats the state; only
// a new state marks the entry modified.
TEST_F(DownloadQueueItemTest, StateReportStampsTheEntry)
{
    EXPECT_EQ(FItem->GetLastModified(), Now());

    Later();
    // Repeats the state given by the fixture: the stamp moves on, yet state and marks stay as they
    // were.
    FItem->SetDownloadState(1);
    EXPECT_EQ(FItem->GetLastModified(), Now());
    EXPECT_EQ(FItem->State(), isPersistent);
    EXPECT_FALSE(FItem->IsModified("DownloadState"));
    EXPECT_FALSE(FItem->IsModified("LastModified"));

    Later();
    FItem->SetDownloadState(2);
    EXPECT_EQ(FItem->GetLastModified(), Now());
    EXPECT_EQ(FItem->State(), isPersistentModified);
    EXPECT_TRUE(FItem->IsModified("DownloadState"));
    // The stamp has just changed too, but it does not count as a modified field even when the
    // entry itself becomes modified.
    EXPECT_FALSE(FItem->IsModified("LastModified"));
}

// Progress moves often: it stamps the entry but never marks it modified,
// and neither does setting the stamp itself.
TEST_F(DownloadQueueItemTest, ProgressAndStampAreSetWithoutMarkingTheEntry)
{
    Later();
    FItem->SetProgressState(40);
    EXPECT_EQ(FItem->GetProgressState(), 40);
    EXPECT_EQ(FItem->GetLastModified(), Now());

    const TDateTime stamp = EncodeDateTime(2020, 1, 2, 3, 4, 5, 0);
    // An old stamp is put in first, so the next step shows that setting progress by field name
    // stamps the entry just as the direct setter does.
    FItem->SetLastModified(stamp);
    FItem->SetFieldByName("ProgressState", TVariant(-1));
    EXPECT_EQ(FItem->GetProgressState(), -1);
    EXPECT_EQ(FItem->GetLastModified(), Now());
    // Set once more, because the progress change replaced it. This time the given time must stay
    // and not be replaced by the present one.
    FItem->SetLastModified(stamp);
    EXPECT_EQ(FItem->GetLastModified(), stamp);

    EXPECT_EQ(FItem->State(), isPersistent);
    // One flag for each of the twelve fields in the layout, all still unmarked after every setter
    // above.
    EXPECT_EQ(FItem->ModifiedFlags(), std::string(12, 'N'));
}

TEST_F(DownloadQueueItemTest, OtherFieldsFollowTheChangeProtocol)
{
    // Both values equal the fixture's, so neither call may mark the entry. The later date differs
    // by one day, and only its own field is marked.
    FItem->SetDownloadTimestamp(EncodeDateTime(2024, 5, 1, 0, 0, 0, 0));
    FItem->SetAttempt(3);
    EXPECT_EQ(FItem->State(), isPersistent);

    FItem->SetDownloadTimestamp(EncodeDateTime(2024, 5, 2, 0, 0, 0, 0));
    EXPECT_TRUE(FItem->IsModified("DownloadTimestamp"));
    EXPECT_FALSE(FItem->IsModified("Attempt"));
    EXPECT_EQ(FItem->State(), isPersistentModified);
}
