#include "server/calls/uRPCSecurityHandler.h"

#include "model/users/uAccessLevel.h"
#include "model/users/uVeltoAction.h"
#include "model/users/uVeltoActionSetting.h"
#include "server/calls/uCvHandlerRecords.h"
#include "server/engine/uVeltoServerEngine.h"

std::string TRPCSecurityHandler::Messages()
{
    return CombineRPCMessages({"RPC_SECURITY_GETVELTOACTIONS", "RPC_SECURITY_SETVELTOACTION",
                               "RPC_SECURITY_GETACCESSLEVELS", "RPC_SECURITY_GETACCESSLEVEL",
                               "RPC_SECURITY_SETACCESSLEVEL", "RPC_SECURITY_DELETEACCESSLEVEL",
                               "RPC_SECURITY_GETVELTOACTIONSETTING", "RPC_SECURITY_GETVELTOACTIONSETTINGSALL",
                               "RPC_SECURITY_GETVELTOACTIONSETTINGSFILTERED", "RPC_SECURITY_SETVELTOACTIONSETTING"});
}

void TRPCSecurityHandler::Execute()
{
    const std::string &name = MessageName();
    if (name == "RPC_SECURITY_GETVELTOACTIONS")
        GetVeltoActions();
    else if (name == "RPC_SECURITY_SETVELTOACTION")
        SetVeltoAction();
    else if (name == "RPC_SECURITY_GETACCESSLEVELS")
        GetAccessLevels();
    else if (name == "RPC_SECURITY_GETACCESSLEVEL")
        GetAccessLevel();
    else if (name == "RPC_SECURITY_SETACCESSLEVEL")
        SetAccessLevel();
    else if (name == "RPC_SECURITY_DELETEACCESSLEVEL")
        DeleteAccessLevel();
    else if (name == "RPC_SECURITY_GETVELTOACTIONSETTING")
        GetVeltoActionSetting();
    else if (name == "RPC_SECURITY_GETVELTOACTIONSETTINGSALL")
        GetVeltoActionSettingsAll();
    else if (name == "RPC_SECURITY_GETVELTOACTIONSETTINGSFILTERED")
        GetVeltoActionSettingsFiltered();
    else if (name == "RPC_SECURITY_SETVELTOACTIONSETTING")
        SetVeltoActionSetting();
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
