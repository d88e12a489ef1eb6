#pragma once

#include "KroShare/uCVLocalMessage.h"
#include "model/events/uCvEvent.h"
#include "model/jobs/uCvMemoryDownloadQueueItem.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "server/alarms/uCvAlarmMgr.h"
#include "model/rules/uDeviceInputUtils.h"
#include "server/engine/tests/BusRecorder.h"
#include "server/engine/tests/ControllerServicesFixture.h"
#include "server/engine/tests/EngineDataDatabase.h"
#include "testing/uStoredRecord.h"
#include "server/actions/uCvAction.h"
#include "server/actions/uServerActions.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "server/state/uStatusCache.h"
#include "testing/uFakeClock.h"
#include "testing/uLogCapture.h"
#include "testing/uLoopbackAddress.h"
#include "testing/uR3300Simulator.h"
#include "testing/uScopedZone.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <compare>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

// The machine's zone and the clock of every controller-action test: UTC,
// standing at 13:30 on 1 July 2024 until a test moves it. First of the
// fixture's bases, so that it outlives every thread that reads the clock.
class TActionClock {
protected:
    TScopedZone FZone{"UTC"};
    TFakeClock FClock{SystemFromUTCDateTime(EncodeDateTime(2024, 7, 1, 13, 30, 0, 0))};
};

// A download job as the job manager lists it.
struct TActionJob {
    int R3300 = 0;
    int String = 0;
    int Type = 0;
    bool Delete = false;
    auto operator<=>(const TActionJob &) const = default;
    friend std::ostream &operator<<(std::ostream &out, const TActionJob &job)
    {
        return out << "{" << job.R3300 << ", string " << job.String << ", type " << job.Type
                   << (job.Delete ? ", delete" : "") << "}";
    }
};

// The server's actions registered, a scratch database with the controller
// services over it (registry, both pools, the job manager keeping its jobs
// listed, the common queue), the status cache, an alarm manager that saves
// the events handed to it, the log and the bus, and the R3300 "North" on a
// simulator of its own loopback address.
class ControllerActions : protected TActionClock, public EngineDataDatabase, protected EngineControllerServices {
protected:
    static constexpr int Slave = 247;
    static constexpr int R3300Model = 1;
    static constexpr int R3302Model = 2;

    ControllerActions() : EngineControllerServices(FServices)
    {
        RegisterServerActions();
        FSimulator.SetVersionInfo(Slave, "3.0.0", "5.4.2");
        FSimulator.SetSiteName(Slave, "North");
        FR3300 = AddController("North", R3300Model, FAddress.Text(), FSimulator.Port());
        TCvAlarmMgrOptions alarms;
        alarms.Monitor.PassSleep = std::chrono::milliseconds(5);
        FServices.ConfigureAlarms(std::move(alarms));
    }
    ~ControllerActions() override
    {
        FServices.CloseAlarms();
        // The pool's connections end while the simulator still answers.
        FServices.CloseR3300Pool();
    }

    // A stored controller of the model on settings of its own, announced;
    // answers its key.
    static int AddController(const std::string &siteName, int model, const std::string &host, int port,
                             bool enabled = true)
    {
        const int settings = Stored<TConnectionInfoSocket>([&](TConnectionInfoSocket &info) {
            info.SetHost(host);
            info.SetPort(port);
            info.SetEnabled(enabled);
            info.SetMonitorType(model);
            info.SetTimeOut(model == R3300Model ? 300 : 5000);
        });
        const int r3300Id = Stored<TCvR3300>([&](TCvR3300 &r3300) {
            r3300.SetSiteName(siteName);
            r3300.SetConnectionInfoID(settings);
            r3300.SetModBusAddress(Slave);
            r3300.SetMonitorType(model);
        });
        Announce(r3300Id);
        TCVLocalMessage::SendMessage("IMLEVENT_CIUPDATED", std::to_string(settings));
        return r3300Id;
    }

    // A change of the stored controller, announced as the engine announces it.
    template <typename TChangeR3300>
    static void ChangeR3300(int r3300Id, TChangeR3300 change)
    {
        Change<TCvR3300>(r3300Id, change);
        Announce(r3300Id);
    }

    static void Announce(int r3300Id)
    {
        TCVLocalMessage::SendMessage("IMLEVENT_R3300UPDATED", std::to_string(r3300Id));
    }

    // The string-voltage input of each string, stored and in the store;
    // answers their keys.
    std::vector<int> AddStrings(int r3300Id, const std::vector<int> &strings)
    {
        std::vector<int> keys;
        for (const int string : strings)
            keys.push_back(AddInput(r3300Id, string, 0, 2, 3, "String " + std::to_string(string)));
        LoadStore();
        return keys;
    }

    // Runs the action as the queue thread runs it, with the fixture's
    // engine: its data accepted, then TryAction's answer.
    bool Run(TCvAction &action, const std::string &data)
    {
        EXPECT_TRUE(action.AcceptDataPacket(data)) << action.ActionIdentifier() << " " << data;
        action.SetRunner(&FEngine, nullptr);
        const bool done = action.TryAction();
        action.SetRunner(nullptr, nullptr);
        return done;
    }

    // The same with a new action of the class the server registered.
    bool Run(const std::string &identifier, const std::string &data)
    {
        const TCvActionCreate create = TCvActionRegistry::Find(identifier);
        EXPECT_TRUE(create) << identifier;
        const std::unique_ptr<TCvAction> action = create(FServices);
        return Run(*action, data);
    }

    // The jobs the job manager lists, sorted, once it has taken in every
    // request made before the call.
    std::vector<TActionJob> Jobs()
    {
        std::vector<TActionJob> jobs = ListedJobs([](const TCvMemoryDownloadQueueItem &job) {
            return TActionJob{job.GetR3300ID(), job.GetMonoblockStringIndex(), job.GetDownloadType(),
                              DecodeDelete(job.GetPriority())};
        });
        std::ranges::sort(jobs);
        return jobs;
    }

    // The stored events of the type, once at least `count` have been saved.
    std::vector<std::unique_ptr<TCvEvent>> StoredEvents(int eventTypeId, std::size_t count)
    {
        const auto keys = [&] {
            TIntegerList list;
            FEngine.Events().GetEventKeysForEventState(-2, eventTypeId, list, -2, "ALL");
            return list;
        };
        WaitFor([&] { return static_cast<std::size_t>(keys().Count()) >= count; });
        std::vector<std::unique_ptr<TCvEvent>> events;
        const TIntegerList found = keys();
        for (int i = 0; i < found.Count(); ++i)
            events.push_back(FEngine.Events().GetEventByID(found.Get(i), true));
        return events;
    }

    // The bus's messages of that name, as "NAME:data".
    std::vector<std::string> Messages(const std::string &name) const
    {
        std::vector<std::string> kept;
        for (const std::string &message : FBus.Messages())
            if (message.starts_with(name + ":"))
                kept.push_back(message);
        return kept;
    }

    TLogCapture FLog;
    TBusRecorder FBus;
    TLoopbackAddress FAddress{{}};
    TR3300Simulator FSimulator{{.Address = FAddress.Text()}};
    int FR3300 = 0;
};
