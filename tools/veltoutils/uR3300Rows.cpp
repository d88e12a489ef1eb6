#include "tools/veltoutils/uR3300Rows.h"

#include "services/uMaintenanceDatabaseConnection.h"

namespace veltoutils {

namespace {

using services::CatalogueColumn;
using services::CatalogueTable;
using services::TCatalogueEntity;

// The statements of one class level, built once from the catalogue.
struct TLevelQuery {
    std::string Sql;

    TLevelQuery(TFbAttachment &attachment, const std::string &className, const std::string &first,
                const std::string &second)
    {
        const TCatalogueEntity table = CatalogueTable(attachment, className);
        Sql = "SELECT " + CatalogueColumn(attachment, table, className, first) + ", " +
              CatalogueColumn(attachment, table, className, second) + " FROM " + table.Name + " WHERE PKEY = :KEY";
    }

    // Calls read with the row of the key when there is one.
    template <typename TRead>
    void ForKey(TDatabaseConnection &database, int key, TRead read) const
    {
        auto query = database.CreateNewQuery(Sql);
        query->SetParam("KEY", TVariant(key));
        for (bool row = query->Open(); row; row = query->Next())
            read(*query);
    }
};

} // namespace

void LoadR3300s(TDatabaseConnection &database, std::optional<int> key, bool levels, std::vector<TR3300> &rows)
{
    TFbAttachment &attachment = database.Attachment();
    const TCatalogueEntity monitors = CatalogueTable(attachment, "TCvR3300");
    const auto monitorColumn = [&](const char *field) {
        return CatalogueColumn(attachment, monitors, "TCvR3300", field);
    };
    std::string sql = "SELECT PKEY, " + monitorColumn("Deleted") + ", " + monitorColumn("ConnectionInfoID") + ", " +
                      monitorColumn("SiteName") + " FROM " + monitors.Name;
    if (key)
        sql += " WHERE PKEY = :KEY";

    const TLevelQuery base(attachment, "TConnectionInfo", "Enabled", "Deleted");
    std::optional<TLevelQuery> socket;
    std::optional<TLevelQuery> serial;
    if (levels) {
        socket.emplace(attachment, "TConnectionInfoSocket", "Host", "Port");
        serial.emplace(attachment, "TConnectionInfoComPort", "Port", "BaudRate");
    }

    const std::size_t first = rows.size();
    {
        auto query = database.CreateNewQuery(sql);
        if (key)
            query->SetParam("KEY", TVariant(*key));
        for (bool row = query->Open(); row; row = query->Next()) {
            TR3300 &r = rows.emplace_back();
            r.R3300ID = static_cast<int>(query->Column(0).AsInteger());
            r.Deleted = query->Column(1).AsString();
            r.ConnectionInfoId = static_cast<int>(query->Column(2).AsInteger());
            r.Sitename = query->Column(3).AsString();
        }
    }

    for (std::size_t i = first; i < rows.size(); ++i) {
        TR3300 &r = rows[i];
        base.ForKey(database, r.ConnectionInfoId, [&](TDatabaseQuery &q) {
            r.HasBaseConnectionInfo = true;
            r.BaseConnectionInfoEnabled = q.Column(0).AsString();
            r.BaseConnectionInfoDeleted = q.Column(1).AsString();
        });
        if (!levels)
            continue;
        socket->ForKey(database, r.ConnectionInfoId, [&](TDatabaseQuery &q) {
            r.HasSocketConnectionInfo = true;
            r.SocketConnectionInfoHost = q.Column(0).AsString();
            r.SocketConnectionInfoPort = static_cast<int>(q.Column(1).AsInteger());
        });
        serial->ForKey(database, r.ConnectionInfoId, [&](TDatabaseQuery &q) {
            r.HasSerialConnectionInfo = true;
            r.SerialConnectionInfoPort = static_cast<int>(q.Column(0).AsInteger());
            r.SerialConnectionInfoBaud = static_cast<int>(q.Column(1).AsInteger());
        });
    }
}

} // namespace veltoutils
