#pragma once

// The query patterns that every member of TVeltoServerOODB is built from:
// load by key, load all, key query, load by filter, first and only match,
// save, and the deletes. Internal to the engine.

#include "KroShare/uIntegerList.h"
#include "KroShare/uItems.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemFilter.h"
#include "server/settings/uServerNamespace.h"

#include <memory>
#include <string>
#include <vector>

namespace server {

// Firebird refuses statements with very long condition lists; sets of
// values are queried in chunks of this many and the results merged.
inline constexpr int MaxSetTerms = 1000;

// The conditions of one key or row query in reading order, each joined to
// the one before it.
class TOODBFilter {
public:
    TOODBFilter &And(std::string property, TKroItemFilterMethod method, TVariant value);
    TOODBFilter &Or(std::string property, TKroItemFilterMethod method, TVariant value);
    // Left out when the value is -2, the "any" of the queries.
    TOODBFilter &AndUnlessAny(std::string property, int value);
    // property = v1 or property = v2 ..., in parentheses when more than one.
    TOODBFilter &AndAnyOf(const std::string &property, const std::vector<TVariant> &values);
    // A condition with explicit join to the previous one and parentheses.
    TOODBFilter &Add(TKroItemFilterJoin joinToPrevious, std::string property, TKroItemFilterMethod method,
                     TVariant value, bool leftBrace, bool rightBrace);

    bool IsEmpty() const { return FConditions.empty(); }
    std::shared_ptr<TKroItemFilter> Build(TKroItemAccess &access) const;

private:
    struct TCondition {
        TKroItemFilterJoin JoinToPrevious;
        std::string Property;
        TKroItemFilterMethod Method;
        TVariant Value;
        bool LeftBrace;
        bool RightBrace;
    };
    std::vector<TCondition> FConditions;
};

namespace OODBQuery {

// A delete that the database refused; the item access has logged why.
[[noreturn]] void RaiseDeleteFailed(TItemClass itemClass, int key);

template <typename T>
std::unique_ptr<T> LoadByKey(TKroItemAccess &access, int key, bool skipOwned = false)
{
    return access.Get<T>(key, skipOwned);
}

template <typename T>
T &LoadByKey(TKroItemAccess &access, int key, TItems &list, bool skipOwned = false)
{
    TItem *item = access.GetInstance(&T::StaticClass(), key, list, nullptr, skipOwned);
    auto *typed = dynamic_cast<T *>(item);
    if (!typed)
        throw EConvertError("Invalid class typecast");
    return *typed;
}

// The values of a set in chunks of at most MaxSetTerms, each for one
// AndAnyOf of a query whose results are merged; none for an empty set.
std::vector<std::vector<TVariant>> SetChunks(const TIntegerList &values);

void LoadAll(TKroItemAccess &access, TItems &list);
void KeyQuery(TKroItemAccess &access, TItemClass itemClass, const TOODBFilter &filter, TIntegerList &keys);
// Each key of the key query loaded into the list as the given class.
void LoadByFilter(TKroItemAccess &access, TItemClass itemClass, const TOODBFilter &filter, TItems &list,
                  bool skipOwned = false);
void LoadKeys(TKroItemAccess &access, TItemClass itemClass, const TIntegerList &keys, TItems &list,
              bool skipOwned = false);
// The matching rows appended to the list in one statement, each read from
// its row rather than loaded by its key; the list must be one of exactly
// that class, which has no subclasses ("class list mismatch").
void LoadRows(TKroItemAccess &access, TItemClass itemClass, const TOODBFilter &filter, TItems &list);
// The key of the single match; -1 for none or several.
int OnlyMatch(TKroItemAccess &access, TItemClass itemClass, const TOODBFilter &filter);

template <typename T>
std::unique_ptr<T> FirstMatch(TKroItemAccess &access, const TOODBFilter &filter)
{
    TIntegerList keys;
    KeyQuery(access, &T::StaticClass(), filter, keys);
    return keys.Count() > 0 ? LoadByKey<T>(access, keys.Get(0)) : nullptr;
}

template <typename T>
T *FirstMatch(TKroItemAccess &access, const TOODBFilter &filter, TItems &list)
{
    TIntegerList keys;
    KeyQuery(access, &T::StaticClass(), filter, keys);
    return keys.Count() > 0 ? &LoadByKey<T>(access, keys.Get(0), list) : nullptr;
}

void Save(TKroItemAccess &access, TItem &item);
void SaveList(TKroItemAccess &access, TItems &list);
// One PutInstance per record, in list order.
void SaveEach(TKroItemAccess &access, TItems &list);
void DeleteRecord(TKroItemAccess &access, TItem &item);
void DeleteList(TKroItemAccess &access, TItems &list);
void DeleteKeyDirectly(TKroItemAccess &access, TItemClass itemClass, int key);

template <typename T>
void DeleteByKey(TKroItemAccess &access, int key)
{
    const std::unique_ptr<T> item = LoadByKey<T>(access, key);
    DeleteRecord(access, *item);
}

template <typename T>
void SoftDelete(TKroItemAccess &access, int key)
{
    const std::unique_ptr<T> item = LoadByKey<T>(access, key);
    item->SetDeleted(true);
    access.PutInstance(*item);
}

} // namespace OODBQuery

} // namespace server
