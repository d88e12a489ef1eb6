/*
 * Carries out the server's operations on an R3300, from version, clock and limits to alarms,
 * memories and impedance tests. A typical call borrows the controller's pooled connection through
 * TBorrowed, builds a request object on it, sets its selectors, runs Read or Write and copies the
 * result into model records. Selectors must be set before the transfer, and results are taken only
 * after it. Some methods call others that borrow again, so the pool has to grant a further lease
 * for a controller whose connection is already held. Errors mostly reach the caller as exceptions;
 * a few methods log them and report failure or a partial result instead.
 */
#include "server/controllers/r3300/uR3300Procedures.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uIntegerItem.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"
#include "model/events/uMonitorAlarmDetail.h"
#include "model/inputs/uDeviceInput.h"
#include "model/inputs/uInputConfiguration.h"
#include "model/inputs/uInputState.h"
#include "model/limits/uStringLimit.h"
#include "model/measurements/uDataPoint.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uMonoblockRTData.h"
#include "model/measurements/uStringRTData.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uModuleMappingInfo.h"
#include "model/topology/uR3300MBString.h"
#include "model/rules/uDeviceInputUtils.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "server/controllers/r3300/uCvR3300ConnectionMgr.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/controllers/r3300/uCvR3kAlarmDetails.h"
#include "server/controllers/r3300/uCvR3kAlarmStatus.h"
#include "server/controllers/r3300/uCvR3kBBUSProtocol.h"
#include "server/controllers/r3300/uCvR3kConfig.h"
#include "server/controllers/r3300/uCvR3kConfigFlag.h"
#include "server/controllers/r3300/uCvR3kCurrentConfig.h"
#include "server/controllers/r3300/uCvR3kDeleteMemory.h"
#include "server/controllers/r3300/uCvR3kDetectedMonoblocks.h"
#include "server/controllers/r3300/uCvR3kGetMemory.h"
#include "server/controllers/r3300/uCvR3kImpedance.h"
#include "server/controllers/r3300/uCvR3kImpedanceLimitsTable.h"
#include "server/controllers/r3300/uCvR3kInputs.h"
#include "server/controllers/r3300/uCvR3kLANStats.h"
#include "server/controllers/r3300/uCvR3kMBStats.h"
#include "server/controllers/r3300/uCvR3kMaintenanceFlag.h"
#include "server/controllers/r3300/uCvR3kMonoblockConfig.h"
#include "server/controllers/r3300/uCvR3kMonoblockConfigEx.h"
#include "server/controllers/r3300/uCvR3kMonoblockLimitsTable.h"
#include "server/controllers/r3300/uCvR3kMonoblockMappings.h"
#include "server/controllers/r3300/uCvR3kNotificationConfig.h"
#include "server/controllers/r3300/uCvR3kSitename.h"
#include "server/controllers/r3300/uCvR3kStringState.h"
#include "server/controllers/r3300/uCvR3kStringStats.h"
#include "server/controllers/r3300/uCvR3kTempConfig.h"
#include "server/controllers/r3300/uCvR3kTime.h"
#include "server/controllers/r3300/uCvR3kVersionInfo.h"

#include <charconv>

namespace server {

namespace {

// Marks a limit or value that is not available. A float holds this number exactly, so comparing
// against it is reliable.
constexpr float NoValue = -1000000;
// The first-generation hardware is identified by the unit at this address.
constexpr std::uint8_t OwnAddress = 247;
// Limits the scans for configured strings to strings 1-16, the range that the string state
// registers cover.
constexpr int ConfiguredStrings = 16;
constexpr int LanAddresses = 16;
constexpr int InputsPerLanUnit = 4;
// Equals LanAddresses times InputsPerLanUnit; GetInputs relies on this when it computes a bit
// number from a unit and its input.
constexpr int DigitalInputs = 64;
// A state byte the controller reports for a memory it has not set up.
constexpr int NoMemoryState = 32;

// The controller's pooled connection and its Modbus address, held for one
// procedure: the connection goes back to the pool on every path, also when
// the address cannot be found.
class TBorrowed {
public:
    TBorrowed(const TServerServices &services, int r3300Id)
        : FLease(services.R3300Pool(), r3300Id), FAddress(TR3300Procedures::ModbusAddr(services, r3300Id))
    {
    }

    TCvModBConnection &Connection() const { return *FLease; }
    // For a result that has to keep the connection alive after the lease has ended, as in
    // GetDetectedModules.
    const std::shared_ptr<TCvModBConnection> &Shared() const { return FLease.Connection(); }
    std::uint8_t Address() const { return FAddress; }

private:
    // Must stay declared before FAddress. Members are built in this order, so when the address
    // lookup raises, the finished lease is destroyed and gives the connection back.
    TCvR3300ConnectionLease FLease;
    const std::uint8_t FAddress;
};

// A claim of a connection (Acquire) for one scope.
class TClaim {
public:
    // `connection` must outlive the claim.
    TClaim(TCvModBConnection &connection, std::string_view callerName) : FConnection(connection)
    {
        // If Acquire raises, the object was never built and its destructor does not run, so
        // Release is called only for a claim that was really obtained.
        FConnection.Acquire(callerName);
    }
    ~TClaim() { FConnection.Release(); }
    // A copy would release the same claim a second time.
    TClaim(const TClaim &) = delete;
    TClaim &operator=(const TClaim &) = delete;

private:
    TCvModBConnection &FConnection;
};

// A request run on a connection that the result keeps alive.
struct TDetectedModulesHolder {
    // The request is built on the member Connection, not on the parameter, which is empty once it
    // has been moved from.
    TDetectedModulesHolder(std::shared_ptr<TCvModBConnection> connection, std::uint8_t slave)
        : Connection(std::move(connection)), Request(*Connection, slave)
    {
    }
    // Declared first: the request refers to it.
    const std::shared_ptr<TCvModBConnection> Connection;
    TCvR3kDetectedMonoblocks Request;
};

// A device type text as a number; 0 for a text that is none.
int DeviceTypeNumber(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "3" gives 3, while "3a", " 3", an empty text and a number
    // too large for an int give 0. No device type handled here is 0, so callers simply skip such
    // an input.
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// An information-only load of the string's memory of the type.
void ReadMemoryInfo(TCvR3kGetMemory &request, TMemoryTypes memoryType, int channel, int trigId)
{
    // Sets every selector anew on each call, so one request object can be used for several
    // memories in turn. After the read, the caller finds the block in MemoryInfo and, for the
    // capacity memory, the trigger ids in ArchiveIds. Channel and trigger id are cut to 16 bits,
    // the width of a register.
    request.SetMemoryTypeAsEnum(memoryType);
    request.SetMeasurementType(R3300_MEMORY_INFO_ONLY);
    request.SetChannel(static_cast<std::uint16_t>(channel));
    request.SetTriggerId(static_cast<std::uint16_t>(trigId));
    request.SetGetData(false);
    request.SetGetInfo(true);
    request.Read();
}

void AddHeader(TDeviceInputDataHeaders &headers, int headerId, const TDeviceInput &deviceInput,
               const TRttiMemoryInfo &info, const std::string &mode)
{
    // Taken before the header is added, so an error in reading the timestamp leaves no unfinished
    // header in the list.
    const TDateTime start = info.GetTimestamp();
    TDeviceInputDataHeader &header = *headers.Add();
    TItemUpdate bracket(header, false);
    // Capacity memories use their trigger id as the key, while the charge memory uses 0.
    header.SetDeviceInputDataHeaderID(headerId);
    header.SetDeviceInputID(deviceInput.GetDeviceInputID());
    header.SetStartDate(start);
    header.SetMode(mode);
}

} // namespace

TR3300InputLimit &TMBLimitsTable::Entry(int entry)
{
    // Entries are numbered from 1 as in the controller's configuration, so entry 1 is Entries[0]
    // and 0 is refused.
    if (entry < 1 || entry > Count)
        throw ERangeError("Monoblock limit table entry " + std::to_string(entry) + " out of range");
    return Entries[static_cast<std::size_t>(entry - 1)];
}

const TR3300InputLimit &TMBLimitsTable::Entry(int entry) const
{
    // Reuses the range check of the other overload. The cast is harmless because that overload
    // only looks up the entry and changes nothing.
    return const_cast<TMBLimitsTable &>(*this).Entry(entry);
}

bool IsR3300TempConfigured(int slave, int location)
{
    // Slave addresses on the LAN run from 0 to 15, and location 0 means that no sensor is
    // assigned. Slave 3 with location 2 counts as configured; slave 16 or location 0 does not.
    return slave < 16 && location != 0;
}

bool IsR3300CurrentConfigured(int slave, int location)
{
    return slave < 16 && location != 0;
}

// Returns the first item with the id, or null when there is none. The item still belongs to the
// list, so the pointer must not be used after the list has gone.
const TIntegerItem *GetLimit(const TIntegerItems &items, int id)
{
    for (const TIntegerItem *item : items.Records())
        if (item->GetIntegerItemID() == id)
            return item;
    return nullptr;
}

// Turns a percentage from the impedance table into absolute limits around the monoblock's base
// value. With a base of 200 and a limit of 25 the spread is 50, which gives 150 to 250.
void CalcImpLimitValues(const TIntegerItems &limits, const TMBConfig &config, TR3300InputLimit &result)
{
    result = {NoValue, NoValue};
    const TIntegerItem *limit = GetLimit(limits, config.ZLimit);
    // Without a table entry, a base value or a percentage, both limits stay NoValue. A percentage
    // of 0 thus means no limit, not a band of zero width.
    if (!limit || config.Zbase <= NoValue || limit->GetValue() == 0)
        return;
    const float spread = config.Zbase * static_cast<float>(limit->GetValue()) / 100;
    result.High = config.Zbase + spread;
    result.Low = config.Zbase - spread;
}

// Addressing, identity, configuration and time.

std::uint8_t TR3300Procedures::ModbusAddr(const TServerServices &services, int r3300Id)
{
    const std::unique_ptr<TCvR3300> record = TCvR3300::Create();
    record->EndUpdate();
    // The address comes from the stored controller record, so no exchange with the controller is
    // needed here.
    if (!services.Controllers().FindByR3300ID(r3300Id, *record))
        throw ER3300Procedures("R3300 ID=" + std::to_string(r3300Id) +
                               ". Unable to retrieve ModbusAddress from TCvR3300Mgr.");
    const int address = record->GetModBusAddress();
    // Checked while still an int, because the cast below would wrap: 503 would become 247 and the
    // request would go to another unit.
    if (address < 0 || address > 255)
        throw ER3300Procedures("R3300 ID=" + std::to_string(r3300Id) + ". Invalid ModbusAddress " +
                               std::to_string(address) + ".");
    return static_cast<std::uint8_t>(address);
}

void TR3300Procedures::GetVersionInfo(const TServerServices &services, int r3300Id, std::vector<std::string> &lines)
{
    const TBorrowed link(services, r3300Id);
    TCvR3kVersionInfo request(link.Connection(), link.Address());
    request.Read();
    // The order is fixed as software, hardware, baud rate, and callers have to pick the lines by
    // position. The assignment replaces earlier contents, but only once the read has succeeded.
    lines = {request.GetSoftwareVersionString(), request.GetHardwareVersionString(),
             request.GetRS232BaudRateString()};
}

TMonitorType TR3300Procedures::GetMonitorType(const TServerServices &services, int r3300Id)
{
    const TBorrowed link(services, r3300Id);
    // Asks for the capability of the unit at OwnAddress, not at the controller's configured
    // address. Hardware that does not identify itself as an R3300 there is reported as mtR3301.
    return link.Connection().Capability(OwnAddress).IsR3300() ? mtR3300 : mtR3301;
}

int TR3300Procedures::BbusVersion(const TServerServices &services, int r3300Id)
{
    // One register answers both questions: a controller on bus protocol II is the one that can
    // measure impedance, so the version is derived from that and not read separately.
    return HasImpedanceMeasurements(services, r3300Id) ? 2 : 1;
}

bool TR3300Procedures::HasImpedanceMeasurements(const TServerServices &services, int r3300Id)
{
    const TBorrowed link(services, r3300Id);
    TCvR3kBBUSProtocol request(link.Connection(), link.Address());
    request.Read();
    return request.BBusII();
}

bool TR3300Procedures::GetMaintenanceFlag(const TServerServices &services, int r3300Id)
{
    // With the older bus protocol the flag is reported as set without being read. The check
    // borrows and returns its own connection before the one below is taken.
    if (BbusVersion(services, r3300Id) != 2)
        return true;
    const TBorrowed link(services, r3300Id);
    TCvR3kMaintenanceFlag request(link.Connection(), link.Address());
    request.Read();
    return request.MaintenanceFlag();
}

void TR3300Procedures::GetSitename(const TServerServices &services, int r3300Id, std::string &name)
{
    const TBorrowed link(services, r3300Id);
    GetSitename(link.Connection(), link.Address(), name);
}

void TR3300Procedures::GetSitename(TCvModBConnection &connection, std::uint8_t slave, std::string &name)
{
    // Cleared first, so a read that raises leaves an empty name and not that of another
    // controller.
    name.clear();
    TCvR3kSitename request(connection, slave);
    request.Read();
    name = request.Sitename();
}

bool TR3300Procedures::UpdateSitename(const TServerServices &services, int r3300Id, const std::string &name)
{
    try {
        const TBorrowed link(services, r3300Id);
        // The order matters: the flag is read before the rename, because writing the name and the
        // configuration may set it. Only then can the method tell its own change from one that was
        // already pending.
        TCvR3kConfigFlag flag(link.Connection(), link.Address());
        flag.Read();
        // A flag that was set beforehand is left alone, since it announces a change that somebody
        // else still has to pick up.
        const bool changedBefore = flag.HasConfigChanged();
        TCvR3kSitename sitename(link.Connection(), link.Address());
        sitename.SetSitename(name);
        sitename.Write();
        TCvR3kConfig config(link.Connection(), link.Address());
        config.Write();
        // The rename alone must not leave the flag set.
        if (!changedBefore)
            flag.Write();
        return true;
    } catch (const std::exception &e) {
        // Failure shows only in the log and in the result; the caller gets no exception.
        Log(std::string("UpdateSitenameOnR3300:") + e.what(), ltException);
        return false;
    }
}

void TR3300Procedures::SaveR3300Cfg(const TServerServices &services, int r3300Id)
{
    const TBorrowed link(services, r3300Id);
    // Declared after the lease so that it is destroyed first: the claim is released while the
    // connection is still on loan.
    const TClaim claim(link.Connection(), "74");
    TCvR3kConfig request(link.Connection(), link.Address());
    request.Write();
}

bool TR3300Procedures::CheckAllStringsAreFloat(const TServerServices &services, int r3300Id)
{
    const TBorrowed link(services, r3300Id);
    TCvR3kStringsMBModels models(link.Connection(), link.Address());
    models.Read();
    TCvR3kStringState states(link.Connection(), link.Address());
    states.Read();
    // Strings that are not configured are passed over, since their state codes say nothing. With
    // no configured string at all the answer is true.
    const std::array<bool, TCvR3kStringsMBModels::Strings> configured = models.GetStringsConfigured();
    for (int s = 1; s <= ConfiguredStrings; ++s)
        if (configured[static_cast<std::size_t>(s - 1)] && states.GetStringState(s) != STR_ST_FLOAT)
            return false;
    return true;
}

void TR3300Procedures::GetConfiguredStrings(const TServerServices &services, int r3300Id, TR3300MBStringList &strings)
{
    const TBorrowed link(services, r3300Id);
    GetConfiguredStrings(link.Connection(), strings, link.Address());
}

// Works on a connection the caller already holds. One read finds out which strings exist, and each
// configured string then costs one more: strings 1, 2 and 5 take four reads. Records are appended
// to the list, and those already added stay there when a later read raises.
void TR3300Procedures::GetConfiguredStrings(TCvModBConnection &connection, TR3300MBStringList &strings,
                                            std::uint8_t slave)
{
    TCvR3kStringsMBModels models(connection, slave);
    models.Read();
    const std::array<bool, TCvR3kStringsMBModels::Strings> configured = models.GetStringsConfigured();
    TCvR3kStringConfig request(connection, slave);
    for (int s = 1; s <= ConfiguredStrings; ++s) {
        if (!configured[static_cast<std::size_t>(s - 1)])
            continue;
        // The same request serves all strings, so the number must be selected before each read and
        // the data copied before the next pass.
        request.SetStringNumber(s);
        request.Read();
        const TStringConfig &config = request.Data();
        TR3300MBString &string = *strings.Add();
        TItemUpdate bracket(string, false);
        string.SetNumber(s);
        string.SetMBFirst(config.StartMB);
        string.SetMBLast(config.EndMB);
        string.SetTempLoc(config.TempLoc);
        string.SetTempR3300(config.TempR3300);
        string.SetCurrentLoc(config.CurrentLoc);
        string.SetCurrentR3300(config.CurrentR3300);
        string.SetCellType(config.CellType);
    }
}

TDateTime TR3300Procedures::GetTime(const TServerServices &services, int r3300Id)
{
    const TBorrowed link(services, r3300Id);
    TCvR3kTime request(link.Connection(), link.Address());
    request.Read();
    return request.Time();
}

void TR3300Procedures::SetTime(const TServerServices &services, int r3300Id, TDateTime time)
{
    const TBorrowed link(services, r3300Id);
    TCvR3kTime request(link.Connection(), link.Address());
    // The time is passed on as given; no time zone is converted here.
    request.SetTime(time);
    request.Write();
}

TNotificationCfg TR3300Procedures::GetNofiticationConfig(const TServerServices &services, int r3300Id)
{
    const TBorrowed link(services, r3300Id);
    TCvR3kNotificationConfig request(link.Connection(), link.Address());
    request.Read();
    // Both settings travel together. To change just one of them, read this pair first and hand it
    // back with the change, because SetNofiticationConfig writes both.
    return {request.Alarm(), request.Timed()};
}

void TR3300Procedures::SetNofiticationConfig(const TServerServices &services, int r3300Id,
                                             const TNotificationCfg &config)
{
    const TBorrowed link(services, r3300Id);
    TCvR3kNotificationConfig request(link.Connection(), link.Address());
    request.SetAlarm(config.Alarm);
    request.SetTimed(config.Timed);
    request.Write();
}

// Limits.

void TR3300Procedures::GetStringVoltageLimits(const TServerServices &services, int r3300Id, int stringNumber,
                                              TR3300StrVLimit &limits)
{
    // Low, High, FloatMin and MBVariation are reset before anything can raise, so after a failed
    // read they count as not available and not as the values of an earlier string.
    limits.Low = limits.High = limits.FloatMin = limits.MBVariation = NoValue;
    const TBorrowed link(services, r3300Id);
    TCvR3kStringConfig request(link.Connection(), link.Address());
    request.SetStringNumber(stringNumber);
    request.Read();
    const TStringConfig &config = request.Data();
    limits.Low = static_cast<float>(config.LowLimit);
    limits.High = static_cast<float>(config.HighLimit);
    limits.FloatMin = static_cast<float>(config.MinFloatV);
    limits.MBVariation = static_cast<float>(config.MBVarLim);
    limits.MBMinIdleV = static_cast<float>(config.MBMinIdleV);
}

void TR3300Procedures::GetStringCurrentLimits(const TServerServices &services, int r3300Id, int stringNumber,
                                              TR3300StrILimit &limits)
{
    limits = {NoValue, NoValue, NoValue, NoValue};
    const TBorrowed link(services, r3300Id);
    TStringConfig config;
    // The string's configuration names the unit and channel of its current sensor; the limits are
    // stored with that sensor, so this read has to come before the next one.
    GetStringConfig(services, link.Connection(), stringNumber, config, r3300Id);
    TCvR3kCurrentConfig request(link.Connection(), link.Address());
    request.SetR3300(config.CurrentR3300);
    request.SetChannel(config.CurrentLoc);
    request.Read();
    limits.Discharge = request.DischargeLim();
    limits.Charge = request.ChargeLim();
    limits.Float = request.FloatLim();
    limits.DischargeThreshold = request.DischargeThreshold();
}

void TR3300Procedures::GetStringTempLimits(const TServerServices &services, int r3300Id, int stringNumber,
                                           TR3300InputLimit &limits)
{
    limits = {NoValue, NoValue};
    const TBorrowed link(services, r3300Id);
    TStringConfig config;
    GetStringConfig(services, link.Connection(), stringNumber, config, r3300Id);
    TCvR3kTempConfig request(link.Connection(), link.Address());
    // Temperature limits also belong to the sensor, which is found by the unit and location in the
    // string's configuration.
    request.SetR3300(config.TempR3300);
    request.SetChannel(config.TempLoc);
    request.Read();
    limits.Low = static_cast<float>(request.LowLim());
    limits.High = static_cast<float>(request.HighLim());
}

// Reads on the caller's connection but looks the address up itself. The data is copied out, so it
// stays valid after the request has gone.
void TR3300Procedures::GetStringConfig(const TServerServices &services, TCvModBConnection &connection, int stringNumber,
                                       TStringConfig &config, int r3300Id)
{
    TCvR3kStringConfig request(connection, ModbusAddr(services, r3300Id));
    request.SetStringNumber(stringNumber);
    request.Read();
    config = request.Data();
}

void TR3300Procedures::GetSiteLimits(const TServerServices &services, int r3300Id, const TIntegerList &stringNumbers,
                                     TStringLimits &limits)
{
    // A single lease serves the whole list. Each string takes one read for its configuration and
    // one more for each sensor it has, so two strings with both sensors need six reads.
    const TBorrowed link(services, r3300Id);
    for (int i = 0; i < stringNumbers.Count(); ++i) {
        const int s = stringNumbers.Get(i);
        TStringLimit &limit = *limits.Add();
        TItemUpdate bracket(limit, false);
        // The string number doubles as the record's id, so the caller should not list a string
        // twice.
        limit.SetStringLimitID(s);
        limit.SetStringNumber(s);

        TCvR3kStringConfig stringConfig(link.Connection(), link.Address());
        stringConfig.SetStringNumber(s);
        stringConfig.Read();
        const TStringConfig &config = stringConfig.Data();

        // Location 0 means that the string has no current sensor. Its limits are then marked as
        // not available, and no channel is read.
        if (config.CurrentLoc != 0) {
            TCvR3kCurrentConfig current(link.Connection(), link.Address());
            current.SetR3300(config.CurrentR3300);
            current.SetChannel(config.CurrentLoc);
            current.Read();
            limit.SetCurrentMaxCharge(current.ChargeLim());
            limit.SetCurrentMaxFloat(current.FloatLim());
            limit.SetCurrentMinDischarge(current.DischargeLim());
        } else {
            limit.SetCurrentMaxCharge(NoValue);
            limit.SetCurrentMaxFloat(NoValue);
            limit.SetCurrentMinDischarge(NoValue);
        }

        // Same rule as for the current: a string without a temperature sensor gets NoValue for
        // both limits.
        if (config.TempLoc != 0) {
            TCvR3kTempConfig temperature(link.Connection(), link.Address());
            temperature.SetR3300(config.TempR3300);
            temperature.SetChannel(config.TempLoc);
            temperature.Read();
            limit.SetTempMax(temperature.HighLim());
            limit.SetTempMin(temperature.LowLim());
        } else {
            limit.SetTempMax(NoValue);
            limit.SetTempMin(NoValue);
        }

        // No idle limits for the string are taken from its configuration, so they are marked as
        // not available.
        limit.SetVoltageMaxIdle(NoValue);
        limit.SetVoltageMinIdle(NoValue);
        // The controller keeps one high limit for all modes and one low limit for charge and
        // discharge; only float has a minimum of its own. The single values are therefore spread
        // over several fields of the record.
        limit.SetVoltageMaxCharge(config.HighLimit);
        limit.SetVoltageMaxDischarge(config.HighLimit);
        limit.SetVoltageMaxFloat(config.HighLimit);
        limit.SetVoltageMinCharge(config.LowLimit);
        limit.SetVoltageMinDischarge(config.LowLimit);
        limit.SetVoltageMinFloat(config.MinFloatV);
        limit.SetMBVoltageVar(config.MBVarLim);
        limit.SetMBPostTempVariation(config.PostTempVarLim);
        limit.SetMBMinIdleV(config.MBMinIdleV);
    }
}

// Fetches all entries in one read. The caller can pass the filled table to GetMonoblockLimits for
// many monoblocks, which spares a table read for each.
void TR3300Procedures::GetMBLimitsTable(const TServerServices &services, int r3300Id, TMBLimitsTable &table)
{
    const TBorrowed link(services, r3300Id);
    TCvR3kMonoblockLimitsTable request(link.Connection(), link.Address());
    request.Read();
    for (int e = 1; e <= TMBLimitsTable::Count; ++e)
        table.Entry(e) = {static_cast<float>(request.GetMinLimit(e)), static_cast<float>(request.GetMaxLimit(e))};
}

void TR3300Procedures::GetMonoblockLimits(const TServerServices &services, int r3300Id, int mbNumber, int mode,
                                          const TMBLimitsTable &table, TR3300InputLimit &limit)
{
    limit = {NoValue, NoValue};
    const TBorrowed link(services, r3300Id);
    TCvR3kMonoblockConfig request(link.Connection(), link.Address());
    request.SetMonoblockNumber(static_cast<std::uint16_t>(mbNumber));
    request.Read();
    // Mode has its own numbering: 0 and 1 select the charge and discharge entry, 2 the float
    // entry, and other values leave the index at 0. It must not be confused with TStringStates,
    // where float is 1.
    int index = 0;
    if (mode == 0 || mode == 1)
        index = request.Config().wChgDisLim();
    else if (mode == 2)
        index = request.Config().wFltLim();
    // An index the table lacks leaves the limits unset, as index 0 does.
    if (index >= 1 && index <= TMBLimitsTable::Count)
        limit = table.Entry(index);
}

void TR3300Procedures::GetMBConfigurationEx(const TServerServices &services, int r3300Id, int mbNumber,
                                            TMBConfig &config)
{
    const TBorrowed link(services, r3300Id);
    TCvR3kMBConfigEx request(link.Connection(), link.Address());
    request.SetMBNum(mbNumber);
    request.Read();
    // Brings together what limit calculations need: ZLimit is the id that GetLimit looks up and
    // Zbase the value it applies to, while the two voltage indexes refer to entries of the
    // monoblock limits table.
    config.Num = mbNumber;
    config.ZLimit = request.ZLimit();
    config.Zbase = request.ZBase();
    config.Zavg = request.Zavg();
    config.PostTempMax = request.PostTempMax();
    config.PostTempMin = request.PostTempMin();
    config.VoltageChgDchgIndex = request.VChgDisLim();
    config.VoltageFloatIndex = request.VFloatLim();
}

void TR3300Procedures::GetImpedanceTableLimits(const TServerServices &services, int r3300Id, TIntegerItems &items)
{
    const TBorrowed link(services, r3300Id);
    TCvR3kImpedanceLimitsTable request(link.Connection(), link.Address());
    request.Read();
    for (int e = 0; e <= request.GetCount(); ++e) {
        const TImpedanceLimit &entry = request.GetLimit(e);
        TIntegerItem &item = *items.Add();
        TItemUpdate bracket(item, false);
        // The id is the one stored in the entry, not the loop position, because a monoblock's
        // ZLimit is matched against it.
        item.SetIntegerItemID(entry.LimitID);
        item.SetValue(entry.Limit);
    }
}

// Strings, monoblocks and real-time values.

int TR3300Procedures::GetStringModeEnum(const TServerServices &services, int r3300Id, int stringNumber)
{
    const TBorrowed link(services, r3300Id);
    TCvR3kStringState request(link.Connection(), link.Address());
    request.Read();
    // The mask drops the top bit of the state byte and leaves the plain code, so 0x83 is returned
    // as 3, discharge.
    return request.GetStringState(stringNumber) & 0x7F;
}

void TR3300Procedures::GetStringMode(const TServerServices &services, int r3300Id, int stringNumber, std::string &text)
{
    text.clear();
    const TBorrowed link(services, r3300Id);
    TCvR3kStringState request(link.Connection(), link.Address());
    request.Read();
    text = request.GetStringStateAsString(stringNumber);
}

void TR3300Procedures::GetStringRTData(const TServerServices &services, int r3300Id, const TIntegerList &stringNumbers,
                                       TStringRTDatas &rtDatas)
{
    const TBorrowed link(services, r3300Id);
    TCvR3kStringState states(link.Connection(), link.Address());
    // The states of all strings come in one reply and are read once, while the statistics need a
    // read per string: three strings take four reads.
    states.Read();
    TCvR3kStringStats stats(link.Connection(), link.Address());
    for (int i = 0; i < stringNumbers.Count(); ++i) {
        const int s = stringNumbers.Get(i);
        const std::string mode = states.GetStringStateAsString(s);
        stats.SetStringNum(s);
        // Read before the record is added, so a failing string leaves no empty record. The
        // exception ends the whole call, and the strings before it remain in the list.
        stats.Read();
        TStringRTData &rtData = *rtDatas.Add();
        TItemUpdate bracket(rtData, false);
        rtData.SetR3300ID(r3300Id);
        rtData.SetMode(mode);
        rtData.SetStringNum(s);
        FillStringRTData(stats, rtData);
    }
}

// Saves the read of the states for callers that don't need the mode, which stays an empty text in
// these records.
void TR3300Procedures::GetStringRTDataWithoutStates(const TServerServices &services, int r3300Id,
                                                    const TIntegerList &stringNumbers, TStringRTDatas &rtDatas)
{
    const TBorrowed link(services, r3300Id);
    TCvR3kStringStats stats(link.Connection(), link.Address());
    for (int i = 0; i < stringNumbers.Count(); ++i) {
        const int s = stringNumbers.Get(i);
        stats.SetStringNum(s);
        stats.Read();
        TStringRTData &rtData = *rtDatas.Add();
        TItemUpdate bracket(rtData, false);
        rtData.SetR3300ID(r3300Id);
        rtData.SetMode("");
        rtData.SetStringNum(s);
        FillStringRTData(stats, rtData);
    }
}

// Updates an existing record. Its string number is the input and must be set by the caller, and
// its mode is left as it was.
void TR3300Procedures::GetStringRTData(const TServerServices &services, int r3300Id, TStringRTData &rtData)
{
    const TBorrowed link(services, r3300Id);
    TCvR3kStringStats stats(link.Connection(), link.Address());
    stats.SetStringNum(rtData.GetStringNum());
    stats.Read();
    // Opened only after the read has succeeded, so an error leaves the record untouched.
    TItemUpdate bracket(rtData);
    FillStringRTData(stats, rtData);
    rtData.SetR3300ID(r3300Id);
}

// Copies measurements only. The string number, controller id and mode are not part of it and
// remain the caller's task; the statistics must already have been read for the right string.
void TR3300Procedures::FillStringRTData(const TCvR3kStringStats &stats, TStringRTData &rtData)
{
    rtData.SetVoltage(stats.GetStringVolt());
    rtData.SetCurrent(stats.GetStringCurrent());
    rtData.SetTemperature(stats.GetStringTemp());
    rtData.SetPostTemperaturePresent(stats.GetPostTempPresent());
    rtData.SetMinMBIndex(stats.GetLowestMb());
    rtData.SetMinMBVoltage(stats.GetLowestMbVolt());
    rtData.SetMaxMBIndex(stats.GetHighestMb());
    rtData.SetMaxMBVoltage(stats.GetHighestMbVolt());
    rtData.SetMBVariation(stats.GetMBVariation());
    rtData.SetMinMBImpedance(stats.GetLowestMBZ());
    rtData.SetMinImpedance(stats.GetLowestZ());
    rtData.SetMaxMBImpedance(stats.GetHighestMBZ());
    rtData.SetMaxImpedance(stats.GetHighestZ());
    rtData.SetMinMBTemperature(stats.GetLowestMBT());
    rtData.SetMinTemperature(stats.GetLowestT());
    rtData.SetMaxMBTemperature(stats.GetHighestMBT());
    rtData.SetMaxTemperature(stats.GetHighestT());
    rtData.SetMBsOnLine(stats.GetTotalMBs());
    rtData.SetMBsMapped(stats.GetMappedMbs());
}

void TR3300Procedures::GetRealTimeDataPointsForStrings(const TServerServices &services, int r3300Id,
                                                       const TIntegerList &stringNumbers,
                                                       const TDeviceInputs &deviceInputs, TDataPoints &dataPoints)
{
    // The strings are read once into a local list, and each device input then looks for its string
    // there. An input whose string was not asked for produces no point.
    TStringRTDatas rtDatas;
    GetStringRTData(services, r3300Id, stringNumbers, rtDatas);
    for (const TDeviceInput *input : deviceInputs.Records()) {
        const int type = DeviceTypeNumber(input->GetDeviceType());
        for (const TStringRTData *rtData : rtDatas.Records()) {
            if (rtData->GetStringNum() != input->GetMBStringNum())
                continue;
            double value = 0;
            if (type == 3)
                value = rtData->GetVoltage();
            else if (type == 4)
                value = rtData->GetCurrent();
            else if (type == 2 && input->GetMBNum() == 0)
                value = rtData->GetTemperature();
            else
                continue;
            TDataPoint &point = *dataPoints.Add();
            TItemUpdate bracket(point, false);
            point.SetMeasurementType(type);
            // The time is the server's clock when the point is built, not a time reported by the
            // controller.
            point.SetTimestamp(Now());
            point.SetR3300ID(r3300Id);
            point.SetStringNumber(input->GetMBStringNum());
            point.SetMonoblockNumber(input->GetMBNum());
            point.SetDeviceInputId(input->GetDeviceInputID());
            // The mode was stored as text, so it is converted back to its code here, without the
            // top bit.
            point.SetStringState(static_cast<int>(StringStateToStringEnum(rtData->GetMode())) & 0x7F);
            point.SetValue(value);
            point.SetRawValue(0);
            point.SetIsProcessing(false);
            point.SetIsProcessingNext(false);
        }
    }
}

// The controller delivers monoblocks in blocks of ten, starting at the one requested: firstMB 11
// gives records 11 to 20. A record is added for each place in the block, so the caller has to
// ignore those beyond the last monoblock.
void TR3300Procedures::GetMBRTData(const TServerServices &services, int r3300Id, int firstMB,
                                   TMonoblockRTDatas &mbRtDatas)
{
    const TBorrowed link(services, r3300Id);
    TCvR3kMBStats request(link.Connection(), link.Address());
    request.SetMBNum(firstMB);
    request.Read();
    for (int j = 0; j < TCvR3kMBStats::BlockSize; ++j) {
        const TMBStat &stat = request.Stats()[static_cast<std::size_t>(j)];
        TMonoblockRTData &rtData = *mbRtDatas.Add();
        TItemUpdate bracket(rtData, false);
        rtData.SetVoltage(stat.Voltage);
        rtData.SetVac(stat.Vac);
        rtData.SetRawValue(stat.VdcRawCount);
        rtData.SetRef(stat.VdcRefCount);
        rtData.SetLowLimit(stat.VLimLo);
        rtData.SetHighLimit(stat.VLimHi);
        rtData.SetStatus(stat.Status);
        // The reply does not number its places, so the monoblock number follows from the position
        // within the block.
        rtData.SetMBIndex(firstMB + j);
        rtData.SetImp(stat.ZRaw);
        rtData.SetImpComp(stat.Zcomp);
        rtData.SetModuleStatus(stat.ModuleStatus);
        rtData.SetMonoblockRTDataID(firstMB + j);
        rtData.SetPostTemp(stat.PostTemp);
        // The limits of the post temperature are not taken from this reply and are marked as not
        // available.
        rtData.SetPostTempHighLimit(NoValue);
        rtData.SetPostTempLowLimit(NoValue);
    }
}

void TR3300Procedures::GetMBRealTimeRegister(const TServerServices &services, int r3300Id, int statType,
                                             std::uint8_t slave, const TIntegerList &registerIndexes,
                                             std::array<std::uint16_t, TCvR3kMBRealTime::RegisterCount> &registers,
                                             bool optimizedRead)
{
    const TBorrowed link(services, r3300Id);
    TCvR3kMBRealTime request(link.Connection(), link.Address(), optimizedRead);
    request.SetRegisterIndexes(registerIndexes);
    request.SetStatType(statType);
    // Slave 0 stands for the controller itself and is replaced by its own unit address, 247.
    request.SetSlaveAddress(slave == 0 ? OwnAddress : slave);
    request.Read();
    registers = request.StatArray();
}

std::shared_ptr<const TCvR3kDetectedMonoblocks> TR3300Procedures::GetDetectedModules(const TServerServices &services,
                                                                                     int r3300Id, std::uint8_t slave,
                                                                                     int stringNumber, int startMB,
                                                                                     int endMB)
{
    const TBorrowed link(services, r3300Id);
    // The result outlives this method's lease. The holder therefore shares ownership of the
    // connection, to which the request keeps a reference.
    auto holder = std::make_shared<TDetectedModulesHolder>(link.Shared(), slave);
    TCvR3kDetectedMonoblocks &request = holder->Request;
    request.SetStringNumber(stringNumber);
    request.SetStartMB(startMB);
    request.SetEndMB(endMB);
    request.SetR3300(r3300Id);
    try {
        request.Read();
    } catch (const std::exception &e) {
        // A failed read is logged and the request is still returned. The pointer is never null,
        // but the caller can't conclude from it that the modules were read.
        Log(r3300Id, std::string("GetDetectedModules: ") + e.what(), ltError);
    }
    // The returned pointer refers to the request but owns the whole holder, so the connection
    // lives until the last copy of the pointer is gone.
    return {holder, &request};
}

void TR3300Procedures::GetModuleMappingInfoes(const TServerServices &services, int r3300Id, std::uint8_t slave,
                                              int stringNumber, int startMB, int endMB, TModuleMappingInfoes &infoes)
{
    const TBorrowed link(services, r3300Id);
    // Here the request can stay local, because its results are copied into records before the
    // lease ends.
    TCvR3kDetectedMonoblocks request(link.Connection(), slave);
    request.SetStringNumber(stringNumber);
    request.SetStartMB(startMB);
    request.SetEndMB(endMB);
    request.SetR3300(r3300Id);
    try {
        request.Read();
        // Both ends are included: 5 to 8 gives four records, with the monoblock number as id. The
        // loop runs only after a successful read, so a communication error adds nothing and is
        // visible only in the log.
        for (int n = startMB; n <= endMB; ++n) {
            TModuleMappingInfo &info = *infoes.Add();
            TItemUpdate bracket(info, false);
            info.SetModuleMappingInfoID(n);
            info.SetMonitor(request.GetR3300(n));
            info.SetPort(request.GetPortNumber(n));
            info.SetPosition(request.GetModuleIndex(n));
            info.SetChannel(request.GetLocalChannel(n));
        }
    } catch (const std::exception &e) {
        Log(r3300Id, std::string("GetModuleMappingInfoes: ") + e.what(), ltError);
    }
}

// Alarms.

void TR3300Procedures::GetAlarmStatusIds(const TServerServices &services, int r3300Id, TIntegerList &list)
{
    const TBorrowed link(services, r3300Id);
    GetAlarmStatusIds(services, link.Connection(), r3300Id, list);
}

void TR3300Procedures::GetAlarmStatusIds(const TServerServices &services, TCvModBConnection &connection, int r3300Id,
                                         TIntegerList &list)
{
    // Keeps the connection claimed for this exchange and releases it on return or on an error.
    const TClaim claim(connection, "79");
    TCvR3kAlarmStatus request(connection, ModbusAddr(services, r3300Id));
    request.Read();
    const std::string &letters = request.Alarms();
    // A letter's position gives the alarm index, counted from 1: "IAIA" adds 2 and 4. Inactive
    // alarms are left out, and earlier contents of the list are kept.
    for (std::size_t i = 0; i < letters.size(); ++i)
        if (letters[i] == 'A')
            list.Add(static_cast<int>(i) + 1);
}

bool TR3300Procedures::GetAlarmDetailsById(const TServerServices &services, int r3300Id, int index,
                                           TMonitorAlarmDetail &detail)
{
    const TBorrowed link(services, r3300Id);
    return GetAlarmDetailsById(services, link.Connection(), r3300Id, index, detail);
}

bool TR3300Procedures::GetAlarmDetailsById(const TServerServices &services, TCvModBConnection &connection, int r3300Id,
                                           int index, TMonitorAlarmDetail &detail)
{
    // Looked up once for both requests: the first fetches the alarm's details, the second its
    // status letter, which the details do not supply.
    const std::uint8_t address = ModbusAddr(services, r3300Id);
    TCvR3kAlarmDetail request(connection, address);
    request.SetAlarmIndex(index);
    request.Read();
    TCvR3kAlarmStatus status(connection, address);
    status.Read();
    // The index counts from 1, so alarm 3 has its letter at position 2.
    const std::string letter = status.Alarms().substr(static_cast<std::size_t>(index - 1), 1);

    TItemUpdate bracket(detail);
    // Without a stored alarm only the time is cleared and the identity and letter are set. Fields
    // such as the limits and locations keep their old contents, so the caller must heed the result
    // before using them.
    if (!request.HasAlarm()) {
        detail.SetdtDateTime(TDateTime());
        detail.SetR3300ID(r3300Id);
        detail.SetAlarmIndex(index);
        detail.SetAlarmStatus(letter);
        return false;
    }
    const TR3kAlarmPacket &packet = request.Packet();
    detail.SetAlarmIndex(packet.FAlarmIndex);
    detail.SetCategory(packet.FCategory);
    detail.SetR3300ID(r3300Id);
    detail.SetChainNum(packet.FChainNum);
    detail.SetLocation(packet.FLocation);
    detail.SetdtDateTime(packet.FdtDateTime);
    detail.SetMBNum2(packet.FMBNum2);
    detail.SetMBNum1(packet.FMBNum1);
    detail.SetMaxLimit(packet.FMaxLimit);
    detail.SetMinLimit(packet.FMinLimit);
    detail.SetAlarmStatus(letter);
    detail.SetMonitorType(1);
    // R3300ID above is the server's id of the controller, while this is the unit number the
    // controller gave in the packet.
    detail.SetUnitNumber(packet.FR3300ID);
    return true;
}

void TR3300Procedures::ClearAlarmByIndex(const TServerServices &services, int r3300Id, int index)
{
    // Checked before borrowing, so for a controller that is switched off no connection is taken
    // and the call ends without an error.
    if (!services.R3300Pool().ConnectionEnabled(r3300Id))
        return;
    const TBorrowed link(services, r3300Id);
    ClearAlarmByIndex(services, link.Connection(), r3300Id, index);
}

void TR3300Procedures::ClearAlarmByIndex(const TServerServices &services, TCvModBConnection &connection, int r3300Id,
                                         int index)
{
    // Repeated because this overload can also be called directly with a connection.
    if (!services.R3300Pool().ConnectionEnabled(r3300Id))
        return;
    const TClaim claim(connection, "75");
    // In a write, 'A' marks an alarm to be cleared and 'I' one to be left alone. For index 3 the
    // text starts "IIAI", and the other alarms keep their state.
    std::string letters(TCvR3kAlarmStatus::MaxAlarms, 'I');
    if (index >= 1 && index <= TCvR3kAlarmStatus::MaxAlarms)
        letters[static_cast<std::size_t>(index - 1)] = 'A';
    // Indexes above 32 belong to the digital inputs, so index 33 is logged as input 1; the lower
    // ones are named by their system alarm text.
    if (index > 32)
        Log(r3300Id, "Clear Alarm Input " + std::to_string(index - 32), ltDebug);
    else
        Log(r3300Id, "Clear Alarm " + std::string(R3300SystemAlarmText(index)), ltDebug);
    TCvR3kAlarmStatus request(connection, ModbusAddr(services, r3300Id));
    request.SetAlarms(std::move(letters));
    request.Write();
}

// Digital inputs and the LAN.

void TR3300Procedures::GetOnlineMonitors(const TServerServices &services, int r3300Id, TIntegerList &list)
{
    const TBorrowed link(services, r3300Id);
    TCvR3kLANStats request(link.Connection(), link.Address());
    request.Read();
    request.GetResponding(list);
}

// Combines three sources: the state bits, the alarm bits and the list of units that respond on the
// LAN. Both sets of bits cover all 64 inputs, and the list decides for which of them records are
// made.
void TR3300Procedures::GetInputs(const TServerServices &services, int r3300Id, TInputStates &states)
{
    const TBorrowed link(services, r3300Id);
    std::array<bool, DigitalInputs> inputStates{};
    std::array<bool, DigitalInputs> alarmStates{};
    TCvR3kInputs request(link.Connection(), link.Address());
    request.SetDataToRead(idState);
    request.Read();
    const std::vector<bool> readStates = request.InputStates();
    // The controller may deliver fewer or more than 64 bits. Missing ones stay false, and surplus
    // ones are ignored.
    for (std::size_t p = 0; p < readStates.size() && p < inputStates.size(); ++p)
        inputStates[p] = readStates[p];
    // The same request object is switched to the alarm bits. The states were copied out before
    // this second read.
    request.SetDataToRead(idAlarmState);
    request.Read();
    const std::vector<bool> readAlarms = request.AlarmStates();
    for (std::size_t p = 0; p < readAlarms.size() && p < alarmStates.size(); ++p)
        alarmStates[p] = readAlarms[p];

    // Only an R3301 has inputs to report on its LAN units. For first-generation hardware the count
    // is 0, so the loop below adds no records.
    const int perUnit = GetMonitorType(services, r3300Id) == mtR3301 ? InputsPerLanUnit : 0;
    TIntegerList online;
    GetOnlineMonitors(services, r3300Id, online);
    int key = 0;
    for (int i = 0; i < online.Count(); ++i) {
        const int s = online.Get(i);
        // Keeps the bit number within the arrays: unit 15 with input 3 gives 63, the last one.
        if (s < 0 || s >= LanAddresses)
            continue;
        for (int k = 0; k < perUnit; ++k) {
            // The bits are laid out by LAN address whether or not a unit responds, but the keys
            // are numbered without gaps. With units 0 and 3 online, bits 0-3 and 12-15 get the
            // keys 1 to 8.
            const auto bit = static_cast<std::size_t>(InputsPerLanUnit * s + k);
            TInputState &state = *states.Add();
            TItemUpdate bracket(state, false);
            state.SetInputStateID(++key);
            state.SetMonitorIndex(s);
            state.SetInputState(inputStates[bit]);
            state.SetAlarmState(alarmStates[bit]);
        }
    }
}

void TR3300Procedures::GetInputConfiguration(const TServerServices &services, int r3300Id, int input,
                                             TInputConfigurations &configurations)
{
    std::string description;
    // Read before the record is added, so a failure leaves the list unchanged.
    ReadInputDescription(services, r3300Id, input, description);
    TInputConfiguration &configuration = *configurations.Add();
    TItemUpdate bracket(configuration, false);
    // The register map counts inputs from 0 and the records count them from 1: input 5 becomes
    // number 6.
    configuration.SetInputConfigurationID(input + 1);
    configuration.SetInputIndex(input + 1);
    configuration.SetDescription(description);
}

void TR3300Procedures::ReadInputDescription(const TServerServices &services, int r3300Id, int input, std::string &text)
{
    const TBorrowed link(services, r3300Id);
    TCvR3kInputs request(link.Connection(), link.Address());
    request.SetDataToRead(idDescription);
    request.SetInput(input);
    request.Read();
    text = request.Description();
}

// Memories.

TMemoryTypes TR3300Procedures::ConvertMemDownLoadType(int downloadType)
{
    // The server's download types are numbered differently from TMemoryTypes, so a cast would pick
    // the wrong memory: download type 1 is the capacity memory, which has the value 2 there. An
    // unlisted type raises, so no other memory is read or deleted in its place.
    switch (downloadType) {
    case 0:
        return MT_Recharge;
    case 1:
        return MT_Capacity;
    case 2:
        return MT_LongTermMin;
    case 3:
        return MT_LongtermImp;
    default:
        throw ER3300Procedures("MemoryDownload type not supported.");
    }
}

std::unique_ptr<TRttiMemoryInfo> TR3300Procedures::GetInternalMemoryInfo(const TServerServices &services, int r3300Id,
                                                                         int channel, TMemoryTypes memoryType,
                                                                         int trigId)
{
    const TBorrowed link(services, r3300Id);
    TCvR3kGetMemory request(link.Connection(), link.Address());
    try {
        ReadMemoryInfo(request, memoryType, channel, trigId);
    } catch (const ECvR3kGetMemory &e) {
        // Errors worth another attempt are passed on unchanged, so the caller can repeat the call.
        // Final ones are logged and turn into a null result, which means that the memory has no
        // information to give.
        if (e.Retry())
            throw;
        Log(r3300Id, "String " + std::to_string(channel) + ". " + e.what(), ltError);
        return nullptr;
    }
    // A copy, because the request and its data end with this method.
    return std::make_unique<TRttiMemoryInfo>(request.MemoryInfo());
}

void TR3300Procedures::GetMemoryState(const TServerServices &services, int r3300Id, int channel, int downloadType,
                                      int trigId, TMemoryInfo &info)
{
    // Set before the type is converted or the controller asked, so the state reads as invalid
    // however the call fails.
    info.State = msInvalid;
    const TMemoryTypes memoryType = ConvertMemDownLoadType(downloadType);
    const std::unique_ptr<TRttiMemoryInfo> block =
        GetInternalMemoryInfo(services, r3300Id, channel, memoryType, trigId);
    // For a missing block or a memory that was never set up, only the state is written. The other
    // fields keep what the caller had in them.
    if (!block || static_cast<int>(block->GetState()) == NoMemoryState)
        return;
    info.Position = block->wPosition();
    info.Trigid = trigId;
    info.StartDateTime = block->GetTimestamp();
    // Reduces the controller's states to those the server tells apart. Triggering already counts
    // as logging, and the four paused states become one, so state 4, logging but paused, is
    // reported as msPaused.
    switch (block->GetState()) {
    case MS_Armed:
        info.State = msArmed;
        break;
    case MS_Triggered_Logging:
    case MS_Triggering:
        info.State = msLogging;
        break;
    case MS_Triggered_Full:
        info.State = msComplete;
        break;
    case MS_Armed_Paused:
    case MS_Triggered_Logging_Paused:
    case MS_Triggered_Full_paused:
    case MS_Triggering_Paused:
        info.State = msPaused;
        break;
    case MS_Delete_Pending:
        info.State = msDeletePending;
        break;
    case MS_ConfigError:
        info.State = msConfigError;
        break;
    // Catches MS_Invalid as well as any byte outside the enumeration.
    default:
        info.State = msInvalid;
        break;
    }
}

void TR3300Procedures::GetCapacityMemoryTrigIDs(const TServerServices &services, int r3300Id, int channel,
                                                TIntegerList &list, bool zeroLast)
{
    const TBorrowed link(services, r3300Id);
    TCvR3kGetMemory request(link.Connection(), link.Address());
    // Has to be set before the read, which builds the list of ids. Trigger id 0 is used because no
    // particular archived memory is wanted, only the list that comes with the information.
    request.SetZeroLast(zeroLast);
    ReadMemoryInfo(request, MT_Capacity, channel, 0);
    for (const std::uint16_t id : request.ArchiveIds().Items())
        list.Add(id);
}

void TR3300Procedures::GetCapacityMemoryHeaders(const TServerServices &services, const TDeviceInput &deviceInput,
                                                TDeviceInputDataHeaders &headers)
{
    const int channel = GetStringIndexFromConnString(deviceInput.GetConnectionString());
    const int r3300Id = deviceInput.GetR3300ID();
    const TBorrowed link(services, r3300Id);
    TCvR3kGetMemory request(link.Connection(), link.Address());
    ReadMemoryInfo(request, MT_Capacity, channel, 0);
    // Each read refreshes the request's list from the controller, which may
    // change it meanwhile or clear it: walk the ids as first read, and key
    // each header by the id whose memory was read.
    const std::vector<std::uint16_t> ids = request.ArchiveIds().Items();
    for (const std::uint16_t id : ids) {
        // The try block sits inside the loop, so a memory with an unknown state is logged and the
        // remaining ids are still handled. Exceptions of other types end the walk.
        try {
            ReadMemoryInfo(request, MT_Capacity, channel, id);
            // Kind 2 selects the letters for capacity memories. "Z" means that there is nothing to
            // show, and no header is made.
            const std::string mode = MemoryStateToHeaderMode(request.MemoryInfo(), 2);
            if (mode != "Z")
                AddHeader(headers, id, deviceInput, request.MemoryInfo(), mode);
        } catch (const ER3300Procedures &e) {
            Log(r3300Id, e.what(), ltError);
        }
    }
}

void TR3300Procedures::GetChargeMemoryHeader(const TServerServices &services, const TDeviceInput &deviceInput,
                                             TDeviceInputDataHeaders &headers)
{
    const int channel = GetStringIndexFromConnString(deviceInput.GetConnectionString());
    const int r3300Id = deviceInput.GetR3300ID();
    const TBorrowed link(services, r3300Id);
    TCvR3kGetMemory request(link.Connection(), link.Address());
    // Outside the try block on purpose: a failed read reaches the caller, while an unknown memory
    // state found below is merely logged.
    ReadMemoryInfo(request, MT_Recharge, channel, 0);
    try {
        const std::string mode = MemoryStateToHeaderMode(request.MemoryInfo(), 1);
        // The request goes out with trigger id 0 and there is a single charge memory to describe,
        // so its header gets the id 0.
        if (mode != "Z")
            AddHeader(headers, 0, deviceInput, request.MemoryInfo(), mode);
    } catch (const ER3300Procedures &e) {
        Log(r3300Id, e.what(), ltError);
    }
}

std::string TR3300Procedures::MemoryStateToHeaderMode(const TRttiMemoryInfo &info, int kind)
{
    // The top bit is not part of the state: 0x82 is treated as 2, a full memory, and gives "B" for
    // kind 1 and "F" for kind 2.
    const int s = static_cast<int>(info.GetState()) & 0x7F;
    // MS_ConfigError (10) and the code of a memory that is not set up (32) also end here, so
    // callers must expect the exception.
    if (s > 9)
        throw ER3300Procedures("Unknown monitor memory state. Value=" + std::to_string(s));
    // A memory that is just triggering is treated like one that logs: "A" for the charge memory,
    // "E" for the capacity memory.
    if (s == MS_Triggered_Logging || s == MS_Triggering)
        return kind == 1 ? "A" : kind == 2 ? "E" : "Z";
    if (s == MS_Triggered_Full)
        return kind == 1 ? "B" : kind == 2 ? "F" : "Z";
    return "Z";
}

// Returns false both when the memory must not be deleted yet and when an exchange fails; only the
// latter is logged. Charge and capacity memories are checked first, while the long-term memories
// are deleted without looking at their state.
bool TR3300Procedures::DeleteMemory(const TServerServices &services, int r3300Id, int downloadType, int stringIndex,
                                    int trigId)
{
    try {
        const TBorrowed link(services, r3300Id);
        switch (downloadType) {
        case 0: {
            TMemoryInfo info;
            GetMemoryState(services, r3300Id, stringIndex, 0, 0, info);
            // A charge memory that is still armed or logging is kept, because deleting it would
            // lose the running record.
            if (info.State != msComplete)
                return false;
            DeleteSingleMemory(services, link.Connection(), MT_Recharge, stringIndex, 0, r3300Id);
            break;
        }
        case 1: {
            TCvR3kGetMemory request(link.Connection(), link.Address());
            ReadMemoryInfo(request, MT_Capacity, stringIndex, 0);
            // Copied before any further request, since the list is needed again after the state
            // has been checked.
            const std::vector<std::uint16_t> ids = request.ArchiveIds().Items();
            TMemoryInfo info;
            GetMemoryState(services, r3300Id, stringIndex, 1, trigId, info);
            // An unfinished memory can be deleted only when at least two are archived. With ids 7
            // and 9 the request goes ahead in any state; with 9 alone it must be complete.
            if (info.State != msComplete && ids.size() < 2)
                return false;
            // The test protects back(), which is undefined on an empty list. If the wanted id is
            // the last in the list, 0 is sent in its place: with ids 7 and 9, deleting 9 sends 0
            // and deleting 7 sends 7.
            if (!ids.empty())
                DeleteSingleMemory(services, link.Connection(), MT_Capacity, stringIndex,
                                   ids.back() == trigId ? 0 : trigId, r3300Id);
            break;
        }
        case 2:
            // The minimum type stands for the long-term group here; in the memory parameter table
            // minimum, maximum and average share one reset address.
            DeleteSingleMemory(services, link.Connection(), MT_LongTermMin, stringIndex, 0, r3300Id);
            break;
        case 3:
            DeleteSingleMemory(services, link.Connection(), MT_LongtermImp, stringIndex, 0, r3300Id);
            break;
        default:
            break;
        }
        return true;
    } catch (const std::exception &e) {
        Log(r3300Id, std::string("DeleteMemory: ") + e.what(), ltError);
        return false;
    }
}

// Sends the command without checking the memory's state, so a caller has to decide beforehand
// whether deleting is allowed.
void TR3300Procedures::DeleteSingleMemory(const TServerServices &services, TCvModBConnection &connection,
                                          TMemoryTypes memoryType, int stringIndex, int trigId, int r3300Id)
{
    TCvR3kDeleteMemory request(connection, ModbusAddr(services, r3300Id));
    request.SetMemoryTypes(memoryType);
    request.SetStringIndex(static_cast<std::uint16_t>(stringIndex));
    request.SetTrigID(static_cast<std::uint16_t>(trigId));
    request.Write();
}

// Impedance.

void TR3300Procedures::ForceImpedance(const TServerServices &services, int r3300Id, int number, int type)
{
    // Other types are ignored before a connection is borrowed. Type 1 takes the number as a
    // monoblock, type 2 as a string.
    if (type != 1 && type != 2)
        return;
    const TBorrowed link(services, r3300Id);
    TCvR3kImpedance request(link.Connection(), link.Address());
    if (type == 1) {
        // A single monoblock is measured by the unit it is wired to, so its unit address and local
        // channel must be read before the request can be addressed. A string needs no such lookup.
        TCvR3kMonoblockMappings mapping(link.Connection(), link.Address());
        mapping.SetMBNumber(number);
        mapping.Read();
        request.SetForceMB(true);
        request.SetMBNum(number);
        request.SetSlaveMonitorAddress(mapping.MonitorAddress());
        request.SetLocalChannel(mapping.LocalChannel());
    } else {
        request.SetForceString(true);
        request.SetStringNum(number);
    }
    request.Write();
}

void TR3300Procedures::ReadImpedanceTime(const TServerServices &services, int r3300Id, int mbNumber, TDateTime &time,
                                         float &temperature)
{
    const TBorrowed link(services, r3300Id);
    TCvR3kImpedance request(link.Connection(), link.Address());
    request.SetMBNum(mbNumber);
    request.Read();
    // Both results are assigned after the read, so the caller's variables keep their values when
    // it raises.
    time = request.ImpTime();
    temperature = request.ImpTemperature();
}

} // namespace server
