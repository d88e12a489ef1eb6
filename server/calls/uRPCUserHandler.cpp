#include "server/calls/uRPCUserHandler.h"

#include "KroShare/uKroLog.h"
#include "model/users/uCvUser.h"
#include "server/calls/uCVTCPConnectionManager.h"
#include "server/calls/uCvHandlerRecords.h"
#include "server/engine/uVeltoServerEngine.h"

#include <cstdint>
#include <limits>

namespace server {

std::span<const TCvCall<TRPCUserHandler>> TRPCUserHandler::Calls()
{
    using H = TRPCUserHandler;
    // Writing users is the administrator's; a password record its own
    // user's or the administrator's.
    static const TCvCall<H> calls[] = {
        {"RPC_GETUSERS", &H::GetUsers},
        {"RPC_GETUSER", &H::GetUser},
        {"RPC_SAVEUSER", &H::SaveUser, ForAdministrator()},
        {"RPC_DELETEUSER", &H::DeleteUser, ForAdministrator()},
        {"RPC_SAVENOTE", &H::SaveNote, ForAnyAction({ACTION_ALARM_STATUS_SAVE_NOTES})},
        {"RPC_GETNOTE", &H::GetNote},
        {"RPC_GETPASSWORD", &H::GetPassword, {.Right = TCvCallRight::OwnPasswordOrAdministrator}},
        {"RPC_SETPASSWORD", &H::SetPassword, {.Right = TCvCallRight::OwnPasswordOrAdministrator}},
        {"RPC_GET_FILE_SIZE", &H::GetFileSize},
        {"RPC_GET_FILE_PART", &H::GetFilePart},
        {"RPC_GET_EMAIL_NOTIFICATIONS_ENABLED", &H::GetEmailNotificationsEnabled},
    };
    return calls;
}

void TRPCUserHandler::GetUsers()
{
    TCvUsers users;
    GetEngine().Users().GetUsers(users);
    const auto writer = NewWriter(true);
    writer->AddItems(users);
    writer->Commit();
}

void TRPCUserHandler::GetUser()
{
    const int userId = NewReader()->GetInteger();
    const auto user = EmptyRecord<TCvUser>();
    GetEngine().Users().GetUser(userId, *user);
    const auto writer = NewWriter(true);
    writer->AddItem(user.get());
    writer->Commit();
}

void TRPCUserHandler::SaveUser()
{
    const auto user = RecordAs<TCvUser>(NewReader()->GetItem());
    GetEngine().Users().SaveUser(*user);
    const auto writer = NewWriter(true);
    writer->AddBoolean(true);
    writer->Commit();
}

void TRPCUserHandler::DeleteUser()
{
    const int userId = NewReader()->GetInteger();
    const auto user = EmptyRecord<TCvUser>();
    GetEngine().Users().GetUser(userId, *user);
    GetEngine().Users().DeleteUser(*user);
    const auto writer = NewWriter(true);
    writer->AddBoolean(true);
    writer->Commit();
}

void TRPCUserHandler::SetPassword()
{
    int passwordId = 0;
    std::string hash;
    {
        const auto reader = NewReader();
        passwordId = reader->GetInteger();
        hash = reader->GetParam();
    }
    // The engine refuses a text that is not a password hash.
    GetEngine().Users().SaveUserPassword(passwordId, hash);
    // No bus message tells of a new password: the handshakes' accounts are
    // loaded again on request.
    ConnectionManager().PasswordsChanged();
    const auto writer = NewWriter(true);
    writer->AddBoolean(true);
    writer->Commit();
}

void TRPCUserHandler::GetPassword()
{
    int passwordId = 0;
    std::string text;
    {
        const auto reader = NewReader();
        passwordId = reader->GetInteger();
        text = reader->GetParam();
    }
    const std::string answer = GetEngine().Users().GetUserPassword(passwordId, text);
    const auto writer = NewWriter(true);
    writer->AddParam(answer);
    writer->Commit();
}

void TRPCUserHandler::GetNote()
{
    const int noteId = NewReader()->GetInteger();
    const std::string description = GetEngine().Catalogue().GetNote(noteId);
    const auto writer = NewWriter(true);
    writer->AddParam(description);
    writer->Commit();
}

void TRPCUserHandler::SaveNote()
{
    int noteId = 0, eventId = 0;
    std::string description;
    {
        const auto reader = NewReader();
        noteId = reader->GetInteger();
        description = reader->GetParam();
        eventId = reader->GetInteger();
    }
    // 0 when nothing was stored; the engine logs why.
    const int savedId = GetEngine().Catalogue().SaveNote(noteId, description, eventId);
    const auto writer = NewWriter(true);
    writer->AddInteger(savedId);
    writer->Commit();
}

void TRPCUserHandler::GetFileSize()
{
    std::string location, fileName;
    {
        const auto reader = NewReader();
        location = reader->GetParam();
        fileName = reader->GetParam();
    }
    std::int64_t size = GetEngine().Catalogue().GetFileSize(location, fileName);
    // Sizes and offsets travel as 32-bit integers: a larger file cannot be
    // fetched whole, and a cut size would hand the client a part of it as
    // the whole file.
    if (size > std::numeric_limits<std::int32_t>::max()) {
        KroLog("File request refused: '" + fileName + "' is too large to be fetched (" + std::to_string(size) +
                   " bytes)",
               kltError);
        size = 0;
    }
    const auto writer = NewWriter(true);
    writer->AddInteger(static_cast<std::int32_t>(size));
    writer->Commit();
}

void TRPCUserHandler::GetFilePart()
{
    std::string location, fileName;
    std::int32_t offset = 0, length = 0;
    {
        const auto reader = NewReader();
        location = reader->GetParam();
        fileName = reader->GetParam();
        offset = reader->GetInteger();
        length = reader->GetInteger();
    }
    const std::string bytes = GetEngine().Catalogue().GetFilePart(location, fileName, offset, length);
    const auto writer = NewWriter(true);
    writer->AddBytes(bytes);
    writer->Commit();
}

void TRPCUserHandler::GetEmailNotificationsEnabled()
{
    const bool enabled = GetEngine().Catalogue().GetEmailNotificationsEnabled();
    // The request's boolean means nothing; it is taken off the stream all the same.
    NewReader();
    const auto writer = NewWriter(true);
    writer->AddBoolean(enabled);
    writer->Commit();
}

} // namespace server
