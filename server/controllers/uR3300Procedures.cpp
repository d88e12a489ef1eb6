/*
 * Gives checked access to the entries of a monoblock limits table and defines the R3300 procedures
 * with their free helper functions. Only the two Entry methods compute a result: the const one
 * goes through the other, so both apply one range check. The helpers and the TR3300Procedures
 * methods each consist of a call to NotBuilt, which throws ER3300Procedures. A caller therefore
 * gets an exception instead of a value, and has to be ready to catch it even from plain queries.
 */
#include "server/controllers/uR3300Procedures.h"

#include "KroShare/uIntegerItem.h"
#include "KroShare/uIntegerList.h"
#include "server/controllers/uCvR3kDetectedMonoblocks.h"

namespace {

// [[noreturn]] tells the compiler that control does not come back. Functions with a return value,
// such as ModbusAddr, can thus consist of this call alone and need no dummy return that a caller
// could take for a real reading.
[[noreturn]] void NotBuilt()
{
    throw ER3300Procedures("not built yet");
}

} // namespace

// Entries are numbered from 1 while the storage starts at 0: entry 1 is Entries[0] and entry Count
// is Entries[Count - 1]. The result refers into the table itself, so writing through it changes
// the table, and it must not be used after the table is gone.
TR3300InputLimit &TMBLimitsTable::Entry(int entry)
{
    // Both 0 and Count + 1 are refused. The check has to come before the cast below, since entry 0
    // would give -1, which as a std::size_t is a huge index.
    if (entry < 1 || entry > Count)
        throw ERangeError("Monoblock limit table entry " + std::to_string(entry) + " out of range");
    return Entries[static_cast<std::size_t>(entry - 1)];
}

const TR3300InputLimit &TMBLimitsTable::Entry(int entry) const
{
    // Casting const away is acceptable here because the other overload only checks and indexes and
    // writes nothing. The return type makes the result read-only again.
    return const_cast<TMBLimitsTable &>(*this).Entry(entry);
}

// These free functions throw before they touch an argument, so the TR3300InputLimit handed to
// CalcImpLimitValues keeps its contents.
bool IsR3300TempConfigured(int, int) { NotBuilt(); }
bool IsR3300CurrentConfigured(int, int) { NotBuilt(); }
const TIntegerItem *GetLimit(const TIntegerItems &, int) { NotBuilt(); }
void CalcImpLimitValues(const TIntegerItems &, const TMBConfig &, TR3300InputLimit &) { NotBuilt(); }

std::uint8_t TR3300Procedures::ModbusAddr(int) { NotBuilt(); }
// Methods that answer through a reference parameter throw without writing to it. The vector passed
// here still holds what the caller had put in, so its contents say nothing about success.
void TR3300Procedures::GetVersionInfo(int, std::vector<std::string> &) { NotBuilt(); }
TMonitorType TR3300Procedures::GetMonitorType(int) { NotBuilt(); }
int TR3300Procedures::BbusVersion(int) { NotBuilt(); }
// A yes-or-no query ends in the exception too. It does not answer false, so a caller cannot
// confuse the failure with a device that lacks the feature.
bool TR3300Procedures::HasImpedanceMeasurements(int) { NotBuilt(); }
bool TR3300Procedures::GetMaintenanceFlag(int) { NotBuilt(); }
void TR3300Procedures::GetSitename(int, std::string &) { NotBuilt(); }
void TR3300Procedures::GetSitename(TCvModBConnection &, std::uint8_t, std::string &) { NotBuilt(); }
bool TR3300Procedures::UpdateSitename(int, const std::string &) { NotBuilt(); }
void TR3300Procedures::SaveR3300Cfg(int) { NotBuilt(); }
bool TR3300Procedures::CheckAllStringsAreFloat(int) { NotBuilt(); }
void TR3300Procedures::GetConfiguredStrings(int, TR3300MBStringList &) { NotBuilt(); }
void TR3300Procedures::GetConfiguredStrings(TCvModBConnection &, TR3300MBStringList &, std::uint8_t) { NotBuilt(); }
TDateTime TR3300Procedures::GetTime(int) { NotBuilt(); }
void TR3300Procedures::SetTime(int, TDateTime) { NotBuilt(); }
TNotificationCfg TR3300Procedures::GetNofiticationConfig(int) { NotBuilt(); }
void TR3300Procedures::SetNofiticationConfig(int, const TNotificationCfg &) { NotBuilt(); }
void TR3300Procedures::GetStringVoltageLimits(int, int, TR3300StrVLimit &) { NotBuilt(); }
void TR3300Procedures::GetStringCurrentLimits(int, int, TR3300StrILimit &) { NotBuilt(); }
void TR3300Procedures::GetStringTempLimits(int, int, TR3300InputLimit &) { NotBuilt(); }
void TR3300Procedures::GetStringConfig(TCvModBConnection &, int, TStringConfig &, int) { NotBuilt(); }
void TR3300Procedures::GetSiteLimits(int, const TIntegerList &, TStringLimits &) { NotBuilt(); }
void TR3300Procedures::GetMBLimitsTable(int, TMBLimitsTable &) { NotBuilt(); }
void TR3300Procedures::GetMonoblockLimits(int, int, int, const TMBLimitsTable &, TR3300InputLimit &) { NotBuilt(); }
void TR3300Procedures::GetMBConfigurationEx(int, int, TMBConfig &) { NotBuilt(); }
void TR3300Procedures::GetImpedanceTableLimits(int, TIntegerItems &) { NotBuilt(); }
int TR3300Procedures::GetStringModeEnum(int, int) { NotBuilt(); }
void TR3300Procedures::GetStringMode(int, int, std::string &) { NotBuilt(); }
void TR3300Procedures::GetStringRTData(int, const TIntegerList &, TStringRTDatas &) { NotBuilt(); }
void TR3300Procedures::GetStringRTDataWithoutStates(int, const TIntegerList &, TStringRTDatas &) { NotBuilt(); }
void TR3300Procedures::GetStringRTData(int, TStringRTData &) { NotBuilt(); }
void TR3300Procedures::FillStringRTData(const TCvR3kStringStats &, TStringRTData &) { NotBuilt(); }
void TR3300Procedures::GetRealTimeDataPointsForStrings(int, const TIntegerList &, const TDeviceInputs &, TDataPoints &) { NotBuilt(); }
void TR3300Procedures::GetMBRTData(int, int, TMonoblockRTDatas &) { NotBuilt(); }
// The array size is part of the parameter type, so a buffer with another number of registers than
// RegisterCount does not compile.
void TR3300Procedures::GetMBRealTimeRegister(int, int, std::uint8_t, const TIntegerList &,
                                             std::array<std::uint16_t, TCvR3kMBRealTime::RegisterCount> &, bool) { NotBuilt(); }
std::shared_ptr<const TCvR3kDetectedMonoblocks> TR3300Procedures::GetDetectedModules(int, std::uint8_t, int, int, int) { NotBuilt(); }
void TR3300Procedures::GetModuleMappingInfoes(int, std::uint8_t, int, int, int, TModuleMappingInfoes &) { NotBuilt(); }
void TR3300Procedures::GetAlarmStatusIds(int, TIntegerList &) { NotBuilt(); }
bool TR3300Procedures::GetAlarmDetailsById(int, int, TMonitorAlarmDetail &) { NotBuilt(); }
void TR3300Procedures::ClearAlarmByIndex(int, int) { NotBuilt(); }
void TR3300Procedures::GetOnlineMonitors(int, TIntegerList &) { NotBuilt(); }
void TR3300Procedures::GetInputs(int, TInputStates &) { NotBuilt(); }
void TR3300Procedures::GetInputConfiguration(int, int, TInputConfigurations &) { NotBuilt(); }
void TR3300Procedures::ReadInputDescription(int, int, std::string &) { NotBuilt(); }
TMemoryTypes TR3300Procedures::ConvertMemDownLoadType(int) { NotBuilt(); }
// The std::unique_ptr return type hands ownership of the object to the caller, unlike
// GetDetectedModules, whose std::shared_ptr to const allows shared, read-only use.
std::unique_ptr<TRttiMemoryInfo> TR3300Procedures::GetInternalMemoryInfo(int, int, TMemoryTypes, int) { NotBuilt(); }
void TR3300Procedures::GetMemoryState(int, int, int, int, TMemoryInfo &) { NotBuilt(); }
void TR3300Procedures::GetCapacityMemoryTrigIDs(int, int, TIntegerList &, bool) { NotBuilt(); }
void TR3300Procedures::GetCapacityMemoryHeaders(const TDeviceInput &, TDeviceInputDataHeaders &) { NotBuilt(); }
void TR3300Procedures::GetChargeMemoryHeader(const TDeviceInput &, TDeviceInputDataHeaders &) { NotBuilt(); }
std::string TR3300Procedures::MemoryStateToHeaderMode(const TRttiMemoryInfo &, int) { NotBuilt(); }
bool TR3300Procedures::DeleteMemory(int, int, int, int) { NotBuilt(); }
void TR3300Procedures::DeleteSingleMemory(TCvModBConnection &, TMemoryTypes, int, int, int) { NotBuilt(); }
void TR3300Procedures::ForceImpedance(int, int, int) { NotBuilt(); }
void TR3300Procedures::ReadImpedanceTime(int, int, TDateTime &, float &) { NotBuilt(); }
