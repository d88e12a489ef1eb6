// Adding sites and their pre-check, discovery, site names on the hardware
// and string configuration read from a file text or from a controller.

#include "server/calls/uRPCR3300Operations.h"

#include "model/sites/uConnectionInfo.h"
#include "model/sites/uMonitorSearchResult.h"
#include "model/sites/uR3300AndConnection.h"
#include "model/topology/uR3300MBString.h"
#include "model/topology/uStringDetail.h"
#include "server/calls/uCvHandlerRecords.h"
#include "server/calls/uRPCR3300Handler.h"
#include "server/engine/uCvAddSiteMgr.h"
#include "server/engine/uEngineSearchOptions.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <algorithm>
#include <array>
#include <string>

namespace server {

namespace {

// Several calls carry one boolean that means nothing; it is taken off the
// stream all the same.
void SkipIgnoredBoolean(TRPCR3300Handler &h)
{
    // The reader lasts for this one statement; operations that call this take nothing else from
    // the request.
    h.NewReader()->GetBoolean();
}

// The value may well be false: BeginAddSite and SiteCheckStart pass on the manager's own answer,
// and a refusal is then a normal reply, not an error.
void ReplyBoolean(TRPCR3300Handler &h, bool value)
{
    const auto writer = h.NewWriter(true);
    writer->AddBoolean(value);
    writer->Commit();
}

void ReplyString(TRPCR3300Handler &h, const std::string &text)
{
    const auto writer = h.NewWriter(true);
    writer->AddParam(text);
    writer->Commit();
}

// Shared by both monitor calls, so their replies look alike; no hits means an empty list.
void ReplyResults(TRPCR3300Handler &h, const TMonitorSearchResults &results)
{
    const auto writer = h.NewWriter(true);
    writer->AddItems(results);
    writer->Commit();
}

// The site name precedes the strings. The file call and the hardware call both answer through
// here, so a client can read either reply with the same code.
void ReplyStringConfiguration(TRPCR3300Handler &h, const std::string &siteName, const TR3300MBStringList &strings)
{
    const auto writer = h.NewWriter(true);
    writer->AddParam(siteName);
    writer->AddItems(strings);
    writer->Commit();
}

// For requests that consist of the id alone. A call with further fields keeps one reader open for
// all of them, as UpdateSiteNameOnHardware does.
int ReadController(TRPCR3300Handler &h)
{
    return h.NewReader()->GetInteger();
}

// The bundle a call carries; the manager takes its own copy.
std::unique_ptr<TR3300AndConnection> ReadBundle(TRPCR3300Handler &h)
{
    // RecordAs gives the item its concrete type, and the unique_ptr makes the calling operation
    // its owner until that operation returns.
    return RecordAs<TR3300AndConnection>(h.NewReader()->GetItem());
}

// ---- adding a site and its pre-check ----

void BeginAddSite(TRPCR3300Handler &h)
{
    // Hands the job over and returns without its outcome; the client follows it through
    // GetAddSiteStatus. The bundle dies with this function, possibly before the worker is done,
    // hence the manager's copy.
    const auto bundle = ReadBundle(h);
    ReplyBoolean(h, h.Services().AddSites().AddSite(*bundle));
}

void GetAddSiteStatus(TRPCR3300Handler &h)
{
    SkipIgnoredBoolean(h);
    const TCvAddSiteMgr &manager = h.Services().AddSites();
    const int result = manager.GetAddSiteResult();
    const int state = manager.GetAddSiteState();
    // The worker holds -1 until its job has saved a controller; the client
    // is told 0, the key no controller has, as it is before any job.
    const int r3300Id = std::max(manager.GetR3300ID(), 0);
    // A held -1 thus goes out as 0, while a saved controller 12 goes out as 12.
    const auto writer = h.NewWriter(true);
    writer->AddInteger(result);
    writer->AddInteger(state);
    writer->AddInteger(r3300Id);
    writer->Commit();
}

// True says that the cancel request was passed on. How far the job got is for GetAddSiteStatus to
// tell.
void CancelAddSite(TRPCR3300Handler &h)
{
    SkipIgnoredBoolean(h);
    h.Services().AddSites().Cancel();
    ReplyBoolean(h, true);
}

// The text starts empty, so the client gets an empty string if the manager puts nothing in it.
void GetLastAddSiteError(TRPCR3300Handler &h)
{
    SkipIgnoredBoolean(h);
    std::string text;
    h.Services().AddSites().GetLastError(text);
    ReplyString(h, text);
}

// Takes the same bundle as BeginAddSite but starts the check alone; SiteCheckGetResult fetches
// what came of it.
void SiteCheckStart(TRPCR3300Handler &h)
{
    const auto bundle = ReadBundle(h);
    ReplyBoolean(h, h.Services().AddSites().SiteCheckStart(*bundle));
}

void SiteCheckGetResult(TRPCR3300Handler &h)
{
    SkipIgnoredBoolean(h);
    // Preset to zero, like the empty strings below, so the reply has defined values even where the
    // manager fills nothing in.
    int responseCode = 0;
    int downloadCount = 0;
    std::string response;
    std::string siteName;
    const int result =
        h.Services().AddSites().GetSiteCheckResult(responseCode, response, siteName, downloadCount);
    const auto writer = h.NewWriter(true);
    writer->AddInteger(result);
    writer->AddInteger(responseCode);
    writer->AddParam(response);
    writer->AddParam(siteName);
    writer->AddInteger(downloadCount);
    writer->Commit();
}

// ---- discovery: the client waits while these search ----

void MonitorSearch(TRPCR3300Handler &h)
{
    SkipIgnoredBoolean(h);
    TMonitorSearchResults results;
    // The search options come from the server's settings on each call; the client cannot choose
    // them.
    h.GetEngine().Connections().MonitorSearch(results,
                                              EngineSearchOptionsFromServerParameters(h.Services().Settings()));
    ReplyResults(h, results);
}

// Needs no search options, unlike MonitorSearch, and reports what the engine already lists as
// detected.
void GetDetectedMonitors(TRPCR3300Handler &h)
{
    SkipIgnoredBoolean(h);
    TMonitorSearchResults results;
    h.GetEngine().Connections().GetDetectedMonitors(results);
    ReplyResults(h, results);
}

// Reads nothing from the request and answers with one text instead of a list of records.
void R3300TCPSearch(TRPCR3300Handler &h)
{
    const auto options = EngineSearchOptionsFromServerParameters(h.Services().Settings());
    ReplyString(h, h.GetEngine().Connections().R3300TCPSearch(options));
}

void GetHostForSitename(TRPCR3300Handler &h)
{
    const std::string siteName = h.NewReader()->GetParam();
    ReplyString(h, h.GetEngine().Connections().FindHostForSitename(siteName));
}

// ---- site names on the hardware ----

void GetSiteNameFromHardware(TRPCR3300Handler &h)
{
    const int r3300Id = ReadController(h);
    ReplyString(h, h.GetEngine().Sites().GetSiteNameFromHardware(r3300Id));
}

// Answers with a name just as GetSiteNameFromHardware does, but its table entry demands the right
// to change site names.
void UpdateSitenameFromHardware(TRPCR3300Handler &h)
{
    const int r3300Id = ReadController(h);
    ReplyString(h, h.GetEngine().Sites().UpdateSitenameFromMonitor(r3300Id));
}

void UpdateSiteNameOnHardware(TRPCR3300Handler &h)
{
    int r3300Id = 0;
    std::string newName;
    {
        const auto reader = h.NewReader();
        r3300Id = reader->GetInteger();
        newName = reader->GetParam();
    }
    h.GetEngine().Sites().UpdateSiteNameOnHardware(r3300Id, newName);
    // A fixed text, sent once the engine call has returned; a failed rename raises before this
    // line and becomes an error reply.
    ReplyString(h, "DONE");
}

// ---- string configuration from a file text or a controller ----

void GetConfigurationFromFile(TRPCR3300Handler &h)
{
    // The document's content itself travels in the request, so neither a controller id nor a
    // connection is needed.
    const std::string documentText = h.NewReader()->GetParam();
    std::string siteName;
    TR3300MBStringList strings;
    h.GetEngine().Connections().GetR3302StringConfigurationFromFile(documentText, siteName, strings);
    ReplyStringConfiguration(h, siteName, strings);
}

// The controller is named by a connection record instead of an id, so the request itself says how
// to reach it.
void GetConfigurationFromHardware(TRPCR3300Handler &h)
{
    const auto connectionInfo = RecordAs<TConnectionInfo>(h.NewReader()->GetItem());
    std::string siteName;
    TR3300MBStringList strings;
    h.GetEngine().Connections().GetStringConfiguration(*connectionInfo, siteName, strings);
    ReplyStringConfiguration(h, siteName, strings);
}

// Same request as GetConfigurationFromHardware, but the reply holds detail records and no site
// name.
void GetStringDetailsForMonitorFromHardware(TRPCR3300Handler &h)
{
    const auto connectionInfo = RecordAs<TConnectionInfo>(h.NewReader()->GetItem());
    TStringDetails details;
    h.GetEngine().Connections().GetStringDetailsForMonitorFromHardware(*connectionInfo, details);
    const auto writer = h.NewWriter(true);
    writer->AddItems(details);
    writer->Commit();
}

void GetR3302PlatformDetails(TRPCR3300Handler &h)
{
    const int r3300Id = ReadController(h);
    std::string siteName, serialNumber, timeZone, hardwareVersion, softwareVersion;
    bool supportsAlarmWebSocket = false;
    // The engine fills these in another order than the reply sends them: serial number, time zone,
    // hardware, software here, and software, hardware, time zone, serial number below. All are
    // strings, so a mix-up would compile and show the client wrong values under the right labels.
    h.GetEngine().Connections().GetR3302PlatformDetails(r3300Id, siteName, supportsAlarmWebSocket, serialNumber,
                                                        timeZone, hardwareVersion, softwareVersion);
    const auto writer = h.NewWriter(true);
    writer->AddParam(siteName);
    writer->AddParam(softwareVersion);
    writer->AddParam(hardwareVersion);
    writer->AddParam(timeZone);
    writer->AddParam(serialNumber);
    writer->AddBoolean(supportsAlarmWebSocket);
    writer->Commit();
}

// Adding a site and the site check dial the address the client gives;
// searches stay open.
const TCvCallRule SiteConfigEdit = ForAnyAction({ACTION_SITE_CONFIG_EDIT});
// Covers both directions, taking the name from the hardware and writing it there.
const TCvCallRule SiteNameChange = ForAnyAction({ACTION_SITE_CONFIG_ALTER_SITE_NAME});

// The two rules must stay above this table: objects of one unit are initialised in the order they
// are defined, and the entries copy the rules. The array's length is deduced, so a new entry needs
// no count changed, but each one has to spell out its type for the deduction to work.
const std::array Operations{
    TR3300OperationEntry{"RPC_BEGIN_ADD_SITE", BeginAddSite, SiteConfigEdit},
    TR3300OperationEntry{"RPC_GET_ADD_SITE_STATUS", GetAddSiteStatus},
    TR3300OperationEntry{"RPC_CANCEL_ADD_SITE", CancelAddSite, SiteConfigEdit},
    TR3300OperationEntry{"RPC_GET_LAST_ADD_SITE_ERROR", GetLastAddSiteError},
    TR3300OperationEntry{"RPC_SITE_CHECK_START", SiteCheckStart, SiteConfigEdit},
    TR3300OperationEntry{"RPC_SITE_CHECK_GET_RESULT", SiteCheckGetResult},
    TR3300OperationEntry{"RPC_MONITOR_SEARCH", MonitorSearch},
    TR3300OperationEntry{"RPC_GET_DETECTED_MONITORS", GetDetectedMonitors},
    TR3300OperationEntry{"RPC_R3300TCPSEARCH", R3300TCPSearch},
    TR3300OperationEntry{"RPC_GET_HOST_FOR_SITENAME", GetHostForSitename},
    TR3300OperationEntry{"RPC_GETSITENAMEFROMHARDWARE", GetSiteNameFromHardware},
    TR3300OperationEntry{"RPC_UPDATE_SITENAME_FROM_HARDWARE", UpdateSitenameFromHardware, SiteNameChange},
    TR3300OperationEntry{"RPC_UPDATESITENAMEONHARDWARE", UpdateSiteNameOnHardware, SiteNameChange},
    TR3300OperationEntry{"RPC_GETCONFIGURATIONFROMFILE", GetConfigurationFromFile},
    TR3300OperationEntry{"RPC_GETCONFIGURATIONFROMHARDWARE", GetConfigurationFromHardware},
    TR3300OperationEntry{"RPC_GET_STRING_DETAILS_FOR_MONITOR_FROM_HARDWARE", GetStringDetailsForMonitorFromHardware},
    TR3300OperationEntry{"RPC_GETR3302PLATFORMDETAILS", GetR3302PlatformDetails},
};

} // namespace

std::span<const TR3300OperationEntry> R3300SiteOperations()
{
    // Refers to the table above, which lives as long as the program; nothing is copied.
    return Operations;
}

} // namespace server
