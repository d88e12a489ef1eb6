#pragma once

#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroObject.h"
#include "KroShare/uKroVariant.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kroshare {

class TItem;
class TItems;
class TItemClassInfo;

namespace KroFields {
struct TStore;
}

// A record class, as the generic layers pass it around.
using TItemClass = const TItemClassInfo *;
using TItemClassList = std::vector<TItemClass>;

// Raised by record rules to refuse a value; the field keeps its old value.
KRO_DECLARE_EXCEPTION(EItemRuleException, Exception);
// A field name that the record's class does not have.
KRO_DECLARE_EXCEPTION(EPropertyError, Exception);

enum TItemState : std::uint8_t {
    isCreated = 0,            // new, never stored; every field flagged modified
    isPersistent = 1,         // equal to its stored form
    isPersistentModified = 2, // stored, and a plain field changed since
    isKeyOnly = 3,
    isUnknown = 4,
    isReplacement = 5,        // a copy being handed to an owning record as a sub-record
};

enum class TFieldKind { Integer, Enumeration, Float, String, Class };

// A type-erased function pointer; each field casts it back to its own type.
using TKroAnyFunction = void (*)();

// One field of a record class, as the generic layers see it.
struct TItemField {
    std::string Name;
    std::string TypeName;     // "Integer", "Word", "Byte", "Boolean", "Single", "Double", "TDateTime", "string", or a class name
    TFieldKind Kind = TFieldKind::Integer;
    int MaxLength = 0;        // strings: the most characters kept; 0 without limit
    int Index = 0;            // position among all fields of the class, inherited first
    TItemClass DeclaringClass = nullptr;
    TItemClass FieldClass = nullptr; // sub-record and list fields: the record class they hold

    TVariant (*Get)(const TItem &) = nullptr;
    void (*Set)(TItem &, const TVariant &) = nullptr;
    // List fields: the owned list.
    TItems *(*List)(TItem &) = nullptr;
    // Sub-record fields: the owned record or nullptr, and the setter that
    // takes a record over (or copies it, see TItem).
    TItem *(*SubItem)(const TItem &) = nullptr;
    void (*SetSubItem)(TItem &, std::unique_ptr<TItem>) = nullptr;
    // The rules hook of a plain field (none for the primary key).
    TKroAnyFunction Validator = nullptr;

    bool IsList() const { return List != nullptr; }
    bool IsSubItem() const { return SubItem != nullptr; }
};

// What a record class answers without an instance: its names, version,
// fields and how to create a record of it. One per class, built on first use.
class TItemClassInfo {
public:
    using TFactory = std::unique_ptr<TItem> (*)();
    using TInitializer = void (*)(TItem &);

    TItemClassInfo(std::string className, TItemClass parent, std::string tagName, std::string primaryField,
                   int objectVersion, TFactory factory, TInitializer initializer, std::vector<TItemField> ownFields);
    TItemClassInfo(const TItemClassInfo &) = delete;
    TItemClassInfo &operator=(const TItemClassInfo &) = delete;

    const std::string &ClassName() const { return FClassName; }
    const std::string &TagName() const { return FTagName; }
    std::string CompactTagName() const;
    const std::string &PrimaryField() const { return FPrimaryField; }
    int ObjectVersion() const { return FObjectVersion; }

    // The direct ancestor; nullptr for TItem itself.
    TItemClass ItemClassParent() const { return FParent; }
    // The ancestor that derives directly from TItem (the class itself when it does).
    TItemClass BaseClass() const;
    bool InheritsFrom(TItemClass ancestor) const;

    // Fields in order, inherited ones first.
    const std::vector<TItemField> &Fields() const { return FFields; }
    int FieldCount() const { return static_cast<int>(FFields.size()); }
    // Names match without regard to case.
    const TItemField *FindField(std::string_view name) const;
    int IndexOfFieldName(std::string_view name) const;
    bool FieldExists(std::string_view name) const { return FindField(name) != nullptr; }
    // The name at the property index; empty when there is none.
    std::string FieldName(int index) const;
    // The type name; empty when the class has no such field.
    std::string FieldType(std::string_view name) const;
    // EPropertyError when the class has no such field.
    TFieldKind FieldKind(std::string_view name) const;

    bool CanCreate() const { return FFactory != nullptr; }
    // A new record outside any list, still in its first update bracket.
    std::unique_ptr<TItem> Create() const;
    // The rules' InitializeInstance of this level only.
    void Initialize(TItem &item) const { FInitializer(item); }

    // The modified flags of a record with every field flagged ("Y") or none
    // ("N"), which records of the class share until one field alone changes.
    const std::string &AllModifiedFlags() const { return FAllModified; }
    const std::string &NoneModifiedFlags() const { return FNoneModified; }

private:
    std::string FClassName;
    TItemClass FParent;
    std::string FTagName;
    std::string FPrimaryField;
    int FObjectVersion;
    TFactory FFactory;
    TInitializer FInitializer;
    std::vector<TItemField> FFields;
    std::map<std::string, int, std::less<>> FFieldsByUpperName;
    std::string FAllModified;
    std::string FNoneModified;
};

// The compact form of a tag name: texts of up to 8 characters stay as they
// are; longer ones keep each upper-case letter or underscore together with
// the character after it (DeviceInputDataHeader gives DeInDaHe).
std::string GetCompactTagName(std::string_view tagName);

// The process-wide registry of record classes: by class name (the factory of
// record XML), by tag name and by compact tag name, the last two without
// regard to case. Programs register their classes at start.
// Thread-safe: lookups share a lock that registration takes alone; a class
// is a static object, valid for the whole program.
void RegisterItemClass(TItemClass itemClass);
void UnRegisterItemClass(TItemClass itemClass);
TItemClass ItemClassByName(std::string_view className);
TItemClass ItemClassByTagName(std::string_view tagName);
TItemClass ItemClassByCompactTagName(std::string_view compactTagName);
TItemClassList RegisteredItemClasses();
// Lines such as "SiteInfo already exists in item tagging".
std::vector<std::string> ItemRegistrationProblems();

// The base of every record: typed fields described by its class, one
// modified flag per field, a state, an update bracket, and membership in at
// most one owning list. Records are created by their class (T::Create(),
// TItemClassInfo::Create()) or by a list (TItems::Add), always inside a first
// update bracket that the creator closes with EndUpdate. A list owns the
// records it holds; a record outside any list is owned by a std::unique_ptr.
class TItem : public TObject {
public:
    // Only the framework constructs records, so that every record starts
    // with its flags set and its rules' InitializeInstance run.
    class TCreateKey {
        friend class TItem;
        TCreateKey() = default;
    };

    static constexpr int KroFieldCount = 0;

    ~TItem() override;
    TItem(const TItem &) = delete;
    TItem &operator=(const TItem &) = delete;

    static const TItemClassInfo &StaticClass();
    virtual TItemClass ItemClass() const { return &StaticClass(); }
    const std::string &ClassName() const { return ItemClass()->ClassName(); }
    const std::string &TagName() const { return ItemClass()->TagName(); }
    const std::string &PrimaryField() const { return ItemClass()->PrimaryField(); }
    int ObjectVersion() const { return ItemClass()->ObjectVersion(); }
    int FieldCount() const { return ItemClass()->FieldCount(); }

    // The owning list, or nullptr.
    TItems *Items() const { return FItems; }
    TItems *GetOwner() const { return FItems; }
    // Moves the record from its list to another one. A record outside any
    // list enters one through TItems::InsertItem; TItems::Extract takes one out.
    void SetItems(TItems *list);

    TItemState State() const { return FState; }
    bool Updating() const { return FUpdateCount > 0; }
    int UpdateCount() const { return FUpdateCount; }
    // One character per field, "Y" modified or "N", by property index.
    // The text changes (and may move) when a flag does.
    const std::string &ModifiedFlags() const { return *FModified; }
    bool IsModified(std::string_view fieldName) const;
    // Empty before any field changed.
    const std::string &LastModifiedFieldName() const;

    int GetPrimaryKey() const;
    void SetPrimaryKey(int key);

    // EPropertyError "<name> is not a published property" for a name the
    // class lacks. SetFieldByName lets a rule's EItemRuleException through
    // and turns any other failure into "<value>is not a valid value for the
    // field <name>".
    TVariant GetFieldByName(std::string_view fieldName) const;
    void SetFieldByName(std::string_view fieldName, const TVariant &value);
    // As SetFieldByName, for a field of this record's class that the caller
    // already holds, without looking its name up.
    void SetField(const TItemField &field, const TVariant &value);

    // Records that a field changed; an unknown name raises
    // "<name> is invalid for <class>".
    void Modified(std::string_view fieldName);

    void BeginUpdate();
    // Closing the outermost bracket puts the record back into its list's
    // indexes and lets the list announce the change.
    void EndUpdate();
    // Sets the state without change tracking: isCreated flags every field,
    // isPersistent clears every flag.
    void ForceState(TItemState state);

    // Field-by-field copies; sub-records are copied, lists copy their records.
    void Assign(const TItem &source) { source.AssignTo(*this); }
    virtual void AssignTo(TItem &dest) const;

    virtual std::string GetDisplayName() const;

protected:
    explicit TItem(TCreateKey);

    // Hooks.
    virtual void DoModified(std::string_view fieldName);
    virtual void Changing();

    // The setter protocol, called by the generated setters: rules hook,
    // compare, Changing, store (cut), Modified.
    template <typename TValue>
    void StoreField(TValue &stored, TValue value, int index, const TItemClassInfo &declaring);
    void StoreString(std::string &stored, std::string value, int index, std::size_t maxLength,
                     const TItemClassInfo &declaring);
    void StoreList(TItems &stored, const TItems &value, int index, const TItemClassInfo &declaring);
    void StoreSubItem(std::unique_ptr<TItem> &stored, std::unique_ptr<TItem> value, int index,
                      const TItemClassInfo &declaring);

    template <typename T>
    static std::unique_ptr<T> CreateItem();

private:
    friend class TItems;
    friend struct KroFields::TStore;

    template <typename TValue>
    static void Validate(TItem &item, TValue &value, int index, const TItemClassInfo &declaring);
    void ModifiedAt(int index, const TItemClassInfo &declaring);
    void ShareModifiedFlags(const std::string &flags);
    void Changed();
    void AfterCreate();

    // Kept small: a large memory holds millions of loaded samples. The flags
    // are the class's shared all-or-none text until a single field changes,
    // then a text of the record's own; the last modified field is its index
    // in the class's fields (-1: none yet).
    TItems *FItems = nullptr;
    const std::string *FModified;
    std::int16_t FLastModifiedIndex = -1;
    TItemState FState = isCreated;
    bool FOwnsModified = false;
    int FUpdateCount = 1;
};

// Closes an update bracket when it goes, also when filling a record failed.
class TItemUpdate {
public:
    explicit TItemUpdate(TItem &item, bool begin = true) : FItem(item)
    {
        if (begin)
            FItem.BeginUpdate();
    }
    ~TItemUpdate() noexcept(false)
    {
        if (std::uncaught_exceptions() > FExceptions) {
            try {
                FItem.EndUpdate();
            } catch (...) {
            }
        } else {
            FItem.EndUpdate();
        }
    }
    TItemUpdate(const TItemUpdate &) = delete;
    TItemUpdate &operator=(const TItemUpdate &) = delete;

private:
    TItem &FItem;
    int FExceptions = std::uncaught_exceptions();
};

template <typename TValue>
void TItem::Validate(TItem &item, TValue &value, int index, const TItemClassInfo &declaring)
{
    if (const TKroAnyFunction hook = declaring.Fields()[static_cast<std::size_t>(index)].Validator)
        reinterpret_cast<void (*)(TItem &, TValue &)>(hook)(item, value);
}

template <typename TValue>
void TItem::StoreField(TValue &stored, TValue value, int index, const TItemClassInfo &declaring)
{
    Validate(*this, value, index, declaring);
    if (value == stored)
        return;
    if (FUpdateCount == 0)
        Changing();
    stored = std::move(value);
    ModifiedAt(index, declaring);
}

template <typename T>
std::unique_ptr<T> TItem::CreateItem()
{
    std::unique_ptr<T> item(new T(TCreateKey{}));
    item->AfterCreate();
    return item;
}

} // namespace kroshare
