#include "server/actions/uCvAction.h"
#include "server/actions/uServerActions.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <gtest/gtest.h>

#include <memory>

using namespace server;

namespace {

// Made over the services, which must outlive it.
std::unique_ptr<TCvAction> NewAction(const TServerServices &services)
{
    RegisterServerActions();
    const TCvActionCreate create = TCvActionRegistry::Find("action_force_monoblock_limits_update");
    return create ? create(services) : nullptr;
}

// The engine and the R3300 call handler queue "<id>,0"; "<id>,-1" is urgent.
TEST(ActionForceMonoblockLimitsUpdateData, ReadsTheControllerAndItsUrgency)
{
    const TServerServices services(ServerParameters());
    const struct {
        const char *Data;
        bool Accepted;
        int Priority;
    } cases[] = {
        {"42,0", true, 20},
        {"42,-1", true, 10},
        {"42,Yes", true, 10},
        {"", false, 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Data);
        const std::unique_ptr<TCvAction> action = NewAction(services);
        ASSERT_TRUE(action);
        EXPECT_EQ(action->ActionIdentifier(), "ACTION_FORCE_MONOBLOCK_LIMITS_UPDATE");
        EXPECT_EQ(action->AcceptDataPacket(c.Data), c.Accepted);
        EXPECT_EQ(action->GetPriority(), c.Priority);
    }
    for (const char *unreadable : {"42", "x,0"})
        EXPECT_THROW(NewAction(services)->AcceptDataPacket(unreadable), EActionParamDecode) << unreadable;
}

} // namespace
