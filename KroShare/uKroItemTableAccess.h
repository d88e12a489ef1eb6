#pragma once

#include "KroShare/uFbStatement.h"
#include "KroShare/uItem.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace kroshare {

class TFbStatement;
class TIntegerList;
class TKroIBSessionManager;
class TKroItemAssociationsDBXpress;
class TKroItemFilter;
class TKroItemStructures;

// The prepared statements of one class level on one connection.
struct TItemClassSQL {
    std::unique_ptr<TFbStatement> Select; // the row of a key
    std::unique_ptr<TFbStatement> Rows;   // the whole table, or SetRowQuery's filter
    std::unique_ptr<TFbStatement> Delete; // the row of a key
    std::unique_ptr<TFbStatement> Write;  // the class's write procedure
    std::string Pkey2Column;              // the second key column, for a level that declares PKEY2
};

// The cursor through which the item access reads and writes the tables of
// one connection: pointed at one class level at a time, it finds a row by
// key, walks the rows of a filtered query, hands out column values by field
// name and writes a whole record through its class's write procedure.
// Not thread-safe: it belongs to its connection's thread.
class TKroItemTableAccessDBXpress {
public:
    // `structures`, `session` and `associations` must outlive the cursor.
    TKroItemTableAccessDBXpress(TKroItemStructures &structures, TKroIBSessionManager &session,
                                TKroItemAssociationsDBXpress &associations);
    ~TKroItemTableAccessDBXpress();
    TKroItemTableAccessDBXpress(const TKroItemTableAccessDBXpress &) = delete;
    TKroItemTableAccessDBXpress &operator=(const TKroItemTableAccessDBXpress &) = delete;

    // nullptr deactivates.
    void ActivateClassLevel(TItemClass itemClass);
    TItemClass ActiveClass() const { return FActiveClass; }

    // Finds the row of the key in the active level's table and makes it the
    // read cursor; answers whether there is one. A level that declares PKEY2
    // is sought by both keys.
    bool SeekKey(int key, int key2 = 0);
    void CloseKey();
    // The record class named by "Derived_" of the current row; nullptr when
    // the index names none.
    TItemClass GetDerivedClass();

    // The rows statement of the active level: the whole table, or the rows
    // of the filter given to SetRowQuery on this connection.
    bool First();
    bool Next();
    bool Eof() const;
    void Close();

    // The column of the field in the read cursor's current row (empty for NULL).
    TVariant ReadValue(std::string_view fieldName) const;

    // Deletes the row SeekKey found; nothing when it found none.
    void Delete();

    void SetRowQuery(TItemClass itemClass, const TKroItemFilter &filter);
    // Appends the keys of the filter's rows, in its order.
    void GetKeyQuery(TIntegerList &keys, TItemClass itemClass, const TKroItemFilter &filter);

    // Free SQL in the open transaction; failures raise.
    void ExecSQLUpdate(const std::string &sql, const TFbParams &params = {});
    TVariant ExecSQLAggregate(const std::string &sql, const TFbParams &params = {});

    // Stores the record at every level in one procedure call; a record with
    // key 0 gets the key the procedure drew.
    void WriteItem(TItem &item);

    TKroItemStructures &GetItemStructures() { return FStructures; }
    TKroItemAssociationsDBXpress &GetItemAssociations() { return FAssociations; }
    TKroIBSessionManager &Session() { return FSession; }

private:
    TItemClassSQL &ClassSQL(TItemClass itemClass);
    std::string WhereText(TItemClass itemClass, const TKroItemFilter &filter) const;

    TKroItemStructures &FStructures;
    TKroIBSessionManager &FSession;
    TKroItemAssociationsDBXpress &FAssociations;
    std::map<TItemClass, TItemClassSQL> FClassSQL;
    TItemClass FActiveClass = nullptr;
    TItemClassSQL *FActive = nullptr;
    TFbStatement *FReadCursor = nullptr;
};

} // namespace kroshare
