#include "client/foundation/uClientAdministrator.h"

#include "client/foundation/uClientUserMgr.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "model/users/uAccessLevel.h"

#include <memory>
#include <string_view>

using namespace model;

namespace {

// The level whose users may do everything, as the server names it.
constexpr std::string_view AdministratorLevelName = "Admin";

} // namespace

bool LoggedInUserIsAdministrator()
{
    const TCvUser *user = TClientUserMgr::Singleton().GetCurrentUser();
    if (!user)
        return false;
    // The level as the server holds it now, not as a cache may remember it.
    const std::unique_ptr<TAccessLevel> level = TAccessLevel::Create();
    ServerCalls().GetAccessLevel(user->GetAccessLevel(), *level);
    return level->GetName() == AdministratorLevelName;
}
