#include "qtplatform/tests/QtTestApplication.h"
#include "adminutility/ui/uMainForm.h"

#include "adminutility/ui/tests/AdminHomeFixture.h"
#include "adminutility/ui/uDatabaseBackupForm.h"
#include "adminutility/ui/uListSearchDialog.h"
#include "adminutility/ui/uMaintenanceForm.h"
#include "adminutility/ui/uServicesForm.h"
#include "adminutility/ui/uTestResultPanel.h"
#include "qtplatform/tests/WidgetLegibility.h"
#include "qtplatform/tests/WindowShot.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

using namespace adminutility;

namespace {

// "Email Settings" as a picture's name: "email-settings".
std::string ShotName(const std::string &view)
{
    std::string name;
    for (const char c : view)
        name += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '-';
    return name;
}

// The view of a shown window as laid out now: every text fits and reads, and
// on a real display its picture is kept as admin-<view>.png.
void Look(QWidget &window, const std::string &view)
{
    SCOPED_TRACE(view);
    QApplication::processEvents();
    ASSERT_TRUE(window.isVisible());
    for (const std::string &fault : LegibilityFaults(window))
        ADD_FAILURE() << fault;
    SaveWindowShot(window, "admin-" + ShotName(view));
}

// The program's window with its own pages in administrator mode, with two
// services the fake service manager knows.
class AdminPages : public AdminHomeFixture {
protected:
    AdminPages() : AdminHomeFixture("[Services]\nService0.Process=CvMonitorServer\nService1.Process=CvEmailDispatcher\n")
    {
        FServices->AddService("CvMonitorServer.service", true);
        FServices->AddService("CvEmailDispatcher.service", false);
    }

    TMainFormOptions Options()
    {
        TMainFormOptions options = AdminHomeFixture::Options();
        options.Admin = true;
        return options;
    }
};

} // namespace

// Every page, each of its tabs the user can reach, each state of its test
// result area and each save banner of the bottom bar.
TEST_F(AdminPages, EveryPageTabAndBannerReads)
{
    TMainForm window(Options());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(FDialogs.Messages().empty()) << FDialogs.Messages().front();

    for (int page = 0; page < PageCount; ++page) {
        window.ShowPage(page);
        ASSERT_EQ(window.CurrentPage(), page) << "entry " << page << " is disabled";
        const std::string caption = window.GetNodeByIndex(page).Caption;
        QWidget &shown = *window.Page(page);
        // E-mail by monitor brings the Alarms page's tab of each system's list.
        if (auto *byMonitor = shown.findChild<QCheckBox *>("CheckBoxEmailByMonitor"); byMonitor && !byMonitor->isChecked())
            byMonitor->click();
        // Tabs whose bar is hidden are the page's own stacks, not the user's.
        QList<QTabWidget *> tabs = shown.findChildren<QTabWidget *>();
        tabs.removeIf([](const QTabWidget *tab) { return !tab->isVisible() || !tab->tabBar()->isVisible(); });
        if (tabs.isEmpty())
            Look(window, caption);
        for (QTabWidget *tab : tabs)
            for (int index = 0; index < tab->count(); ++index)
                if (tab->isTabVisible(index)) {
                    tab->setCurrentIndex(index);
                    Look(window, caption + " " + tab->tabText(index).toStdString());
                }
        // The panel has no meta-object of its own, so findChildren cannot pick it.
        for (QStackedWidget *stack : shown.findChildren<QStackedWidget *>()) {
            auto *result = dynamic_cast<TTestResultPanel *>(stack);
            if (!result)
                continue;
            result->ShowInProgress(3);
            Look(window, caption + " test in progress");
            result->ShowFailed(3, "10060:Connection timed out while reaching mail.example.org:587");
            Look(window, caption + " test failed");
            result->ShowPassed();
            Look(window, caption + " test passed");
            result->ShowBegin();
        }
    }

    // The services running, beyond the manager's reach and stopped, as the
    // Services page and the repair tab show them.
    auto &services = dynamic_cast<TServicesForm &>(*window.Page(FPAGE_SERVICES));
    auto &configuration = dynamic_cast<TMaintenanceForm &>(*window.Page(FPAGE_MAINTENANCE));
    const struct {
        const char *State;
        std::function<void()> Arrange;
    } states[] = {
        {"running", [] {}},
        {"unknown", [&] { FServices->FailList("Failed to connect to bus: No such file or directory"); }},
        {"stopped",
         [&] {
             FServices->FailList("");
             FServices->AddService("CvMonitorServer.service", false);
         }},
    };
    for (const auto &[state, arrange] : states) {
        arrange();
        window.ShowPage(FPAGE_SERVICES);
        services.TimerStatusTimer();
        Look(window, std::string("Services ") + state);
        window.ShowPage(FPAGE_MAINTENANCE);
        auto &tabs = *configuration.findChild<QTabWidget *>("PageControl");
        tabs.setCurrentWidget(configuration.findChild<QWidget *>("MemoRepair")->parentWidget());
        configuration.TimerServicesTimer();
        Look(window, std::string("Configuration Database Repair ") + state);
    }

    // The summary e-mail's two outcomes beside the summary buttons.
    auto &tabs = *configuration.findChild<QTabWidget *>("PageControl");
    tabs.setCurrentWidget(configuration.findChild<QWidget *>("ButtonSummaryEmail")->parentWidget()->parentWidget());
    configuration.ShowEmailResult(false, "550:Requested action not taken: mailbox unavailable");
    Look(window, "Configuration Velto summary e-mail failed");
    configuration.ShowEmailResult(true, "");
    Look(window, "Configuration Velto summary e-mail sent");

    window.ShowConfigurationStatus(1, "Last configuration saved at 31/12/2026 11:30:00");
    Look(window, "saved");
    window.ShowConfigurationStatus(2, "Configuration saved, but restarting the services failed");
    Look(window, "failed");
    window.ShowConfigurationStatus(3);
    Look(window, "saving");
}

// The dialogs the pages open beside the window: the group search of the
// Configuration page and the progress of a backup and of a restore.
TEST(AdminDialogs, SearchAndBackupProgressRead)
{
    TListSearchDialog search("administrator Groups", {"Domain Users", "Backup Operators", "Velto Operators"});
    search.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&search));
    Look(search, "group search");

    TFormDatabaseBackup progress(false);
    for (const char *caption : {"Backup", "Restore"}) {
        progress.Start("/var/lib/velto/backup/velto.fbk", caption, 1 << 20);
        progress.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&progress));
        Look(progress, std::string("database ") + caption);
    }
}
