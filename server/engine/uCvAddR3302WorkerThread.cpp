/*
 * Carries a job for an R3302 controller through the same chain of states as the R3300 worker, but
 * fetches the configuration only after the controller is saved. The input stage opens a connection
 * of its own under the saved key, runs one configuration request and stores what it answered
 * through the engine. The save stage must therefore come first, since the later stages all work
 * with the key it stores. A stage that throws hands the job to the frame's failure path.
 */
#include "server/engine/uCvAddR3302WorkerThread.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroExceptions.h"
#include "model/inputs/uDeviceInput.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uR3300AndConnection.h"
#include "server/controllers/r3302/uR3302Connection.h"
#include "server/controllers/r3302/uR3302RequestConfiguration.h"
#include "server/engine/uVeltoServerEngine.h"

#include <string>

namespace server {

namespace {

// Download types: charge, discharge, long-term, limits.
constexpr int ChargeDownload = 0;
constexpr int DischargeDownload = 1;
constexpr int LongTermDownload = 2;
constexpr int LimitsDownload = 4;

// Every string of the controller.
constexpr int AllStrings = -2;

} // namespace

TCvAddR3302WorkerThread::TCvAddR3302WorkerThread(const TServerServices &services, TAddSiteWorkerOptions options)
    : TCvAddSiteWorkerThread(services, "TCvAddR3302WorkerThread", std::move(options), false)
{
    StartThread();
}

TCvAddR3302WorkerThread::~TCvAddR3302WorkerThread()
{
    // Stopping has to happen while this object is still a complete worker: in the base destructor
    // RunStage would no longer reach this class.
    StopThread();
}

TAddSiteState TCvAddR3302WorkerThread::RunStage(TAddSiteState stage)
{
    TVeltoServerEngine &engine = Engine();
    const int r3300Id = GetR3300ID();
    switch (stage) {
    case ADD_SITE_STATE_SAVE_NEW_R3300:
        SetR3300ID(-1);
        engine.Sites().SaveNewR3300(Job());
        SetR3300ID(Job().GetR3300()->GetR3300ID());
        return ADD_SITE_STATE_PRE_STAGE;
    case ADD_SITE_STATE_PRE_STAGE:
        engine.Connections().SetConfigUpdating(r3300Id, true);
        return ADD_SITE_STATE_CREATE_DEVICE_INPUTS;
    case ADD_SITE_STATE_CREATE_DEVICE_INPUTS:
        CreateDeviceInputs(r3300Id);
        return ADD_SITE_STATE_UPDATE_VERSION_INFO;
    case ADD_SITE_STATE_UPDATE_VERSION_INFO:
        engine.Connections().UpdateR3302VersionInfo(r3300Id);
        return ADD_SITE_STATE_POST_STAGE;
    case ADD_SITE_STATE_POST_STAGE:
        engine.Connections().SetConfigUpdating(r3300Id, false);
        // Going straight to COMPLETE leaves out only the memory requests; the frame still enables
        // the connection and saves it there.
        return Options().MemoryDownloadSkipFirst ? ADD_SITE_STATE_COMPLETE : ADD_SITE_STATE_CHECK_MEMORY;
    case ADD_SITE_STATE_CHECK_MEMORY: {
        TIntegerList types;
        // The list is {4} in laptop mode and {4, 0, 1, 2} otherwise; ohmic values (3) are not
        // asked for here.
        types.Add(LimitsDownload);
        if (!Options().LaptopMode)
            for (const int type : {ChargeDownload, DischargeDownload, LongTermDownload})
                types.Add(type);
        if (engine.Commands().MonitorHasDischargeMemories(r3300Id))
            TCVLocalMessage::SendMessage("MLEVENT_DISCHARGE_EVENT", std::to_string(r3300Id));
        engine.Commands().ForceSiteMemoryCheck(r3300Id, AllStrings, types, false);
        return ADD_SITE_STATE_COMPLETE;
    }
    default:
        throw EAssertionFailed("Not a stage: " + std::string(AddSiteStateName(stage)));
    }
}

void TCvAddR3302WorkerThread::CreateDeviceInputs(int r3300Id)
{
    // The pointer form of the cast gives null for settings of another class, which the check below
    // turns into a failed stage. A job without settings already throws inside JobConnectionInfo.
    const auto *settings = dynamic_cast<const TConnectionInfoSocket *>(&JobConnectionInfo());
    if (!settings)
        throw EAssertionFailed("TCvAddR3302WorkerThread TConnectionInfo subclass unknown.");
    TR3302Connection connection(Engine().Services(), r3300Id, *settings, Options().R3302Link);
    TR3302RequestConfiguration request(connection);
    // The inputs, time zone and features below are taken from the request, so it has to run first;
    // if it throws, none of them is stored.
    request.Execute();
    TDeviceInputs inputs;
    inputs.Assign(request.DeviceInputs());
    TVeltoServerEngine &engine = Engine();
    // The three engine calls are separate steps: a throw in one skips those after it but does not
    // take back those before it.
    engine.DeviceInputs().SaveDeviceInputs(inputs);
    engine.Connections().SetTimeZone(r3300Id, request.Timezone());
    engine.Connections().SetSupportedFeatures(r3300Id, request.SupportsAlarmWS(), request.IsLithium());
}

void TCvAddR3302WorkerThread::SaveEnabledConnection(TConnectionInfo &connectionInfo)
{
    Engine().Connections().SaveR3302ConnectionInfo(&connectionInfo, true);
}

} // namespace server
