#include "server/engine/uEngineSearchOptions.h"

#include "platform/uNetworkAdapters.h"
#include "server/settings/uServerParameters.h"

namespace server {

std::function<std::vector<platform::NetworkAdaptor>()> MonitorSearchAdapters(const std::vector<std::string> &addresses)
{
    if (addresses.empty())
        return platform::EnumInterfaces;
    std::vector<platform::NetworkAdaptor> adapters;
    for (const std::string &address : addresses)
        adapters.push_back(platform::MakeNetworkAdaptor(address, "255.255.255.255"));
    return [adapters] { return adapters; };
}

TEngineSearchOptions EngineSearchOptionsFromServerParameters(const TServerParameters &parameters)
{
    const auto &ms = parameters.MonitorSearch;
    TEngineSearchOptions options;
    const auto adapters = MonitorSearchAdapters(ms.Adapters);
    options.SiteFinder.Adapters = adapters;
    options.SiteFinder.LocalPort = ms.R3300LocalPort;
    options.SiteFinder.ProbePort = ms.R3300ProbePort;
    options.SiteFinder.SiteNamePort = ms.R3300SiteNamePort;
    options.R3302Finder.Adapters = adapters;
    options.R3302Finder.HostAddresses = ms.HostAddresses;
    options.R3302Finder.QueryPort = ms.R3302QueryPort;
    options.R3302Finder.ListenPortBase = ms.R3302ListenPortBase;
    options.R3302Finder.CollectTime = std::chrono::milliseconds(ms.R3302CollectTime);
    return options;
}

} // namespace server
