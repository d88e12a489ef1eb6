/*
 * Drives the backup window by clicking its real buttons and reads the outcome from the window, the
 * log and scripted dialogs. The fixture supplies a program folder, options and a clock that the
 * tests can move. Start makes the backup on the test's own thread, while its worker posts messages
 * back to that thread, so a test that waits for one has to process Qt's events itself.
 */
#include "qtplatform/tests/QtTestApplication.h"
#include "qtplatform/tests/ServiceWindowChecks.h"
#include "tools/controllerbackup/ui/uControllerBackupGUI.h"

#include "KroShare/uKroVersion.h"
#include "testing/uLogCapture.h"
#include "testing/uScriptedDialogs.h"
#include "tools/controllerbackup/tests/ControllerBackupFixture.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

using namespace kroshare;

namespace fs = std::filesystem;

namespace {

class ControllerBackupGUI : public ControllerBackupFixture {
protected:
    // Start is enabled exactly when Execute and Stop are not, so one flag describes all three.
    static void ExpectButtons(QWidget &window, bool started)
    {
        EXPECT_EQ(Child<QPushButton>(window, "btnStart").isEnabled(), !started);
        EXPECT_EQ(Child<QPushButton>(window, "btnExecute").isEnabled(), started);
        EXPECT_EQ(Child<QPushButton>(window, "btnStop").isEnabled(), started);
    }

    // Records the messages instead of opening boxes. As a fixture member it outlives the window
    // made in the test body, which keeps a reference to it.
    TScriptedDialogs Dialogs;
};

// Start makes the backup and Stop frees it, each switching the buttons;
// Execute only writes its log line. Both groups span the window and every
// text fits.
TEST_F(ControllerBackupGUI, StartExecuteAndStop)
{
    TControllerBackupGUI window(Options(), Dialogs);
    window.show();
    EXPECT_EQ(window.windowTitle(), "Controller Backup App");
    ExpectWindowReads(window, "controllerbackup");
    EXPECT_EQ(Child<QGroupBox>(window, "grpControl").title(), "Control");
    EXPECT_EQ(Child<QGroupBox>(window, "grpApp").title(), "App");
    EXPECT_EQ(Child<QLabel>(window, "lblVersion").text().toStdString(), "version " + ProgramVersion());
    ExpectButtons(window, false);

    Child<QPushButton>(window, "btnStart").click();
    // When the start failed, the dialog's text is printed as the reason.
    ASSERT_NE(window.Backup(), nullptr) << (Dialogs.Messages().empty() ? "" : Dialogs.Messages()[0]);
    ExpectButtons(window, true);
    {
        // The capture lives only around the click, so the count of one belongs to Execute and not
        // to the start.
        TLogCapture log;
        Child<QPushButton>(window, "btnExecute").click();
        EXPECT_EQ(TLogCapture::Containing("Execute manual backup").size(), 1u);
    }
    Child<QPushButton>(window, "btnStop").click();
    EXPECT_EQ(window.Backup(), nullptr);
    ExpectButtons(window, false);
    EXPECT_TRUE(Dialogs.Messages().empty());
}

// A start that fails shows why and leaves the buttons as they were.
TEST_F(ControllerBackupGUI, AFailedStartShowsTheMessage)
{
    // Only the start reads the settings, so the window still opens without the file and the error
    // comes with the click.
    fs::remove(FHome / "CvControllerBackup.ini");
    TControllerBackupGUI window(Options(), Dialogs);
    window.show();
    Child<QPushButton>(window, "btnStart").click();
    EXPECT_EQ(window.Backup(), nullptr);
    ExpectButtons(window, false);
    EXPECT_EQ(Dialogs.Messages(),
              std::vector<std::string>{"Missing INI file:" + (FHome / "CvControllerBackup.ini").string()});
}

// The worker's failure to read the database list reaches the operator on
// the window's thread.
TEST_F(ControllerBackupGUI, TheDatabaseListsFailureIsShown)
{
    // Moved before the start, so that the worker's first look already finds the scheduled time
    // passed.
    FClock.Advance(std::chrono::hours(2));
    TControllerBackupGUI window(Options(), Dialogs);
    window.show();
    Child<QPushButton>(window, "btnStart").click();
    ASSERT_NE(window.Backup(), nullptr);
    ASSERT_TRUE(WaitFor([&] {
        // The message arrives as a queued call to this thread; without processing events here it
        // would never be shown and the wait would run out.
        QApplication::processEvents();
        return !Dialogs.Messages().empty();
    })) << "started after 22:00, the run comes at once";
    EXPECT_TRUE(Dialogs.Messages()[0].starts_with(
        "Failed to load list of sites for backup from database. Exception:"))
        << Dialogs.Messages()[0];
    // Closing frees the backup while the window object still exists, which is why Backup() can be
    // asked afterwards.
    window.close();
    EXPECT_EQ(window.Backup(), nullptr);
}

} // namespace
