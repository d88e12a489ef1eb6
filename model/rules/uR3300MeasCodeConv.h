#pragma once

#include "model/uModelNamespace.h"

namespace model {

// The R3300's measurement kinds, as its registers and memories number them.
// Currents (kinds 1 and 4) travel as two-register floats, every other kind
// as one unsigned register.
enum TMeasurementTypes : int {
    MT_Voltage = 0,
    MT_Current = 1,
    MT_Temperature = 2,
    MT_StringVoltage = 3,
    MT_StringCurrent = 4,
    MT_StringTemperature = 5,
    MT_MBPostTemp = 6,
    MT_Impedance = 7,
};

// Two further scalings of post temperatures that ScaleMeasurement knows:
// the offset register, and a sample read from the controller's memory
// (the register messages scale theirs as MT_MBPostTemp).
inline constexpr int ScalePostTempOffset = 17;
inline constexpr int ScalePostTempSample = 18;

// A raw register value of the kind as its special code (-10001xx string
// voltage, -10002xx temperatures, -10003xx currents, -10004xx monoblock
// voltage, -10005xx ohmic value, -10006xx post temperature), or unchanged
// when it is a reading. Register kinds look at the low 16 bits of the value
// truncated; a current is a code only when it is NaN. Kinds above 7 pass
// unchanged.
double R3300ValueToMeasCode(int kind, double value);

// The same for a raw limit register: the register values that mean "not
// set" become -1000000 (monoblock voltage) or the family's no-reading code.
// Current limits depend on the string state and are refused with
// EAssertionFailed.
double R3300LimitToMeasCode(int kind, double value);

// A raw value in engineering units: millivolts to volts, tenths of a degree
// to degrees, string voltage in 1/25 V. Special codes (-1000000 and below)
// pass unchanged.
double ScaleMeasurement(int kind, double value);

} // namespace model
