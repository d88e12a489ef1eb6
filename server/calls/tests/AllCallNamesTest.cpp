/*
 * Checks the server's whole call protocol from the client's side: that the call table and the
 * handler classes list the same names, and that each described name is answered on one
 * administrator's connection. Each family function builds a table of cases and hands it to a
 * runner, which sends the cases in order over the shared client. The cases of a table share local
 * variables, so a reply's key feeds the requests after it and the order within a table matters.
 * The fixture stores the records the tables read before the tests start. The order of the tables
 * matters too, as some of them change what others read.
 */
#include "server/calls/tests/AllCallCases.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uvpEventItem.h"
#include "model/events/uCvEvent.h"
#include "model/events/uCvEventType.h"
#include "model/exports/uExportXMLWriter.h"
#include "model/jobs/uCvMemoryDownloadQueueItem.h"
#include "model/jobs/uReportItem.h"
#include "model/measurements/uR3302DownloadSummaryInfo.h"
#include "model/settings/uVeltoLogItem.h"
#include "model/sites/uConfigurationDifference.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uSiteCommStats.h"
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

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

namespace fs = std::filesystem;

namespace {

// The two trailing spaces belong to the value. The fixture stores its event with this state and
// the event table sends the same text in its requests, so the two must stay identical.
constexpr const char *HistoricState = "H  ";

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Optional;

// Every name the server answers, as its handler classes list them.
std::set<std::string> HandlerNames()
{
    // The set alone would swallow a name listed by two classes, so the result of each insert is
    // checked. The check is an EXPECT, so the loop goes on and one run reports every duplicate.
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

// Collects the names of the call table and reports a name described twice, which the set would
// otherwise merge without notice. Both tests use it: one compares it with the handlers' names, the
// other with the names called.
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
    // These values are filled by the replies and read by later requests. The lambdas hold
    // references to them, so a request sees what the earlier calls left there, and the table must
    // be run before this function returns.
    TVeltoActions actions;
    TAccessLevels levels;
    TVeltoActionSettings settings;
    int admin = 0, added = 0;
    // Gives 0 for a name that is not in the list, which is why the replies below check that the
    // key found is greater than 0.
    const auto levelKey = [&](const std::string &name) {
        for (const TAccessLevel *level : levels.Records())
            if (level->GetName() == name)
                return level->GetPrimaryKey();
        return 0;
    };
    // A level not stored yet. Its key is known after the second read of the levels, where it is
    // looked up by name and kept in added for the delete.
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
             // The list still holds the first read's records. Clearing it makes the lookup below
             // prove that the saved level is in this reply. The key in admin is a plain number and
             // outlives the cleared records.
             levels.Clear();
             r.GetItems(levels);
             added = levelKey("Auditors");
             EXPECT_GT(added, 0);
         }},
        {"RPC_SECURITY_GETVELTOACTIONSETTINGSFILTERED", [&](auto &w) { w.AddInteger(admin); },
         [&](auto &r) {
             // Kept for three later cases: the first setting is read by its key, then saved back,
             // and the count is the measure for the read of all settings.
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
             // The comparison is strict, so the database must hold settings beyond those the
             // filtered call returned for the Admin level.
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
    // The fixture's event is stored at 46000.5, inside this window of 45000 to 47000, so the query
    // by date below must return its key. Moving either bound or the event past the other breaks
    // that case.
    const TDateTime from(45000.0), to(47000.0);
    // Makes a reply check that reads a key list and looks for the expected keys in it, allowing
    // others beside them. With an empty list it checks just that the reply reads as a list of
    // integers. The vector is captured by value because the argument is a temporary, gone before
    // the table runs.
    const auto keys = [](const std::vector<int> &expected) {
        return [expected](TCvParamRIndyCompression &r) {
            TIntegerList list;
            r.GetIntegers(list);
            for (const int key : expected)
                EXPECT_THAT(Values(list), Contains(key));
        };
    };
    // Shared by the reads with and without children: exactly one event must come back, the one
    // asked for. The assertion comes first, as item 0 is read after it; when it fails, it leaves
    // this lambda and not the test.
    const auto events = [event](TCvParamRIndyCompression &r) {
        TCvEvents list;
        r.GetItems(list);
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list.GetItem(0)->GetPrimaryKey(), event);
    };
    // Both notification calls take the recipients and then the event's key. The text is copied
    // into the returned lambda, since the string built from the literal ends before the request is
    // written.
    const auto notify = [event](const std::string &recipients) {
        return [event, recipients](TCvParamWIndyCompression &w) {
            w.AddParam(recipients);
            w.AddInteger(event);
        };
    };
    // Set by the read of the event types and sent by the notify case after it, so those two cases
    // must keep their order.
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
             // Seven more integers follow the two dates, all 0. The parameters are written by
             // position, so their number and order must match what the call reads.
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
    // Returns a record still owned by users, so the pointer holds until that list is cleared.
    // Callers use it at once and keep the keys instead.
    const auto find = [&](const std::string &name) {
        for (const TCvUser *user : users.Records())
            if (SameText(user->GetUserName(), name))
                return user;
        // The cast gives both return statements the same type. A bare nullptr would make the
        // lambda's return type deduce differently and fail to compile.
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
             // The new user takes the access level of the administrator's record, which the first
             // read of the users left in the list. This case therefore has to come before the read
             // that clears it.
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
             // A user has two keys here: the password calls below go by the password key, the
             // delete by the user key. Both are copied out of the record.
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
             // The note goes out with 0 in first place, and the reply brings the key that the next
             // case reads the note back by.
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
             // The fixture writes the text "export" into this file. That is 6 bytes, so the size
             // call must give 6, and the part from offset 0 with length 6 is the whole file.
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
    // The list owns the record and the pointer merely borrows it, so that the name can be set
    // before the list goes to the writer.
    TCvR3300 *controller = static_cast<TCvR3300 *>(controllers.InsertItem(TCvR3300::Create()));
    controller->SetSiteName("Nowhere");
    controller->EndUpdate();
    writer.AddR3300s(controllers);
    TSiteInfoes sites;
    sites.InsertItem(TSiteInfo::Create())->EndUpdate();
    writer.AddSiteInfoes(sites);
    writer.ExportItem().GetConnectionInfoes().InsertItem(TConnectionInfoSocket::Create())->EndUpdate();
    // The writer saves to a file, so the document takes a detour over the disk. The text returned
    // is read in full before the folder goes out of scope.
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
    // This reason comes back in the refusal that the GETREPORT case expects: "Report processing
    // failed." followed by "no data". Changing one text means changing the other.
    report->SetReason("no data");
    report->EndUpdate();
    // Receives the key under which the report was saved. GETREPORT sends it and has no Reply,
    // which makes the runner expect an error reply.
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
             // The reply is read in the order it is written: the flag, the differences, then two
             // records. The records are not checked, but they must be taken out of the stream as
             // well.
             EXPECT_FALSE(r.GetBoolean());
             TConfigurationDifferences differences;
             r.GetItems(differences);
             r.GetItem();
             r.GetItem();
         }},
    };
    run(cases);
}

// The schedule, log-file and communication-statistics handlers' calls: a
// planner event of the table's own is saved, found, read and deleted; the
// download queue and the statistics are read as the program holds them,
// and the R3302's summaries asked of the database and of the controller.
// Last, as it stops the status readings and resets the statistics.
void DiagnosticsCallCases(const TCallCaseContext &context, const TRunCallCases &run)
{
    const int r3300 = context.World.R3300(), r3302 = context.World.R3302();
    constexpr int resource = 5;
    // Times count in days, so the planner event runs from 46010.5 for 1/24 of a day, one hour. The
    // search by resource covers 46009.5 to 46011.5, and the summaries are asked for 45980.5 to
    // 46010.5.
    const TDateTime day(46010.5);
    // Builds a request holding the one planner event under the given key: 0 to save it, the stored
    // key to delete it. The key is captured by value, as the parameter is gone when the request is
    // written.
    const auto plannerEvents = [&](int key) {
        return [&, key](TCvParamWIndyCompression &w) {
            TvpEventItems list;
            auto event = TvpEventItem::Create();
            event->SetPrimaryKey(key);
            event->SetResourceID(resource);
            event->SetStartTime(day);
            event->SetEndTime(TDateTime(day.Value + 1.0 / 24));
            event->SetDescription("battery check");
            event->EndUpdate();
            list.InsertItem(std::move(event));
            w.AddItems(list);
        };
    };
    // An empty list gives the update and delete calls a parameter of the right type that names no
    // job.
    const auto noJobs = [](TCvParamWIndyCompression &w) { w.AddItems(TCvMemoryDownloadQueueItems()); };
    const auto controller = [&](TCvParamWIndyCompression &w) { w.AddInteger(r3300); };
    const auto summaries = [&](TCvParamWIndyCompression &w) {
        w.AddInteger(r3302);
        w.AddDateTime(TDateTime(day.Value - 30));
        w.AddDateTime(day);
    };
    // Checks that the reply reads as a list of summaries and sets no expectation on how many there
    // are. The database and the controller call share it.
    const auto readSummaries = [](TCvParamRIndyCompression &r) {
        TR3302DownloadSummaryInfoes list;
        r.GetItems(list);
    };
    const auto isTrue = [](TCvParamRIndyCompression &r) { EXPECT_TRUE(r.GetBoolean()); };
    const auto integer = [](TCvParamRIndyCompression &r) { r.GetInteger(); };
    const auto dateTime = [](TCvParamRIndyCompression &r) { r.GetDateTime(); };
    // Set while the table runs. The delete case therefore wraps plannerEvents(saved) in a lambda
    // of its own: called directly in the table, it would take the key while it is still 0.
    int saved = 0;
    const TCallCases cases = {
        {"RPC_SAVEVPEVENTS", plannerEvents(0), isTrue},
        {"RPC_GETVPEVENTIDSBYRESOURCEID",
         [&](auto &w) {
             w.AddInteger(resource);
             w.AddDateTime(TDateTime(day.Value - 1));
             w.AddDateTime(TDateTime(day.Value + 1));
         },
         [&](auto &r) {
             TIntegerList keys;
             r.GetIntegers(keys);
             // Exactly one key is wanted, so no other planner event of this resource may lie in
             // the window. The key is then used to read and delete the event, and the next id
             // asked for must be greater than it.
             ASSERT_EQ(keys.Count(), 1);
             saved = keys.Get(0);
         }},
        {"RPC_GETVPEVENTSBYID", [&](auto &w) { w.AddIntegers(ListOf({saved})); },
         [](auto &r) {
             TvpEventItems events;
             r.GetItems(events);
             ASSERT_EQ(events.Count(), 1);
             EXPECT_EQ(events.GetItem(0)->GetDescription(), "battery check");
         }},
        {"RPC_DELETEVPEVENTS", [&](auto &w) { plannerEvents(saved)(w); }, isTrue},
        {"RPC_GETNEXTID", [](auto &w) { w.AddParam("TvpEventItem"); },
         [&](auto &r) { EXPECT_GT(r.GetInteger(), saved); }},
        {"RPC_COUNT_MEMORY_DOWNLOAD_MANAGER_ITEMS", controller, integer},
        {"RPC_GETMEMORYDOWNLOADMANAGERITEMS", [](auto &w) { w.AddDateTime(TDateTime()); },
         [](auto &r) {
             TCvMemoryDownloadQueueItems jobs;
             r.GetItems(jobs);
             // The date follows the jobs in the reply and has to be read too, or it would be left
             // in the stream for the next call.
             r.GetDateTime();
         }},
        {"RPC_UPDATE_MEMORYDOWNLOAD_ITEM", noJobs, nullptr},
        {"RPC_DELETE_MEMORYDOWNLOAD_ITEM", noJobs, nullptr},
        {"RPC_GET_MEMORYDOWNLOAD_KEYS", [](auto &w) { w.AddBoolean(true); },
         [](auto &r) {
             TIntegerList keys;
             r.GetIntegers(keys);
         }},
        {"RPC_GET_R3302_DATABASE_SUMMARY_TIMESTAMPS", summaries, readSummaries},
        {"RPC_GET_R3302_MONITOR_SUMMARY_TIMESTAMPS", summaries, readSummaries},
        {"RPC_VIEWSERVERLOGFILE", nullptr,
         [](auto &r) {
             TVeltoLogItems items;
             r.GetItems(items);
         }},
        {"RPC_SETLOGGINGFLAG",
         [](auto &w) {
             w.AddParam("LOG_CONNECT");
             w.AddBoolean(true);
         },
         isTrue},
        {"RPC_SITECONNSTATS_ALL", [](auto &w) { w.AddBoolean(false); },
         [](auto &r) {
             TSiteCommStatses stats;
             r.GetItems(stats);
         }},
        {"RPC_SITECONNSTATS_TIMEOUTCOUNT", controller, integer},
        {"RPC_SITECONNSTATS_BAUDRATE", controller, integer},
        {"RPC_SITECONNSTATS_MODBUSERRORS", controller, integer},
        {"RPC_SITECONNSTATS_LASTTIMEOUT", controller, dateTime},
        {"RPC_SITECONNSTATS_LASTSUCCESS", controller, dateTime},
        {"RPC_SITECONNSTATS_UPDATEVERSION", controller, isTrue},
        {"RPC_SITECONNSTATS_RESETSITE", controller, isTrue},
        {"RPC_SITECONNSTATS_RESETALL", nullptr, nullptr},
        {"RPC_STOP_STATUSREADING", nullptr, nullptr},
    };
    run(cases);
}

// The names one a line, so that a failure shows them all.
std::string Joined(const std::vector<std::string> &names)
{
    // Each name ends with a line break, the last one included: the names A and B give "A\nB\n",
    // and no names give an empty text.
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
    // The configuration and data tables' inputs belong to R3300s of their
    // own on the R3300's link, as further slaves of the simulated R3300:
    // their strings are apart from those the other tables count.
    static constexpr int ConfiguredSlave = 2;
    // Must differ from ConfiguredSlave: both controllers share the R3300's link, where the slave
    // address tells them apart.
    static constexpr int DataSlave = 3;

    // Stores a further controller on the R3300's link and returns its key, under which the table's
    // inputs are then stored. The slave given here must be the one handed to the store function,
    // so that record and simulator agree.
    static int SpareR3300(const TR3300HandlerWorld &world, const std::string &name, int slave)
    {
        return Stored<TCvR3300>([&](TCvR3300 &r3300) {
            r3300.SetSiteName(name);
            r3300.SetConnectionInfoID(world.R3300Link());
            r3300.SetModBusAddress(slave);
            r3300.SetMonitorType(1);
        });
    }

    // Key of the stored historic event, set once for the suite. The event table looks it up and
    // the user table saves its note on it.
    static inline int FEvent = 0;

    static void SetUpTestSuite()
    {
        // The alarm-clearing mode read at start, as the statistics table
        // expects; the action queue and memory checks logged; the data
        // table's report window.
        R3300HandlerCalls::SetUpTestSuite({{"AUTO CLEAR", "ENABLED", "Yes"},
                                           {"LOG", "LogActionQueue", "TRUE"},
                                           {"LOG", "LogMemories", "TRUE"},
                                           {"REPORTS", "REPORT_EVENT_GROUP_TIME_WINDOW", "60"}},
                                          [](TR3300HandlerWorld &world) {
                                              // This callback stores the records that must be
                                              // there before the program runs. The two spare
                                              // controllers are stored as their functions'
                                              // arguments are evaluated, so their keys exist
                                              // before the inputs that refer to them.
                                              R3300MeasurementCallStore(world, MeasuredController);
                                              VirtualSiteJoinCallStore(JoinedController);
                                              R3300StringCallStore(world);
                                              R3300RealTimeCallStore(world);
                                              VirtualSiteConfigCallStore(
                                                  world, SpareR3300(world, "West", ConfiguredSlave),
                                                  ConfiguredSlave);
                                              VirtualSiteDataCallStore(world, SpareR3300(world, "East", DataSlave),
                                                                       DataSlave);
                                          });
        // The controller table reads this name from the simulated R3300, and the site table
        // changes it later.
        World().R3300Simulator().SetSiteName(TR3300HandlerWorld::R3300Slave, "North");
        const TFbConnectionParams &params = World().Database().Params();
        // Opens this process's own access to the program's database. It has to come before the
        // alarm records, which are stored through it.
        InitializeDBAccess(params.Database, params.User, params.Password, 1, 100, PersistedClasses());
        R3300AlarmCallStore(World());
        FEvent = StoredEvent(World().R3300(), HistoricState, TDateTime(46000.5));
        // The client asks for the file under "Exports", while it lies in the folder Complete below
        // that.
        const fs::path exports = World().Daemon().Home() / "Exports" / "Complete";
        fs::create_directories(exports);
        WriteWholeFile(exports / "one.zip", "export");
    }
    static void TearDownTestSuite()
    {
        // Closes this process's access first, while the world that holds the database is still
        // there.
        FinalizeDBAccess();
        R3300HandlerCalls::TearDownTestSuite();
    }
};

TEST(CallNames, TheCallTableDescribesEveryNameTheHandlerClassesListAndNoOther)
{
    const std::set<std::string> described = DescriptorNames();
    EXPECT_EQ(described, HandlerNames());
    // The comparison above would still pass if a name were added to or dropped from both lists
    // together. The fixed count makes such a change show, and has to be updated along with it.
    EXPECT_EQ(described.size(), 289u);
}

// Every name of the server on one administrator's connection, each with
// well-typed parameters: the reply agrees with the name's descriptor and is
// read whole, or is the error reply the case expects, and the call after it
// is answered as its own. The calls without a reply (among them the settings
// saves, the site test summary, the download queue's changes) leave nothing
// in the stream.
TEST_F(AllCallNames, EveryNameIsAnsweredAsItsDescriptorSaysOnOneConnection)
{
    // One client serves all the tables, so bytes left over from one reply would disturb the calls
    // after it. The context refers to this client, which lives until the test ends.
    const auto client = World().LogIn(World().Admin());
    const TCallCaseContext context{World(), *client};
    std::set<std::string> called;
    const auto runAll = [&](const TCallCases &cases) {
        // One case at a time, so that a call that raises names itself and
        // the rest still run.
        for (const TCallCase &each : cases) {
            // Recorded before the call is made, so a call that fails still counts as called. The
            // list of uncalled names then shows the names that have no case in the tables.
            called.insert(each.Call);
            SCOPED_TRACE(each.Call);
            const TCvCallDescriptor *call = FindCallDescriptor(each.Call);
            // A failed assertion returns from this lambda: the rest of this table is skipped and
            // the next tables still run. The name is already recorded, so it appears among the
            // undescribed ones as well.
            ASSERT_TRUE(call);
            // The descriptor says there is a reply but the case does not read one, so the case
            // stands for a refusal, as GETREPORT does. A call without a reply goes on to the
            // normal run below. After is not used for a refused case.
            if (call->HasReply && !each.Reply) {
                EXPECT_THAT(ErrorReply(*client, each.Call, each.Request), Optional(HasSubstr(each.Refusal)));
                ExpectLegacyVersionInStep(*client, each.Call);
                continue;
            }
            // The case is run as a table of one. Copying it is harmless to the shared values,
            // since the copied lambdas still refer to the variables of the family's function,
            // which is waiting for this run.
            EXPECT_NO_THROW(RunCallCases(*client, TCallCases{each}, [&](const TCallCase &) {
                // The case's own check comes before the next call on the connection, so it sees
                // the state the case left behind.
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
    VirtualSiteConfigCallCases(context, runAll);
    VirtualSiteDataCallCases(context, runAll);
    R3300AlarmCallCases(context, runAll);
    R3300ControllerCallCases(context, runAll);
    SecurityCallCases(context, runAll);
    // This table and the next share the stored event. The user table saves a note on it.
    EventCallCases(context, FEvent, runAll);
    UserCallCases(context, FEvent, runAll);
    ServerStatsCallCases(context, runAll);
    ReportImportExportCallCases(context, runAll);
    OtherCallCases(context, runAll);
    // It renames the R3300.
    R3300SiteCallCases(context, runAll);
    DiagnosticsCallCases(context, runAll);
    std::vector<std::string> uncalled, undescribed;
    const std::set<std::string> described = DescriptorNames();
    // The algorithm needs sorted ranges, which the sets provide. With A and B described and B and
    // C called, A ends up in uncalled and C in undescribed, so gaps in the tables and misspelt
    // names are told apart.
    std::ranges::set_difference(described, called, std::back_inserter(uncalled));
    std::ranges::set_difference(called, described, std::back_inserter(undescribed));
    EXPECT_EQ(Joined(uncalled), "");
    EXPECT_EQ(Joined(undescribed), "");
}

} // namespace
