#pragma once

// The process-wide registry that describes record fields for display: a
// caption, a hint, whether the field is read-only or shown on edit forms, the
// editor kind (display type), a display format for floating-point values and
// the allowed values with the text shown for each. Entries are keyed by
// "CLASSNAME.FIELDNAME"; a lookup walks from a record's class up through its
// ancestors, so an entry made for a base class serves every derived class
// without its own.
//
// The registry owns every entry. Programs fill it once at start-up and only
// read it afterwards, from any thread: configure an entry (SetCaption,
// AddItem, ...) right after creating it, before other threads look it up.
// Entries live until FreeItemFieldValues() or the end of the program.

#include "KroShare/uItem.h"
#include "KroShare/uKroVariant.h"

#include <string>
#include <string_view>
#include <vector>

namespace kroshare {

// One allowed value of a field and what is shown for it.
struct TItemFieldValue {
    TVariant FValue;
    TVariant FDisplayData;
};

class TItemFieldValues;

// Creates the entry for `key` ("TCvEvent.Detail", any case) and registers it
// under the upper-cased key. When the key is registered already, the earlier
// entry stays and the new one is not entered: the caller still gets an entry
// of its own to configure, kept (and freed) by the registry but never found
// by a lookup, so a duplicate can neither replace nor alter the first.
// A display type of 0 leaves the editor to the value's type.
TItemFieldValues &ItemFieldValues(std::string_view key, int displayType);
// The same with a display format for floating-point values (see
// FormatDisplayValue); an empty format means none. A format that is not one
// raises EConvertError and creates nothing.
TItemFieldValues &ItemFieldValues(std::string_view key, std::string_view displayFormat, int displayType);

// Frees every entry, registered or not; references to entries become invalid.
// For the end of the program (and tests), when no other thread reads them.
void FreeItemFieldValues();

// Not thread-safe to change: its creator configures it right after
// ItemFieldValues, before other threads can find it; after that it is only
// read, from any thread.
class TItemFieldValues {
public:
    // Only the registry creates entries.
    class TCreateKey {
        friend TItemFieldValues &ItemFieldValues(std::string_view, std::string_view, int);
        TCreateKey() = default;
    };

    TItemFieldValues(TCreateKey, std::string itemField, std::string displayFormat, int displayType);
    TItemFieldValues(const TItemFieldValues &) = delete;
    TItemFieldValues &operator=(const TItemFieldValues &) = delete;

    // The upper-cased key the entry was created for.
    const std::string &ItemField() const { return FItemField; }
    const std::string &Caption() const { return FCaption; }
    const std::string &Hint() const { return FHint; }
    bool ReadOnly() const { return FReadOnly; }
    bool VisibleOnForm() const { return FVisibleOnForm; }
    int DisplayType() const { return FDisplayType; }
    const std::string &DisplayFormat() const { return FDisplayFormat; }
    const std::vector<TItemFieldValue> &Items() const { return FItems; }

    // Changes only the text ItemField() answers, never the registration.
    void SetItemField(std::string itemField) { FItemField = std::move(itemField); }
    void SetCaption(std::string caption) { FCaption = std::move(caption); }
    void SetHint(std::string hint) { FHint = std::move(hint); }
    void SetReadOnly(bool readOnly) { FReadOnly = readOnly; }
    void SetVisibleOnForm(bool visible) { FVisibleOnForm = visible; }

    // Appends an allowed value.
    void AddItem(TVariant value, TVariant displayData);

    // The display data of the first allowed value whose text equals the
    // value's text, both without surrounding blanks; otherwise the value
    // itself. An object reference has no text and is returned unchanged.
    TVariant FindDisplayData(const TVariant &value) const;

private:
    std::string FItemField;
    std::string FCaption;
    std::string FHint;
    bool FReadOnly = false;
    bool FVisibleOnForm = true;
    int FDisplayType = 0;
    std::string FDisplayFormat;
    std::vector<TItemFieldValue> FItems;
};

// The entry for the field of the class or of its nearest ancestor that has
// one ("<class name>.<field>", without regard to case); nullptr when none has.
const TItemFieldValues *GetItemFieldbyClass(TItemClass itemClass, std::string_view fieldName);
const TItemFieldValues *GetItemField(const TItem &item, std::string_view fieldName);

// The entry's display type when there is an entry and its type is not 0;
// otherwise the default.
int GetDisplayType(const TItem &item, std::string_view fieldName, int defaultType);

// What is shown for a value of the field: the display data of a matching
// allowed value, else the value; a single or double result is formatted as
// text when the entry has a display format. Without an entry, the value.
TVariant GetDisplayData(const TItem &item, std::string_view fieldName, const TVariant &value);

// The value formatted with a display format: literal text ("%%" for a "%")
// around exactly one conversion "%[-][width][.precision]<letter>":
//   f  fixed, precision decimals (default 2), "-1234.50"
//   n  the same with thousands separators, "-1,234.50"
//   e  scientific, precision significant digits (default 15), "-1.23E+003"
//   g  the shorter of fixed and scientific, precision significant digits
//      (default 15), trailing zeros removed, "1234.5", "1.5E-6"
// The letter may be upper case. The width pads with blanks on the left, or
// on the right after "-". "." is the decimal and "," the thousands separator
// whatever the process locale. Any other text raises EConvertError.
std::string FormatDisplayValue(std::string_view displayFormat, double value);

} // namespace kroshare
