#pragma once

#include "KroShare/uKroDateTime.h"
#include "tools/veltoutils/uVeltoUtilsModule.h"

#include <map>
#include <string>

using namespace kroshare;

namespace veltoutils {

// The console's "Alarms" module: lists the stored alarms of a date range and
// changes their states directly in the event table, past the server's
// caches. Each statement is its own unit of work.
class TAlarmsModule final : public TVeltoUtilsModule {
public:
    using TVeltoUtilsModule::TVeltoUtilsModule;

    void ListParams(std::vector<std::string> &lines) override;
    bool ValidateParams(std::vector<std::string> &errors) override;
    void Execute(std::vector<std::string> &output) override;

private:
    // The event table and its columns, as the catalogue names them.
    struct TEventTable {
        std::string Table;
        std::string R3300ID;
        std::string EventTime;
        std::string StateMode;
    };

    TEventTable EventTable() const;
    void LoadR3300s();
    std::string GetSiteName(int r3300Id) const;

    void ListAlarms(TDateTime from, TDateTime to);
    void ConvertAlarms(const std::string &fromState, const std::string &toState, TDateTime from, TDateTime to,
                       std::vector<std::string> &output);
    void CleanAlarms(const std::string &fromCode, const std::string &toCode, std::vector<std::string> &output);

    std::map<int, std::string> FSiteNames;
};

} // namespace veltoutils
