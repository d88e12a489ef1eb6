/*
 * Gathers the link settings for an R3302 from the server parameters, keeps them with the
 * controller's host, port and timeout, and builds request URLs from these. The four transfer
 * methods, Get, GetRaw, Post and Download, report ECvR3302CommunicationError to their caller.
 */
#include "server/controllers/uR3302Connection.h"

#include "KroShare/uKroVersion.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "server/uServerParameters.h"

// LogSocket is stored as a pointer into the given parameters, so these must outlive the returned
// settings and each connection made with them.
TR3302LinkSettings R3302LinkSettingsFromServerParameters(const TServerParameters &parameters)
{
    return {
        .AuthorizationToken = parameters.Server.HttpAuthorizationToken,
        .ValidateCertificate = parameters.Server.TLSValidateControllerCertificate,
        .CAFile = parameters.Server.TLSControllerCAFile,
        .VeltoVersion = ProgramVersion(),
        .LogSocket = &parameters.Log.LogSocket,
        .ProgramFolder = parameters.ProgramFolder,
    };
}

struct TR3302Connection::TClient {};

// FVeltoVersion is read from FLink, as the parameter link has already been moved from by then.
// This relies on FLink being declared before FVeltoVersion in the class, since members are
// initialized in declaration order.
TR3302Connection::TR3302Connection(int monitorId, const TConnectionInfoSocket &settings, TR3302LinkSettings link)
    : FMonitorId(monitorId), FHost(settings.GetHost()), FPort(settings.GetPort()),
      FReadTimeout(settings.GetTimeOut()), FLink(std::move(link)), FVeltoVersion(FLink.VeltoVersion)
{
}

TR3302Connection::~TR3302Connection() = default;

// Port 443 selects https and is left out as the default of that scheme; any other port, 80
// included, means http and is written out. The slash is added here, so a path is given without a
// leading one.
std::string TR3302Connection::BuildURL(const std::string &path) const
{
    if (FPort == 443)
        return "https://" + FHost + "/" + path;
    return "http://" + FHost + ":" + std::to_string(FPort) + "/" + path;
}

std::optional<nlohmann::json> TR3302Connection::Get(const std::string &)
{
    throw ECvR3302CommunicationError("ECvR3302TransportError");
}

void TR3302Connection::GetRaw(const std::string &, std::string &)
{
    throw ECvR3302CommunicationError("ECvR3302TransportError");
}

std::optional<nlohmann::json> TR3302Connection::Post(const std::string &, const nlohmann::json &)
{
    throw ECvR3302CommunicationError("ECvR3302TransportError");
}

void TR3302Connection::Download(const std::string &, const nlohmann::json &, std::vector<std::uint8_t> &)
{
    throw ECvR3302CommunicationError("ECvR3302TransportError");
}
