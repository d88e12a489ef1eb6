/*
 * Turns a filter into SQL condition and sort text and binds its values to a statement.
 * FilterWhereClause writes a parameter named P_ plus the descriptor's index for each condition,
 * and BindFilter fills the same names from the same indexes, so the filter must not change between
 * the two calls. Values reach the database only as parameters, while column names come from the
 * caller's lookup. An unknown method or join, or a value that does not fit its field's kind,
 * raises an exception.
 */
#include "KroShare/uKroItemFilter.h"

#include "KroShare/uFbStatement.h"
#include "KroShare/uKroStrings.h"

#include <utility>

namespace kroshare {

namespace {

// The escape character of LIKE conditions, so that a "%" or "_" in the
// searched text stands for itself.
constexpr char LikeEscape = '\\';

// Being noreturn, it can end the functions below without a return value when an enum holds a
// number outside its named values.
[[noreturn]] void InvalidMethod()
{
    throw Exception("Invalid evaluation method");
}

const char *OperatorText(TKroItemFilterMethod method)
{
    switch (method) {
    case ifEquals: return "=";
    case ifLike: return "like";
    case ifGreaterThan: return ">";
    case ifLessThan: return "<";
    case ifNotEqual: return "<>";
    case ifGreaterThanEqual: return ">=";
    case ifLessThanEqual: return "<=";
    }
    InvalidMethod();
}

// The join links a condition to the one after it, so the last descriptor needs fjNone; otherwise
// the clause ends in a dangling "and" or "or".
const char *JoinText(TKroItemFilterJoin join)
{
    switch (join) {
    case fjAnd: return "and";
    case fjOr: return "or";
    case fjNone: return "";
    }
    InvalidMethod();
}

// "%TEXT%" with the wildcards and the escape character of the text escaped.
std::string LikePattern(std::string_view text)
{
    std::string pattern = "%";
    // Upper case here matches the UPPER() that FilterWhereClause puts around the column, which
    // makes the search ignore case. The text a_b becomes %A\_B%.
    for (const char c : UpperCase(text)) {
        if (c == '%' || c == '_' || c == LikeEscape)
            pattern += LikeEscape;
        pattern += c;
    }
    pattern += '%';
    return pattern;
}

// Also reached when the kind is known but the value's type is not accepted for it, such as a
// string given for an Integer field.
[[noreturn]] void UnknownType(TItemClass itemClass, const std::string &fieldName)
{
    throw Exception(itemClass->ClassName() + "." + fieldName + " is of unknown type");
}

// The value as the field's kind wants it bound. Firebird converts it further
// to the type of the column the parameter is compared with.
TVariant BindValue(TItemClass itemClass, const TKroItemFilterDescriptor &descriptor)
{
    const TVariant &value = descriptor.Value();
    // A case that cannot use the value breaks out of the switch and ends in UnknownType.
    switch (itemClass->FieldKind(descriptor.FieldName())) {
    case TFieldKind::Integer:
        if (value.Type() == TVariant::TType::Integer)
            return value;
        break;
    case TFieldKind::String:
        // Only string fields get the wildcards added; for the other kinds the method makes no
        // difference to the value.
        if (descriptor.Method() == ifLike)
            return TVariant(LikePattern(value.AsString()));
        return TVariant(value.AsString());
    case TFieldKind::Enumeration:
        // A Boolean is bound as the text Y or N; other value types are refused for an enumeration
        // field.
        if (value.Type() == TVariant::TType::Boolean)
            return TVariant(value.AsBoolean() ? "Y" : "N");
        break;
    case TFieldKind::Float:
        switch (value.Type()) {
        case TVariant::TType::Single:
        case TVariant::TType::Double:
        case TVariant::TType::DateTime: return value;
        // Whole numbers are accepted for a Float field and widened, so 3 is bound as 3.0.
        case TVariant::TType::Integer: return TVariant(static_cast<double>(value.AsInteger()));
        default: break;
        }
        break;
    case TFieldKind::Class: break;
    }
    UnknownType(itemClass, descriptor.FieldName());
}

} // namespace

TKroItemFilterDescriptor::TKroItemFilterDescriptor(std::string fieldName, TKroItemFilterMethod method, TVariant value,
                                                   TKroItemFilterJoin join, bool leftBrace, bool rightBrace)
    : FFieldName(std::move(fieldName)),
      FMethod(method),
      FValue(std::move(value)),
      FJoin(join),
      FLeftBrace(leftBrace),
      FRightBrace(rightBrace)
{
}

// The order of the calls matters: a descriptor's position gives its place in the clause and the
// number of its parameter.
void TKroItemFilter::AddFieldDescriptor(std::string fieldName, TKroItemFilterMethod method, TVariant value,
                                        TKroItemFilterJoin join, bool leftBrace, bool rightBrace)
{
    FDescriptors.emplace_back(std::move(fieldName), method, std::move(value), join, leftBrace, rightBrace);
}

const TKroItemFilterDescriptor &TKroItemFilter::GetDescriptor(int index) const
{
    // The negative test must come before the cast below, which would turn -1 into a huge index.
    if (index < 0 || index >= DescriptorCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FDescriptors[static_cast<std::size_t>(index)];
}

// The first sort added is the leading one; later ones only order rows that are equal in it.
void TKroItemFilter::AddSort(std::string fieldName, bool ascending)
{
    FSorts.emplace_back(std::move(fieldName), ascending);
}

const TKroItemFilterSort &TKroItemFilter::GetSort(int index) const
{
    if (index < 0 || index >= SortCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FSorts[static_cast<std::size_t>(index)];
}

std::shared_ptr<TKroItemFilter> NewFilter()
{
    return std::make_shared<TKroItemFilter>();
}

// Returns the condition without the word "where", and an empty string for an empty filter. Take A
// equal with a left brace and fjOr, then B greater with a right brace and fjNone: the result is
// "(A = :P_0 or B > :P_1)". Braces are copied as given, so the caller has to balance them.
std::string FilterWhereClause(const TKroItemFilter &filter, TItemClass itemClass, const TKroColumnLookup &columnOf)
{
    std::string clause;
    for (int i = 0; i < filter.DescriptorCount(); ++i) {
        const TKroItemFilterDescriptor &descriptor = filter.GetDescriptor(i);
        const std::string column = columnOf(itemClass, descriptor.FieldName());
        const char *op = OperatorText(descriptor.Method());
        const char *join = JoinText(descriptor.Join());
        // The space used when there is no brace also separates the column from the join word
        // before it.
        clause += descriptor.LeftBrace() ? "(" : " ";
        if (descriptor.Method() == ifLike)
            clause += "UPPER(" + column + ")";
        else
            clause += column;
        if (descriptor.Method() == ifLike)
            // Firebird sizes the parameter of "like" to the column, which a
            // search for the column's whole text ("%" + text + "%") exceeds.
            clause += std::string(" ") + op + " CAST(:P_" + std::to_string(i) + " AS VARCHAR(32765)) ESCAPE '" +
                      LikeEscape + "'";
        else
            clause += std::string(" ") + op + " :P_" + std::to_string(i);
        clause += descriptor.RightBrace() ? ")" : " ";
        clause += join;
    }
    return clause;
}

// Starts with a space so that it can follow other SQL directly. Sorting by A ascending and B
// descending gives " Order By A asc , B desc ".
std::string FilterOrderClause(const TKroItemFilter &filter, TItemClass itemClass, const TKroColumnLookup &columnOf)
{
    if (filter.SortCount() == 0)
        return {};
    std::string clause = " Order By ";
    for (int i = 0; i < filter.SortCount(); ++i) {
        const TKroItemFilterSort &sort = filter.GetSort(i);
        if (i > 0)
            clause += ", ";
        clause += columnOf(itemClass, sort.FieldName());
        clause += sort.Ascending() ? " asc " : " desc ";
    }
    return clause;
}

void BindFilter(const TKroItemFilter &filter, TItemClass itemClass, TFbStatement &statement)
{
    // Sorts carry no parameters, so the descriptors alone determine the numbering.
    for (int i = 0; i < filter.DescriptorCount(); ++i)
        statement.SetParam("P_" + std::to_string(i), BindValue(itemClass, filter.GetDescriptor(i)));
}

} // namespace kroshare
