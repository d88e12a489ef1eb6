#pragma once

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
