// The memory download view's cell texts and what a priority change sends,
// in-process, on jobs made by hand.

#include "client/views/uMemoryDownloadView.h"

#include "KroShare/uKroDateTime.h"
#include "model/jobs/uCvMemoryDownloadQueueItem.h"
#include "qtplatform/tests/QtTestApplication.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;

namespace {

using Column = TMemoryDownloadColumn;

struct TJob {
    int Key = 7;
    int Priority = 0;
    int State = 0;
    int Type = 0;
    int String = 1;
    int Progress = 0;
    TDateTime Timestamp;
    TDateTime Examined;
};

std::unique_ptr<TCvMemoryDownloadQueueItem> Job(const TJob &job)
{
    std::unique_ptr<TCvMemoryDownloadQueueItem> item = TCvMemoryDownloadQueueItem::Create();
    item->SetCvMemoryDownloadQueueItemID(job.Key);
    item->SetR3300ID(12);
    item->SetPriority(job.Priority);
    item->SetDownloadState(job.State);
    item->SetDownloadType(job.Type);
    item->SetMonoblockStringIndex(job.String);
    item->SetProgressState(job.Progress);
    item->SetDownloadTimestamp(job.Timestamp);
    item->SetLastExaminationTime(job.Examined);
    item->EndUpdate();
    return item;
}

const TMemoryDownloadNames Names{
    [](int id) { return "System " + std::to_string(id); },
    [](int id, int string) { return "S" + std::to_string(id) + "/" + std::to_string(string); }};

class MemoryDownloadCells : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
};

} // namespace

TEST_F(MemoryDownloadCells, EachColumnsTextFollowsTheJob)
{
    const TDateTime december = EncodeDateTime(2024, 12, 16, 14, 30, 0, 0);
    struct TCase {
        const char *Name;
        TJob Job;
        Column Cell;
        std::string Text;
    };
    const TCase cases[] = {
        {"normal", {.Priority = 0}, Column::Priority, "Normal"},
        {"high", {.Priority = 1}, Column::Priority, "High"},
        {"absolute 2", {.Priority = 2}, Column::Priority, "Absolute"},
        {"absolute 3", {.Priority = 3}, Column::Priority, "Absolute"},
        {"normal with the delete flag", {.Priority = 0x10000}, Column::Priority, "Normal"},
        {"high with the delete flag", {.Priority = 0x10001}, Column::Priority, "High"},
        {"no such priority", {.Priority = 4}, Column::Priority, ""},
        {"system by name", {}, Column::System, "System 12"},
        {"a string by name", {.String = 2}, Column::String, "S12/2"},
        {"all strings", {.String = -2}, Column::String, "All"},
        {"a discharge with its time", {.Type = 1, .Timestamp = december}, Column::Date, "16/12/2024 14:30"},
        {"a discharge without a time", {.Type = 1}, Column::Date, "-"},
        {"a discharge of 1 January 1990", {.Type = 1, .Timestamp = EncodeDate(1990, 1, 1)}, Column::Date, "-"},
        {"a charge with a time", {.Type = 0, .Timestamp = december}, Column::Date, "-"},
        {"idle", {.State = 0}, Column::State, "Idle"},
        {"active", {.State = 1}, Column::State, "Active"},
        {"bin", {.State = 2}, Column::State, "Bin"},
        {"charge", {.Type = 0}, Column::Type, "Charge"},
        {"discharge", {.Type = 1}, Column::Type, "Discharge"},
        {"long-term", {.Type = 2}, Column::Type, "Long-term"},
        {"impedance", {.Type = 3}, Column::Type, "Impedance"},
        {"limits", {.Type = 4}, Column::Type, "Limits"},
        {"mapping", {.Type = 5}, Column::Type, "Mapping"},
        {"no progress yet", {.Progress = 0}, Column::Progress, "0%"},
        {"half way", {.Progress = 50}, Column::Progress, "50%"},
        {"done", {.Progress = 100}, Column::Progress, "100%"},
        {"past the end", {.Progress = 101}, Column::Progress, "..."},
        {"unknown", {.Progress = -1}, Column::Progress, "..."},
    };
    for (const TCase &test : cases) {
        SCOPED_TRACE(test.Name);
        EXPECT_EQ(MemoryDownloadCellText(*Job(test.Job), test.Cell, false, Names), test.Text);
    }
}

// With "-debug" the state carries the time the job was last looked at and
// the type the job's key.
TEST_F(MemoryDownloadCells, DebugModeAddsTheExaminationTimeAndTheKey)
{
    const TJob job{.Key = 41, .State = 1, .Type = 1, .Examined = EncodeDateTime(2024, 12, 16, 9, 5, 0, 0)};
    EXPECT_EQ(MemoryDownloadCellText(*Job(job), Column::State, true, Names), "Active(16/12/2024 09:05)");
    EXPECT_EQ(MemoryDownloadCellText(*Job(job), Column::Type, true, Names), "Discharge(41)");
    EXPECT_EQ(MemoryDownloadCellText(*Job(job), Column::State, false, Names), "Active");
}

// "Set High" and "Set Normal" replace the priority in the low 16 bits and
// keep the delete-after-download flag of bit 16.
TEST_F(MemoryDownloadCells, APriorityChangeKeepsTheDeleteFlag)
{
    struct TCase {
        int Packed;
        int Priority;
        int Sent;
    };
    const TCase cases[] = {
        {0x10000, 1, 0x10001}, {0x10001, 0, 0x10000}, {0, 1, 1}, {1, 0, 0}, {0x10002, 1, 0x10001},
    };
    for (const TCase &test : cases) {
        SCOPED_TRACE(test.Packed);
        const std::unique_ptr<TCvMemoryDownloadQueueItem> job = Job({.Key = 5, .Priority = test.Packed, .Type = 1});
        TCvMemoryDownloadQueueItems copies;
        CollectPriorityCopies({job.get()}, test.Priority, copies);
        ASSERT_EQ(copies.Count(), 1);
        const auto &copy = static_cast<const TCvMemoryDownloadQueueItem &>(*copies.GetItem(0));
        EXPECT_EQ(copy.GetPriority(), test.Sent);
        EXPECT_EQ(copy.GetCvMemoryDownloadQueueItemID(), 5);
        EXPECT_EQ(copy.GetDownloadType(), 1);
        EXPECT_EQ(job->GetPriority(), test.Packed) << "the view's own job is left alone";
    }
}
