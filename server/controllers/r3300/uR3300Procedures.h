#pragma once

#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroExceptions.h"
#include "server/controllers/r3300/uCvR3kMBRealTime.h"
#include "server/controllers/r3300/uCvR3kStringConfig.h"
#include "server/controllers/r3300/uR3300Addresses.h"
#include "server/settings/uServerNamespace.h"
#include "server/settings/uServerServices.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace model {
class TDataPoints;
class TDeviceInput;
class TDeviceInputDataDetails;
class TDeviceInputDataHeader;
class TDeviceInputDataHeaders;
class TDeviceInputs;
class TInputConfigurations;
class TInputStates;
class TModuleMappingInfoes;
class TMonitorAlarmDetail;
class TMonoblockRTDatas;
class TR3300MBStringList;
class TStringLimits;
class TStringRTData;
class TStringRTDatas;
} // namespace model

namespace kroshare {
class TIntegerItem;
class TIntegerItems;
class TIntegerList;
} // namespace kroshare

namespace server {

class TCvModBConnection;
class TCvR3kDetectedMonoblocks;
class TCvR3kStringStats;
class TRttiMemoryInfo;

// The failures of the procedures themselves (unknown controller, unknown
// memory type or state, ...); the pool's and the requests' errors pass
// through as they are.
KRO_DECLARE_EXCEPTION(ER3300Procedures, Exception);

// Limits are in the unit of their measurement; -1000000 is a limit that is
// not set.
struct TR3300InputLimit {
    float Low = -1000000;
    float High = -1000000;
};

struct TR3300StrVLimit {
    float Low = -1000000;
    float High = -1000000;
    float FloatMin = -1000000;
    float MBVariation = -1000000;
    float MBMinIdleV = -1000000;
};

struct TR3300StrILimit {
    float Discharge = -1000000;
    float Charge = -1000000;
    float Float = -1000000;
    float DischargeThreshold = -1000000;
};

// The controller's monoblock voltage limit table: entry e (1 to Count) is the
// minimum (Low) and maximum (High) monoblock voltage of limit pair e.
struct TMBLimitsTable {
    static constexpr int Count = 16;
    // Another entry raises ERangeError.
    TR3300InputLimit &Entry(int entry);
    const TR3300InputLimit &Entry(int entry) const;

    std::array<TR3300InputLimit, Count> Entries{};
};

// A monoblock's extended configuration: ohmic values, post-temperature
// limits in °C and its indexes into the limit tables (ZLimit into the
// impedance table, the voltage indexes into TMBLimitsTable).
struct TMBConfig {
    int Num = 0;
    int ZLimit = 0;
    float Zbase = 0;
    float Zavg = 0;
    float PostTempMax = 0;
    float PostTempMin = 0;
    int VoltageChgDchgIndex = 0;
    int VoltageFloatIndex = 0;
};

// Which notifications the controller sends on its own.
struct TNotificationCfg {
    bool Alarm = false;
    bool Timed = false;
};

// The hardware generation, not the monitor type stored with the controller.
enum TMonitorType : std::uint8_t {
    mtR3300 = 0, // first generation
    mtR3301 = 1,
};

// A memory's state as the download jobs see it.
enum TR3300MemoryState : std::uint8_t {
    msInvalid = 0,
    msDeletePending = 1,
    msLogging = 2,
    msComplete = 3,
    msPaused = 4,
    msArmed = 5,
    msConfigError = 6,
};

struct TMemoryInfo {
    TR3300MemoryState State = msInvalid;
    int Trigid = 0;
    int Position = 0;
    TDateTime StartDateTime;
};

// Whether a string's temperature sensor (current transducer) is configured:
// on a slave of the LAN (below 16) at a channel other than 0.
bool IsR3300TempConfigured(int slave, int location);
bool IsR3300CurrentConfigured(int slave, int location);
// The first item whose IntegerItemID is `id`; nullptr when none.
const TIntegerItem *GetLimit(const TIntegerItems &items, int id);
// The ohmic limits of a monoblock: its baseline Zbase widened by the
// percentage of its impedance limit item (ZLimit). Both -1000000 without the
// item, with a percentage of 0 or with a baseline that is no reading.
void CalcImpLimitValues(const TIntegerItems &limits, const TMBConfig &config, TR3300InputLimit &result);

// The server's whole interface to R3300 controllers, by the controller's key
// (R3300ID). Each operation borrows the controller's pooled connection for
// its own duration, runs its requests on the connection's queue thread,
// copies the results into the caller's values, records or lists, and gives
// the connection back on every path; claims of the connection (Acquire) end
// on every path too. Unless an operation says otherwise, the pool's errors,
// ER3300Procedures and the requests' errors reach the caller. The
// operations that name a controller find it through the services given:
// its Modbus address in their registry, its connection in their pool.
//
// Thread-safe: it has no state, and any thread may call any operation.
class TR3300Procedures {
public:
    TR3300Procedures() = delete;

    // Addressing, identity, configuration and time.

    // The controller's Modbus address from the controller registry; an
    // unknown controller raises ER3300Procedures.
    static std::uint8_t ModbusAddr(const TServerServices &services, int r3300Id);
    // Three lines: software version, hardware version, RS-232 baud rate.
    static void GetVersionInfo(const TServerServices &services, int r3300Id, std::vector<std::string> &lines);
    // The hardware generation of the unit at address 247 of the connection.
    static TMonitorType GetMonitorType(const TServerServices &services, int r3300Id);
    // 2 with monoblock bus protocol II, else 1.
    static int BbusVersion(const TServerServices &services, int r3300Id);
    static bool HasImpedanceMeasurements(const TServerServices &services, int r3300Id);
    // True without bus protocol II.
    static bool GetMaintenanceFlag(const TServerServices &services, int r3300Id);
    static void GetSitename(const TServerServices &services, int r3300Id, std::string &name);
    // On a connection the caller holds: no pool, no registry.
    static void GetSitename(TCvModBConnection &connection, std::uint8_t slave, std::string &name);
    // Writes the name and saves the configuration, leaving the
    // configuration-changed flag as it was when it was clear. Every error is
    // logged and gives false.
    static bool UpdateSitename(const TServerServices &services, int r3300Id, const std::string &name);
    // Saves the controller's configuration to non-volatile memory.
    static void SaveR3300Cfg(const TServerServices &services, int r3300Id);
    // Whether every configured string of 1-16 is floating.
    static bool CheckAllStringsAreFloat(const TServerServices &services, int r3300Id);
    // One record per configured string of 1-16, in string order.
    static void GetConfiguredStrings(const TServerServices &services, int r3300Id, TR3300MBStringList &strings);
    static void GetConfiguredStrings(TCvModBConnection &connection, TR3300MBStringList &strings,
                                     std::uint8_t slave);
    static TDateTime GetTime(const TServerServices &services, int r3300Id);
    static void SetTime(const TServerServices &services, int r3300Id, TDateTime time);
    static TNotificationCfg GetNofiticationConfig(const TServerServices &services, int r3300Id);
    static void SetNofiticationConfig(const TServerServices &services, int r3300Id, const TNotificationCfg &config);

    // Limits.

    static void GetStringVoltageLimits(const TServerServices &services, int r3300Id, int stringNumber,
                                       TR3300StrVLimit &limits);
    // A string without a current transducer (temperature sensor) raises the
    // request's channel error.
    static void GetStringCurrentLimits(const TServerServices &services, int r3300Id, int stringNumber,
                                       TR3300StrILimit &limits);
    static void GetStringTempLimits(const TServerServices &services, int r3300Id, int stringNumber,
                                    TR3300InputLimit &limits);
    // On a connection the caller holds, at the controller's address.
    static void GetStringConfig(const TServerServices &services, TCvModBConnection &connection, int stringNumber,
                                TStringConfig &config, int r3300Id);
    // One record per listed string, in list order; an error ends the walk
    // and leaves the records added before it.
    static void GetSiteLimits(const TServerServices &services, int r3300Id, const TIntegerList &stringNumbers,
                              TStringLimits &limits);
    static void GetMBLimitsTable(const TServerServices &services, int r3300Id, TMBLimitsTable &table);
    // The monoblock's pair of `table` for mode 0 or 1 (charge and discharge)
    // or mode 2 (float); both -1000000 for another mode and for an index the
    // table lacks (0, or above 16).
    static void GetMonoblockLimits(const TServerServices &services, int r3300Id, int mbNumber, int mode,
                                   const TMBLimitsTable &table, TR3300InputLimit &limit);
    // All 0 without bus protocol II.
    static void GetMBConfigurationEx(const TServerServices &services, int r3300Id, int mbNumber, TMBConfig &config);
    // Always 32 items: IntegerItemID the limit's id, Value its percentage.
    static void GetImpedanceTableLimits(const TServerServices &services, int r3300Id, TIntegerItems &items);

    // Strings, monoblocks and real-time values.

    // The string's state code (TStringStates, low 7 bits).
    static int GetStringModeEnum(const TServerServices &services, int r3300Id, int stringNumber);
    static void GetStringMode(const TServerServices &services, int r3300Id, int stringNumber, std::string &text);
    // One record per listed string, in list order, with its state as Mode.
    static void GetStringRTData(const TServerServices &services, int r3300Id, const TIntegerList &stringNumbers,
                                TStringRTDatas &rtDatas);
    static void GetStringRTDataWithoutStates(const TServerServices &services, int r3300Id,
                                             const TIntegerList &stringNumbers, TStringRTDatas &rtDatas);
    // The record's string (StringNum) only; Mode is left alone.
    static void GetStringRTData(const TServerServices &services, int r3300Id, TStringRTData &rtData);
    static void FillStringRTData(const TCvR3kStringStats &stats, TStringRTData &rtData);
    // One point per device input and matching string record: the string
    // voltage, current, and ambient temperature (string-level inputs only).
    static void GetRealTimeDataPointsForStrings(const TServerServices &services, int r3300Id,
                                                const TIntegerList &stringNumbers, const TDeviceInputs &deviceInputs,
                                                TDataPoints &dataPoints);
    // Ten records from monoblock firstMB on.
    static void GetMBRTData(const TServerServices &services, int r3300Id, int firstMB, TMonoblockRTDatas &mbRtDatas);
    // The 160 registers of one statistic type, read from `slave` (247 when
    // 0); `optimizedRead` is the server's setting at the time of the call.
    static void GetMBRealTimeRegister(const TServerServices &services, int r3300Id, int statType, std::uint8_t slave,
                                      const TIntegerList &registerIndexes,
                                      std::array<std::uint16_t, TCvR3kMBRealTime::RegisterCount> &registers,
                                      bool optimizedRead);
    // The string's detected modules, read from `slave`. A failed read is
    // logged and the request is returned all the same. The result keeps the
    // connection it ran on alive.
    static std::shared_ptr<const TCvR3kDetectedMonoblocks> GetDetectedModules(const TServerServices &services,
                                                                              int r3300Id, std::uint8_t slave,
                                                                              int stringNumber, int startMB, int endMB);
    // One record per monoblock from startMB to endMB, keyed by its number;
    // a failure is logged, not raised.
    static void GetModuleMappingInfoes(const TServerServices &services, int r3300Id, std::uint8_t slave,
                                       int stringNumber, int startMB, int endMB, TModuleMappingInfoes &infoes);

    // Alarms.

    // The active alarm indexes, ascending.
    static void GetAlarmStatusIds(const TServerServices &services, int r3300Id, TIntegerList &list);
    // The detail of alarm `index` with its status letter; true when the
    // index holds an alarm.
    static bool GetAlarmDetailsById(const TServerServices &services, int r3300Id, int index,
                                    TMonitorAlarmDetail &detail);
    // Clears that one alarm; nothing when the controller's connection is
    // disabled.
    static void ClearAlarmByIndex(const TServerServices &services, int r3300Id, int index);
    // The same three on the controller's connection that the caller holds
    // from the pool, for a request on the connection's own queue thread:
    // that thread must not borrow from the pool, as dropping a borrowed
    // connection can free it.
    static void GetAlarmStatusIds(const TServerServices &services, TCvModBConnection &connection, int r3300Id,
                                  TIntegerList &list);
    static bool GetAlarmDetailsById(const TServerServices &services, TCvModBConnection &connection, int r3300Id,
                                    int index, TMonitorAlarmDetail &detail);
    static void ClearAlarmByIndex(const TServerServices &services, TCvModBConnection &connection, int r3300Id,
                                  int index);

    // Digital inputs and the LAN.

    // The LAN addresses 0-15 that answer, ascending.
    static void GetOnlineMonitors(const TServerServices &services, int r3300Id, TIntegerList &list);
    // Four inputs per unit online on the LAN (unit s owns inputs 4s to
    // 4s + 3); none on first-generation hardware.
    static void GetInputs(const TServerServices &services, int r3300Id, TInputStates &states);
    // Input 0 to 63.
    static void GetInputConfiguration(const TServerServices &services, int r3300Id, int input,
                                      TInputConfigurations &configurations);
    static void ReadInputDescription(const TServerServices &services, int r3300Id, int input, std::string &text);

    // Memories. Download types: 0 charge, 1 capacity, 2 long-term,
    // 3 impedance.

    // Another download type raises ER3300Procedures.
    static TMemoryTypes ConvertMemDownLoadType(int downloadType);
    // The memory's information block; nullptr after a load error without
    // Retry, which is logged.
    static std::unique_ptr<TRttiMemoryInfo> GetInternalMemoryInfo(const TServerServices &services, int r3300Id,
                                                                  int channel, TMemoryTypes memoryType, int trigId);
    static void GetMemoryState(const TServerServices &services, int r3300Id, int channel, int downloadType, int trigId,
                               TMemoryInfo &info);
    // The archive ids of the string's capacity memories, in the request's
    // order; with zeroLast the newest reads as 0.
    static void GetCapacityMemoryTrigIDs(const TServerServices &services, int r3300Id, int channel, TIntegerList &list,
                                         bool zeroLast);
    // One header per capacity memory that holds samples, keyed by its
    // archive id. ER3300Procedures of one memory is logged and skips it.
    static void GetCapacityMemoryHeaders(const TServerServices &services, const TDeviceInput &deviceInput,
                                         TDeviceInputDataHeaders &headers);
    // A header for the charge memory when it holds samples.
    static void GetChargeMemoryHeader(const TServerServices &services, const TDeviceInput &deviceInput,
                                      TDeviceInputDataHeaders &headers);
    // The header mode letter of a memory: kind 1 a charge memory, 2 a
    // capacity memory; "Z" for no header.
    static std::string MemoryStateToHeaderMode(const TRttiMemoryInfo &info, int kind);
    // The samples of the memory a header describes, read by the memory
    // download reader of the input's class (defined with the readers). A
    // header mode other than "A", "B", "E" and "F" raises before anything is
    // borrowed, and so does an input class without a reader.
    static void GetEventMemory(const TServerServices &services, const TDeviceInput &deviceInput,
                               const TDeviceInputDataHeader &header, TDeviceInputDataDetails &details);
    // Deletes a downloaded memory; false after a logged error or when the
    // memory is not ready.
    static bool DeleteMemory(const TServerServices &services, int r3300Id, int downloadType, int stringIndex,
                             int trigId);
    // On a connection the caller holds, at the controller's address.
    static void DeleteSingleMemory(const TServerServices &services, TCvModBConnection &connection,
                                   TMemoryTypes memoryType, int stringIndex, int trigId, int r3300Id);

    // Impedance.

    // Type 1 a monoblock, type 2 a string; another type sends nothing.
    static void ForceImpedance(const TServerServices &services, int r3300Id, int number, int type);
    static void ReadImpedanceTime(const TServerServices &services, int r3300Id, int mbNumber, TDateTime &time,
                                  float &temperature);
};

} // namespace server
