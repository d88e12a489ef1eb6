#include "server/calls/tests/R3300HandlerFixture.h"

#include "KroShare/uIntegerList.h"
#include "model/sites/uFailureType.h"
#include "model/sites/uSiteLog.h"
#include "model/topology/uR3300MBString.h"
#include "model/users/uVeltoAction.h"
#include "model/users/uVeltoActionSetting.h"
#include "protocol/uCvProtocolErrors.h"
#include "server/calls/tests/HandlerCallHelpers.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uStoredRecord.h"
#include "server/engine/uVeltoServerOODB.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <string>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

namespace {

// Who may change a controller's site configuration, ask for memory
// downloads, delete memories and write site logs: every guarded call of the
// controller and virtual-site handlers, for a user of each seeded level. A
// refused call is the refusal, before any work: nothing stored changes, the
// controller sees nothing and no action runs.
class SiteCallRights : public R3300HandlerCalls {
protected:
    static void SetUpTestSuite()
    {
        R3300HandlerCalls::SetUpTestSuite({{"LOG", "LogActionQueue", "TRUE"}}, [](TR3300HandlerWorld &world) {
            FSiteLog = Stored<TSiteLog>([&](TSiteLog &log) {
                log.SetR3300ID(world.R3300());
                log.SetTimestamp(TDateTime(46000.5));
                log.SetLogType(ftcGeneral);
                log.SetComment("stored by the suite");
            });
            TakeRightFromGuests(ACTION_MEMORY_DOWNLOAD_FORCE);
        });
        const TFbConnectionParams &params = World().Database().Params();
        InitializeDBAccess(params.Database, params.User, params.Password, 1, 100, PersistedClasses());
    }
    static void TearDownTestSuite()
    {
        FinalizeDBAccess();
        R3300HandlerCalls::TearDownTestSuite();
    }

    // The seeded Guest level holds the download right, as the User level
    // does; without it here, the right's row has a level it refuses.
    static void TakeRightFromGuests(TVeltoActionCode action)
    {
        TGlobalDataCache cache;
        const TServerServices services(ServerParameters());
        TVeltoServerEngine engine(cache, services);
        TVeltoActionSettings settings;
        engine.Users().GetVeltoActionSettings(settings, engine.Users().GetAccessLevelIdByName("Guest"));
        for (TVeltoActionSetting *setting : settings.Records())
            if (setting->GetVeltoActionCode() == action) {
                setting->BeginUpdate();
                setting->SetSettings(EncodeVeltoActionSettings(false, false));
                setting->EndUpdate();
                engine.Users().SetVeltoActionSetting(*setting);
                return;
            }
        FAIL() << "the Guest level has no setting of action " << action;
    }

    // What a guarded call could change, as stored and as the R3300 saw it
    // since its requests were last cleared.
    static std::string State()
    {
        std::ostringstream text;
        {
            TKroItemAccessLock access;
            const std::unique_ptr<TCvR3300> r3300 = access->Get<TCvR3300>(World().R3300());
            text << "updating " << r3300->GetConfigUpdating() << " versions " << r3300->GetHardwareVersion() << "/"
                 << r3300->GetSoftwareVersion() << "\nsite logs";
            TSiteLogs logs;
            access->GetInstances(logs);
            for (const TSiteLog *log : logs.Records())
                text << " " << log->GetSiteLogID();
        }
        {
            TVeltoServerOODB oodb;
            TOODBTransaction transaction(oodb);
            TIntegerList inputs;
            oodb.GetDeviceInputIDsForR3300(World().R3300(), inputs);
            text << "\ninputs";
            for (int i = 0; i < inputs.Count(); ++i)
                text << " " << inputs.Get(i);
        }
        int writes = 0, versionReads = 0;
        for (const TR3300Request &request : World().R3300Simulator().Requests()) {
            writes += request.Function == 6 || request.Function == 16;
            versionReads += ReadsVersionInfo(request);
        }
        text << "\nR3300 writes " << writes << " version reads " << versionReads;
        return text.str();
    }

    // How often each action a guarded call queues has run.
    static std::string ActionsRun()
    {
        const std::string log = World().Daemon().Log();
        std::ostringstream text;
        for (const char *action : {"ACTION_FORCE_MONOBLOCK_LIMITS_UPDATE", "ACTION_DISABLE_MONITOR_NOTIFICATION",
                                   "ACTION_START_DOWNLOADS"})
            text << action << " " << Occurrences(log, std::string("Name=") + action + ",") << "\n";
        return text.str();
    }

    // Returns once whatever was queued before has run: the action queue runs
    // in order, and this action's run is logged (the log file is written
    // every few seconds). The R3302's versions are read at once and leave
    // the R3300 alone.
    static void DrainActionQueue(TCvClientConnection &client)
    {
        const std::string ran = "Name=ACTION_GET_MONITOR_FIRMWARE_VERSION,";
        const int before = Occurrences(World().Daemon().Log(), ran);
        client.Call("RPC_SITECONNSTATS_UPDATEVERSION", [](auto &w) { w.AddInteger(World().R3302()); },
                    [](auto &r) { EXPECT_TRUE(r.GetBoolean()); });
        ASSERT_TRUE(
            WaitFor([&] { return Occurrences(World().Daemon().Log(), ran) > before; }, TR3300HandlerWorld::Limit));
    }

    static inline int FSiteLog = 0;
};

TEST_F(SiteCallRights, GuardedCallsPassByTheCallersRights)
{
    const int r3300 = World().R3300();
    const auto controller = [](int id) { return [id](auto &w) { w.AddInteger(id); }; };
    const auto configuredString = [](TR3300MBString &string, int number) {
        string.SetNumber(number);
        string.SetMBFirst(1);
        string.SetMBLast(2);
        string.EndUpdate();
    };
    const struct TRow {
        const char *Call;
        TRequest Request;
        // Whether the Guest and User levels hold the right asked for (the
        // seeded rights, but for the one this world takes from guests); an
        // administrator holds every one.
        bool Guest, User;
    } rows[] = {
        {"RPC_SET_CONFIG_UPDATING",
         [=](auto &w) {
             w.AddInteger(r3300);
             w.AddBoolean(true);
         },
         false, true},
        {"RPC_ADD_UPDATE_LIMITS_JOB", controller(r3300), false, true},
        {"RPC_ADD_DISABLE_NOTIFICATIONS_JOB", controller(r3300), false, true},
        {"RPC_UPDATE_R3300_VERSION_INFO", controller(r3300), false, true},
        {"RPC_CREATE_DEVICEINPUTS",
         [=](auto &w) {
             w.AddInteger(r3300);
             TR3300MBStringList strings;
             configuredString(*strings.Add(), 1);
             w.AddItems(strings);
         },
         false, true},
        {"RPC_CREATE_STRING_DEVICE_INPUTS",
         [=](auto &w) {
             w.AddInteger(r3300);
             auto string = TR3300MBString::Create();
             configuredString(*string, 2);
             w.AddItem(string.get());
         },
         false, true},
        {"RPC_SYNC_VELTO_TO_MONITOR",
         [=](auto &w) {
             w.AddInteger(r3300);
             w.AddBoolean(true);
         },
         false, false},
        // The R3302's downloads leave the R3300 alone.
        {"RPC_FORCESITEMEMORYCHECK",
         [](auto &w) {
             w.AddInteger(World().R3302());
             w.AddInteger(1);
             TIntegerList types;
             types.Add(0);
             w.AddIntegers(types);
             w.AddBoolean(false);
         },
         false, true},
        {"RPC_DELETESITEMEMORIES", controller(r3300), false, false},
        {"RPC_SAVE_SITE_LOG",
         [=](auto &w) {
             auto log = TSiteLog::Create();
             log->SetR3300ID(r3300);
             log->SetTimestamp(TDateTime(46100.5));
             log->SetLogType(ftcGeneral);
             log->SetComment("by a caller");
             log->EndUpdate();
             w.AddItem(log.get());
         },
         false, true},
        {"RPC_DELETE_SITE_LOG", [](auto &w) { w.AddInteger(FSiteLog); }, false, true},
    };
    struct TCaller {
        const TDaemonUser &User;
        std::string Level;
        std::unique_ptr<TCvClientConnection> Client;

        bool Passes(const TRow &row) const { return PassesAt(Level, row.Guest, row.User); }
    };
    TCaller callers[] = {{World().Guest(), "Guest", {}}, {World().User(), "User", {}}, {World().Admin(), "Admin", {}}};
    // The error reply's text; nothing for a reply.
    const auto outcome = [](TCaller &caller, const TRow &row) {
        return ErrorReply(*caller.Client, row.Call, row.Request);
    };

    // Every refusal first, so that one wait for the action queue shows that
    // none of them queued anything.
    for (TCaller &caller : callers)
        caller.Client = World().LogIn(caller.User);
    DrainActionQueue(*callers[2].Client);
    const std::string actionsBefore = ActionsRun();
    for (TCaller &caller : callers)
        for (const TRow &row : rows) {
            if (caller.Passes(row))
                continue;
            SCOPED_TRACE(caller.Level + " " + row.Call);
            World().R3300Simulator().ClearRequests();
            const std::string before = State();
            EXPECT_EQ(outcome(caller, row), std::string("Access denied: ") + row.Call);
            EXPECT_EQ(State(), before);
        }
    DrainActionQueue(*callers[2].Client);
    EXPECT_EQ(ActionsRun(), actionsBefore) << "a refused call's action ran";

    for (TCaller &caller : callers)
        for (const TRow &row : rows) {
            if (!caller.Passes(row))
                continue;
            SCOPED_TRACE(caller.Level + " " + row.Call);
            const std::optional<std::string> error = outcome(caller, row);
            EXPECT_EQ(error.value_or("").find("Access denied"), std::string::npos) << *error;
        }
}

} // namespace
