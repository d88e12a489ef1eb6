/*
 * Implements the summary record at object version 21 and its list's access to the last item.
 */
#include "model/measurements/uDeviceInputSummary.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputSummary, TDeviceInputSummary_RulesBase, "DeviceInputSummary",
                        "DeviceInputSummaryID", 21, TDeviceInputSummary_FIELDS)

TDeviceInputSummary *TDeviceInputSummarys::GetLast() const
{
    // The count check keeps an empty list from asking for item -1.
    return Count() > 0 ? GetItem(Count() - 1) : nullptr;
}

} // namespace model
