#include "server/engine/uMergeDeviceInputs.h"

#include "model/inputs/uDeviceInput.h"

#include <algorithm>

namespace server {

namespace {

// A copy of the input, of its own class, appended to the list.
TDeviceInput &AppendCopy(TDeviceInputs &list, const TDeviceInput &input)
{
    std::unique_ptr<TItem> copy = input.ItemClass()->Create();
    {
        TItemUpdate bracket(*copy, false);
        copy->Assign(input);
    }
    return static_cast<TDeviceInput &>(*list.InsertItem(std::move(copy)));
}

} // namespace

std::string TMergeDeviceInputs::DescribeDeviceInput(const TDeviceInput &input)
{
    return "PK:" + std::to_string(input.GetDeviceInputID()) + " Str:" + std::to_string(input.GetMBStringNum()) +
           " MB:" + std::to_string(input.GetMBNum()) + " SHID:" + std::to_string(input.GetScopeHierarchyId()) +
           " MTID:" + std::to_string(input.GetMeasurementTypeId()) + " Type:" + input.ClassName();
}

void TMergeDeviceInputs::MergeR3300DeviceInputs(const TDeviceInputs &controllerInputs,
                                                const TDeviceInputs &storedInputs, std::vector<std::string> &log,
                                                TDeviceInputs &merged)
{
    // Stored inputs not taken yet, in stored order: each is matched once.
    std::vector<const TDeviceInput *> free;
    for (const TDeviceInput *stored : storedInputs.Records())
        free.push_back(stored);
    for (const TDeviceInput *input : controllerInputs.Records()) {
        std::string line = "(" + DescribeDeviceInput(*input) + ") ";
        const auto match = std::ranges::find_if(free, [&](const TDeviceInput *stored) {
            return stored->GetDeviceType() == input->GetDeviceType() && stored->GetMBNum() == input->GetMBNum();
        });
        if (match != free.end()) {
            const TDeviceInput &stored = **match;
            free.erase(match);
            TDeviceInput &copy = AppendCopy(merged, stored);
            copy.SetMBStringNum(input->GetMBStringNum());
            line += "+ (" + DescribeDeviceInput(stored) + ")= (" + DescribeDeviceInput(copy) + ")";
        } else {
            line += " => " + DescribeDeviceInput(AppendCopy(merged, *input));
        }
        log.push_back(std::move(line));
    }
    for (const TDeviceInput *stored : free)
        log.push_back("Unchanged: " + DescribeDeviceInput(*stored));
}

void TMergeDeviceInputs::MergeControllerDeviceInputs(const TDeviceInputs &controllerInputs,
                                                     const TDeviceInputs &storedInputs, TDeviceInputs &merged)
{
    for (const TDeviceInput *input : controllerInputs.Records()) {
        const TDeviceInput *match = nullptr;
        for (const TDeviceInput *stored : storedInputs.Records())
            if (stored->GetMeasurementTypeId() == input->GetMeasurementTypeId() &&
                stored->GetMBStringNum() == input->GetMBStringNum() && stored->GetMBNum() == input->GetMBNum()) {
                match = stored;
                break;
            }
        if (match)
            AppendCopy(merged, *match).SetScopeHierarchyId(input->GetScopeHierarchyId());
        else
            AppendCopy(merged, *input);
    }
}

} // namespace server
