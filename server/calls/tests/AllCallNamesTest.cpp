#include "server/calls/tests/AllCallCases.h"

#include "KroShare/uIntegerList.h"
#include "model/events/uCvEvent.h"
#include "model/events/uCvEventType.h"
#include "model/exports/uExportXMLWriter.h"
#include "model/jobs/uReportItem.h"
#include "model/sites/uConfigurationDifference.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uSiteInfo.h"
#include "model/users/uAccessLevel.h"
#include "model/users/uCvUser.h"
#include "model/users/uVeltoAction.h"
#include "model/users/uVeltoActionSetting.h"
#include "protocol/uCvCallTable.h"
#include "server/calls/tests/HandlerCallHelpers.h"
#include "server/calls/tests/R3300HandlerFixture.h"
#include "server/calls/uCvHandlerRecords.h"
#include "server/engine/tests/StoredEvents.h"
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

constexpr const char *HistoricState = "H  ";

using ::testing::Contains;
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

// The event handler's calls around one stored historic event of the R3300
// (historic, so that no table counting present events sees it).
void EventCallCases(const TCallCaseContext &context, int event, const TRunCallCases &run)
{
    const int r3300 = context.World.R3300();
    const TDateTime from(45000.0), to(47000.0);
    const auto keys = [](const std::vector<int> &expected) {
        return [expected](TCvParamRIndyCompression &r) {
            TIntegerList list;
            r.GetIntegers(list);
            for (const int key : expected)
                EXPECT_THAT(Values(list), Contains(key));
        };
    };
    const auto events = [event](TCvParamRIndyCompression &r) {
        TCvEvents list;
        r.GetItems(list);
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list.GetItem(0)->GetPrimaryKey(), event);
    };
    const auto notify = [event](const std::string &recipients) {
        return [event, recipients](TCvParamWIndyCompression &w) {
            w.AddParam(recipients);
            w.AddInteger(event);
        };
    };
    int type = 0;
    const TCallCases cases = {
        {"RPC_GETCRITICALEVENTIDLIST", nullptr, keys({})},
        {"RPC_GETEVENTKEYSFOREVENTSTATE",
         [&](auto &w) {
             w.AddInteger(r3300);
             w.AddInteger(0);
             w.AddParam(HistoricState);
         },
         keys({})},
        {"RPC_GETEVENTSBYID_WITHOUT_CHILDREN", [&](auto &w) { w.AddIntegers(ListOf({event})); }, events},
        {"RPC_GETEVENTSBYID", [&](auto &w) { w.AddIntegers(ListOf({event})); }, events},
        {"RPC_GETHISTORICEVENTS",
         [&](auto &w) {
             w.AddInteger(r3300);
             w.AddDateTime(from);
             w.AddDateTime(to);
             w.AddInteger(0);
             w.AddInteger(0);
         },
         keys({})},
        {"RPC_GETEVENTHISTORY",
         [&](auto &w) {
             w.AddInteger(r3300);
             w.AddDateTime(from);
             w.AddDateTime(to);
             for (int i = 0; i < 7; ++i)
                 w.AddInteger(0);
         },
         keys({})},
        {"RPC_GETEVENTIDSBYDATE",
         [&](auto &w) {
             w.AddInteger(r3300);
             w.AddDateTime(from);
             w.AddDateTime(to);
             w.AddInteger(0);
             w.AddBoolean(true);
         },
         keys({event})},
        {"RPC_GET_FIRST_EVENT", [](auto &w) { w.AddParam(HistoricState); }, [](auto &r) { r.GetItem(); }},
        {"RPC_EMAILEVENT", notify("ops@example.org"), [](auto &r) { EXPECT_TRUE(r.GetBoolean()); }},
        {"RPC_SMSEVENT", notify("+441632960000"), [](auto &r) { EXPECT_TRUE(r.GetBoolean()); }},
        {"RPC_GETEVENTTYPES", [](auto &w) { w.AddBoolean(false); },
         [&](auto &r) {
             TCvEventTypes types;
             r.GetItems(types);
             ASSERT_GT(types.Count(), 0);
             type = types.GetItem(0)->GetPrimaryKey();
         }},
        {"RPC_SETEVENTTYPENOTIFY",
         [&](auto &w) {
             w.AddInteger(type);
             w.AddBoolean(true);
         },
         [](auto &r) { EXPECT_EQ(r.GetParam(), "DONE"); }},
        // Listed, without an operation.
        {"RPC_UPDATEEVENT", nullptr, nullptr},
        {"RPC_SAVEEVENT", nullptr, nullptr},
    };
    run(cases);
}

// The user handler's calls: a user of the table's own is saved, given a
// password and deleted again; a note is saved on the stored event and read
// back; the export folder's file is fetched.
void UserCallCases(const TCallCaseContext &context, int event, const TRunCallCases &run)
{
    const TDaemonUser &admin = context.World.Admin();
    TCvUsers users;
    int added = 0, addedPassword = 0, note = 0;
    const auto find = [&](const std::string &name) {
        for (const TCvUser *user : users.Records())
            if (SameText(user->GetUserName(), name))
                return user;
        return static_cast<const TCvUser *>(nullptr);
    };
    const auto isTrue = [](auto &r) { EXPECT_TRUE(r.GetBoolean()); };
    const TCallCases cases = {
        {"RPC_GETUSERS", nullptr,
         [&](auto &r) {
             r.GetItems(users);
             EXPECT_TRUE(find(admin.Name));
         }},
        {"RPC_GETUSER", [&](auto &w) { w.AddInteger(admin.UserID); },
         [&](auto &r) { EXPECT_EQ(RecordAs<TCvUser>(r.GetItem())->GetUserID(), admin.UserID); }},
        {"RPC_SAVEUSER",
         [&](auto &w) {
             auto user = TCvUser::Create();
             user->SetUserName("Temp");
             user->SetAccessLevel(find(admin.Name)->GetAccessLevel());
             user->EndUpdate();
             w.AddItem(user.get());
         },
         isTrue},
        {"RPC_GETUSERS", nullptr,
         [&](auto &r) {
             users.Clear();
             r.GetItems(users);
             const TCvUser *user = find("Temp");
             ASSERT_TRUE(user);
             added = user->GetUserID();
             addedPassword = user->GetUserPasswordID();
         }},
        {"RPC_SETPASSWORD",
         [&](auto &w) {
             w.AddInteger(addedPassword);
             w.AddParam(GetPasswordHash("TEMP", "T3mp-pw"));
         },
         isTrue},
        {"RPC_GETPASSWORD",
         [&](auto &w) {
             w.AddInteger(addedPassword);
             w.AddParam("T3mp-pw");
         },
         [](auto &r) { r.GetParam(); }},
        {"RPC_DELETEUSER", [&](auto &w) { w.AddInteger(added); }, isTrue},
        {"RPC_SAVENOTE",
         [&](auto &w) {
             w.AddInteger(0);
             w.AddParam("checked by the table");
             w.AddInteger(event);
         },
         [&](auto &r) {
             note = r.GetInteger();
             EXPECT_GT(note, 0);
         }},
        {"RPC_GETNOTE", [&](auto &w) { w.AddInteger(note); },
         [](auto &r) { EXPECT_EQ(r.GetParam(), "checked by the table"); }},
        {"RPC_GET_FILE_SIZE",
         [](auto &w) {
             w.AddParam("Exports");
             w.AddParam("one.zip");
         },
         [](auto &r) { EXPECT_EQ(r.GetInteger(), 6); }},
        {"RPC_GET_FILE_PART",
         [](auto &w) {
             w.AddParam("Exports");
             w.AddParam("one.zip");
             w.AddInteger(0);
             w.AddInteger(6);
         },
         [](auto &r) { EXPECT_EQ(r.GetBytes(), "export"); }},
        {"RPC_GET_EMAIL_NOTIFICATIONS_ENABLED", [](auto &w) { w.AddBoolean(false); },
         [](auto &r) { r.GetBoolean(); }},
    };
    run(cases);
}

// A site configuration document of a controller, its site and connection
// that no stored site matches by name.
std::string UnmatchedSiteDocument()
{
    TExportXMLWriter writer;
    TCvR3300s controllers;
    TCvR3300 *controller = static_cast<TCvR3300 *>(controllers.InsertItem(TCvR3300::Create()));
    controller->SetSiteName("Nowhere");
    controller->EndUpdate();
    writer.AddR3300s(controllers);
    TSiteInfoes sites;
    sites.InsertItem(TSiteInfo::Create())->EndUpdate();
    writer.AddSiteInfoes(sites);
    writer.ExportItem().GetConnectionInfoes().InsertItem(TConnectionInfoSocket::Create())->EndUpdate();
    TTempFolder folder;
    writer.SaveToFile(folder.File("site.xml"));
    return ReadWholeFile(folder / "site.xml");
}

// The calls whose suites have no table: the R3300's current alarms as the
// controller holds them, a failed report, which is refused with its reason,
// and a configuration document compared with the stored sites.
void OtherCallCases(const TCallCaseContext &context, const TRunCallCases &run)
{
    auto report = TReportItem::Create();
    report->SetUsername("ADMIN");
    report->SetState(risFailed);
    report->SetReason("no data");
    report->EndUpdate();
    int failed = 0;
    const TCallCases cases = {
        {"GETCURRENTALARMS", [&](auto &w) { w.AddInteger(context.World.R3300()); },
         [](auto &r) {
             TCvEvents events;
             r.GetItems(events);
         }},
        {"SAVEREPORTITEM", [&](auto &w) { w.AddItem(report.get()); },
         [&](auto &r) {
             failed = r.GetInteger();
             EXPECT_GT(failed, 0);
         }},
        {"GETREPORT", [&](auto &w) { w.AddInteger(failed); }, nullptr, {},
         "Report is not available. Report processing failed. no data"},
        {"COMPARE_SITE_CONFIGURATION",
         [](auto &w) {
             w.AddInteger(0);
             w.AddParam(UnmatchedSiteDocument());
         },
         [](auto &r) {
             EXPECT_FALSE(r.GetBoolean());
             TConfigurationDifferences differences;
             r.GetItems(differences);
             r.GetItem();
             r.GetItem();
         }},
    };
    run(cases);
}

// The names whose families' tables this suite does not run yet, sorted:
// the schedule, log-file and communication-statistics tables run on a call
// server of their own process; the configuration and data tables' records
// of the R3300 collide with the string and real-time tables'. A name leaves
// this list when its table joins.
std::vector<std::string> NotYetShared()
{
    return {
        "GETDEVICEINPUTBYID", "GETDEVICEINPUTIDSFORR3300", "GETDEVICEINPUTSBYID", "GETDEVICEINPUTSFORMBSTRING",
        "GETMONOBLOCKRANGEFORSTRING", "GETPOSSIBLEDISCHARGEDURATIONS", "RPC_ADD_DISABLE_NOTIFICATIONS_JOB",
        "RPC_ADD_UPDATE_LIMITS_JOB", "RPC_COUNT_MEMORY_DOWNLOAD_MANAGER_ITEMS", "RPC_CREATE_DEVICEINPUTS",
        "RPC_CREATE_STRING_DEVICE_INPUTS", "RPC_DELETEVPEVENTS", "RPC_DELETE_MEMORYDOWNLOAD_ITEM",
        "RPC_GETDEVICEINPUTDATAHEADERANDDETAILS", "RPC_GETDEVICEINPUTDETAILBYID", "RPC_GETDEVICEINPUTDETAILIDS",
        "RPC_GETDEVICEINPUTHEADERBYID", "RPC_GETDEVICEINPUTHEADERIDS", "RPC_GETDEVICEINPUTHEADERIDSBYDATERANGE",
        "RPC_GETDEVICEINPUTRTDATA", "RPC_GETDEVICEINPUTRTHEADERS", "RPC_GETDEVICEINPUTSBYFILTER",
        "RPC_GETDEVICEINPUTSFORR3300BYTYPE", "RPC_GETDEVICEINPUTSUMMARIESBYDATERANGE",
        "RPC_GETDEVICEINPUTSUMMARIESBYID", "RPC_GETDEVICEINPUTSUMMARYIDS", "RPC_GETMEMORYDOWNLOADMANAGERITEMS",
        "RPC_GETNEXTID", "RPC_GETVPEVENTIDSBYRESOURCEID", "RPC_GETVPEVENTSBYID", "RPC_GET_DEVICE_INPUTS_HEADERS",
        "RPC_GET_DEVICE_INPUT_DETAILS_FOR_HEADERS", "RPC_GET_DISCHARGE_START_TIME_FROM_MONITOR",
        "RPC_GET_HISTORIC_DATA_POINTS", "RPC_GET_MEMORYDOWNLOAD_KEYS", "RPC_GET_R3302_DATABASE_SUMMARY_TIMESTAMPS",
        "RPC_GET_R3302_MONITOR_SUMMARY_TIMESTAMPS", "RPC_SAVEVPEVENTS", "RPC_SETLOGGINGFLAG",
        "RPC_SET_CONFIG_UPDATING", "RPC_SITECONNSTATS_ALL", "RPC_SITECONNSTATS_BAUDRATE",
        "RPC_SITECONNSTATS_LASTSUCCESS", "RPC_SITECONNSTATS_LASTTIMEOUT", "RPC_SITECONNSTATS_MODBUSERRORS",
        "RPC_SITECONNSTATS_RESETALL", "RPC_SITECONNSTATS_RESETSITE", "RPC_SITECONNSTATS_TIMEOUTCOUNT",
        "RPC_SITECONNSTATS_UPDATEVERSION", "RPC_STOP_STATUSREADING", "RPC_SYNC_VELTO_TO_MONITOR",
        "RPC_UPDATE_MEMORYDOWNLOAD_ITEM", "RPC_UPDATE_R3300_VERSION_INFO", "RPC_VIEWSERVERLOGFILE"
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

    static inline int FEvent = 0;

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
        FEvent = StoredEvent(World().R3300(), HistoricState, TDateTime(46000.5));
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

// Every name of the server on one administrator's connection (but those not
// yet shared, listed above), each with well-typed parameters: the reply
// agrees with the name's descriptor and is read whole, or is the error reply
// the case expects, and the call after it is answered as its own. The calls
// without a reply (the settings saves, the site test summary) leave nothing
// in the stream.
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
            const TCvCallDescriptor *call = FindCallDescriptor(each.Call);
            ASSERT_TRUE(call);
            if (call->HasReply && !each.Reply) {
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
    EventCallCases(context, FEvent, runAll);
    UserCallCases(context, FEvent, runAll);
    ServerStatsCallCases(context, runAll);
    ReportImportExportCallCases(context, runAll);
    OtherCallCases(context, runAll);
    // Last: it renames the R3300.
    R3300SiteCallCases(context, runAll);
    std::vector<std::string> uncalled, undescribed;
    const std::set<std::string> described = DescriptorNames();
    std::ranges::set_difference(described, called, std::back_inserter(uncalled));
    std::ranges::set_difference(called, described, std::back_inserter(undescribed));
    EXPECT_EQ(Joined(uncalled), Joined(NotYetShared()));
    EXPECT_EQ(Joined(undescribed), "");
}

} // namespace
