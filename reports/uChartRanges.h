#pragma once

// Fixed voltage axis ranges by monoblock size. Stateless; any thread.

namespace reports {

// An axis's minimum, maximum and label step.
struct TChartRange {
    double min = 0;
    double max = 0;
    double step = 0;

    friend bool operator==(const TChartRange &, const TChartRange &) = default;
};

// 1 V: 0.8 to 1.6 by 0.1; n V: (n div 2) × 1.6 to (n div 2) × 2.6, by 0.1
// for 2 V, 0.2 for 4 V, 0.25 for 6 V and 0.5 for any other size.
TChartRange SelectMonoblockVoltageChartRange(int nominalVoltage);

// The monoblock range with each of its values times the monoblock count.
TChartRange SelectStringVoltageChartRange(int nominalVoltage, int monoblockCount);

} // namespace reports
