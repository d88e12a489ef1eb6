#pragma once

#include "KroShare/uIntegerValuePair.h"
#include "model/jobs/uCvMemoryDownloadQueueItem.h"
#include "model/rules/uDeviceInputUtils.h"
#include "server/controllers/tests/R3300ProceduresFixture.h"
#include "server/engine/tests/ControllerServicesFixture.h"
#include "server/engine/tests/EngineOperations.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uStoredRecord.h"
#include "server/engine/uAltOODB.h"
#include "server/engine/uDeviceInputControl.h"
#include "server/engine/uGlobalDataCache.h"
#include "server/engine/uVeltoServerEngine.h"
#include "testing/uLogCapture.h"

#include <algorithm>
#include <compare>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

// A string as the simulated controller has it configured.
struct TStringSetup {
    int Number = 1;
    int First = 1, Last = 4;
    std::optional<TR3300Simulator::TTransducer> Current, Temperature;
    bool PostTemperaturePresent = false;
    // Monoblocks whose module has a post-temperature sensor.
    std::vector<int> Sensors;
};

// A queued download job as the job manager lists it.
struct TQueuedJob {
    int R3300 = 0;
    int String = 0;
    int Type = 0;
    int Priority = 0;
    auto operator<=>(const TQueuedJob &) const = default;
    friend std::ostream &operator<<(std::ostream &out, const TQueuedJob &job)
    {
        return out << "{" << job.R3300 << ", string " << job.String << ", type " << job.Type << ", priority "
                   << job.Priority << "}";
    }
};

// Device-type code to count, in list order.
inline std::vector<std::pair<int, int>> Counts(const TIntegerValuePairs &pairs)
{
    std::vector<std::pair<int, int>> counts;
    for (const TIntegerValuePair *pair : pairs.Records())
        counts.emplace_back(pair->GetIntegerValuePairID(), pair->GetValue());
    return counts;
}

// The stored record of class T.
template <typename T>
std::unique_ptr<T> LoadedRecord(int key)
{
    TKroItemAccessLock access;
    return access->Get<T>(key);
}

// The procedures' simulated R3300 at address 247 on later hardware, the
// device-input store over the scratch database, an engine, the bus and the
// log; the services' job manager on request (StartJobManager).
class ControllerEngine : public R3300ProceduresTest, protected EngineJobManager {
protected:
    ControllerEngine() : EngineJobManager(FServices)
    {
        const TFbConnectionParams &params = FDatabase.Database().Params();
        FServices.Database().Init(params.Database, params.User, params.Password);
        Identify(LaterHardware, CurrentSoftware);
    }
    // The store made afresh from what is stored now.
    TDeviceInputControl &LoadStore()
    {
        FServices.CloseDeviceInputs();
        return FServices.DeviceInputs();
    }

    // Configures exactly these strings on the controller (the others not
    // configured), each monoblock measured by the controller itself at the
    // channel of its number (the mapping holds 1 to 1280), and the bus protocol
    // (ohmic values with II).
    void Configure(const std::vector<TStringSetup> &strings, bool protocolII = false)
    {
        for (int number = 1; number <= 16; ++number)
            FSimulator.SetStringConfig(247, number, 0, 0, {}, {}, 0);
        for (const TStringSetup &string : strings) {
            FSimulator.SetStringConfig(247, string.Number, string.First, string.Last, string.Current,
                                       string.Temperature);
            FSimulator.SetStringPostTemperaturePresent(247, string.Number, string.PostTemperaturePresent);
            for (int mb = std::max(string.First, 1); mb <= std::min(string.Last, 1280); ++mb) {
                TR3300Simulator::TModulePlace at{0, (mb - 1) % 160 + 1, false};
                at.PostTemperature = std::ranges::find(string.Sensors, mb) != string.Sensors.end();
                FSimulator.SetModuleMappings(247, mb, {at});
            }
        }
        FSimulator.SetBusProtocolII(247, protocolII);
    }

    // The queued jobs in order, once everything handed in before the call
    // has been merged.
    std::vector<TQueuedJob> QueuedJobs()
    {
        std::vector<TQueuedJob> jobs = ListedJobs([](const TCvMemoryDownloadQueueItem &job) {
            return TQueuedJob{job.GetR3300ID(), job.GetMonoblockStringIndex(), job.GetDownloadType(),
                              DecodePriority(job.GetPriority())};
        });
        std::ranges::sort(jobs);
        return jobs;
    }

    // What the store holds of the controller.
    std::vector<int> StoredKeys()
    {
        TIntegerList keys;
        FServices.DeviceInputs().GetDeviceInputIDsForR3300(FR3300, keys);
        std::vector<int> sorted = Values(keys);
        std::ranges::sort(sorted);
        return sorted;
    }

    TLogCapture FLog;
    TGlobalDataCache FCache;
    TVeltoServerEngine FEngine{FCache, FServices};
    TBusRecorder FBus;
};
