#include "tools/veltoutils/uVeltoUtilsProgram.h"

#include "tools/veltoutils/uAlarmsModule.h"
#include "tools/veltoutils/uConnectionsModule.h"
#include "tools/veltoutils/uDeviceInputsModule.h"
#include "tools/veltoutils/uRawConnectionsModule.h"
#include "tools/veltoutils/uSiteFinderModule.h"
#include "tools/veltoutils/uSiteRepairModule.h"

namespace veltoutils {

void RegisterVeltoUtilsModules(TVeltoUtilsProgram &program)
{
    program.RegisterModule(
        "SiteRepair", [](const TModuleContext &c) { return std::make_unique<TSiteRepairModule>(c); },
        "Recreates Missing TConnectionInfoes", true);
    program.RegisterModule(
        "Connections", [](const TModuleContext &c) { return std::make_unique<TConnectionsModule>(c); },
        "Toggles R3300 connections (Using Velto 3 RPC)", false);
    program.RegisterModule(
        "RawConnections", [](const TModuleContext &c) { return std::make_unique<TRawConnectionsModule>(c); },
        "Forces R3300 connections (Using Database + Windows API)", true);
    program.RegisterModule(
        "Alarms", [](const TModuleContext &c) { return std::make_unique<TAlarmsModule>(c); }, "Manage Alarms", true);
    program.RegisterModule(
        "SiteFinder", [](const TModuleContext &c) { return std::make_unique<TSiteFinderModule>(c); },
        "Finds R3300s on a network", false);
    program.RegisterModule(
        "DeviceInputs", [](const TModuleContext &c) { return std::make_unique<TDeviceInputsModule>(c); },
        "Site Configuration Information", false);
}

} // namespace veltoutils
