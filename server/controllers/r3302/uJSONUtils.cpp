/*
 * Parses JSON text and reads typed members and elements out of the result. FindMember and
 * FindElement give a null pointer for what cannot be found, so the tolerant readers decide on one
 * pointer and the value's type. The strict readers fetch through Member or Element, check the type
 * with the As functions and end in Refuse, whose text names the failing place. Integers of both
 * families pass through RoundHalfEven and so round alike.
 */
#include "server/controllers/r3302/uJSONUtils.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace server {

namespace {

using json = nlohmann::json;

// Carries nothing and never leaves Parse, which throws it from the parser callback and turns it
// into an empty result.
struct TTooDeep {};

// The pointer aims into the caller's document, so it holds only while that document lives and is
// not changed.
const json *FindMember(const json *object, std::string_view name)
{
    if (object == nullptr || !object->is_object())
        return nullptr;
    const auto found = object->find(name);
    return found == object->end() ? nullptr : &*found;
}

const json *FindElement(const json *list, int index)
{
    if (list == nullptr || !list->is_array() || index < 0 || static_cast<std::size_t>(index) >= list->size())
        return nullptr;
    // The const operator[] of the JSON library checks no bounds; the test above is what keeps this
    // read inside the list.
    return &(*list)[static_cast<std::size_t>(index)];
}

std::string Named(std::string_view name)
{
    return "member \"" + std::string(name) + "\"";
}

[[noreturn]] void Refuse(std::string_view what, std::string_view problem)
{
    throw EJSONError("JSON " + std::string(what) + " " + std::string(problem));
}

} // namespace

std::optional<int> TJSONUtils::RoundHalfEven(double value)
{
    // NaN would pass the range test below, since its comparisons are false, and reach the cast.
    if (!std::isfinite(value))
        return std::nullopt;
    // std::remainder measures from the nearest integer and picks the even one on a tie: 2.5 leaves
    // 0.5 and gives 2, 3.5 leaves -0.5 and gives 4.
    const double rounded = value - std::remainder(value, 1.0);
    // Tested after rounding and before the cast, which is undefined for a value int cannot hold.
    // 2147483647.4 reads as 2147483647, while 2147483647.5 rounds to 2147483648 and is refused.
    if (rounded < std::numeric_limits<std::int32_t>::min() || rounded > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<int>(rounded);
}

std::optional<json> TJSONUtils::Parse(std::string_view text)
{
    // The parser counts the outermost object or list as depth 0.
    const json::parser_callback_t limitDepth = [](int depth, json::parse_event_t event, json &) {
        const bool opens = event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
        // Depths 0 to 63 pass, so 64 nested levels are read and the 65th is refused. Returning
        // false here would only drop that value and let the parse go on; the throw ends it.
        if (opens && depth >= MaxDepth)
            throw TTooDeep{};
        return true;
    };
    try {
        // The last argument turns the parser's own exceptions off, so a syntax error comes back as
        // a discarded value.
        json value = json::parse(text.begin(), text.end(), limitDepth, false);
        if (value.is_discarded())
            return std::nullopt;
        return value;
    } catch (const TTooDeep &) {
        return std::nullopt;
    }
}

bool TJSONUtils::CheckJSONFieldByName(const json *object, std::string_view name)
{
    const json *member = FindMember(object, name);
    return member != nullptr && !member->is_null();
}

bool TJSONUtils::CheckJSONFieldByIndex(const json *list, int index)
{
    const json *element = FindElement(list, index);
    return element != nullptr && !element->is_null();
}

std::string TJSONUtils::ReadJSONStringByName(const json *object, std::string_view name,
                                             std::string_view defaultValue)
{
    const json *member = FindMember(object, name);
    return member != nullptr && member->is_string() ? member->get<std::string>() : std::string(defaultValue);
}

std::string TJSONUtils::ReadJSONStringByIndex(const json *list, int index, std::string_view defaultValue)
{
    const json *element = FindElement(list, index);
    return element != nullptr && element->is_string() ? element->get<std::string>() : std::string(defaultValue);
}

int TJSONUtils::ReadJSONNumber(const json *object, std::string_view name, int defaultValue)
{
    const json *member = FindMember(object, name);
    if (member == nullptr || !member->is_number())
        return defaultValue;
    // A double holds each 32-bit integer exactly, so 7 and 7.0 read alike; 3000000000 is out of
    // range and gives the default.
    return RoundHalfEven(member->get<double>()).value_or(defaultValue);
}

const json &TJSONUtils::AsObject(const json *value)
{
    if (value == nullptr || !value->is_object())
        throw EConvertError("Invalid class typecast");
    return *value;
}

const json &TJSONUtils::Member(const json &object, std::string_view name)
{
    // find on a value that is no object just gives end(), so without this test a list would be
    // reported as a missing member.
    if (!object.is_object())
        Refuse("value", "is not an object");
    const auto found = object.find(name);
    if (found == object.end())
        Refuse(Named(name), "is missing");
    return *found;
}

const json &TJSONUtils::ObjectMember(const json &object, std::string_view name)
{
    const json &member = Member(object, name);
    if (!member.is_object())
        Refuse(Named(name), "is not an object");
    return member;
}

const json &TJSONUtils::ListMember(const json &object, std::string_view name)
{
    // The text from Named lives until this statement ends, long enough for the error; the returned
    // reference points into the document, not at that temporary.
    return AsList(Member(object, name), Named(name));
}

std::string TJSONUtils::StringMember(const json &object, std::string_view name)
{
    return AsString(Member(object, name), Named(name));
}

bool TJSONUtils::BooleanMember(const json &object, std::string_view name)
{
    return AsBoolean(Member(object, name), Named(name));
}

double TJSONUtils::NumberMember(const json &object, std::string_view name)
{
    return AsNumber(Member(object, name), Named(name));
}

int TJSONUtils::IntegerMember(const json &object, std::string_view name)
{
    return AsInteger(Member(object, name), Named(name));
}

float TJSONUtils::SingleMember(const json &object, std::string_view name)
{
    return AsSingle(Member(object, name), Named(name));
}

const json &TJSONUtils::Element(const json &list, int index)
{
    // With the type settled here, a null from FindElement can only mean a bad index, which gets
    // its own message.
    const json &checked = AsList(list, "value");
    const json *element = FindElement(&checked, index);
    if (element == nullptr)
        Refuse("element " + std::to_string(index), "is missing");
    return *element;
}

const json &TJSONUtils::AsList(const json &value, std::string_view what)
{
    if (!value.is_array())
        Refuse(what, "is not a list");
    return value;
}

std::string TJSONUtils::AsString(const json &value, std::string_view what)
{
    if (!value.is_string())
        Refuse(what, "is not a string");
    return value.get<std::string>();
}

bool TJSONUtils::AsBoolean(const json &value, std::string_view what)
{
    if (!value.is_boolean())
        Refuse(what, "is not a boolean");
    return value.get<bool>();
}

double TJSONUtils::AsNumber(const json &value, std::string_view what)
{
    if (!value.is_number())
        Refuse(what, "is not a number");
    return value.get<double>();
}

int TJSONUtils::AsInteger(const json &value, std::string_view what)
{
    // AsNumber has already raised for a wrong type, so an empty result means the range alone.
    const std::optional<int> rounded = RoundHalfEven(AsNumber(value, what));
    if (!rounded)
        Refuse(what, "is out of range");
    return *rounded;
}

float TJSONUtils::AsSingle(const json &value, std::string_view what)
{
    const double number = AsNumber(value, what);
    // Compared as a double before the cast, which is undefined beyond the range of float: 1e39 is
    // refused here.
    if (std::abs(number) > std::numeric_limits<float>::max())
        Refuse(what, "is out of range");
    return static_cast<float>(number);
}

} // namespace server
