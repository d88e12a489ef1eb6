/*
 * Holds the fixed tables that describe the R3300's memories and measurement kinds and that turn
 * its codes into display texts. Each public function casts or shifts its argument to an index and
 * hands it to one of two templates. TextAt answers a bad index with an empty text, while RowAt
 * raises ERangeError, because a caller can't work with a missing row. The tables are positional: a
 * row's place must equal the enumeration value that selects it.
 */
#include "server/controllers/r3300/uR3300Addresses.h"

#include "KroShare/uKroExceptions.h"

#include <array>
#include <string>

namespace server {

namespace {

// The row order is that of TMemoryTypes, so MT_Capacity (2) selects "Discharge Memory" with 80
// samples per read and a first interval of 20. The four long-term rows share one reset address,
// and the circular memories have 0 as their trigger address.
constexpr std::array<TMemoryParameter, 8> MemoryParameters{{
    {"CDF Memory", "CDF", 20, 0, INTERVAL_TICKS, false, false, 0x0986, 0x0983},
    {"Charge Memory", "Chrg", 50, 0, INTERVAL_TICKS, false, false, 0x0987, 0x0984},
    {"Discharge Memory", "Dchrg", 80, 20, INTERVAL_TICKS, false, false, 0x0988, 0x0985},
    {"Long Term Memory (Min)", "LngTM min", 100, 0, INTERVAL_DAYS, false, true, 0x0989, 0},
    {"Long Term Memory (Max)", "LngTM max", 100, 0, INTERVAL_DAYS, false, true, 0x0989, 0},
    {"Long Term Memory (Avg)", "LngTM avg", 100, 0, INTERVAL_DAYS, false, true, 0x0989, 0},
    {"Medium Term Memory", "MedTM", 50, 0, INTERVAL_TICKS, false, true, 0x098A, 0},
    {"Long Term Memory", "Imp", 100, 0, INTERVAL_DAYS, false, true, 0x0989, 0},
}};

// With wScale as divisor, a raw voltage of 12500 stands for 12.5 V and a raw string voltage of
// 1350 for 54 V.
constexpr std::array<TMeasParameter, 8> MeasParameters{{
    {"Voltage", "Monoblock", 1000, 0.5f, "V", "%3.3f"},
    {"Current", "Channel", 1, 1.0f, "A", "%5.2f"},
    {"Temperature", "Channel", 10, 10.0f, "°C", "%3.2f"},
    {"String Voltage", "String", 25, 1.0f, "V", "%5.2f"},
    {"String Current", "String", 1, 1.0f, "A", "%5.2f"},
    {"String Temperature", "String", 10, 10.0f, "°C", "%3.2f"},
    {"Post Temperature", "Monoblock", 10, 10.0f, "°C", "%3.2f"},
    {"Ohmic Value", "Monoblock", 1, 10.0f, "uOhms", "%3.2f"},
}};

constexpr std::array<std::string_view, 11> MemoryStateTexts{
    "Armed",      "Logging",             "Full",     "Armed - Paused", "Logging - Paused", "Full - Paused",
    "Triggering", "Triggering - Paused", "Deleting", "Invalid",        "Config Error",
};

constexpr std::array<std::string_view, 5> StringStateTexts{"Charge", "Float", "Invalid", "Discharge", "Idle"};

constexpr std::array<std::string_view, 4> MBStatusTexts{"OK", "Not allocated", "Offline", "LAN error"};

constexpr std::array<std::string_view, 31> SystemAlarmTexts{
    "MB Charge/Discharge",
    "MB Float",
    "Ambient Temperature",
    "Charge Current",
    "Discharge Current",
    "Module Failure",
    "Float Current",
    "UNKNOWN",
    "R3300 Offline",
    "String Charge/Discharge Volts",
    "String Float Volts",
    "Discharge",
    "Monoblock Variation",
    "Memory Format",
    "Memory Full",
    "Memory Almost Full",
    "Long-term Memories Full",
    "Long-term Memories Almost Full",
    "Mains-failure",
    "A string has gone into charge",
    "A string has gone into float",
    "Battery test not started",
    "Battery test overrun",
    "Server response",
    "Monoblock Ohmic Value",
    "Monoblock Ohmic Variation",
    "SPARE - 26",
    "Monoblock temperature",
    "Monoblock temperature variation",
    "A string has gone into idle",
    "Monoblock idle voltage",
};

// The last alarm has the value 30, so 31 texts are needed. The check covers the size only; the
// order must be kept in step by hand.
static_assert(SystemAlarmTexts.size() == BSA_MBIdleVoltageAlarm + 1);

template <typename TTable>
std::string_view TextAt(const TTable &texts, int index)
{
    return index >= 0 && index < static_cast<int>(texts.size()) ? texts[static_cast<std::size_t>(index)]
                                                                 : std::string_view();
}

template <typename TTable>
const typename TTable::value_type &RowAt(const TTable &rows, int index, const char *table)
{
    if (index < 0 || index >= static_cast<int>(rows.size()))
        throw ERangeError(std::string(table) + " has no row " + std::to_string(index));
    // The reference points into a table with static storage, so callers may keep it.
    return rows[static_cast<std::size_t>(index)];
}

} // namespace

const TMemoryParameter &GetMemoryParameter(TMemoryTypes type)
{
    return RowAt(MemoryParameters, type, "The memory parameter table");
}

const TMeasParameter &GetMeasParameter(TMeasurementTypes kind)
{
    return RowAt(MeasParameters, kind, "The measurement parameter table");
}

std::string_view MemoryStateText(TMemoryStates state)
{
    return TextAt(MemoryStateTexts, state);
}

std::string_view StringStateText(int code)
{
    return TextAt(StringStateTexts, code);
}

std::string_view MBStatusText(TMBStatusEnum status)
{
    // Status_Exception (4) lies past the four texts and therefore yields an empty one.
    return TextAt(MBStatusTexts, static_cast<int>(status));
}

std::string_view R3300SystemAlarmText(int alarmIndex)
{
    // Alarm indexes count from 1: index 1 takes slot 0, index 31 slot 30, and 0 or 32 gives an
    // empty text.
    return TextAt(SystemAlarmTexts, alarmIndex - 1);
}

} // namespace server
