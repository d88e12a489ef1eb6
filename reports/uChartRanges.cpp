/*
 * Derives voltage axis ranges from the cell count and scales them for a string of monoblocks.
 */
#include "reports/uChartRanges.h"

namespace reports {

TChartRange SelectMonoblockVoltageChartRange(int nominalVoltage)
{
    if (nominalVoltage == 1)
        return {0.8, 1.6, 0.1};
    // Integer division: 12 V has 6 cells and gives 9.6 to 15.6 by 0.5, and 7 V counts as 3 cells.
    const int cells = nominalVoltage / 2;
    double step = 0.5;
    switch (nominalVoltage) {
    case 2: step = 0.1; break;
    case 4: step = 0.2; break;
    case 6: step = 0.25; break;
    default: break;
    }
    return {cells * 1.6, cells * 2.6, step};
}

TChartRange SelectStringVoltageChartRange(int nominalVoltage, int monoblockCount)
{
    const TChartRange block = SelectMonoblockVoltageChartRange(nominalVoltage);
    return {block.min * monoblockCount, block.max * monoblockCount, block.step * monoblockCount};
}

} // namespace reports
