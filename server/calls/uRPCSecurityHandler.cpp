#include "server/calls/uRPCSecurityHandler.h"

#include "model/users/uAccessLevel.h"
#include "model/users/uVeltoAction.h"
#include "model/users/uVeltoActionSetting.h"
#include "server/calls/uCvHandlerRecords.h"
#include "server/engine/uVeltoServerEngine.h"

namespace server {

std::span<const TCvCall<TRPCSecurityHandler>> TRPCSecurityHandler::Calls()
{
    using H = TRPCSecurityHandler;
    // Writing the levels and their rights is the administrator's.
    static const TCvCall<H> calls[] = {
        {"RPC_SECURITY_GETVELTOACTIONS", &H::GetVeltoActions},
        {"RPC_SECURITY_SETVELTOACTION", &H::SetVeltoAction, ForAdministrator()},
        {"RPC_SECURITY_GETACCESSLEVELS", &H::GetAccessLevels},
        {"RPC_SECURITY_GETACCESSLEVEL", &H::GetAccessLevel},
        {"RPC_SECURITY_SETACCESSLEVEL", &H::SetAccessLevel, ForAdministrator()},
        {"RPC_SECURITY_DELETEACCESSLEVEL", &H::DeleteAccessLevel, ForAdministrator()},
        {"RPC_SECURITY_GETVELTOACTIONSETTING", &H::GetVeltoActionSetting},
        {"RPC_SECURITY_GETVELTOACTIONSETTINGSALL", &H::GetVeltoActionSettingsAll},
        {"RPC_SECURITY_GETVELTOACTIONSETTINGSFILTERED", &H::GetVeltoActionSettingsFiltered},
        {"RPC_SECURITY_SETVELTOACTIONSETTING", &H::SetVeltoActionSetting, ForAdministrator()},
    };
    return calls;
}

void TRPCSecurityHandler::GetVeltoActions()
{
    TVeltoActions actions;
    GetEngine().Users().GetVeltoActions(actions);
    const auto writer = NewWriter(true);
    writer->AddItems(actions);
    writer->Commit();
}

void TRPCSecurityHandler::SetVeltoAction()
{
    const auto action = RecordAs<TVeltoAction>(NewReader()->GetItem());
    GetEngine().Users().SetVeltoAction(*action);
}

void TRPCSecurityHandler::GetAccessLevels()
{
    TAccessLevels levels;
    GetEngine().Users().GetAccessLevels(levels);
    const auto writer = NewWriter(true);
    writer->AddItems(levels);
    writer->Commit();
}

void TRPCSecurityHandler::GetAccessLevel()
{
    const int levelId = NewReader()->GetInteger();
    const auto level = EmptyRecord<TAccessLevel>();
    GetEngine().Users().GetAccessLevel(levelId, *level);
    const auto writer = NewWriter(true);
    writer->AddItem(level.get());
    writer->Commit();
}

void TRPCSecurityHandler::SetAccessLevel()
{
    const auto level = RecordAs<TAccessLevel>(NewReader()->GetItem());
    GetEngine().Users().SetAccessLevel(*level);
    const auto writer = NewWriter(true);
    writer->AddBoolean(true);
    writer->Commit();
}

void TRPCSecurityHandler::DeleteAccessLevel()
{
    const int levelId = NewReader()->GetInteger();
    GetEngine().Users().DeleteAccessLevel(levelId);
}

void TRPCSecurityHandler::GetVeltoActionSetting()
{
    const int settingId = NewReader()->GetInteger();
    const auto setting = EmptyRecord<TVeltoActionSetting>();
    GetEngine().Users().GetVeltoActionSetting(settingId, *setting);
    const auto writer = NewWriter(true);
    writer->AddItem(setting.get());
    writer->Commit();
}

void TRPCSecurityHandler::GetVeltoActionSettingsAll()
{
    TVeltoActionSettings settings;
    GetEngine().Users().GetVeltoActionSettings(settings);
    const auto writer = NewWriter(true);
    writer->AddItems(settings);
    writer->Commit();
}

void TRPCSecurityHandler::GetVeltoActionSettingsFiltered()
{
    const int levelId = NewReader()->GetInteger();
    TVeltoActionSettings settings;
    GetEngine().Users().GetVeltoActionSettings(settings, levelId);
    const auto writer = NewWriter(true);
    writer->AddItems(settings);
    writer->Commit();
}

void TRPCSecurityHandler::SetVeltoActionSetting()
{
    const auto setting = RecordAs<TVeltoActionSetting>(NewReader()->GetItem());
    GetEngine().Users().SetVeltoActionSetting(*setting);
}

} // namespace server
