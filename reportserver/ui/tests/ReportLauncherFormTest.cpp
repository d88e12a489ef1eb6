#include "qtplatform/tests/QtTestApplication.h"
#include "qtplatform/tests/ServiceWindowChecks.h"
#include "reportserver/ui/uReportLauncherForm.h"

#include "KroShare/uKroVersion.h"
#include "model/jobs/uReportItem.h"
#include "reportserver/uReportLauncherThreadInfo.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uReportDatabase.h"
#include "testing/uReportProgramFolder.h"
#include "testing/uScriptedDialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace kroshare;
using namespace model;
using namespace server;
using namespace reportserver;

namespace {

// The window on one seeded database for the suite, each test in a program
// folder of its own.
class ReportLauncherForm : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        RegisterReportServerClasses();
        Database = std::make_unique<TReportDatabase>();
    }
    static void TearDownTestSuite() { Database.reset(); }

    TReportLauncherOptions Options(const std::string &database) const
    {
        Folder.WriteSettings({{"Main", "Database", database}});
        TReportLauncherOptions options;
        options.BaseFolder = Folder.Path();
        return options;
    }

    static inline std::unique_ptr<TReportDatabase> Database;
    TReportProgramFolder Folder{Database->Database(), TOBRELLE_LIBRARY};
    TScriptedDialogs Dialogs;
};

// Start makes and runs a launcher, Stop frees it, each button enabling the
// other; closing the window frees a running one.
TEST_F(ReportLauncherForm, StartAndStopEnableEachOtherAndClosingStops)
{
    TReportLauncherForm window(Options(Database->Database().Params().Database), false, Dialogs);
    window.show();
    EXPECT_EQ(window.windowTitle(), "Velto Report Server");
    EXPECT_EQ(window.size(), QSize(280, 86));
    EXPECT_EQ(window.font().family(), "Arial");
    EXPECT_EQ(Child<QLabel>(window, "lblVersion").text().toStdString(), ProgramVersion());
    auto &start = Child<QPushButton>(window, "btnStart");
    auto &stop = Child<QPushButton>(window, "btnStop");
    EXPECT_FALSE(Child<QPushButton>(window, "Button1").isVisible()) << "test controls only with -debug";
    EXPECT_FALSE(Child<QComboBox>(window, "comboReportType").isVisible());

    ExpectStartAndStop(
        start, stop, {{&stop, false}, {&start, true}, {&stop, false}, {&start, true}},
        [&] { return window.Launcher() != nullptr && window.Launcher()->Enabled(); },
        [&] { return Dialogs.Shown().empty() ? "" : Dialogs.Shown()[0].Text; });
    window.close();
    EXPECT_EQ(window.Launcher(), nullptr);
    EXPECT_TRUE(Dialogs.Shown().empty());
}

// A launcher that cannot be made leaves Start enabled and says why.
TEST_F(ReportLauncherForm, AFailedStartKeepsStartEnabled)
{
    TReportLauncherForm window(Options("localhost:/var/lib/velto/tests/no-such-report-database.fdb"), false, Dialogs);
    window.show();
    Dialogs.Answer(platform::TModalResult::Ok);
    Child<QPushButton>(window, "btnStart").click();
    EXPECT_EQ(window.Launcher(), nullptr);
    EXPECT_TRUE(Child<QPushButton>(window, "btnStart").isEnabled());
    EXPECT_FALSE(Child<QPushButton>(window, "btnStop").isEnabled());
    ASSERT_EQ(Dialogs.Shown().size(), 1U);
    EXPECT_TRUE(Dialogs.Shown()[0].Text.starts_with("Unable to start. ")) << Dialogs.Shown()[0].Text;
}

// The title and every text fit and read, the buttons both enabled and
// disabled, with the test controls of -debug shown too.
TEST_F(ReportLauncherForm, EveryTextFitsAndReads)
{
    TReportLauncherForm window(Options(Database->Database().Params().Database), true, Dialogs);
    window.show();
    ExpectWindowReads(window, "reportserver");
}

// With -debug, "Add Test" saves a requested test item of the chosen entry's
// position as its type.
TEST_F(ReportLauncherForm, AddTestSavesATestItemOfTheChosenType)
{
    TReportLauncherForm window(Options(Database->Database().Params().Database), true, Dialogs);
    window.show();
    auto &addTest = Child<QPushButton>(window, "Button1");
    auto &types = Child<QComboBox>(window, "comboReportType");
    EXPECT_TRUE(addTest.isVisible());
    EXPECT_EQ(addTest.text(), "Add Test");
    ASSERT_EQ(types.count(), 3);
    EXPECT_EQ(types.itemText(0), "Site Test Report");
    EXPECT_EQ(types.itemText(1), "Discharge Report");
    EXPECT_EQ(types.itemText(2), "Float Report");
    EXPECT_EQ(types.currentIndex(), 0);

    Child<QPushButton>(window, "btnStart").click();
    ASSERT_NE(window.Launcher(), nullptr) << (Dialogs.Shown().empty() ? "" : Dialogs.Shown()[0].Text);
    types.setCurrentIndex(2);
    addTest.click();
    {
        const TServerServices services(ServerParameters());
        TVeltoServerEngine engine(services);
        TReportItems items;
        engine.Jobs().GetReportItemsInStates(items, {risRequested});
        int found = 0;
        for (TReportItem *item : items.Records())
            if (item->GetUsername() == "Me") {
                ++found;
                EXPECT_EQ(item->GetReportType(), 2);
                EXPECT_EQ(item->GetFilename(), "Test Summary");
                EXPECT_NE(item->GetParameters().find("[Kittrel]\r\nFailuresOnly=Yes"), std::string::npos);
            }
        EXPECT_EQ(found, 1);
    }
    window.close();
    EXPECT_TRUE(Dialogs.Shown().empty());
}

} // namespace
