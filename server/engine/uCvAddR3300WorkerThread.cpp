/*
 * Carries a job for an R3300 controller through its stages: the frame calls RunStage with the
 * current state and takes the returned state as the next one. The strings read in the save stage
 * stay in FStrings until the input stage creates inputs from them, so those two stages depend on
 * each other. The new controller's key passes between stages through SetR3300ID and GetR3300ID. A
 * stage that throws returns no next state, and the frame then moves the job to its failure path.
 */
#include "server/engine/uCvAddR3300WorkerThread.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroExceptions.h"
#include "model/sites/uConnectionInfo.h"
#include "model/sites/uR3300AndConnection.h"
#include "server/engine/uVeltoServerEngine.h"

#include <string>

namespace server {

namespace {

// Download types: charge, discharge, long-term, ohmic values, limits.
constexpr int ChargeDownload = 0;
constexpr int DischargeDownload = 1;
constexpr int LongTermDownload = 2;
constexpr int OhmicValueDownload = 3;
constexpr int LimitsDownload = 4;

} // namespace

TCvAddR3300WorkerThread::TCvAddR3300WorkerThread(const TServerServices &services, TAddSiteWorkerOptions options)
    : TCvAddSiteWorkerThread(services, "TCvAddR3300WorkerThread", std::move(options), true)
{
    // The thread calls the virtual RunStage, so it may start only here, once the base and FStrings
    // are built.
    StartThread();
}

TCvAddR3300WorkerThread::~TCvAddR3300WorkerThread()
{
    StopThread();
}

TAddSiteState TCvAddR3300WorkerThread::RunStage(TAddSiteState stage)
{
    TVeltoServerEngine &engine = Engine();
    // Fetched before the switch, so the save stage still sees the value from before its save;
    // later stages get the key it stored.
    const int r3300Id = GetR3300ID();
    switch (stage) {
    case ADD_SITE_STATE_SAVE_NEW_R3300: {
        SetR3300ID(-1);
        FStrings.Clear();
        std::string siteName;
        // Reading the strings comes before the save, so a read that throws ends the stage with no
        // controller saved.
        engine.Connections().GetStringConfiguration(JobConnectionInfo(), siteName, FStrings);
        engine.Sites().SaveNewR3300(Job());
        SetR3300ID(Job().GetR3300()->GetR3300ID());
        return ADD_SITE_STATE_PRE_STAGE;
    }
    case ADD_SITE_STATE_PRE_STAGE:
        engine.Commands().AddDisableNotificationsJob(r3300Id);
        engine.Connections().SetConfigUpdating(r3300Id, true);
        return ADD_SITE_STATE_CREATE_DEVICE_INPUTS;
    case ADD_SITE_STATE_CREATE_DEVICE_INPUTS:
        for (const TR3300MBString *string : FStrings.Records())
            engine.Connections().CreateStringDeviceInputs(r3300Id, *string);
        return ADD_SITE_STATE_UPDATE_VERSION_INFO;
    case ADD_SITE_STATE_UPDATE_VERSION_INFO:
        engine.Connections().UpdateR3300VersionInfo(r3300Id);
        return ADD_SITE_STATE_POST_STAGE;
    case ADD_SITE_STATE_POST_STAGE:
        engine.Connections().SetConfigUpdating(r3300Id, false);
        return ADD_SITE_STATE_CHECK_MEMORY;
    case ADD_SITE_STATE_CHECK_MEMORY: {
        // A laptop reaches its sites now and then: the limits alone at first.
        TIntegerList types;
        // In laptop mode the list stays {4} and the last argument of the download call is false;
        // otherwise it is {4, 0, 1, 2, 3} with true.
        types.Add(LimitsDownload);
        if (!Options().LaptopMode)
            for (const int type : {ChargeDownload, DischargeDownload, LongTermDownload, OhmicValueDownload})
                types.Add(type);
        if (engine.Commands().MonitorHasDischargeMemories(r3300Id))
            TCVLocalMessage::SendMessage("MLEVENT_CHARGE_EVENT", std::to_string(r3300Id));
        engine.Commands().ForceSiteMemoryDownloadForAllStrings(r3300Id, types, !Options().LaptopMode);
        return ADD_SITE_STATE_COMPLETE;
    }
    default:
        throw EAssertionFailed("Not a stage: " + std::string(AddSiteStateName(stage)));
    }
}

void TCvAddR3300WorkerThread::SaveEnabledConnection(TConnectionInfo &connectionInfo)
{
    Engine().Connections().SaveConnectionInfo(&connectionInfo, true);
}

} // namespace server
