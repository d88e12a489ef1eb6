// The client's login: the login dialog with its modes and profiles, and the
// main window's login steps against the running server.

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uIniFile.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroCodePage.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uThreadSafeContainers.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientUserMgr.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/shell/uClientLogin.h"
#include "client/shell/uClientSecrets.h"
#include "client/shell/uMainLogin.h"
#include "client/shell/tests/ProfileForms.h"
#include "client/testkit/CallSideLogin.h"
#include "client/testkit/TemporaryHome.h"
#include "model/settings/uCvSetupFile.h"
#include "platform/uAtomicFile.h"
#include "protocol/uCvServerModule.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "qtplatform/tests/WidgetLegibility.h"
#include "qtplatform/tests/WindowShot.h"
#include "server/calls/tests/R3300HandlerFixture.h"
#include "testing/uFakeClock.h"
#include "testing/uScriptedDialogs.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The folder and the name are joined without a separator, so ProfilesFolder() has to end in one.
// The name is given without its extension: "Plant" becomes Plant.ini in that folder.
std::string ProfileFile(const std::string &name)
{
    return TClientLogin::ProfilesFolder() + name + ".ini";
}

// Replaces the file's whole content. Binary mode keeps the "\r\n" line ends as given, and the
// temporary stream closes at the end of the statement, so the text can be read back as soon as
// this returns.
void WriteText(const std::string &fileName, const std::string &text)
{
    std::ofstream(fileName, std::ios::binary | std::ios::trunc) << text;
}

// Returns the bytes unchanged, line ends included. A file that cannot be opened gives an empty
// string.
std::string ReadText(const std::string &fileName)
{
    std::ifstream file(fileName, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// The mask drops the file type and keeps the permission bits with set-uid, set-gid and sticky: a
// regular file's 0100600 gives 0600. When stat fails the test is marked failed and the zeroed
// status yields 0.
mode_t ModeOf(const std::string &fileName)
{
    struct stat status {};
    EXPECT_EQ(stat(fileName.c_str(), &status), 0) << fileName;
    return status.st_mode & 07777;
}

// A profile naming the server at 127.0.0.1:port; extra lines go into
// GENERAL_SETTINGS.
std::string ProfileText(int port, bool encrypted = true, const std::string &general = {})
{
    // GENERAL_SETTINGS stands last so that the extra lines can simply be appended to it. Each of
    // them has to bring its own line end.
    return "[SERVER]\r\nSERVER_HOST=127.0.0.1\r\nSERVER_PORT=" + std::to_string(port) +
           "\r\nSERVER_ENCRYPTED=" + (encrypted ? "1" : "0") +
           "\r\n[GENERAL_SETTINGS]\r\nRPC_CONNECT_TIMEOUT=10000\r\nRPC_TIMEOUT=30000\r\n" + general;
}

// A loopback port on which nobody listens: bound, never listening, so no
// other program takes it while the object lives.
class TDeadPort {
public:
    TDeadPort() : FSocket(::socket(AF_INET, SOCK_STREAM, 0))
    {
        // The port stays 0, which lets the kernel pick a free one. getsockname then writes the
        // chosen port back into the same structure.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (FSocket < 0 || ::bind(FSocket, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
            ::getsockname(FSocket, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            throw std::runtime_error("cannot reserve a loopback port");
        // The port is stored in network byte order. Without ntohs a little-endian machine would
        // read 14000 (0x36B0) as 45110 (0xB036).
        FPort = ntohs(address.sin_port);
    }
    ~TDeadPort() { ::close(FSocket); }
    // The destructor closes the descriptor, so a copy would close it a second time.
    TDeadPort(const TDeadPort &) = delete;
    TDeadPort &operator=(const TDeadPort &) = delete;

    int Port() const { return FPort; }

private:
    int FSocket;
    int FPort = 0;
};

// The client as the program's start leaves it before the login: a program
// folder without Default.ini, the per-user secrets file holding the given
// shared password, the default profile naming the server and loaded, and
// the scripted dialog slot. Undone, login state included, when it goes.
class TClientStart {
public:
    explicit TClientStart(int port, const std::string &globalPassword = DefaultGlobalPassword)
        : FDialogs(std::make_shared<TScriptedDialogs>())
    {
        ::setenv("VELTO_HOME", FProgram.Path().c_str(), 1);
        // The folder has to exist before the profile is written, because an output stream creates
        // no directories. The secrets and the profile in turn come before Load, which reads the
        // settings from the profile.
        fs::create_directories(TClientLogin::ProfilesFolder());
        WriteSecrets(globalPassword);
        WriteText(ProfileFile(TClientLogin::DefaultProfile), ProfileText(port));
        Load();
        // From here on the client's message boxes go to the scripted dialogs, which record them
        // and give the answers a test has queued.
        SetClientDialogs(FDialogs);
    }
    ~TClientStart()
    {
        // Connection, user manager, current user, dialog slot and settings belong to the process,
        // not to this object. Whatever stayed behind would be the starting state of the next
        // TClientStart.
        DisconnectRPC();
        TClientUserMgr::FreeSingleton();
        TClientUserMgr::SetCurrentUserID(0);
        ClearClientDialogs();
        CloseSetupFile();
        SetVeltoClientIniConsts({});
        // Taken only to drop it: a message left pending would appear in the error panel of the
        // next login dialog constructed.
        TakePendingLoginMessage();
        std::error_code ignored;
        // The error_code overloads keep a failed removal from throwing out of the destructor. A
        // file that is already gone is no error here.
        fs::remove_all(TClientLogin::ProfilesFolder(), ignored);
        fs::remove(ClientSecretsFileName(), ignored);
        ::unsetenv("VELTO_HOME");
    }
    TClientStart(const TClientStart &) = delete;
    TClientStart &operator=(const TClientStart &) = delete;

    // The shared password varies with the test while the profile key stays DefaultProfileKey, the
    // key the tests also pass when they load, save and decipher profile texts.
    static void WriteSecrets(const std::string &globalPassword)
    {
        fs::create_directories(fs::path(ClientSecretsFileName()).parent_path());
        platform::WriteFileAtomic(ClientSecretsFileName(), "[CONNECTION]\r\nGLOBAL_PASSWORD=" + globalPassword +
                                                               "\r\nPROFILE_KEY=" + DefaultProfileKey + "\r\n");
    }
    // The default profile as the settings file, read as a start reads it.
    static void Load()
    {
        // The load call takes no file name, so the settings file has to be named before it. The
        // settings do not follow later changes of the file by themselves: a test that rewrites the
        // profile calls Load again when it needs the new values there.
        SetSetupFileName(ProfileFile(TClientLogin::DefaultProfile));
        LoadVeltoClientIniConsts(DefaultProfileKey);
    }
    // What the main window does at its end: the stored credentials saved
    // unless the shared account was logged in, then the session released.
    static void End()
    {
        // Saving comes first because the last statement here empties the settings being saved.
        // After a login as GLOBAL the first argument is false and no credentials are kept; after a
        // login as a named user it is true.
        SaveVeltoClientIniConsts(VeltoClientIniConsts().CurrentUserName != "GLOBAL", DefaultProfileKey);
        DisconnectRPC();
        TClientUserMgr::FreeSingleton();
        TClientUserMgr::SetCurrentUserID(0);
        SetVeltoClientIniConsts({});
    }

    TScriptedDialogs &Dialogs() const { return *FDialogs; }

private:
    // A member, so the folder exists before the constructor's body points VELTO_HOME at it, and is
    // destroyed only after the destructor's body has unset the variable.
    TTempFolder FProgram;
    // Shared with the client's dialog slot, so a test can still read what was shown through
    // Dialogs().
    std::shared_ptr<TScriptedDialogs> FDialogs;
};

// Finds a child at any depth by object name and type. A base class will do as the type, so a spin
// box can be asked for as QAbstractSpinBox. A missing child or one of another type throws with its
// name, which ends the test there instead of dereferencing null.
template <typename T>
T &Child(const QWidget &window, const char *name)
{
    T *child = window.findChild<T *>(QString::fromLatin1(name));
    if (!child)
        throw std::runtime_error(std::string("no child ") + name);
    return *child;
}

// click() emits the clicked signal as a user's press does, where setChecked would emit toggled
// alone.
void SelectLegacyMode(TClientLogin &dialog)
{
    Child<QRadioButton>(dialog, "rbLegacyMode").click();
}

// Legacy mode, the credentials typed, Login pressed.
void LogInTyping(TClientLogin &dialog, const std::string &user, const std::string &password, bool keep = false)
{
    // The mode comes first because switching it refills both fields; text typed before the switch
    // would be lost.
    SelectLegacyMode(dialog);
    Child<QLineEdit>(dialog, "edUserName").setText(QString::fromStdString(user));
    Child<QLineEdit>(dialog, "edPassword").setText(QString::fromStdString(password));
    Child<QCheckBox>(dialog, "cbKeepLoggedIn").setChecked(keep);
    // The attempt runs inside click(), so callers can read the error text and the connection state
    // on the next line.
    Child<QPushButton>(dialog, "bnLogin").click();
}

// Closes a modal window still open when the limit passes, so a login that
// never ends fails the test rather than hanging it.
class TModalLimit {
public:
    explicit TModalLimit(std::chrono::milliseconds limit = 60s)
    {
        // The timer runs out only while events are processed, which the nested loop of a modal
        // dialog does. It starts with the object, so it has to be created before the call that
        // opens the dialog.
        FTimer.setSingleShot(true);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            // With no modal window open at the timeout nothing is closed, and Fired() stays false.
            if (QWidget *modal = QApplication::activeModalWidget()) {
                FFired = true;
                // Closing a dialog rejects it, so its exec() returns and the test can go on to its
                // checks.
                modal->close();
            }
        });
        FTimer.start(limit);
    }
    bool Fired() const { return FFired; }

private:
    QTimer FTimer;
    bool FFired = false;
};

// The main window's side of the login steps, as hooks that record.
struct TWindowHooks {
    int Logouts = 0;
    int ConnectMenuShown = 0;
    // Keeps the arguments rather than a count, so a test can tell a hook that was not called (an
    // empty list) from one called with true or false.
    std::vector<bool> ConnectMenuVisible;
    int Placed = 0;

    // The hooks capture this object, so it has to outlive the TMainLogin they are given to. The
    // tests declare it before the login for that reason. The order of the lambdas is the order of
    // the members of THooks.
    TMainLogin::THooks Hooks()
    {
        return {[this] { ++Logouts; }, [this] { ++ConnectMenuShown; },
                [this](bool visible) { ConnectMenuVisible.push_back(visible); }, [this] { ++Placed; }};
    }
};

// The name comes from the loaded user record, not from what was typed. For a named user the tests
// therefore compare it with the upper-case form of the name.
std::string CurrentUserName()
{
    TClientUserMgr &users = TClientUserMgr::Singleton();
    const TCvUser *user = users.GetCurrentUser();
    return user ? user->GetUserName() : "<none>";
}

// Failed connects, as the connection announces them on the local bus, with
// the process's clock at each.
class TFailedConnects {
public:
    TFailedConnects()
    {
        FListener.SetOnMessage([this](TCVLocalMessage &, const std::string &, const std::string &) {
            // Read from the process's clock rather than the system's, so under a TFakeClock the
            // distance between two failures is measured in fake time.
            FTimes.push_back(KroClockNow());
        });
        // The one message registered here, so each entry in Times() stands for one announced loss
        // of connection.
        FListener.RegisterMessage(std::string(CvLostConnectionMessage));
    }
    const std::vector<std::chrono::system_clock::time_point> &Times() const { return FTimes; }

private:
    TCVLocalMessage FListener{"failed connects"};
    std::vector<std::chrono::system_clock::time_point> FTimes;
};

// ---- the dialog without a server ----

class LoginDialog : public ::testing::Test {
protected:
    // Declared before FStart, whose initialiser writes this port into the default profile. Members
    // are initialised in the order of declaration.
    TDeadPort FNoServer;
    TClientStart FStart{FNoServer.Port()};
};

TEST_F(LoginDialog, ModesFitTheirHeightsAndFillTheFieldsWithTheSharedAccount)
{
    TClientLogin dialog;
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Velto Login...");
    EXPECT_EQ(dialog.Title(), "Login");
    dialog.show();
    // Lets the first layout happen before the heights of the panels are read.
    QCoreApplication::processEvents();
    auto &userName = Child<QLineEdit>(dialog, "edUserName");
    auto &password = Child<QLineEdit>(dialog, "edPassword");
    auto &advanced = Child<QPushButton>(dialog, "lnkAdvancedOptions");
    const int title = Child<QFrame>(dialog, "pnTitle").height();
    const int toggle = Child<QFrame>(dialog, "pnAdvancedToggle").height();
    const int commands = Child<QFrame>(dialog, "pnCommands").height();
    // The error panel, the list and the editor are measured by their maximum heights because they
    // are not laid out yet. Once visible, a panel is expected to have exactly that height, which
    // checkLaidOut compares.
    const int error = Child<QFrame>(dialog, "pnError").maximumHeight();
    const int list = Child<QFrame>(dialog, "pnProfileList").maximumHeight();
    const int editor = Child<QFrame>(dialog, "pnProfileEditor").maximumHeight();
    // The client height: the login details, the toggle row and the command
    // row, the error panel and the advanced options (their panel, its
    // border and 40) when shown, and 16; the title bar sits above.
    const auto expected = [&](bool simple, bool errorShown, int advancedPanel) {
        // Legacy mode with the profile list open and no error gives title + 260 + toggle +
        // commands + 16 + list + 41. Simple mode with nothing open gives title + 92 + toggle +
        // commands + 16.
        return title + (simple ? 92 : 260) + toggle + commands + 16 + (errorShown ? error : 0) +
               (advancedPanel ? advancedPanel + 1 + 40 : 0);
    };
    const auto checkLaidOut = [&](const std::string &state) {
        // A change of mode or panel may leave the layout to a posted event, so events run before
        // anything is measured.
        QCoreApplication::processEvents();
        EXPECT_EQ(Child<QFrame>(dialog, "pnLoginDetails").height(), dialog.LoginDetailsHeight()) << state;
        for (const char *panel : {"pnError", "pnAdvancedToggle", "pnProfileList", "pnProfileEditor"}) {
            const auto &frame = Child<QFrame>(dialog, panel);
            // Hidden panels are left out, since they take no part in the layout.
            if (frame.isVisible()) {
                EXPECT_EQ(frame.height(), frame.maximumHeight()) << state << ": " << panel << " squeezed";
            }
        }
        EXPECT_EQ(LegibilityFaults(dialog), std::vector<std::string>{}) << state;
    };

    EXPECT_TRUE(dialog.IsSimpleModeLogin());
    EXPECT_FALSE(Child<QFrame>(dialog, "pnLoginFields").isVisible());
    EXPECT_EQ(dialog.height(), expected(true, false, 0));
    EXPECT_EQ(dialog.UserName(), "GLOBAL");
    EXPECT_EQ(dialog.Password(), DefaultGlobalPassword) << "the secrets file's password";
    EXPECT_EQ(password.echoMode(), QLineEdit::Password);
    // The displayed text has one asterisk for each character of the password, so the plain text
    // does not reach the screen.
    EXPECT_EQ(password.displayText().toStdString(), std::string(password.text().size(), '*'));
    checkLaidOut("simple");
    SaveWindowShot(dialog, "LoginSimpleMode");

    SelectLegacyMode(dialog);
    EXPECT_TRUE(Child<QFrame>(dialog, "pnLoginFields").isVisible());
    EXPECT_EQ(dialog.UserName(), "");
    EXPECT_EQ(dialog.Password(), "");
    EXPECT_EQ(dialog.height(), expected(false, false, 0));
    checkLaidOut("legacy");

    advanced.click();
    EXPECT_EQ(advanced.text().toStdString(), "Hide Advanced Options");
    EXPECT_EQ(dialog.height(), expected(false, false, list));
    userName.setText("Worker");
    checkLaidOut("legacy, advanced");
    SaveWindowShot(dialog, "LoginLegacyModeAdvanced");

    Child<QPushButton>(dialog, "lnkNew").click();
    // The editor takes the place of the list, so the height counts one of the two and not their
    // sum.
    EXPECT_EQ(dialog.height(), expected(false, false, editor));
    checkLaidOut("legacy, editor");
    Child<QPushButton>(dialog, "bnCancelProfile").click();
    EXPECT_EQ(dialog.height(), expected(false, false, list));

    Child<QPushButton>(dialog, "bnLogin").click();
    // rfind with position 0 tests for a prefix. The rest of the message is left open.
    EXPECT_EQ(dialog.ErrorText().rfind("Cannot connect to the Velto server: ", 0), 0u) << dialog.ErrorText();
    EXPECT_EQ(dialog.height(), expected(false, true, list));
    checkLaidOut("legacy, advanced, error");
    SaveWindowShot(dialog, "LoginError");

    Child<QRadioButton>(dialog, "rbSimpleMode").click();
    EXPECT_EQ(dialog.UserName(), "GLOBAL") << "switching back fills in the shared account again";
    EXPECT_EQ(dialog.Password(), DefaultGlobalPassword);
    advanced.click();
    EXPECT_EQ(advanced.text().toStdString(), "Show Advanced Options");
    // The error panel still counts: neither the change of mode nor hiding the advanced options has
    // closed it.
    EXPECT_EQ(dialog.height(), expected(true, true, 0));
    dialog.close();
}

TEST_F(LoginDialog, AnAutomaticLoginPressesLoginOnceShownAndAFailureKeepsTheDialogOpen)
{
    {
        TClientLogin dialog;
        const TModalLimit limit;
        bool wasShownFirst = false;
        std::string shown;
        // Registered before the automatic login, whose dialog runs its own event loop and keeps
        // the test from going on until the callback has closed it.
        OnNextModal([&](QWidget &modal) {
            auto &login = static_cast<TClientLogin &>(modal);
            wasShownFirst = login.isVisible();
            // Waits for the failure to be reported, at most 1000 times 5 ms or about 5 s, and runs
            // events meanwhile so that the login can proceed.
            for (int i = 0; i < 1000 && login.ErrorText().empty(); ++i)
                QTest::qWait(5);
            shown = login.ErrorText();
            // The failure leaves the dialog open, so Cancel is what ends it and makes
            // RunAutoConnect return false.
            Child<QPushButton>(modal, "bnCancel").click();
        });
        EXPECT_FALSE(dialog.RunAutoConnect("Worker", "W0rker-pw"));
        // The dialog was ended by Cancel and not by the time limit, which would give the same
        // false.
        EXPECT_FALSE(limit.Fired());
        EXPECT_TRUE(wasShownFirst);
        EXPECT_EQ(shown.rfind("Cannot connect to the Velto server: ", 0), 0u) << shown;
        EXPECT_TRUE(Child<QCheckBox>(dialog, "cbKeepLoggedIn").isChecked());
        EXPECT_FALSE(RPCConnected());
    }
    // The same without showing anything.
    TClientLogin dialog;
    EXPECT_FALSE(dialog.TestAutoConnect("Worker", "W0rker-pw"));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.SelectedProfile(), "VeltoClient");
    EXPECT_EQ(dialog.ErrorText(), "") << "nothing shown";
    EXPECT_FALSE(RPCConnected());
}

TEST_F(LoginDialog, SetupDialogFillsTheFieldsAndKeepMeLoggedInFromTheSettings)
{
    for (const bool keep : {true, false}) {
        // The settings are read as a copy, changed in one field and put back whole, so the other
        // values stay as loaded.
        TVeltoClientIniConsts settings = VeltoClientIniConsts();
        settings.KeepLoggedIn = keep;
        SetVeltoClientIniConsts(settings);
        TClientLogin dialog;
        // Set to the opposite first, so the expected state can come only from SetupDialog.
        Child<QCheckBox>(dialog, "cbKeepLoggedIn").setChecked(!keep);
        dialog.SetupDialog("Worker", "W0rker-pw");
        EXPECT_EQ(dialog.UserName(), "Worker") << keep;
        EXPECT_EQ(dialog.Password(), "W0rker-pw") << keep;
        EXPECT_EQ(Child<QCheckBox>(dialog, "cbKeepLoggedIn").isChecked(), keep);
    }
}

TEST(LoginProfileName, IsTheWindowsProfileFileUpToDotIni)
{
    // The extension is found whatever its case, and the name is cut where it starts, even in the
    // middle: "old.ini.bak" gives "old". A file without it keeps its whole name, as "Site" does.
    for (const auto &[file, name] : {std::pair{"VeltoClient.ini", "VeltoClient"}, std::pair{"Plant.INI", "Plant"},
                                     std::pair{"Site", "Site"}, std::pair{"old.ini.bak", "old"}})
        EXPECT_EQ(ProfileNameOf(file), name) << file;
}

TEST_F(LoginDialog, APendingLoginMessageShowsOnceInTheErrorPanel)
{
    SetPendingLoginMessage("Server shut down.");
    // The first dialog takes the message as it is constructed, without being shown. The second,
    // built while the first still exists, finds none left.
    TClientLogin first;
    EXPECT_EQ(first.ErrorText(), "Server shut down.");
    TClientLogin second;
    EXPECT_EQ(second.ErrorText(), "");
}

TEST_F(LoginDialog, TheProfileListLeavesOutTheTemplateAndKeepMeLoggedInBelongsToTheDefaultProfile)
{
    // Together with the default profile written by the fixture this makes four profiles and one
    // text file, of which the list may offer three.
    for (const char *name : {"Site B", "TemplateProfile", "Lab"})
        WriteText(ProfileFile(name), ProfileText(FNoServer.Port()));
    WriteText(TClientLogin::ProfilesFolder() + "Notes.txt", "");
    TClientLogin dialog;
    dialog.show();
    QCoreApplication::processEvents();
    auto &profiles = Child<QComboBox>(dialog, "cbProfiles");
    // A set, so the comparison does not depend on the order in which the folder is listed.
    std::set<std::string> listed;
    for (int i = 0; i < profiles.count(); ++i)
        listed.insert(profiles.itemText(i).toStdString());
    EXPECT_EQ(listed, (std::set<std::string>{"VeltoClient", "Site B", "Lab"}));
    EXPECT_EQ(dialog.SelectedProfile(), "VeltoClient");

    SelectLegacyMode(dialog);
    auto &keep = Child<QCheckBox>(dialog, "cbKeepLoggedIn");
    const struct {
        const char *profile;
        bool visible;
    } choices[] = {{"Site B", false}, {"VeltoClient", true}, {"Lab", false}};
    for (const auto &choice : choices) {
        // Ticked again before each choice, so an unticked box afterwards shows that the choice
        // cleared it.
        keep.setChecked(true);
        const int index = profiles.findText(choice.profile);
        profiles.setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
        // test emits it itself.
        emit profiles.activated(index);
        EXPECT_EQ(keep.isVisible(), choice.visible) << choice.profile;
        EXPECT_FALSE(keep.isChecked()) << choice.profile << ": every choice clears it";
    }

    // A login over another profile stores KEEP_LOGGED_IN false.
    TVeltoClientIniConsts settings = VeltoClientIniConsts();
    settings.KeepLoggedIn = true;
    SetVeltoClientIniConsts(settings);
    keep.setChecked(true);
    // Lab is still selected from the last round. Nobody listens on its port, so the login fails,
    // yet the setting is already false, although both it and the box were true before the press.
    Child<QPushButton>(dialog, "bnLogin").click();
    EXPECT_FALSE(VeltoClientIniConsts().KeepLoggedIn);
    dialog.close();
}

TEST_F(LoginDialog, NewEditSaveAndDeleteProfiles)
{
    // The template carries a mark that the dialog has no field for, so finding it in a new profile
    // shows that the file was copied.
    WriteText(ProfileFile("TemplateProfile"), "[SERVER]\r\nSERVER_SUPPORT_SECURE=0\r\n[MARK]\r\nFROM_TEMPLATE=1\r\n");
    // Takes the first number, so the next new profile has to be offered as "New Profile 2".
    WriteText(ProfileFile("New Profile 1"), "");
    // Has no SERVER section, so editing it shows the defaults for host, port and encryption.
    WriteText(ProfileFile("Bare"), "[GENERAL_SETTINGS]\r\nKEEP_LOGGED_IN=1\r\n");
    TClientLogin dialog;
    dialog.show();
    QCoreApplication::processEvents();
    Child<QPushButton>(dialog, "lnkAdvancedOptions").click();
    auto &name = Child<QLineEdit>(dialog, "edProfileName");
    auto &host = Child<QLineEdit>(dialog, "edHost");
    auto &port = Child<QAbstractSpinBox>(dialog, "edPort");
    auto &encrypted = Child<QComboBox>(dialog, "cbEncrypted");
    auto &editor = Child<QFrame>(dialog, "pnProfileEditor");

    // New: the first free number, the defaults, the name editable.
    Child<QPushButton>(dialog, "lnkNew").click();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(name.text().toStdString(), "New Profile 2");
    EXPECT_FALSE(name.isReadOnly());
    EXPECT_EQ(host.text().toStdString(), "127.0.0.1");
    EXPECT_EQ(port.text().toStdString(), "14000");
    EXPECT_EQ(encrypted.currentText().toStdString(), "Enabled");
    name.setText("Plant");
    host.setText("monitor.plant.lan");
    // The abstract spin box has no setter for its text, so the text goes into the line edit inside
    // it.
    port.findChild<QLineEdit *>()->setText("14123");
    encrypted.setCurrentText("Disabled");
    Child<QPushButton>(dialog, "bnSaveProfile").click();
    EXPECT_FALSE(editor.isVisible()) << "the list returns";
    EXPECT_EQ(dialog.SelectedProfile(), "Plant");
    const TIniFile plant(ProfileFile("Plant"));
    EXPECT_EQ(plant.ReadString("MARK", "FROM_TEMPLATE", ""), "1") << "copied from the template first";
    // This value came with the template and the save left it alone, while host, port and
    // encryption come from the editor's fields.
    EXPECT_EQ(plant.ReadString("SERVER", "SERVER_SUPPORT_SECURE", ""), "0");
    EXPECT_EQ(plant.ReadString("SERVER", "SERVER_HOST", ""), "monitor.plant.lan");
    EXPECT_EQ(plant.ReadString("SERVER", "SERVER_PORT", ""), "14123");
    EXPECT_EQ(plant.ReadString("SERVER", "SERVER_ENCRYPTED", ""), "0");
    // Neither the template nor the editor's fields used here supply this key; the save writes it.
    EXPECT_EQ(plant.ReadString("GENERAL_SETTINGS", "DISABLE_SITE_CONN", ""), "0");
    EXPECT_EQ(ModeOf(ProfileFile("Plant")), 0600u) << "a profile may come to hold credentials";

    // Edit: the name read-only, the file's values, defaults for what it lacks.
    auto &profiles = Child<QComboBox>(dialog, "cbProfiles");
    for (const auto &[profile, wantHost, wantPort, wantEncrypted] :
         {std::tuple{"Plant", "monitor.plant.lan", "14123", "Disabled"},
          std::tuple{"Bare", "127.0.0.1", "14000", "Enabled"}}) {
        // Brings the list back before the next profile is edited. In the first round the editor is
        // closed already and the press changes nothing the test looks at.
        Child<QPushButton>(dialog, "bnCancelProfile").click();
        // No activated signal goes out here, so Edit has to go by the combo box's current entry.
        profiles.setCurrentIndex(profiles.findText(profile));
        Child<QPushButton>(dialog, "lnkEdit").click();
        EXPECT_TRUE(editor.isVisible()) << profile;
        EXPECT_EQ(name.text().toStdString(), profile);
        EXPECT_TRUE(name.isReadOnly()) << profile;
        EXPECT_EQ(host.text().toStdString(), wantHost) << profile;
        EXPECT_EQ(port.text().toStdString(), wantPort) << profile;
        EXPECT_EQ(encrypted.currentText().toStdString(), wantEncrypted) << profile;
    }
    EXPECT_TRUE(Child<QCheckBox>(dialog, "cbKeepLoggedIn").isChecked()) << "KEEP_LOGGED_IN of Bare";
    Child<QPushButton>(dialog, "bnCancelProfile").click();

    // A name that is no file name is refused and writes nothing.
    Child<QPushButton>(dialog, "lnkNew").click();
    // Joined to the profiles folder this would name a file one level above it, which the check for
    // the file below looks for.
    name.setText("../Escaped");
    Child<QPushButton>(dialog, "bnSaveProfile").click();
    EXPECT_EQ(dialog.ErrorText(), "The profile name must not be empty nor contain \"/\".");
    EXPECT_FALSE(fs::exists(TClientLogin::ProfilesFolder() + "../Escaped.ini"));
    Child<QPushButton>(dialog, "bnCancelProfile").click();

    // Delete asks; Cancel keeps the profile selected, OK leaves none.
    profiles.setCurrentIndex(profiles.findText("Plant"));
    // Queued before the press, because the question is asked and answered inside click().
    FStart.Dialogs().Answer(platform::TModalResult::Cancel);
    Child<QPushButton>(dialog, "lnkDelete").click();
    EXPECT_TRUE(fs::exists(ProfileFile("Plant")));
    EXPECT_EQ(dialog.SelectedProfile(), "Plant");
    FStart.Dialogs().Answer(platform::TModalResult::Ok);
    Child<QPushButton>(dialog, "lnkDelete").click();
    EXPECT_FALSE(fs::exists(ProfileFile("Plant")));
    EXPECT_EQ(profiles.findText("Plant"), -1);
    EXPECT_EQ(profiles.currentIndex(), -1) << "nothing selected";
    EXPECT_EQ(dialog.SelectedProfile(), "");
    // Two questions were recorded, one for the deletion that was cancelled and one for the
    // deletion that went through. Both must have the same text, type and buttons.
    const auto shown = FStart.Dialogs().Shown();
    ASSERT_EQ(shown.size(), 2u);
    for (const auto &question : shown) {
        EXPECT_EQ(question.Text, "Are you sure you want to delete the profile\" Plant\" ?");
        EXPECT_EQ(question.Type, platform::TMsgDlgType::Warning);
        EXPECT_EQ(question.Buttons, platform::TMsgDlgButtons::OkCancel);
    }
    dialog.close();
}

TEST_F(LoginDialog, ThePortTakesDigitsAndBackspaceOnly)
{
    TClientLogin dialog;
    dialog.show();
    Child<QPushButton>(dialog, "lnkAdvancedOptions").click();
    Child<QPushButton>(dialog, "lnkNew").click();
    auto &port = Child<QAbstractSpinBox>(dialog, "edPort");
    const struct {
        const char *typed;
        // Characters that are not digits are dropped and the rest move together: "14a0-0+1" leaves
        // 1, 4, 0, 0, 1. Of "123456" the sixth digit is refused, since five are the limit.
        const char *shown;
    } cases[] = {{"14a0-0+1", "14001"}, {"8 0.8,0", "8080"}, {"123456", "12345"}};
    for (const auto &c : cases) {
        port.findChild<QLineEdit *>()->clear();
        // Typed key by key, because the filter under test acts on key presses.
        QTest::keyClicks(&port, QString::fromLatin1(c.typed));
        EXPECT_EQ(port.text().toStdString(), c.shown) << c.typed;
    }
    // The field still holds "12345" from the last case, so one Backspace leaves "1234".
    QTest::keyClick(&port, Qt::Key_Backspace);
    EXPECT_EQ(port.text().toStdString(), "1234");
    dialog.close();
}

// ---- the login steps against the server ----

class LoginOnServer : public R3300HandlerCalls {
protected:
    static int Port() { return World().Daemon().Port(); }
    static const std::string &ServerGlobalPassword() { return World().Daemon().GlobalPassword(); }
};

TEST_F(LoginOnServer, TheSharedAccountLogsInOnlyWithTheServersPasswordInTheSecretsFile)
{
    ASSERT_NE(ServerGlobalPassword(), DefaultGlobalPassword) << "the fixture's password differs from the default";
    {
        // The installation's default password: the silent login fails
        // quietly, the dialog's simple mode says why.
        TClientStart start(Port());
        TThreadSafeList notices;
        TWindowHooks window;
        TMainLogin login(notices, window.Hooks());
        login.LoadDomainGroups();
        // No domain is found where the test runs, so name and groups are empty. The domain user is
        // filled in all the same.
        EXPECT_EQ(login.DomainName(), "");
        EXPECT_EQ(login.DomainGroups(), std::vector<std::string>{});
        EXPECT_FALSE(login.DomainUser().empty());
        EXPECT_FALSE(login.DoGlobalLogin());
        EXPECT_FALSE(RPCConnected());
        EXPECT_FALSE(login.HasMessageReceiver());
        EXPECT_EQ(start.Dialogs().Shown().size(), 0u) << "nothing shown";
        TClientLogin dialog;
        // A new dialog starts in simple mode, so Login sends GLOBAL with the password from the
        // secrets file, the same pair the silent login has just tried.
        Child<QPushButton>(dialog, "bnLogin").click();
        EXPECT_EQ(dialog.ErrorText(), "Login failed: TLS-SRP login refused: wrong password");
        EXPECT_FALSE(RPCConnected());
        EXPECT_EQ(dialog.result(), 0) << "the dialog stays open";
    }
    // The server's password: both log in as GLOBAL.
    const std::function<bool(TMainLogin &)> logins[] = {
        [](TMainLogin &login) { return login.DoGlobalLogin(); },
        [](TMainLogin &) {
            TClientLogin dialog;
            // The callback has to be in place before exec(), which does not return until the
            // dialog is closed.
            OnNextModal([](QWidget &modal) { Child<QPushButton>(modal, "bnLogin").click(); });
            return dialog.exec() == QDialog::Accepted;
        },
    };
    for (const auto &logIn : logins) {
        // A new start for each way of logging in. The previous one's destructor has released the
        // connection, so the second login cannot succeed on the first one's.
        TClientStart start(Port(), ServerGlobalPassword());
        TThreadSafeList notices;
        TWindowHooks window;
        TMainLogin login(notices, window.Hooks());
        login.LoadDomainGroups();
        const TModalLimit limit;
        ASSERT_TRUE(logIn(login));
        EXPECT_TRUE(RPCConnected());
        EXPECT_EQ(CurrentUserName(), "GLOBAL");
        EXPECT_EQ(VeltoClientIniConsts().CurrentUserName, "GLOBAL");
        // The settings in memory hold the password that was used, although nobody typed it.
        EXPECT_EQ(VeltoClientIniConsts().CurrentPassword, ServerGlobalPassword());
        EXPECT_EQ(window.Logouts, 0);
        // A login with a connection in place does nothing.
        std::string profile = "VeltoClient.ini";
        // The count of zero below shows that the call returned before the step that offers the
        // Connect menu, which runs once when a login goes through the dialog.
        login.ConnectToServer(false, profile, nullptr);
        EXPECT_EQ(window.ConnectMenuShown, 0);
    }
}

TEST_F(LoginOnServer, FailedDialogLoginsSayWhyAndLeaveNoMainConnection)
{
    TDeadPort noServer;
    const struct {
        const char *name;
        // Runs after TClientStart has written its default profile and before the dialog is built,
        // so a case can replace the file in between. Empty for the cases that need no change.
        std::function<void()> setUp;
        std::string user;
        std::string password;
        std::string shown;
    } cases[] = {
        {"wrong password", {}, World().User().Name, "wrong-pw", "Login failed: TLS-SRP login refused: wrong password"},
        {"unknown user", {}, "Nobody", "any-pw", "Login failed: TLS-SRP login refused: unknown user"},
        {"stopped server",
         [&] { WriteText(ProfileFile(TClientLogin::DefaultProfile), ProfileText(noServer.Port())); },
         World().User().Name, World().User().Password,
         "Cannot connect to the Velto server: Cannot connect to 127.0.0.1:" + std::to_string(noServer.Port()) +
             ": Connection refused"},
        // The server speaks TLS only, and ends a plain connection.
        {"encryption disabled",
         [] { WriteText(ProfileFile(TClientLogin::DefaultProfile), ProfileText(Port(), false)); },
         World().User().Name, World().User().Password,
         "Cannot connect to the Velto server: Connection closed gracefully."},
    };
    for (const auto &c : cases) {
        TClientStart start(Port());
        if (c.setUp)
            c.setUp();
        TClientLogin dialog;
        dialog.show();
        LogInTyping(dialog, c.user, c.password);
        EXPECT_EQ(dialog.ErrorText(), c.shown) << c.name;
        EXPECT_FALSE(RPCConnected()) << c.name;
        // A failed login must not leave a current user behind either, since that id outlives the
        // dialog.
        EXPECT_EQ(TClientUserMgr::CurrentUserID(), 0) << c.name;
        EXPECT_TRUE(dialog.isVisible()) << c.name << ": the dialog stays open";
        dialog.close();
    }
}

TEST_F(LoginOnServer, AUserTheUserListLacksIsRefusedAndTheNextAttemptAuthenticatesAgain)
{
    TClientStart start(Port());
    // The client's user list as loaded before another operator adds a user.
    ConnectMainRPCClient(CallSideOptions(World(), World().Admin()));
    TClientUserMgr::Singleton().CheckLoaded();
    // Releases the connection but leaves the user manager in place, so its list stays as loaded
    // without the newcomer.
    DisconnectRPC();
    TCvServerModule other(LogInCallSide(World(), World().Admin()));
    auto worker = TCvUser::Create();
    worker->EndUpdate();
    // Fetched for its access level, which the new user is given.
    other.GetUser(World().User().UserID, *worker);
    auto newcomer = TCvUser::Create();
    newcomer->SetUserName("Newcomer");
    newcomer->SetAccessLevel(worker->GetAccessLevel());
    newcomer->EndUpdate();
    other.SaveUser(*newcomer);
    // The list is read again because the new user's record as the server stored it is needed for
    // setting the password and for deleting it at the end.
    TCvUsers users;
    other.GetUsers(users);
    const TCvUser *saved = nullptr;
    // The name was given as "Newcomer" and is stored in upper case, so the search uses that form.
    for (const TCvUser *user : users.Records())
        if (user->GetUserName() == "NEWCOMER")
            saved = user;
    ASSERT_TRUE(saved);
    other.SetPassword(*saved, "N3wc0mer-pw");

    TClientLogin dialog;
    dialog.show();
    LogInTyping(dialog, "Newcomer", "N3wc0mer-pw");
    // The password is right, so the server lets the connection through and the client refuses
    // afterwards, because its own list has no such user. That is why the text does not mention
    // TLS-SRP, unlike the refusal of a wrong password further down.
    EXPECT_EQ(dialog.ErrorText(), "Login failed: Wrong user name or password");
    EXPECT_FALSE(RPCConnected()) << "the connection of the refused login is released";
    EXPECT_EQ(TClientUserMgr::CurrentUserID(), 0);
    // Another user's name with a wrong password gets no login.
    LogInTyping(dialog, World().Admin().Name, "not-the-password");
    EXPECT_EQ(dialog.ErrorText(), "Login failed: TLS-SRP login refused: wrong password");
    EXPECT_FALSE(RPCConnected());
    EXPECT_EQ(TClientUserMgr::CurrentUserID(), 0) << "nobody unauthenticated becomes current";
    dialog.close();
    // The server is shared by the suite, so the added user is removed again. The record belongs to
    // the list read above, which lives to the end of the test.
    other.DeleteUser(saved->GetUserID());
}

TEST_F(LoginOnServer, ALegacyLoginKeptLoggedInLogsInByItselfAtTheNextStart)
{
    const TDaemonUser &worker = World().User();
    // Carries the saved profile from the first start to the second, because the destructor of
    // TClientStart removes the profiles folder.
    std::string profileText;
    {
        TClientStart start(Port());
        TThreadSafeList notices;
        TWindowHooks window;
        TMainLogin login(notices, window.Hooks());
        login.LoadDomainGroups();
        // Started with "-ini VeltoClient": the name gains ".ini".
        std::string profile = "VeltoClient";
        const TModalLimit limit;
        // The last argument ticks "keep logged in", which the second half of the test depends on.
        OnNextModal([&](QWidget &modal) {
            LogInTyping(static_cast<TClientLogin &>(modal), worker.Name, worker.Password, true);
        });
        // The profile name is passed by reference and comes back completed as "VeltoClient.ini".
        // The Placed hook runs once for that change.
        login.ConnectToServer(false, profile, nullptr);
        EXPECT_FALSE(limit.Fired());
        EXPECT_TRUE(RPCConnected());
        EXPECT_TRUE(login.HasMessageReceiver());
        EXPECT_EQ(CurrentUserName(), UpperCase(worker.Name));
        EXPECT_EQ(window.ConnectMenuShown, 1);
        EXPECT_EQ(window.ConnectMenuVisible, std::vector<bool>{true}) << "legacy mode keeps the Connect menu";
        EXPECT_EQ(profile, "VeltoClient.ini");
        EXPECT_EQ(window.Placed, 1);
        EXPECT_TRUE(VeltoClientIniConsts().KeepLoggedIn);
        EXPECT_EQ(window.Logouts, 0);
        // The receiver is ended before End() releases the session.
        login.TerminateMessageReceiver();
        EXPECT_FALSE(login.HasMessageReceiver());
        // The credentials reach the file only here, so the profile is read after this call.
        TClientStart::End();
        const TIniFile saved(ProfileFile(TClientLogin::DefaultProfile));
        EXPECT_EQ(saved.ReadString("GENERAL_SETTINGS", "KEEP_LOGGED_IN", ""), "1");
        // The deciphered name is compared as it was given, not in the upper-case form of the user
        // record.
        EXPECT_EQ(DecipherProfileText(saved.ReadString("GENERAL_SETTINGS", "USER_NAME_ENC", ""), DefaultProfileKey),
                  worker.Name);
        profileText = ReadText(ProfileFile(TClientLogin::DefaultProfile));
    }

    // The next start: no dialog to answer.
    TClientStart start(Port());
    // Replaces the plain default profile that the constructor has just written. Load then brings
    // the settings in line with the file.
    WriteText(ProfileFile(TClientLogin::DefaultProfile), profileText);
    TClientStart::Load();
    ASSERT_TRUE(VeltoClientIniConsts().KeepLoggedIn);
    TThreadSafeList notices;
    TWindowHooks window;
    TMainLogin login(notices, window.Hooks());
    login.LoadDomainGroups();
    std::string profile = "VeltoClient.ini";
    const TModalLimit limit;
    // No callback waits for the dialog, so nobody would press a button. If the automatic login
    // failed, the dialog would stay open until the time limit closed it.
    login.ConnectToServer(VeltoClientIniConsts().KeepLoggedIn, profile, nullptr);
    EXPECT_FALSE(limit.Fired()) << "the dialog pressed Login by itself";
    EXPECT_TRUE(RPCConnected());
    EXPECT_TRUE(login.HasMessageReceiver());
    EXPECT_EQ(CurrentUserName(), UpperCase(worker.Name));
    EXPECT_EQ(VeltoClientIniConsts().CurrentPassword, worker.Password);
    EXPECT_EQ(window.Placed, 0) << "the profile name stays";
}

TEST_F(LoginOnServer, CancellingTheDialogLeavesNoMainConnection)
{
    TClientStart start(Port());
    TThreadSafeList notices;
    TWindowHooks window;
    TMainLogin login(notices, window.Hooks());
    std::string profile = "VeltoClient.ini";
    const TModalLimit limit;
    OnNextModal([](QWidget &modal) { Child<QPushButton>(modal, "bnCancel").click(); });
    login.ConnectToServer(false, profile, nullptr);
    EXPECT_FALSE(RPCConnected());
    EXPECT_FALSE(login.HasMessageReceiver());
    // The dialog path was entered and the Connect menu offered once. The hook for its visibility
    // is not called after a cancelled login, and cancelling does not count as a log out.
    EXPECT_EQ(window.ConnectMenuShown, 1);
    EXPECT_EQ(window.ConnectMenuVisible, std::vector<bool>{});
    EXPECT_EQ(window.Logouts, 0);
}

TEST_F(LoginOnServer, TheProbeTriesTheCurrentFormThenAfterTheWaitTheOlderOneAndKeepsThePairThatWorked)
{
    const TDaemonUser &worker = World().User();
    const auto scrambled = [](const std::string &plain) { return ScrambleOlderFormA(plain); };
    const auto formB = [](const std::string &plain) { return EncipherProfileText(plain, DefaultProfileKey); };
    const struct {
        const char *name;
        std::string userName, password;  // USER_NAME, PASSWORD as stored
        // The number of refused connects expected. A pair stored in form A connects on the first
        // try and gives 0. A pair in form B is misread by the first try, fails once, and connects
        // on the second. With a wrong password both tries fail, which gives 2.
        std::size_t failures;
        bool loggedIn;
    } cases[] = {
        {"form A works at once", scrambled(worker.Name), scrambled(worker.Password), 0, true},
        {"form B after the wait", formB(worker.Name), formB(worker.Password), 1, true},
        {"neither works", formB(worker.Name), formB("wrong-pw"), 2, false},
    };
    for (const auto &c : cases) {
        TClientStart start(Port());
        WriteText(ProfileFile(TClientLogin::DefaultProfile),
                  ProfileText(Port(), true,
                              "KEEP_LOGGED_IN=1\r\nUSER_NAME=" + c.userName + "\r\nPASSWORD=" + c.password + "\r\n"));
        TClientStart::Load();
        // The pause between the two tries is measured on the process's clock, so replacing that
        // clock lets the test pass through it quickly.
        TFakeClock clock(std::chrono::system_clock::now());
        const auto begin = KroClockNow();
        QTimer ticks;
        // Each tick of about 1 ms moves the clock on by 50 ms, so a wait of 5 s would take some
        // 100 ticks. The ticks arrive only while the probe processes events during its wait.
        QObject::connect(&ticks, &QTimer::timeout, [&] { clock.Advance(50ms); });
        ticks.start(1);
        TThreadSafeList notices;
        TWindowHooks window;
        TMainLogin login(notices, window.Hooks());
        login.LoadDomainGroups();
        const TFailedConnects failed;
        login.TestConnectToServer(true, "VeltoClient.ini");
        // Stopped so that nothing moves the clock during the comparisons below.
        ticks.stop();
        EXPECT_FALSE(RPCConnected()) << c.name << ": the probe leaves no main connection";
        EXPECT_FALSE(login.HasMessageReceiver()) << c.name;
        // An assertion that ends the test, because the checks below index into this list.
        ASSERT_EQ(failed.Times().size(), c.failures) << c.name;
        if (c.failures == 0) {
            EXPECT_LT(KroClockNow() - begin, TMainLogin::ProbePause) << c.name << ": no wait";
        }
        if (c.failures == 2) {
            // The second try may come only once the pause after the first failure is over.
            EXPECT_GE(failed.Times()[1] - failed.Times()[0], TMainLogin::ProbePause) << c.name;
        }
        if (c.failures >= 1) {
            // Covers the case with one failure too: the second try succeeded and announces
            // nothing, so the time at the end of the probe is measured instead.
            EXPECT_GE(KroClockNow() - failed.Times()[0], TMainLogin::ProbePause) << c.name;
        }
        if (!c.loggedIn)
            continue;
        // The settings hold the plain pair, whichever form it was stored in.
        EXPECT_EQ(VeltoClientIniConsts().CurrentUserName, worker.Name) << c.name;
        EXPECT_EQ(VeltoClientIniConsts().CurrentPassword, worker.Password) << c.name;
        // The next save stores the pair that worked in the current form.
        SaveVeltoClientIniConsts(true, DefaultProfileKey);
        const TIniFile saved(ProfileFile(TClientLogin::DefaultProfile));
        // The default "<absent>" tells a key that is present but empty from one that is missing.
        // The old key has to remain, emptied.
        EXPECT_EQ(saved.ReadString("GENERAL_SETTINGS", "USER_NAME", "<absent>"), "") << c.name;
        EXPECT_EQ(DecipherProfileText(saved.ReadString("GENERAL_SETTINGS", "USER_NAME_ENC", ""), DefaultProfileKey),
                  worker.Name)
            << c.name;
        EXPECT_EQ(DecipherProfileText(saved.ReadString("GENERAL_SETTINGS", "PASSWORD_ENC", ""), DefaultProfileKey),
                  worker.Password)
            << c.name;
    }
}

// ---- the server's domain check and connection cap ----

class LoginWithDomainCheck : public R3300HandlerCalls {
protected:
    static void SetUpTestSuite()
    {
        // Each entry gives section, key and value of the server's settings. The domain check is
        // thus on for the whole suite.
        R3300HandlerCalls::SetUpTestSuite({{"SERVER", "DOMAIN_ENABLED", "1"},
                                           {"SERVER", "DOMAIN_NAME", "PLANT"},
                                           {"SERVER", "DOMAIN_SECURITY_GROUP", "Operators"}},
                                          {});
    }
};

TEST_F(LoginWithDomainCheck, EveryLoginIsRefusedOutsideTheDomain)
{
    const std::string refusal = "Login failed: The account is not part of the domain security group";
    // The server's own shared password is in the secrets file, so a refusal cannot come from a
    // wrong password.
    TClientStart start(World().Daemon().Port(), World().Daemon().GlobalPassword());
    TThreadSafeList notices;
    TWindowHooks window;
    TMainLogin login(notices, window.Hooks());
    login.LoadDomainGroups();
    EXPECT_FALSE(login.DoGlobalLogin()) << "the server's own password";
    EXPECT_FALSE(RPCConnected());
    TClientLogin dialog;
    // The client's own domain name and groups, as LoadDomainGroups found them, not those set on
    // the server.
    dialog.SetDomain(login.DomainName(), login.DomainGroups());
    dialog.show();
    Child<QPushButton>(dialog, "bnLogin").click();
    EXPECT_EQ(dialog.ErrorText(), refusal) << "simple mode";
    EXPECT_FALSE(RPCConnected());
    // A named user with the right password gets the same refusal, so the check does not depend on
    // the login mode.
    LogInTyping(dialog, World().User().Name, World().User().Password);
    EXPECT_EQ(dialog.ErrorText(), refusal) << "legacy mode";
    EXPECT_FALSE(RPCConnected());
    dialog.close();
}

class LoginWithConnectionCap : public R3300HandlerCalls {
protected:
    // One connection at a time, one more for an administrator.
    static void SetUpTestSuite() { R3300HandlerCalls::SetUpTestSuite({{"SERVER", "CALL_MAX_CONNECTIONS", "1"}}, {}); }
};

TEST_F(LoginWithConnectionCap, ARefusedNotificationConnectionSaysSoAndLogsOut)
{
    const struct {
        const char *name;
        std::string secret;  // the secrets file's shared password
        std::function<bool(TMainLogin &)> logIn;
    } cases[] = {
        {"the shared account, an administrator, beside another operator", World().Daemon().GlobalPassword(),
         [](TMainLogin &login) {
             // The guest takes the one ordinary connection and keeps it until the lambda returns.
             // The shared account's main connection then uses the administrator's extra one, and
             // none is left for notifications.
             const auto otherOperator = World().LogIn(World().Guest());
             return login.DoGlobalLogin();
         }},
        {"a named user through the dialog", DefaultGlobalPassword,
         [](TMainLogin &login) {
             std::string profile = "VeltoClient.ini";
             OnNextModal([](QWidget &modal) {
                 LogInTyping(static_cast<TClientLogin &>(modal), World().User().Name, World().User().Password);
             });
             // Here the user's main connection takes the single place itself, so the notification
             // connection is the second one and is refused without any other operator.
             login.ConnectToServer(false, profile, nullptr);
             // ConnectToServer's result is not used here, so the missing receiver stands for the
             // failure and both cases return false alike.
             return login.HasMessageReceiver();
         }},
    };
    for (const auto &c : cases) {
        TClientStart start(World().Daemon().Port(), c.secret);
        TThreadSafeList notices;
        TWindowHooks window;
        TMainLogin login(notices, window.Hooks());
        login.LoadDomainGroups();
        const TModalLimit limit;
        EXPECT_FALSE(c.logIn(login)) << c.name;
        EXPECT_FALSE(login.HasMessageReceiver()) << c.name;
        // Comparing the whole list also shows that no second message was raised.
        EXPECT_EQ(start.Dialogs().Messages(),
                  std::vector<std::string>{"Unable to set up connection for notifications."})
            << c.name;
        // Ends the test before the next line reads the first entry of a list that might be empty.
        ASSERT_EQ(start.Dialogs().Shown().size(), 1u) << c.name;
        EXPECT_EQ(start.Dialogs().Shown()[0].Type, platform::TMsgDlgType::Error) << c.name;
        // The main connection had been accepted by then, so the client has to be logged out again,
        // and exactly once.
        EXPECT_EQ(window.Logouts, 1) << c.name << ": Log out runs";
    }
}

} // namespace
