#pragma once

#include "model/rules/uR3300MeasCodeConv.h"
#include "server/settings/uServerNamespace.h"

#include <cstdint>
#include <string_view>

namespace server {

// The R3300's register map and the vocabulary of its registers. An address
// may mean different things in the two register spaces: input registers are
// read with function 4; holding registers are read with function 3 and
// written with function 16 (function 6 for the memory-delete commands).
// "n" below is a string number (1-32), "mb" a monoblock number (1-1280), "i"
// an alarm index (1-96), "ch" a sensor or transducer channel, "in" a digital
// input number (0-63).

// Input registers.
inline constexpr std::uint16_t R3300_INPUT_DETECTED_MODULES = 0x0000;      // 80: one per module, flags in the high byte
inline constexpr std::uint16_t R3300_INPUT_VERSION_INFO = 0x0C00;          // 3: software, hardware version, options
inline constexpr std::uint16_t R3300_INPUT_CONFIG_FLAG = 0x0F00;           // 1: non-zero after a configuration change
inline constexpr std::uint16_t R3300_INPUT_ALARM_STATUS_24 = 0x1003;       // 2: alarms 1-24, without input alarms
inline constexpr std::uint16_t R3300_INPUT_STRING_STATES = 0x1005;         // 4: state codes of strings 1-16
inline constexpr std::uint16_t R3300_INPUT_ALARM_DETAIL = 0x1010;          // + 12(i-1), for i up to 32
inline constexpr std::uint16_t R3300_INPUT_MB_STATS = 0x11A0;              // 80: ten monoblocks, 8 registers each
inline constexpr std::uint16_t R3300_INPUT_STRING_STATS = 0x1200;          // + 32(n-1) extended, + 16(n-1) basic
inline constexpr std::uint16_t R3300_INPUT_LAN_STATS = 0x1400;             // 64: 4 for each LAN address 0-15
inline constexpr std::uint16_t R3300_INPUT_MEMORY_SAMPLES = 0x1600;        // + start position - 1
inline constexpr std::uint16_t R3300_INPUT_MEMORY_INFO = 0x1700;           // 13: TRttiMemoryInfo
inline constexpr std::uint16_t R3300_INPUT_MEMORY_ARCHIVE_IDS = 0x1780;    // 100: trigger ids, 0 an empty slot
inline constexpr std::uint16_t R3300_INPUT_MB_MAPPING = 0x1800;            // + mb - 1: slave (high), channel (low)
inline constexpr std::uint16_t R3300_INPUT_STRING_MB_MODELS = 0x1D00;      // 16: non-zero for a configured string
inline constexpr std::uint16_t R3300_INPUT_MAINTENANCE_TEXT = 0x5000;      // 4: 8 characters
inline constexpr std::uint16_t R3300_INPUT_NOTIFICATION_CONFIG = 0x5152;   // 1: bit 0 alarms, bit 1 timed
inline constexpr std::uint16_t R3300_INPUT_ALARM_STATUS_96 = 0x6000;       // 6: alarms 1-96, with input alarms
inline constexpr std::uint16_t R3300_INPUT_DIGITAL_INPUT_ALARMS = 0x6002;  // inputs/16: the bits of alarms 33-96
inline constexpr std::uint16_t R3300_INPUT_ALARM_DETAIL_ABOVE_32 = 0x6100; // + 12(i-1), for i above 32
inline constexpr std::uint16_t R3300_INPUT_DIGITAL_INPUT_STATES = 0x7000;  // inputs/16
inline constexpr std::uint16_t R3300_INPUT_IMPEDANCE_INFO = 0x7C00;        // + 3(mb-1): time (2), temperature
inline constexpr std::uint16_t R3300_INPUT_MB_REALTIME_TYPE1 = 0xD000;     // + k, k below 160
inline constexpr std::uint16_t R3300_INPUT_MB_REALTIME_OTHER = 0xD100;     // + k, statistic types other than 1-3
inline constexpr std::uint16_t R3300_INPUT_MB_REALTIME_TYPE2 = 0xD200;     // + k
inline constexpr std::uint16_t R3300_INPUT_MB_REALTIME_TYPE3 = 0xD600;     // + k

inline constexpr int R3300_ALARM_DETAIL_REGS = 12;
inline constexpr int R3300_STRING_STATS_EXTENDED_STRIDE = 32;
inline constexpr int R3300_STRING_STATS_BASIC_STRIDE = 16;
inline constexpr int R3300_IMPEDANCE_INFO_REGS = 3;

// Holding registers. A selector is written before the block it selects.
inline constexpr std::uint16_t R3300_HOLDING_CURRENT_CONFIG = 0x0800;            // + stride(ch-1): TRttiCurrentConfig
inline constexpr std::uint16_t R3300_HOLDING_TEMP_CONFIG = 0x0880;               // + stride(ch-1)
inline constexpr std::uint16_t R3300_HOLDING_MB_LIMITS_TABLE = 0x08A0;           // 32: 16 pairs (max, min) in mV
inline constexpr std::uint16_t R3300_HOLDING_DELETE_ARCHIVED_CAPACITY = 0x0995;  // function 6 broadcast: trigger id
inline constexpr std::uint16_t R3300_HOLDING_RS232_BAUD_RATE = 0x0C81;
inline constexpr std::uint16_t R3300_HOLDING_CLOCK = 0x0D00;                     // 4: the date-time encoding
inline constexpr std::uint16_t R3300_HOLDING_SAVE_CONFIG = 0x0E02;               // write 0xFFFF; 0 busy, 1 saved
inline constexpr std::uint16_t R3300_HOLDING_CONFIG_FLAG = 0x0F00;               // write 0 to clear
inline constexpr std::uint16_t R3300_HOLDING_MB_CONFIG_SELECT = 0x1010;          // monoblock number
inline constexpr std::uint16_t R3300_HOLDING_MB_CONFIG = 0x1011;                 // 10: TRttiMBCfg
inline constexpr std::uint16_t R3300_HOLDING_STRING_CONFIG_SELECT = 0x1100;      // string number
inline constexpr std::uint16_t R3300_HOLDING_STRING_CONFIG = 0x1101;             // 16
inline constexpr std::uint16_t R3300_HOLDING_MEMORY_LOAD_REQUEST = 0x1310;       // 3: type/kind, channel, trigger id
inline constexpr std::uint16_t R3300_HOLDING_MEMORY_LOAD_STATUS = 0x1312;
inline constexpr std::uint16_t R3300_HOLDING_SITE_NAME = 0x1400;                 // 16: 32 characters
inline constexpr std::uint16_t R3300_HOLDING_MB_STATS_REQUEST = 0x1930;          // 2: first monoblock, then 1
inline constexpr std::uint16_t R3300_HOLDING_MB_STATS_STATUS = 0x1931;           // 0 not ready, 1 ready
inline constexpr std::uint16_t R3300_HOLDING_CLEAR_ALARMS_24 = 0x1982;           // 1-2: clear bits of alarms 1-24
inline constexpr std::uint16_t R3300_HOLDING_CLOCK_SET = 0x1984;                 // write 1 after the clock
inline constexpr std::uint16_t R3300_HOLDING_DELETE_RECHARGE_MEMORY = 0x1A04;    // value: the string
inline constexpr std::uint16_t R3300_HOLDING_DELETE_CAPACITY_MEMORY = 0x1A05;    // function 6, value: the string
inline constexpr std::uint16_t R3300_HOLDING_DELETE_LONG_TERM_MEMORIES = 0x1A06; // value: the string
inline constexpr std::uint16_t R3300_HOLDING_SUPER_CAP_DELETE = 0x1A0B;          // function 6, value: the trigger id
inline constexpr std::uint16_t R3300_HOLDING_NOTIFICATION_CONFIG = 0x5152;
inline constexpr std::uint16_t R3300_HOLDING_CLEAR_ALARMS_96 = 0x6020;           // 1-6: clear bits of alarms 1-96
inline constexpr std::uint16_t R3300_HOLDING_INPUT_ALARM_CONFIG = 0x7200;        // + 16 in: TRttiInputAlarmConfig
inline constexpr std::uint16_t R3300_HOLDING_CHARGING_REGIME = 0x7700;
inline constexpr std::uint16_t R3300_HOLDING_BBUS_PROTOCOL = 0x7800;             // non-zero: bus protocol II
inline constexpr std::uint16_t R3300_HOLDING_DELETE_IMPEDANCE_MEMORY = 0x7805;   // value: the string
inline constexpr std::uint16_t R3300_HOLDING_FORCE_STRING_IMPEDANCE = 0x7835;    // string - 1, or 0xFFFF
inline constexpr std::uint16_t R3300_HOLDING_IMPEDANCE_LIMITS_TABLE = 0xD000;    // 16: a percentage per byte
inline constexpr std::uint16_t R3300_HOLDING_FORCE_MB_IMPEDANCE = 0xD040;        // the monoblock's local channel

// Strides of the sensor blocks: first-generation hardware, later hardware.
inline constexpr int R3300_CURRENT_CONFIG_STRIDE_GEN1 = 32;
inline constexpr int R3300_CURRENT_CONFIG_STRIDE = 24;
inline constexpr int R3300_TEMP_CONFIG_STRIDE_GEN1 = 8;
inline constexpr int R3300_TEMP_CONFIG_STRIDE = 6;
inline constexpr int R3300_INPUT_ALARM_CONFIG_REGS = 16;

// The measurement kind of a memory load request that wants only the
// information block.
inline constexpr std::uint8_t R3300_MEMORY_INFO_ONLY = 16;

enum TMemoryTypes : std::uint8_t {
    MT_CDF = 0,
    MT_Recharge = 1,
    MT_Capacity = 2,
    MT_LongTermMin = 3,
    MT_LongTermMax = 4,
    MT_LongTermAvg = 5,
    MT_MediumTerm = 6,
    MT_LongtermImp = 7,
};

// The low byte of a memory's state register; the controller may report a
// byte outside this list.
enum TMemoryStates : std::uint8_t {
    MS_Armed = 0,
    MS_Triggered_Logging = 1,
    MS_Triggered_Full = 2,
    MS_Armed_Paused = 3,
    MS_Triggered_Logging_Paused = 4,
    MS_Triggered_Full_paused = 5,
    MS_Triggering = 6,
    MS_Triggering_Paused = 7,
    MS_Delete_Pending = 8,
    MS_Invalid = 9,
    MS_ConfigError = 10,
};

// String states as the controller reports them.
enum TStringStates : std::uint8_t {
    STR_ST_CHARGE = 0,
    STR_ST_FLOAT = 1,
    STR_ST_INVALID = 2,
    STR_ST_DISCHARGE = 3,
    STR_ST_IDLE = 4,
};

// The alarm block as a whole; single alarms are the letters "A" (active) and
// "I" (inactive) of an alarm status text.
enum TCvAlarmStatus : std::uint8_t {
    asDisabled = 0,
    asActive = 1,
    asInActive = 2,
};

enum TReadOrWrite : std::uint8_t {
    mbRead = 0,
    mbWrite = 1,
};

// The controller's own alarms; the alarm index is the member's value + 1.
enum TR3300SystemAlarms : std::uint8_t {
    BSA_MonoblockChargeDischargeAlarm,
    BSA_MonoblockFlostVoltageAlarm,
    BSA_TemperatureAlarm,
    BSA_CurrentChargeAlarm,
    BSA_CurrentDischargeAlarm,
    BSA_MonoblockModuleFailureAlarm,
    BSA_CurentFloatAlarm,
    BSA_UNKNOWN,
    BSA_R3300Offline,
    BSA_StringVoltageChargeDischargeAlarm,
    BSA_StringVoltageFloatAlarm,
    BSA_DischargeAlarm,
    BSA_MonobolockVariationAlarm,
    BSA_MemoryInvalid,
    BSA_MemoryFull,
    BSA_MemoryAlmostFullAlarm,
    BSA_LongTermMemoryFullAlarm,
    BSA_LongTermAlmostMemoryAlarm,
    BSA_MainsFailureAlarm,
    BSA_StringChargeEvent,
    BSA_StringFloatEvent,
    BSA_TestNotStartedAlarm,
    BSA_TestOverrunAlarm,
    BSA_NotifiyAlarm,
    BSA_BLImpedanceAlarm,
    BSA_StrVarImpedanceAlarm,
    BSA_SPARE26,
    BSA_MBPostTempAlarm,
    BSA_MBVariationPostTempAlarm,
    BSA_StringIdle,
    BSA_MBIdleVoltageAlarm,
};

// Scoped: its member names are too common for the global namespace.
enum class TMBStatusEnum : std::uint8_t {
    OK,
    Not_Allocated,
    BMS_Offline,
    LAN_Error,
    Status_Exception,
};

enum TIntervalUnit : std::uint8_t {
    INTERVAL_TICKS = 0,
    INTERVAL_MINS = 1,
    INTERVAL_HOURS = 2,
    INTERVAL_DAYS = 3,
};

// How the memory download reads a memory type.
struct TMemoryParameter {
    std::string_view sName;
    std::string_view sShortName;
    std::uint16_t bySamples;     // samples fetched per read
    std::uint16_t byCap1stSize;  // size of the first capacity interval
    TIntervalUnit eIntervalUnit;
    bool bLongterm;
    bool bCircular;
    std::uint16_t wResetAddr;
    std::uint16_t wTriggerAddr;
};

// A measurement kind: wScale divides a raw register into the unit.
struct TMeasParameter {
    std::string_view sName;
    std::string_view sChannelType;
    std::uint16_t wScale;
    float fMinGraph;
    std::string_view sUnit;
    std::string_view sDisplayFormat;
};

// The rows raise ERangeError for a value outside their enumeration.
const TMemoryParameter &GetMemoryParameter(TMemoryTypes type);
const TMeasParameter &GetMeasParameter(TMeasurementTypes kind);

// The texts are empty for a value that has none.
std::string_view MemoryStateText(TMemoryStates state);
std::string_view StringStateText(int code);
std::string_view MBStatusText(TMBStatusEnum status);
// By alarm index (1-31).
std::string_view R3300SystemAlarmText(int alarmIndex);

} // namespace server
