#pragma once

#include "KroShare/uIntegerList.h"
#include "model/events/uCvEvent.h"
#include "model/inputs/uDeviceInput.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/topology/uR3300MBString.h"
#include "model/rules/uR3300MeasCodeConv.h"
#include "server/controllers/r3300/uR3300Addresses.h"
#include "server/controllers/r3300/uR3300Procedures.h"
#include "testing/uStoredRecord.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/jobs/tests/DownloadWorkerFixture.h"

#include <map>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

// The download worker's controller with string 1 configured on it: four
// monoblocks, a current transducer and a temperature sensor, the bus
// speaking protocol II (ohmic values measured); the controller's clock at
// noon. Memories and stored data are the test's.
class R3300Download : public DownloadWorker {
protected:
    using TCapture = TR3300Simulator::TMemoryCapture;
    using TInput = TR3300Simulator::TMemoryInput;
    using TSamples = std::vector<std::optional<double>>;
    static constexpr int Charge = 0, Discharge = 1, LongTerm = 2, Impedance = 3;
    static constexpr int Blocks = 4;

    R3300Download()
    {
        FSimulator.SetStringConfig(Slave, String, 1, Blocks, TR3300Simulator::TTransducer{0, 1},
                                   TR3300Simulator::TTransducer{0, 1});
        FSimulator.SetBusProtocolII(Slave, true);
        FSimulator.SetClock(Slave, "2024-03-01 12:00:00");
    }

    // The string's inputs, as the engine creates them for a new controller.
    void CreateInputs()
    {
        TR3300MBStringList strings;
        TR3300Procedures::GetConfiguredStrings(Services(), FR3300, strings);
        FEngine.Connections().CreateDeviceInputs(FR3300, strings, false);
    }

    // The stored inputs of the string.
    std::vector<std::string> InputClasses()
    {
        TDeviceInputs inputs;
        FEngine.DeviceInputs().GetAllDeviceInputsForMBString(FR3300, String, inputs);
        std::vector<std::string> classes;
        for (const TDeviceInput *input : inputs.Records())
            classes.push_back(input->ClassName() + ":" + input->GetDeviceType() + ":" +
                              std::to_string(input->GetMBNum()));
        return classes;
    }

    // The samples followed by missing ones up to the 80 a read of a
    // triggered memory takes.
    static TSamples Recorded(TSamples samples)
    {
        samples.resize(80);
        return samples;
    }

    // The memories of every string and monoblock input in a capture: the
    // string voltage, current and temperature, then each monoblock voltage.
    static std::vector<TInput> StringMemories(const TSamples &stringVoltage, const TSamples &current,
                                              const TSamples &blockVoltage)
    {
        std::vector<TInput> inputs{{MT_StringVoltage, String, Recorded(stringVoltage)},
                                   {MT_StringCurrent, String, Recorded(current)},
                                   {MT_StringTemperature, String, Recorded(TSamples(stringVoltage.size(), 20.0))}};
        for (int mb = 1; mb <= Blocks; ++mb)
            inputs.push_back({MT_Voltage, mb, Recorded(blockVoltage)});
        return inputs;
    }

    // Discharge memory 7 of the string, started at 10:00 on 1 March: three
    // samples a minute apart of each input, the current discharging.
    void SetDischarge(int state = MS_Triggered_Full)
    {
        FSimulator.SetCapacityMemories(
            Slave, String,
            {{.TriggerId = 7, .Start = "2024-03-01 10:00:00", .State = state, .Interval = 60,
              .Inputs = StringMemories({52, 51, 50}, {-50, -50, -50}, {13, 12.8, 12.5})}});
    }

    // Daily samples of a long-term memory, the newest last: missing ones
    // before them up to the 100 a read takes.
    static TSamples Daily(const TSamples &samples)
    {
        TSamples daily(100 - samples.size());
        daily.insert(daily.end(), samples.begin(), samples.end());
        return daily;
    }

    // Full long-term memories of every string and monoblock input up to 5
    // March, each with the daily averages, and with `extremes` the same
    // values as minima and maxima.
    void SetLongTermMemories(const TSamples &averages, bool extremes)
    {
        std::vector<TR3300Simulator::TLongTermInput> memories{
            {MT_StringVoltage, String}, {MT_StringCurrent, String}, {MT_StringTemperature, String}};
        for (int mb = 1; mb <= Blocks; ++mb)
            memories.push_back({MT_Voltage, mb});
        for (auto &memory : memories) {
            memory.Avg = Daily(averages);
            if (extremes)
                memory.Min = memory.Max = memory.Avg;
        }
        FSimulator.SetLongTermMemories(Slave, {.Start = "2024-03-05 00:00:00", .State = MS_Triggered_Full},
                                       memories);
    }

    // The memory load requests the controller received.
    int MemoryLoads()
    {
        int loads = 0;
        for (const TR3300Request &request : FSimulator.Requests())
            if (request.Function == 16 && request.Data.size() >= 2 && (request.Data[0] << 8 | request.Data[1]) == 0x1310)
                ++loads;
        return loads;
    }

    // The loads of memory samples the controller received (information-only
    // loads left out): memory type, measurement kind, channel.
    struct TLoad {
        int Type, Kind, Channel;
        auto operator<=>(const TLoad &) const = default;
    };
    std::vector<TLoad> SampleLoads()
    {
        std::vector<TLoad> loads;
        for (const TR3300Request &request : FSimulator.Requests()) {
            const auto word = [&](std::size_t i) { return request.Data[i] << 8 | request.Data[i + 1]; };
            if (request.Function == 16 && request.Data.size() >= 11 && word(0) == 0x1310 &&
                (word(5) & 0xFF) != R3300_MEMORY_INFO_ONLY)
                loads.push_back({word(5) >> 8, word(5) & 0xFF, word(7)});
        }
        return loads;
    }

    // The stored data headers, and samples.
    static int Headers() { return StoredRecords<TDeviceInputDataHeaders>()->Count(); }
    static int Samples() { return Count(&TDeviceInputDataDetail::StaticClass()); }

    // The string's stored inputs by device type and monoblock.
    std::map<std::pair<int, int>, int> InputKeys()
    {
        TDeviceInputs inputs;
        FEngine.DeviceInputs().GetAllDeviceInputsForMBString(FR3300, String, inputs);
        std::map<std::pair<int, int>, int> keys;
        for (const TDeviceInput *input : inputs.Records())
            keys[{std::stoi(input->GetDeviceType()), input->GetMBNum()}] = input->GetDeviceInputID();
        return keys;
    }

    // The events of the type the alarm manager stored, once there are
    // `count` of them (at most 10 s).
    std::vector<std::unique_ptr<TCvEvent>> StoredEvents(int eventTypeId, std::size_t count)
    {
        std::vector<std::unique_ptr<TCvEvent>> events;
        WaitFor([&] {
            TIntegerList keys;
            FEngine.Events().GetEventKeysForEventState(-2, eventTypeId, keys, -2, "ALL");
            return static_cast<std::size_t>(keys.Count()) >= count;
        });
        TIntegerList keys;
        FEngine.Events().GetEventKeysForEventState(-2, eventTypeId, keys, -2, "ALL");
        for (int i = 0; i < keys.Count(); ++i)
            events.push_back(FEngine.Events().GetEventByID(keys.Get(i), true));
        return events;
    }

    // Ends the manager and forgets the queue, the stored measurements and
    // the log, for the next case of a table.
    void Forget()
    {
        FManager.reset();
        TKroItemAccessLock access;
        for (const TItemClass table : {&TCvMemoryDownloadQueueItem::StaticClass(),
                                       &TDeviceInputDataDetail::StaticClass(),
                                       &TDeviceInputSummary::StaticClass()})
            access->ExecSQLUpdate("DELETE FROM " + access->ClassNameToTable(table));
        TDeviceInputDataHeaders headers;
        access->GetInstances(headers);
        for (TDeviceInputDataHeader *header : headers.Records())
            access->DestroyInstance(*header);
        FSimulator.ClearRequests();
        FSimulator.MemoryDeletes(true);
        ClearLog();
    }

    TVeltoServerEngine FEngine{FServices};
};
