/*
 * Decides whether two lists of device inputs describe the same arrangement and carries keys from
 * one list to the other. Inputs are paired by type text, string number and monoblock number,
 * whereas the layout check ignores types and order and compares sets of numbers. Nothing is kept
 * between calls.
 */
#include "server/engine/uCompareDeviceInputs.h"

#include "model/inputs/uDeviceInput.h"

#include <set>
#include <vector>

namespace server {

namespace {

// The distinct string numbers above 0, ascending.
std::vector<int> StringNumbers(const TDeviceInputs &inputs)
{
    std::set<int> numbers;
    for (const TDeviceInput *input : inputs.Records())
        if (input->GetMBStringNum() > 0)
            numbers.insert(input->GetMBStringNum());
    return {numbers.begin(), numbers.end()};
}

// The distinct monoblock numbers of the string's inputs, ascending.
std::set<int> MonoblockNumbers(const TDeviceInputs &inputs, int stringNumber)
{
    std::set<int> numbers;
    for (const TDeviceInput *input : inputs.Records())
        if (input->GetMBStringNum() == stringNumber)
            numbers.insert(input->GetMBNum());
    return numbers;
}

} // namespace

bool TCompareDeviceInputs::CompareDeviceInput(const TDeviceInput &a, const TDeviceInput &b)
{
    return a.GetDeviceType() == b.GetDeviceType() && a.GetMBStringNum() == b.GetMBStringNum() &&
           a.GetMBNum() == b.GetMBNum();
}

TDeviceInput *TCompareDeviceInputs::FindMatchingDeviceInput(const TDeviceInputs &list, const TDeviceInput &input)
{
    for (TDeviceInput *candidate : list.Records())
        if (CompareDeviceInput(*candidate, input))
            return candidate;
    return nullptr;
}

void TCompareDeviceInputs::MatchPrimaryKeys(TDeviceInputs &inputs, const TDeviceInputs &stored)
{
    // Matching never reads the key, so keys already written by this loop cannot change a later
    // match.
    for (TDeviceInput *input : inputs.Records())
        if (const TDeviceInput *match = FindMatchingDeviceInput(stored, *input))
            input->SetPrimaryKey(match->GetPrimaryKey());
}

bool TCompareDeviceInputs::CompareLayout(const TDeviceInputs &a, const TDeviceInputs &b)
{
    // Equal string sets come first, so one loop over a's strings covers b's too. Monoblocks {0, 1,
    // 2} against {0, 1} on string 1 make the layouts differ; repeated inputs at one place do not.
    const std::vector<int> strings = StringNumbers(a);
    if (strings != StringNumbers(b))
        return false;
    for (const int stringNumber : strings)
        if (MonoblockNumbers(a, stringNumber) != MonoblockNumbers(b, stringNumber))
            return false;
    return true;
}

} // namespace server
