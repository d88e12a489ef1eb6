/*
 * Drives the exporter window as a user would: it clicks buttons found by object name, then reads
 * back labels, enabled states and scripted dialogs. The fixture's base folder holds the settings
 * file that names the test database, and its one dialog script collects messages for a whole test,
 * so message counts add up across clicks. One test compares the window with and without the debug
 * switch; the other follows a single window through refusal, start, stop, restart and close.
 */
#include "qtplatform/tests/QtTestApplication.h"
#include "qtplatform/tests/ServiceWindowChecks.h"
#include "importexport/ui/tests/ServiceHomeFixture.h"
#include "importexport/ui/uExporterGUI.h"

#include "KroShare/uKroVersion.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string>

using namespace kroshare;
using namespace importexport;

namespace {

class ExporterGUI : public ServiceHomeFixture {
protected:
    ExporterGUI() : ServiceHomeFixture("Exporter.ini") {}

    TExporterOptions Options() const { return TExporterOptions{.BaseFolder = FHome}; }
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
        // The group is built in both modes and merely hidden without the switch, so this lookup
        // has to succeed either way.
        EXPECT_EQ(Child<QWidget>(window, "pnlTest").isVisible(), debug);
        EXPECT_EQ(Child<QGroupBox>(window, "grpTestParameters").title(), " Test Parameters  ");
        EXPECT_EQ(Child<QLabel>(window, "lblVersion").text().toStdString(), ProgramVersion());
        EXPECT_TRUE(Child<QPushButton>(window, "btnStart").isVisible());
        ExpectWindowReads(window, debug ? "exporter-debug" : "exporter");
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
    EXPECT_FALSE(addTest.isEnabled());
    for (const char *button : {"btnDumpSite", "btnDumpAll"})
        Child<QPushButton>(window, button).click();
    // One message for each refused click. The count is asserted first because the loop below would
    // pass on an empty list.
    ASSERT_EQ(Dialogs.Messages().size(), 2U);
    for (const std::string &message : Dialogs.Messages())
        EXPECT_NE(message.find("not started"), std::string::npos) << message;
    EXPECT_EQ(window.Exporter(), nullptr);

    ExpectStartAndStop(start, stop, {{&start, true}}, [&] { return window.Exporter() != nullptr; },
                       [&] { return Dialogs.Messages().empty() ? "" : Dialogs.Messages().back(); });
    ASSERT_NE(window.Exporter(), nullptr);
    EXPECT_TRUE(window.Exporter()->Enabled());
    EXPECT_TRUE(addTest.isEnabled());
    // With an exporter the dumps go through without a word.
    Child<QPushButton>(window, "btnDumpAll").click();
    // Still the two refusals from before Start, since nothing clears the script in between.
    EXPECT_EQ(Dialogs.Messages().size(), 2U);

    stop.click();
    EXPECT_EQ(window.Exporter(), nullptr);
    EXPECT_TRUE(start.isEnabled());
    EXPECT_FALSE(stop.isEnabled());
    EXPECT_FALSE(addTest.isEnabled());
    // Closing stops a running exporter.
    start.click();
    ASSERT_NE(window.Exporter(), nullptr);
    // The exporter was started again just above, so a null pointer after this comes from closing
    // and not from the earlier Stop.
    window.close();
    EXPECT_EQ(window.Exporter(), nullptr);
}
