#pragma once

#include "KroShare/uItem.h"
#include "KroShare/uKroEventLib.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kroshare {

class TItemIndex;

enum TItemsState { isContentUnknown = 0, isComplete = 1 };
enum TItemNotification { inAdded = 0, inDeleting = 1 };

// Names of the events a list sends once SendSignalSlots(true) was called.
inline constexpr const char *ItemChangedEventName = "{21521F56-3F79-4368-975B-FABB3ADFFF82}";
inline constexpr const char *ItemDeletingEventName = "{B90AF71A-25C4-42C7-A247-C7171778C4E5}";
inline constexpr const char *ItemsDestroyingEventName = "{95AA5D27-2580-42D6-8B6D-02CF3B7EAB3F}";

// Lists announce changes only when this process-wide switch is on (the
// operator client turns it on; the server and the services never do).
void SendSignalSlots(bool value);
bool SignalSlotsEnabled();

// The owning list of records. It frees what it holds, accepts only records
// of its record class or a class derived from it, keeps its indexes
// consistent while records change, and can announce changes to observers.
class TItems : public TObject, public IEventSignalProvider {
public:
    explicit TItems(TItemClass itemClass = &TItem::StaticClass(), TObject *owner = nullptr);
    ~TItems() override;
    TItems(const TItems &) = delete;
    TItems &operator=(const TItems &) = delete;

    TItemClass GetItemClass() const { return FItemClass; }
    TObject *Owner() const { return FOwner; }
    TItemsState State() const { return FState; }
    void ForceState(TItemsState state) { FState = state; }

    int Count() const { return static_cast<int>(FItems.size()); }
    bool IsEmpty() const { return FItems.empty(); }
    TItem *GetItem(int index) const;
    TItem *operator[](int index) const { return GetItem(index); }
    int IndexOf(const TItem *item) const;
    void Move(int from, int to);

    // A new record of the class (default: the list's), owned by the list and
    // still in its first update bracket: the caller ends it with EndUpdate.
    TItem *Add(TItemClass itemClass = nullptr);
    // Takes a record over: "invalid list class" unless it is of the list's
    // record class or derived from it.
    TItem *InsertItem(std::unique_ptr<TItem> item);
    // Takes a record out of the list and hands it to the caller.
    std::unique_ptr<TItem> Extract(TItem *item);
    // Frees the record at the position. Observers hear of the deletion twice.
    void Delete(int index);
    // Frees the record.
    void Remove(TItem *item);
    void Clear();

    // A copy of the other list's records, each of its own class.
    void Assign(const TItems &source);
    // Display names with their records, in list order.
    std::vector<std::pair<std::string, TItem *>> AssignTo() const;

    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return FUpdateCount > 0; }

    // Sorting by a comma text of field names; texts compare without regard
    // to case. Indexes are not touched and nothing is announced.
    void SetSortFields(std::string fields) { FSortFields = std::move(fields); }
    const std::string &SortFields() const { return FSortFields; }
    void SetSortAscending(bool ascending) { FSortAscending = ascending; }
    bool SortAscending() const { return FSortAscending; }
    virtual void Sort();

    // The index on the primary key, named "PKEY"; a list of bare records
    // keeps none.
    void SetKeepPrimaryIndex(bool keep);
    bool KeepPrimaryIndex() const { return FKeepPrimaryIndex; }
    TItemIndex *PrimaryIndex() const { return FPrimaryIndex; }
    // "No primary index" when none is kept; nullptr when the key is absent.
    TItem *GetItemByPrimaryKey(int key) const;

    using TIndexFilter = std::function<bool(const TItemIndex &, const TItem &)>;
    using TIndexLookup = std::function<void(const TItemIndex &, const TItem &, TVariant &result, const TVariant &value,
                                            const std::string &fieldName)>;
    // A secondary index over a comma text of field names, filled with the
    // list's records at once.
    TItemIndex *NewIndex(std::string name, std::string_view fields, TIndexFilter filter = {}, TIndexLookup lookup = {});

    // The list's event signal, created on first use.
    std::shared_ptr<IEventSignal> GetEventSignal() override;

    // Index maintenance and announcements, driven by the records.
    virtual void Changing(TItem &item);
    virtual void Update(TItem *item);
    virtual void Notify(TItem &item, TItemNotification notification);
    void AddToIndexes(TItem &item);
    void RemoveFromIndexes(TItem &item);

    // While a hold lasts, records do not enter the indexes one by one: the
    // last release files at once every record outside its update bracket.
    // For filling a list with many records, which filed one by one out of
    // key order cost time quadratic in their number. Lookups during a hold
    // miss the records added or re-keyed since it began; records leave the
    // indexes as ever, so none holds a record the list has let go.
    void HoldIndexes() { ++FIndexHolds; }
    void ReleaseIndexes();

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    void Changed();
    void Announce(const char *eventName, TObject *value);
    std::unique_ptr<TItem> Detach(std::size_t position);

    TItemClass FItemClass;
    TObject *FOwner;
    TItemsState FState = isComplete;
    int FUpdateCount = 0;
    int FIndexHolds = 0;
    std::shared_ptr<IEventSignal> FEventSignal;
    bool FKeepPrimaryIndex = false;
    std::vector<std::unique_ptr<TItemIndex>> FIndexes;
    TItemIndex *FPrimaryIndex = nullptr;
    bool FSortAscending = true;
    std::string FSortFields;
    std::vector<std::unique_ptr<TItem>> FItems;
};

// Switches the record lists' change signals on for the holder's life and
// puts back what was set before; a program that sends them holds one for as
// long as it runs, so that the lists still alive at the process's end (the
// static ones) announce nothing into a signal machinery already gone.
// The holder's thread, as SendSignalSlots.
class TSignalSlotsOn {
public:
    TSignalSlotsOn() { SendSignalSlots(true); }
    ~TSignalSlotsOn() { SendSignalSlots(FBefore); }
    TSignalSlotsOn(const TSignalSlotsOn &) = delete;
    TSignalSlotsOn &operator=(const TSignalSlotsOn &) = delete;

private:
    const bool FBefore = SignalSlotsEnabled();
};

// Holds a list in one update bracket for the scope's life, so that its
// observers hear of the changes once, also when the work throws.
class TListUpdate {
public:
    explicit TListUpdate(TItems &list) : FList(list) { FList.BeginUpdate(); }
    ~TListUpdate() { FList.EndUpdate(); }
    TListUpdate(const TListUpdate &) = delete;
    TListUpdate &operator=(const TListUpdate &) = delete;

private:
    TItems &FList;
};

// Holds a list's index upkeep for the scope's life (TItems::HoldIndexes).
class TIndexHold {
public:
    explicit TIndexHold(TItems &list) : FList(list) { FList.HoldIndexes(); }
    ~TIndexHold() noexcept(false)
    {
        if (std::uncaught_exceptions() > FExceptions) {
            try {
                FList.ReleaseIndexes();
            } catch (...) {
            }
        } else {
            FList.ReleaseIndexes();
        }
    }
    TIndexHold(const TIndexHold &) = delete;
    TIndexHold &operator=(const TIndexHold &) = delete;

private:
    TItems &FList;
    int FExceptions = std::uncaught_exceptions();
};

// A sorted view of a list's records by the text of one or more fields.
// Several records may share a key text.
class TItemIndex {
public:
    TItemIndex(TItems &owner, std::string name, std::string_view fields, TItems::TIndexFilter filter,
               TItems::TIndexLookup lookup);

    const std::string &IndexName() const { return FIndexName; }
    const std::vector<std::string> &IndexFields() const { return FIndexFields; }
    TItems &Owner() const { return FOwner; }

    // The key text: per field, an integer as 8 upper-case hexadecimal digits
    // of its 32-bit value, a double or date-time as the 16 hexadecimal digits
    // of its bit pattern, a text as it is, each followed by ","; Booleans,
    // singles and empty values add nothing.
    std::string IndexKeyValue(const TItem &item) const;
    static void AppendKeyText(std::string &key, const TVariant &value);

    // "ItemIndex.AddItem exception Add Duplicate Item for ..." when the
    // record is already indexed.
    void AddItem(TItem &item);
    void RemoveItem(TItem &item);
    // Files those of the records it does not hold yet, sorting their keys
    // together: equal keys follow the held ones, in the given order.
    void AddItems(const std::vector<TItem *> &items);
    void Clear();

    // The first record with the key text (compared without regard to case),
    // or nullptr.
    TItem *Find(std::string_view keyText);
    // The same from one value per key field ("invalid array length" otherwise).
    TItem *Find(const std::vector<TVariant> &values);
    int FoundIndex() const { return FFoundIndex; }

    int GetItemCount() const { return static_cast<int>(FKeys.size()); }
    // In key order, or reversed when not ascending.
    TItem *GetItem(int position) const;
    void SetAscending(bool ascending) { FAscending = ascending; }
    bool Ascending() const { return FAscending; }

private:
    TVariant SpecialLookup(const TItem &item, const TVariant &value, const std::string &fieldName) const;

    TItems &FOwner;
    std::string FIndexName;
    std::vector<std::string> FIndexFields;
    TItems::TIndexFilter FFilter;
    TItems::TIndexLookup FFieldLookup;
    bool FAscending = true;
    std::vector<std::pair<std::string, TItem *>> FKeys;
    std::unordered_set<const TItem *> FMembers;
    int FFoundIndex = -1;
};

// The records of a list typed as its record class, for range-for.
template <typename TRecord>
class TTypedItemRange {
public:
    explicit TTypedItemRange(const TItems &items) : FItems(items) {}

    class iterator {
    public:
        using Base = decltype(std::declval<const TItems &>().begin());
        explicit iterator(Base at) : FAt(at) {}
        TRecord *operator*() const { return static_cast<TRecord *>(FAt->get()); }
        iterator &operator++()
        {
            ++FAt;
            return *this;
        }
        bool operator==(const iterator &other) const { return FAt == other.FAt; }

    private:
        Base FAt;
    };

    iterator begin() const { return iterator(FItems.begin()); }
    iterator end() const { return iterator(FItems.end()); }

private:
    const TItems &FItems;
};

} // namespace kroshare
