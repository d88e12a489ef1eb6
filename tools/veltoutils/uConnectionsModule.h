#pragma once

#include "tools/veltoutils/uVeltoUtilsModule.h"

#include <memory>
#include <string>

class TCvClientConnection;
class TCvServerModule;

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
    explicit TConnectionsModule(const TModuleContext &context);
    ~TConnectionsModule() override;

    void ListParams(std::vector<std::string> &lines) override;
    bool ValidateParams(std::vector<std::string> &errors) override;
    void Execute(std::vector<std::string> &output) override;

private:
    void List();
    void SetAll(bool enabled);
    void SetOne(int r3300Id, bool enabled);
    void MakeList(const std::string &fileName);
    void UseList(const std::string &fileName);

    // Set while a task runs.
    TCvServerModule *FServer = nullptr;
};

} // namespace veltoutils
