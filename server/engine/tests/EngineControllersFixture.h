#pragma once

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uIntegerList.h"
#include "model/jobs/uCvMemoryDownloadQueueItem.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "model/rules/uDeviceInputUtils.h"
#include "server/engine/tests/ControllerServicesFixture.h"
#include "server/engine/tests/EngineDataDatabase.h"
#include "server/settings/uServerParameters.h"
#include "testing/uStoredRecord.h"
#include "server/actions/uCvAction.h"
#include "server/actions/uCvActionParams.h"
#include "testing/uTestGate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

// The runs of the controller actions the engine queues, which come with a
// later part of the server: here they only record their description
// (identifier and data). Process-wide, like the action registry;
// thread-safe, since the actions run on the queue thread.
class TActionRuns {
public:
    static TActionRuns &Instance()
    {
        static TActionRuns runs;
        return runs;
    }

    void Ran(const std::string &description)
    {
        const std::lock_guard guard(FLock);
        FRuns.push_back(description);
        FChanged.notify_all();
    }

    // Waits for at least `count` runs in all and answers them.
    std::vector<std::string> WaitForRuns(std::size_t count)
    {
        std::unique_lock lock(FLock);
        FChanged.wait_for(lock, std::chrono::seconds(10), [&] { return FRuns.size() >= count; });
        return FRuns;
    }

    void Clear()
    {
        const std::lock_guard guard(FLock);
        FRuns.clear();
        FHold.Reset();
    }

    // The holding action keeps the queue thread busy until Open.
    void Hold() { FHold.Pass(); }
    bool WaitUntilHolding() { return FHold.WaitUntilEntered(); }
    void Open() { FHold.Open(); }

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    std::vector<std::string> FRuns; // guarded by FLock
    TTestGate FHold;
};

class TRecordedAction : public TCvAction {
public:
    explicit TRecordedAction(std::string identifier) : TCvAction(std::move(identifier)) {}

    // The memory-download start reads its data as the real one will.
    bool AcceptDataPacket(const std::string &data) override
    {
        if (ActionIdentifier() == "ACTION_START_DOWNLOADS")
            DecodeActnStartMemoryDownloads(data);
        return true;
    }

protected:
    void DoTryAction() override
    {
        if (ActionIdentifier() == "ACTION_TEST_ENGINE_HOLD")
            TActionRuns::Instance().Hold();
        else
            TActionRuns::Instance().Ran(FDescription);
    }
};

inline void RegisterRecordedActions()
{
    for (const char *identifier : {"ACTION_START_DOWNLOADS", "ACTION_CHECK_CONNECTIONS",
                                   "ACTION_DISABLE_MONITOR_NOTIFICATION", "ACTION_GET_MONITOR_FIRMWARE_VERSION",
                                   "ACTION_TEST_ENGINE_HOLD"})
        TCvActionRegistry::Register(identifier,
                                    [identifier](const TServerServices &) {
                                        return std::make_unique<TRecordedAction>(identifier);
                                    });
}

// A download job as the job manager lists it.
struct TJob {
    int R3300 = 0;
    int String = 0;
    int Type = 0;
    int Memory = 0; // the trigger id
    int Priority = 0;
    bool Delete = false;
    std::string Timestamp; // "yyyy-mm-dd hh:nn:ss"; empty for none
    bool operator==(const TJob &) const = default;
};

inline std::string JobTime(TDateTime time)
{
    return time.Value == 0 ? "" : FormatDateTime("yyyy-mm-dd hh:nn:ss", time);
}

inline std::ostream &operator<<(std::ostream &out, const TJob &job)
{
    return out << "{R3300 " << job.R3300 << ", string " << job.String << ", type " << job.Type << ", memory "
               << job.Memory << ", priority " << job.Priority << (job.Delete ? ", delete" : "") << ", at "
               << job.Timestamp << "}";
}

// A scratch database with the direct-SQL path and the device-input store,
// the controller services over it (the job manager with a pool limit of 0:
// no job thread starts, jobs wait in its listing) and a common action queue
// whose controller actions record their runs.
class EngineControllers : public EngineDataDatabase, protected EngineControllerServices {
protected:
    explicit EngineControllers(const TServerParameters &settings = ServerParameters())
        : EngineDataDatabase(TScratchDatabase::TKind::Embedded, settings), EngineControllerServices(FServices)
    {
        static const bool registered = (RegisterRecordedActions(), true);
        (void)registered;
        TActionRuns::Instance().Clear();
    }

    // A holding action lets the queue's thread go before the queue ends.
    ~EngineControllers() override { TActionRuns::Instance().Open(); }

    // The jobs queued so far, in the order they were handed in.
    std::vector<TJob> Jobs()
    {
        return ListedJobs([](const TCvMemoryDownloadQueueItem &job) {
            return TJob{job.GetR3300ID(),
                        job.GetMonoblockStringIndex(),
                        job.GetDownloadType(),
                        job.GetMonoblockStringID(),
                        DecodePriority(job.GetPriority()),
                        DecodeDelete(job.GetPriority()),
                        JobTime(job.GetDownloadTimestamp())};
        });
    }

    // A stored controller of the model on settings of its own, announced;
    // answers its key.
    static int AddController(const std::string &siteName, int model, const std::string &host, int port,
                             bool enabled = true, bool configUpdating = false)
    {
        const int settings = Stored<TConnectionInfoSocket>([&](TConnectionInfoSocket &info) {
            info.SetHost(host);
            info.SetPort(port);
            info.SetEnabled(enabled);
            info.SetMonitorType(model);
            info.SetTimeOut(model == 1 ? 150 : 5000);
        });
        const int r3300Id = Stored<TCvR3300>([&](TCvR3300 &r3300) {
            r3300.SetSiteName(siteName);
            r3300.SetConnectionInfoID(settings);
            r3300.SetModBusAddress(247);
            r3300.SetMonitorType(model);
            r3300.SetConfigUpdating(configUpdating);
        });
        // As the engine announces them, for a registry loaded already.
        TCVLocalMessage::SendMessage("IMLEVENT_CIUPDATED", std::to_string(settings));
        TCVLocalMessage::SendMessage("IMLEVENT_R3300UPDATED", std::to_string(r3300Id));
        return r3300Id;
    }

    // The string-voltage input of each string, in the database and the store.
    void AddStrings(int r3300Id, const std::vector<int> &strings)
    {
        for (const int string : strings)
            AddInput(r3300Id, string, 0, 2, 3, "String " + std::to_string(string));
        LoadStore();
    }

    static TIntegerList List(const std::vector<int> &values)
    {
        TIntegerList list;
        for (const int value : values)
            list.Add(value);
        return list;
    }
};
