/*
 * Writes a list of records as indented XML by walking each record's field descriptions, so no
 * record class needs a writer of its own. The base class decides order and nesting and recurses
 * into owned lists and sub-items; the XML class turns each call into lines and keeps the indent,
 * which start and end calls must change in pairs. AsFile runs one writer over a new file and
 * reports failure as an exception.
 */
#include "model/exports/uExportItemPersistence.h"

#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>

namespace model {

namespace {

constexpr std::string_view LineEnd = "\r\n";
constexpr std::string_view XmlDeclaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";
constexpr std::string_view XmlNamespaces = R"( xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance")"
                                           R"( xmlns:xsd="http://www.w3.org/2001/XMLSchema")";

// Date-times share the Float kind with plain numbers; only the type name tells them apart.
bool IsDateTime(const TItemField &field)
{
    return field.TypeName == "TDateTime";
}

// The reader takes four digits of year; `name` is the field's.
std::string DateTimeText(TDateTime value, std::string_view name)
{
    // A value that cannot be split into calendar parts ends the whole export with an exception
    // naming the field.
    const std::optional<TDateTimeParts> parts = TryDecodeEncodableDateTime(value);
    if (!parts)
        throw EConvertError(std::string(name) + ": date-time out of range to write");
    const TDateTimeParts &p = *parts;
    char text[40];
    // Midnight is written as a date alone: 5 March 2024 at 00:00 gives 2024-03-05, at 07:30 it
    // gives 2024-03-05T07:30:00.000Z. The Z is fixed text; no time zone is converted here.
    if (p.Hour == 0 && p.Minute == 0 && p.Second == 0 && p.Millisecond == 0)
        std::snprintf(text, sizeof text, "%.4d-%.2d-%.2d", p.Year, p.Month, p.Day);
    else
        std::snprintf(text, sizeof text, "%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%.3dZ", p.Year, p.Month, p.Day, p.Hour,
                      p.Minute, p.Second, p.Millisecond);
    return text;
}

// Works in a single pass over the source, so the ampersands of the entities it adds are not
// escaped again.
std::string EscapedText(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        switch (const char c = text[i]) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '\'': escaped += "&apos;"; break;
        case '"': escaped += "&quot;"; break;
        case '\r':
            // A line break pair keeps the element on one line; a lone CR is a
            // character reference, since a reader turns a literal one into LF.
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                escaped += "||";
                // Skips the LF of the pair, which the two bars already stand for.
                ++i;
            } else {
                escaped += "&#13;";
            }
            break;
        default: escaped += c;
        }
    }
    return escaped;
}

// The error number is a parameter so that errno is read before building the message can change it.
[[noreturn]] void RaiseFileError(const char *what, const std::string &path, int error)
{
    throw EInOutError(std::string(what) + " \"" + path + "\". " + std::strerror(error));
}

} // namespace

// ---- TExportItemPersistence ----

void TExportItemPersistence::WriteItems(const TItems &items, std::string_view listClassName)
{
    WriteRaw(XmlDeclaration);
    std::string root(listClassName);
    // The namespaces belong to the opening tag only; the closing tag below gets the bare root
    // name.
    WriteStartItemList(root + std::string(XmlNamespaces), items.Count());
    for (const auto &item : items) {
        WriteStartItem({}, item.get());
        WriteFields(*item);
        WriteEndItem({}, item.get());
    }
    WriteEndItemList(root);
}

void TExportItemPersistence::WriteFields(const TItem &item)
{
    WriteInteger("ObjectVersion", item.ObjectVersion());
    for (const TItemField &field : item.ItemClass()->Fields()) {
        switch (field.Kind) {
        case TFieldKind::Integer: WriteInteger(field.Name, static_cast<int>(field.Get(item).AsInteger())); break;
        case TFieldKind::Enumeration: // Boolean is the only enumeration a record holds
            WriteBoolean(field.Name, field.Get(item).AsBoolean());
            break;
        case TFieldKind::Float:
            // Must come before the number cases, or a date-time would be written as a plain
            // Double.
            if (IsDateTime(field))
                WriteDateTime(field.Name, field.Get(item).AsDateTime());
            else if (field.TypeName == "Single")
                WriteSingle(field.Name, field.Get(item).AsSingle());
            else
                WriteDouble(field.Name, field.Get(item).AsDouble());
            break;
        case TFieldKind::String: WriteString(field.Name, field.Get(item).AsString()); break;
        case TFieldKind::Class:
            if (field.IsList()) {
                // List only hands out the owned list; nothing is changed.
                WriteList(field.Name, *field.List(const_cast<TItem &>(item)));
            } else {
                // A missing sub-item is null: the start call then writes a NIL element and no
                // fields follow.
                const TItem *sub = field.SubItem(item);
                WriteStartItem(field.Name, sub);
                if (sub)
                    WriteFields(*sub);
                WriteEndItem(field.Name, sub);
            }
            break;
        }
    }
}

void TExportItemPersistence::WriteList(std::string_view name, const TItems &items)
{
    if (items.IsEmpty()) {
        WriteEmptyItemList(name);
        return;
    }
    WriteStartItemList(name, items.Count());
    // Records of a nested list go out last to first, unlike those of the top list in WriteItems.
    for (int i = items.Count() - 1; i >= 0; --i) {
        const TItem *item = items.GetItem(i);
        WriteStartItem({}, item);
        WriteFields(*item);
        WriteEndItem({}, item);
    }
    WriteEndItemList(name);
}

// ---- TExportItemPersistence_XML ----

TExportItemPersistence_XML::TExportItemPersistence_XML(std::ostream &out) : FOut(out) {}

void TExportItemPersistence_XML::AsFile(const TItems &items, std::string_view listClassName, const std::string &path)
{
    // Binary mode keeps the CR LF line ends as written on every platform; trunc discards what an
    // existing file held.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        RaiseFileError("Cannot create file", path, errno);
    TExportItemPersistence_XML(file).WriteItems(items, listClassName);
    // Closing flushes the buffer, so a full disk may show only now. The stream also keeps earlier
    // write errors, which makes this one check cover the whole export.
    file.close();
    if (!file)
        RaiseFileError("Cannot write file", path, errno);
}

void TExportItemPersistence_XML::WriteLine(std::initializer_list<std::string_view> parts)
{
    for (int i = 0; i < FIndent; ++i)
        FOut.put(' ');
    for (const std::string_view part : parts)
        FOut << part;
    FOut << LineEnd;
}

// The value goes out as it is, so text must be escaped beforehand, as WriteString does.
void TExportItemPersistence_XML::WriteValue(std::string_view name, std::string_view value)
{
    WriteLine({"<", name, ">", value, "</", name, ">"});
}

void TExportItemPersistence_XML::WriteRaw(std::string_view text)
{
    FOut << text << LineEnd;
}

// List members pass an empty name and get only their class element. A named sub-item gets two
// nested elements and an indent of 4, or of 2 when it is null. WriteEndItem needs the same name
// and item to undo exactly that.
void TExportItemPersistence_XML::WriteStartItem(std::string_view name, const TItem *item)
{
    if (!name.empty()) {
        WriteLine({"<", name, ">"});
        FIndent += 2;
    }
    if (item) {
        WriteLine({"<", item->ClassName(), ">"});
        FIndent += 2;
    } else {
        WriteLine({"<NIL />"});
    }
}

void TExportItemPersistence_XML::WriteEndItem(std::string_view name, const TItem *item)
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

void TExportItemPersistence_XML::WriteEmptyItemList(std::string_view name)
{
    WriteLine({"<", name, ">"});
    FIndent += 2;
    WriteLine({"<Items/>"});
    FIndent -= 2;
    WriteLine({"</", name, ">"});
}

// The count is passed for every list, but the XML form does not write it.
void TExportItemPersistence_XML::WriteStartItemList(std::string_view name, int)
{
    WriteLine({"<", name, ">"});
    FIndent += 2;
    WriteLine({"<Items>"});
    FIndent += 2;
}

void TExportItemPersistence_XML::WriteEndItemList(std::string_view name)
{
    FIndent -= 2;
    WriteLine({"</Items>"});
    FIndent -= 2;
    WriteLine({"</", name, ">"});
}

void TExportItemPersistence_XML::WriteInteger(std::string_view name, int value)
{
    WriteValue(name, IntToStr(value));
}

void TExportItemPersistence_XML::WriteDouble(std::string_view name, double value)
{
    WriteValue(name, KroFloatToExactStr(value));
}

void TExportItemPersistence_XML::WriteSingle(std::string_view name, float value)
{
    WriteValue(name, KroFloatToStr(value));
}

void TExportItemPersistence_XML::WriteDateTime(std::string_view name, TDateTime value)
{
    WriteValue(name, DateTimeText(value, name));
}

void TExportItemPersistence_XML::WriteBoolean(std::string_view name, bool value)
{
    WriteValue(name, value ? "True" : "False");
}

void TExportItemPersistence_XML::WriteString(std::string_view name, std::string_view value)
{
    // Empty text becomes a single self-closing element.
    if (value.empty())
        WriteLine({"<", name, "/>"});
    else
        WriteValue(name, EscapedText(value));
}

} // namespace model
