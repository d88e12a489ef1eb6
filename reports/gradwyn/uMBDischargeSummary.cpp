/*
 * Implements the discharge record and the share of a string's end voltage that falls to one block.
 */
#include "reports/gradwyn/uMBDischargeSummary.h"

#include "model/rules/uMeasurementCodeConv.h"

#include <cstdint>

using namespace model;

namespace reports {

KRO_ITEM_IMPLEMENTATION(TMBDischargeSummary, TMBDischargeSummary_Rules, "MBDischargeSummary", "MBDischargeSummaryID",
                        0, TMBDischargeSummary_FIELDS)

float StringAverageEndVoltage(float endStringVoltage, int firstBlock, int lastBlock)
{
    if (!IsMeasValid(endStringVoltage))
        return endStringVoltage;
    // Both ends count: blocks 41 to 80 are 40, so 480 volts give 12 per block.
    const std::int64_t blocks = std::int64_t{lastBlock} - firstBlock + 1;
    if (blocks <= 0)
        return -1000000.0F;
    return static_cast<float>(endStringVoltage / static_cast<double>(blocks));
}

} // namespace reports
