#pragma once

#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroObject.h"

#include <cstdint>
#include <string>
#include <variant>

namespace kroshare {

KRO_DECLARE_EXCEPTION(EVariantTypeCastError, Exception);

// A field value as the generic layers see it: empty, an integer, a Boolean,
// a single, a double, a date-time, a text or an object reference. Single and
// date-time stay apart from double because record XML, index keys and the
// database bind each of them in its own way.
class TVariant {
public:
    enum class TType { Empty, Integer, Boolean, Single, Double, DateTime, String, Object };

    TVariant() = default;
    TVariant(int value) : FValue(std::int64_t{value}) {}
    TVariant(unsigned value) : FValue(std::int64_t{value}) {}
    TVariant(std::int64_t value) : FValue(value) {}
    TVariant(bool value) : FValue(value) {}
    TVariant(float value) : FValue(value) {}
    TVariant(double value) : FValue(value) {}
    TVariant(TDateTime value) : FValue(value) {}
    TVariant(std::string value) : FValue(std::move(value)) {}
    TVariant(const char *value) : FValue(std::string(value)) {}
    TVariant(TObject *value) : FValue(value) {}

    TType Type() const { return static_cast<TType>(FValue.index()); }
    bool IsEmpty() const { return Type() == TType::Empty; }

    // Conversions raise EVariantTypeCastError when the value has no such
    // form ("abc" as an integer, an object as text).
    std::int64_t AsInteger() const;
    bool AsBoolean() const;
    double AsDouble() const;
    // The nearest single; a finite value beyond the singles' range raises.
    float AsSingle() const;
    TDateTime AsDateTime() const;
    // Integers in decimal, floats through KroFloatToStr, Booleans "True" or
    // "False", date-times in the system's date and time form.
    std::string AsString() const;
    TObject *AsObject() const;

    // -1, 0 or 1. Numbers compare as numbers, texts as texts; a value of
    // another kind is converted to the kind of this one first.
    int Compare(const TVariant &other) const;
    bool operator==(const TVariant &other) const { return FValue == other.FValue; }

private:
    [[noreturn]] void CastError(const char *to) const;
    const char *TypeName() const;

    std::variant<std::monostate, std::int64_t, bool, float, double, TDateTime, std::string, TObject *> FValue;
};

} // namespace kroshare
