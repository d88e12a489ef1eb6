#include "tools/veltoutils/uConnectionsModule.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroUtils.h"
#include "KroShare/uPublishedSecrets.h"
#include "KroShare/uVeltoSecurity.h"
#include "model/sites/uConnectionInfo.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uR3300AndConnection.h"
#include "model/uModelClasses.h"
#include "platform/uProgramFolder.h"
#include "protocol/uCvClientConnection.h"
#include "protocol/uCvProtocolErrors.h"
#include "protocol/uCvServerModule.h"
#include "server/settings/uServerParameters.h"

#include <filesystem>
#include <memory>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

namespace veltoutils {

namespace {

namespace fs = std::filesystem;

// The call-login password while the credentials store holds none.
constexpr std::string_view DefaultCallPassword = "QUORV";
constexpr std::string_view DefaultCallUser = "Admin";

fs::path BesideProgram(const std::string &name)
{
    return fs::path(platform::ProgramFolder()) / name;
}

std::string CallPassword()
{
    const fs::path store = BesideProgram("security.dat");
    std::error_code error;
    // Opening a missing store would create one.
    if (!fs::exists(store, error))
        return std::string(DefaultCallPassword);
    const std::string password = TVeltoSecurity(store.string()).ReadData(VeltoSecuritySlot::ConsoleCallPassword);
    return password.empty() ? std::string(DefaultCallPassword) : password;
}

// The call connection of one task: logged in when made, dropped when it
// goes, also after an error. A failed login names the setting that chose
// the user, since a new database knows no "Admin" until one is made; the
// server's TLS-SRP refusal arrives as a failure of the stream.
TCvRemoteProcClientPtr ConnectToServer()
{
    const TMemIniFile settings(BesideProgram("VeltoUtils.ini").string());
    const TMemIniFile server(BesideProgram("CvMonitorServer.ini").string());
    TCvCallClientOptions options;
    options.Host = "localhost";
    options.Port = server.ReadInteger("SERVER", "PORT", ServerIniDefaults::Port);
    options.UserName = settings.ReadString("Connections", "User", DefaultCallUser);
    options.Password = CallPassword();
    const std::string as = "; the console logs in as \"" + options.UserName + "\" ([Connections] User in " +
                           settings.FileName() + ")";
    try {
        return ConnectCallClient(options);
    } catch (const ECvLoginRefused &e) {
        throw ECvLoginRefused(e.what() + as);
    } catch (const ECvHandshakeRefused &e) {
        throw ECvHandshakeRefused(e.what() + as);
    } catch (const ECvNetworkError &e) {
        throw ECvNetworkError(e.what() + as);
    }
}

std::string EnabledText(bool enabled)
{
    return enabled ? "Enabled" : "Disabled";
}

} // namespace

void TConnectionsModule::ListParams(std::vector<std::string> &lines)
{
    lines.emplace_back("=Velto V3 RPC==========================================");
    lines.emplace_back("-List (List R3300s and their current connection state)");
    lines.emplace_back("-DisconnectAll (Disconnect all connections)");
    lines.emplace_back("-ConnectAll (Connect all connections)");
    lines.emplace_back("-Disconnect + R3300ID (Disconnect the R3300 of a given ID)");
    lines.emplace_back("-Connect + R3300ID (Connect the R3300 of a given ID)");
    lines.emplace_back("-MakeList + Filename (Make a list of R3300s and their states)");
    lines.emplace_back("-UseList + Filename (Load the list and apply their states");
}

bool TConnectionsModule::ValidateParams(std::vector<std::string> &errors)
{
    bool task = false;
    for (const char *word : {"List", "DisconnectAll", "ConnectAll", "Disconnect", "Connect", "MakeList", "UseList"})
        task = task || ParamExists(word);
    if (!task) {
        errors.emplace_back("Nothing to do. No task was specified");
        return false;
    }
    std::string value;
    int key = 0;
    if (ParseParam("Connect", value) && !TryStrToInt(value, key)) {
        errors.emplace_back("Connect:Invalid R3300ID:" + value);
        return false;
    }
    if (ParseParam("Disconnect", value) && !TryStrToInt(value, key)) {
        errors.emplace_back("Disconnect:Invalid R3300ID:" + value);
        return false;
    }
    std::error_code error;
    if (ParseParam("UseList", value) && !fs::exists(value, error)) {
        errors.emplace_back("Missing R3300 List:" + value);
        return false;
    }
    errors.emplace_back();
    return true;
}

std::vector<std::string> TConnectionsModule::Warnings() const
{
    return PublishedSecretWarnings(BesideProgram("security.dat").string(),
                                   {{VeltoSecuritySlot::ConsoleCallPassword, DefaultCallPassword}});
}

void TConnectionsModule::Execute(std::vector<std::string> &)
{
    RegisterModelClasses();
    TCvServerModule server(ConnectToServer());

    std::string value;
    int key = 0;
    if (ParamExists("List"))
        List(server);
    else if (ParseParam("Connect", value) && TryStrToInt(value, key))
        SetOne(server, key, true);
    else if (ParseParam("Disconnect", value) && TryStrToInt(value, key))
        SetOne(server, key, false);
    else if (ParamExists("DisconnectAll"))
        SetAll(server, false);
    else if (ParamExists("ConnectAll"))
        SetAll(server, true);
    else if (ParseParam("MakeList", value))
        MakeList(server, value);
    else if (ParseParam("UseList", value))
        UseList(server, value);
}

void TConnectionsModule::List(TCvServerModule &server)
{
    TCvR3300s monitors;
    TConnectionInfoes connections;
    server.GetR3300s(monitors);
    server.GetConnectionInfos(connections);
    for (const TCvR3300 *monitor : monitors.Records()) {
        std::string line = monitor->GetSiteName() + " - " + " R3300 Id:" + std::to_string(monitor->GetR3300ID()) +
                           " connection Id:" + std::to_string(monitor->GetConnectionInfoID());
        if (const TConnectionInfo *connection = connections.GetItemByPrimaryKey(monitor->GetConnectionInfoID()))
            line += connection->GetEnabled() ? " (enabled)" : " (disabled)";
        if (monitor->GetDeleted())
            line += " (deleted)";
        Console() << line << "\n";
    }
}

void TConnectionsModule::SetAll(TCvServerModule &server, bool enabled)
{
    TCvR3300s monitors;
    TConnectionInfoes connections;
    server.GetR3300s(monitors);
    server.GetConnectionInfos(connections);
    for (const TCvR3300 *monitor : monitors.Records()) {
        if (monitor->GetDeleted()) {
            Console() << "Skip deleted site:" << monitor->GetSiteName() << "\n";
            continue;
        }
        TConnectionInfo *connection = connections.GetItemByPrimaryKey(monitor->GetConnectionInfoID());
        if (!connection)
            continue;
        try {
            connection->SetEnabled(enabled);
            server.SaveConnectionInfo(*connection);
            Console() << EnabledText(enabled) << " site:" << monitor->GetSiteName() << "\n";
        } catch (const std::exception &e) {
            Console() << "Failed to change site:" << monitor->GetSiteName() << " reason:" << CvExceptionClassName(e)
                      << " " << e.what() << "\n";
        }
    }
}

void TConnectionsModule::SetOne(TCvServerModule &server, int r3300Id, bool enabled)
{
    TCvR3300s monitors;
    server.GetR3300s(monitors);
    const TCvR3300 *monitor = monitors.GetItemByPrimaryKey(r3300Id);
    if (!monitor) {
        Console() << "Failed to find R3300 for Id:" << r3300Id << "\n";
        return;
    }
    TConnectionInfoes connections;
    server.GetConnectionInfos(connections);
    if (TConnectionInfo *connection = connections.GetItemByPrimaryKey(monitor->GetConnectionInfoID())) {
        connection->SetEnabled(enabled);
        server.SaveConnectionInfo(*connection);
    }
    Console() << "Changed connection state for R3300:" << r3300Id << " to:" << EnabledText(enabled) << "\n";
}

void TConnectionsModule::MakeList(TCvServerModule &server, const std::string &fileName)
{
    TCvR3300s monitors;
    TConnectionInfoes connections;
    server.GetR3300s(monitors);
    server.GetConnectionInfos(connections);
    const fs::path folder = fs::path(fileName).parent_path();
    if (!folder.empty())
        fs::create_directories(folder);
    TMemIniFile list(fileName);
    for (const TCvR3300 *monitor : monitors.Records()) {
        const std::string section = "R3300_" + std::to_string(monitor->GetR3300ID());
        list.WriteString(section, "Sitename", monitor->GetSiteName());
        list.WriteInteger(section, "Id", monitor->GetR3300ID());
        list.WriteBool(section, "Deleted", monitor->GetDeleted());
        if (const TConnectionInfo *connection = connections.GetItemByPrimaryKey(monitor->GetConnectionInfoID()))
            list.WriteBool(section, "Enabled", connection->GetEnabled());
    }
}

void TConnectionsModule::UseList(TCvServerModule &server, const std::string &fileName)
{
    TCvR3300s monitors;
    TConnectionInfoes connections;
    server.GetR3300s(monitors);
    server.GetConnectionInfos(connections);
    const TMemIniFile list(fileName);
    for (const TCvR3300 *monitor : monitors.Records()) {
        TConnectionInfo *connection = connections.GetItemByPrimaryKey(monitor->GetConnectionInfoID());
        if (!connection)
            continue;
        const bool deleted = monitor->GetDeleted();
        // A deleted monitor's record keeps its flag.
        if (!deleted)
            connection->SetEnabled(
                list.ReadBool("R3300_" + std::to_string(monitor->GetR3300ID()), "Enabled", false));
        server.SaveConnectionInfo(*connection);
        const bool shownEnabled = !deleted && connection->GetEnabled();
        Console() << "Saved R3300:" << monitor->GetSiteName() << " (" << EnabledText(shownEnabled) << ")"
                  << (deleted ? " (Deleted)" : "") << "\n";
    }
}

} // namespace veltoutils
