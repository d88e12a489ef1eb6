#include "testing/uR3300Simulator.h"

#include <nlohmann/json.hpp>

#include <bit>
#include <cmath>
#include <cstdlib>

namespace {

constexpr std::size_t MaxControlReply = 64 << 20;

void Raise(const std::string &message)
{
    throw ER3300Simulator(message);
}

std::string ScriptPath()
{
    const char *source = std::getenv("VELTO_SOURCE_DIR");
    if (source == nullptr || *source == '\0')
        throw ER3300Simulator("VELTO_SOURCE_DIR is not set: cannot find the R3300 simulator");
    return std::string(source) + "/testing/r3300sim/r3300_simulator.py";
}

const char *TransportName(TR3300SimulatorTransport transport)
{
    switch (transport) {
    case TR3300SimulatorTransport::Tcp:
        return "tcp";
    case TR3300SimulatorTransport::Tls:
        return "tls";
    case TR3300SimulatorTransport::Serial:
        return "serial";
    }
    return "tcp";
}

std::vector<std::string> Arguments(const TR3300SimulatorOptions &options)
{
    std::vector<std::string> arguments = {ScriptPath(),
                                          "--transport",
                                          TransportName(options.Transport),
                                          "--address",
                                          options.Address,
                                          "--port",
                                          std::to_string(options.Port)};
    if (!options.CertificateFile.empty())
        arguments.insert(arguments.end(), {"--cert", options.CertificateFile});
    if (!options.KeyFile.empty())
        arguments.insert(arguments.end(), {"--key", options.KeyFile});
    arguments.insert(arguments.end(), {"--probe-port", std::to_string(options.ProbePort)});
    return arguments;
}

std::string ToHex(const std::vector<std::uint8_t> &bytes)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string hex;
    for (const std::uint8_t byte : bytes) {
        hex += Digits[byte >> 4];
        hex += Digits[byte & 0x0F];
    }
    return hex;
}

std::vector<std::uint8_t> FromHex(const std::string &hex)
{
    if (hex.size() % 2 != 0)
        throw ER3300Simulator("The R3300 simulator sent odd hex data: " + hex);
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

nlohmann::json ScriptJson(const TR3300Script &script)
{
    nlohmann::json json = {{"cmd", "script"}, {"count", script.Count}};
    if (script.Function)
        json["function"] = *script.Function;
    if (script.Slave)
        json["slave"] = *script.Slave;
    if (script.Address)
        json["address"] = *script.Address;
    if (script.DelayMs != 0)
        json["delay_ms"] = script.DelayMs;
    if (!script.Garbage.empty())
        json["garbage"] = TSimulatorProcess::BytesToJsonText(script.Garbage);
    if (script.Notify)
        json["notify"] = ToHex(*script.Notify);
    if (script.Silence)
        json["silence"] = true;
    if (script.Close)
        json["close"] = true;
    if (script.ExceptionCode != 0)
        json["exception"] = script.ExceptionCode;
    if (script.BadLrc)
        json["bad_lrc"] = true;
    if (script.ReplyRaw)
        json["reply_raw"] = TSimulatorProcess::BytesToJsonText(*script.ReplyRaw);
    if (script.SplitSize != 0)
        json["split"] = {{"size", script.SplitSize}, {"pause_ms", script.SplitPauseMs}};
    return json;
}

} // namespace

TR3300Simulator::TR3300Simulator(TR3300SimulatorOptions options)
    : FOptions(std::move(options)),
      FProcess({.Name = "R3300 simulator",
                .FileTag = "r3300sim",
                .Arguments = Arguments(FOptions),
                .MaxReply = MaxControlReply,
                .Throw = Raise}),
      FPort(FProcess.ReadyNumber("port")),
      FSerialDevice(FProcess.ReadyText("serial")),
      FProbePort(FProcess.ReadyNumber("probe_port"))
{
}

void TR3300Simulator::SetRegisters(const char *kind, int slave, int start, const std::vector<std::uint16_t> &values)
{
    FProcess.Call({{"cmd", "set_registers"}, {"kind", kind}, {"slave", slave}, {"start", start}, {"values", values}});
}

std::vector<std::uint16_t> TR3300Simulator::Registers(const char *kind, int slave, int start, int count)
{
    return FProcess
        .Call({{"cmd", "get_registers"}, {"kind", kind}, {"slave", slave}, {"start", start}, {"count", count}})
        .at("values")
        .get<std::vector<std::uint16_t>>();
}

void TR3300Simulator::SetHoldingRegisters(int slave, int start, const std::vector<std::uint16_t> &values)
{
    SetRegisters("holding", slave, start, values);
}

void TR3300Simulator::SetInputRegisters(int slave, int start, const std::vector<std::uint16_t> &values)
{
    SetRegisters("input", slave, start, values);
}

std::vector<std::uint16_t> TR3300Simulator::HoldingRegisters(int slave, int start, int count)
{
    return Registers("holding", slave, start, count);
}

std::vector<std::uint16_t> TR3300Simulator::InputRegisters(int slave, int start, int count)
{
    return Registers("input", slave, start, count);
}

void TR3300Simulator::Script(const TR3300Script &script)
{
    FProcess.Call(ScriptJson(script));
}

void TR3300Simulator::ClearScripts()
{
    FProcess.Call({{"cmd", "clear_scripts"}});
}

void TR3300Simulator::CustomReply(int slave, const std::vector<std::uint8_t> &data)
{
    FProcess.Call({{"cmd", "custom_reply"}, {"slave", slave}, {"data", ToHex(data)}});
}

void TR3300Simulator::SendRaw(const std::string &text)
{
    FProcess.Call({{"cmd", "send_raw"}, {"text", TSimulatorProcess::BytesToJsonText(text)}});
}

std::vector<TR3300Request> TR3300Simulator::Requests()
{
    const nlohmann::json answer = FProcess.Call({{"cmd", "requests"}});
    std::vector<TR3300Request> requests;
    for (const nlohmann::json &entry : answer.at("requests")) {
        requests.push_back({entry.at("time_ms").get<double>(), entry.at("slave").get<int>(),
                            entry.at("function").get<int>(), FromHex(entry.at("data").get<std::string>()),
                            FProcess.JsonTextToBytes(entry.at("raw").get<std::string>()),
                            entry.at("lrc_good").get<bool>()});
    }
    return requests;
}

void TR3300Simulator::ClearRequests()
{
    FProcess.Call({{"cmd", "clear_requests"}});
}

void TR3300Simulator::Disconnect()
{
    FProcess.Call({{"cmd", "disconnect"}});
}

int TR3300Simulator::Connections()
{
    return FProcess.Call({{"cmd", "connections"}}).at("connections").get<int>();
}

void TR3300Simulator::SetProbeReply(std::optional<int> length, const std::vector<std::uint8_t> &hardwareAddress,
                                    int delayMs)
{
    nlohmann::json command = {{"cmd", "probe_reply"}, {"hardware", ToHex(hardwareAddress)}, {"delay_ms", delayMs}};
    command["length"] = length ? nlohmann::json(*length) : nlohmann::json(nullptr);
    FProcess.Call(command);
}

std::vector<TR3300Probe> TR3300Simulator::Probes()
{
    const nlohmann::json answer = FProcess.Call({{"cmd", "probes"}});
    std::vector<TR3300Probe> probes;
    for (const nlohmann::json &entry : answer.at("probes"))
        probes.push_back({entry.at("host").get<std::string>(), entry.at("port").get<int>(),
                          FromHex(entry.at("data").get<std::string>())});
    return probes;
}

// ---- scenarios ----

void TR3300Simulator::SetVersionInfo(int slave, const std::string &hardware, const std::string &software,
                                     std::uint16_t options, std::uint16_t rs232BaudRate)
{
    FProcess.Call({{"cmd", "version_info"},
                   {"slave", slave},
                   {"hardware", hardware},
                   {"software", software},
                   {"options", options},
                   {"rs232", rs232BaudRate}});
}

// ---- configuration scenarios ----

namespace {

const char *BankName(TR3300Simulator::TBank bank)
{
    return bank == TR3300Simulator::TBank::Input ? "input" : "holding";
}

} // namespace

void TR3300Simulator::SetSelectedRegisters(int slave, int selector, int value, TBank bank, int start,
                                           const std::vector<std::uint16_t> &values)
{
    FProcess.Call({{"cmd", "selected_registers"},
                   {"slave", slave},
                   {"selector", selector},
                   {"value", value},
                   {"kind", BankName(bank)},
                   {"start", start},
                   {"values", values}});
}

std::vector<std::uint16_t> TR3300Simulator::SelectedRegisters(int slave, int selector, int value, TBank bank,
                                                              int start)
{
    return FProcess.Call({{"cmd", "selected_registers"},
                          {"slave", slave},
                          {"selector", selector},
                          {"value", value},
                          {"kind", BankName(bank)},
                          {"start", start}})
                 .at("values")
                 .get<std::vector<std::uint16_t>>();
}

void TR3300Simulator::SetReadSequence(int slave, TBank bank, int address, const std::vector<std::uint16_t> &values)
{
    FProcess.Call({{"cmd", "read_sequence"},
                   {"slave", slave},
                   {"kind", BankName(bank)},
                   {"address", address},
                   {"values", values}});
}

void TR3300Simulator::SetSiteName(int slave, const std::string &name)
{
    FProcess.Call({{"cmd", "site_name"}, {"slave", slave}, {"name", name}});
}

std::string TR3300Simulator::SiteName(int slave)
{
    return FProcess.Call({{"cmd", "site_name"}, {"slave", slave}}).at("name").get<std::string>();
}

void TR3300Simulator::SetDigitalInputs(int slave, const std::vector<int> &states, const std::vector<int> &alarmStates,
                                       const std::vector<TInputDescription> &descriptions)
{
    nlohmann::json texts = nlohmann::json::array();
    for (const TInputDescription &description : descriptions)
        texts.push_back({{"input", description.Input}, {"text", description.Text}, {"delay", description.AlarmDelay}});
    FProcess.Call({{"cmd", "digital_inputs"},
                   {"slave", slave},
                   {"states", states},
                   {"alarm_states", alarmStates},
                   {"descriptions", texts}});
}

void TR3300Simulator::SetLanStats(int slave, const std::vector<TLanMember> &members)
{
    nlohmann::json entries = nlohmann::json::array();
    for (const TLanMember &member : members)
        entries.push_back({{"address", member.Address}, {"registers", member.Registers}});
    FProcess.Call({{"cmd", "lan_stats"}, {"slave", slave}, {"members", entries}});
}

void TR3300Simulator::SetMonoblockMappings(int slave, const std::vector<TMonoblockMapping> &mappings)
{
    nlohmann::json entries = nlohmann::json::array();
    for (const TMonoblockMapping &mapping : mappings)
        entries.push_back({{"monoblock", mapping.Monoblock}, {"unit", mapping.Unit}, {"channel", mapping.Channel}});
    FProcess.Call({{"cmd", "monoblock_mappings"}, {"slave", slave}, {"mappings", entries}});
}

// ---- real-time, statistics and alarm scenarios ----

void TR3300Simulator::SetMBStats(int slave, int firstMB, const std::vector<std::uint16_t> &registers)
{
    FProcess.Call({{"cmd", "mb_stats"}, {"slave", slave}, {"first_mb", firstMB}, {"registers", registers}});
}

void TR3300Simulator::SetMBStatsStatuses(int slave, const std::vector<std::uint16_t> &statuses)
{
    FProcess.Call({{"cmd", "mb_stats_statuses"}, {"slave", slave}, {"statuses", statuses}});
}

void TR3300Simulator::SetActiveAlarms(int slave, const std::vector<int> &indexes)
{
    FProcess.Call({{"cmd", "active_alarms"}, {"slave", slave}, {"active", indexes}});
}

void TR3300Simulator::SetAlarmStatusSequence(int slave, const std::vector<std::vector<int>> &sequence)
{
    FProcess.Call({{"cmd", "alarm_status_sequence"}, {"slave", slave}, {"sequence", sequence}});
}

void TR3300Simulator::SetAlarmDetail(int slave, int index, const std::vector<std::uint16_t> &registers)
{
    FProcess.Call({{"cmd", "alarm_detail"}, {"slave", slave}, {"index", index}, {"registers", registers}});
}

nlohmann::json TR3300Simulator::AlarmDetailJson(const TAlarmDetailSlot &slot)
{
    nlohmann::json detail = {{"category", slot.Category}, {"location", slot.Location}, {"string", slot.String},
                             {"unit", slot.Unit},         {"mb1", slot.MBNum1},       {"mb2", slot.MBNum2},
                             {"min_limit", slot.MinLimit}, {"max_limit", slot.MaxLimit}};
    if (!slot.Time.empty())
        detail["time"] = slot.Time;
    return detail;
}

void TR3300Simulator::SetAlarmDetail(int slave, int index, const TAlarmDetailSlot &slot)
{
    FProcess.Call({{"cmd", "alarm_detail"}, {"slave", slave}, {"index", index}, {"detail", AlarmDetailJson(slot)}});
}

std::vector<int> TR3300Simulator::TAlarmClear::Indexes() const
{
    std::vector<int> indexes;
    for (std::size_t r = 0; r < Values.size(); ++r)
        for (int bit = 0; bit < 16; ++bit)
            if (Values[r] & (1u << bit))
                indexes.push_back(static_cast<int>(16 * r) + bit + 1);
    return indexes;
}

std::vector<TR3300Simulator::TAlarmClear> TR3300Simulator::AlarmClears(bool reset)
{
    const nlohmann::json answer = FProcess.Call({{"cmd", "alarm_clears"}, {"reset", reset}});
    std::vector<TAlarmClear> clears;
    for (const nlohmann::json &entry : answer.at("clears"))
        clears.push_back({entry.at("time_ms").get<double>(), entry.at("slave").get<int>(),
                          entry.at("address").get<int>(), entry.at("values").get<std::vector<std::uint16_t>>()});
    return clears;
}

void TR3300Simulator::SetMonoblockMappings(int slave, int firstMB,
                                           const std::vector<std::pair<int, int>> &unitAndChannel)
{
    std::vector<TMonoblockMapping> mappings;
    for (const auto &[unit, channel] : unitAndChannel)
        mappings.push_back({firstMB + static_cast<int>(mappings.size()), unit, channel});
    SetMonoblockMappings(slave, mappings);
}

void TR3300Simulator::SetDetectedModules(int slave, const std::vector<std::uint16_t> &registers)
{
    FProcess.Call({{"cmd", "detected_modules"}, {"slave", slave}, {"registers", registers}});
}

void TR3300Simulator::SetImpedanceInfo(int slave, int mb, std::uint32_t seconds, std::uint16_t temperature)
{
    FProcess.Call(
        {{"cmd", "impedance_info"}, {"slave", slave}, {"mb", mb}, {"seconds", seconds}, {"temperature", temperature}});
}

// ---- strings and monoblocks as device inputs see them ----

void TR3300Simulator::SetStringConfig(int slave, int string, int firstMB, int lastMB,
                                      std::optional<TTransducer> current, std::optional<TTransducer> temperature,
                                      int cellType)
{
    const auto transducer = [](const std::optional<TTransducer> &t) -> nlohmann::json {
        if (!t)
            return nullptr;
        return {{"slave", t->Slave}, {"channel", t->Channel}};
    };
    FProcess.Call({{"cmd", "string_config"},
                   {"slave", slave},
                   {"string", string},
                   {"first_mb", firstMB},
                   {"last_mb", lastMB},
                   {"current", transducer(current)},
                   {"temperature", transducer(temperature)},
                   {"cell_type", cellType}});
}

void TR3300Simulator::SetBusProtocolII(int slave, bool protocolII)
{
    FProcess.Call({{"cmd", "bus_protocol"}, {"slave", slave}, {"protocol_ii", protocolII}});
}

void TR3300Simulator::SetStringPostTemperaturePresent(int slave, int string, bool present)
{
    FProcess.Call({{"cmd", "string_post_temperature"}, {"slave", slave}, {"string", string}, {"present", present}});
}

void TR3300Simulator::SetModuleMappings(int slave, int firstMB, const std::vector<TModulePlace> &monoblocks)
{
    nlohmann::json entries = nlohmann::json::array();
    for (const TModulePlace &place : monoblocks)
        entries.push_back(
            {{"unit", place.Unit}, {"channel", place.Channel}, {"post_temperature", place.PostTemperature}});
    FProcess.Call({{"cmd", "module_mappings"}, {"slave", slave}, {"first_mb", firstMB}, {"monoblocks", entries}});
}

// ---- limits scenarios ----

void TR3300Simulator::SetMBLimitsTable(int slave, const std::vector<std::optional<TLimitPair>> &entries)
{
    nlohmann::json list = nlohmann::json::array();
    for (const std::optional<TLimitPair> &entry : entries)
        list.push_back(entry ? nlohmann::json{{"low", entry->Low}, {"high", entry->High}} : nlohmann::json(nullptr));
    FProcess.Call({{"cmd", "mb_limits_table"}, {"slave", slave}, {"entries", list}});
}

void TR3300Simulator::SetImpedanceLimitsTable(int slave, const std::vector<int> &percentages)
{
    FProcess.Call({{"cmd", "impedance_limits_table"}, {"slave", slave}, {"percentages", percentages}});
}

void TR3300Simulator::SetMBLimitIndexes(int slave, int mb, int chargeDischarge, int floatIndex)
{
    FProcess.Call({{"cmd", "mb_limit_indexes"},
                   {"slave", slave},
                   {"mb", mb},
                   {"charge_discharge", chargeDischarge},
                   {"float", floatIndex}});
}

void TR3300Simulator::SetMBConfigEx(int slave, int mb, const TMBConfigEx &config)
{
    const auto limit = [](const std::optional<int> &value) {
        return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
    };
    FProcess.Call({{"cmd", "mb_config_ex"},
                   {"slave", slave},
                   {"mb", mb},
                   {"zbase", config.Zbase},
                   {"zavg", config.Zavg},
                   {"zlimit", config.ZLimit},
                   {"charge_discharge", config.ChargeDischarge},
                   {"float", config.Float},
                   {"unit", config.Unit},
                   {"channel", config.Channel},
                   {"extended", config.Extended},
                   {"post_temp_max", limit(config.PostTempMax)},
                   {"post_temp_min", limit(config.PostTempMin)}});
}

void TR3300Simulator::SetStringLimits(int slave, int string, const TStringLimitsPage &limits)
{
    nlohmann::json command{{"cmd", "string_limits"}, {"slave", slave}, {"string", string}};
    for (const auto &[name, value] : {std::pair{"low", &limits.Low},
                                      {"high", &limits.High},
                                      {"float_min", &limits.FloatMin},
                                      {"mb_variation", &limits.MBVariation},
                                      {"mb_min_idle", &limits.MBMinIdle},
                                      {"post_temp_variation", &limits.PostTempVariation}})
        if (*value)
            command[name] = **value;
    FProcess.Call(command);
}

void TR3300Simulator::SetCurrentTransducer(int slave, int channel, double charge, double discharge,
                                           double floatLimit, double threshold)
{
    FProcess.Call({{"cmd", "current_transducer"},
                   {"slave", slave},
                   {"channel", channel},
                   {"charge", charge},
                   {"discharge", discharge},
                   {"float", floatLimit},
                   {"threshold", threshold}});
}

void TR3300Simulator::SetTemperatureSensor(int slave, int channel, int high, int low)
{
    FProcess.Call(
        {{"cmd", "temperature_sensor"}, {"slave", slave}, {"channel", channel}, {"high", high}, {"low", low}});
}

void TR3300Simulator::SetMemory(int slave, const TMemory &memory)
{
    nlohmann::json command{{"cmd", "memory"},       {"slave", slave},
                           {"type", memory.Type},    {"kind", memory.Kind},
                           {"channel", memory.Channel}, {"trigger_id", memory.TriggerId},
                           {"samples", memory.Samples}};
    if (!memory.Info.empty())
        command["info"] = memory.Info;
    FProcess.Call(command);
}

void TR3300Simulator::SetMemoryArchiveIds(int slave, int type, int channel, const std::vector<std::uint16_t> &registers)
{
    FProcess.Call(
        {{"cmd", "memory_archive_ids"}, {"slave", slave}, {"type", type}, {"channel", channel}, {"ids", registers}});
}

void TR3300Simulator::SetMemoryLoadStatuses(int slave, const std::vector<std::uint16_t> &statuses)
{
    FProcess.Call({{"cmd", "memory_load_statuses"}, {"slave", slave}, {"statuses", statuses}});
}

void TR3300Simulator::SetMemoryLoadStatuses(int slave, int type, int channel,
                                            const std::vector<std::uint16_t> &statuses)
{
    FProcess.Call({{"cmd", "memory_load_statuses"},
                   {"slave", slave},
                   {"type", type},
                   {"channel", channel},
                   {"statuses", statuses}});
}

void TR3300Simulator::SetMemoryState(int slave, int type, int channel, int state, int triggerId,
                                     std::optional<int> kind)
{
    nlohmann::json command{{"cmd", "memory_state"}, {"slave", slave},         {"type", type},
                           {"channel", channel},    {"trigger_id", triggerId}, {"state", state}};
    if (kind)
        command["kind"] = *kind;
    FProcess.Call(command);
}

std::vector<TR3300Simulator::TMemoryDelete> TR3300Simulator::MemoryDeletes(bool reset)
{
    const nlohmann::json answer = FProcess.Call({{"cmd", "memory_deletes"}, {"reset", reset}});
    std::vector<TMemoryDelete> deletes;
    for (const nlohmann::json &entry : answer.at("deletes"))
        deletes.push_back({entry.at("time_ms").get<double>(), entry.at("slave").get<int>(),
                           entry.at("address").get<int>(), entry.at("values").get<std::vector<std::uint16_t>>()});
    return deletes;
}

void TR3300Simulator::SetClock(int slave, const std::string &time, int stepSeconds)
{
    FProcess.Call({{"cmd", "clock"}, {"slave", slave}, {"time", time}, {"step", stepSeconds}});
}

std::string TR3300Simulator::Clock(int slave)
{
    return FProcess.Call({{"cmd", "clock"}, {"slave", slave}}).at("time").get<std::string>();
}

void TR3300Simulator::SetClockSkew(int slave, int seconds)
{
    FProcess.Call({{"cmd", "clock_skew"}, {"slave", slave}, {"skew", seconds}});
}

namespace {

nlohmann::json SampleList(const std::vector<std::optional<double>> &samples)
{
    nlohmann::json list = nlohmann::json::array();
    for (const std::optional<double> &sample : samples)
        list.push_back(sample ? nlohmann::json(*sample) : nlohmann::json(nullptr));
    return list;
}

nlohmann::json CaptureFields(const TR3300Simulator::TMemoryCapture &capture)
{
    nlohmann::json inputs = nlohmann::json::array();
    for (const TR3300Simulator::TMemoryInput &input : capture.Inputs)
        inputs.push_back({{"kind", input.Kind}, {"channel", input.Channel}, {"samples", SampleList(input.Samples)}});
    nlohmann::json fields{{"state", capture.State},
                          {"interval", capture.Interval},
                          {"cap_first_interval", capture.Cap1stInterval},
                          {"cap_first_size", capture.Cap1stSize},
                          {"inputs", inputs}};
    if (!capture.Start.empty())
        fields["start"] = capture.Start;
    if (capture.TriggerId != 0)
        fields["trigger_id"] = capture.TriggerId;
    return fields;
}

} // namespace

void TR3300Simulator::SetChargeMemory(int slave, int string, const TMemoryCapture &capture)
{
    nlohmann::json command = CaptureFields(capture);
    command.erase("trigger_id");
    command.update({{"cmd", "charge_memory"}, {"slave", slave}, {"string", string}});
    FProcess.Call(command);
}

void TR3300Simulator::SetCapacityMemories(int slave, int string, const std::vector<TMemoryCapture> &captures)
{
    nlohmann::json list = nlohmann::json::array();
    for (const TMemoryCapture &capture : captures)
        list.push_back(CaptureFields(capture));
    FProcess.Call({{"cmd", "capacity_memories"}, {"slave", slave}, {"string", string}, {"captures", list}});
}

void TR3300Simulator::SetLongTermMemories(int slave, const TMemoryCapture &capture,
                                          const std::vector<TLongTermInput> &inputs)
{
    nlohmann::json command = CaptureFields(capture);
    command.erase("trigger_id");
    nlohmann::json list = nlohmann::json::array();
    for (const TLongTermInput &input : inputs) {
        nlohmann::json entry{{"kind", input.Kind}, {"channel", input.Channel}};
        for (const auto &[name, samples] : {std::pair{"min", &input.Min}, {"max", &input.Max}, {"avg", &input.Avg}})
            if (!samples->empty())
                entry[name] = SampleList(*samples);
        list.push_back(entry);
    }
    command.update({{"cmd", "long_term_memories"}, {"slave", slave}, {"inputs", list}});
    FProcess.Call(command);
}

void TR3300Simulator::SetImpedanceMemory(int slave, const TMemoryCapture &capture)
{
    nlohmann::json command = CaptureFields(capture);
    command.erase("trigger_id");
    command.update({{"cmd", "impedance_memory"}, {"slave", slave}});
    FProcess.Call(command);
}

// ---- live string readings ----

void TR3300Simulator::SetStringStatistics(int slave, int string, const std::vector<TStringStatistics> &reads)
{
    constexpr int Block = 0x1200, Stride = 32;
    std::vector<std::uint16_t> voltage, currentHigh, currentLow, temperature;
    for (const TStringStatistics &read : reads) {
        voltage.push_back(static_cast<std::uint16_t>(std::lround(read.Voltage * 25)));
        const auto current = std::bit_cast<std::uint32_t>(static_cast<float>(read.Current));
        currentHigh.push_back(static_cast<std::uint16_t>(current >> 16));
        currentLow.push_back(static_cast<std::uint16_t>(current & 0xFFFF));
        temperature.push_back(static_cast<std::uint16_t>(std::lround(read.Temperature * 10)));
    }
    const int start = Block + Stride * (string - 1);
    SetReadSequence(slave, TBank::Input, start + 1, voltage);
    SetReadSequence(slave, TBank::Input, start + 7, currentHigh);
    SetReadSequence(slave, TBank::Input, start + 8, currentLow);
    SetReadSequence(slave, TBank::Input, start + 9, temperature);
}

void TR3300Simulator::SetStringStates(int slave, const std::vector<std::vector<int>> &reads)
{
    constexpr int States = 0x1005, StringsPerRegister = 4, Registers = 4;
    for (int reg = 0; reg < Registers; ++reg) {
        std::vector<std::uint16_t> values;
        for (const std::vector<int> &codes : reads) {
            std::uint16_t value = 0;
            for (int i = 0; i < StringsPerRegister; ++i)
                if (const std::size_t s = static_cast<std::size_t>(reg * StringsPerRegister + i); s < codes.size())
                    value = static_cast<std::uint16_t>(value | (codes[s] & 0xF) << (4 * i));
            values.push_back(value);
        }
        SetReadSequence(slave, TBank::Input, States + reg, values);
    }
}
