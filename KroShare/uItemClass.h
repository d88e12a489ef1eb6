#pragma once

// Declaring a record class. A record class lists its fields once, in their
// stored order, in an X-macro; four macros turn the list into the class's
// members, accessors, field table, rules hooks and list class:
/*
     #define TCvR3300_FIELDS(F)      \
         F(Integer, R3300ID)         \
         F(Boolean, Deleted)         \
         F(String<32>, SiteName)     \
         F(Single, TimeOffset)
*/
//   class TCvR3300 : public TItem {
//       KRO_ITEM(TCvR3300, TItem, TCvR3300_FIELDS)
//   };
//   KRO_ITEM_RULES(TCvR3300, TCvR3300_FIELDS)      // declares TCvR3300_RulesBase
//   class TCvR3300s : public TItems {
//       KRO_ITEMS(TCvR3300s, TCvR3300)
//   };
//
// and in the .cpp, with the rules class (derived from TCvR3300_RulesBase,
// whose hooks do nothing; it hides the hooks that do something):
//
//   KRO_ITEM_IMPLEMENTATION(TCvR3300, TCvR3300_Rules, "R3300", "R3300ID", 21, TCvR3300_FIELDS)
//
// Each field F(Type, Name) gives GetName() and SetName(value). Types:
// Integer, Word, Byte, Boolean, Single, Double, DateTime, String<n> (cut to
// n bytes, never inside a character), String<> (no limit), List<TListClass>
// (an owned list; its setter copies the given list's records) and
// Item<TRecordClass> (an owned sub-record, nullptr when absent). A derived
// record class lists only the fields it adds. Rules hooks are static
// functions of the rules class: ValidateAndConvert_<Field>(record, value&)
// first in the field's setter (it may change the value or refuse it with
// EItemRuleException), InitializeInstance(record) last in creation, and
// GetDisplayName(record).

#include "KroShare/uItem.h"
#include "KroShare/uItems.h"
#include "KroShare/uKroStrings.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace kroshare {

namespace KroFields {

// The setter protocol of TItem, for the field types below.
struct TStore {
    template <typename TValue>
    static void Field(TItem &item, TValue &stored, TValue value, int index, const TItemClassInfo &declaring)
    {
        item.StoreField(stored, std::move(value), index, declaring);
    }
    static void String(TItem &item, std::string &stored, std::string value, int index, std::size_t maxLength,
                       const TItemClassInfo &declaring)
    {
        item.StoreString(stored, std::move(value), index, maxLength, declaring);
    }
    static void List(TItem &item, TItems &stored, const TItems &value, int index, const TItemClassInfo &declaring)
    {
        item.StoreList(stored, value, index, declaring);
    }
    static void SubItem(TItem &item, std::unique_ptr<TItem> &stored, std::unique_ptr<TItem> value, int index,
                        const TItemClassInfo &declaring)
    {
        item.StoreSubItem(stored, std::move(value), index, declaring);
    }
};

// Plain values, compared exactly.
template <typename TValueType, TFieldKind TKind>
struct Scalar {
    using TValue = TValueType;
    using TStorage = TValueType;
    using TParam = TValueType;
    static constexpr TFieldKind Kind = TKind;
    static constexpr int MaxLength = 0;
    static TStorage Make(TObject *) { return TStorage{}; }
    static TValue Get(const TStorage &stored) { return stored; }
    static void Store(TItem &item, TStorage &stored, TValue value, int index, const TItemClassInfo &declaring)
    {
        TStore::Field(item, stored, value, index, declaring);
    }
};

template <typename TValueType, std::int64_t TLow, std::int64_t THigh>
struct Whole : Scalar<TValueType, TFieldKind::Integer> {
    static TVariant ToVariant(TValueType value) { return TVariant(static_cast<std::int64_t>(value)); }
    static TValueType FromVariant(const TVariant &value)
    {
        const std::int64_t number = value.AsInteger();
        if (number < TLow || number > THigh)
            throw ERangeError("Range check error");
        return static_cast<TValueType>(number);
    }
};

struct Integer : Whole<std::int32_t, INT32_MIN, INT32_MAX> {
    static constexpr const char *TypeName = "Integer";
};
struct Word : Whole<std::uint16_t, 0, 65535> {
    static constexpr const char *TypeName = "Word";
};
struct Byte : Whole<std::uint8_t, 0, 255> {
    static constexpr const char *TypeName = "Byte";
};

struct Boolean : Scalar<bool, TFieldKind::Enumeration> {
    static constexpr const char *TypeName = "Boolean";
    static TVariant ToVariant(bool value) { return TVariant(value); }
    // The value's text names the member: "True" or "False".
    static bool FromVariant(const TVariant &value)
    {
        if (value.Type() == TVariant::TType::Boolean)
            return value.AsBoolean();
        const std::string text = value.AsString();
        if (SameText(text, "True"))
            return true;
        if (SameText(text, "False"))
            return false;
        throw EConvertError("'" + text + "' is not a valid Boolean value");
    }
};

struct Single : Scalar<float, TFieldKind::Float> {
    static constexpr const char *TypeName = "Single";
    static TVariant ToVariant(float value) { return TVariant(value); }
    static float FromVariant(const TVariant &value) { return value.AsSingle(); }
};

struct Double : Scalar<double, TFieldKind::Float> {
    static constexpr const char *TypeName = "Double";
    static TVariant ToVariant(double value) { return TVariant(value); }
    static double FromVariant(const TVariant &value) { return value.AsDouble(); }
};

struct DateTime : Scalar<TDateTime, TFieldKind::Float> {
    static constexpr const char *TypeName = "TDateTime";
    static TVariant ToVariant(TDateTime value) { return TVariant(value); }
    static TDateTime FromVariant(const TVariant &value) { return value.AsDateTime(); }
};

// Text, cut to N bytes (never inside a UTF-8 character) when N is given.
template <int N = 0>
struct String {
    using TValue = std::string;
    using TStorage = std::string;
    using TParam = std::string;
    static constexpr const char *TypeName = "string";
    static constexpr TFieldKind Kind = TFieldKind::String;
    static constexpr int MaxLength = N;
    static TStorage Make(TObject *) { return {}; }
    static const std::string &Get(const TStorage &stored) { return stored; }
    static void Store(TItem &item, TStorage &stored, std::string value, int index, const TItemClassInfo &declaring)
    {
        TStore::String(item, stored, std::move(value), index, N, declaring);
    }
    static TVariant ToVariant(const std::string &value) { return TVariant(value); }
    static std::string FromVariant(const TVariant &value) { return value.AsString(); }
};

// An owned list, created with the record and freed with it.
template <typename TList>
struct List {
    using TValue = TList;
    using TStorage = TList;
    using TParam = const TList &;
    static constexpr TFieldKind Kind = TFieldKind::Class;
    static constexpr int MaxLength = 0;
    static TStorage Make(TObject *owner) { return TList(owner); }
    static TList &Get(TStorage &stored) { return stored; }
    static const TList &Get(const TStorage &stored) { return stored; }
    static void Store(TItem &item, TStorage &stored, const TList &value, int index, const TItemClassInfo &declaring)
    {
        TStore::List(item, stored, value, index, declaring);
    }
    static TVariant ToVariant(const TList &value) { return TVariant(static_cast<TObject *>(const_cast<TList *>(&value))); }
    static const TList &FromVariant(const TVariant &value)
    {
        if (const auto *list = dynamic_cast<const TList *>(value.AsObject()))
            return *list;
        throw EConvertError("Invalid class typecast");
    }
};

// An owned sub-record, or none.
template <typename TRecord>
struct Item {
    using TValue = std::unique_ptr<TRecord>;
    using TStorage = std::unique_ptr<TItem>;
    using TParam = std::unique_ptr<TRecord>;
    static constexpr TFieldKind Kind = TFieldKind::Class;
    static constexpr int MaxLength = 0;
    static TStorage Make(TObject *) { return nullptr; }
    static TRecord *Get(TStorage &stored) { return static_cast<TRecord *>(stored.get()); }
    static const TRecord *Get(const TStorage &stored) { return static_cast<const TRecord *>(stored.get()); }
    static void Store(TItem &item, TStorage &stored, std::unique_ptr<TRecord> value, int index,
                      const TItemClassInfo &declaring)
    {
        TStore::SubItem(item, stored, std::move(value), index, declaring);
    }
    static TVariant ToVariant(const TStorage &value) { return TVariant(static_cast<TObject *>(value.get())); }
    // A copy of the given record, which the setter then copies into the
    // present sub-record or takes over; none stays none.
    static std::unique_ptr<TRecord> FromVariant(const TVariant &value)
    {
        TObject *object = value.AsObject();
        if (!object)
            return nullptr;
        return Copy(dynamic_cast<const TItem *>(object));
    }
    static std::unique_ptr<TRecord> Copy(const TItem *source)
    {
        if (!dynamic_cast<const TRecord *>(source))
            throw EConvertError("Invalid class typecast");
        std::unique_ptr<TItem> copy = source->ItemClass()->Create();
        {
            TItemUpdate bracket(*copy, false);
            copy->Assign(*source);
        }
        return std::unique_ptr<TRecord>(static_cast<TRecord *>(copy.release()));
    }
};

template <typename T>
struct IsList : std::false_type {};
template <typename L>
struct IsList<List<L>> : std::true_type {};
template <typename T>
struct IsItem : std::false_type {};
template <typename R>
struct IsItem<Item<R>> : std::true_type {};

// The table entry of one field of TSelf; Member is the field's storage.
template <typename TSelf, typename TType, auto Member, int Index>
TItemField Describe(const char *name, TVariant (*get)(const TItem &),
                    void (*set)(TItem &, const TVariant &), TKroAnyFunction validator)
{
    TItemField field;
    field.Name = name;
    field.Kind = TType::Kind;
    field.MaxLength = TType::MaxLength;
    field.Index = Index;
    field.Get = get;
    field.Set = set;
    if constexpr (IsList<TType>::value) {
        using TList = typename TType::TValue;
        field.TypeName = TList::ListClassName;
        field.FieldClass = TList::StaticItemClass();
        field.List = [](TItem &item) -> TItems * { return &(static_cast<TSelf &>(item).*Member); };
    } else if constexpr (IsItem<TType>::value) {
        using TRecord = typename TType::TValue::element_type;
        field.FieldClass = &TRecord::StaticClass();
        field.TypeName = field.FieldClass->ClassName();
        field.SubItem = [](const TItem &item) -> TItem * { return (static_cast<const TSelf &>(item).*Member).get(); };
        field.SetSubItem = [](TItem &item, std::unique_ptr<TItem> value) {
            auto &self = static_cast<TSelf &>(item);
            if (value && !dynamic_cast<TRecord *>(value.get()))
                throw EConvertError("Invalid class typecast");
            TType::Store(self, self.*Member, std::unique_ptr<TRecord>(static_cast<TRecord *>(value.release())), Index,
                         TSelf::StaticClass());
        };
    } else {
        field.TypeName = TType::TypeName;
        field.Validator = validator;
    }
    return field;
}

} // namespace KroFields

// ---- inside the record class ----

#define KRO_ITEM_INDEX(Type, Name) KroIndex_##Name,

#define KRO_ITEM_ACCESSORS(Type, Name)                                                                          \
public:                                                                                                         \
    decltype(auto) Get##Name() const { return ::kroshare::KroFields::Type::Get(F##Name); }                                \
    decltype(auto) Get##Name() { return ::kroshare::KroFields::Type::Get(F##Name); }                                      \
    void Set##Name(typename ::kroshare::KroFields::Type::TParam value)                                                    \
    {                                                                                                           \
        ::kroshare::KroFields::Type::Store(*this, F##Name, std::move(value), KroIndex_##Name, StaticClass());             \
    }                                                                                                           \
                                                                                                                \
private:                                                                                                        \
    typename ::kroshare::KroFields::Type::TStorage F##Name = ::kroshare::KroFields::Type::Make(this);

// Declares the fields, accessors and class of the record class Self derived
// from Base (TItem or another record class).
#define KRO_ITEM(Self, Base, FIELDS)                                                                            \
public:                                                                                                         \
    using KroBase = Base;                                                                                       \
    enum KroFieldIndexes : int { KroFirstIndex_ = Base::KroFieldCount - 1, FIELDS(KRO_ITEM_INDEX) KroEndIndex_ }; \
    static constexpr int KroFieldCount = KroEndIndex_;                                                          \
    explicit Self(TCreateKey key) : Base(key) {}                                                                \
    static const TItemClassInfo &StaticClass();                                                                 \
    TItemClass ItemClass() const override { return &StaticClass(); }                                           \
    static std::unique_ptr<Self> Create() { return CreateItem<Self>(); }                                        \
    std::string GetDisplayName() const override;                                                                \
    FIELDS(KRO_ITEM_ACCESSORS)                                                                                  \
public:

// ---- the rules base, beside the record class ----

#define KRO_ITEM_RULES_HOOK(Type, Name) \
    static void ValidateAndConvert_##Name(KroSelf &, typename ::kroshare::KroFields::Type::TValue &) {}

// Declares Self_RulesBase: hooks that do nothing and the default display
// name, the tag name.
#define KRO_ITEM_RULES(Self, FIELDS)                                                       \
    struct Self##_RulesBase {                                                              \
        using KroSelf = Self;                                                              \
        static void InitializeInstance(Self &) {}                                          \
        static std::string GetDisplayName(const Self &item) { return item.TagName(); }     \
        FIELDS(KRO_ITEM_RULES_HOOK)                                                        \
    };

// ---- the list class ----

// Declares the list class Self of records of class Record (or derived).
#define KRO_ITEMS(Self, Record)                                                                                \
public:                                                                                                        \
    static constexpr const char *ListClassName = #Self;                                                       \
    static TItemClass StaticItemClass() { return &Record::StaticClass(); }                                     \
    explicit Self(TObject *owner = nullptr) : TItems(&Record::StaticClass(), owner) {}                         \
    Record *Add(TItemClass itemClass = nullptr) { return static_cast<Record *>(TItems::Add(itemClass)); }      \
    Record *GetItem(int index) const { return static_cast<Record *>(TItems::GetItem(index)); }                 \
    Record *GetItemByPrimaryKey(int key) const                                                                 \
    {                                                                                                          \
        return static_cast<Record *>(TItems::GetItemByPrimaryKey(key));                                        \
    }                                                                                                          \
    TTypedItemRange<Record> Records() const { return TTypedItemRange<Record>(*this); }                         \
    static void Register() { RegisterItemClass(&Record::StaticClass()); }                                      \
    static void UnRegister() { UnRegisterItemClass(&Record::StaticClass()); }

// ---- in the record's .cpp ----

#define KRO_ITEM_FIELD_ENTRY(Type, Name)                                                                      \
    ::kroshare::KroFields::Describe<KroSelf, ::kroshare::KroFields::Type, &KroSelf::F##Name, KroSelf::KroIndex_##Name>(           \
        #Name,                                                                                                \
        [](const TItem &item) { return ::kroshare::KroFields::Type::ToVariant(static_cast<const KroSelf &>(item).F##Name); }, \
        [](TItem &item, const TVariant &value) {                                                              \
            static_cast<KroSelf &>(item).Set##Name(::kroshare::KroFields::Type::FromVariant(value));                    \
        },                                                                                                    \
        reinterpret_cast<TKroAnyFunction>(+[](TItem &item, typename ::kroshare::KroFields::Type::TValue &value) {       \
            KroRules::ValidateAndConvert_##Name(static_cast<KroSelf &>(item), value);                         \
        })),

// Defines the class of Self: its tag name, primary field, object version,
// field table and rules class.
#define KRO_ITEM_IMPLEMENTATION(Self, Rules, TagNameText, PrimaryFieldText, Version, FIELDS)                 \
    const TItemClassInfo &Self::StaticClass()                                                                 \
    {                                                                                                         \
        using KroSelf [[maybe_unused]] = Self;                                                                \
        using KroRules [[maybe_unused]] = Rules;                                                              \
        static const TItemClassInfo info(                                                                     \
            #Self, &KroBase::StaticClass(), TagNameText, PrimaryFieldText, Version,                           \
            []() -> std::unique_ptr<TItem> { return CreateItem<Self>(); },                                    \
            [](TItem &item) { Rules::InitializeInstance(static_cast<Self &>(item)); },                        \
            {FIELDS(KRO_ITEM_FIELD_ENTRY)});                                                                  \
        return info;                                                                                          \
    }                                                                                                         \
    std::string Self::GetDisplayName() const { return Rules::GetDisplayName(*this); }

} // namespace kroshare
