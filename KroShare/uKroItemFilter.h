#pragma once

#include "KroShare/uItem.h"
#include "KroShare/uKroVariant.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kroshare {

class TFbStatement;

// How a condition compares its field with its value.
enum TKroItemFilterMethod : int {
    ifEquals = 0,
    ifLike = 1, // the value anywhere in the text, without regard to case
    ifGreaterThan = 2,
    ifLessThan = 3,
    ifNotEqual = 4,
    ifGreaterThanEqual = 5,
    ifLessThanEqual = 6,
};

// What joins a condition to the next one; the last condition has none.
enum TKroItemFilterJoin : int {
    fjAnd = 0,
    fjOr = 1,
    fjNone = 2,
};

// One condition of a filter: field, comparison, value, the join to the next
// condition and whether a parenthesis opens before it or closes after it.
class TKroItemFilterDescriptor {
public:
    TKroItemFilterDescriptor(std::string fieldName, TKroItemFilterMethod method, TVariant value,
                             TKroItemFilterJoin join, bool leftBrace, bool rightBrace);

    const std::string &FieldName() const { return FFieldName; }
    TKroItemFilterMethod Method() const { return FMethod; }
    const TVariant &Value() const { return FValue; }
    TKroItemFilterJoin Join() const { return FJoin; }
    bool LeftBrace() const { return FLeftBrace; }
    bool RightBrace() const { return FRightBrace; }

private:
    std::string FFieldName;
    TKroItemFilterMethod FMethod;
    TVariant FValue;
    TKroItemFilterJoin FJoin;
    bool FLeftBrace;
    bool FRightBrace;
};

class TKroItemFilterSort {
public:
    TKroItemFilterSort(std::string fieldName, bool ascending) : FFieldName(std::move(fieldName)), FAscending(ascending) {}

    const std::string &FieldName() const { return FFieldName; }
    bool Ascending() const { return FAscending; }

private:
    std::string FFieldName;
    bool FAscending;
};

// Which rows of a record class's table a query selects, and in which order:
// conditions on field names in reading order, and sort fields. A filter holds
// no statement; each query that uses it binds its values anew.
class TKroItemFilter {
public:
    void AddFieldDescriptor(std::string fieldName, TKroItemFilterMethod method, TVariant value,
                            TKroItemFilterJoin join = fjNone, bool leftBrace = false, bool rightBrace = false);
    int DescriptorCount() const { return static_cast<int>(FDescriptors.size()); }
    // EListError for an index outside 0 .. DescriptorCount() - 1.
    const TKroItemFilterDescriptor &GetDescriptor(int index) const;

    void AddSort(std::string fieldName, bool ascending = true);
    int SortCount() const { return static_cast<int>(FSorts.size()); }
    const TKroItemFilterSort &GetSort(int index) const;

private:
    std::vector<TKroItemFilterDescriptor> FDescriptors;
    std::vector<TKroItemFilterSort> FSorts;
};

std::shared_ptr<TKroItemFilter> NewFilter();

// The column of a field of a class, as the catalogue names it; raises for a
// field it does not know.
using TKroColumnLookup = std::function<std::string(TItemClass, std::string_view)>;

// The condition text that follows "where", with the values as the parameters
// "P_0", "P_1", ... in descriptor order, e.g. " C_32_F6 = :P_0 or C_32_F6 = :P_1 ".
// "Invalid evaluation method" for a method or join outside the enumerations.
std::string FilterWhereClause(const TKroItemFilter &filter, TItemClass itemClass, const TKroColumnLookup &columnOf);
// " Order By " and the sort columns, or nothing without sort fields.
std::string FilterOrderClause(const TKroItemFilter &filter, TItemClass itemClass, const TKroColumnLookup &columnOf);
// Binds each descriptor's value to its parameter by the kind of its field
// in the class. "<class>.<field> is of unknown type" for a value that does not
// suit the field.
void BindFilter(const TKroItemFilter &filter, TItemClass itemClass, TFbStatement &statement);

} // namespace kroshare
