#include "KroShare/uIntegerList.h"

#include "KroShare/uKroUtils.h"

namespace {

bool IsBlank(char c)
{
    return c != '\0' && static_cast<unsigned char>(c) <= ' ';
}

// Reads a quoted item starting at its opening quote; "" stands for one
// quote. Without a closing quote the item runs to the end of the text.
std::string ExtractQuoted(std::string_view text, std::size_t &pos)
{
    std::string item;
    ++pos;
    while (pos < text.size()) {
        if (text[pos] == '"') {
            if (pos + 1 < text.size() && text[pos + 1] == '"') {
                item += '"';
                pos += 2;
                continue;
            }
            ++pos;
            return item;
        }
        item += text[pos++];
    }
    return item;
}

std::vector<std::string> SplitCommaText(std::string_view text)
{
    std::vector<std::string> items;
    std::size_t pos = 0;
    const auto skipBlanks = [&] {
        while (pos < text.size() && IsBlank(text[pos]))
            ++pos;
    };
    skipBlanks();
    while (pos < text.size()) {
        if (text[pos] == '"') {
            items.push_back(ExtractQuoted(text, pos));
        } else {
            const std::size_t start = pos;
            while (pos < text.size() && !IsBlank(text[pos]) && text[pos] != ',')
                ++pos;
            items.emplace_back(text.substr(start, pos - start));
        }
        skipBlanks();
        if (pos < text.size() && text[pos] == ',') {
            ++pos;
            // A comma at the very end still separates an empty last item.
            if (pos == text.size())
                items.emplace_back();
            skipBlanks();
        }
    }
    return items;
}

} // namespace

int TIntegerList::Add(std::int32_t value)
{
    FItems.push_back(value);
    return Count() - 1;
}

std::int32_t TIntegerList::Get(int index) const
{
    CheckIndex(index);
    return FItems[static_cast<std::size_t>(index)];
}

void TIntegerList::Put(int index, std::int32_t value)
{
    CheckIndex(index);
    FItems[static_cast<std::size_t>(index)] = value;
}

int TIntegerList::IndexOf(std::int32_t value) const
{
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i] == value)
            return static_cast<int>(i);
    return -1;
}

void TIntegerList::AssignStrings(std::vector<std::string> &strings, TIntToStrType direction)
{
    if (direction == ilToStrings) {
        strings.clear();
        for (std::int32_t value : FItems)
            strings.push_back(IntToStr(value));
    } else {
        FItems.clear();
        for (const std::string &text : strings)
            FItems.push_back(StrToIntDef(text, 0));
    }
}

std::string TIntegerList::GetCommaDelimited() const
{
    std::string text;
    for (std::size_t i = 0; i < FItems.size(); ++i) {
        if (i > 0)
            text += ',';
        text += IntToStr(FItems[i]);
    }
    return text;
}

void TIntegerList::SetCommaDelimited(std::string_view text)
{
    std::vector<std::string> items = SplitCommaText(text);
    AssignStrings(items, ilFromStrings);
}

void TIntegerList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + IntToStr(index) + ")");
}
