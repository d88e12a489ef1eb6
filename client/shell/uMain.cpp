#include "client/shell/uMain.h"

#include "KroShare/uKrLoggingThread.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroSystem.h"
#include "KroShare/uKroVersion.h"
#include "client/foundation/uBaseVeltoForm.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientExceptionReport.h"
#include "client/foundation/uCvCmd.h"
#include "client/foundation/uCvMessageReceiver.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "KroShare/uVeltoConstants.h"
#include "client/foundation/uSecureAction.h"
#include "client/foundation/uSecureActionMgr.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/settings/uGeneralSettings.h"
#include "client/shell/uAboutBoxForm.h"
#include "client/shell/uClientSecrets.h"
#include "client/shell/uFormErrorCodes.h"
#include "client/shell/uLoginForm.h"
#include "client/shell/uMainNavigator.h"
#include "client/shell/uThermalRunawayBanner.h"
#include "client/shell/uVeltoClientApplication.h"
#include "model/settings/uCvSetupFile.h"
#include "platform/uAtomicFile.h"
#include "platform/uChildProcess.h"
#include "platform/uDialogs.h"
#include "platform/uProgramFolder.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

using namespace kroshare;
using namespace model;

namespace fs = std::filesystem;

namespace {

constexpr int NavigatorWidth = 240;
constexpr int BannerHeight = 96;
constexpr int NoticeHeight = 36;

std::string VeltoFolderUnder(TFolderType kind)
{
    return GetFolder(kind) + "/Corvane/Velto";
}

bool EnsureFolder(const std::string &folder)
{
    std::error_code error;
    fs::create_directories(folder, error);
    return fs::is_directory(folder, error);
}

// ADMIN_UTILITY names the program as a path, relative ones beside the client.
std::string AdminUtilityFile()
{
    std::string name = VeltoClientIniConsts().AdminUtility;
    if (name.empty())
        name = "VeltoAdminUtility";
    return fs::path(name).is_absolute() ? name : platform::ProgramFolder() + "/" + name;
}

bool IsExecutableFile(const std::string &fileName)
{
    std::error_code error;
    const fs::file_status status = fs::status(fileName, error);
    return !error && fs::is_regular_file(status) &&
           (status.permissions() & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) !=
               fs::perms::none;
}

QFrame *NoticePanel(QWidget *owner, const char *name)
{
    auto *panel = new QFrame(owner);
    panel->setObjectName(name);
    panel->setAutoFillBackground(true);
    panel->setStyleSheet(QStringLiteral("QFrame#%1 { background: rgb(255, 243, 205); border-bottom: 1px solid "
                                        "rgb(230, 200, 120); }")
                             .arg(name));
    panel->hide();
    return panel;
}

} // namespace

TMainForm::TMainForm(TMainFormOptions options)
    : FOptions(std::move(options)),
      FLogin(FLocalMessageList, TMainLogin::THooks{
                                    [this] { anLogout->trigger(); },
                                    [this] { mnConnect->menuAction()->setVisible(true); },
                                    [this](bool visible) { mnConnect->menuAction()->setVisible(visible); },
                                    [this] { UpdateFormFromUserSettings(); },
                                })
{
    setWindowTitle("Velto - Battery Management");

    // 1. The process log, one file per day.
    StartLogWriter();

    // 2. The profile's name.
    const std::string iniParameter = GetCmdLineParam("-ini", FOptions.Arguments);
    FIniWorkFile = std::string(Trim(iniParameter));
    if (FIniWorkFile.empty())
        FIniWorkFile = "VeltoClient.ini";
    FErrorListDialog = new TFormErrorCodes(this);
    FErrorListDialog->hide();

    // 3. to 6. The folders and the profile file.
    const std::string configurationFolder = VeltoFolderUnder(TFolderType::PrivateAppDataRoaming);
    FProfileFolder = configurationFolder + "/Profiles";
    if (!EnsureFolder(FProfileFolder)) {
        ShowError("Unable to create directory " + FProfileFolder);
        throw EMainFormStart("Unable to create directory " + FProfileFolder);
    }
    PrepareProfile(FProfileFolder, configurationFolder);
    const std::string documents = VeltoFolderUnder(TFolderType::PrivateUserDocuments);
    if (!EnsureFolder(documents)) {
        ShowError("Unable to create report directory " + documents);
        throw EMainFormStart("Unable to create report directory " + documents);
    }

    // 7. The settings: a file others must not read stops the start, as does
    // a bad colour in the profile.
    try {
        FProfileKey = LoadClientSecrets().ProfileKey;
        SetSetupFileName(FProfileFolder + "/" + FIniWorkFile);
        LoadVeltoClientIniConsts(FProfileKey);
    } catch (const std::exception &e) {
        ShowError(e.what());
        throw EMainFormStart(e.what());
    }
    FSaveIniFile = true;

    CreateCommands();
    CreateMenus();
    CreateLayout();
    UpdateFormFromUserSettings();

    // 8. The banner; its button shows the dashboard.
    FThermalRunawayBanner->Setup(ThermalRunawayBannerPictures());
    FThermalRunawayBanner->SetButtonVisibility(true);
    FThermalRunawayBanner->SetOnBannerButtonClick([this] { RunCommand("anHomeView"); });

    // 9. The Help and Connect menus' entries that the settings decide.
    const TVeltoClientIniConsts settings = VeltoClientIniConsts();
    anAdminUtility->setEnabled(IsExecutableFile(AdminUtilityFile()));
    if (settings.ServerSupportSecure)
        anLogin->setText("Login (Secure TLS)");

    // 10. Status bar and version.
    StatusPanel(2).setText("Critical Alarms: ");
    StatusPanel(4).setText(QString::fromStdString("Version " + ProgramVersion()));
    FNavigator->lblVeltoVersion().setText(QString::fromStdString(ProgramVersion()));
    FNavigator->lblVeltoVersion().setVisible(settings.ShowVersionNumber);

    // 11. The domain facts for the shared account's login.
    FLogin.LoadDomainGroups();

    // The soft timers and their 50 ms pump.
    RemoteMessagesTimer.SetInterval(200);
    RemoteMessagesTimer.SetOnTimer([this](TVCTimer &timer) {
        timer.SetEnabled(false);
        const struct TOnAgain {
            TVCTimer &Timer;
            ~TOnAgain() { Timer.SetEnabled(true); }
        } onAgain{timer};
        ProcessLocalMessages(FLocalMessageList);
    });
    TimerMemoryDownloads.SetInterval(1000);
    TimerMemoryDownloads.SetEnabled(false);
    TimerMemoryDownloads.SetOnTimer([this](TVCTimer &) { MemoryDownloadsTick(); });
    TimerThermalRunawayUpdate.SetInterval(1000);
    TimerThermalRunawayUpdate.SetOnTimer([this](TVCTimer &) { ThermalRunawayUpdate(); });
    TimerThermalRunaway.SetInterval(50);
    TimerThermalRunaway.SetOnTimer([this](TVCTimer &) { FThermalRunawayBanner->Animate(); });
    FEndTimer.SetEnabled(false);
    FEndTimer.SetInterval(250);
    FEndTimer.SetOnTimer([this](TVCTimer &timer) {
        timer.SetEnabled(false);
        if (FOptions.EndProgram)
            FOptions.EndProgram();
        else
            QCoreApplication::quit();
    });
    VCTimer = new QTimer(this);
    VCTimer->setInterval(50);
    connect(VCTimer, &QTimer::timeout, this, [this] {
        VCTimer->stop();
        processtimers();
        UpdateCommandStates();
        VCTimer->start();
    });
    VCTimer->start();

    // Exceptions of the event loop and of background work come here.
    TVeltoClientApplication::SetExceptionHandler([this](const std::exception &e) { AppEventsException(e); });
    SetClientExceptionReport([this](const std::exception &e) { AppEventsException(e); });

    // 12. Paint first, then initialise.
    QMetaObject::invokeMethod(this, [this] { InitSplash(); }, Qt::QueuedConnection);
}

TMainForm::~TMainForm()
{
    TVeltoClientApplication::SetExceptionHandler(nullptr);
    SetClientExceptionReport(nullptr);
    // Closing logs out first; a window destroyed while logged in ends the
    // session here.
    if (FLoggedOn || RPCConnected())
        EndSession();
    FreeSecureActionMgr();
    TerminateMessageReceiver();
    ClearPendingNotices();
    FLocalMessage.reset();
    StoreFormIntoUserSettings();
    if (FSaveIniFile) {
        try {
            const TVeltoClientIniConsts settings = VeltoClientIniConsts();
            SaveVeltoClientIniConsts(!SameText(settings.CurrentUserName, AdministratorUserName), FProfileKey);
        } catch (const std::exception &e) {
            KroLog(std::string("[MAIN]-------------Unable to save the profile: ") + e.what(), kltError);
        }
    }
    DestroyAllForms();
    KroLog("[MAIN]-------------VeltoClient ends", kltNormal);
}

void TMainForm::ShowError(const std::string &text) const
{
    if (const auto dialogs = ClientDialogs())
        dialogs->MessageDlg(text, platform::TMsgDlgType::Error, platform::TMsgDlgButtons::Ok);
}

void TMainForm::UpdateCommandStates()
{
    anLogin->setEnabled(isVisible() && !RPCConnected());
    anLogout->setEnabled(RPCConnected());
}

void TMainForm::StartLogWriter()
{
    std::string folder = VeltoFolderUnder(TFolderType::PrivateUserDocuments);
    if (!EnsureFolder(folder))
        folder = GetLongTempPath();
    FLogWriter = StartDailyLogWriter(folder, "VeltoClient");
}

void TMainForm::PrepareProfile(const std::string &profileFolder, const std::string &oldFolder)
{
    const std::string profile = profileFolder + "/" + FIniWorkFile;
    const std::string older = oldFolder + "/" + FIniWorkFile;
    std::error_code error;
    // A profile of an older installation moves into the profile folder.
    if (fs::is_regular_file(older, error) && !fs::exists(profile, error))
        fs::rename(older, profile, error);
    if (!fs::exists(profile, error)) {
        try {
            platform::CreateFileAtomic(profile, "");
        } catch (const std::exception &) {
        }
        if (!fs::exists(profile, error)) {
            const std::string text =
                "Unable to create " + FIniWorkFile + " file in location " + profileFolder;
            ShowError(text);
            throw EMainFormStart(text);
        }
    }
}

void TMainForm::UpdateFormFromUserSettings()
{
    const TVeltoClientIniConsts settings = VeltoClientIniConsts();
    FMinimizedToDashBoard = false;
    // The place is the frame's, the size the window's own.
    move(settings.FormLeft, settings.FormTop);
    resize(settings.FormWidth, settings.FormHeight);
    switch (settings.FormState) {
    case 1:
        setWindowState(Qt::WindowMinimized);
        break;
    case 2:
        setWindowState(Qt::WindowMaximized);
        break;
    default:
        setWindowState(Qt::WindowNoState);
    }
}

void TMainForm::StoreFormIntoUserSettings()
{
    TVeltoClientIniConsts settings = VeltoClientIniConsts();
    settings.FormLeft = x();
    settings.FormTop = y();
    settings.FormWidth = width();
    // In compact mode the place and width are the compact window's, the
    // height the full window's.
    settings.FormHeight = FMinimizedToDashBoard ? FFormLayoutSettings.ClientHeight : height();
    settings.FormState = isMinimized() ? 1 : isMaximized() ? 2 : 0;
    SetVeltoClientIniConsts(std::move(settings));
}

void TMainForm::CreateCommands()
{
    anLogin = new QAction("Login", this);
    anLogin->setShortcut(QKeySequence("Ctrl+L"));
    connect(anLogin, &QAction::triggered, this, [this] { ConnectToServer(VeltoClientIniConsts().KeepLoggedIn); });
    anLogout = new QAction("Log out", this);
    anLogout->setShortcut(QKeySequence("Ctrl+O"));
    anLogout->setEnabled(false);
    connect(anLogout, &QAction::triggered, this, [this] { LogoutExecute(); });
    anExit = new QAction("Exit", this);
    connect(anExit, &QAction::triggered, this, [this] {
        anLogout->trigger();
        close();
    });
    anAbout = new QAction("About...", this);
    connect(anAbout, &QAction::triggered, this, [this] {
        TAboutBoxForm about(this);
        about.LoggedIn = FLoggedOn;
        about.exec();
    });
    anGeneralSettings = new QAction("General Settings", this);
    connect(anGeneralSettings, &QAction::triggered, this, [this] {
        TfrmGeneralSettings settings(this);
        settings.exec();
    });
    anConfigurationFolder = new QAction("Configuration Folder", this);
    connect(anConfigurationFolder, &QAction::triggered, this, [] {
        if (const auto dialogs = ClientDialogs())
            dialogs->OpenWithDesktop(VeltoFolderUnder(TFolderType::PrivateAppDataRoaming));
    });
    anAdminUtility = new QAction("Admin Utility", this);
    connect(anAdminUtility, &QAction::triggered, this, [this] {
        const std::string program = AdminUtilityFile();
        if (!IsExecutableFile(program))
            return;
        std::erase_if(FStartedPrograms, [](platform::TChildProcess &child) { return child.CheckEnd().has_value(); });
        FStartedPrograms.emplace_back(std::vector<std::string>{program});
        KroLog("[MAIN]-------------Admin Utility started: " + program, kltNormal);
    });
    anErrorCodes = new QAction("Error Codes", this);
    connect(anErrorCodes, &QAction::triggered, this, [this] {
        FErrorListDialog->show();
        FErrorListDialog->raise();
    });

    // The view commands, radio items of one group.
    FViewActions = CreateViewActions(*this);
    for (std::size_t i = 0; i < ViewCommands().size(); ++i) {
        const TViewSlot slot = ViewCommands()[i].Slot;
        const int tag = ViewCommands()[i].Tag;
        connect(FViewActions.Actions[i], &QAction::triggered, this, [this, slot, tag] { ShowFormNew(slot, tag); });
    }
}

void TMainForm::CreateMenus()
{
    mnConnect = menuBar()->addMenu("&Connect");
    mnConnect->addAction(anLogin);
    mnConnect->addAction(anLogout);
    mnConnect->addAction(anExit);
    mnConnect->menuAction()->setVisible(false);

    mnView = menuBar()->addMenu("&View");
    FillViewMenu(*mnView, FViewActions);
    mnView->menuAction()->setVisible(false);

    mnHelp = menuBar()->addMenu("&Help");
    mnHelp->addAction(anConfigurationFolder);
    mnHelp->addAction(anGeneralSettings);
    mnHelp->addAction(anAdminUtility);
    mnHelp->addAction(anErrorCodes);
    mnHelp->addAction(anAbout);
}

void TMainForm::CreateLayout()
{
    auto *central = new QWidget(this);
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    pnThermalRunaway = new QFrame(central);
    pnThermalRunaway->setObjectName("pnThermalRunaway");
    auto *bannerLayout = new QVBoxLayout(pnThermalRunaway);
    bannerLayout->setContentsMargins(0, 0, 0, 0);
    FThermalRunawayBanner = new TThermalRunawayBanner(pnThermalRunaway);
    bannerLayout->addWidget(FThermalRunawayBanner);
    pnThermalRunaway->hide();
    outer->addWidget(pnThermalRunaway);

    pnMemoryDownloads = NoticePanel(central, "pnMemoryDownloads");
    auto *downloads = new QHBoxLayout(pnMemoryDownloads);
    lbMemoryDownloads = new QLabel(pnMemoryDownloads);
    bnPostpone = new QPushButton("Postpone", pnMemoryDownloads);
    downloads->addWidget(lbMemoryDownloads, 1);
    downloads->addWidget(bnPostpone);
    connect(bnPostpone, &QPushButton::clicked, this, [this] {
        ServerCalls().PostponeStartupMemoryDownloads();
        TimerMemoryDownloads.SetEnabled(false);
        pnMemoryDownloads->hide();
    });
    outer->addWidget(pnMemoryDownloads);

    pnTransactionCount = NoticePanel(central, "pnTransactionCount");
    auto *transactions = new QHBoxLayout(pnTransactionCount);
    transactions->addWidget(new QLabel("Database near transaction limit, requires backup and restore.",
                                       pnTransactionCount));
    outer->addWidget(pnTransactionCount);

    pnDischargeMemory = NoticePanel(central, "pnDischargeMemory");
    auto *discharge = new QHBoxLayout(pnDischargeMemory);
    discharge->addWidget(new QLabel("Discharge memories are available for download. ", pnDischargeMemory));
    lbDischargeMemoryLink =
        new QLabel("<a href=\"downloads\">Click here to go to the 'Downloads' screen.</a>", pnDischargeMemory);
    connect(lbDischargeMemoryLink, &QLabel::linkActivated, this,
            [this] { RunCommand("anMemoryDownloadView"); });
    discharge->addWidget(lbDischargeMemoryLink, 1);
    bnHideDischargeNotice = new QPushButton("Hide", pnDischargeMemory);
    connect(bnHideDischargeNotice, &QPushButton::clicked, pnDischargeMemory, &QWidget::hide);
    discharge->addWidget(bnHideDischargeNotice);
    outer->addWidget(pnDischargeMemory);

    auto *middle = new QHBoxLayout;
    middle->setSpacing(0);
    pNavigator = new QFrame(central);
    pNavigator->setObjectName("pNavigator");
    pNavigator->setFixedWidth(NavigatorWidth);
    auto *navigatorLayout = new QVBoxLayout(pNavigator);
    navigatorLayout->setContentsMargins(0, 0, 0, 0);
    FNavigator = new TMainNavigator(FViewActions, pNavigator);
    navigatorLayout->addWidget(FNavigator);
    // Shown by the login only.
    pNavigator->hide();
    middle->addWidget(pNavigator);
    pBody = new QFrame(central);
    pBody->setObjectName("pBody");
    FBodyLayout = new QVBoxLayout(pBody);
    FBodyLayout->setContentsMargins(0, 0, 0, 0);
    middle->addWidget(pBody, 1);
    outer->addLayout(middle, 1);

    // The footer keeps the status texts but stays hidden.
    pnFooter = new QFrame(central);
    auto *footer = new QVBoxLayout(pnFooter);
    footer->setContentsMargins(0, 0, 0, 0);
    FStatusBar = new QStatusBar(pnFooter);
    constexpr std::array<int, 5> widths{75, 100, 200, 150, 50};
    for (std::size_t i = 0; i < widths.size(); ++i) {
        FStatusPanels[i] = new QLabel(FStatusBar);
        FStatusPanels[i]->setMinimumWidth(widths[i]);
        if (i + 1 == widths.size()) {
            FStatusPanels[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            FStatusBar->addPermanentWidget(FStatusPanels[i]);
        } else {
            FStatusBar->addWidget(FStatusPanels[i]);
        }
    }
    footer->addWidget(FStatusBar);
    pnFooter->hide();
    outer->addWidget(pnFooter);
    setCentralWidget(central);
}

void TMainForm::InitializeUI()
{
    pnThermalRunaway->setFixedHeight(BannerHeight);
    for (QFrame *notice : {pnMemoryDownloads, pnTransactionCount, pnDischargeMemory})
        notice->setFixedHeight(NoticeHeight);
}

void TMainForm::InitSplash()
{
    QCoreApplication::processEvents();
    QMetaObject::invokeMethod(this, [this] { InitializeApplication(); }, Qt::QueuedConnection);
}

void TMainForm::InitializeApplication()
{
    if (FApplicationInitialized)
        return;
    FApplicationInitialized = true;
    FLocalMessage = std::make_unique<TCVLocalMessage>("TMainForm");
    FLocalMessage->SetOnMessage(
        [this](TCVLocalMessage &, const std::string &name, const std::string &data) { LocalMessageCallBack(name, data); });
    for (const std::string &name : LocalMessageNames())
        FLocalMessage->Messages().Add(name);
    InitializeUI();
    SetLoggedIn(false);
    const TVeltoClientIniConsts settings = VeltoClientIniConsts();
    if (!settings.StoredUserName.empty() && settings.KeepLoggedIn)
        FLogin.TestConnectToServer(settings.KeepLoggedIn, FIniWorkFile);
    ConnectToServer(VeltoClientIniConsts().KeepLoggedIn);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // A view may refuse, e.g. while a program it started runs.
    for (TBaseVeltoForm *view : FViews)
        if (view && !view->CloseQuery()) {
            event->ignore();
            return;
        }
    // Another open window may refuse; the first refusal keeps us open.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window == this || !window->isVisible())
            continue;
        if (!window->close()) {
            event->ignore();
            return;
        }
    }
    anLogout->trigger();
    event->accept();
}
