#include "qtplatform/tests/QtTestApplication.h"
#include "qtplatform/tests/ServiceWindowChecks.h"
#include "server/ui/uCvVeltoServerGUI.h"
#include "server/ui/uFormSummaryGenerator.h"
#include "server/ui/uWindowMessages.h"

#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uKroMessageHook.h"
#include "KroShare/uVeltoSecurity.h"
#include "model/uModelClasses.h"
#include "server/calls/uCvVeltoBORemoteProcManager.h"
#include "server/uServerClasses.h"
#include "server/settings/uServerParameters.h"
#include "testing/uLogCapture.h"
#include "testing/uScratchDatabase.h"
#include "testing/uScriptedDialogs.h"
#include "testing/uTestSupport.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <stdexcept>
#include <string>
#include <thread>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

using platform::TModalResult;
using platform::TMsgDlgButtons;
using platform::TMsgDlgType;

const std::string StopQuestion = "Are you sure you want to stop the server.\r\nALL Clients will be logged off";

std::size_t Count(std::string_view text)
{
    return TLogCapture::Containing(text).size();
}

// The window on a real manager: a base folder with CvMonitorServer.ini and
// a credentials store, a fresh server database, the settings loaded from
// them, the dialogs answered by a script.
class ServerWindow : public testing::Test {
protected:
    ServerWindow()
    {
        ::setenv("VELTO_MACHINE_KEY", FTemp.File("machine.key").c_str(), 1);
        RegisterFrameworkClasses();
        RegisterModelClasses();
        RegisterServerClasses();
        const std::string &path = FDatabase.Params().Database;
        WriteWholeFile(FTemp / "CvMonitorServer.ini",
                       "[SERVER]\nDATABASE=" + path.substr(path.find(':') + 1) + "\n[LOG]\nLogShutdown=No\n");
        TVeltoSecurity store(FCredentials);
        store.WriteData(VeltoSecuritySlot::DatabaseUser, FDatabase.Params().User);
        store.WriteData(VeltoSecuritySlot::DatabasePassword, FDatabase.Params().Password);
        store.WriteData(VeltoSecuritySlot::GlobalAccountPassword, "Gl0bal-window-7Qz");
        store.SaveToFile();
        EXPECT_TRUE(InitialiseSettings(FParams, FTemp.Path().string(),
                                       [](const std::string &text) { ADD_FAILURE() << text; }));
        FParams.Server.Port = 0;
        // After the settings, whose log writer takes the log over.
        FCapture = std::make_unique<TLogCapture>();
    }
    ~ServerWindow() override
    {
        FWindow.reset();
        StopLogWriter();
        ::unsetenv("VELTO_MACHINE_KEY");
    }

    TVeltoServerMgrOptions Options()
    {
        TVeltoServerMgrOptions options;
        options.Parameters = &FParams;
        options.CredentialsFile = FCredentials;
        options.OSLog = [](const std::string &, bool) {};
        options.BusStopPause = std::chrono::milliseconds(10);
        options.ShutdownMessagePause = std::chrono::milliseconds(10);
        options.CallServerStopPause = std::chrono::milliseconds(10);
        return options;
    }

    TCvVeltoServerGUI &Show(TVeltoServerMgrOptions options)
    {
        FWindow = std::make_unique<TCvVeltoServerGUI>(std::move(options), FDialogs);
        FWindow->show();
        return *FWindow;
    }

    QPushButton &Button(const char *name) const
    {
        QPushButton *button = FWindow->findChild<QPushButton *>(name);
        EXPECT_NE(button, nullptr) << name;
        return *button;
    }

    void ExpectStopped() const
    {
        EXPECT_EQ(FWindow->Manager(), nullptr);
        EXPECT_TRUE(Button("Start").isEnabled());
        EXPECT_FALSE(Button("Stop").isEnabled());
    }

    void ExpectRunning() const
    {
        ASSERT_NE(FWindow->Manager(), nullptr);
        EXPECT_TRUE(FWindow->Manager()->Started());
        ASSERT_NE(FWindow->Manager()->CallServer(), nullptr);
        EXPECT_TRUE(FWindow->Manager()->CallServer()->GetActive());
        EXPECT_FALSE(Button("Start").isEnabled());
        EXPECT_TRUE(Button("Stop").isEnabled());
    }

    TTempFolder FTemp;
    const std::string FCredentials = FTemp.File("security.dat");
    TScratchDatabase FDatabase{TScratchDatabase::TKind::Server};
    TServerParameters FParams;
    std::unique_ptr<TLogCapture> FCapture;
    TScriptedDialogs FDialogs;
    std::unique_ptr<TCvVeltoServerGUI> FWindow;
};

// Every button's text fits and reads on its button, enabled and disabled,
// and the two states look different; the version and captions read on the
// window's colour.
TEST_F(ServerWindow, EveryTextFitsAndReadsInBothStates)
{
    ExpectWindowReads(Show(Options()), "server");
}

// A new window shows the server stopped, with the version.
TEST_F(ServerWindow, OpensWithTheServerStoppedAndTheVersion)
{
    TCvVeltoServerGUI &window = Show(Options());
    EXPECT_EQ(window.windowTitle(), "Velto Monitor Server");
    EXPECT_EQ(window.size(), QSize(413, 182));
    const QLabel *version = window.findChild<QLabel *>("lVer");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text().toStdString(), "Version " + VeltoServerVersion());
    ExpectStopped();
    EXPECT_EQ(Button("Button1").text(), "Summary Generator");
    EXPECT_FALSE(Button("Button2").isEnabled()) << "the R3302 test window is not built";
    EXPECT_EQ(Count("[TCvVeltoServerMgr.Start]"), 0u);
}

// Started from the command line, the server runs without utility windows
// and closing the window stops it.
TEST_F(ServerWindow, StartedByTheCommandLineClosingStopsTheServer)
{
    TCvVeltoServerGUI &window = Show(Options());
    window.StartByCommandLine();
    ExpectRunning();
    EXPECT_EQ(window.SummaryGenerator(), nullptr);
    EXPECT_EQ(Count("[TCvVeltoServerMgr.Start]Server started: Version "), 1u);

    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    ExpectStopped();
    EXPECT_EQ(Count("[TCvVeltoServerMgr.Stop]Server Stopped"), 1u);
    EXPECT_EQ(window.ExitCode(), 0);
    EXPECT_TRUE(FDialogs.Shown().empty());
}

// Started with the Start button, the window refuses to close until Stop has
// run with its confirmation answered Yes; each Start makes a new manager.
TEST_F(ServerWindow, StartedByTheButtonClosesOnlyAfterStop)
{
    TCvVeltoServerGUI &window = Show(Options());
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        FDialogs.Clear();
        Button("Start").click();
        ExpectRunning();
        ASSERT_NE(window.SummaryGenerator(), nullptr);
        EXPECT_FALSE(window.SummaryGenerator()->isVisible());
        Button("Button1").click();
        EXPECT_TRUE(window.SummaryGenerator()->isVisible());

        EXPECT_FALSE(window.close());
        EXPECT_TRUE(window.isVisible());
        ExpectRunning();

        FDialogs.Answer(TModalResult::No);
        Button("Stop").click();
        ExpectRunning();
        EXPECT_FALSE(window.close());

        FDialogs.Answer(TModalResult::Yes);
        Button("Stop").click();
        ExpectStopped();
        EXPECT_EQ(window.SummaryGenerator(), nullptr);
        EXPECT_EQ(Count("[TCvVeltoServerMgr.Stop]Server Stopped"), static_cast<std::size_t>(run));

        const auto shown = FDialogs.Shown();
        ASSERT_EQ(shown.size(), 2u);
        for (const auto &question : shown) {
            EXPECT_EQ(question.Text, StopQuestion);
            EXPECT_EQ(question.Type, TMsgDlgType::Warning);
            EXPECT_EQ(question.Buttons, TMsgDlgButtons::YesNo);
        }
    }
    EXPECT_TRUE(window.close());
    EXPECT_EQ(window.ExitCode(), 0);
}

// A start that fails shows its error, frees the manager and leaves the
// window ready to start again.
TEST_F(ServerWindow, AFailedStartShowsTheErrorAndLeavesTheServerStopped)
{
    TVeltoServerMgrOptions options = Options();
    options.BeforePrimaryServicesStep = [](int step) {
        if (step == 6)
            throw std::runtime_error("no device inputs today");
    };
    TCvVeltoServerGUI &window = Show(std::move(options));
    Button("Start").click();
    ExpectStopped();
    EXPECT_EQ(window.SummaryGenerator(), nullptr);
    const auto shown = FDialogs.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].Text.find("no device inputs today"), std::string::npos) << shown[0].Text;
    EXPECT_EQ(shown[0].Type, TMsgDlgType::Error);
    EXPECT_TRUE(window.close());
}

// The library's messages become message boxes while the window mode runs,
// also from another thread (shown once the window thread gets to it), and
// go back to standard error afterwards.
TEST(WindowMessages, LibraryMessagesBecomeMessageBoxes)
{
    TScriptedDialogs dialogs;
    {
        const TWindowMessages messages(dialogs);
        KroShowMessage("from the window thread");
        EXPECT_EQ(dialogs.Messages(), std::vector<std::string>{"from the window thread"});
        std::thread([] { KroShowMessage("from a worker"); }).join();
        EXPECT_EQ(dialogs.Messages().size(), 1u);
        QCoreApplication::processEvents();
        EXPECT_EQ(dialogs.Messages(), (std::vector<std::string>{"from the window thread", "from a worker"}));
        EXPECT_EQ(dialogs.Shown().back().Type, TMsgDlgType::Information);
        std::thread([] { KroShowMessage("while the window mode ends"); }).join();
    }
    QCoreApplication::processEvents();
    KroShowMessage("to standard error");
    EXPECT_EQ(dialogs.Messages().size(), 2u);
}

} // namespace
