#include "server/calls/tests/R3300HandlerFixture.h"

#include "KroShare/uIntegerList.h"
#include "model/jobs/uExportJob.h"
#include "model/jobs/uExportRequest.h"
#include "model/jobs/uImportJob.h"
#include "model/jobs/uReportItem.h"
#include "model/users/uVeltoAction.h"
#include "model/users/uVeltoActionSetting.h"
#include "server/calls/tests/HandlerCallHelpers.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uStoredRecord.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace fs = std::filesystem;

namespace {

// The rights that guard storing report requests, import jobs and export
// requests, uploading files and stopping or deleting exports.
const std::vector<TVeltoActionCode> GuardedActions = {ACTION_IMPORT_NEW,   ACTION_IMPORT_CANCEL, ACTION_REPORTS_NEW,
                                                      ACTION_REPORTS_CANCEL, ACTION_EXPORT_NEW,  ACTION_EXPORT_CANCEL,
                                                      ACTION_EXPORT_DELETE};

// Who may store report requests, import and export jobs, upload files and
// stop or delete exports, for a user of each seeded level and for a level
// holding just one of a call's rights. A refused call is the refusal,
// before any work: no row is stored, no file is written, no client is told.
class ReportImportExportRights : public R3300HandlerCalls {
protected:
    static void SetUpTestSuite()
    {
        R3300HandlerCalls::SetUpTestSuite({}, [](TR3300HandlerWorld &) {
            TGlobalDataCache cache;
            const TServerServices services(ServerParameters());
            TVeltoServerEngine engine(cache, services);
            // The seeded Guest level holds the report rights, as the User
            // level does; without them here, every row has a level it refuses.
            SetRights(engine, engine.Users().GetAccessLevelIdByName("Guest"), {});
        });
        const TFbConnectionParams &params = World().Database().Params();
        InitializeDBAccess(params.Database, params.User, params.Password, 1, 100, PersistedClasses());
    }
    static void TearDownTestSuite()
    {
        FinalizeDBAccess();
        R3300HandlerCalls::TearDownTestSuite();
    }

    // Enables exactly the granted ones of the guarded actions among the
    // level's settings, saving each; answers the settings' texts as they
    // were, by setting key.
    static std::map<int, std::string> Grant(TVeltoActionSettings &settings, const std::vector<TVeltoActionCode> &granted,
                                            const std::function<void(TVeltoActionSetting &)> &save)
    {
        std::map<int, std::string> before;
        for (TVeltoActionSetting *setting : settings.Records()) {
            const auto code = static_cast<TVeltoActionCode>(setting->GetVeltoActionCode());
            if (std::ranges::find(GuardedActions, code) == GuardedActions.end())
                continue;
            before[setting->GetVeltoActionSettingID()] = setting->GetSettings();
            const bool visible = DecodeVeltoActionSettings(setting->GetSettings()).Visible;
            setting->BeginUpdate();
            setting->SetSettings(EncodeVeltoActionSettings(std::ranges::find(granted, code) != granted.end(), visible));
            setting->EndUpdate();
            save(*setting);
        }
        EXPECT_EQ(before.size(), GuardedActions.size()) << "the level lacks a setting of a guarded action";
        return before;
    }

    // With the program stopped, through this process's engine.
    static std::map<int, std::string> SetRights(TVeltoServerEngine &engine, int level,
                                                const std::vector<TVeltoActionCode> &granted)
    {
        TVeltoActionSettings settings;
        engine.Users().GetVeltoActionSettings(settings, level);
        return Grant(settings, granted,
                     [&](TVeltoActionSetting &setting) { engine.Users().SetVeltoActionSetting(setting); });
    }

    // While it runs, through an administrator's connection: the rights the
    // program holds follow the changes it stores.
    static std::map<int, std::string> SetRights(TCvClientConnection &admin, int level,
                                                const std::vector<TVeltoActionCode> &granted)
    {
        TVeltoActionSettings settings;
        admin.Call(
            "RPC_SECURITY_GETVELTOACTIONSETTINGSFILTERED", [&](auto &w) { w.AddInteger(level); },
            [&](auto &r) { r.GetItems(settings); });
        return Grant(settings, granted, [&](TVeltoActionSetting &setting) { SaveSetting(admin, setting); });
    }

    // The call has no reply: the next one shows that it was made.
    static void SaveSetting(TCvClientConnection &admin, const TVeltoActionSetting &setting)
    {
        admin.Call("RPC_SECURITY_SETVELTOACTIONSETTING", [&](auto &w) { w.AddItem(&setting); });
        ExpectLegacyVersionInStep(admin, "RPC_SECURITY_SETVELTOACTIONSETTING");
    }

    static fs::path Home() { return World().Daemon().Home(); }

    // What a guarded call could change: the rows it stores and the files of
    // the folders it writes (imports, report data, export control markers).
    static std::string State()
    {
        std::ostringstream text;
        for (const TItemClass itemClass : {&TReportItem::StaticClass(), &TImportJob::StaticClass(),
                                           &TExportJob::StaticClass(), &TExportRequest::StaticClass()})
            text << itemClass->ClassName() << " " << Count(itemClass) << "\n";
        for (const char *folder : {"Imports", "Data", "Exports/Control"}) {
            std::error_code error;
            for (fs::recursive_directory_iterator it(Home() / folder, error), end; !error && it != end;
                 it.increment(error))
                if (it->is_regular_file())
                    text << fs::relative(it->path(), Home()).string() << " " << it->file_size() << "\n";
        }
        return text.str();
    }

    struct TRow {
        const char *Call;
        TRequest Request;
        // Any one of them lets the call pass.
        std::vector<TVeltoActionCode> Rights;
        // Whether the User level holds one by its seeding.
        bool User;
    };

    static std::vector<TRow> Rows()
    {
        const auto integer = [](int value) { return [value](auto &w) { w.AddInteger(value); }; };
        const auto upload = [](int kind) {
            return [kind](auto &w) {
                w.AddParam("C:\\client\\rights.txt");
                w.AddBytes("piece");
                w.AddInteger(kind);
                w.AddBoolean(false);
            };
        };
        return {
            // Into the import folder, then the report programs' data folder.
            {"UPLOAD_FILE_BYNAME", upload(0), {ACTION_IMPORT_NEW}, false},
            {"UPLOAD_FILE_BYNAME", upload(1), {ACTION_REPORTS_NEW}, true},
            {"SAVE_IMPORT_JOB",
             [](auto &w) {
                 auto job = TImportJob::Create();
                 job->SetUserName("WORKER");
                 job->EndUpdate();
                 w.AddItem(job.get());
             },
             {ACTION_IMPORT_NEW, ACTION_IMPORT_CANCEL},
             false},
            {"SAVEREPORTITEM",
             [](auto &w) {
                 auto item = TReportItem::Create();
                 item->SetUsername("WORKER");
                 item->SetState(risRequested);
                 item->EndUpdate();
                 w.AddItem(item.get());
             },
             {ACTION_REPORTS_NEW, ACTION_REPORTS_CANCEL},
             true},
            {"SAVE_EXPORT_REQUESTS",
             [](auto &w) {
                 TExportRequests requests;
                 TExportRequest &request = *requests.Add();
                 request.SetR3300ID(World().R3300());
                 request.SetExportDescription("by a caller");
                 request.EndUpdate();
                 w.AddItems(requests);
             },
             {ACTION_EXPORT_NEW},
             false},
            {"RPC_PUSH_EXPORT_CONTROL_REQUEST",
             [](auto &w) {
                 w.AddInteger(World().R3300());
                 w.AddIntegers(ListOf({1}));
                 w.AddIntegers(ListOf({3}));
                 w.AddDateTime(TDateTime(46000.0));
                 w.AddDateTime(TDateTime(46001.0));
                 w.AddParam("CSV");
             },
             {ACTION_EXPORT_NEW},
             false},
            {"RPC_PUSH_EXPORT_CONTROL_CANCEL", integer(3), {ACTION_EXPORT_CANCEL}, false},
            {"RPC_CANCEL_EXPORT_REQUEST", integer(7), {ACTION_EXPORT_CANCEL}, false},
            {"RPC_PUSH_EXPORT_CONTROL_DELETE", integer(3), {ACTION_EXPORT_DELETE}, false},
            {"RPC_DELETE_EXPORT_REQUEST", integer(8), {ACTION_EXPORT_DELETE}, false},
        };
    }

    // The call is refused, changes nothing and leaves the connection in step.
    static void ExpectRefused(TCvClientConnection &client, const TRow &row)
    {
        const std::string before = State();
        EXPECT_EQ(ErrorReply(client, row.Call, row.Request), std::string("Access denied: ") + row.Call);
        EXPECT_EQ(State(), before);
        ExpectLegacyVersionInStep(client, row.Call);
    }
};

TEST_F(ReportImportExportRights, GuardedCallsPassByTheSeededRights)
{
    TPushedNotifications pushed(World().LogIn(World().Admin(), true));
    struct TCaller {
        const TDaemonUser &User;
        std::string Level;
        std::unique_ptr<TCvClientConnection> Client;
    } callers[] = {{World().Guest(), "Guest", {}}, {World().User(), "User", {}}, {World().Admin(), "Admin", {}}};
    for (TCaller &caller : callers)
        caller.Client = World().LogIn(caller.User);

    const auto told = [&](std::string_view name) {
        return std::ranges::any_of(pushed.Received(), [&](const auto &each) { return each.first == name; });
    };

    // Every refusal first: Guest's of every row, User's of all but the two
    // its report rights let pass. A message of the bus after them (the
    // administrator's) reaches the clients behind anything the refused calls
    // told.
    int refused = 0;
    for (TCaller &caller : callers)
        for (const TRow &row : Rows())
            if (!PassesAt(caller.Level, false, row.User)) {
                SCOPED_TRACE(caller.Level + " " + row.Call);
                ExpectRefused(*caller.Client, row);
                ++refused;
            }
    EXPECT_EQ(refused, 10 + 8);
    callers[2].Client->Call("RPC_TEST_LOCAL_MESSAGE", [](auto &w) { w.AddParam("refusals done"); },
                            [](auto &r) { r.GetParam(); });
    ASSERT_TRUE(WaitFor([&] { return told("MLEVENT_TESTLOCALMESSAGE"); }));
    for (const auto &[name, data] : pushed.Received()) {
        if (name == "MLEVENT_TESTLOCALMESSAGE")
            break;
        EXPECT_NE(name, "MLEVENT_REPORT_ITEMS_CHANGED");
        EXPECT_NE(name, "MLEVENT_IMPORT_JOBS_CHANGED");
    }

    for (TCaller &caller : callers)
        for (const TRow &row : Rows())
            if (PassesAt(caller.Level, false, row.User)) {
                SCOPED_TRACE(caller.Level + " " + row.Call);
                EXPECT_EQ(ErrorReply(*caller.Client, row.Call, row.Request), std::nullopt);
            }
    // What passes is told as usual.
    EXPECT_TRUE(WaitFor([&] { return told("MLEVENT_IMPORT_JOBS_CHANGED"); }));
}

// A level holding just one of a call's rights may make it, each right in
// turn; holding none of them, it may not.
TEST_F(ReportImportExportRights, AnyOneOfACallsRightsSuffices)
{
    TGlobalDataCache cache;
    const TServerServices services(ServerParameters());
    const int level = TVeltoServerEngine(cache, services).Users().GetAccessLevelIdByName("User");
    const auto global = World().LogInAsGlobal();
    const std::map<int, std::string> seeded = SetRights(*global, level, {});
    const auto client = World().LogIn(World().User());
    for (const TRow &row : Rows()) {
        for (const TVeltoActionCode right : row.Rights) {
            SCOPED_TRACE(std::string(row.Call) + " holding right " + std::to_string(right));
            SetRights(*global, level, {right});
            EXPECT_EQ(ErrorReply(*client, row.Call, row.Request), std::nullopt);
        }
        SCOPED_TRACE(std::string(row.Call) + " holding none of its rights");
        // Every guarded right but the call's own.
        std::vector<TVeltoActionCode> others;
        std::ranges::copy_if(GuardedActions, std::back_inserter(others), [&](TVeltoActionCode code) {
            return std::ranges::find(row.Rights, code) == row.Rights.end();
        });
        SetRights(*global, level, others);
        ExpectRefused(*client, row);
    }

    // The seeded rights again, for the suite's other tests.
    TVeltoActionSettings settings;
    global->Call(
        "RPC_SECURITY_GETVELTOACTIONSETTINGSFILTERED", [&](auto &w) { w.AddInteger(level); },
        [&](auto &r) { r.GetItems(settings); });
    for (TVeltoActionSetting *setting : settings.Records())
        if (const auto text = seeded.find(setting->GetVeltoActionSettingID()); text != seeded.end()) {
            setting->BeginUpdate();
            setting->SetSettings(text->second);
            setting->EndUpdate();
            SaveSetting(*global, *setting);
        }
}

} // namespace
