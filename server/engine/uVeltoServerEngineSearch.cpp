// Engine operations that search the local networks for controllers not
// configured yet, on demand or from the background searches' results.

#include "server/engine/uVeltoServerEngine.h"

#include "KroShare/uKroLog.h"
#include "KroShare/uKroStrings.h"
#include "model/sites/uMonitorSearchResult.h"
#include "server/engine/uCvMonitorSearchMgr.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

namespace {

// A site finder line split at its last "=": a site name may hold one, an
// address does not.
struct TSiteLine {
    std::string Name;
    std::string Address;
};

// The search runs from the right: "North=2=hostA" gives the name "North=2" and the address
// "hostA". A line with no "=" becomes a name with an empty address; without that test, npos + 1
// would wrap to 0 and the whole line would become the address too.
TSiteLine SplitSiteLine(const std::string &line)
{
    const std::size_t separator = line.rfind('=');
    if (separator == std::string::npos)
        return {line, ""};
    return {line.substr(0, separator), line.substr(separator + 1)};
}

bool ContainsText(const std::vector<std::string> &texts, const std::string &text)
{
    return std::ranges::any_of(texts, [&](const std::string &known) { return SameText(known, text); });
}

// The options may bring their own manager; a null pointer selects the shared one. The caller gets
// a reference and does not own it.
TCvMonitorSearchMgr &Manager(const TEngineSearchOptions &options)
{
    return options.Manager != nullptr ? *options.Manager : TCvMonitorSearchMgr::Singleton();
}

// The configured site names and the hosts of the configured socket settings:
// what a search leaves out.
struct TConfigured {
    std::vector<std::string> Names;
    std::vector<std::string> Hosts;

    // The engine is read once per object, so one search tests its findings against one state of
    // the configuration. The enabled flags are not looked at: a disabled site counts as configured
    // too.
    explicit TConfigured(TVeltoServerEngine &engine)
    {
        std::vector<std::string> socketEntries;
        std::vector<int> enabledFlags;
        engine.GetSitenames(Names, socketEntries, enabledFlags);
        // "hostA=4001" leaves "hostA", the form a found address has. An entry with no "=" is kept
        // whole.
        for (const std::string &entry : socketEntries)  // "host=port"
            Hosts.push_back(entry.substr(0, entry.rfind('=')));
    }

    // One match is enough: a controller found under a new name at a configured host is known, and
    // so is a configured name at a new host.
    bool Known(const std::string &name, const std::string &host) const
    {
        return ContainsText(Names, name) || ContainsText(Hosts, host);
    }
};

} // namespace

void TVeltoServerEngine::MonitorSearch(TMonitorSearchResults &results, TEngineSearchOptions options)
{
    struct TFound {
        int MonitorType;
        std::string Host;
        int Port;
        std::string Sitename;
        int PlatformId;
    };
    std::vector<TFound> found;
    try {
        // The port is read before the options are moved into the finder, as they cannot be relied
        // on afterwards.
        const int port = options.SiteFinder.SiteNamePort;
        TSiteFinder finder(std::move(options.SiteFinder));
        std::vector<std::string> lines;
        finder.FindSites(lines);
        for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
            TSiteLine site = SplitSiteLine(*line);
            found.push_back({1, std::move(site.Address), port, std::move(site.Name), 0});
        }
    } catch (const std::exception &e) {
        // Caught here so that a failed first search still lets the R3302 search run.
        KroLog(std::string("[VeltoServerEngine][MonitorSearch]Exception finding R3301s:") + e.what(), kltDebug);
    }
    try {
        TR3302Finder finder(std::move(options.R3302Finder));
        finder.FindR3302s();
        for (auto r3302 = finder.R3302s().rbegin(); r3302 != finder.R3302s().rend(); ++r3302)
            found.push_back({2, r3302->IpAddress, r3302->PortNumber, r3302->Sitename, r3302->PlatformId});
    } catch (const std::exception &e) {
        KroLog(std::string("[VeltoServerEngine][MonitorSearch]Exception finding R3302s:") + e.what(), kltDebug);
    }

    // Built outside the try blocks: if the configured sites cannot be read, the caller gets the
    // exception and not a list that shows configured controllers as new.
    const TConfigured configured(*this);
    for (const TFound &f : found) {
        if (configured.Known(f.Sitename, f.Host))
            continue;
        TMonitorSearchResult &result = *results.Add();
        result.SetMonitorType(f.MonitorType);
        result.SetHost(f.Host);
        result.SetPort(f.Port);
        result.SetSitename(f.Sitename);
        result.SetPlatformId(f.PlatformId);
        result.EndUpdate();
    }
}

// Keeps the finder's order and the raw lines, each ended by CR LF; nothing new gives an empty
// string. A finder's exception reaches the caller, unlike in MonitorSearch.
std::string TVeltoServerEngine::R3300TCPSearch(TEngineSearchOptions options)
{
    TSiteFinder finder(std::move(options.SiteFinder));
    std::vector<std::string> lines;
    finder.FindSites(lines);
    const TConfigured configured(*this);
    std::string text;
    for (const std::string &line : lines) {
        const TSiteLine site = SplitSiteLine(line);
        if (!configured.Known(site.Name, site.Address))
            text += line + "\r\n";
    }
    return text;
}

void TVeltoServerEngine::GetDetectedMonitors(TMonitorSearchResults &results, TEngineSearchOptions options)
{
    Manager(options).ListResults(results);
}

std::string TVeltoServerEngine::FindHostForSitename(const std::string &siteName, TEngineSearchOptions options)
{
    // Stays empty when GetHost writes nothing, so an empty result means no host was given.
    std::string host;
    Manager(options).GetHost(siteName, host);
    return host;
}
