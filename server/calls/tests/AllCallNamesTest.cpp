#include "server/calls/tests/AllCallCases.h"

#include "model/users/uAccessLevel.h"
#include "model/users/uVeltoAction.h"
#include "model/users/uVeltoActionSetting.h"
#include "protocol/uCvCallTable.h"
#include "server/calls/tests/HandlerCallHelpers.h"
#include "server/calls/tests/R3300HandlerFixture.h"
#include "server/calls/uCvHandlerRecords.h"
#include "server/calls/uRPCEventHandler.h"
#include "server/calls/uRPCLogFileHandler.h"
#include "server/calls/uRPCR3300Handler.h"
#include "server/calls/uRPCReportImportExportHandler.h"
#include "server/calls/uRPCScheduleHandler.h"
#include "server/calls/uRPCSecurityHandler.h"
#include "server/calls/uRPCServerStatsHandler.h"
#include "server/calls/uRPCSiteCommStatsHandler.h"
#include "server/calls/uRPCUserHandler.h"
#include "server/calls/uRPCVirtualSiteHandler.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using ::testing::HasSubstr;
using ::testing::Optional;

// Every name the server answers, as its handler classes list them.
std::set<std::string> HandlerNames()
{
    std::set<std::string> names;
    for (const std::string &messages :
         {TRPCR3300Handler::Messages(), TRPCEventHandler::Messages(), TRPCUserHandler::Messages(),
          TRPCScheduleHandler::Messages(), TRPCLogFileHandler::Messages(), TRPCVirtualSiteHandler::Messages(),
          TRPCReportImportExportHandler::Messages(), TRPCServerStatsHandler::Messages(),
          TRPCSiteCommStatsHandler::Messages(), TRPCSecurityHandler::Messages()})
        for (const std::string &name : TCvHandlerClasses::SplitMessages(messages))
            EXPECT_TRUE(names.insert(name).second) << name << " is listed by two classes";
    return names;
}

std::set<std::string> DescriptorNames()
{
    std::set<std::string> names;
    for (const TCvCallDescriptor &call : CvCallDescriptors())
        EXPECT_TRUE(names.insert(std::string(call.Name)).second) << call.Name << " is described twice";
    return names;
}

// The security handler's calls, on records the calls read first: each
// record read is saved back unchanged, and a level of the table's own is
// saved and deleted again.
void SecurityCallCases(const TCallCaseContext &, const TRunCallCases &run)
{
    TVeltoActions actions;
    TAccessLevels levels;
    TVeltoActionSettings settings;
    int admin = 0, added = 0;
    const auto levelKey = [&](const std::string &name) {
        for (const TAccessLevel *level : levels.Records())
            if (level->GetName() == name)
                return level->GetPrimaryKey();
        return 0;
    };
    auto level = TAccessLevel::Create();
    level->SetName("Auditors");
    level->EndUpdate();
    const TCallCases cases = {
        {"RPC_SECURITY_GETVELTOACTIONS", nullptr,
         [&](auto &r) {
             r.GetItems(actions);
             EXPECT_GT(actions.Count(), 0);
         }},
        {"RPC_SECURITY_SETVELTOACTION", [&](auto &w) { w.AddItem(actions.GetItem(0)); }, nullptr},
        {"RPC_SECURITY_GETACCESSLEVELS", nullptr,
         [&](auto &r) {
             r.GetItems(levels);
             admin = levelKey("Admin");
             EXPECT_GT(admin, 0);
         }},
        {"RPC_SECURITY_GETACCESSLEVEL", [&](auto &w) { w.AddInteger(admin); },
         [](auto &r) { EXPECT_EQ(RecordAs<TAccessLevel>(r.GetItem())->GetName(), "Admin"); }},
        {"RPC_SECURITY_SETACCESSLEVEL", [&](auto &w) { w.AddItem(level.get()); },
         [](auto &r) { EXPECT_TRUE(r.GetBoolean()); }},
        {"RPC_SECURITY_GETACCESSLEVELS", nullptr,
         [&](auto &r) {
             levels.Clear();
             r.GetItems(levels);
             added = levelKey("Auditors");
             EXPECT_GT(added, 0);
         }},
        {"RPC_SECURITY_GETVELTOACTIONSETTINGSFILTERED", [&](auto &w) { w.AddInteger(admin); },
         [&](auto &r) {
             r.GetItems(settings);
             EXPECT_GT(settings.Count(), 0);
         }},
        {"RPC_SECURITY_GETVELTOACTIONSETTING", [&](auto &w) { w.AddInteger(settings.GetItem(0)->GetPrimaryKey()); },
         [&](auto &r) {
             EXPECT_EQ(RecordAs<TVeltoActionSetting>(r.GetItem())->GetPrimaryKey(),
                       settings.GetItem(0)->GetPrimaryKey());
         }},
        {"RPC_SECURITY_SETVELTOACTIONSETTING", [&](auto &w) { w.AddItem(settings.GetItem(0)); }, nullptr},
        {"RPC_SECURITY_DELETEACCESSLEVEL", [&](auto &w) { w.AddInteger(added); }, nullptr},
        {"RPC_SECURITY_GETVELTOACTIONSETTINGSALL", nullptr,
         [&](auto &r) {
             TVeltoActionSettings all;
             r.GetItems(all);
             EXPECT_GT(all.Count(), settings.Count()) << "the rights of every level";
         }},
    };
    run(cases);
}

// The names whose families' tables this suite does not run yet, sorted:
// the schedule, log-file and communication-statistics tables run on a call
// server of their own process, the event and user handlers have no table,
// the configuration and data tables' records of the R3300 collide with the
// string and real-time tables', the site and current-alarm calls are
// tested without one, and the report fetch and the site comparison want a
// finished report and a configuration document. A name leaves this list
// when its table joins.
std::vector<std::string> NotYetShared()
{
    return {
        "COMPARE_SITE_CONFIGURATION", "GETCURRENTALARMS", "GETDEVICEINPUTBYID", "GETDEVICEINPUTIDSFORR3300",
        "GETDEVICEINPUTSBYID", "GETDEVICEINPUTSFORMBSTRING", "GETMONOBLOCKRANGEFORSTRING",
        "GETPOSSIBLEDISCHARGEDURATIONS", "GETREPORT", "RPC_ADD_DISABLE_NOTIFICATIONS_JOB",
        "RPC_ADD_UPDATE_LIMITS_JOB", "RPC_BEGIN_ADD_SITE", "RPC_CANCEL_ADD_SITE",
        "RPC_COUNT_MEMORY_DOWNLOAD_MANAGER_ITEMS", "RPC_CREATE_DEVICEINPUTS", "RPC_CREATE_STRING_DEVICE_INPUTS",
        "RPC_DELETEUSER", "RPC_DELETEVPEVENTS", "RPC_DELETE_MEMORYDOWNLOAD_ITEM", "RPC_EMAILEVENT",
        "RPC_GETCONFIGURATIONFROMFILE", "RPC_GETCONFIGURATIONFROMHARDWARE", "RPC_GETCRITICALEVENTIDLIST",
        "RPC_GETDEVICEINPUTDATAHEADERANDDETAILS", "RPC_GETDEVICEINPUTDETAILBYID", "RPC_GETDEVICEINPUTDETAILIDS",
        "RPC_GETDEVICEINPUTHEADERBYID", "RPC_GETDEVICEINPUTHEADERIDS", "RPC_GETDEVICEINPUTHEADERIDSBYDATERANGE",
        "RPC_GETDEVICEINPUTRTDATA", "RPC_GETDEVICEINPUTRTHEADERS", "RPC_GETDEVICEINPUTSBYFILTER",
        "RPC_GETDEVICEINPUTSFORR3300BYTYPE", "RPC_GETDEVICEINPUTSUMMARIESBYDATERANGE",
        "RPC_GETDEVICEINPUTSUMMARIESBYID", "RPC_GETDEVICEINPUTSUMMARYIDS", "RPC_GETEVENTHISTORY",
        "RPC_GETEVENTIDSBYDATE", "RPC_GETEVENTKEYSFOREVENTSTATE", "RPC_GETEVENTSBYID",
        "RPC_GETEVENTSBYID_WITHOUT_CHILDREN", "RPC_GETEVENTTYPES", "RPC_GETHISTORICEVENTS",
        "RPC_GETMEMORYDOWNLOADMANAGERITEMS", "RPC_GETNEXTID", "RPC_GETNOTE", "RPC_GETPASSWORD",
        "RPC_GETR3302PLATFORMDETAILS", "RPC_GETSITENAMEFROMHARDWARE", "RPC_GETUSER", "RPC_GETUSERS",
        "RPC_GETVPEVENTIDSBYRESOURCEID", "RPC_GETVPEVENTSBYID", "RPC_GET_ADD_SITE_STATUS",
        "RPC_GET_DETECTED_MONITORS", "RPC_GET_DEVICE_INPUTS_HEADERS", "RPC_GET_DEVICE_INPUT_DETAILS_FOR_HEADERS",
        "RPC_GET_DISCHARGE_START_TIME_FROM_MONITOR", "RPC_GET_EMAIL_NOTIFICATIONS_ENABLED", "RPC_GET_FILE_PART",
        "RPC_GET_FILE_SIZE", "RPC_GET_FIRST_EVENT", "RPC_GET_HISTORIC_DATA_POINTS", "RPC_GET_HOST_FOR_SITENAME",
        "RPC_GET_LAST_ADD_SITE_ERROR", "RPC_GET_MEMORYDOWNLOAD_KEYS", "RPC_GET_R3302_DATABASE_SUMMARY_TIMESTAMPS",
        "RPC_GET_R3302_MONITOR_SUMMARY_TIMESTAMPS", "RPC_GET_STRING_DETAILS_FOR_MONITOR_FROM_HARDWARE",
        "RPC_MONITOR_SEARCH", "RPC_R3300TCPSEARCH", "RPC_SAVEEVENT", "RPC_SAVENOTE", "RPC_SAVEUSER",
        "RPC_SAVEVPEVENTS", "RPC_SETEVENTTYPENOTIFY", "RPC_SETLOGGINGFLAG", "RPC_SETPASSWORD",
        "RPC_SET_CONFIG_UPDATING", "RPC_SITECONNSTATS_ALL", "RPC_SITECONNSTATS_BAUDRATE",
        "RPC_SITECONNSTATS_LASTSUCCESS", "RPC_SITECONNSTATS_LASTTIMEOUT", "RPC_SITECONNSTATS_MODBUSERRORS",
        "RPC_SITECONNSTATS_RESETALL", "RPC_SITECONNSTATS_RESETSITE", "RPC_SITECONNSTATS_TIMEOUTCOUNT",
        "RPC_SITECONNSTATS_UPDATEVERSION", "RPC_SITE_CHECK_GET_RESULT", "RPC_SITE_CHECK_START", "RPC_SMSEVENT",
        "RPC_STOP_STATUSREADING", "RPC_SYNC_VELTO_TO_MONITOR", "RPC_UPDATEEVENT", "RPC_UPDATESITENAMEONHARDWARE",
        "RPC_UPDATE_MEMORYDOWNLOAD_ITEM", "RPC_UPDATE_R3300_VERSION_INFO", "RPC_UPDATE_SITENAME_FROM_HARDWARE",
        "RPC_VIEWSERVERLOGFILE"
    };
}

// The names one a line, so that a failure shows them all.
std::string Joined(const std::vector<std::string> &names)
{
    std::string text;
    for (const std::string &name : names)
        text += name + "\n";
    return text;
}

// The running program with what every family's table needs, and this
// process's own access to its database for what the tables' checks read.
class AllCallNames : public R3300HandlerCalls {
protected:
    // The measurement table's inputs belong to a controller of their own,
    // apart from the inputs other tables count.
    static constexpr int MeasuredController = 515151;
    // The join table's string groups likewise: a controller with string
    // groups is not built again.
    static constexpr int JoinedController = 525252;

    static void SetUpTestSuite()
    {
        // The alarm-clearing mode read at start, as the statistics table
        // expects; the action queue and memory checks logged.
        R3300HandlerCalls::SetUpTestSuite({{"AUTO CLEAR", "ENABLED", "Yes"},
                                           {"LOG", "LogActionQueue", "TRUE"},
                                           {"LOG", "LogMemories", "TRUE"}},
                                          [](TR3300HandlerWorld &world) {
                                              R3300MeasurementCallStore(world, MeasuredController);
                                              VirtualSiteJoinCallStore(JoinedController);
                                              R3300StringCallStore(world);
                                              R3300RealTimeCallStore(world);
                                          });
        World().R3300Simulator().SetSiteName(TR3300HandlerWorld::R3300Slave, "North");
        const TFbConnectionParams &params = World().Database().Params();
        InitializeDBAccess(params.Database, params.User, params.Password, 1, 100, PersistedClasses());
        R3300AlarmCallStore(World());
        const fs::path exports = World().Daemon().Home() / "Exports" / "Complete";
        fs::create_directories(exports);
        WriteWholeFile(exports / "one.zip", "export");
    }
    static void TearDownTestSuite()
    {
        FinalizeDBAccess();
        R3300HandlerCalls::TearDownTestSuite();
    }
};

TEST(CallNames, TheCallTableDescribesEveryNameTheHandlerClassesListAndNoOther)
{
    const std::set<std::string> described = DescriptorNames();
    EXPECT_EQ(described, HandlerNames());
    EXPECT_EQ(described.size(), 289u);
}

// Every name of the server on one administrator's connection, each with
// well-typed parameters: the reply agrees with the name's descriptor and is
// read whole, and the call after it is answered as its own.
TEST_F(AllCallNames, EveryNameIsAnsweredAsItsDescriptorSaysOnOneConnection)
{
    const auto client = World().LogIn(World().Admin());
    const TCallCaseContext context{World(), *client};
    std::set<std::string> called;
    const auto runAll = [&](const TCallCases &cases) {
        // One case at a time, so that a call that raises names itself and
        // the rest still run.
        for (const TCallCase &each : cases) {
            called.insert(each.Call);
            SCOPED_TRACE(each.Call);
            if (!each.Refusal.empty()) {
                EXPECT_THAT(ErrorReply(*client, each.Call, each.Request), Optional(HasSubstr(each.Refusal)));
                ExpectLegacyVersionInStep(*client, each.Call);
                continue;
            }
            EXPECT_NO_THROW(RunCallCases(*client, TCallCases{each}, [&](const TCallCase &) {
                if (each.After)
                    each.After();
                ExpectLegacyVersionInStep(*client, each.Call);
            }));
        }
    };
    // The tables that count stored records first; then the controller
    // table, which builds the R3300's site from the controller.
    R3300MeasurementCallCases(context, runAll);
    VirtualSiteJoinCallCases(context, runAll);
    R3300StringCallCases(context, runAll);
    R3300RealTimeCallCases(context, runAll);
    R3300AlarmCallCases(context, runAll);
    R3300ControllerCallCases(context, runAll);
    SecurityCallCases(context, runAll);
    ServerStatsCallCases(context, runAll);
    ReportImportExportCallCases(context, runAll);
    std::vector<std::string> uncalled, undescribed;
    const std::set<std::string> described = DescriptorNames();
    std::ranges::set_difference(described, called, std::back_inserter(uncalled));
    std::ranges::set_difference(called, described, std::back_inserter(undescribed));
    EXPECT_EQ(Joined(uncalled), Joined(NotYetShared()));
    EXPECT_EQ(Joined(undescribed), "");
}

} // namespace
