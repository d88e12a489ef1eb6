#include "KroShare/uKroVariant.h"

#include "KroShare/uKroStrings.h"
#include "KroShare/uKroUtils.h"

#include <cmath>
#include <limits>

namespace kroshare {

namespace {

template <typename T>
int Sign(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

const char *TVariant::TypeName() const
{
    switch (Type()) {
    case TType::Empty: return "Empty";
    case TType::Integer: return "Integer";
    case TType::Boolean: return "Boolean";
    case TType::Single: return "Single";
    case TType::Double: return "Double";
    case TType::DateTime: return "Date";
    case TType::String: return "String";
    case TType::Object: return "Object";
    }
    return "Unknown";
}

void TVariant::CastError(const char *to) const
{
    throw EVariantTypeCastError(std::string("Could not convert variant of type (") + TypeName() +
                                ") into type (" + to + ")");
}

std::int64_t TVariant::AsInteger() const
{
    switch (Type()) {
    case TType::Empty: return 0;
    case TType::Integer: return std::get<std::int64_t>(FValue);
    case TType::Boolean: return std::get<bool>(FValue) ? -1 : 0;
    case TType::Single:
    case TType::Double:
    case TType::DateTime: {
        const double value = AsDouble();
        if (!std::isfinite(value) || std::fabs(value) >= 9.2e18)
            CastError("Int64");
        return std::llrint(value); // rounds half to even, as the system's variants do
    }
    case TType::String: {
        int value = 0;
        if (!TryStrToInt(Trim(std::get<std::string>(FValue)), value))
            CastError("Integer");
        return value;
    }
    case TType::Object: break;
    }
    CastError("Integer");
}

bool TVariant::AsBoolean() const
{
    switch (Type()) {
    case TType::Empty: return false;
    case TType::Boolean: return std::get<bool>(FValue);
    case TType::Integer: return std::get<std::int64_t>(FValue) != 0;
    case TType::Single:
    case TType::Double: return AsDouble() != 0;
    case TType::String: {
        const std::string_view text = Trim(std::get<std::string>(FValue));
        if (SameText(text, "True"))
            return true;
        if (SameText(text, "False"))
            return false;
        break;
    }
    case TType::DateTime:
    case TType::Object: break;
    }
    CastError("Boolean");
}

double TVariant::AsDouble() const
{
    switch (Type()) {
    case TType::Empty: return 0;
    case TType::Integer: return static_cast<double>(std::get<std::int64_t>(FValue));
    case TType::Boolean: return std::get<bool>(FValue) ? -1 : 0;
    case TType::Single: return std::get<float>(FValue);
    case TType::Double: return std::get<double>(FValue);
    case TType::DateTime: return std::get<TDateTime>(FValue).Value;
    case TType::String:
        try {
            return KroStrToFloat(std::get<std::string>(FValue));
        } catch (const EConvertError &) {
            break;
        }
    case TType::Object: break;
    }
    CastError("Double");
}

float TVariant::AsSingle() const
{
    const double value = AsDouble();
    // Up to half a unit above the largest single the value rounds to it, as
    // the text of a single at its limit reads back ("3.40282346638529E38").
    constexpr double Overflow = 0x1.ffffffp+127;
    if (std::isfinite(value) && std::fabs(value) >= Overflow)
        CastError("Single");
    return static_cast<float>(value);
}

TDateTime TVariant::AsDateTime() const
{
    if (Type() == TType::String || Type() == TType::Object)
        CastError("Date");
    return TDateTime(AsDouble());
}

std::string TVariant::AsString() const
{
    switch (Type()) {
    case TType::Empty: return {};
    case TType::Integer: return std::to_string(std::get<std::int64_t>(FValue));
    case TType::Boolean: return std::get<bool>(FValue) ? "True" : "False";
    case TType::Single: return KroSingleToStr(std::get<float>(FValue));
    case TType::Double: return KroFloatToStr(std::get<double>(FValue));
    case TType::DateTime: return DateTimeToStr(std::get<TDateTime>(FValue));
    case TType::String: return std::get<std::string>(FValue);
    case TType::Object: break;
    }
    CastError("String");
}

TObject *TVariant::AsObject() const
{
    if (Type() == TType::Empty)
        return nullptr;
    if (Type() != TType::Object)
        CastError("Object");
    return std::get<TObject *>(FValue);
}

int TVariant::Compare(const TVariant &other) const
{
    switch (Type()) {
    case TType::Empty: return other.IsEmpty() ? 0 : -1;
    case TType::Integer:
        if (other.Type() == TType::Integer)
            return Sign(std::get<std::int64_t>(FValue), std::get<std::int64_t>(other.FValue));
        return Sign(AsDouble(), other.AsDouble());
    case TType::Boolean: return Sign(AsBoolean(), other.AsBoolean());
    case TType::Single:
    case TType::Double:
    case TType::DateTime: return Sign(AsDouble(), other.AsDouble());
    case TType::String: {
        const int c = std::get<std::string>(FValue).compare(other.AsString());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case TType::Object: return Sign(AsObject(), other.AsObject());
    }
    return 0;
}

} // namespace kroshare
