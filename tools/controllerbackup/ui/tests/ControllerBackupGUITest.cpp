#include "qtplatform/tests/QtTestApplication.h"
#include "qtplatform/tests/WidgetLegibility.h"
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

#include <cstdlib>
#include <optional>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

class ControllerBackupGUI : public ControllerBackupFixture {
protected:
    template <typename T> static T &Child(QWidget &window, const char *name)
    {
        T *child = window.findChild<T *>(name);
        if (!child)
            throw std::runtime_error(std::string("no ") + name);
        return *child;
    }
    static void ExpectButtons(QWidget &window, bool started)
    {
        EXPECT_EQ(Child<QPushButton>(window, "btnStart").isEnabled(), !started);
        EXPECT_EQ(Child<QPushButton>(window, "btnExecute").isEnabled(), started);
        EXPECT_EQ(Child<QPushButton>(window, "btnStop").isEnabled(), started);
    }

    TScriptedDialogs Dialogs;
};

// Start makes the backup and Stop frees it, each switching the buttons;
// Execute only writes its log line.
TEST_F(ControllerBackupGUI, StartExecuteAndStop)
{
    TControllerBackupGUI window(Options(), Dialogs);
    window.show();
    EXPECT_EQ(window.windowTitle(), "Controller Backup App");
    QCoreApplication::processEvents();
    for (const std::string &fault : LegibilityFaults(window))
        ADD_FAILURE() << fault;
    EXPECT_EQ(Child<QGroupBox>(window, "grpControl").title(), "Control");
    EXPECT_EQ(Child<QGroupBox>(window, "grpApp").title(), "App");
    EXPECT_EQ(Child<QLabel>(window, "lblVersion").text().toStdString(), "version " + ProgramVersion());
    ExpectButtons(window, false);

    Child<QPushButton>(window, "btnStart").click();
    ASSERT_NE(window.Backup(), nullptr) << (Dialogs.Messages().empty() ? "" : Dialogs.Messages()[0]);
    ExpectButtons(window, true);
    {
        TLogCapture log;
        Child<QPushButton>(window, "btnExecute").click();
        EXPECT_EQ(TLogCapture::Containing("Execute manual backup").size(), 1u);
    }
    const char *screenshots = std::getenv("VELTO_SCREENSHOT_DIR");
    const fs::path picture = fs::path(screenshots ? screenshots : FTemp.Path().string()) / "ControllerBackupGUI.png";
    fs::create_directories(picture.parent_path());
    EXPECT_TRUE(window.grab().save(QString::fromStdString(picture.string())));

    Child<QPushButton>(window, "btnStop").click();
    EXPECT_EQ(window.Backup(), nullptr);
    ExpectButtons(window, false);
    EXPECT_TRUE(Dialogs.Messages().empty());
}

// A start that fails shows why and leaves the buttons as they were.
TEST_F(ControllerBackupGUI, AFailedStartShowsTheMessage)
{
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
    FClock.Advance(std::chrono::hours(2));
    TControllerBackupGUI window(Options(), Dialogs);
    window.show();
    Child<QPushButton>(window, "btnStart").click();
    ASSERT_NE(window.Backup(), nullptr);
    ASSERT_TRUE(WaitFor([&] {
        QApplication::processEvents();
        return !Dialogs.Messages().empty();
    })) << "started after 22:00, the run comes at once";
    EXPECT_TRUE(Dialogs.Messages()[0].starts_with(
        "Failed to load list of sites for backup from database. Exception:"))
        << Dialogs.Messages()[0];
    window.close();
    EXPECT_EQ(window.Backup(), nullptr);
}

} // namespace
