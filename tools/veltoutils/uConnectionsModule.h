#pragma once

#include "tools/veltoutils/uVeltoUtilsModule.h"

#include <string>

namespace protocol {
class TCvServerModule;
} // namespace protocol

namespace veltoutils {

// Switches the monitors' connections on and off through the running server,
// with the server's own calls, so the server learns of each change at once.
// It logs in to the server on this machine over TLS-SRP as the user of the
// console setting [Connections] "User" of VeltoUtils.ini beside the program
// (default "Admin"), on the PORT of the server's CvMonitorServer.ini beside
// the program, with the password of the credentials store's slot 11
// ("QUORV" while the slot is empty). It never opens the database.
class TConnectionsModule final : public TVeltoUtilsModule {
public:
    using TVeltoUtilsModule::TVeltoUtilsModule;

    void ListParams(std::vector<std::string> &lines) override;
    bool ValidateParams(std::vector<std::string> &errors) override;
    void Execute(std::vector<std::string> &output) override;
    // The call password while it is the published default.
    std::vector<std::string> Warnings() const override;

private:
    // The tasks, each on the connection of the run.
    void List(protocol::TCvServerModule &server);
    void SetAll(protocol::TCvServerModule &server, bool enabled);
    void SetOne(protocol::TCvServerModule &server, int r3300Id, bool enabled);
    void MakeList(protocol::TCvServerModule &server, const std::string &fileName);
    void UseList(protocol::TCvServerModule &server, const std::string &fileName);
};

} // namespace veltoutils
