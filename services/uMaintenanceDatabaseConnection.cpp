#include "services/uMaintenanceDatabaseConnection.h"

#include "services/uOwnTransaction.h"
#include "KroShare/uKroChallenge.h"
#include "KroShare/uKroStrings.h"
#include "model/users/uCvUser.h"
#include "model/users/uUserPassword.h"

#include <algorithm>
#include <regex>

using namespace kroshare;
using namespace model;

namespace services {

namespace {

// The only names the catalogue gives tables and columns. Anything else is
// refused before it reaches a statement.
bool IsCatalogueTable(const std::string &name)
{
    static const std::regex form("C_[0-9]+");
    return std::regex_match(name, form);
}

bool IsCatalogueColumn(const std::string &name)
{
    static const std::regex form("C_[0-9]+_F[0-9]+");
    return name == "PKEY" || std::regex_match(name, form);
}

// A key read from a row; -1 for NULL.
int KeyOf(const TVariant &value)
{
    return value.IsEmpty() ? -1 : static_cast<int>(value.AsInteger());
}

// Stored Booleans.
constexpr const char *No = "N";
constexpr const char *Yes = "Y";
constexpr int R3302MonitorType = 2;

} // namespace

std::string DatabaseUserIdentifier(const std::string &userName)
{
    const auto isAsciiLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    const bool plain = !userName.empty() && isAsciiLetter(userName.front()) &&
                       std::all_of(userName.begin(), userName.end(), [&](char c) {
                           return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == '$';
                       });
    if (plain)
        return userName;
    std::string quoted = "\"";
    for (char c : userName)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string SqlStringLiteral(const std::string &text)
{
    std::string literal = "'";
    for (char c : text)
        literal += c == '\'' ? std::string("''") : std::string(1, c);
    return literal + "'";
}

void TMaintenanceDatabaseConnection::SetParameters(const std::string &database, const std::string &user,
                                                   const std::string & /*dll*/, const std::string &password)
{
    FParams.Database = database;
    FParams.User = user;
    FParams.Password = password;
}

void TMaintenanceDatabaseConnection::Connect()
{
    Database();
}

void TMaintenanceDatabaseConnection::Disconnect()
{
    if (!FDatabase)
        return;
    FDatabase->Detach();
    FDatabase.reset();
}

TFbAttachment &TMaintenanceDatabaseConnection::Database()
{
    if (!FDatabase)
        FDatabase.emplace(TFbAttachment::Attach(FParams));
    return *FDatabase;
}

bool TMaintenanceDatabaseConnection::IsDatabaseIntialized()
{
    return InOwnTransaction(Database(), [](TFbTransaction &transaction) {
        TFbStatement query(transaction, "SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :NAME");
        query.SetParam("NAME", TVariant("META_"));
        return query.Open(transaction) && query.Column(0).AsInteger() == 1;
    });
}

// The engine takes no parameters in its user statements: the name and the
// password go in as an identifier and a literal that cannot end early.
void TMaintenanceDatabaseConnection::ChangeDatabasePassword(const std::string &userName,
                                                            const std::string &newPassword)
{
    InOwnTransaction(Database(), [&](TFbTransaction &transaction) {
        transaction.ExecuteImmediate("ALTER USER " + DatabaseUserIdentifier(userName) + " PASSWORD " +
                                     SqlStringLiteral(newPassword));
    });
}

namespace {

TCatalogueEntity TableEntity(TFbAttachment &database, const std::string &className)
{
    return InOwnTransaction(database, [&](TFbTransaction &transaction) {
        TFbStatement query(transaction, "SELECT CLASSIDX, ENTITY FROM META_ WHERE CLASSNAME = :CLASSNAME");
        query.SetParam("CLASSNAME", TVariant(className));
        TCatalogueEntity entity;
        if (query.Open(transaction))
            entity = {static_cast<int>(query.Column(0).AsInteger()), query.Column(1).AsString()};
        return entity;
    });
}

TCatalogueEntity ColumnEntity(TFbAttachment &database, int classIndex, const std::string &fieldName)
{
    return InOwnTransaction(database, [&](TFbTransaction &transaction) {
        TFbStatement query(transaction, "SELECT FIDX, ENTITYF FROM META_F_ WHERE CLASSID = :CLASSID AND FNAME = :FNAME");
        query.SetParam("CLASSID", TVariant(classIndex));
        query.SetParam("FNAME", TVariant(fieldName));
        TCatalogueEntity entity;
        if (query.Open(transaction))
            entity = {static_cast<int>(query.Column(0).AsInteger()), query.Column(1).AsString()};
        return entity;
    });
}

} // namespace

TCatalogueEntity CatalogueTable(TFbAttachment &database, const std::string &className)
{
    TCatalogueEntity table = TableEntity(database, className);
    if (table.Name.empty())
        throw EDatabaseError(className + " is not in the catalogue");
    if (!IsCatalogueTable(table.Name))
        throw EDatabaseError("The catalogue names the table of " + className + " \"" + table.Name +
                             "\", which is not a catalogue table name");
    return table;
}

std::string CatalogueColumn(TFbAttachment &database, const TCatalogueEntity &table, const std::string &className,
                            const std::string &fieldName)
{
    TCatalogueEntity column = ColumnEntity(database, table.Index, fieldName);
    if (column.Name.empty())
        throw EDatabaseError(className + "." + fieldName + " is not in the catalogue");
    if (!IsCatalogueColumn(column.Name))
        throw EDatabaseError("The catalogue names the column of " + className + "." + fieldName + " \"" +
                             column.Name + "\", which is not a catalogue column name");
    return column.Name;
}

TCatalogueEntity TMaintenanceDatabaseConnection::GetTableEntity(const std::string &className)
{
    return TableEntity(Database(), className);
}

TCatalogueEntity TMaintenanceDatabaseConnection::GetColumnEntity(int classIndex, const std::string &fieldName)
{
    return ColumnEntity(Database(), classIndex, fieldName);
}

int TMaintenanceDatabaseConnection::Count(const std::string &className)
{
    const TCatalogueEntity table = Table(className);
    return InOwnTransaction(Database(), [&](TFbTransaction &transaction) {
        TFbStatement query(transaction, "SELECT COUNT(*) FROM " + table.Name);
        return query.Open(transaction) ? static_cast<int>(query.Column(0).AsInteger()) : -1;
    });
}

void TMaintenanceDatabaseConnection::ClearTable(const std::string &className)
{
    const TCatalogueEntity table = Table(className);
    InOwnTransaction(Database(), [&](TFbTransaction &transaction) {
        TFbStatement(transaction, "DELETE FROM " + table.Name).Execute(transaction);
    });
}

void TMaintenanceDatabaseConnection::ClearConfigUpdating()
{
    const TCatalogueEntity table = Table("TCvR3300");
    const std::string updating = Column(table, "TCvR3300", "ConfigUpdating");
    InOwnTransaction(Database(), [&](TFbTransaction &transaction) {
        TFbStatement update(transaction, "UPDATE " + table.Name + " SET " + updating + " = :VALUE");
        update.SetParam("VALUE", TVariant(No));
        update.Execute(transaction);
    });
}

int TMaintenanceDatabaseConnection::GetAccessLevel(const std::string &accessLevelName)
{
    const TCatalogueEntity table = Table("TAccessLevel");
    const std::string name = Column(table, "TAccessLevel", "Name");
    return InOwnTransaction(Database(), [&](TFbTransaction &transaction) {
        TFbStatement query(transaction, "SELECT PKEY FROM " + table.Name + " WHERE " + name + " = :NAME");
        query.SetParam("NAME", TVariant(accessLevelName));
        return query.Open(transaction) ? KeyOf(query.Column(0)) : -1;
    });
}

// The write procedure takes the key and then every stored field of all the
// class's levels in the order the record class declares them, as the
// catalogue builds it; the values are put in that order by field name, so
// a change of the record class cannot shift them into other columns.
int WriteCatalogueRecord(TFbTransaction &transaction, TItemClass itemClass, const TFbParams &values)
{
    const TCatalogueEntity table = CatalogueTable(transaction.Attachment(), itemClass->ClassName());
    std::string sql = "EXECUTE PROCEDURE WRITE_" + table.Name;
    std::vector<const TVariant *> ordered;
    for (const TItemField &field : itemClass->Fields()) {
        if (field.Kind == TFieldKind::Class)
            continue;
        const auto value = std::find_if(values.begin(), values.end(),
                                        [&](const auto &named) { return named.first == field.Name; });
        if (value == values.end())
            throw EDatabaseError("No value for " + itemClass->ClassName() + "." + field.Name + " to write");
        sql += (ordered.empty() ? " :V" : ", :V") + std::to_string(ordered.size());
        ordered.push_back(&value->second);
    }
    if (ordered.size() != values.size())
        throw EDatabaseError("A value to write is not a stored field of " + itemClass->ClassName());

    TFbStatement write(transaction, sql);
    for (std::size_t i = 0; i < ordered.size(); ++i)
        write.SetParam("V" + std::to_string(i), *ordered[i]);
    write.Execute(transaction);
    return KeyOf(write.Column(0));
}

int TMaintenanceDatabaseConnection::WriteRecord(TItemClass itemClass, const TFbParams &values)
{
    return InOwnTransaction(Database(), [&](TFbTransaction &transaction) {
        return WriteCatalogueRecord(transaction, itemClass, values);
    });
}

int TMaintenanceDatabaseConnection::InsertPassword(const std::string &passwordHash)
{
    return WriteRecord(&TUserPassword::StaticClass(), {{"UserPasswordID", 0}, {"Password", passwordHash}});
}

int TMaintenanceDatabaseConnection::InsertUser(const std::string &userName, int passwordId, int accessLevelId)
{
    return WriteRecord(&TCvUser::StaticClass(), {
                                                    {"UserID", 0},
                                                    {"AutoEmail", No},
                                                    {"AutoSMS", No},
                                                    {"EMail", ""},
                                                    {"Other", ""},
                                                    {"PhoneNumber", ""},
                                                    {"SMSNumber", ""},
                                                    {"UserName", userName},
                                                    {"AccessLevel", accessLevelId},
                                                    {"UserPasswordID", passwordId},
                                                });
}

void TMaintenanceDatabaseConnection::AddUser(const std::string &userName, const std::string &password,
                                             const std::string &accessLevelName)
{
    const int passwordId = InsertPassword(GetPasswordHash(UpperCase(userName), password));
    const int accessLevelId = GetAccessLevel(accessLevelName);
    InsertUser(userName, passwordId, accessLevelId);
}

TUserIds TMaintenanceDatabaseConnection::GetUserIds(const std::string &userName)
{
    const TCatalogueEntity table = Table("TCvUser");
    const std::string userId = Column(table, "TCvUser", "UserID");
    const std::string passwordId = Column(table, "TCvUser", "UserPasswordID");
    const std::string name = Column(table, "TCvUser", "UserName");
    return InOwnTransaction(Database(), [&](TFbTransaction &transaction) {
        TFbStatement query(transaction,
                           "SELECT " + userId + ", " + passwordId + " FROM " + table.Name + " WHERE " + name + " = :NAME");
        query.SetParam("NAME", TVariant(userName));
        TUserIds ids;
        if (query.Open(transaction))
            ids = {KeyOf(query.Column(0)), KeyOf(query.Column(1))};
        return ids;
    });
}

void TMaintenanceDatabaseConnection::DeletePassword(int passwordId)
{
    const TCatalogueEntity table = Table("TUserPassword");
    const std::string key = Column(table, "TUserPassword", "UserPasswordID");
    InOwnTransaction(Database(), [&](TFbTransaction &transaction) {
        TFbStatement remove(transaction, "DELETE FROM " + table.Name + " WHERE " + key + " = :KEY");
        remove.SetParam("KEY", TVariant(passwordId));
        remove.Execute(transaction);
    });
}

void TMaintenanceDatabaseConnection::DeleteUser(int userId)
{
    const TCatalogueEntity table = Table("TCvUser");
    const std::string key = Column(table, "TCvUser", "UserID");
    InOwnTransaction(Database(), [&](TFbTransaction &transaction) {
        TFbStatement remove(transaction, "DELETE FROM " + table.Name + " WHERE " + key + " = :KEY");
        remove.SetParam("KEY", TVariant(userId));
        remove.Execute(transaction);
    });
}

void TMaintenanceDatabaseConnection::RemoveUser(const std::string &userName)
{
    for (TUserIds ids = GetUserIds(userName); ids.UserId != -1; ids = GetUserIds(userName)) {
        DeleteUser(ids.UserId);
        if (ids.PasswordId != -1)
            DeletePassword(ids.PasswordId);
    }
}

bool TMaintenanceDatabaseConnection::UserExists(const std::string &userName)
{
    const TCatalogueEntity table = Table("TCvUser");
    const std::string userId = Column(table, "TCvUser", "UserID");
    const std::string name = Column(table, "TCvUser", "UserName");
    return InOwnTransaction(Database(), [&](TFbTransaction &transaction) {
        TFbStatement query(transaction,
                           "SELECT COUNT(" + userId + ") FROM " + table.Name + " WHERE " + name + " = :NAME");
        query.SetParam("NAME", TVariant(userName));
        return query.Open(transaction) && query.Column(0).AsInteger() > 0;
    });
}

void TMaintenanceDatabaseConnection::ListSites(std::vector<TSiteEntry> &list)
{
    const TCatalogueEntity table = Table("TCvR3300");
    const std::string key = Column(table, "TCvR3300", "R3300ID");
    const std::string name = Column(table, "TCvR3300", "SiteName");
    const std::string deleted = Column(table, "TCvR3300", "Deleted");
    InOwnTransaction(Database(), [&](TFbTransaction &transaction) {
        TFbStatement query(transaction,
                           "SELECT " + key + ", " + name + " FROM " + table.Name + " WHERE " + deleted + " = :DELETED");
        query.SetParam("DELETED", TVariant(No));
        for (bool row = query.Open(transaction); row; row = query.Next())
            list.push_back({query.Column(1).AsString(), KeyOf(query.Column(0))});
    });
}

// The socket level of a connection shares the connection's key, so both
// join on the monitor's connection key.
void TMaintenanceDatabaseConnection::ListConnections(std::vector<std::string> &list)
{
    const TCatalogueEntity monitor = Table("TCvR3300");
    const TCatalogueEntity connection = Table("TConnectionInfo");
    const TCatalogueEntity socket = Table("TConnectionInfoSocket");
    const std::string deleted = monitor.Name + "." + Column(monitor, "TCvR3300", "Deleted");
    const std::string connectionKey = monitor.Name + "." + Column(monitor, "TCvR3300", "ConnectionInfoID");
    const std::string monitorType = monitor.Name + "." + Column(monitor, "TCvR3300", "MonitorType");
    const std::string enabled = connection.Name + "." + Column(connection, "TConnectionInfo", "Enabled");
    const std::string host = socket.Name + "." + Column(socket, "TConnectionInfoSocket", "Host");
    const std::string port = socket.Name + "." + Column(socket, "TConnectionInfoSocket", "Port");
    InOwnTransaction(Database(), [&](TFbTransaction &transaction) {
        TFbStatement query(transaction, "SELECT " + host + ", " + port + " FROM " + monitor.Name + " RIGHT JOIN " +
                                            connection.Name + " ON " + connection.Name + ".PKEY = " + connectionKey +
                                            " RIGHT JOIN " + socket.Name + " ON " + socket.Name +
                                            ".PKEY = " + connectionKey + " WHERE " + deleted + " = :DELETED AND " +
                                            enabled + " = :ENABLED AND " + monitorType + " = :MONITORTYPE");
        query.SetParam("DELETED", TVariant(No));
        query.SetParam("ENABLED", TVariant(Yes));
        query.SetParam("MONITORTYPE", TVariant(R3302MonitorType));
        for (bool row = query.Open(transaction); row; row = query.Next())
            list.push_back(query.Column(0).AsString() + ":" + std::to_string(query.Column(1).AsInteger()));
    });
}

} // namespace services
