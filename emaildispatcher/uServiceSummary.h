#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "emaildispatcher/uEmailDispatcherNamespace.h"

namespace platform {
class TServiceControl;
}

namespace emaildispatcher {

// One service of the heartbeat's Services section.
struct TServiceSummaryItem {
    // The systemd unit without ".service".
    std::string ServiceName;
    std::string Folder;
    std::string ExeName;
    // The service state number (1 stopped ... 4 running).
    std::int32_t State = 1;
    // Resident size in bytes; 0 when the program is not running.
    std::int64_t Memory = 0;
    // "major.minor.release.build", or "?" when the program has none.
    std::string Version = "?";
};

// The running programs as the summary sees them: the machine's (/proc) unless
// a test gives a table of its own.
struct TServiceProcesses {
    // The resident bytes of the first process whose executable's file name is
    // `exeName` (letter case and a trailing ".exe" ignored); 0 when none runs.
    std::function<std::int64_t(std::string_view exeName)> MemorySize;
    // The executable path of the first process whose executable's file name
    // contains `text` (letter case ignored); empty when none runs.
    std::function<std::string(std::string_view text)> ExePath;

    static TServiceProcesses Machine();
};

// The system's services as the administration utility lists them
// ([Services] of its settings file: Service<n>.Process names the unit,
// .Path and .Exename the program, n from 0 to MaxServices - 1, each service
// counted only with all three keys), then the database server, each with its
// state, memory and version at the time of construction.
//
// Built and read by one thread.
class TServiceSummary {
public:
    static constexpr int MaxServices = 256;
    // The database server's row.
    static constexpr const char *DatabaseUnit = "firebird3.0";
    static constexpr const char *DatabaseProcess = "firebird";

    // A missing settings file lists the database server alone. `control`
    // and `processes` are used only during construction.
    TServiceSummary(const std::string &adminUtilityIni, platform::TServiceControl &control,
                    const TServiceProcesses &processes = TServiceProcesses::Machine());

    const std::vector<TServiceSummaryItem> &Services() const { return FServices; }

private:
    // Constant after construction.
    std::vector<TServiceSummaryItem> FServices;
};

} // namespace emaildispatcher
