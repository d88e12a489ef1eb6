#include "KroShare/uItem.h"

#include "KroShare/uItems.h"
#include "KroShare/uKroStrings.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <shared_mutex>

namespace kroshare {

namespace {

// The registry of record classes.
struct TRegistry {
    std::shared_mutex Lock;
    // Guarded by Lock.
    TItemClassList Classes;
    std::map<std::string, TItemClass, std::less<>> ByName;
    std::map<std::string, TItemClass, TTextLess> ByTagName;
    std::map<std::string, TItemClass, TTextLess> ByCompactTagName;
    std::vector<std::string> Problems;
};

TRegistry &Registry()
{
    static TRegistry registry;
    return registry;
}

template <typename TMap>
TItemClass Lookup(TMap &map, std::string_view name)
{
    std::shared_lock guard(Registry().Lock);
    const auto found = map.find(name);
    return found == map.end() ? nullptr : found->second;
}

// Cuts a text to at most maxLength bytes without splitting a UTF-8 sequence.
void CutText(std::string &text, std::size_t maxLength)
{
    if (maxLength == 0 || text.size() <= maxLength)
        return;
    std::size_t n = maxLength;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    text.resize(n);
}

} // namespace

// ---- TItemClassInfo ----

TItemClassInfo::TItemClassInfo(std::string className, TItemClass parent, std::string tagName,
                               std::string primaryField, int objectVersion, TFactory factory,
                               TInitializer initializer, std::vector<TItemField> ownFields)
    : FClassName(std::move(className)), FParent(parent), FTagName(std::move(tagName)),
      FPrimaryField(std::move(primaryField)), FObjectVersion(objectVersion), FFactory(factory),
      FInitializer(initializer)
{
    if (FParent)
        FFields = FParent->FFields;
    for (TItemField &field : ownFields) {
        field.DeclaringClass = this;
        // The key has no rules hook.
        if (SameText(field.Name, FPrimaryField))
            field.Validator = nullptr;
        FFields.push_back(std::move(field));
    }
    for (std::size_t i = 0; i < FFields.size(); ++i)
        FFieldsByUpperName.emplace(UpperCase(FFields[i].Name), static_cast<int>(i));
    FAllModified.assign(FFields.size(), 'Y');
    FNoneModified.assign(FFields.size(), 'N');
}

std::string TItemClassInfo::CompactTagName() const
{
    return GetCompactTagName(FTagName);
}

TItemClass TItemClassInfo::BaseClass() const
{
    TItemClass level = this;
    while (level->FParent && level->FParent->FParent)
        level = level->FParent;
    return level;
}

bool TItemClassInfo::InheritsFrom(TItemClass ancestor) const
{
    for (TItemClass level = this; level; level = level->FParent)
        if (level == ancestor)
            return true;
    return false;
}

const TItemField *TItemClassInfo::FindField(std::string_view name) const
{
    const auto found = FFieldsByUpperName.find(UpperCase(name));
    return found == FFieldsByUpperName.end() ? nullptr : &FFields[static_cast<std::size_t>(found->second)];
}

int TItemClassInfo::IndexOfFieldName(std::string_view name) const
{
    const TItemField *field = FindField(name);
    return field ? field->Index : -1;
}

std::string TItemClassInfo::FieldName(int index) const
{
    if (index < 0 || index >= FieldCount())
        return {};
    return FFields[static_cast<std::size_t>(index)].Name;
}

std::string TItemClassInfo::FieldType(std::string_view name) const
{
    const TItemField *field = FindField(name);
    return field ? field->TypeName : std::string();
}

TFieldKind TItemClassInfo::FieldKind(std::string_view name) const
{
    if (const TItemField *field = FindField(name))
        return field->Kind;
    throw EPropertyError(std::string(name) + " is not a published property");
}

std::unique_ptr<TItem> TItemClassInfo::Create() const
{
    if (!FFactory)
        throw EAssertionFailed("Cannot create an instance of the abstract class " + FClassName);
    return FFactory();
}

// ---- compact tag names and the registry ----

std::string GetCompactTagName(std::string_view tagName)
{
    if (tagName.size() <= 8)
        return std::string(tagName);
    std::string compact;
    std::size_t i = 0;
    while (i < tagName.size()) {
        const char c = tagName[i];
        if ((c >= 'A' && c <= 'Z') || c == '_') {
            compact += tagName.substr(i, 2);
            i += 2;
        } else {
            ++i;
        }
    }
    return compact;
}

void RegisterItemClass(TItemClass itemClass)
{
    TRegistry &registry = Registry();
    const std::string compact = itemClass->CompactTagName();
    std::unique_lock guard(registry.Lock);
    if (std::find(registry.Classes.begin(), registry.Classes.end(), itemClass) == registry.Classes.end())
        registry.Classes.push_back(itemClass);
    if (registry.ByName.contains(itemClass->ClassName()))
        return;
    registry.ByName.emplace(itemClass->ClassName(), itemClass);
    if (!registry.ByTagName.emplace(itemClass->TagName(), itemClass).second)
        registry.Problems.push_back(itemClass->TagName() + " already exists in item tagging");
    if (!registry.ByCompactTagName.emplace(compact, itemClass).second)
        registry.Problems.push_back(compact + " already exists in item tagging");
}

void UnRegisterItemClass(TItemClass itemClass)
{
    TRegistry &registry = Registry();
    std::unique_lock guard(registry.Lock);
    std::erase(registry.Classes, itemClass);
    if (const auto found = registry.ByName.find(itemClass->ClassName());
        found != registry.ByName.end() && found->second == itemClass)
        registry.ByName.erase(found);
    if (const auto found = registry.ByTagName.find(itemClass->TagName());
        found != registry.ByTagName.end() && found->second == itemClass)
        registry.ByTagName.erase(found);
    if (const auto found = registry.ByCompactTagName.find(itemClass->CompactTagName());
        found != registry.ByCompactTagName.end() && found->second == itemClass)
        registry.ByCompactTagName.erase(found);
}

TItemClass ItemClassByName(std::string_view className)
{
    return Lookup(Registry().ByName, className);
}

TItemClass ItemClassByTagName(std::string_view tagName)
{
    return Lookup(Registry().ByTagName, tagName);
}

TItemClass ItemClassByCompactTagName(std::string_view compactTagName)
{
    return Lookup(Registry().ByCompactTagName, compactTagName);
}

TItemClassList RegisteredItemClasses()
{
    std::shared_lock guard(Registry().Lock);
    return Registry().Classes;
}

std::vector<std::string> ItemRegistrationProblems()
{
    std::shared_lock guard(Registry().Lock);
    return Registry().Problems;
}

// ---- TItem ----

const TItemClassInfo &TItem::StaticClass()
{
    static const TItemClassInfo info("TItem", nullptr, "TItem", "", 0, nullptr, [](TItem &) {}, {});
    return info;
}

namespace {
// Also for records made while other units' statics are being built.
const std::string &EmptyText()
{
    static const std::string text;
    return text;
}
} // namespace

TItem::TItem(TCreateKey) : FModified(&EmptyText()) {}

TItem::~TItem()
{
    if (FOwnsModified)
        delete FModified;
}

void TItem::ShareModifiedFlags(const std::string &flags)
{
    if (FOwnsModified)
        delete FModified;
    FModified = &flags;
    FOwnsModified = false;
}

void TItem::AfterCreate()
{
    ShareModifiedFlags(ItemClass()->AllModifiedFlags());
    // Each level's rules initialise what that level declares, base first.
    std::vector<TItemClass> levels;
    for (TItemClass level = ItemClass(); level; level = level->ItemClassParent())
        levels.push_back(level);
    for (auto level = levels.rbegin(); level != levels.rend(); ++level)
        (*level)->Initialize(*this);
}

void TItem::SetItems(TItems *list)
{
    if (list == FItems)
        return;
    if (!FItems || !list)
        throw EAssertionFailed("A record enters a list through TItems::InsertItem and leaves it through TItems::Extract");
    list->InsertItem(FItems->Extract(this));
}

bool TItem::IsModified(std::string_view fieldName) const
{
    const int index = ItemClass()->IndexOfFieldName(fieldName);
    return index >= 0 && static_cast<std::size_t>(index) < FModified->size() && (*FModified)[static_cast<std::size_t>(index)] == 'Y';
}

int TItem::GetPrimaryKey() const
{
    return static_cast<int>(GetFieldByName(PrimaryField()).AsInteger());
}

void TItem::SetPrimaryKey(int key)
{
    SetFieldByName(PrimaryField(), TVariant(key));
}

TVariant TItem::GetFieldByName(std::string_view fieldName) const
{
    const TItemField *field = ItemClass()->FindField(fieldName);
    if (!field)
        throw EPropertyError(std::string(fieldName) + " is not a published property");
    return field->Get(*this);
}

void TItem::SetFieldByName(std::string_view fieldName, const TVariant &value)
{
    const TItemField *field = ItemClass()->FindField(fieldName);
    if (!field)
        throw EPropertyError(std::string(fieldName) + " is not a published property");
    SetField(*field, value);
}

void TItem::SetField(const TItemField &field, const TVariant &value)
{
    try {
        field.Set(*this, value);
    } catch (const EItemRuleException &) {
        throw;
    } catch (const std::exception &) {
        std::string text;
        try {
            text = value.AsString();
        } catch (const std::exception &) {
            text = "(object)";
        }
        throw Exception(text + "is not a valid value for the field " + field.Name);
    }
}

void TItem::Modified(std::string_view fieldName)
{
    const TItemField *field = ItemClass()->FindField(fieldName);
    if (!field)
        throw Exception(std::string(fieldName) + " is invalid for " + ClassName());
    ModifiedAt(field->Index, *ItemClass());
}

const std::string &TItem::LastModifiedFieldName() const
{
    return FLastModifiedIndex < 0 ? EmptyText() : ItemClass()->Fields()[static_cast<std::size_t>(FLastModifiedIndex)].Name;
}

void TItem::ModifiedAt(int index, const TItemClassInfo &declaring)
{
    const TItemField &field = declaring.Fields()[static_cast<std::size_t>(index)];
    // A class lists its ancestors' fields first, at the same positions.
    FLastModifiedIndex = static_cast<std::int16_t>(index);
    const auto at = static_cast<std::size_t>(index);
    if (at >= FModified->size() || (*FModified)[at] != 'Y') {
        if (!FOwnsModified) {
            FModified = new std::string(*FModified);
            FOwnsModified = true;
        }
        std::string &flags = const_cast<std::string &>(*FModified);
        if (at >= flags.size())
            flags.resize(at + 1, 'Y');
        flags[at] = 'Y';
    }
    DoModified(field.Name);
    if (FState == isPersistent && field.Kind != TFieldKind::Class)
        FState = isPersistentModified;
    Changed();
}

void TItem::DoModified(std::string_view)
{
}

void TItem::Changing()
{
    if (FItems)
        FItems->Changing(*this);
}

void TItem::Changed()
{
    if (!FItems || FUpdateCount != 0)
        return;
    if (!FItems->Updating())
        FItems->Update(this);
    else
        FItems->AddToIndexes(*this);
}

void TItem::BeginUpdate()
{
    if (FUpdateCount == 0)
        Changing();
    ++FUpdateCount;
}

void TItem::EndUpdate()
{
    --FUpdateCount;
    if (FUpdateCount < 0) {
        FUpdateCount = -1;
        throw EAssertionFailed("EndUpdate TItem called without appropriate BeginUpdate");
    }
    if (FUpdateCount == 0)
        Changed();
}

void TItem::ForceState(TItemState state)
{
    if (state == FState)
        return;
    TItemUpdate bracket(*this);
    FState = state;
    if (state == isCreated)
        ShareModifiedFlags(ItemClass()->AllModifiedFlags());
    else if (state == isPersistent)
        ShareModifiedFlags(ItemClass()->NoneModifiedFlags());
}

void TItem::AssignTo(TItem &dest) const
{
    {
        TItemUpdate bracket(dest);
        const TItemClassInfo &destClass = *dest.ItemClass();
        for (const TItemField &field : ItemClass()->Fields()) {
            const TItemField *target = &destClass == ItemClass() ? &field : destClass.FindField(field.Name);
            if (!target)
                continue;
            if (field.IsSubItem() && field.SubItem(*this)) {
                if (!target->IsSubItem())
                    throw EConvertError("Invalid class typecast");
                const TItem &sub = *field.SubItem(*this);
                std::unique_ptr<TItem> copy = sub.ItemClass()->Create();
                TItem &replacement = *copy;
                replacement.Assign(sub);
                replacement.ForceState(isReplacement);
                target->SetSubItem(dest, std::move(copy));
                replacement.ForceState(sub.State());
                replacement.EndUpdate();
            } else {
                dest.SetField(*target, field.Get(*this));
            }
        }
    }
    if (dest.ItemClass() == ItemClass()) {
        if (FOwnsModified) {
            // Copied first: the record may be its own source.
            const std::string *own = new std::string(*FModified);
            dest.ShareModifiedFlags(EmptyText());
            dest.FModified = own;
            dest.FOwnsModified = true;
        } else {
            dest.ShareModifiedFlags(*FModified);
        }
        dest.FState = FState;
    }
}

std::string TItem::GetDisplayName() const
{
    return TagName();
}

void TItem::StoreString(std::string &stored, std::string value, int index, std::size_t maxLength,
                        const TItemClassInfo &declaring)
{
    Validate(*this, value, index, declaring);
    // Compared whole, before the cut: a text longer than the field that
    // starts with the stored text still counts as a change.
    if (value == stored)
        return;
    if (FUpdateCount == 0)
        Changing();
    CutText(value, maxLength);
    stored = std::move(value);
    ModifiedAt(index, declaring);
}

void TItem::StoreList(TItems &stored, const TItems &value, int index, const TItemClassInfo &declaring)
{
    if (FUpdateCount == 0)
        Changing();
    if (&stored != &value)
        stored.Assign(value);
    ModifiedAt(index, declaring);
}

void TItem::StoreSubItem(std::unique_ptr<TItem> &stored, std::unique_ptr<TItem> value, int index,
                         const TItemClassInfo &declaring)
{
    if (FUpdateCount == 0)
        Changing();
    // A replacement is taken over; any other record is copied into the
    // present sub-record, or taken over when there is none.
    if (stored && value && value->State() != isReplacement)
        stored->Assign(*value);
    else
        stored = std::move(value);
    ModifiedAt(index, declaring);
}

} // namespace kroshare
