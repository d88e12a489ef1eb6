#include "server/actions/uCvAction.h"
#include "server/actions/uServerActions.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <gtest/gtest.h>

#include <memory>

using namespace server;

namespace {

// The data each housekeeping action takes as the schedules send it, and the
// place it is queued at.
TEST(HousekeepingActions, AreRegisteredWithTheirDataAndPriorities)
{
    RegisterServerActions();
    const TServerServices services(ServerParameters());
    const struct {
        const char *Identifier;
        const char *Data;
        bool Accepted;
        int Priority;
    } cases[] = {
        {"ACTION_DISK_SPACE", "0,-1", true, 10},
        {"ACTION_DISK_SPACE", "0,0", true, 20},
        {"ACTION_DISK_SPACE", "", false, 20},
        {"ACTION_LOG_CLEAN", "172800,*.log", true, 10},
        {"ACTION_TRANSACTION_COUNT", "0,-1", true, 0},
        {"ACTION_TRANSACTION_COUNT", "", true, 0},
        {"ACTION_CHECK_MAIL_SERVER", "CheckMailServerError", true, 20},
        {"ACTION_CHECK_MAIL_SERVER", "", false, 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Identifier) + " " + c.Data);
        const TCvActionCreate create = TCvActionRegistry::Find(c.Identifier);
        ASSERT_TRUE(create);
        const std::unique_ptr<TCvAction> action = create(services);
        EXPECT_EQ(action->ActionIdentifier(), c.Identifier);
        EXPECT_EQ(action->AcceptDataPacket(c.Data), c.Accepted);
        EXPECT_EQ(action->GetPriority(), c.Priority);
    }
}

} // namespace
