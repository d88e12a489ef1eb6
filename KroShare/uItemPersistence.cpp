#include "KroShare/uItemPersistence.h"

#include "KroShare/uItems.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroUtils.h"

namespace kroshare {

namespace {

constexpr std::string_view LineEnd = "\r\n";
constexpr std::string_view LineBreakMark = "||";

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    std::string result;
    result.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, start)) {
        result.append(text, start, at - start);
        result.append(to);
        start = at + from.size();
    }
    result.append(text, start);
    return result;
}

std::string_view TrimLeft(std::string_view line)
{
    while (!line.empty() && static_cast<unsigned char>(line.front()) <= ' ')
        line.remove_prefix(1);
    return line;
}

// The text between the first character and the first space.
std::string_view ElementName(std::string_view line)
{
    if (line.empty())
        return {};
    return line.substr(1, line.find(' ') - 1);
}

int StrToInt(std::string_view text)
{
    int value = 0;
    if (!TryStrToInt(text, value))
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return value;
}

// The text after `attribute` up to the next double quote; false when the
// line lacks the attribute.
bool AttributeText(std::string_view line, std::string_view attribute, std::string_view &text)
{
    const std::size_t at = line.find(attribute);
    if (at == std::string_view::npos)
        return false;
    const std::size_t start = at + attribute.size();
    text = line.substr(start, line.find('"', start) - start);
    return true;
}

bool IsDateTime(const TItemField &field)
{
    return field.TypeName == "TDateTime";
}

bool IsSingle(const TItemField &field)
{
    return field.TypeName == "Single";
}

} // namespace

// ---- TItemPersistence ----

void TItemPersistence::WriteItem(const TItem *item)
{
    WriteRecord("MAIN", item);
}

void TItemPersistence::WriteItems(const TItems &items)
{
    WriteList("MAINITEMS", items);
}

void TItemPersistence::WriteRecord(std::string_view name, const TItem *item)
{
    WriteStartItem(name, item);
    if (item)
        WriteFields(*item);
    WriteEndItem(name, item);
}

void TItemPersistence::WriteList(std::string_view name, const TItems &items)
{
    WriteStartItemList(name, items.Count());
    for (const auto &item : items)
        WriteRecord({}, item.get());
    WriteEndItemList(name);
}

void TItemPersistence::WriteFields(const TItem &item)
{
    for (const TItemField &field : item.ItemClass()->Fields()) {
        switch (field.Kind) {
        case TFieldKind::Integer:
            WriteInteger(field.Name, static_cast<int>(field.Get(item).AsInteger()));
            break;
        case TFieldKind::Enumeration: // Boolean is the only enumeration a record holds
            WriteBoolean(field.Name, field.Get(item).AsBoolean());
            break;
        case TFieldKind::Float:
            if (IsDateTime(field))
                WriteDateTime(field.Name, field.Get(item).AsDateTime());
            else if (IsSingle(field))
                WriteSingle(field.Name, field.Get(item).AsSingle());
            else
                WriteDouble(field.Name, field.Get(item).AsDouble());
            break;
        case TFieldKind::String:
            WriteString(field.Name, field.Get(item).AsString());
            break;
        case TFieldKind::Class:
            if (field.IsList())
                // List only hands out the owned list; nothing is changed.
                WriteList(field.Name, *field.List(const_cast<TItem &>(item)));
            else
                WriteRecord(field.Name, field.SubItem(item));
            break;
        }
    }
}

TItem *TItemPersistence::ReadItem(TItems &list)
{
    return ReadListed("MAIN", list);
}

std::unique_ptr<TItem> TItemPersistence::ReadItem()
{
    return ReadOwned("MAIN", &TItem::StaticClass());
}

void TItemPersistence::ReadItems(TItems &list)
{
    ReadList("MAINITEMS", list);
}

std::unique_ptr<TItem> TItemPersistence::ReadOwned(std::string_view name, TItemClass itemClass)
{
    std::unique_ptr<TItem> item = ReadStartItem(name, itemClass);
    if (item)
        ReadRecord(name, *item);
    else
        ReadEndItem(name, nullptr);
    return item;
}

TItem *TItemPersistence::ReadListed(std::string_view name, TItems &list)
{
    std::unique_ptr<TItem> item = ReadStartItem(name, list.GetItemClass());
    if (!item) {
        ReadEndItem(name, nullptr);
        return nullptr;
    }
    TItem *listed = list.InsertItem(std::move(item));
    ReadRecord(name, *listed);
    return listed;
}

void TItemPersistence::ReadRecord(std::string_view name, TItem &item)
{
    // Each setter would move a stored record to isPersistentModified.
    const TItemState state = item.State();
    ReadFields(item);
    item.ForceState(state);
    ReadEndItem(name, &item);
}

void TItemPersistence::ReadList(std::string_view name, TItems &list)
{
    const int count = ReadStartItemList(name);
    for (int i = 0; i < count; ++i)
        ReadListed({}, list);
    ReadEndItemList(name);
}

void TItemPersistence::ReadFields(TItem &item)
{
    for (const TItemField &field : item.ItemClass()->Fields()) {
        switch (field.Kind) {
        case TFieldKind::Integer:
            item.SetField(field, TVariant(ReadInteger(field.Name)));
            break;
        case TFieldKind::Enumeration:
            item.SetField(field, TVariant(ReadBoolean(field.Name)));
            break;
        case TFieldKind::Float:
            if (IsDateTime(field))
                item.SetField(field, TVariant(ReadDateTime(field.Name)));
            else
                item.SetField(field, TVariant(ReadDouble(field.Name)));
            break;
        case TFieldKind::String:
            item.SetField(field, TVariant(ReadString(field.Name)));
            break;
        case TFieldKind::Class:
            if (field.IsList()) {
                ReadList(field.Name, *field.List(item));
            } else if (std::unique_ptr<TItem> sub = ReadOwned(field.Name, field.FieldClass)) {
                // The setter may copy the record into the present sub-record
                // and free it: it is complete, bracket closed, before it goes.
                field.SetSubItem(item, std::move(sub));
            }
            break;
        }
    }
}

// ---- TItemPersistence_XML ----

TItemPersistence_XML::TItemPersistence_XML(std::string *out) : FOut(out)
{
}

TItemPersistence_XML::TItemPersistence_XML(std::string_view in) : FIn(in)
{
    for (std::size_t at = FIn.find(LineEnd); at != std::string_view::npos; at = FIn.find(LineEnd, at + LineEnd.size()))
        ++FLinesLeft;
}

std::string TItemPersistence_XML::AsString(const TItem *item)
{
    std::string out;
    TItemPersistence_XML(&out).WriteItem(item);
    return out;
}

TItem *TItemPersistence_XML::AsItem(std::string_view text, TItems &list)
{
    return TItemPersistence_XML(text).ReadItem(list);
}

std::unique_ptr<TItem> TItemPersistence_XML::AsItem(std::string_view text)
{
    return TItemPersistence_XML(text).ReadItem();
}

void TItemPersistence_XML::AsStringStream(const TItems &items, std::string &out)
{
    TItemPersistence_XML(&out).WriteItems(items);
}

void TItemPersistence_XML::AsItems(std::string_view text, TItems &list)
{
    TItemPersistence_XML(text).ReadItems(list);
}

void TItemPersistence_XML::WriteLine(std::initializer_list<std::string_view> parts)
{
    FOut->append(static_cast<std::size_t>(FIndent), ' ');
    for (const std::string_view part : parts)
        FOut->append(part);
    FOut->append(LineEnd);
}

void TItemPersistence_XML::WriteStartItem(std::string_view name, const TItem *item)
{
    if (!name.empty()) {
        WriteLine({"<", name, ">"});
        FIndent += 2;
    }
    if (item) {
        WriteLine({"<", item->ClassName(), " VERSION=\"", IntToStr(item->ObjectVersion()), "\" STATE=\"",
                   IntToStr(item->State()), "\">"});
        FIndent += 2;
    } else {
        WriteLine({"<NIL />"});
    }
}

void TItemPersistence_XML::WriteEndItem(std::string_view name, const TItem *item)
{
    if (item) {
        FIndent -= 2;
        WriteLine({"</", item->ClassName(), ">"});
    }
    if (!name.empty()) {
        FIndent -= 2;
        WriteLine({"</", name, ">"});
    }
}

void TItemPersistence_XML::WriteStartItemList(std::string_view name, int count)
{
    WriteLine({"<", name, " COUNT=\"", IntToStr(count), "\" >"});
    FIndent += 2;
}

void TItemPersistence_XML::WriteEndItemList(std::string_view name)
{
    FIndent -= 2;
    WriteLine({"</", name, ">"});
}

void TItemPersistence_XML::WriteValue(std::string_view name, std::string_view value)
{
    WriteLine({"<", name, " VALUE=\"", value, "\"/>"});
}

void TItemPersistence_XML::WriteInteger(std::string_view name, int value)
{
    WriteValue(name, IntToStr(value));
}

void TItemPersistence_XML::WriteDouble(std::string_view name, double value)
{
    WriteValue(name, KroFloatToExactStr(value));
}

void TItemPersistence_XML::WriteSingle(std::string_view name, float value)
{
    WriteValue(name, KroFloatToStr(value));
}

void TItemPersistence_XML::WriteDateTime(std::string_view name, TDateTime value)
{
    // The reader takes four digits of year.
    if (!TryDecodeEncodableDateTime(value))
        throw EConvertError(std::string(name) + ": date-time out of range to write");
    WriteValue(name, FormatDateTime("yyyymmddhhnnsszzz", value));
}

void TItemPersistence_XML::WriteBoolean(std::string_view name, bool value)
{
    WriteValue(name, value ? "Y" : "N");
}

void TItemPersistence_XML::WriteString(std::string_view name, std::string_view value)
{
    WriteValue(name, ReplaceAll(value, LineEnd, LineBreakMark));
}

void TItemPersistence_XML::ReadLine()
{
    const std::string_view rest = FIn.substr(FPosition);
    const std::size_t end = rest.substr(0, MaxLineLength + LineEnd.size()).find(LineEnd);
    if (end == std::string_view::npos) {
        if (rest.size() > MaxLineLength)
            throw EItemPersistence("Line too long");
        throw EReadError("Stream read error");
    }
    FLine = rest.substr(0, end);
    FPosition += end + LineEnd.size();
    --FLinesLeft;
}

std::string_view TItemPersistence_XML::ReadValue(std::string_view name, std::string_view attribute,
                                                std::string_view closing)
{
    ReadLine();
    const std::string_view line = TrimLeft(FLine);
    if (ElementName(line) != name)
        throw EItemPersistence("FieldName does not match");
    const std::size_t at = line.find(attribute);
    if (at == std::string_view::npos)
        throw EItemPersistence("Value Match not found");
    // Everything up to the closing "/> (or " > of a list): a value may hold
    // quotes and brackets of its own. A line without its closing is damaged;
    // cut at its last three bytes it could end inside a character.
    const std::size_t start = at + attribute.size();
    if (line.size() < start + closing.size() || !line.ends_with(closing))
        throw EItemPersistence("Value Match not found");
    return line.substr(start, line.size() - closing.size() - start);
}

std::unique_ptr<TItem> TItemPersistence_XML::ReadStartItem(std::string_view name, TItemClass itemClass)
{
    if (!name.empty()) {
        ReadLine();
        const std::string_view line = Trim(FLine);
        if (line.size() != name.size() + 2 || line.front() != '<' || line.back() != '>' ||
            line.substr(1, name.size()) != name)
            throw EItemPersistence("FieldName does not match");
    }
    ReadLine();
    const std::string_view line = TrimLeft(FLine);
    const std::string_view className = ElementName(line);
    if (className == "NIL")
        return nullptr;
    const TItemClass found = ItemClassByName(className);
    if (!found || !found->InheritsFrom(itemClass))
        throw EItemPersistence(std::string(className) + " is not a valid item class");

    std::string_view text;
    if (!AttributeText(line, "VERSION=\"", text))
        throw EItemPersistence("VERSION is missing");
    int version = -1;
    if (!TryStrToInt(text, version))
        version = -1;
    if (version != found->ObjectVersion())
        throw EItemPersistence("VERSION does not match");

    if (!AttributeText(line, "STATE=\"", text))
        throw EItemPersistence("STATE is missing");
    int state = -1;
    if (!TryStrToInt(text, state) || state < isCreated || state > isReplacement)
        throw EItemPersistence("STATE does not match");

    std::unique_ptr<TItem> item = found->Create();
    item->ForceState(static_cast<TItemState>(state));
    return item;
}

void TItemPersistence_XML::ReadEndItem(std::string_view name, TItem *item)
{
    if (item) {
        item->EndUpdate();
        ReadLine();
        // "</CLASS>": the text from the third character to the next-to-last.
        const std::string_view line = TrimLeft(FLine);
        if (line.size() < 3 || line.substr(2, line.size() - 3) != item->ClassName())
            throw EItemPersistence("EndTag does not match Item Class");
    }
    if (!name.empty())
        ReadLine();
}

int TItemPersistence_XML::ReadStartItemList(std::string_view name)
{
    const int count = StrToInt(ReadValue(name, "COUNT=\"", "\" >"));
    // Each record takes at least two lines, and the list's closing one more.
    if (count < 0 || 2 * std::int64_t{count} + 1 > FLinesLeft)
        throw EItemPersistence("COUNT does not match");
    return count;
}

void TItemPersistence_XML::ReadEndItemList(std::string_view)
{
    ReadLine();
}

int TItemPersistence_XML::ReadInteger(std::string_view name)
{
    return StrToInt(ReadValue(name));
}

double TItemPersistence_XML::ReadDouble(std::string_view name)
{
    return KroStrToFloat(ReadValue(name));
}

TDateTime TItemPersistence_XML::ReadDateTime(std::string_view name)
{
    // yyyymmddhhnnsszzz
    const std::string_view text = ReadValue(name);
    const auto group = [&](std::size_t at, std::size_t length) {
        return StrToInt(at < text.size() ? text.substr(at, length) : std::string_view());
    };
    return EncodeDateTime(group(0, 4), group(4, 2), group(6, 2), group(8, 2), group(10, 2), group(12, 2),
                          group(14, 3));
}

bool TItemPersistence_XML::ReadBoolean(std::string_view name)
{
    return ReadValue(name) == "Y";
}

std::string TItemPersistence_XML::ReadString(std::string_view name)
{
    return ReplaceAll(ReadValue(name), LineBreakMark, LineEnd);
}

} // namespace kroshare
