#include "KroShare/uIntegerList.h"

#include "KroShare/uKroStrings.h"
#include "KroShare/uKroUtils.h"

namespace kroshare {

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
    std::vector<std::string> items = ReadCommaText(text);
    AssignStrings(items, ilFromStrings);
}

void TIntegerList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + IntToStr(index) + ")");
}

} // namespace kroshare
