/*
 * Queries, starts, stops, installs and removes systemd services on behalf of the utility. Callers
 * use plain service names; the class turns them into unit names and passes the work to a
 * TServiceControl. Listing, starting and stopping work on this machine only and are refused for
 * another one. Installing and removing change the unit file on disk and also tell the manager, in
 * an order that matters, and the first step that fails ends the call with its result.
 */
#include "adminutility/uCvServices.h"

#include "adminutility/uServiceUnitFile.h"
#include "platform/uAtomicFile.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <utility>

namespace fs = std::filesystem;

namespace adminutility {

namespace {

constexpr std::string_view UnitSuffix = ".service";

// Gives the refusal for another machine in one wording, as a result and not an exception, like the
// other failures here.
TCvServices::TResult Unreachable(const std::string &machine)
{
    return TCvServices::TResult::Refused("The service manager of " + machine + " cannot be reached");
}

std::string UnitFile(const std::string &unitFolder, const std::string &serviceName)
{
    return (fs::path(unitFolder) / TCvServices::UnitOf(serviceName)).string();
}

} // namespace

// A caller may pass its own control, as a test would; a null pointer selects the one that runs
// systemctl.
TCvServices::TCvServices(std::shared_ptr<platform::TServiceControl> control)
    : FControl(control ? std::move(control) : std::make_shared<platform::TSystemctlServiceControl>())
{
}

std::int32_t TCvServices::ServiceGetStatus(const std::string &machine, const std::string &serviceName)
{
    // The machine name is handed on instead of being checked here, since a status number has no
    // room for a refusal text.
    return platform::GetServiceStatus(machine, UnitOf(serviceName), *FControl);
}

// Appends to the list without clearing it. If the machine is refused or the listing fails, the
// list stays as it was.
TCvServices::TResult TCvServices::ServiceGetCleanList(const std::string &machine, std::vector<std::string> &list)
{
    if (!platform::IsThisMachine(machine))
        return Unreachable(machine);
    std::vector<std::string> units;
    TResult listed = FControl->ListUnits(units);
    if (!listed.Done)
        return listed;
    // Units of other kinds, such as timers and sockets, are passed over. The suffix is cut off, so
    // "foo.service" is listed as "foo", the form in which callers name a service.
    for (std::string &unit : units)
        if (unit.ends_with(UnitSuffix)) {
            unit.resize(unit.size() - UnitSuffix.size());
            list.push_back(std::move(unit));
        }
    return listed;
}

TCvServices::TResult TCvServices::ServiceStart(const std::string &machine, const std::string &serviceName)
{
    return platform::IsThisMachine(machine) ? FControl->Start(UnitOf(serviceName)) : Unreachable(machine);
}

TCvServices::TResult TCvServices::ServiceStop(const std::string &machine, const std::string &serviceName)
{
    return platform::IsThisMachine(machine) ? FControl->Stop(UnitOf(serviceName)) : Unreachable(machine);
}

bool TCvServices::IsServicesRunning(const std::vector<std::string> &serviceNames)
{
    std::vector<std::string> installed;
    ServiceGetCleanList("", installed);
    return std::any_of(serviceNames.begin(), serviceNames.end(), [&](const std::string &name) {
        // The name must be in the list exactly, with the same case and no suffix, before its
        // status is asked for. Any status but ServiceStopped counts as running, so a service that
        // is still starting or stopping does too.
        return std::find(installed.begin(), installed.end(), name) != installed.end() &&
               ServiceGetStatus("", name) != platform::ServiceStopped;
    });
}

TCvServices::TResult TCvServices::ServiceInstall(const std::string &serviceName, const std::string &description,
                                                 const std::string &program, const std::string &unitFolder)
{
    // Checked before the name becomes part of a file path. Each of the three checks returns a text
    // that is empty when the value is acceptable, and nothing is written until all have passed.
    if (std::string fault = ServiceNameFault(serviceName); !fault.empty())
        return TResult::Refused(std::move(fault));
    if (std::string fault = ServiceDescriptionFault(description); !fault.empty())
        return TResult::Refused(std::move(fault));
    if (std::string fault = ProgramPathFault(program); !fault.empty())
        return TResult::Refused(std::move(fault));
    const std::string file = UnitFile(unitFolder, serviceName);
    try {
        // Writes over a unit file that is already there, so installing again under the same name
        // updates it. The mode set next is 0644.
        platform::WriteFileAtomic(file, RenderServiceUnit(description, program));
        // The manager reads it as root; others may read it as the shipped units.
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                  fs::perms::others_read);
    } catch (const std::exception &) {
        return TResult::Refused("Unable to write to " + file);
    }
    // The manager keeps its own copy of the units, so it has to reload before it can work with the
    // new file. If the reload or the enabling fails, the file stays, and another install replaces
    // it.
    if (TResult reloaded = FControl->DaemonReload(); !reloaded.Done)
        return reloaded;
    // Enabling makes the service start with the system; it does not start it now, which is left to
    // ServiceStart.
    return FControl->Enable(UnitOf(serviceName));
}

TCvServices::TResult TCvServices::ServiceUninstall(const std::string &serviceName, const std::string &unitFolder)
{
    if (std::string fault = ServiceNameFault(serviceName); !fault.empty())
        return TResult::Refused(std::move(fault));
    const std::string file = UnitFile(unitFolder, serviceName);
    std::error_code error;
    // Refuses a service without a unit file in this folder, so a unit installed elsewhere is not
    // disabled by mistake.
    if (!fs::is_regular_file(file, error))
        return TResult::Refused("Missing file:" + file);
    // Comes before the removal because systemctl reads the [Install] section of the unit file to
    // find the links to take away. If disabling fails, the file is kept and the call can be
    // repeated.
    if (TResult disabled = FControl->Disable(UnitOf(serviceName)); !disabled.Done)
        return disabled;
    if (!fs::remove(file, error))
        return TResult::Refused("Unable to remove " + file + ": " + error.message());
    // Lets the manager forget the removed unit; its result becomes the result of the whole call.
    return FControl->DaemonReload();
}

} // namespace adminutility
