#include "qtplatform/tests/QtTestApplication.h"
#include "qtplatform/tests/WidgetLegibility.h"
#include "importexport/ui/uExporterGUI.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKroVersion.h"
#include "KroShare/uVeltoSecurity.h"
#include "testing/uReportDatabase.h"
#include "testing/uScriptedDialogs.h"
#include "testing/uTestSupport.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

// The window on one whole-schema database for the suite, each test in a base
// folder of its own under a machine key of its own.
class ExporterGUI : public testing::Test {
protected:
    static void SetUpTestSuite() { Database = std::make_unique<TReportDatabase>(); }
    static void TearDownTestSuite() { Database.reset(); }

    void SetUp() override
    {
        ::setenv("VELTO_MACHINE_KEY", FTemp.File("machine.key").c_str(), 1);
        fs::create_directories(FHome);
        TVeltoSecurity store((FHome / "security.dat").string());
        store.WriteData(VeltoSecuritySlot::DatabaseUser, Database->Database().Params().User);
        store.WriteData(VeltoSecuritySlot::DatabasePassword, Database->Database().Params().Password);
        store.SaveToFile();
        TIniFile((FHome / "Exporter.ini").string()).WriteString("Main", "Database", Database->Database().Params().Database);
    }
    void TearDown() override { ::unsetenv("VELTO_MACHINE_KEY"); }

    TExporterOptions Options() const { return TExporterOptions{.BaseFolder = FHome}; }

    template <typename T> static T &Child(QWidget &window, const char *name)
    {
        T *child = window.findChild<T *>(name);
        if (!child)
            throw std::runtime_error(std::string("no ") + name);
        return *child;
    }

    static inline std::unique_ptr<TReportDatabase> Database;
    TTempFolder FTemp;
    fs::path FHome = FTemp / "home";
    TScriptedDialogs Dialogs;
};

} // namespace

// The test group shows only with the debug switch, which sets the height.
TEST_F(ExporterGUI, TheDebugSwitchShowsTheTestGroupAndSetsTheHeight)
{
    for (const bool debug : {true, false}) {
        SCOPED_TRACE(debug);
        TExporterGUI window(Options(), debug, Dialogs);
        window.show();
        EXPECT_EQ(window.windowTitle(), "Exporter Service");
        EXPECT_EQ(window.height(), debug ? 337 : 94);
        EXPECT_EQ(Child<QWidget>(window, "pnlTest").isVisible(), debug);
        EXPECT_EQ(Child<QGroupBox>(window, "grpTestParameters").title(), " Test Parameters  ");
        EXPECT_EQ(Child<QLabel>(window, "lblVersion").text().toStdString(), ProgramVersion());
        EXPECT_TRUE(Child<QPushButton>(window, "btnStart").isVisible());
        QCoreApplication::processEvents();
        for (const std::string &fault : LegibilityFaults(window))
            ADD_FAILURE() << fault;
        if (debug) {
            const char *screenshots = std::getenv("VELTO_SCREENSHOT_DIR");
            const fs::path picture = fs::path(screenshots ? screenshots : FTemp.Path().string()) / "ExporterGUI.png";
            EXPECT_TRUE(window.grab().save(QString::fromStdString(picture.string())));
        }
    }
}

// Without a running exporter "Add Test" is disabled and the dumps are
// refused with a message; Start enables Stop and "Add Test", Stop undoes it.
TEST_F(ExporterGUI, StartAndStopDriveOneExporterAndTheTestsNeedIt)
{
    TExporterGUI window(Options(), true, Dialogs);
    window.show();
    auto &start = Child<QPushButton>(window, "btnStart");
    auto &stop = Child<QPushButton>(window, "btnStop");
    auto &addTest = Child<QPushButton>(window, "btnAddTest");
    EXPECT_TRUE(start.isEnabled());
    EXPECT_FALSE(stop.isEnabled());
    EXPECT_FALSE(addTest.isEnabled());
    for (const char *button : {"btnDumpSite", "btnDumpAll"})
        Child<QPushButton>(window, button).click();
    ASSERT_EQ(Dialogs.Messages().size(), 2U);
    for (const std::string &message : Dialogs.Messages())
        EXPECT_NE(message.find("not started"), std::string::npos) << message;
    EXPECT_EQ(window.Exporter(), nullptr);

    start.click();
    ASSERT_NE(window.Exporter(), nullptr) << (Dialogs.Messages().empty() ? "" : Dialogs.Messages().back());
    EXPECT_TRUE(window.Exporter()->Enabled());
    EXPECT_FALSE(start.isEnabled());
    EXPECT_TRUE(stop.isEnabled());
    EXPECT_TRUE(addTest.isEnabled());
    // With an exporter the dumps go through without a word.
    Child<QPushButton>(window, "btnDumpAll").click();
    EXPECT_EQ(Dialogs.Messages().size(), 2U);

    stop.click();
    EXPECT_EQ(window.Exporter(), nullptr);
    EXPECT_TRUE(start.isEnabled());
    EXPECT_FALSE(addTest.isEnabled());
    // Closing stops a running exporter.
    start.click();
    ASSERT_NE(window.Exporter(), nullptr);
    window.close();
    EXPECT_EQ(window.Exporter(), nullptr);
}
