#include "model/measurements/uDeviceInputDataDetail.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputDataDetail, TDeviceInputDataDetail_RulesBase, "DeviceInputDataDetail",
                        "DeviceInputDataDetailID", 21, TDeviceInputDataDetail_FIELDS)

TDeviceInputDataDetail *TDeviceInputDataDetails::GetFirst() const
{
    return Count() > 0 ? GetItem(0) : nullptr;
}

TDeviceInputDataDetail *TDeviceInputDataDetails::GetLast() const
{
    return Count() > 0 ? GetItem(Count() - 1) : nullptr;
}

} // namespace model
