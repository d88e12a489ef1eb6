#pragma once

#include "KroShare/uKroObject.h"
#include "model/inputs/uDeviceInput.h"
#include "model/measurements/uDataPoint.h"
#include "model/measurements/uMonoblockRTData.h"
#include "model/uModelNamespace.h"

namespace model {

// Assembles the live records of the monoblocks of one string of an R3300
// from its real-time data points and the limits of its device inputs: one
// record per monoblock, keyed by the monoblock number, made on first mention
// with every value and limit -1000000. The engine adds, per kind of reading
// (voltage, ohmic value, post temperature), the points and then the limits
// of that kind's inputs, and takes the finished records from Data().
// Not for use by several threads at once.
class TMBRealTimeBuilder : public TObject {
public:
    TMBRealTimeBuilder();

    // True (the default): temperatures in Celsius; false: in Fahrenheit.
    bool GetCelsius() const { return FCelsius; }
    void SetCelsius(bool celsius) { FCelsius = celsius; }

    TMonoblockRTDatas &Data() { return FData; }
    const TMonoblockRTDatas &Data() const { return FData; }

    // The record of the monoblock, made when missing.
    TMonoblockRTData &GetMonoblock(int monoblockNumber);

    // Each point's value and raw value as the voltage of its monoblock.
    void AddVoltages(const TDataPoints &dataPoints);
    // LowLimit and HighLimit of each monoblock-voltage input's monoblock, as
    // DetermineVoltageLimtis gives them for the controller mode.
    void AddVoltageLimits(const TDeviceInputs &deviceInputs, int mode);
    // Each point's value as both Imp and ImpComp.
    void AddImpedances(const TDataPoints &dataPoints);
    // Baseline, limits and limit percentage of each ohmic input.
    void AddImpedanceLimits(const TDeviceInputs &deviceInputs);
    // Each point's value as PostTemp, in the unit of the builder.
    void AddPostTemperatures(const TDataPoints &dataPoints);
    // The limits of each post-temperature input, in the unit of the builder.
    void AddPostTempLimits(const TDeviceInputs &deviceInputs);

private:
    double Temperature(double celsius) const;

    bool FCelsius = true;
    TMonoblockRTDatas FData;
};

} // namespace model
