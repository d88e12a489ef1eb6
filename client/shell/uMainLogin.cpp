#include "client/shell/uMainLogin.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroStrings.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientUserMgr.h"
#include "client/foundation/uCvMessageReceiver.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/shell/uClientLogin.h"
#include "client/shell/uClientSecrets.h"
#include "platform/uVeltoDomain.h"

#include <QCoreApplication>

#include <exception>
#include <thread>
#include <utility>

using namespace kroshare;

namespace {

constexpr const char *GlobalUserName = "GLOBAL";
constexpr const char *NotificationsFailed = "Unable to set up connection for notifications.";

void SetCurrentCredentials(const std::string &user, const std::string &password)
{
    TVeltoClientIniConsts settings = VeltoClientIniConsts();
    settings.CurrentUserName = user;
    settings.CurrentPassword = password;
    SetVeltoClientIniConsts(std::move(settings));
}

// Keeps the window's events flowing while the process's clock moves on by
// `pause`, so a test's clock decides how long this takes.
void WaitOnClock(std::chrono::milliseconds pause)
{
    const auto end = KroClockNow() + pause;
    while (KroClockNow() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

std::string ProfileNameOf(const std::string &profileFile)
{
    const std::size_t at = UpperCase(profileFile).find(".INI");
    return at == std::string::npos ? profileFile : profileFile.substr(0, at);
}

TMainLogin::TMainLogin(TThreadSafeList &pendingNotices, THooks hooks)
    : FPendingNotices(pendingNotices), FHooks(std::move(hooks))
{
}

TMainLogin::~TMainLogin()
{
    TerminateMessageReceiver();
}

void TMainLogin::LoadDomainGroups()
{
    FDomainName = platform::TVeltoDomain::GetDomain();
    FDomainUser = platform::TVeltoDomain::GetDomainUsername();
    FDomainGroups.clear();
    platform::TVeltoDomain::ListGroups(FDomainName, FDomainUser, FDomainGroups);
}

bool TMainLogin::CreateMessageReceiver(const std::string &user, const std::string &password)
{
    try {
        TCvRemoteProcOptions options = ClientLoginOptions(VeltoClientIniConsts(), user, password);
        options.DomainName = FDomainName;
        options.DomainGroups = FDomainGroups;
        FRPCMessageReceiver = std::make_unique<TCvMessageReceiver>(FPendingNotices, std::move(options));
        return true;
    } catch (const std::exception &) {
        if (const auto dialogs = ClientDialogs())
            dialogs->MessageDlg(NotificationsFailed, platform::TMsgDlgType::Error, platform::TMsgDlgButtons::Ok);
        if (FHooks.RunLogout)
            FHooks.RunLogout();
        return false;
    }
}

bool TMainLogin::DoGlobalLogin()
{
    bool loggedIn = false;
    try {
        const std::string password = LoadClientSecrets().GlobalPassword;
        TCvRemoteProcOptions options = ClientLoginOptions(VeltoClientIniConsts(), GlobalUserName, password);
        options.DomainName = FDomainName;
        options.DomainGroups = FDomainGroups;
        ConnectMainRPCClient(std::move(options));
        if (CreateMessageReceiver(GlobalUserName, password)) {
            TClientUserMgr &users = TClientUserMgr::Singleton();
            users.CheckLoaded();
            for (const TCvUser *record : users.GetUsers().Records())
                if (SameText(record->GetUserName(), GlobalUserName))
                    TClientUserMgr::SetCurrentUserID(record->GetUserID());
            SetCurrentCredentials(GlobalUserName, password);
            loggedIn = true;
        }
    } catch (const std::exception &) {
        loggedIn = false;
    }
    if (!loggedIn) {
        TerminateMessageReceiver();
        DisconnectRPC();
    }
    return loggedIn;
}

void TMainLogin::ConnectToServer(bool autoConnect, std::string &profileFile, QWidget *parent)
{
    if (RPCConnected() || DoGlobalLogin())
        return;
    TClientLogin dialog(parent);
    dialog.SetDomain(FDomainName, FDomainGroups);
    dialog.SetProfileName(ProfileNameOf(profileFile));
    const TVeltoClientIniConsts settings = VeltoClientIniConsts();
    if (settings.KeepLoggedIn)
        dialog.SetupDialog(settings.CurrentUserName, settings.CurrentPassword);
    if (FHooks.ShowConnectMenu)
        FHooks.ShowConnectMenu();
    const bool loggedIn = autoConnect ? dialog.RunAutoConnect(settings.CurrentUserName, settings.CurrentPassword)
                                      : dialog.exec() == QDialog::Accepted;
    if (!loggedIn) {
        DisconnectRPC();
        return;
    }
    if (FHooks.SetConnectMenuVisible)
        FHooks.SetConnectMenuVisible(!dialog.IsSimpleModeLogin());
    if (const std::string named = dialog.ProfileName() + ".ini"; profileFile != named) {
        profileFile = named;
        if (FHooks.PlaceWindowFromSettings)
            FHooks.PlaceWindowFromSettings();
    }
    const TVeltoClientIniConsts now = VeltoClientIniConsts();
    if (autoConnect)
        CreateMessageReceiver(now.CurrentUserName, now.CurrentPassword);
    else
        CreateMessageReceiver(dialog.UserName(), dialog.Password());
}

bool TMainLogin::ProbeLogin(bool keepLoggedIn, const std::string &profileFile)
{
    bool loggedIn = false;
    try {
        TClientLogin dialog;
        dialog.SetDomain(FDomainName, FDomainGroups);
        dialog.SetProfileName(ProfileNameOf(profileFile));
        const TVeltoClientIniConsts settings = VeltoClientIniConsts();
        if (keepLoggedIn)
            dialog.SetupDialog(settings.CurrentUserName, settings.CurrentPassword);
        loggedIn = dialog.TestAutoConnect(settings.CurrentUserName, settings.CurrentPassword);
    } catch (const std::exception &) {
        loggedIn = false;
    }
    DisconnectRPC();
    return loggedIn;
}

void TMainLogin::TestConnectToServer(bool keepLoggedIn, const std::string &profileFile)
{
    if (RPCConnected() || ProbeLogin(keepLoggedIn, profileFile))
        return;
    WaitOnClock(ProbePause);
    const TVeltoClientIniConsts settings = VeltoClientIniConsts();
    SetCurrentCredentials(settings.OlderFormBUserName, settings.OlderFormBPassword);
    ProbeLogin(keepLoggedIn, profileFile);
}

void TMainLogin::TerminateMessageReceiver()
{
    if (!FRPCMessageReceiver)
        return;
    try {
        FRPCMessageReceiver->EndThread();
    } catch (const std::exception &) {
        // Ending the receiver is part of leaving; nothing is left to do.
    }
    FRPCMessageReceiver.reset();
}
