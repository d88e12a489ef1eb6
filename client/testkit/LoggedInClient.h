#pragma once

#include "KroShare/uItems.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uThreadSafeContainers.h"
#include "client/foundation/uClientExportManager.h"
#include "client/foundation/uClientImportManager.h"
#include "client/foundation/uClientReportManager.h"
#include "client/foundation/uClientUserMgr.h"
#include "client/foundation/uCvR3300GuiMgr.h"
#include "client/foundation/uCvMessageReceiver.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uSecureActionMgr.h"
#include "client/foundation/uVeltoClientTimer.h"
#include "client/foundation/uVeltoSecureActionMgr.h"
#include "client/testkit/CallSideLogin.h"
#include "client/testkit/TemporaryHome.h"
#include "testing/uFakeClock.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

using namespace kroshare;

// The client as the shell leaves it after a login: the record lists' change
// signals on, the main connection,
// the notification receiver with its list, the window's 50 ms timer running
// processtimers and the 200 ms soft timer draining the list onto the local
// bus, then the user manager with the logged-in user, the controller cache,
// the rights table of the user's access level (its manager class
// registered as the program's start does) and the report, export and
// import managers. The log-out undoes it in reverse. The program's HOME and
// XDG folders are a temporary folder. Made, run and destroyed on the window
// thread, one at a time, as the process has one main connection.
class TLoggedInClient {
public:
    static constexpr std::chrono::milliseconds WindowTimerInterval{50};
    static constexpr std::chrono::milliseconds DrainInterval{200};

    // With a fake clock, each pass of Run moves it on by DrainInterval.
    TLoggedInClient(TR3300HandlerWorld &world, const TDaemonUser &user, TFakeClock *clock = nullptr)
        : FClock(clock)
    {
        const TCvRemoteProcOptions options = CallSideOptions(world, user);
        ConnectMainRPCClient(options);
        FReceiver = std::make_unique<TCvMessageReceiver>(FList, options, false);
        StartTimers();
        StartUserManager(user);
        TCvR3300GuiMgr::Singleton().CheckLoaded();
        StartRights();
        StartManagers();
    }
    ~TLoggedInClient()
    {
        StopManagers();
        SecureActionMgr().Clear();
        TCvR3300GuiMgr::FreeSingleton();
        StopUserManager();
        FWindowTimer.stop();
        FReceiver.reset();
        DisconnectRPC();
    }
    TLoggedInClient(const TLoggedInClient &) = delete;
    TLoggedInClient &operator=(const TLoggedInClient &) = delete;

    TClientUserMgr &Users() const { return TClientUserMgr::Singleton(); }
    TCvR3300GuiMgr &Controllers() const { return TCvR3300GuiMgr::Singleton(); }
    TThreadSafeList &Notifications() { return FList; }
    TVeltoSecureActionMgr &Rights() const { return static_cast<TVeltoSecureActionMgr &>(SecureActionMgr()); }
    // While held, the server's messages wait in the list instead of reaching
    // the local bus.
    void HoldNotifications(bool hold) { FHoldNotifications = hold; }

    // Runs the window thread's events, and so its timers, until done() holds
    // or the limit (in real time) has passed; whether done() held.
    bool RunUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            if (FClock)
                FClock->Advance(DrainInterval);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

private:
    static void StartUserManager(const TDaemonUser &user)
    {
        TClientUserMgr &users = TClientUserMgr::Singleton();
        users.CheckLoaded();
        for (const TCvUser *record : users.Users().Records())
            if (record->GetUserName() == UpperCase(user.Name))
                TClientUserMgr::SetCurrentUserID(record->GetUserID());
    }
    static void StopUserManager()
    {
        TClientUserMgr::FreeSingleton();
        TClientUserMgr::SetCurrentUserID(0);
    }

    // The report, export and import managers, given the logged-in user's
    // name as the shell gives it; freed in reverse.
    static void StartManagers()
    {
        const std::string user = TClientUserMgr::Singleton().GetCurrentUsername();
        TClientReportManager::Singleton().SetUsername(user);
        TClientExportManager::Singleton().SetUsername(user);
        TClientImportManager::Singleton().SetUsername(user);
    }
    static void StopManagers()
    {
        TClientImportManager::CloseSingleton();
        TClientExportManager::CloseSingleton();
        TClientReportManager::CloseSingleton();
    }

    static void StartRights()
    {
        const TCvUser *user = TClientUserMgr::Singleton().GetCurrentUser();
        SecureActionMgr().SetAccessLevel(user ? user->GetAccessLevel() : 0);
        SecureActionMgr().LoadActionIDs();
    }

    void StartTimers()
    {
        FWindowTimer.setInterval(WindowTimerInterval);
        QObject::connect(&FWindowTimer, &QTimer::timeout, [this] {
            FWindowTimer.stop();
            processtimers();
            FWindowTimer.start();
        });
        FWindowTimer.start();
        FDrainTimer.SetInterval(static_cast<std::uint32_t>(DrainInterval.count()));
        FDrainTimer.SetOnTimer([this](TVCTimer &timer) {
            timer.SetEnabled(false);
            const struct TOnAgain {
                TVCTimer &Timer;
                ~TOnAgain() { Timer.SetEnabled(true); }
            } onAgain{timer};
            if (!FHoldNotifications)
                ProcessLocalMessages(FList);
        });
        FDrainTimer.SetEnabled(true);
    }

    // As the program's start switches them on; first, so that they outlast
    // everything the login sets up.
    const TSignalSlotsOn FListSignals;
    const TSecureActionMgrRegistration FRightsRegistration{&CreateSecureActionMgr<TVeltoSecureActionMgr>};
    TFakeClock *const FClock;
    TThreadSafeList FList;
    std::unique_ptr<TCvMessageReceiver> FReceiver;
    QTimer FWindowTimer;
    TVCTimer FDrainTimer;
    bool FHoldNotifications = false;
};
