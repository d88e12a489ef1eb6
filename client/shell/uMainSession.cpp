// The main window's session: set-up after a login, the version question,
// the exception routing and the log-out that ends the program.

#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroVersion.h"
#include "KroShare/uVeltoConstants.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientExceptionReport.h"
#include "client/foundation/uClientExportManager.h"
#include "client/foundation/uClientImportManager.h"
#include "client/foundation/uClientReportManager.h"
#include "client/foundation/uClientUserMgr.h"
#include "client/foundation/uCvMessageReceiver.h"
#include "client/foundation/uCvR3300GuiMgr.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uSecureAction.h"
#include "client/foundation/uSecureActionMgr.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/shell/uClientAlarmManager.h"
#include "client/shell/uMain.h"
#include "client/shell/uMainNavigator.h"
#include "client/shell/uNavigationPanel.h"
#include "client/shell/uVeltoClientFormConsts.h"
#include "client/settings/uUIUserMgr.h"
#include "client/shell/uWaitCursor.h"
#include "platform/uDialogs.h"
#include "protocol/uCvProtocolErrors.h"
#include "protocol/uCvRemoteProcClient.h"
#include "protocol/uCvTransport.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>

using namespace kroshare;
using namespace protocol;

// A failed login or set-up ends in a warning box and is not rethrown, so AfterLoginInitialization
// runs on every normal path and must itself test for a connection. SetUpSession needs both the RPC
// connection and a message receiver; with just one of them it is skipped.
void TMainForm::ConnectToServer(bool autoConnect)
{
    KroLog("[Main]----------------------Connect to server", kltNormal);
    try {
        FLogin.ConnectToServer(autoConnect, FIniWorkFile, this);
        if (RPCConnected() && FLogin.HasMessageReceiver())
            SetUpSession();
    } catch (const std::exception &e) {
        if (const auto dialogs = ClientDialogs())
            dialogs->MessageDlg(std::string("Connection to server failed.\n") + e.what(), platform::TMsgDlgType::Warning,
                                platform::TMsgDlgButtons::Ok);
    }
    AfterLoginInitialization();
}

// The order matters. The access level and action IDs are loaded before SetLoggedIn opens the home
// view, and the edition is known before ConfigureLaptopMode reads it. ConfigureLaptopMode and
// SetGlobalUser follow SetLoggedIn because that makes every view command visible again and would
// undo what they hide.
void TMainForm::SetUpSession()
{
    // 1. The process-wide managers.
    TClientUserMgr::Singleton().CheckLoaded();
    TCvR3300GuiMgr::Singleton().CheckLoaded();
    TClientAlarmManager::Singleton();
    // 2. The user's rights.
    const TCvUser *user = TClientUserMgr::Singleton().GetCurrentUser();
    // Without a current user the session goes on at access level 0.
    SecureActionMgr().SetAccessLevel(user ? user->GetAccessLevel() : 0);
    SecureActionMgr().LoadActionIDs();
    // 3. The report, export and import managers.
    const std::string userName = VeltoClientIniConsts().CurrentUserName;
    TClientReportManager::Singleton().SetUsername(userName);
    TClientExportManager::Singleton().SetUsername(userName);
    TClientImportManager::Singleton().SetUsername(userName);
    // 4. The edition.
    SetLaptopModeEnabled(ServerCalls().ServerIsLaptopEdition());
    // 5. to 7.
    SetLoggedIn(true);
    ConfigureLaptopMode();
    SetGlobalUser();
    // 8.
    if (LaptopModeEnabled()) {
        // SetLoggedIn has already run anHomeView; on the laptop edition this second command moves
        // on to the site configuration.
        RunCommand("anSiteConfigView");
    } else if (const auto state = SecureActionMgr().GetState(Command("anHomeView").ActionID());
               state && (state->Enabled || state->Visible)) {
        RunCommand("anHomeView");
    }
    // 9.
    CheckVersions();
}

void TMainForm::SetGlobalUser()
{
    const bool global = TClientUserMgr::Singleton().IsGlobalUser();
    const char *caption = global ? "Contacts" : "Users";
    Command("anUserConfigView").setText(caption);
    FNavigator->NavBtnUsers().SetCaption(caption);
    TSecureAction &security = Command("anSecurityConfigView");
    security.setVisible(!global);
    // The handler runs on later rights updates, after this method has returned, so it captures the
    // flag by value. It can take visibility away but never grants it: for a user who is not global
    // the request passes through unchanged.
    security.SetOnSecureUpdate([global](TSecureAction &, TSecureActionSettings &requested) {
        if (global)
            requested.Visible = false;
    });
}

void TMainForm::CheckVersions()
{
    const std::string server = ServerCalls().GetServerVersion();
    const std::string client = FOptions.ClientVersion.empty() ? ProgramVersion() : FOptions.ClientVersion;
    // With DebugEnabled set, differing versions raise no question, though the server has been
    // asked for its version by then.
    if (VeltoClientIniConsts().DebugEnabled)
        return;
    // A text that does not read as a version counts as equal.
    int major = 0, minor = 0, build = 0;
    // The three numbers are scratch space that the second call overwrites; what counts is whether
    // both texts can be read as versions.
    if (!ExplodeVersion(client, major, minor, build) || !ExplodeVersion(server, major, minor, build))
        return;
    if (CompareVersions(client, server, false) == 0)
        return;
    const auto dialogs = ClientDialogs();
    if (!dialogs)
        return;
    const std::string question = "Client-Server version mismatch. Client reports version " + client +
                                 ". Server reports version " + server + ".";
    // Cancel logs out and so ends the program; OK keeps the session despite the mismatch.
    if (dialogs->MessageDlg(question, platform::TMsgDlgType::Warning, platform::TMsgDlgButtons::OkCancel) ==
        platform::TModalResult::Cancel)
        LogoutExecute();
}

void TMainForm::AfterLoginInitialization()
{
    if (!RPCConnected()) {
        // Disabled without a connection: the window stays, logged out.
        if (anLogout->isEnabled())
            anLogout->trigger();
        return;
    }
    UpdateSystemsBadge();
    // The alarm and report views are built ahead of use and stay hidden. The try sits inside the
    // loop so that an error in the first does not by itself keep the second from being built.
    for (TViewSlot slot : {TViewSlot::FAlarmStatusView, TViewSlot::FReportView}) {
        try {
            CreateFormNew(slot, 0);
        } catch (const std::exception &e) {
            AppEventsException(e);
        }
    }
}

// The error is logged first, then sorted by type. A refusal by the server leaves the session
// running, a lost connection or a read timeout logs out, and anything else goes to the default
// report.
void TMainForm::AppEventsException(const std::exception &e)
{
    KroLog(std::string("[MAIN]-------------AppEventsException:") + ExceptionClassName(e) + ":" + e.what(), kltNormal);
    if (dynamic_cast<const ERPCServerException *>(&e)) {
        // A view that knows what the refusal means shows it itself.
        if (!PassToServerErrorHandler(e))
            if (const auto dialogs = ClientDialogs())
                dialogs->ShowMessage(e.what());
        return;
    }
    if (dynamic_cast<const ECvConnectionClosed *>(&e) || dynamic_cast<const ERPCConnectFailure *>(&e) ||
        dynamic_cast<const ECvReadTimeout *>(&e)) {
        LogoutExecute();
        return;
    }
    DefaultClientExceptionReport(e);
}

void TMainForm::TerminateMessageReceiver()
{
    if (!FLogin.HasMessageReceiver())
        return;
    // The wait cursor lasts until the end of this scope, and so covers the whole termination of
    // the receiver.
    const TWaitCursor wait;
    FLogin.TerminateMessageReceiver();
}

void TMainForm::ClearPendingNotices()
{
    // The list holds the receiver's notices until someone takes them.
    std::vector<std::unique_ptr<TMessageObj>> dropped;
    // The lock is declared after dropped and is therefore destroyed before it, so the notices are
    // deleted once the list is free again. Swapping the two declarations would run their
    // destructors under the lock.
    const auto locked = FLocalMessageList.Lock();
    for (TObject *notice : *locked)
        dropped.emplace_back(static_cast<TMessageObj *>(notice));
    // The list has to forget the pointers here, since dropped owns them now and deletes them on
    // return.
    locked->clear();
}

void TMainForm::LogoutExecute()
{
    // Teardown can lead back here, for example when a lost connection is reported through
    // AppEventsException. The flag is set before EndSession and not reset here, so a second call
    // does nothing.
    if (FLogoutRunning)
        return;
    FLogoutRunning = true;
    EndSession();
    // 5. The end, 250 ms on.
    FEndTimer.SetEnabled(true);
}

// Each step relies on the ones before it. The receiver stops first so that it adds no notices
// after the list is emptied, and the sites are saved while the connection is still open. The views
// are destroyed before the managers they use are freed.
void TMainForm::EndSession()
{
    // 1.
    TerminateMessageReceiver();
    // 2. The laptop edition takes every site off line.
    if (LaptopModeEnabled() && RPCConnected() && TCvR3300GuiMgr::SingletonExists()) {
        // A failed save is only logged, because the rest of the teardown must still run.
        try {
            ServerCalls().SaveConnectionInfos(false, TCvR3300GuiMgr::Singleton().GetConnectionInfos());
        } catch (const std::exception &e) {
            KroLog(std::string("[MAIN]-------------Log out: ") + e.what(), kltError);
        }
    }
    // 3.
    SetLoggedIn(false);
    // SetLoggedIn(false) has just shown the login form and cleared the action manager, so it has
    // to come before DestroyAllForms and FreeSecureActionMgr.
    DisconnectRPC();
    ClearPendingNotices();
    DestroyAllForms();
    // 4.
    TCvR3300GuiMgr::FreeSingleton();
    TClientUserMgr::FreeSingleton();
    TUIUserMgr::FreeSingleton();
    FreeSecureActionMgr();
    TClientAlarmManager::CloseSingleton();
    TClientImportManager::CloseSingleton();
    TClientReportManager::CloseSingleton();
    TClientExportManager::CloseSingleton();
}
