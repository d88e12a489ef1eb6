#pragma once

#include "platform/uCvServiceStatus.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace adminutility {

// The system's services as the utility controls them, over the service
// manager. A service is named by its "Process" value in the utility's
// settings; its unit is that name with ".service", exactly as written.
// Every call names the machine: empty (this one) is the only one reached.
// As thread-safe as the service manager given.
class TCvServices {
public:
    using TResult = platform::TServiceCommandResult;

    // Without a manager, systemd's.
    explicit TCvServices(std::shared_ptr<platform::TServiceControl> control = nullptr);

    static std::string UnitOf(const std::string &serviceName) { return serviceName + ".service"; }

    // The service's state (1 stopped … 7 paused); 1 for every failure, so a
    // service that does not exist reads as stopped.
    std::int32_t ServiceGetStatus(const std::string &machine, const std::string &serviceName);
    // Appends the name of every installed service, in any state. When the
    // manager cannot be asked the list stays as it was and the result says
    // why.
    TResult ServiceGetCleanList(const std::string &machine, std::vector<std::string> &list);
    // Hand the start or stop to the manager; its refusal comes back.
    TResult ServiceStart(const std::string &machine, const std::string &serviceName);
    TResult ServiceStop(const std::string &machine, const std::string &serviceName);
    // Whether at least one of the services is installed and not stopped.
    bool IsServicesRunning(const std::vector<std::string> &serviceNames);

    // Writes the service's unit file into `unitFolder`, reloads the manager
    // and enables the unit. Refused, before anything is written, for a name
    // that cannot name a file or a program path that is not an absolute path
    // to an existing file.
    TResult ServiceInstall(const std::string &serviceName, const std::string &description,
                           const std::string &program, const std::string &unitFolder);
    // Disables the unit, removes its file from `unitFolder` and reloads the
    // manager. Refused with "Missing file:" and the path when the folder
    // holds no such file.
    TResult ServiceUninstall(const std::string &serviceName, const std::string &unitFolder);

private:
    std::shared_ptr<platform::TServiceControl> FControl;
};

} // namespace adminutility
