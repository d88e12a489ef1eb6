#include "reports/uItemsCSV.h"

#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroUtils.h"
#include "reports/uCSVParser.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <istream>
#include <vector>

using namespace kroshare;

namespace {

enum class TColumnType { Integer, Single, Double, DateTime, String };

TColumnType ColumnType(const TItemField &field)
{
    if (field.TypeName == "Integer")
        return TColumnType::Integer;
    if (field.TypeName == "Single")
        return TColumnType::Single;
    if (field.TypeName == "Double")
        return TColumnType::Double;
    if (field.TypeName == "TDateTime")
        return TColumnType::DateTime;
    if (field.TypeName == "string")
        return TColumnType::String;
    throw Exception("Fieldtype not supported");
}

// Quoted, inner quotes doubled, when the value holds a quote, a comma, a
// blank or a control character; otherwise bare.
std::string ListValue(const std::string &value)
{
    bool quote = false;
    for (const char c : value)
        if (c == '"' || c == ',' || (c >= 1 && c <= 32))
            quote = true;
    if (!quote)
        return value;
    std::string quoted = "\"";
    for (const char c : value) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string JoinLine(const std::vector<std::string> &values)
{
    // A lone empty value would otherwise be an empty line.
    if (values.size() == 1 && values[0].empty())
        return "\"\"";
    std::string line;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            line += ',';
        line += ListValue(values[i]);
    }
    return line;
}

std::string ValueText(const TItem &item, const TItemField &field)
{
    const TVariant value = item.GetFieldByName(field.Name);
    switch (ColumnType(field)) {
    case TColumnType::Integer:
        return std::to_string(value.AsInteger());
    case TColumnType::Single:
        return KroFloatToStr(static_cast<double>(value.AsSingle()));
    case TColumnType::Double:
        return KroFloatToStr(value.AsDouble());
    case TColumnType::DateTime:
        return FormatDateTime("dd/mm/yy", value.AsDateTime());
    case TColumnType::String:
        return value.AsString();
    }
    return {};
}

int ParseNumber(std::string_view text, std::string_view whole)
{
    int value = 0;
    if (text.empty() || text.size() > 4 || !TryStrToInt(text, value) || text[0] == '-' || text[0] == '+')
        throw EConvertError("'" + std::string(whole) + "' is not a valid date");
    return value;
}

// "dd/mm/yy" (days and months of one or two digits, a four-digit year also
// taken); two-digit years 00 to 49 are 2000 to 2049, 50 to 99 are 1950 to 1999.
TDateTime ParseDate(const std::string &text)
{
    const std::size_t first = text.find('/');
    const std::size_t second = first == std::string::npos ? first : text.find('/', first + 1);
    if (second == std::string::npos)
        throw EConvertError("'" + text + "' is not a valid date");
    const std::string_view view(text);
    const std::string_view dayText = view.substr(0, first);
    const std::string_view monthText = view.substr(first + 1, second - first - 1);
    const std::string_view yearText = view.substr(second + 1);
    if (dayText.size() > 2 || monthText.size() > 2 || (yearText.size() != 2 && yearText.size() != 4))
        throw EConvertError("'" + text + "' is not a valid date");
    int year = ParseNumber(yearText, text);
    if (yearText.size() == 2)
        year += year < 50 ? 2000 : 1900;
    try {
        return EncodeDate(year, ParseNumber(monthText, text), ParseNumber(dayText, text));
    } catch (const EConvertError &) {
        throw EConvertError("'" + text + "' is not a valid date");
    }
}

TVariant FieldValue(const TItemField &field, const std::string &text)
{
    switch (ColumnType(field)) {
    case TColumnType::Integer: {
        int value = 0;
        if (!TryStrToInt(text, value))
            throw EConvertError("'" + text + "' is not a valid integer value");
        return TVariant(value);
    }
    case TColumnType::Single:
        return TVariant(static_cast<float>(KroStrToFloat(text)));
    case TColumnType::Double:
        return TVariant(KroStrToFloat(text));
    case TColumnType::DateTime:
        return TVariant(ParseDate(text));
    case TColumnType::String:
        return TVariant(text);
    }
    return {};
}

// Splits the record that starts with `line`. The writer keeps a text's line
// breaks inside its quotes, so while the record ends within a quoted field
// the next line belongs to it, up to a size no record reaches; `line` ends
// as the record's whole text without its final line end.
void ReadRecordLine(std::istream &file, std::string &line, std::vector<std::string> &fields)
{
    constexpr std::size_t MaxRecordLines = 256;
    constexpr std::size_t MaxRecordSize = 256 * 1024;
    std::string raw = line;
    for (std::size_t lines = 1;; ++lines) {
        line = raw;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        try {
            ExtractCSVFields(line, fields);
            return;
        } catch (const EQuoteEnd &) {
            std::string next;
            if (lines == MaxRecordLines || raw.size() > MaxRecordSize || !std::getline(file, next))
                throw;
            raw += '\n';
            raw += next;
        }
    }
}

// Empties the file name when a read or write ends, however it ends.
class TFilenameReset {
public:
    explicit TFilenameReset(std::string &filename) : FFilename(filename) {}
    ~TFilenameReset() { FFilename.clear(); }
    TFilenameReset(const TFilenameReset &) = delete;
    TFilenameReset &operator=(const TFilenameReset &) = delete;

private:
    std::string &FFilename;
};

[[noreturn]] void RaiseIOError(const char *doing, const std::string &filename, int error)
{
    throw EInOutError(std::string(doing) + " \"" + filename + "\": " + std::strerror(error));
}

} // namespace

std::string TItemsCSV::ResolvedFilename() const
{
    if (!FItems)
        throw EAssertionFailed("TItemsCSV: no record list set");
    return FFilename.empty() ? FItems->GetItemClass()->ClassName() + ".csv" : FFilename;
}

void TItemsCSV::Write()
{
    TFilenameReset reset(FFilename);
    const std::string filename = ResolvedFilename();
    const TItemClassInfo &itemClass = *FItems->GetItemClass();
    std::ofstream file(filename, std::ios::binary | std::ios::trunc);
    if (!file)
        RaiseIOError("Cannot create", filename, errno);
    std::vector<std::string> values;
    for (const TItemField &field : itemClass.Fields())
        values.push_back(field.Name);
    file << JoinLine(values) << "\r\n";
    for (const auto &item : *FItems) {
        values.clear();
        for (const TItemField &field : itemClass.Fields())
            values.push_back(ValueText(*item, field));
        file << JoinLine(values) << "\r\n";
    }
    file.close();
    if (!file)
        RaiseIOError("Cannot write", filename, errno);
}

void TItemsCSV::Read()
{
    TFilenameReset reset(FFilename);
    const std::string filename = ResolvedFilename();
    const TItemClassInfo &itemClass = *FItems->GetItemClass();
    std::ifstream file(filename, std::ios::binary);
    if (!file)
        RaiseIOError("Cannot open", filename, errno);
    const int fieldCount = itemClass.FieldCount();
    std::string line;
    std::getline(file, line); // the header; its names are not checked
    std::vector<std::string> fields;
    while (std::getline(file, line)) {
        ReadRecordLine(file, line, fields);
        // The splitter drops an empty last field, which the writer leaves as
        // a trailing "," (or as "" when it is the only field).
        if (static_cast<int>(fields.size()) == fieldCount - 1 &&
            (line.ends_with(',') || line.ends_with("\"\"")))
            fields.emplace_back();
        if (static_cast<int>(fields.size()) != fieldCount)
            throw Exception("File " + filename + ", Line \"" + line + "\" - CSV column count " +
                                std::to_string(fields.size()) + " does not equal Item class \"" +
                                itemClass.ClassName() + "\" property count " + std::to_string(fieldCount) +
                                ".");
        // Values are converted before the record exists, and a record that a
        // field's rules refuse leaves the list, so no half-filled record stays.
        std::vector<TVariant> values;
        for (std::size_t i = 0; i < fields.size(); ++i)
            values.push_back(FieldValue(itemClass.Fields()[i], fields[i]));
        TItem *item = FItems->Add();
        try {
            TItemUpdate update(*item, false);
            for (std::size_t i = 0; i < values.size(); ++i)
                item->SetFieldByName(itemClass.Fields()[i].Name, values[i]);
        } catch (...) {
            FItems->Remove(item);
            throw;
        }
    }
    if (file.bad())
        RaiseIOError("Cannot read", filename, errno);
}
