#pragma once

#include "KroShare/uIniFile.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uSecureActionMgr.h"
#include "client/foundation/uVeltoSecureActionMgr.h"
#include "client/foundation/uVeltoClientTimer.h"
#include "client/shell/uClientSecrets.h"
#include "client/shell/uMain.h"
#include "client/shell/uVeltoClientApplication.h"
#include "client/testkit/TemporaryHome.h"
#include "platform/uAtomicFile.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "qtplatform/tests/WindowShot.h"
#include "server/calls/tests/R3300HandlerFixture.h"
#include "testing/uFakeClock.h"
#include "testing/uScriptedDialogs.h"
#include "testing/uTestSupport.h"

#include <QCoreApplication>
#include <QWidget>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace kroshare;
using namespace server;

// The client's own application class for the test program.
inline const bool ClientTestApplicationRegistered = [] {
    QtTestApplicationFactory = [](int &argc, char **argv) -> std::unique_ptr<QApplication> {
        return std::make_unique<TVeltoClientApplication>(argc, argv);
    };
    return true;
}();

// What the client's program folder (VELTO_HOME) and the user's folders hold
// for a main window of the tests: Default.ini and ErrorCodes.ini as
// shipped, the secrets file with the shared account's password, and a
// profile naming the world's server. Each object is a fresh program folder;
// the user's folders are the test program's temporary HOME, emptied of
// profiles and logs each time.
class TClientInstallation {
public:
    struct TOptions {
        std::string Profile = "VeltoClient.ini";
        // Empty: the world's server's.
        std::optional<std::string> GlobalPassword;
        // Lines of the profile beyond the server's address: {section, key, value}.
        std::vector<std::array<std::string, 3>> ProfileSettings;
    };

    TClientInstallation(TR3300HandlerWorld &world, TOptions options) : FOptions(std::move(options))
    {
        namespace fs = std::filesystem;
        if (const char *old = std::getenv("VELTO_HOME"))
            FOldHome = old;
        ::setenv("VELTO_HOME", FFolder.Path().c_str(), 1);
        const fs::path deploy = fs::path(std::getenv("VELTO_SOURCE_DIR")) / "deploy";
        fs::copy_file(deploy / "Default.ini", FFolder.Path() / "Default.ini");
        fs::copy_file(deploy / "ErrorCodes.ini", FFolder.Path() / "ErrorCodes.ini");
        const fs::path velto = fs::path(std::getenv("HOME")) / ".config/Corvane/Velto";
        fs::remove_all(velto);
        fs::remove_all(fs::path(std::getenv("HOME")) / "Documents/Corvane/Velto");
        fs::create_directories(velto / "Profiles");
        fs::copy_file(deploy / "TemplateProfile.ini", velto / "Profiles/TemplateProfile.ini");
        {
            TIniFile secrets(ClientSecretsFileName());
            secrets.WriteString("CONNECTION", "GLOBAL_PASSWORD",
                                FOptions.GlobalPassword.value_or(world.Daemon().GlobalPassword()));
            secrets.WriteString("CONNECTION", "PROFILE_KEY", DefaultProfileKey);
        }
        fs::permissions(ClientSecretsFileName(), fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::replace);
        // Owner-only, as the client makes its profiles.
        platform::CreateFileAtomic((velto / "Profiles" / FOptions.Profile).string(), "");
        TIniFile profile((velto / "Profiles" / FOptions.Profile).string());
        profile.WriteString("SERVER", "SERVER_HOST", "127.0.0.1");
        profile.WriteInteger("SERVER", "SERVER_PORT", world.Daemon().Port());
        for (const auto &[section, key, value] : FOptions.ProfileSettings)
            profile.WriteString(section, key, value);
    }
    ~TClientInstallation()
    {
        if (FOldHome)
            ::setenv("VELTO_HOME", FOldHome->c_str(), 1);
        else
            ::unsetenv("VELTO_HOME");
    }
    TClientInstallation(const TClientInstallation &) = delete;
    TClientInstallation &operator=(const TClientInstallation &) = delete;

    const std::filesystem::path &ProgramFolder() const { return FFolder.Path(); }
    static std::filesystem::path ProfileFolder()
    {
        return std::filesystem::path(std::getenv("HOME")) / ".config/Corvane/Velto/Profiles";
    }
    std::filesystem::path ProfileFile() const { return ProfileFolder() / FOptions.Profile; }
    static std::filesystem::path LogFolder()
    {
        return std::filesystem::path(std::getenv("HOME")) / "Documents/Corvane/Velto";
    }

private:
    TOptions FOptions;
    TTempFolder FFolder;
    std::optional<std::string> FOldHome;
};

// The client's main window in-process, with scripted dialogs, the soft
// timers on a fake clock, the rights table's manager class registered as the
// program's start does, and the end of the program recorded instead of
// quitting the test's application. Made, run and destroyed on the window
// thread, one at a time (the process has one main connection).
struct TMainWindowClientOptions {
    std::vector<std::string> Arguments;
    std::string ClientVersion;
    // Run the start messages until the window is initialised (a login
    // dialog that shows meanwhile is the test's to drive first).
    bool Initialise = true;
};

class TMainWindowClient {
public:
    using TOptions = TMainWindowClientOptions;

    explicit TMainWindowClient(TOptions options = {})
    {
        SetClientDialogs(FDialogs);
        TMainFormOptions form;
        form.Arguments = {"VeltoClient"};
        form.Arguments.insert(form.Arguments.end(), options.Arguments.begin(), options.Arguments.end());
        form.ClientVersion = options.ClientVersion;
        form.EndProgram = [this] { FEnded = true; };
        FWindow = std::make_unique<TMainForm>(std::move(form));
        FWindow->show();
        if (options.Initialise)
            RunUntil([this] { return FWindow->ApplicationInitialized(); });
    }
    ~TMainWindowClient()
    {
        FWindow.reset();
        DisconnectRPC();
        ClearClientDialogs();
    }
    TMainWindowClient(const TMainWindowClient &) = delete;
    TMainWindowClient &operator=(const TMainWindowClient &) = delete;

    TMainForm &Window() const { return *FWindow; }
    TScriptedDialogs &Dialogs() const { return *FDialogs; }
    TFakeClock &Clock() { return FClock; }
    // Whether the window told the program to end.
    bool Ended() const { return FEnded; }
    // Destroys the window as the program's end does.
    void Close() { FWindow.reset(); }

    // Runs the window thread's events, the fake clock moving on 50 ms per
    // pass, until done() holds or the limit (in real time) has passed.
    bool RunUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            FClock.Advance(std::chrono::milliseconds(50));
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            processtimers();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Moves the fake clock on by the time in 50 ms steps, running events.
    void RunFor(std::chrono::milliseconds time)
    {
        for (auto passed = std::chrono::milliseconds(0); passed < time; passed += std::chrono::milliseconds(50)) {
            FClock.Advance(std::chrono::milliseconds(50));
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // The window's 50 ms pump, whose real-time timer need not have
            // come round yet.
            processtimers();
        }
    }

    // A picture of the window into VELTO_SCREENSHOT_DIR (when set) as name.png.
    void Shot(const std::string &name) const { SaveWindowShot(*FWindow, name); }

private:
    // First, so that it outlasts the window: without it the login loads no
    // rights, and every command that asks the level for its state is off.
    const TSecureActionMgrRegistration FRightsRegistration{&CreateSecureActionMgr<TVeltoSecureActionMgr>};
    TFakeClock FClock{std::chrono::system_clock::now()};
    std::shared_ptr<TScriptedDialogs> FDialogs = std::make_shared<TScriptedDialogs>();
    std::unique_ptr<TMainForm> FWindow;
    bool FEnded = false;
};
