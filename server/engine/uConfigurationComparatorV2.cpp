/*
 * Collects the differences between two configurations into one result list that each call empties
 * and refills. Single records are compared directly, while battery types and device inputs are
 * walked from B's side and looked up in A. A found pair goes through CompareItem, which adds one
 * update per differing field; a missing counterpart adds a single create-new result.
 */
#include "server/engine/uConfigurationComparatorV2.h"

namespace server {

namespace {

// The position of the last input of the list of exactly the input's class at
// its string and monoblock number; -1 when there is none.
int GetDeviceInputIndex(const TDeviceInputs &inputs, const TDeviceInput &input)
{
    for (int i = inputs.Count() - 1; i >= 0; --i) {
        const TDeviceInput &candidate = *inputs.GetItem(i);
        if (candidate.ItemClass() == input.ItemClass() && candidate.GetMBStringNum() == input.GetMBStringNum() &&
            candidate.GetMBNum() == input.GetMBNum())
            return i;
    }
    return -1;
}

TComparisonResult Update(int objectType, std::string fieldName, int fieldIndex)
{
    TComparisonResult result;
    result.ObjectType = objectType;
    result.FieldName = std::move(fieldName);
    result.FieldIndex = fieldIndex;
    result.ResultType = crtUpdate;
    return result;
}

TComparisonResult CreateNew(int objectType, int object1Index, int object2Index)
{
    TComparisonResult result;
    result.ObjectType = objectType;
    result.Object1Index = object1Index;
    result.Object2Index = object2Index;
    result.ResultType = crtCreateNew;
    return result;
}

} // namespace

void TConfigurationComparatorV2::CompareConfigurations(const TConfigurationComparisonObjectV2 *a,
                                                       const TConfigurationComparisonObjectV2 *b)
{
    // Clearing before the null check means a missing configuration leaves an empty list, not the
    // previous comparison's results.
    FConfigurationResults.Clear();
    if (!a || !b)
        return;
    CompareItem(a->R3300, b->R3300, cotMonitor);
    CompareItem(a->SiteInfo, b->SiteInfo, cotSite);
    CompareItem(a->ConnInfo, b->ConnInfo, cotConnection);
    // A list that is nullptr counts as empty. Both branches of the conditional are const lvalues
    // of one type, so it yields a reference and copies no list.
    const TBatteryTypes noBatteryTypes;
    CompareBatteries(a->BatteryTypes ? *a->BatteryTypes : noBatteryTypes,
                     b->BatteryTypes ? *b->BatteryTypes : noBatteryTypes);
    const TDeviceInputs noInputs;
    CompareDeviceInputs(a->DeviceInputs ? *a->DeviceInputs : noInputs, b->DeviceInputs ? *b->DeviceInputs : noInputs);
}

void TConfigurationComparatorV2::CompareItem(const TItem *a, const TItem *b, int objectType)
{
    // Fields are listed from a's class and read by name from both records, which is why the
    // classes must be identical.
    if (!a || !b || a->ItemClass() != b->ItemClass())
        return;
    for (const TItemField &field : a->ItemClass()->Fields())
        if (!(a->GetFieldByName(field.Name) == b->GetFieldByName(field.Name)))
            FConfigurationResults.Add(Update(objectType, field.Name, field.Index));
    // The state is not among the fields and needs its own check. With fields at 0 to 4,
    // FieldCount() gives it index 5.
    if (a->State() != b->State())
        FConfigurationResults.Add(Update(objectType, "State", a->FieldCount()));
}

void TConfigurationComparatorV2::CompareBatteries(const TBatteryTypes &a, const TBatteryTypes &b)
{
    for (int j = 0; j < b.Count(); ++j) {
        const TBatteryType &batteryType = *b.GetItem(j);
        bool found = false;
        // There is no break after a match: if A holds two battery types of one Model, both are
        // compared and each can add updates.
        for (const TBatteryType *candidate : a.Records()) {
            if (candidate->GetModel() != batteryType.GetModel())
                continue;
            found = true;
            CompareItem(candidate, &batteryType, cotBatteryType);
        }
        // With three battery types in A and an unmatched Model at position 1 of B, the result
        // carries 3 and 1.
        if (!found)
            FConfigurationResults.Add(CreateNew(cotBatteryType, a.Count(), j));
    }
}

void TConfigurationComparatorV2::CompareDeviceInputs(const TDeviceInputs &a, const TDeviceInputs &b)
{
    for (int j = 0; j < b.Count(); ++j) {
        const TDeviceInput &input = *b.GetItem(j);
        const int objectType = ComparisonObjectTypeOfInput(input.ItemClass());
        const int counterpart = GetDeviceInputIndex(a, input);
        if (counterpart >= 0)
            CompareItem(a.GetItem(counterpart), &input, objectType);
        else
            FConfigurationResults.Add(CreateNew(objectType, -1, j));
    }
}

} // namespace server
