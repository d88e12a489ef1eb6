#pragma once

#include "tools/veltoutils/uR3300Rows.h"
#include "tools/veltoutils/uVeltoUtilsModule.h"

#include <string>
#include <vector>

namespace veltoutils {

// Switches the sites' connection records on and off directly in the
// database, for when the server is not running; saves the Enabled flags to
// a states file and restores them, and drops the open TCP connections to
// the enabled controllers.
class TRawConnectionsModule final : public TVeltoUtilsModule {
public:
    using TVeltoUtilsModule::TVeltoUtilsModule;

    void ListParams(std::vector<std::string> &lines) override;
    bool ValidateParams(std::vector<std::string> &errors) override;
    void Execute(std::vector<std::string> &output) override;

private:
    void List();
    void SetConnectionEnabled(int connectionInfoKey, bool enabled);
    void SetEnabled(const TR3300 &monitor, bool enabled);
    void SetEnabled(int r3300Id, bool enabled);
    void SetAllEnabled(bool enabled);
    void SaveStates(const std::string &fileName);
    void LoadStates(const std::string &fileName);
    void ForceDisconnects();

    std::string FSetEnabledSql;
    std::vector<TR3300> FR3300s;
    std::vector<std::string> *FOutput = nullptr;
};

} // namespace veltoutils
