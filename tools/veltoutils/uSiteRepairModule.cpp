#include "tools/veltoutils/uSiteRepairModule.h"

#include "KroShare/uFbTransaction.h"
#include "KroShare/uKroUtils.h"
#include "services/uMaintenanceDatabaseConnection.h"
#include "model/sites/uConnectionInfoSocket.h"

using namespace kroshare;
using namespace model;

namespace veltoutils {

namespace {

using services::CatalogueColumn;
using services::CatalogueTable;
using services::TCatalogueEntity;
using services::WriteCatalogueRecord;

// A repaired monitor's connection: disabled, to the default address of an
// R3300 (hence MonitorType 1), with the usual time-outs.
const TFbParams NewConnectionInfo = {
    {"ConnectionInfoID", 0}, {"ConnectTimeOut", 5000}, {"Retries", 3},     {"TimeOut", 3000},
    {"Enabled", "N"},        {"Deleted", "N"},         {"KeepOpen", "N"},  {"MonitorType", 1},
    {"Host", "127.0.0.1"},   {"Port", 10001},
};

} // namespace

void TSiteRepairModule::ListParams(std::vector<std::string> &lines)
{
    lines.insert(lines.end(), {
                                  "-Scan (Scan for missing ConnectionInfoes without modifying the database)",
                                  "-FixAll (Insert missing ConnectionInfoes for all sites)",
                                  "-FixR3300 + R3300ID (Insert missing ConnectionInfo for a given R3300 ID)",
                                  "-List (List all the R3300s)",
                                  "-ClearUpdating (Reset the ConfigUpdating flag)",
                                  "-Delete + ID",
                              });
}

bool TSiteRepairModule::ValidateParams(std::vector<std::string> &errors)
{
    // "-Delete" is shown in the help but is no task.
    bool task = false;
    for (const char *name : {"Scan", "ScanDetailed", "FixAll", "FixR3300", "ClearUpdating", "List"})
        task = task || ParamExists(name);
    if (!task) {
        errors.emplace_back("Nothing to do. No task was specified");
        return false;
    }
    std::string key;
    if (ParseParam("FixR3300", key)) {
        if (key.empty()) {
            errors.emplace_back("FixR3300 requires a R3300ID");
            return false;
        }
        if (int value = 0; !TryStrToInt(key, value)) {
            errors.push_back("Invalid R3300ID:" + key);
            return false;
        }
    }
    errors.emplace_back();
    return true;
}

void TSiteRepairModule::Execute(std::vector<std::string> &output)
{
    std::string key;
    if (ParamExists("List"))
        ListR3300s();
    else if (ParamExists("Scan"))
        Scan(output);
    else if (ParamExists("ScanDetailed"))
        ScanDetailed(output);
    else if (ParseParam("FixR3300", key))
        Fix(StrToIntDef(key, 0), output);
    else if (ParamExists("FixAll"))
        Fix(std::nullopt, output);
    else if (ParamExists("ClearUpdating"))
        ClearUpdating();
}

void TSiteRepairModule::ListR3300s()
{
    LoadR3300s(DatabaseConnection(), std::nullopt, false, FR3300s);
    for (const TR3300 &r : FR3300s) {
        Console() << "[ID:" << r.R3300ID << "]" << r.Sitename << "  ";
        if (r.Deleted == "Y")
            Console() << "<DELETED>";
        Console() << (r.BaseConnectionInfoEnabled == "Y" ? "<ENABLED>" : "<DISABLED>");
        if (!r.HasBaseConnectionInfo)
            Console() << "<CONINFO MISSING>";
        Console() << "\n";
    }
}

void TSiteRepairModule::Scan(std::vector<std::string> &output)
{
    LoadR3300s(DatabaseConnection(), std::nullopt, true, FR3300s);
    for (const TR3300 &r : FR3300s) {
        std::string line = "[ID:" + std::to_string(r.R3300ID) + "]" + r.Sitename;
        if (r.Deleted == "Y")
            line += "  (Site Deleted)";
        if (!r.HasBaseConnectionInfo)
            line += "  (Missing Base Connection Info)";
        output.push_back(std::move(line));
    }
}

void TSiteRepairModule::ScanDetailed(std::vector<std::string> &output)
{
    LoadR3300s(DatabaseConnection(), std::nullopt, true, FR3300s);
    for (const TR3300 &r : FR3300s) {
        std::string number = "System-Number = " + std::to_string(r.R3300ID);
        if (number.size() < 21)
            number.resize(21, ' ');
        output.push_back(number + (r.Deleted == "Y" ? "<DELETED>    " : "<ACTIVE>     ") + r.Sitename);
        output.push_back("ConnectionInfoID = " + std::to_string(r.ConnectionInfoId));
        output.push_back(r.HasBaseConnectionInfo ? "    Base=Y, Enabled=" + r.BaseConnectionInfoEnabled +
                                                       ", Deleted=" + r.BaseConnectionInfoDeleted
                                                 : "    Base=N");
        output.push_back(r.HasSocketConnectionInfo ? "    Socket=Y, Host=" + r.SocketConnectionInfoHost +
                                                         ", Port=" + std::to_string(r.SocketConnectionInfoPort)
                                                   : "    Socket=N");
        output.push_back(r.HasSerialConnectionInfo ? "    Serial=Y, Port=" + std::to_string(r.SerialConnectionInfoPort) +
                                                         ", Baud=" + std::to_string(r.SerialConnectionInfoBaud)
                                                   : "    Serial=N");
        output.push_back(" ");
    }
}

// Deleted monitors are repaired too: the record may come back.
void TSiteRepairModule::Fix(std::optional<int> key, std::vector<std::string> &output)
{
    LoadR3300s(DatabaseConnection(), key, true, FR3300s);
    for (const TR3300 &r : FR3300s) {
        if (r.HasBaseConnectionInfo && (r.HasSocketConnectionInfo || r.HasSerialConnectionInfo))
            continue;
        output.push_back("Fixing site:" + r.Sitename);
        RepairR3300(r, output);
    }
}

void TSiteRepairModule::RepairR3300(const TR3300 &r3300, std::vector<std::string> &output)
{
    TFbAttachment &database = DatabaseConnection().Attachment();
    const TItemClass socketClass = &TConnectionInfoSocket::StaticClass();
    const TCatalogueEntity base = CatalogueTable(database, "TConnectionInfo");
    const TCatalogueEntity socket = CatalogueTable(database, socketClass->ClassName());
    const TCatalogueEntity monitors = CatalogueTable(database, "TCvR3300");
    const std::string connectionInfo = CatalogueColumn(database, monitors, "TCvR3300", "ConnectionInfoID");

    TFbTransaction transaction(database);
    for (const TCatalogueEntity &level : {base, socket}) {
        TFbStatement remove(transaction, "DELETE FROM " + level.Name + " WHERE PKEY = :KEY");
        remove.SetParam("KEY", TVariant(r3300.ConnectionInfoId));
        remove.Execute(transaction);
    }

    const int newKey = WriteCatalogueRecord(transaction, socketClass, NewConnectionInfo);
    if (newKey < 0)
        throw EDatabaseError("WRITE_" + socket.Name + " gave no key");

    TFbStatement update(transaction,
                        "UPDATE " + monitors.Name + " SET " + connectionInfo + " = :CONNECTIONINFO WHERE PKEY = :KEY");
    update.SetParam("CONNECTIONINFO", TVariant(newKey));
    update.SetParam("KEY", TVariant(r3300.R3300ID));
    update.Execute(transaction);
    transaction.Commit();
    output.push_back("-Inserted connection info with key:" + std::to_string(newKey));
}

void TSiteRepairModule::ClearUpdating()
{
    TFbAttachment &database = DatabaseConnection().Attachment();
    const TCatalogueEntity monitors = CatalogueTable(database, "TCvR3300");
    const auto update = DatabaseConnection().CreateNewQuery(
        "UPDATE " + monitors.Name + " SET " + CatalogueColumn(database, monitors, "TCvR3300", "ConfigUpdating") +
        " = :VALUE");
    update->SetParam("VALUE", TVariant("N"));
    update->Execute();
}

} // namespace veltoutils
