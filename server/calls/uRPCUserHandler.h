#pragma once

#include "server/calls/uCVRemoteProcHandler.h"
#include "server/settings/uServerNamespace.h"

#include <span>

namespace server {

// Answers the client's calls on users and their passwords, event notes,
// files of the export folder fetched in parts, and whether e-mail
// notifications are on. Who may make which call is the call policy's
// business, decided before Execute runs.
//
// Not thread-safe: one object serves one call on its connection's thread.
class TRPCUserHandler : public TCvCallTableHandler<TRPCUserHandler> {
public:
    using TCvCallTableHandler::TCvCallTableHandler;

    static std::span<const TCvCall<TRPCUserHandler>> Calls();
    const char *ClassName() const override { return "TRPCUserHandler"; }

private:
    void GetUsers();
    void GetUser();
    void SaveUser();
    void DeleteUser();
    void SetPassword();
    void GetPassword();
    void GetNote();
    void SaveNote();
    void GetFileSize();
    void GetFilePart();
    void GetEmailNotificationsEnabled();
};

} // namespace server
