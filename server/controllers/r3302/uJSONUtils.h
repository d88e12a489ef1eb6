#pragma once

// Reading the JSON documents of R3302 controllers. Two families of readers:
//
// The tolerant readers never raise: a missing member, JSON null, a value of
// another type, an index past the end or no value at all (nullptr) give
// false or the caller's default. Code uses them for members a document may
// leave out.
//
// The strict readers raise EJSONError for a member that is missing or of
// another type; a document reader or a request lets that failure end the
// whole read.
//
// Numbers read as integers are rounded to the nearest integer, halves to
// even; one outside the 32-bit range does not read. Numbers read at single
// precision must fit a single.

#include "KroShare/uKroExceptions.h"
#include "server/settings/uServerNamespace.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace server {

// A document or reply that lacks a member it must have, or holds a value of
// another type where a member or element must have one.
KRO_DECLARE_EXCEPTION(EJSONError, Exception);

class TJSONUtils {
public:
    TJSONUtils() = delete;

    // Deeper documents than this are refused as not JSON: the documents of
    // the API nest four levels at most.
    static constexpr int MaxDepth = 64;

    // The parsed text; nothing when it is not JSON (or nests deeper than
    // MaxDepth).
    static std::optional<nlohmann::json> Parse(std::string_view text);
    // The nearest integer, halves to even; nothing outside the 32-bit range.
    static std::optional<int> RoundHalfEven(double value);

    // ---- Tolerant readers ----

    // True when the object has a member of that name whose value is not
    // JSON null.
    static bool CheckJSONFieldByName(const nlohmann::json *object, std::string_view name);
    // True when the list has an element at the index that is not JSON null.
    static bool CheckJSONFieldByIndex(const nlohmann::json *list, int index);
    // The member's string when it is a JSON string; otherwise `defaultValue`.
    static std::string ReadJSONStringByName(const nlohmann::json *object, std::string_view name,
                                            std::string_view defaultValue);
    static std::string ReadJSONStringByIndex(const nlohmann::json *list, int index, std::string_view defaultValue);
    // The member's number rounded to an integer when it is a JSON number
    // within the 32-bit range; otherwise `defaultValue`.
    static int ReadJSONNumber(const nlohmann::json *object, std::string_view name, int defaultValue);

    // ---- Strict readers ----

    // The value itself when it is an object; nothing (not JSON) or another
    // type raises EConvertError "Invalid class typecast".
    static const nlohmann::json &AsObject(const nlohmann::json *value);
    // The member, JSON null included.
    static const nlohmann::json &Member(const nlohmann::json &object, std::string_view name);
    static const nlohmann::json &ObjectMember(const nlohmann::json &object, std::string_view name);
    static const nlohmann::json &ListMember(const nlohmann::json &object, std::string_view name);
    static std::string StringMember(const nlohmann::json &object, std::string_view name);
    static bool BooleanMember(const nlohmann::json &object, std::string_view name);
    static double NumberMember(const nlohmann::json &object, std::string_view name);
    static int IntegerMember(const nlohmann::json &object, std::string_view name);
    static float SingleMember(const nlohmann::json &object, std::string_view name);
    // The element of a list.
    static const nlohmann::json &Element(const nlohmann::json &list, int index);

    // The same rules for a value already in hand; `what` names it in the
    // error ("member \"sh_id\"", "element 2").
    static const nlohmann::json &AsList(const nlohmann::json &value, std::string_view what);
    static std::string AsString(const nlohmann::json &value, std::string_view what);
    static bool AsBoolean(const nlohmann::json &value, std::string_view what);
    static double AsNumber(const nlohmann::json &value, std::string_view what);
    static int AsInteger(const nlohmann::json &value, std::string_view what);
    static float AsSingle(const nlohmann::json &value, std::string_view what);
};

} // namespace server
