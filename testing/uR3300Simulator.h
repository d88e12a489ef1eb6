#pragma once

#include "KroShare/uKroExceptions.h"
#include "testing/uSimulatorProcess.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace kroshare;

KRO_DECLARE_EXCEPTION(ER3300Simulator, Exception);

enum class TR3300SimulatorTransport { Tcp, Tls, Serial };

struct TR3300SimulatorOptions {
    TR3300SimulatorTransport Transport = TR3300SimulatorTransport::Tcp;
    std::string Address = "127.0.0.1";
    int Port = 0;                 // 0: a free port
    std::string CertificateFile;  // PEM, for TLS
    std::string KeyFile;
    int ProbePort = -1;  // UDP port answering discovery probes on Address; 0: a free port, -1: none
};

// One discovery probe datagram the simulator received, in order of arrival.
struct TR3300Probe {
    std::string Host;  // the sender's address and port
    int Port = 0;
    std::vector<std::uint8_t> Data;
};

// What the simulator does with the next Count requests that match Function,
// Slave and Address (empty: any). Broadcasts and the server's acknowledgements
// (function 100) never match. The parts combine: after the delay go the
// garbage bytes, then the notification frame, then the reply, unless Silence
// or Close replaces it. A notification with Silence is a notification in
// place of the reply. ExceptionCode answers an exception reply without
// executing the request; ReplyRaw replaces the encoded reply; BadLrc spoils
// its LRC; SplitSize sends all of it in chunks, SplitPauseMs apart.
struct TR3300Script {
    std::optional<int> Function;
    std::optional<int> Slave;
    int Count = 1;  // -1: until ClearScripts
    int DelayMs = 0;
    std::string Garbage;
    std::optional<std::vector<std::uint8_t>> Notify;  // the data of a function-100 frame from the request's slave
    bool Silence = false;
    bool Close = false;  // closes a TCP or TLS connection; on the serial line like Silence
    int ExceptionCode = 0;
    bool BadLrc = false;
    std::optional<std::string> ReplyRaw;
    int SplitSize = 0;
    int SplitPauseMs = 0;
    // The first register a request of functions 3, 4, 6 or 16 names; a
    // request of another function never matches one.
    std::optional<int> Address;
};

// One frame the simulator received, in order of arrival.
struct TR3300Request {
    double TimeMs = 0;  // since the simulator started
    int Slave = -1;     // -1 when the text is not hex
    int Function = -1;
    std::vector<std::uint8_t> Data;  // between the function code and the LRC
    std::string Raw;                 // the frame text as received, ":" to CR LF
    bool LrcGood = false;            // frames with a bad LRC are ignored
};

// The R3300 simulator (testing/r3300sim/r3300_simulator.py, a Modbus ASCII
// slave on pymodbus) in a process of its own for one test. Slaves 1-247 each
// have holding and input registers that read 0 until set; address 0 is a
// broadcast. The constructor returns once the simulator listens (at most 10 s);
// the destructor stops it. Control calls raise ER3300Simulator.
//
// Thread-safe: any thread may make control calls, one at a time through the
// control channel; construction and destruction belong to the test's thread.
class TR3300Simulator {
public:
    explicit TR3300Simulator(TR3300SimulatorOptions options = {});
    TR3300Simulator(const TR3300Simulator &) = delete;
    TR3300Simulator &operator=(const TR3300Simulator &) = delete;

    // The TCP or TLS listening port; 0 for the serial line.
    int Port() const { return FPort; }
    // The pseudo-terminal the client opens; empty unless serial.
    const std::string &SerialDevice() const { return FSerialDevice; }
    // The UDP port answering discovery probes; 0 when there is none.
    int ProbePort() const { return FProbePort; }

    void SetHoldingRegisters(int slave, int start, const std::vector<std::uint16_t> &values);
    void SetInputRegisters(int slave, int start, const std::vector<std::uint16_t> &values);
    std::vector<std::uint16_t> HoldingRegisters(int slave, int start, int count);
    std::vector<std::uint16_t> InputRegisters(int slave, int start, int count);
    // Queued behind the scripts already set; the first that matches a request applies.
    void Script(const TR3300Script &script);
    void ClearScripts();
    // The data bytes of the slave's replies to function 83 (none until set).
    void CustomReply(int slave, const std::vector<std::uint8_t> &data);
    // Written at once to every open client connection (and the serial line).
    void SendRaw(const std::string &text);
    std::vector<TR3300Request> Requests();
    void ClearRequests();
    // Closes every client connection.
    void Disconnect();
    // Client connections accepted so far.
    int Connections();
    // Each probe is answered with `length` bytes, zeros but for the hardware
    // address in bytes 24 to 29 (as far as the length reaches), `delayMs`
    // after it came; no length: probes go unanswered. Until set: 30 bytes,
    // hardware address zeros, at once.
    void SetProbeReply(std::optional<int> length, const std::vector<std::uint8_t> &hardwareAddress = {0, 0, 0, 0, 0, 0},
                       int delayMs = 0);
    std::vector<TR3300Probe> Probes();

    // Scenarios: whole controller states in one call.

    // The identity the slave reports: hardware and software versions as
    // "major.minor.build" (hardware below 3.0.0 is the first generation; at
    // most 15.15.255), the option word and the RS-232 baud rate code.
    void SetVersionInfo(int slave, const std::string &hardware, const std::string &software,
                        std::uint16_t options = 0, std::uint16_t rs232BaudRate = 0);

    // Configuration scenarios.

    enum class TBank { Holding, Input };

    // While holding register `selector` holds `value`, the registers from
    // `start` in the bank show `values`, and writes into them (holding
    // registers) land there; other values of the selector show zeros. The
    // first page set fixes the block's selector and size.
    void SetSelectedRegisters(int slave, int selector, int value, TBank bank, int start,
                              const std::vector<std::uint16_t> &values);
    std::vector<std::uint16_t> SelectedRegisters(int slave, int selector, int value, TBank bank, int start);
    // Successive reads of the register answer the values in turn, the last
    // one from then on; an empty list ends the sequence.
    void SetReadSequence(int slave, TBank bank, int address, const std::vector<std::uint16_t> &values);

    // The site name the slave keeps, as the simulator reads it: Windows-1252
    // (at most 32 bytes), the first character in the high byte, NULs after
    // it. UTF-8 here.
    void SetSiteName(int slave, const std::string &name);
    std::string SiteName(int slave);

    struct TInputDescription {
        int Input = 0;      // from 0
        std::string Text;   // UTF-8; at most 30 bytes in Windows-1252
        int AlarmDelay = 0;
    };
    // The slave's 64 digital inputs: those numbered (from 1) in `states` are
    // on and those in `alarmStates` in alarm, all others off.
    void SetDigitalInputs(int slave, const std::vector<int> &states, const std::vector<int> &alarmStates,
                          const std::vector<TInputDescription> &descriptions = {});

    struct TLanMember {
        int Address = 0;  // on the LAN, 0-15
        std::vector<std::uint16_t> Registers;  // its four statistics registers
    };
    // The slave's LAN statistics; addresses not named read 0.
    void SetLanStats(int slave, const std::vector<TLanMember> &members);

    struct TMonoblockMapping {
        int Monoblock = 0;  // 1-1280
        int Unit = 0;       // the slave address of the unit measuring it
        int Channel = 0;    // its local channel there
    };
    void SetMonoblockMappings(int slave, const std::vector<TMonoblockMapping> &mappings);

    // Real-time, statistics and alarm scenarios.

    // The statistics block (up to 80 registers, zeros after) that a request
    // at 0x1930 for monoblocks from firstMB on makes ready at input 0x11A0;
    // a request for a first monoblock without a block gets zeros.
    void SetMBStats(int slave, int firstMB, const std::vector<std::uint16_t> &registers);
    // What successive reads of the statistics status at 0x1931 answer after
    // each request, the last one repeated (until set: ready at once).
    void SetMBStatsStatuses(int slave, const std::vector<std::uint16_t> &statuses);
    // The active alarms (1-96), in place of those before: their bits at
    // input 0x6000 and, up to index 32, at 0x1003 (a 24-alarm unit reads
    // that block and uses its first 24 bits). A clear written at 0x6020 or
    // 0x1982 ends the alarms of its bits. Ends a status sequence.
    void SetActiveAlarms(int slave, const std::vector<int> &indexes);
    // The active alarms that successive status reads of the slave (a read
    // from 0x6000 or 0x1003) find, one list per read, each in place of those
    // before; after the last, the alarms stay as it left them and clears
    // apply. An empty sequence ends the one set.
    void SetAlarmStatusSequence(int slave, const std::vector<std::vector<int>> &sequence);
    // The 12 registers of alarm index 1-96's detail slot.
    void SetAlarmDetail(int slave, int index, const std::vector<std::uint16_t> &registers);
    // A detail slot by its fields; the simulator refuses values that do not
    // fit their bytes or registers.
    struct TAlarmDetailSlot {
        int Category = 0;    // 0: the slot holds no alarm
        int Location = 0;    // the channel
        int String = 0;
        int Unit = 0;        // the unit (slave byte) that raised the alarm
        std::string Time;    // "YYYY-MM-DD hh:mm:ss"; empty: zeros
        int MBNum1 = 0;
        int MBNum2 = 0;
        int MinLimit = 0;
        int MaxLimit = 0;
    };
    void SetAlarmDetail(int slave, int index, const TAlarmDetailSlot &slot);
    // The slot as the control channel's "detail" field names its parts.
    static nlohmann::json AlarmDetailJson(const TAlarmDetailSlot &slot);
    // One clear written at 0x6020 or 0x1982, whole, as the slave took it.
    struct TAlarmClear {
        double TimeMs = 0;  // since the simulator started, as TR3300Request
        int Slave = 0;
        int Address = 0;
        std::vector<std::uint16_t> Values;
        // The alarm indexes whose bits the write set, ascending.
        std::vector<int> Indexes() const;
    };
    // The clears written so far, oldest first; `reset` empties the record.
    std::vector<TAlarmClear> AlarmClears(bool reset = false);
    // The mapping of monoblocks from firstMB on: for each, the unit (slave
    // byte) that measures it and its channel there.
    void SetMonoblockMappings(int slave, int firstMB, const std::vector<std::pair<int, int>> &unitAndChannel);
    // The slave's detected-module block: up to 80 registers, one per module,
    // flags in the high byte.
    void SetDetectedModules(int slave, const std::vector<std::uint16_t> &registers);
    // Monoblock mb's last impedance measurement: seconds as the controller
    // counts them, and the temperature register.
    void SetImpedanceInfo(int slave, int mb, std::uint32_t seconds, std::uint16_t temperature);

    // Strings and monoblocks as the server's device inputs see them.

    struct TTransducer {
        int Slave = 0;    // the unit that measures it, 0-255
        int Channel = 1;  // 1-255
    };
    // String 1-16 configured on the slave: its monoblock model register holds
    // the cell type (0 leaves the string unconfigured) and its configuration
    // page the cell type, the transducers (none: channel 0) and its
    // monoblocks.
    void SetStringConfig(int slave, int string, int firstMB, int lastMB, std::optional<TTransducer> current = {},
                         std::optional<TTransducer> temperature = {}, int cellType = 1);
    // Whether the slave's monoblock bus speaks protocol II (ohmic values are
    // measured on firmware that can tell).
    void SetBusProtocolII(int slave, bool protocolII);
    // The post-temperature-present flag of string 1-32's extended statistics.
    void SetStringPostTemperaturePresent(int slave, int string, bool present);
    struct TModulePlace {
        int Unit = 0;     // on the LAN, 0-15; 0 is the slave that owns the mapping
        int Channel = 1;  // 1-160: module (Channel - 1) % 80 + 1; 1-80 circuit 2, 81-160 circuit 1
        bool PostTemperature = false;  // the module's sensor on that circuit
    };
    // Monoblocks from firstMB on, one place each: the slave's mapping
    // registers, and the circuit's post-temperature flag set or cleared in
    // the measuring unit's detected-module register (its other bits kept).
    void SetModuleMappings(int slave, int firstMB, const std::vector<TModulePlace> &monoblocks);

    // Limits scenarios: what the server's limits downloads read.

    // A pair of limits in engineering units.
    struct TLimitPair {
        double Low = 0;
        double High = 0;
    };
    // The monoblock voltage limit table, entries 1 to 16 in volts (at most
    // 16; those not given are not set).
    void SetMBLimitsTable(int slave, const std::vector<std::optional<TLimitPair>> &entries);
    // The ohmic limit table: the percentages of limits 1 to 32 (0 after).
    void SetImpedanceLimitsTable(int slave, const std::vector<int> &percentages);
    // Monoblock mb's indexes into the voltage limit table on its
    // configuration page; the page's other registers are kept.
    void SetMBLimitIndexes(int slave, int mb, int chargeDischarge, int floatIndex);
    // What the custom read of monoblock mb's extended configuration answers.
    struct TMBConfigEx {
        int Zbase = 0;  // register words: micro-ohms, or the codes from 0xFFF1
        int Zavg = 0;
        int ZLimit = 0;  // index into the ohmic limit table
        int ChargeDischarge = 0;  // indexes into the voltage limit table
        int Float = 0;
        int Unit = 0;
        int Channel = 0;
        bool Extended = true;  // the form with post-temperature limits
        std::optional<int> PostTempMax;  // whole degrees; none: not set
        std::optional<int> PostTempMin;
    };
    void SetMBConfigEx(int slave, int mb, const TMBConfigEx &config);
    // The limits on a string's configuration page; fields not given are
    // kept, as are the page's other registers.
    struct TStringLimitsPage {
        std::optional<double> Low, High, FloatMin;  // volts
        std::optional<double> MBVariation, MBMinIdle;  // monoblock volts
        std::optional<double> PostTempVariation;  // degrees
    };
    void SetStringLimits(int slave, int string, const TStringLimitsPage &limits);
    // The limits of a current transducer (amperes) and a temperature sensor
    // (whole degrees) at their channel on the unit that measures them.
    void SetCurrentTransducer(int slave, int channel, double charge, double discharge, double floatLimit,
                              double threshold);
    void SetTemperatureSensor(int slave, int channel, int high, int low);

    // Memory scenarios: a load request at 0x1310 puts the memory it names
    // into the transfer registers (information block 0x1700, archive ids
    // 0x1780, samples from 0x1600); the delete commands remove memories.

    // One memory of a slave, chosen by a load request's type, measurement
    // kind (16: any kind), channel and trigger id (0: the current memory).
    // A memory not set loads as zeros.
    struct TMemory {
        int Type = 0;
        int Kind = 16;
        int Channel = 1;
        int TriggerId = 0;
        std::vector<std::uint16_t> Info;     // its 13 information registers (none: zeros and its trigger id)
        std::vector<std::uint16_t> Samples;  // its registers from 0x1600, at most 256
    };
    void SetMemory(int slave, const TMemory &memory);
    // The archive id registers (at most 100, zeros after; the newest first)
    // that loads of the slave's memories of the type and channel show.
    void SetMemoryArchiveIds(int slave, int type, int channel, const std::vector<std::uint16_t> &registers);
    // What successive reads of the load status at 0x1312 answer after each
    // load request, the last one repeated (until set: loaded at once).
    void SetMemoryLoadStatuses(int slave, const std::vector<std::uint16_t> &statuses);
    // The same after load requests of one memory type and channel (a
    // string's or a monoblock's) only; an empty list gives them the slave's
    // statuses again.
    void SetMemoryLoadStatuses(int slave, int type, int channel, const std::vector<std::uint16_t> &statuses);
    // The state (TMemoryStates) of the stored memories of the type, channel
    // and trigger id: of the one of `kind`, or of every kind. Raises when
    // none is stored.
    void SetMemoryState(int slave, int type, int channel, int state, int triggerId = 0,
                        std::optional<int> kind = {});
    // One delete command written at 0x1A04-0x1A06, 0x1A0B, 0x7805 or (as a
    // broadcast) 0x0995, whole, as the slave took it.
    struct TMemoryDelete {
        double TimeMs = 0;  // since the simulator started, as TR3300Request
        int Slave = 0;      // 0 for a broadcast
        int Address = 0;
        std::vector<std::uint16_t> Values;
    };
    // The delete commands written so far, oldest first; `reset` empties the
    // record.
    std::vector<TMemoryDelete> MemoryDeletes(bool reset = false);

    // The clock: each read of the clock registers (0x0D00) answers `time`
    // ("YYYY-MM-DD hh:mm:ss"), which then moves on by `stepSeconds`; a write
    // of the clock sets it. Until set the registers read as stored.
    void SetClock(int slave, const std::string &time, int stepSeconds = 0);
    // Empty while not set.
    std::string Clock(int slave);
    // From now on a write of the clock (set before) sets it `seconds` away
    // from the time written, as a clock that does not keep what it is given.
    void SetClockSkew(int slave, int seconds);

    // Whole memories of several inputs in engineering units: volts, amperes,
    // °C, microohms. A missing sample (none) reads 0xFFFF. Each input's
    // memory is loaded by its kind and channel (the string, or the
    // monoblock); an information-only load of the string's channel gets the
    // block of the input with the most samples.
    struct TMemoryInput {
        int Kind = 0;     // TMeasurementTypes
        int Channel = 1;
        std::vector<std::optional<double>> Samples;
    };
    struct TMemoryCapture {
        int TriggerId = 0;         // capacity memories only, from 1
        std::string Start;         // "YYYY-MM-DD hh:mm:ss"; the newest sample of a long-term memory
        int State = 2;             // TMemoryStates: full
        int Interval = 1;
        int Cap1stInterval = 0;
        int Cap1stSize = 0;
        std::vector<TMemoryInput> Inputs;
    };
    // The string's charge memory (its trigger id is not used).
    void SetChargeMemory(int slave, int string, const TMemoryCapture &capture);
    // The string's capacity memories, oldest first; the last is also the
    // current memory. Their ids, newest first, are the archive ids of the
    // string and of each input's channel.
    void SetCapacityMemories(int slave, int string, const std::vector<TMemoryCapture> &captures);
    struct TLongTermInput {
        int Kind = 0;
        int Channel = 1;
        std::vector<std::optional<double>> Min, Max, Avg;  // an empty list: no such memory
    };
    // The minimum, maximum and average memories of the inputs; the state of
    // `capture` defaults to full, give 1 for logging.
    void SetLongTermMemories(int slave, const TMemoryCapture &capture, const std::vector<TLongTermInput> &inputs);
    // The ohmic value memories of the capture's inputs (their kind is not used).
    void SetImpedanceMemory(int slave, const TMemoryCapture &capture);

    // Live string readings as successive reads see them: each read of the
    // registers takes the next entry, the last one from then on.

    // One read of a string's statistics (the extended block of firmware
    // 5.4.2 and later) in engineering units; the other registers read 0.
    struct TStringStatistics {
        double Voltage = 0;      // volts
        double Current = 0;      // amperes
        double Temperature = 0;  // °C, 0 to 6553.5
    };
    void SetStringStatistics(int slave, int string, const std::vector<TStringStatistics> &reads);
    // The state codes (TStringStates) of strings 1, 2, ... in successive
    // reads of the string states, four bits a string as firmware 5.2.36 and
    // later sends them; strings not named read 0 (charge).
    void SetStringStates(int slave, const std::vector<std::vector<int>> &reads);

private:
    void SetRegisters(const char *kind, int slave, int start, const std::vector<std::uint16_t> &values);
    std::vector<std::uint16_t> Registers(const char *kind, int slave, int start, int count);

    // Constant after construction, in this order: the port and the device
    // come from the simulator's READY line.
    TR3300SimulatorOptions FOptions;
    TSimulatorProcess FProcess;  // thread-safe on its own
    int FPort = 0;
    std::string FSerialDevice;
    int FProbePort = 0;
};
