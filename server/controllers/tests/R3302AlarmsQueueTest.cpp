#include "server/controllers/r3302/uR3302AlarmsQueue.h"

#include <gtest/gtest.h>

#include <vector>

using namespace server;

namespace {

TR3302AlarmBatch Batch(int r3302Id, int alarms)
{
    TR3302AlarmBatch batch;
    batch.R3302ID = r3302Id;
    for (int i = 0; i < alarms; ++i) {
        TR3302EventDetail &detail = *batch.Details->Add();
        detail.SetR3302ID(r3302Id);
        detail.EndUpdate();
    }
    return batch;
}

// The controller and alarm count of each batch, in order.
std::vector<std::pair<int, int>> Shape(const std::vector<TR3302AlarmBatch> &batches)
{
    std::vector<std::pair<int, int>> shape;
    for (const TR3302AlarmBatch &batch : batches)
        shape.emplace_back(batch.R3302ID, batch.Details->Count());
    return shape;
}

// Without a consumer a controller's newer set replaces its waiting one, so
// the queue never holds more than one batch per controller.
TEST(R3302AlarmsQueue, WithoutAConsumerOnlyTheLatestSetOfEachControllerWaits)
{
    TR3302AlarmsQueue queue;
    for (int round = 0; round < 1000; ++round) {
        queue.Add(Batch(7, 2));
        queue.Add(Batch(8, 1));
    }
    queue.Add(Batch(7, 0));
    EXPECT_EQ(queue.Count(), 2u);
    EXPECT_EQ(Shape(queue.TakeAll()), (std::vector<std::pair<int, int>>{{8, 1}, {7, 0}}));
    EXPECT_EQ(queue.Count(), 0u);
}

// A consumer gets every batch in order, the empty ones included.
TEST(R3302AlarmsQueue, AnAttachedConsumerGetsEveryBatchInOrder)
{
    TR3302AlarmsQueue queue;
    queue.AttachConsumer();
    queue.Add(Batch(7, 2));
    queue.Add(Batch(7, 0));
    queue.Add(Batch(8, 1));
    EXPECT_EQ(Shape(queue.TakeAll()), (std::vector<std::pair<int, int>>{{7, 2}, {7, 0}, {8, 1}}));
    queue.DetachConsumer();
    queue.Add(Batch(7, 1));
    queue.Add(Batch(7, 3));
    EXPECT_EQ(Shape(queue.TakeAll()), (std::vector<std::pair<int, int>>{{7, 3}}));
}

} // namespace
