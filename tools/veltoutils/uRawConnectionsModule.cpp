#include "tools/veltoutils/uRawConnectionsModule.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroUtils.h"
#include "services/uMaintenanceDatabaseConnection.h"
#include "platform/uIpDisconnect.h"

#include <algorithm>
#include <filesystem>
#include <regex>

using namespace kroshare;

namespace veltoutils {

namespace {

using services::CatalogueColumn;
using services::CatalogueTable;
using services::TCatalogueEntity;

constexpr const char *Tasks[] = {"List",        "DisconnectAll", "ConnectAll", "Disconnect",
                                 "Connect",     "SaveStates",    "LoadStates", "ForceDisconnects"};

// One connection record with the monitor that points to it and its levels,
// as the states file keeps it.
struct TConnectionState {
    int R3300Key = 0;
    std::string Sitename;
    bool Enabled = false;
    bool Deleted = false;
    int ConnectionInfoKey = 0;
    std::string IpAddress;
    int IpPort = 0;
    int SerialPort = 0;
    int SerialBaud = 0;
};

// Every connection record, also those no monitor uses, in the order the
// database gives.
std::vector<TConnectionState> ReadConnectionStates(TDatabaseConnection &database)
{
    TFbAttachment &attachment = database.Attachment();
    const TCatalogueEntity monitor = CatalogueTable(attachment, "TCvR3300");
    const TCatalogueEntity connection = CatalogueTable(attachment, "TConnectionInfo");
    const TCatalogueEntity socket = CatalogueTable(attachment, "TConnectionInfoSocket");
    const TCatalogueEntity serial = CatalogueTable(attachment, "TConnectionInfoComPort");
    const auto column = [&](const TCatalogueEntity &table, const char *className, const char *field) {
        return table.Name + "." + CatalogueColumn(attachment, table, className, field);
    };
    const std::string sql =
        "SELECT " + monitor.Name + ".PKEY AS \"R3300Key\", " + column(monitor, "TCvR3300", "SiteName") +
        " AS \"Sitename\", " + column(connection, "TConnectionInfo", "Enabled") + " AS \"Enabled\", " +
        column(connection, "TConnectionInfo", "Deleted") + " AS \"Deleted\", " + connection.Name +
        ".PKEY AS \"ConnectionInfoKey\", " + column(socket, "TConnectionInfoSocket", "Host") + " AS \"IpAddress\", " +
        column(socket, "TConnectionInfoSocket", "Port") + " AS \"IpPort\", " +
        column(serial, "TConnectionInfoComPort", "Port") + " AS \"SerialPort\", " +
        column(serial, "TConnectionInfoComPort", "BaudRate") + " AS \"SerialBaud\" FROM " + connection.Name +
        " LEFT JOIN " + monitor.Name + " ON " + column(monitor, "TCvR3300", "ConnectionInfoID") + " = " +
        connection.Name + ".PKEY LEFT JOIN " + socket.Name + " ON " + socket.Name + ".PKEY = " + connection.Name +
        ".PKEY LEFT JOIN " + serial.Name + " ON " + serial.Name + ".PKEY = " + connection.Name + ".PKEY";

    std::vector<TConnectionState> states;
    auto query = database.CreateNewQuery(sql);
    for (bool row = query->Open(); row; row = query->Next()) {
        const auto integer = [&](int index) { return static_cast<int>(query->Column(index).AsInteger()); };
        states.push_back({
            .R3300Key = integer(0),
            .Sitename = query->Column(1).AsString(),
            .Enabled = SameText(query->Column(2).AsString(), "y"),
            .Deleted = SameText(query->Column(3).AsString(), "y"),
            .ConnectionInfoKey = integer(4),
            .IpAddress = query->Column(5).AsString(),
            .IpPort = integer(6),
            .SerialPort = integer(7),
            .SerialBaud = integer(8),
        });
    }
    return states;
}

// The update of one connection record's Enabled flag.
std::string SetEnabledSql(TDatabaseConnection &database)
{
    TFbAttachment &attachment = database.Attachment();
    const TCatalogueEntity connection = CatalogueTable(attachment, "TConnectionInfo");
    return "UPDATE " + connection.Name + " SET " +
           CatalogueColumn(attachment, connection, "TConnectionInfo", "Enabled") + " = :ENABLED WHERE PKEY = :KEY";
}

bool IsInteger(const std::string &text)
{
    int value = 0;
    return TryStrToInt(text, value);
}

} // namespace

void TRawConnectionsModule::ListParams(std::vector<std::string> &lines)
{
    lines.insert(lines.end(), {
                                  "-List (List R3300s and their current connection state)",
                                  "-DisconnectAll (Disconnect all connections)",
                                  "-ConnectAll (Connect all connections)",
                                  "-Disconnect + R3300ID (Disconnect the R3300 of a given ID)",
                                  "-Connect + R3300ID (Connect the R3300 of a given ID)",
                                  "-SaveStates + Filename (ConnectionInfo.enabled -> filename)",
                                  "-LoadStates + Filename (filename -> ConnecitonInfo.enabled)",
                                  "-ForceDisconnects (Forcefully close all Tarvik Connections)",
                              });
}

bool TRawConnectionsModule::ValidateParams(std::vector<std::string> &errors)
{
    const auto fail = [&](std::string error) {
        errors.push_back(std::move(error));
        return false;
    };
    if (std::none_of(std::begin(Tasks), std::end(Tasks), [&](const char *task) { return ParamExists(task); }))
        return fail("Nothing to do. No task was specified");
    std::string value;
    if (ParseParam("Connect", value) && !IsInteger(value))
        return fail("Connect:Invalid R3300ID:" + value);
    if (ParseParam("Disconnect", value) && !IsInteger(value))
        return fail("Disconnect:Invalid R3300ID:" + value);
    std::error_code error;
    if (ParseParam("LoadStates", value) && !std::filesystem::exists(value, error))
        return fail("File dosent exist:" + value);
    errors.emplace_back();
    return true;
}

void TRawConnectionsModule::Execute(std::vector<std::string> &output)
{
    FOutput = &output;
    FSetEnabledSql = SetEnabledSql(DatabaseConnection());
    LoadR3300s(DatabaseConnection(), std::nullopt, true, FR3300s);
    std::string value;
    if (ParamExists("List"))
        List();
    else if (ParseParam("Connect", value))
        SetEnabled(StrToIntDef(value, 0), true);
    else if (ParseParam("Disconnect", value))
        SetEnabled(StrToIntDef(value, 0), false);
    else if (ParamExists("ConnectAll"))
        SetAllEnabled(true);
    else if (ParamExists("DisconnectAll"))
        SetAllEnabled(false);
    else if (ParseParam("SaveStates", value))
        SaveStates(value);
    else if (ParseParam("LoadStates", value))
        LoadStates(value);
    else if (ParamExists("ForceDisconnects"))
        ForceDisconnects();
}

void TRawConnectionsModule::List()
{
    for (const TR3300 &r : FR3300s) {
        std::string line = "[ID:" + std::to_string(r.R3300ID) + "]";
        line += r.BaseConnectionInfoEnabled == "Y" ? "[Connected]" : "[Disconnected]";
        line += r.Sitename;
        if (!r.HasBaseConnectionInfo)
            line += "      <Missing Connection Info>";
        else if (r.HasSocketConnectionInfo)
            line += "      <" + r.SocketConnectionInfoHost + ":" + std::to_string(r.SocketConnectionInfoPort) + ">";
        else if (r.HasSerialConnectionInfo)
            line += "      <Com" + std::to_string(r.SerialConnectionInfoPort) + ":" +
                    std::to_string(r.SerialConnectionInfoBaud) + ">";
        if (r.Deleted == "Y")
            line += "<DELETED>";
        FOutput->push_back(std::move(line));
    }
}

void TRawConnectionsModule::SetConnectionEnabled(int connectionInfoKey, bool enabled)
{
    auto update = DatabaseConnection().CreateNewQuery(FSetEnabledSql);
    update->SetParam("ENABLED", TVariant(enabled ? "Y" : "N"));
    update->SetParam("KEY", TVariant(connectionInfoKey));
    update->Execute();
}

// A monitor without a connection record updates no row but still reports.
void TRawConnectionsModule::SetEnabled(const TR3300 &monitor, bool enabled)
{
    SetConnectionEnabled(monitor.ConnectionInfoId, enabled);
    FOutput->push_back((enabled ? "Enabled Site:" : "Disabled Site:") + monitor.Sitename);
}

void TRawConnectionsModule::SetEnabled(int r3300Id, bool enabled)
{
    const auto last = std::find_if(FR3300s.rbegin(), FR3300s.rend(),
                                   [&](const TR3300 &r) { return r.R3300ID == r3300Id; });
    if (last == FR3300s.rend()) {
        FOutput->push_back("Unable to locate site for R3300ID:" + std::to_string(r3300Id));
        return;
    }
    SetEnabled(*last, enabled);
}

void TRawConnectionsModule::SetAllEnabled(bool enabled)
{
    for (const TR3300 &r : FR3300s)
        SetEnabled(r, enabled);
}

// The file holds this save only: a section left from an earlier one would be
// restored by LoadStates. It is written in one go.
void TRawConnectionsModule::SaveStates(const std::string &fileName)
{
    const auto flag = [](bool value) { return std::string(value ? "1" : "0"); };
    const std::vector<TConnectionState> states = ReadConnectionStates(DatabaseConnection());
    std::vector<TIniFile::TSectionValues> sections;
    for (const TConnectionState &state : states) {
        sections.push_back({"Site(" + std::to_string(sections.size() + 1) + ")",
                            {
                                {"R3300Key", std::to_string(state.R3300Key)},
                                {"Sitename", state.Sitename},
                                {"Enabled", flag(state.Enabled)},
                                {"Deleted", flag(state.Deleted)},
                                {"ConnectionInfoKey", std::to_string(state.ConnectionInfoKey)},
                                {"IpAddress", state.IpAddress},
                                {"IpPort", std::to_string(state.IpPort)},
                                {"SerialPort", std::to_string(state.SerialPort)},
                                {"SerialBaud", std::to_string(state.SerialBaud)},
                            }});
    }
    TIniFile(fileName).Rewrite(sections);
    for (const TConnectionState &state : states)
        Console() << "Wrote Site:" << state.Sitename << "\n";
}

// Every "Site(n)" section the file holds, whatever its number: SaveStates
// numbers from 1 without limit. Records listed as disabled stay as they are.
void TRawConnectionsModule::LoadStates(const std::string &fileName)
{
    static const std::regex siteSection(R"(site\([0-9]+\))", std::regex::icase);
    const TMemIniFile states(fileName);
    for (const std::string &section : states.ReadSections()) {
        if (!std::regex_match(section, siteSection))
            continue;
        const std::string sitename = states.ReadString(section, "Sitename", "");
        if (!states.ReadBool(section, "Enabled", false) || states.ReadBool(section, "Deleted", false))
            continue;
        SetConnectionEnabled(states.ReadInteger(section, "ConnectionInfoKey", 0), true);
        Console() << "Enable site:" << sitename << "\n";
    }
}

void TRawConnectionsModule::ForceDisconnects()
{
    for (const TConnectionState &state : ReadConnectionStates(DatabaseConnection())) {
        if (!state.Enabled)
            continue;
        Console() << "Force Disconnect:" << state.Sitename << "\n";
        Console() << "-result:" << DisconnectIp(state.IpAddress, state.IpPort) << "\n";
    }
}

} // namespace veltoutils
