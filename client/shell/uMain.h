#pragma once

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uItems.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uThreadSafeContainers.h"
#include "client/foundation/uVeltoClientTimer.h"
#include "client/shell/uMainLogin.h"
#include "client/shell/uViewCommands.h"
#include "platform/uChildProcess.h"

#include <QMainWindow>
#include <QRect>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kroshare {
class TKrLoggingThread;
} // namespace kroshare

using namespace kroshare;

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;
class QVBoxLayout;
class TBaseVeltoForm;
class TFormErrorCodes;
class TMainNavigator;
class TSecureAction;
class TThermalRunawayBanner;

// Raised by the main window's construction when the start cannot go on; the
// reason has been shown to the operator, and the program ends.
KRO_DECLARE_EXCEPTION(EMainFormStart, Exception);

struct TMainFormOptions {
    // The command line, the program first.
    std::vector<std::string> Arguments;
    // Tells the application to end (the log-out's last step). Empty: quit
    // the Qt application.
    std::function<void()> EndProgram;
    // The client's version for the comparison with the server's; empty: the
    // program's file version.
    std::string ClientVersion;
};

// Visibility of the menus and the footer, and the client height, saved on
// entering the compact dashboard mode.
struct TFormLayoutSettings {
    bool MenuConnectVisible = false;
    bool MenuViewVisible = false;
    bool MenuHelpVisible = true;
    bool FooterVisible = false;
    int ClientHeight = 0;
};

// The client's one main window: it owns the session (log, settings of the
// profile, login, notification receiver, managers), the view area showing
// one view at a time, the notice panels above it, and the listener that
// turns client-bus messages into badges, notices and view changes. Logging
// out ends the program.
//
// Window thread only; the notification receiver only appends to the
// pending-notice list, under that list's lock.
class TMainForm : public QMainWindow {
    Q_OBJECT

public:
    // Raises EMainFormStart (after showing why) when a folder or the profile
    // cannot be made.
    explicit TMainForm(TMainFormOptions options);
    ~TMainForm() override;
    TMainForm(const TMainForm &) = delete;
    TMainForm &operator=(const TMainForm &) = delete;

    // The names the window's bus listener subscribes to, in the order their
    // branches are tried.
    static const std::vector<std::string> &LocalMessageNames();

    // View switching.
    void ShowFormNew(TViewSlot slot, int tag);
    void CreateFormNew(TViewSlot slot, int tag);
    void SetLoggedIn(bool value);
    void SetSecureActions(bool value);
    void ConfigureLaptopMode();
    void DestroyAllForms();

    // Session.
    void ConnectToServer(bool autoConnect);
    // The exception handler of the event loop and of the soft timers.
    void AppEventsException(const std::exception &e);

    // What tests and the program read.
    const std::string &IniWorkFile() const { return FIniWorkFile; }
    bool LoggedOn() const { return FLoggedOn; }
    bool ApplicationInitialized() const { return FApplicationInitialized; }
    bool MinimizedToDashBoard() const { return FMinimizedToDashBoard; }
    TBaseVeltoForm *ActiveForm() const { return FActiveForm; }
    TBaseVeltoForm *View(TViewSlot slot) const { return FViews[static_cast<std::size_t>(slot)]; }
    QLabel &StatusPanel(int index) const { return *FStatusPanels.at(static_cast<std::size_t>(index)); }
    // The view command named so ("anHomeView", ...).
    TSecureAction &Command(const QString &name) const { return FViewActions[name]; }
    QAction &LoginCommand() const { return *anLogin; }
    QAction &LogoutCommand() const { return *anLogout; }
    QAction &ExitCommand() const { return *anExit; }
    QAction &AboutCommand() const { return *anAbout; }
    QAction &ConfigurationFolderCommand() const { return *anConfigurationFolder; }
    QAction &AdminUtilityCommand() const { return *anAdminUtility; }
    QAction &ErrorCodesCommand() const { return *anErrorCodes; }
    QMenu &ConnectMenu() const { return *mnConnect; }
    QMenu &ViewMenu() const { return *mnView; }
    QMenu &HelpMenu() const { return *mnHelp; }
    TMainNavigator &Navigator() const { return *FNavigator; }
    QFrame &NavigatorPanel() const { return *pNavigator; }
    QFrame &BannerPanel() const { return *pnThermalRunaway; }
    TThermalRunawayBanner &Banner() const { return *FThermalRunawayBanner; }
    QFrame &MemoryDownloadsNotice() const { return *pnMemoryDownloads; }
    QLabel &MemoryDownloadsText() const { return *lbMemoryDownloads; }
    QPushButton &PostponeButton() const { return *bnPostpone; }
    QFrame &TransactionCountNotice() const { return *pnTransactionCount; }
    QFrame &DischargeMemoryNotice() const { return *pnDischargeMemory; }
    QLabel &DischargeMemoryLink() const { return *lbDischargeMemoryLink; }
    QPushButton &HideDischargeNoticeButton() const { return *bnHideDischargeNotice; }
    TFormErrorCodes &ErrorListDialog() const { return *FErrorListDialog; }
    int MemoryDownloadsWarningSeconds() const { return FMemoryDownloadsWarningSeconds; }
    TMainLogin &Login() { return FLogin; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Start-up.
    void StartLogWriter();
    void PrepareProfile(const std::string &profileFolder, const std::string &oldFolder);
    void UpdateFormFromUserSettings();
    void StoreFormIntoUserSettings();
    void CreateCommands();
    void CreateMenus();
    void CreateLayout();
    void InitializeUI();
    void InitSplash();
    void InitializeApplication();

    // Session.
    void SetUpSession();
    void SetGlobalUser();
    void CheckVersions();
    void AfterLoginInitialization();
    void LogoutExecute();
    // The log-out's steps short of ending the program.
    void EndSession();
    void TerminateMessageReceiver();
    void ClearPendingNotices();

    // Messages and notices.
    void LocalMessageCallBack(const std::string &name, const std::string &data);
    void RunCommand(const QString &name);
    void UpdateSystemsBadge();
    void MaximizeMinimizeForm(bool minimize);
    void MemoryDownloadsTick();
    void ThermalRunawayUpdate();

    void ShowError(const std::string &text) const;
    // Login needs a shown window and no main connection, Log out a connection.
    void UpdateCommandStates();

    // The grids and drop-downs follow their record lists through the lists'
    // change signals, which the client sends from the window's start to its
    // end; first, so that it outlasts every other member.
    const TSignalSlotsOn FListSignals;
    TMainFormOptions FOptions;
    std::unique_ptr<TKrLoggingThread> FLogWriter;
    std::string FIniWorkFile;
    std::string FProfileFolder;
    bool FSaveIniFile = false;
    // The key of the profile's stored credentials (from the secrets file).
    std::string FProfileKey;
    TThreadSafeList FLocalMessageList;
    TMainLogin FLogin;
    std::unique_ptr<TCVLocalMessage> FLocalMessage;
    bool FLoggedOn = false;
    bool FApplicationInitialized = false;
    bool FLogoutRunning = false;
    TBaseVeltoForm *FActiveForm = nullptr;
    std::array<TBaseVeltoForm *, ViewSlotCount> FViews{};
    TViewActions FViewActions;
    int FMemoryDownloadsWarningSeconds = 0;
    bool FMinimizedToDashBoard = false;
    QRect FOriginalFormState;
    TFormLayoutSettings FFormLayoutSettings;
    // Programs started from the Help menu, reaped once they end.
    std::vector<platform::TChildProcess> FStartedPrograms;

    // Widgets, owned by the window.
    QAction *anLogin;
    QAction *anLogout;
    QAction *anExit;
    QAction *anAbout;
    QAction *anGeneralSettings;
    QAction *anConfigurationFolder;
    QAction *anAdminUtility;
    QAction *anErrorCodes;
    QMenu *mnConnect;
    QMenu *mnView;
    QMenu *mnHelp;
    QFrame *pNavigator;
    TMainNavigator *FNavigator;
    QFrame *pBody;
    QVBoxLayout *FBodyLayout;
    QFrame *pnThermalRunaway;
    TThermalRunawayBanner *FThermalRunawayBanner;
    QFrame *pnMemoryDownloads;
    QLabel *lbMemoryDownloads;
    QPushButton *bnPostpone;
    QFrame *pnTransactionCount;
    QFrame *pnDischargeMemory;
    QLabel *lbDischargeMemoryLink;
    QPushButton *bnHideDischargeNotice;
    QFrame *pnFooter;
    QStatusBar *FStatusBar;
    std::array<QLabel *, 5> FStatusPanels{};
    TFormErrorCodes *FErrorListDialog;

    // Soft timers, served by the 50 ms window timer.
    TVCTimer RemoteMessagesTimer;
    TVCTimer TimerMemoryDownloads;
    TVCTimer TimerThermalRunawayUpdate;
    TVCTimer TimerThermalRunaway;
    TVCTimer FEndTimer;
    QTimer *VCTimer;
};
