#include "KroShare/uItems.h"

#include "KroShare/uITypes.h"
#include "KroShare/uKroStrings.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdio>
#include <iterator>

namespace kroshare {

namespace {

std::atomic<bool> SignalSlotsOn{false};

// Splits a comma text of field names.
std::vector<std::string> FieldNames(std::string_view text)
{
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto comma = text.find(',', start);
        const std::string_view name = Trim(text.substr(start, comma == std::string_view::npos ? text.npos : comma - start));
        if (!name.empty())
            names.emplace_back(name);
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return names;
}

void AppendHex(std::string &key, std::uint64_t value, int digits)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        key += Hex[(value >> shift) & 0xF];
}

bool KeyLess(const std::pair<std::string, TItem *> &entry, std::string_view key)
{
    return CompareText(entry.first, key) < 0;
}

} // namespace

void SendSignalSlots(bool value)
{
    SignalSlotsOn.store(value);
}

bool SignalSlotsEnabled()
{
    return SignalSlotsOn.load();
}

// ---- TItems ----

TItems::TItems(TItemClass itemClass, TObject *owner) : FItemClass(itemClass), FOwner(owner)
{
    SetKeepPrimaryIndex(true);
}

TItems::~TItems()
{
    if (SignalSlotsEnabled())
        Announce(ItemsDestroyingEventName, this);
    FUpdateCount = 1;
    SetKeepPrimaryIndex(false);
    FIndexes.clear();
    while (!FItems.empty())
        Detach(FItems.size() - 1);
}

TItem *TItems::GetItem(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FItems[static_cast<std::size_t>(index)].get();
}

int TItems::IndexOf(const TItem *item) const
{
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == item)
            return static_cast<int>(i);
    return -1;
}

void TItems::Move(int from, int to)
{
    GetItem(from);
    GetItem(to);
    auto item = std::move(FItems[static_cast<std::size_t>(from)]);
    FItems.erase(FItems.begin() + from);
    FItems.insert(FItems.begin() + to, std::move(item));
}

TItem *TItems::Add(TItemClass itemClass)
{
    return InsertItem((itemClass ? itemClass : FItemClass)->Create());
}

TItem *TItems::InsertItem(std::unique_ptr<TItem> item)
{
    if (!item->ItemClass()->InheritsFrom(FItemClass))
        throw Exception("invalid list class");
    TItem *raw = item.get();
    FItems.push_back(std::move(item));
    raw->FItems = this;
    Notify(*raw, inAdded);
    Changed();
    return raw;
}

std::unique_ptr<TItem> TItems::Detach(std::size_t position)
{
    std::unique_ptr<TItem> item = std::move(FItems[position]);
    FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(position));
    item->FItems = nullptr;
    return item;
}

std::unique_ptr<TItem> TItems::Extract(TItem *item)
{
    Notify(*item, inDeleting);
    // The last record directly, otherwise its first occurrence.
    std::size_t position = FItems.size() - 1;
    if (FItems.empty() || FItems[position].get() != item) {
        const int index = IndexOf(item);
        if (index < 0)
            throw Exception("the record is not in this list");
        position = static_cast<std::size_t>(index);
    }
    std::unique_ptr<TItem> taken = Detach(position);
    Changed();
    return taken;
}

void TItems::Delete(int index)
{
    TItem *item = GetItem(index);
    Notify(*item, inDeleting);
    Extract(item);
}

void TItems::Remove(TItem *item)
{
    Extract(item);
}

void TItems::Clear()
{
    if (FItems.empty())
        return;
    BeginUpdate();
    for (const auto &index : FIndexes)
        index->Clear();
    while (!FItems.empty())
        Detach(FItems.size() - 1);
    EndUpdate();
}

void TItems::Assign(const TItems &source)
{
    if (&source == this)
        return;
    BeginUpdate();
    try {
        Clear();
        const TIndexHold hold(*this);
        for (const auto &record : source.FItems) {
            TItem *copy = Add(record->ItemClass());
            TItemUpdate bracket(*copy, false);
            copy->Assign(*record);
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

std::vector<std::pair<std::string, TItem *>> TItems::AssignTo() const
{
    std::vector<std::pair<std::string, TItem *>> names;
    names.reserve(FItems.size());
    for (const auto &record : FItems)
        names.emplace_back(record->GetDisplayName(), record.get());
    return names;
}

void TItems::BeginUpdate()
{
    ++FUpdateCount;
}

void TItems::EndUpdate()
{
    --FUpdateCount;
    if (FUpdateCount < 0) {
        FUpdateCount = 0;
        throw EAssertionFailed("EndUpdate TItems called without appropriate BeginUpdate");
    }
    Changed();
}

void TItems::Sort()
{
    const std::vector<std::string> fields = FieldNames(FSortFields);
    const bool ascending = FSortAscending;
    auto compare = [&](const std::unique_ptr<TItem> &a, const std::unique_ptr<TItem> &b) {
        for (const std::string &field : fields) {
            const TVariant left = a->GetFieldByName(field);
            const TVariant right = b->GetFieldByName(field);
            int result = left.Type() == TVariant::TType::String ? CompareText(left.AsString(), right.AsString())
                                                                 : left.Compare(right);
            if (result != 0)
                return (ascending ? result : -result) < 0;
        }
        return false;
    };
    std::stable_sort(FItems.begin(), FItems.end(), compare);
}

void TItems::SetKeepPrimaryIndex(bool keep)
{
    if (keep == FKeepPrimaryIndex)
        return;
    // A list of bare records has no key to index.
    if (keep && FItemClass == &TItem::StaticClass())
        return;
    FKeepPrimaryIndex = keep;
    if (!keep) {
        std::erase_if(FIndexes, [&](const auto &index) { return index.get() == FPrimaryIndex; });
        FPrimaryIndex = nullptr;
    } else {
        FPrimaryIndex = NewIndex("PKEY", FItemClass->PrimaryField());
    }
}

TItem *TItems::GetItemByPrimaryKey(int key) const
{
    if (!FPrimaryIndex)
        throw Exception("No primary index");
    return FPrimaryIndex->Find({TVariant(key)});
}

TItemIndex *TItems::NewIndex(std::string name, std::string_view fields, TIndexFilter filter, TIndexLookup lookup)
{
    FIndexes.push_back(std::make_unique<TItemIndex>(*this, std::move(name), fields, std::move(filter), std::move(lookup)));
    TItemIndex *index = FIndexes.back().get();
    std::vector<TItem *> records;
    records.reserve(FItems.size());
    for (const auto &item : FItems)
        records.push_back(item.get());
    index->AddItems(records);
    return index;
}

std::shared_ptr<IEventSignal> TItems::GetEventSignal()
{
    if (!FEventSignal)
        FEventSignal = SignalSlot()->GetNewSignal();
    return FEventSignal;
}

void TItems::Announce(const char *eventName, TObject *value)
{
    GetEventSignal()->SendSignal(Event(eventName, AsObject(value)));
}

void TItems::Changing(TItem &item)
{
    RemoveFromIndexes(item);
}

void TItems::Update(TItem *item)
{
    if (item && item->UpdateCount() == 0)
        AddToIndexes(*item);
    if (FUpdateCount == 0 && SignalSlotsEnabled())
        Announce(ItemChangedEventName, item);
}

void TItems::Notify(TItem &item, TItemNotification notification)
{
    if (notification == inAdded) {
        AddToIndexes(item);
        return;
    }
    RemoveFromIndexes(item);
    if (FUpdateCount == 0 && SignalSlotsEnabled())
        Announce(ItemDeletingEventName, &item);
}

void TItems::AddToIndexes(TItem &item)
{
    if (item.UpdateCount() > 0 || FIndexHolds > 0)
        return;
    for (const auto &index : FIndexes)
        index->AddItem(item);
}

void TItems::ReleaseIndexes()
{
    if (FIndexHolds == 0)
        throw EAssertionFailed("ReleaseIndexes called without HoldIndexes");
    if (--FIndexHolds > 0)
        return;
    std::vector<TItem *> ready;
    ready.reserve(FItems.size());
    for (const auto &item : FItems)
        if (item->UpdateCount() == 0)
            ready.push_back(item.get());
    for (const auto &index : FIndexes)
        index->AddItems(ready);
}

void TItems::RemoveFromIndexes(TItem &item)
{
    for (const auto &index : FIndexes)
        index->RemoveItem(item);
}

void TItems::Changed()
{
    if (FUpdateCount == 0)
        Update(nullptr);
}

// ---- TItemIndex ----

TItemIndex::TItemIndex(TItems &owner, std::string name, std::string_view fields, TItems::TIndexFilter filter,
                       TItems::TIndexLookup lookup)
    : FOwner(owner), FIndexName(std::move(name)), FIndexFields(FieldNames(fields)), FFilter(std::move(filter)),
      FFieldLookup(std::move(lookup))
{
}

void TItemIndex::AppendKeyText(std::string &key, const TVariant &value)
{
    switch (value.Type()) {
    case TVariant::TType::Integer:
        AppendHex(key, static_cast<std::uint32_t>(value.AsInteger()), 8);
        key += ',';
        break;
    case TVariant::TType::Double:
    case TVariant::TType::DateTime:
        AppendHex(key, std::bit_cast<std::uint64_t>(value.AsDouble()), 16);
        key += ',';
        break;
    case TVariant::TType::String:
        key += value.AsString();
        key += ',';
        break;
    default:
        break;
    }
}

TVariant TItemIndex::SpecialLookup(const TItem &item, const TVariant &value, const std::string &fieldName) const
{
    if (!FFieldLookup)
        return value;
    TVariant result;
    FFieldLookup(*this, item, result, value, fieldName);
    return result;
}

std::string TItemIndex::IndexKeyValue(const TItem &item) const
{
    std::string key;
    const TItemClassInfo &itemClass = *item.ItemClass();
    for (const std::string &name : FIndexFields) {
        const TItemField *field = itemClass.FindField(name);
        const TVariant value = field ? field->Get(item) : TVariant(std::string());
        AppendKeyText(key, SpecialLookup(item, value, name));
    }
    return key;
}

void TItemIndex::AddItem(TItem &item)
{
    if (FMembers.contains(&item))
        throw Exception("ItemIndex.AddItem exception Add Duplicate Item for " + item.ClassName() +
                        " PKEY=" + std::to_string(item.GetPrimaryKey()));
    if (FFilter && !FFilter(*this, item))
        return;
    std::string key = IndexKeyValue(item);
    // Equal keys stay side by side, the newest last.
    const auto at = std::upper_bound(FKeys.begin(), FKeys.end(), key, [](const std::string &k, const auto &entry) {
        return CompareText(k, entry.first) < 0;
    });
    FKeys.emplace(at, std::move(key), &item);
    FMembers.insert(&item);
}

void TItemIndex::RemoveItem(TItem &item)
{
    if (!FMembers.contains(&item))
        return;
    const std::string key = IndexKeyValue(item);
    for (auto at = std::lower_bound(FKeys.begin(), FKeys.end(), key, KeyLess);
         at != FKeys.end() && CompareText(at->first, key) == 0; ++at) {
        if (at->second == &item) {
            FKeys.erase(at);
            FMembers.erase(&item);
            return;
        }
    }
}

void TItemIndex::AddItems(const std::vector<TItem *> &items)
{
    std::vector<std::pair<std::string, TItem *>> added;
    for (TItem *item : items)
        if (!FMembers.contains(item) && (!FFilter || FFilter(*this, *item)))
            added.emplace_back(IndexKeyValue(*item), item);
    if (added.empty())
        return;
    const auto less = [](const auto &a, const auto &b) { return CompareText(a.first, b.first) < 0; };
    std::stable_sort(added.begin(), added.end(), less);
    for (const auto &entry : added)
        FMembers.insert(entry.second);
    std::vector<std::pair<std::string, TItem *>> merged;
    merged.reserve(FKeys.size() + added.size());
    std::merge(std::make_move_iterator(FKeys.begin()), std::make_move_iterator(FKeys.end()),
               std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()),
               std::back_inserter(merged), less);
    FKeys = std::move(merged);
}

void TItemIndex::Clear()
{
    FKeys.clear();
    FMembers.clear();
}

TItem *TItemIndex::Find(std::string_view keyText)
{
    const auto at = std::lower_bound(FKeys.begin(), FKeys.end(), keyText, KeyLess);
    if (at == FKeys.end() || CompareText(at->first, keyText) != 0) {
        FFoundIndex = -1;
        return nullptr;
    }
    FFoundIndex = static_cast<int>(at - FKeys.begin());
    return at->second;
}

TItem *TItemIndex::Find(const std::vector<TVariant> &values)
{
    if (values.size() != FIndexFields.size())
        throw EAssertionFailed("invalid array length");
    std::string key;
    for (const TVariant &value : values)
        AppendKeyText(key, value);
    return Find(key);
}

TItem *TItemIndex::GetItem(int position) const
{
    const int count = GetItemCount();
    if (position < 0 || position >= count)
        throw EListError("List index out of bounds (" + std::to_string(position) + ")");
    return FKeys[static_cast<std::size_t>(FAscending ? position : count - 1 - position)].second;
}

} // namespace kroshare
