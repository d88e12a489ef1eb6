#include "tools/veltoutils/uVeltoUtilsProgram.h"

#include "tools/veltoutils/uConnectionsModule.h"
#include "tools/veltoutils/uDeviceInputsModule.h"
#include "tools/veltoutils/uSiteFinderModule.h"

namespace veltoutils {

namespace {

template <class TModule>
std::unique_ptr<TVeltoUtilsModule> MakeModule(const TModuleContext &context)
{
    return std::make_unique<TModule>(context);
}

} // namespace

void RegisterVeltoUtilsModules(TVeltoUtilsProgram &program)
{
    program.RegisterModule("SiteRepair", {}, "Recreates Missing TConnectionInfoes", true);
    program.RegisterModule("Connections", MakeModule<TConnectionsModule>,
                           "Toggles R3300 connections (Using Velto 3 RPC)", false);
    program.RegisterModule("RawConnections", {}, "Forces R3300 connections (Using Database + Windows API)", true);
    program.RegisterModule("Alarms", {}, "Manage Alarms", true);
    program.RegisterModule("SiteFinder", MakeModule<TSiteFinderModule>, "Finds R3300s on a network", false);
    program.RegisterModule("DeviceInputs", MakeModule<TDeviceInputsModule>, "Site Configuration Information", false);
}

} // namespace veltoutils
