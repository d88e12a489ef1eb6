#pragma once

#include "KroShare/uFbClient.h"
#include "KroShare/uFbStatement.h"
#include "KroShare/uFbTransaction.h"
#include "KroShare/uItem.h"

#include <optional>
#include <string>
#include <vector>

using namespace kroshare;

namespace services {

// A table or column of a record class as the catalogue names it: the class
// or field index and the name. Index -1 and an empty name when the
// catalogue has no such entry.
struct TCatalogueEntity {
    int Index = -1;
    std::string Name;

    bool operator==(const TCatalogueEntity &) const = default;
};

// The keys of a user row and of its password row, -1 each when not found.
struct TUserIds {
    int UserId = -1;
    int PasswordId = -1;
};

// One site of ListSites: its name and the monitor's key.
struct TSiteEntry {
    std::string SiteName;
    int R3300Id = 0;

    bool operator==(const TSiteEntry &) const = default;
};

// The table of a record class as the catalogue names it, checked to be of
// the catalogue's form (C_<n>); raises EDatabaseError when the class is not
// in the catalogue or the name is of another form. The lookups run in a
// transaction of their own.
TCatalogueEntity CatalogueTable(TFbAttachment &database, const std::string &className);
// The column of one of the class's own fields, checked likewise (C_<n>_F<n>
// or PKEY).
std::string CatalogueColumn(TFbAttachment &database, const TCatalogueEntity &table, const std::string &className,
                            const std::string &fieldName);

// Runs the WRITE_ procedure of the class's table in the transaction, with a
// value for each of the class's stored fields (all its levels), by field
// name, in the order the class declares them; answers the key it gave, -1
// when none. Raises EDatabaseError when a field has no value or a value
// names no stored field.
int WriteCatalogueRecord(TFbTransaction &transaction, TItemClass itemClass, const TFbParams &values);

// The maintenance tools' direct SQL connection to the database, beside the
// item layer. Tables and columns come from the catalogue (META_, META_F_)
// by class and field name, and only in the forms the catalogue writes
// (C_<n>, C_<n>_F<n>, PKEY); every value is bound as a parameter. The
// attachment is made on first use (or by Connect) and stays open; each
// operation runs in a transaction of its own, committed when it ends.
// Database errors reach the caller as EFbError, refused catalogue names as
// EDatabaseError. One thread at a time.
class TMaintenanceDatabaseConnection {
public:
    // The client library is accepted for the settings' sake: the programs
    // link the Firebird client.
    void SetParameters(const std::string &database, const std::string &user, const std::string &dll,
                       const std::string &password);
    void Connect();
    void Disconnect();
    bool Connected() const { return FDatabase.has_value(); }

    bool IsDatabaseIntialized();
    // The password of a database engine user, not of a user of the system.
    void ChangeDatabasePassword(const std::string &userName, const std::string &newPassword);

    TCatalogueEntity GetTableEntity(const std::string &className);
    TCatalogueEntity GetColumnEntity(int classIndex, const std::string &fieldName);

    // The rows of the class's own table level; -1 when no row came back.
    int Count(const std::string &className);
    void ClearTable(const std::string &className);
    // Every monitor, deleted ones too, no longer marked as updating.
    void ClearConfigUpdating();

    // -1 when no level has the name.
    int GetAccessLevel(const std::string &accessLevelName);
    // The new row's key, -1 when the write procedure gave none.
    int InsertPassword(const std::string &passwordHash);
    int InsertUser(const std::string &userName, int passwordId, int accessLevelId);
    // The hash is of the upper-cased name; the name is stored as given. A
    // missing access level is stored as -1.
    void AddUser(const std::string &userName, const std::string &password, const std::string &accessLevelName);
    // The first user of that name.
    TUserIds GetUserIds(const std::string &userName);
    void DeletePassword(int passwordId);
    void DeleteUser(int userId);
    // Every user of that name, each with its password row.
    void RemoveUser(const std::string &userName);
    // Names compare as stored, letter case included.
    bool UserExists(const std::string &userName);

    // Appends the monitors that are not deleted, in the order the table gives.
    void ListSites(std::vector<TSiteEntry> &list);
    // Appends "host:port" of every R3302 monitor that is not deleted and
    // whose connection is enabled.
    void ListConnections(std::vector<std::string> &list);

private:
    TFbAttachment &Database();
    TCatalogueEntity Table(const std::string &className) { return CatalogueTable(Database(), className); }
    std::string Column(const TCatalogueEntity &table, const std::string &className, const std::string &fieldName)
    {
        return CatalogueColumn(Database(), table, className, fieldName);
    }
    // WriteCatalogueRecord in a transaction of its own.
    int WriteRecord(TItemClass itemClass, const TFbParams &values);

    TFbConnectionParams FParams;
    std::optional<TFbAttachment> FDatabase;
};

// The user name as the engine's user statements take it: as it stands when
// it is a plain identifier (a letter, then letters, digits, "_" or "$"),
// otherwise in double quotes with each double quote doubled.
std::string DatabaseUserIdentifier(const std::string &userName);
// The text as an SQL string literal, each single quote doubled.
std::string SqlStringLiteral(const std::string &text);

} // namespace services
