#pragma once

#include "KroShare/uItem.h"

#include <memory>
#include <string_view>

namespace kroshare {

class TFbStatement;
class TIntegerList;
class TKroIBSessionManager;
class TKroItemStructures;

// The table ASSOC_ of one connection: which record owns which sub-record or
// list member. One row per owned record; a list field has one row per member
// in list order. Classes are named by the class index of their top-level
// class, fields by their field index in the owner's class.
//
// Not thread-safe: it belongs to its connection's thread.
class TKroItemAssociationsDBXpress {
public:
    // Creates ASSOC_ and its two indexes when the table is missing, under the
    // framework lock and in a transaction of its own. `structures` and
    // `session` must outlive the object.
    TKroItemAssociationsDBXpress(TKroItemStructures &structures, TKroIBSessionManager &session);
    ~TKroItemAssociationsDBXpress();
    TKroItemAssociationsDBXpress(const TKroItemAssociationsDBXpress &) = delete;
    TKroItemAssociationsDBXpress &operator=(const TKroItemAssociationsDBXpress &) = delete;

    // The keys owned through the field, in the order the database returns
    // them. Keys is cleared first.
    void GetAssociations(TItemClass ownerClass, int ownerKey, TIntegerList &keys, std::string_view fieldName);
    // Replaces the field's associations by the keys, in order, writing only
    // the rows that differ when the kept ones stay in their order.
    void UpdateAssociations(TItemClass ownerClass, int ownerKey, const TIntegerList &keys, TItemClass detailClass,
                            std::string_view fieldName);
    // Every association in which the record is owner or owned.
    void RemoveAssociations(TItemClass itemClass, int key);

private:
    TFbStatement &Statement(std::unique_ptr<TFbStatement> &statement, const char *sql);
    int ClassIndex(TItemClass itemClass) const;

    // Constant after construction.
    TKroItemStructures &FStructures;
    TKroIBSessionManager &FSession;
    // Prepared on first use.
    std::unique_ptr<TFbStatement> FSelect;
    std::unique_ptr<TFbStatement> FDelete;
    std::unique_ptr<TFbStatement> FDeleteOne;
    std::unique_ptr<TFbStatement> FInsert;
    std::unique_ptr<TFbStatement> FRemove;
};

} // namespace kroshare
