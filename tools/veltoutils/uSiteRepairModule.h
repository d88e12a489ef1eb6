#pragma once

#include "tools/veltoutils/uR3300Rows.h"
#include "tools/veltoutils/uVeltoUtilsModule.h"

namespace veltoutils {

// The console's "SiteRepair" module: lists the monitors with the state of
// their connection records, reports the broken ones (no base row, or a base
// row with neither a socket nor a serial level) and gives each broken one a
// new disabled socket connection to 127.0.0.1:10001, which an operator then
// points at the controller. It also clears every monitor's configuration
// updating flag. Direct SQL on the catalogue's tables, past the item layer.
class TSiteRepairModule final : public TVeltoUtilsModule {
public:
    using TVeltoUtilsModule::TVeltoUtilsModule;

    void ListParams(std::vector<std::string> &lines) override;
    bool ValidateParams(std::vector<std::string> &errors) override;
    void Execute(std::vector<std::string> &output) override;

private:
    void ListR3300s();
    void Scan(std::vector<std::string> &output);
    void ScanDetailed(std::vector<std::string> &output);
    void Fix(std::optional<int> key, std::vector<std::string> &output);
    // The old connection rows go, a new socket record is written and the
    // monitor points to it, all in one transaction: a failure on the way
    // leaves the monitor as it was.
    void RepairR3300(const TR3300 &r3300, std::vector<std::string> &output);
    void ClearUpdating();

    std::vector<TR3300> FR3300s;
};

} // namespace veltoutils
