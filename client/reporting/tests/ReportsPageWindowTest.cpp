/*
 * Checks the Reports page as the main window shows it, with files in the reports folder and items
 * requested from the server standing in one list. The fixture stores items on the server through a
 * second operator's client. The test fills the folder and the server first, then marks the items
 * as requested, has the report manager take them up and refreshes the page; the order matters
 * because each of these steps uses what the earlier ones left.
 */
#include "client/reporting/uTReportsView.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroDateTime.h"
#include "client/foundation/uClientReportInfo.h"
#include "client/foundation/uClientReportManager.h"
#include "client/foundation/uSecureAction.h"
#include "client/foundation/uVirtualStringTree.h"
#include "client/testkit/MainWindowClient.h"
#include "client/testkit/OtherOperator.h"
#include "model/jobs/uReportItem.h"
#include "protocol/uCvServerModule.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

using namespace kroshare;
using namespace model;
using namespace protocol;

namespace fs = std::filesystem;

namespace {

class ReportsPageWindow : public TOtherOperatorCalls {
protected:
    // Dates shown in the en_GB forms, whatever the machine's locale.
    ReportsPageWindow() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }

    // A report item of the shared account, stored as the server holds it.
    static int ServerItem(int type, int state, const std::string &filename, double daysAgo)
    {
        // EndUpdate follows the last setter and precedes the save; the key is read after the save,
        // since callers use it as the server's key.
        auto item = TReportItem::Create();
        item->SetUsername("GLOBAL");
        item->SetReportType(type);
        item->SetR3300ID(World().R3300());
        // The offset is in days: 0.01 puts the request 14.4 minutes back.
        item->SetRequestTime(Now() - daysAgo);
        item->SetState(state);
        item->SetFilename(filename);
        item->EndUpdate();
        OtherClient().SaveReportItem(*item);
        return item->GetReportItemID();
    }
};

TEST_F(ReportsPageWindow, TheReportsCommandShowsFilesAndRequestsInTheirStates)
{
    const TClientInstallation installation(World(), {});
    TMainWindowClient client;
    TMainForm &window = client.Window();
    ASSERT_TRUE(client.RunUntil([&] { return window.LoggedOn(); }));
    window.Command("anReportsView").trigger();
    ASSERT_TRUE(client.RunUntil([&] { return dynamic_cast<TTReportsView *>(window.ActiveForm()) != nullptr; }));
    auto *view = dynamic_cast<TTReportsView *>(window.ActiveForm());

    const fs::path reports = ReportsFolder();
    fs::create_directories(reports);
    // Written on 2 February 2026 at 09:30 here.
    std::tm local{.tm_sec = 0, .tm_min = 30, .tm_hour = 9, .tm_mday = 2, .tm_mon = 1, .tm_year = 126, .tm_isdst = -1};
    // The file clock need not share the system clock's epoch, so the local time is converted
    // before it can stamp a file.
    const auto stamp = fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(std::mktime(&local)));
    for (const char *name : {"North site log SL.csv", "North discharge DR.pdf", "Quarterly overview O.pdf"}) {
        // The temporary stream closes the file at the end of this statement; a later write would
        // replace the stamp set next.
        std::ofstream(reports / name) << "report";
        fs::last_write_time(reports / name, stamp);
    }
    const int requested = ServerItem(rtOrrindale, risRequested, "South ohmic values I", 0.01);
    const int processing = ServerItem(rtTembrook, risProcessing, "South string history SH", 0.02);
    // Generated, but its file is gone from the server: it stays listed as such.
    const int generated =
        ServerItem(rtPellinor, risGenerated, (World().Daemon().Home() / "Gone alarms SA.pdf").string(), 0.03);
    for (const int key : {requested, processing, generated})
        view->ReportList().AddRequested(key);
    // As the server's notice of the changed items has it.
    TClientReportManager::Singleton().UpdateReportItems();
    view->RefreshAction().trigger();
    std::set<std::string> states;
    for (TVirtualNode *node : view->Tree().VisibleNodes()) {
        states.insert(view->Tree().Text(*node, 3).toStdString());
        // Files found in the folder have negative keys, so only they are held to the stamp; the
        // items carry their own request times.
        if (view->EntryOf(*node)->GetReportInfoID() < 0) {
            EXPECT_EQ(view->Tree().Text(*node, 2), QStringLiteral("02/02/2026 09:30"));
        }
    }
    // Three files and three items make six rows, but the files share one status, so the set holds
    // four.
    EXPECT_EQ(view->Tree().RootNodeCount(), 6);
    EXPECT_EQ(states, (std::set<std::string>{"Viewed", "Requested", "Processing", "Generated"}));
    // The one download that failed said so.
    ASSERT_EQ(client.Dialogs().Messages().size(), 1U);
    EXPECT_EQ(client.Dialogs().Messages()[0].rfind("Could not view report. ", 0), 0U);
    client.Shot("ReportsPage");
}

} // namespace
