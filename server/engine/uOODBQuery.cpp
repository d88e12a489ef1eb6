#include "server/engine/uOODBQuery.h"

namespace server {

TOODBFilter &TOODBFilter::Add(TKroItemFilterJoin joinToPrevious, std::string property, TKroItemFilterMethod method,
                              TVariant value, bool leftBrace, bool rightBrace)
{
    FConditions.push_back({joinToPrevious, std::move(property), method, std::move(value), leftBrace, rightBrace});
    return *this;
}

TOODBFilter &TOODBFilter::And(std::string property, TKroItemFilterMethod method, TVariant value)
{
    return Add(fjAnd, std::move(property), method, std::move(value), false, false);
}

TOODBFilter &TOODBFilter::Or(std::string property, TKroItemFilterMethod method, TVariant value)
{
    return Add(fjOr, std::move(property), method, std::move(value), false, false);
}

TOODBFilter &TOODBFilter::AndUnlessAny(std::string property, int value)
{
    if (value != -2)
        And(std::move(property), ifEquals, value);
    return *this;
}

TOODBFilter &TOODBFilter::AndAnyOf(const std::string &property, const std::vector<TVariant> &values)
{
    const bool braces = values.size() > 1;
    for (std::size_t i = 0; i < values.size(); ++i)
        Add(i == 0 ? fjAnd : fjOr, property, ifEquals, values[i], braces && i == 0,
            braces && i + 1 == values.size());
    return *this;
}

std::shared_ptr<TKroItemFilter> TOODBFilter::Build(TKroItemAccess &access) const
{
    std::shared_ptr<TKroItemFilter> filter = access.NewFilter();
    for (std::size_t i = 0; i < FConditions.size(); ++i) {
        const TCondition &condition = FConditions[i];
        const TKroItemFilterJoin join = i + 1 < FConditions.size() ? FConditions[i + 1].JoinToPrevious : fjNone;
        filter->AddFieldDescriptor(condition.Property, condition.Method, condition.Value, join, condition.LeftBrace,
                                   condition.RightBrace);
    }
    return filter;
}

namespace OODBQuery {

void RaiseDeleteFailed(TItemClass itemClass, int key)
{
    throw Exception("Failed to delete " + itemClass->ClassName() + "=" + std::to_string(key));
}

std::vector<std::vector<TVariant>> SetChunks(const TIntegerList &values)
{
    std::vector<std::vector<TVariant>> chunks;
    for (int i = 0; i < values.Count(); ++i) {
        if (i % MaxSetTerms == 0)
            chunks.emplace_back();
        chunks.back().emplace_back(values.Get(i));
    }
    return chunks;
}

void LoadAll(TKroItemAccess &access, TItems &list)
{
    access.GetInstances(list);
}

void KeyQuery(TKroItemAccess &access, TItemClass itemClass, const TOODBFilter &filter, TIntegerList &keys)
{
    access.GetKeyQuery(keys, itemClass, *filter.Build(access));
}

void LoadByFilter(TKroItemAccess &access, TItemClass itemClass, const TOODBFilter &filter, TItems &list,
                  bool skipOwned)
{
    TIntegerList keys;
    KeyQuery(access, itemClass, filter, keys);
    LoadKeys(access, itemClass, keys, list, skipOwned);
}

void LoadKeys(TKroItemAccess &access, TItemClass itemClass, const TIntegerList &keys, TItems &list, bool skipOwned)
{
    for (int i = 0; i < keys.Count(); ++i)
        access.GetInstance(itemClass, keys.Get(i), list, nullptr, skipOwned);
}

void LoadRows(TKroItemAccess &access, TItemClass itemClass, const TOODBFilter &filter, TItems &list)
{
    if (list.GetItemClass() != itemClass)
        throw Exception("class list mismatch");
    // The row query outlives this load on the connection; it is put back to
    // all rows so that a later load of every record gets them all.
    const auto restore = [&] {
        access.UseBaseClassFastScan = false;
        access.SetRowQuery(itemClass, TKroItemFilter());
    };
    access.UseBaseClassFastScan = true;
    try {
        access.SetRowQuery(itemClass, *filter.Build(access));
        access.GetInstances(list);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

int OnlyMatch(TKroItemAccess &access, TItemClass itemClass, const TOODBFilter &filter)
{
    TIntegerList keys;
    KeyQuery(access, itemClass, filter, keys);
    return keys.Count() == 1 ? keys.Get(0) : -1;
}

void Save(TKroItemAccess &access, TItem &item)
{
    access.PutInstance(item);
}

void SaveList(TKroItemAccess &access, TItems &list)
{
    access.PutInstances(list);
}

void SaveEach(TKroItemAccess &access, TItems &list)
{
    for (int i = 0; i < list.Count(); ++i)
        access.PutInstance(*list.GetItem(i));
}

void DeleteRecord(TKroItemAccess &access, TItem &item)
{
    if (!access.DestroyInstance(item))
        RaiseDeleteFailed(item.ItemClass(), item.GetPrimaryKey());
}

void DeleteList(TKroItemAccess &access, TItems &list)
{
    for (int i = 0; i < list.Count(); ++i)
        DeleteRecord(access, *list.GetItem(i));
}

void DeleteKeyDirectly(TKroItemAccess &access, TItemClass itemClass, int key)
{
    if (!access.DestroyInstanceID(itemClass, key))
        RaiseDeleteFailed(itemClass, key);
}

} // namespace OODBQuery

} // namespace server
