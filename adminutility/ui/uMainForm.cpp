#include "adminutility/ui/uMainForm.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKroStrings.h"
#include "adminutility/uIniFileCvEmailDispatcher.h"
#include "adminutility/uIniFileCvExporter.h"
#include "adminutility/uIniFileCvMonitorServer.h"
#include "adminutility/uIniFileCvTobrelle.h"
#include "adminutility/ui/uAlarmsForm.h"
#include "adminutility/ui/uBackupForm.h"
#include "adminutility/ui/uEmailForm.h"
#include "adminutility/ui/uMaintenanceForm.h"
#include "adminutility/ui/uRemoteMonitoringForm.h"
#include "adminutility/ui/uSMSConfigurationForm.h"
#include "adminutility/ui/uServicesForm.h"
#include "platform/uDialogs.h"
#include "qtplatform/uButtonText.h"
#include "qtplatform/uLocaleFormats.h"

#include <QDate>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include <set>
#include <stdexcept>
#include <string>
#include <utility>

using namespace kroshare;

namespace adminutility {

namespace {

constexpr int WindowWidth = 1040;
constexpr int WindowHeight = 640;
constexpr int NavigationWidth = 170;
constexpr int NavigationRowHeight = 21;
constexpr int BottomBarHeight = 38;

enum TStatusPanel : int { SP_BLANK, SP_SAVED, SP_FAILED, SP_SAVING };

constexpr const char *Captions[PageCount] = {"Alarms", "Email Settings", "Email to SMS", "Reporting Service",
                                             "Backup", "Services", "Configuration"};

// The entries that the server's laptop mode switches off ("Email to SMS"
// is enabled at start whatever the mode, and follows later changes).
constexpr int LaptopModePages[] = {FPAGE_ALARMS, FPAGE_EMAIL, FPAGE_SMS, FPAGE_REMOTE_MONITORING};
constexpr bool EnabledInLaptopModeAtStart(int page)
{
    return page != FPAGE_ALARMS && page != FPAGE_EMAIL && page != FPAGE_REMOTE_MONITORING;
}

// The pages that take the page values back into the models on "Save", in
// that order; Backup and Services have none.
constexpr int SavedPages[] = {FPAGE_ALARMS, FPAGE_EMAIL, FPAGE_SMS, FPAGE_REMOTE_MONITORING, FPAGE_MAINTENANCE};

// The locale's short date and long time of a local date-time.
std::string ShortDateLongTime(TDateTime value)
{
    const TDateTimeParts parts = DecodeDateTime(value);
    const QLocale locale = QLocale::system();
    return (locale.toString(QDate(parts.Year, parts.Month, parts.Day), QLocale::ShortFormat) + ' ' +
            locale.toString(QTime(parts.Hour, parts.Minute, parts.Second), TimeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat))))
        .toStdString();
}

QLabel *StatusPanel(const char *name, const char *colour)
{
    auto *panel = new QLabel;
    panel->setObjectName(name);
    panel->setIndent(8);
    if (colour)
        panel->setStyleSheet(QStringLiteral("background-color: %1;").arg(colour));
    return panel;
}

} // namespace

// The navigation list with the administrator key chord: a key press while
// Ctrl, A and D are all held down.
class TNavigationList : public QListWidget {
public:
    explicit TNavigationList(std::function<void()> onChord) : FOnChord(std::move(onChord)) {}

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!event->isAutoRepeat()) {
            FHeld.insert(event->key());
            if ((event->modifiers() & Qt::ControlModifier) && FHeld.contains(Qt::Key_A) && FHeld.contains(Qt::Key_D)) {
                FOnChord();
                return;
            }
        }
        QListWidget::keyPressEvent(event);
    }
    void keyReleaseEvent(QKeyEvent *event) override
    {
        if (!event->isAutoRepeat())
            FHeld.erase(event->key());
        QListWidget::keyReleaseEvent(event);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        // Keys released elsewhere never reach the list.
        FHeld.clear();
        QListWidget::focusOutEvent(event);
    }

private:
    const std::function<void()> FOnChord;
    std::set<int> FHeld;
};

std::unique_ptr<TBaseConfigurationForm> MakeAdminPage(int page, const TAdminEnvironment &environment)
{
    if (page == FPAGE_ALARMS)
        return std::make_unique<TAlarmsForm>(environment);
    if (page == FPAGE_EMAIL)
        return std::make_unique<TEmailForm>(environment);
    if (page == FPAGE_SMS)
        return std::make_unique<TSMSConfigurationForm>(environment);
    if (page == FPAGE_REMOTE_MONITORING)
        return std::make_unique<TRemoteMonitoringForm>(environment);
    if (page == FPAGE_SERVICES)
        return std::make_unique<TServicesForm>(environment);
    if (page == FPAGE_BACKUP)
        return std::make_unique<TBackupForm>(environment);
    if (page == FPAGE_MAINTENANCE)
        return std::make_unique<TMaintenanceForm>(environment);
    throw std::out_of_range("The administration utility has no page " + std::to_string(page));
}

bool AdminSwitchGiven(const std::vector<std::string> &arguments)
{
    for (const std::string &argument : arguments)
        if (SameText(argument, "-admin"))
            return true;
    return false;
}

TMainForm::TMainForm(TMainFormOptions options, QWidget *parent)
    : QWidget(parent), FOptions(std::move(options)), FDialogs(*FOptions.Environment.Dialogs), FAdmin(FOptions.Admin)
{
    BuildLayout();

    FLocalIniFile = std::make_unique<TMemIniFile>(FOptions.IniFileName);
    FIniFileCvMonitorServer = std::make_unique<TIniFileCvMonitorServer>(FLocalIniFile->ReadString("Ini", "CvMonitorServer", ""));
    FIniFileCvMonitorServer->Read();
    FIniFileCvEmailDispatcher = std::make_unique<TIniFileCvEmailDispatcher>(FLocalIniFile->ReadString("Ini", "CvEmailDispatcher", ""));
    FIniFileCvEmailDispatcher->Read();
    FIniFileCvExporter = std::make_unique<TIniFileCvExporter>(FLocalIniFile->ReadString("Ini", "CvExporter", ""));
    FIniFileCvExporter->Read();
    FIniFileCvTobrelle = std::make_unique<TIniFileCvTobrelle>(FLocalIniFile->ReadString("Ini", "CvReportUtils", ""));
    FIniFileCvTobrelle->Read();

    IntializeNavigation(FIniFileCvMonitorServer->Settings().LAPTOP_MODE);
    // A page whose "INITIALIZE" fails does not keep the later ones from
    // being made: its entry stays disabled and the others work.
    for (int page = 0; page < PageCount; ++page)
        ShowFormNew(page, false);
    // The pages join the focus chain after the bottom bar: Tab reaches their
    // fields first, then Save and Close.
    QWidget *last = nullptr;
    for (QWidget *widget = nextInFocusChain(); widget != this; widget = widget->nextInFocusChain())
        if (widget != FSave && widget != FClose && (widget->focusPolicy() & Qt::TabFocus))
            last = widget;
    if (last) {
        setTabOrder(last, FSave);
        setTabOrder(FSave, FClose);
    }
    ShowPage(FPAGE_ALARMS);

    if (FOptions.Environment.RunTimers) {
        FStatusTimer = new QTimer(this);
        connect(FStatusTimer, &QTimer::timeout, this, [this] { TimerStatusTimer(); });
        FStatusTimer->start(1000);
    }
}

TMainForm::~TMainForm() = default;

void TMainForm::BuildLayout()
{
    setWindowTitle(QStringLiteral("Velto Admin Utility"));
    setFixedSize(WindowWidth, WindowHeight);
    UseLegibleButtonText(*this);
    // Check boxes and radio buttons draw their text in the window text
    // colour, whose disabled grey is as faint as the buttons' was.
    QPalette colours = palette();
    colours.setColor(QPalette::Disabled, QPalette::WindowText, DisabledButtonTextColour);
    setPalette(colours);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    FNavigationList = new TNavigationList([this] { ToggleAdminMode(); });
    FNavigationList->setObjectName("VSTNavigation");
    FNavigationList->setFixedWidth(NavigationWidth);
    FNavigationList->setUniformItemSizes(true);
    FNavigationList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(FNavigationList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!FSelectingEntry && row >= 0)
            ShowPage(row);
    });

    FBody = new QStackedWidget;
    FBody->setObjectName("PanelBody");

    FStatusPanels = new QStackedWidget;
    FStatusPanels->setObjectName("PanelStatus");
    FStatusPanels->addWidget(StatusPanel("PanelBlank", nullptr));
    FSavedText = StatusPanel("PanelSaved", "#DEFFC3");
    FStatusPanels->addWidget(FSavedText);
    FFailedText = StatusPanel("PanelFailed", "#FFD7D7");
    FStatusPanels->addWidget(FFailedText);
    QLabel *saving = StatusPanel("PanelSaving", "#FFEAC3");
    saving->setText(QStringLiteral("Saving configuration and restarting services..."));
    FStatusPanels->addWidget(saving);

    auto *save = FSave = new QPushButton(QStringLiteral("Save"));
    save->setObjectName("ButtonSave");
    connect(save, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
    auto *close = FClose = new QPushButton(QStringLiteral("Close"));
    close->setObjectName("Button1");
    // Ends the program at once; unsaved edits are lost without a question.
    connect(close, &QPushButton::clicked, this, [this] { this->close(); });

    auto *bottom = new QWidget;
    bottom->setObjectName("PanelBottom");
    bottom->setFixedHeight(BottomBarHeight);
    auto *bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(4, 4, 4, 4);
    bottomLayout->addWidget(FStatusPanels, 1);
    bottomLayout->addWidget(save);
    bottomLayout->addWidget(close);

    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(FNavigationList);
    middle->addWidget(FBody, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(middle, 1);
    layout->addWidget(bottom);
}

int TMainForm::AddNavigation(const std::string &caption, bool enabled)
{
    FNavigation.push_back({caption, true});
    auto *item = new QListWidgetItem(QString::fromStdString(caption), FNavigationList);
    item->setSizeHint(QSize(0, NavigationRowHeight));
    const int index = static_cast<int>(FNavigation.size()) - 1;
    SetNavTabEnabled(index, enabled);
    return index;
}

void TMainForm::IntializeNavigation(bool laptopMode)
{
    for (int page = 0; page < PageCount; ++page)
        AddNavigation(Captions[page], !laptopMode || EnabledInLaptopModeAtStart(page));
}

void TMainForm::SetNavTabEnabled(int index, bool enabled)
{
    FNavigation.at(index).Enabled = enabled;
    // A disabled entry is drawn grey and cannot be selected, so a click on it
    // leaves the previous entry selected.
    QListWidgetItem *item = FNavigationList->item(index);
    const Qt::ItemFlags flags = item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setFlags(enabled ? flags | Qt::ItemIsEnabled | Qt::ItemIsSelectable : flags);
}

void TMainForm::LaptopModeChanged(bool laptopMode)
{
    for (const int page : LaptopModePages)
        SetNavTabEnabled(page, !laptopMode && !FPageFailed[page]);
}

void TMainForm::ShowFormNew(int index, bool show)
{
    if (!FPages[index]) {
        std::unique_ptr<TBaseConfigurationForm> page = FOptions.PageFactory(index, FOptions.Environment);
        page->SetLocalIniFile(FLocalIniFile.get(), FOptions.IniFileName);
        page->SetIniFileCvMonitorServer(FIniFileCvMonitorServer.get());
        page->SetIniFileCvEmailDispatcher(FIniFileCvEmailDispatcher.get());
        page->SetIniFileCvExporter(FIniFileCvExporter.get());
        page->SetIniFileCvTobrelle(FIniFileCvTobrelle.get());
        FBody->addWidget(page.get());
        FPages[index] = std::move(page);
        if (!RunPageCommand(index, "INITIALIZE")) {
            FPageFailed[index] = true;
            SetNavTabEnabled(index, false);
        } else if (auto *configuration = dynamic_cast<TMaintenanceForm *>(FPages[index].get())) {
            // Registered only now, so that loading the edition changes no entry.
            configuration->SetLaptopModeChangeHandler([this](bool laptopMode) { LaptopModeChanged(laptopMode); });
        }
        try {
            FPages[index]->SetAdmin(FAdmin);
        } catch (const std::exception &error) {
            ShowError(error);
        }
    }
    if (show) {
        FBody->setCurrentWidget(FPages[index].get());
        FCurrentPage = index;
    }
}

void TMainForm::ShowPage(int index)
{
    // The next enabled entry stands in for a disabled one.
    while (index < PageCount && !FNavigation[index].Enabled)
        ++index;
    if (index >= PageCount || index == FCurrentPage)
        return;
    if (FCurrentPage >= 0)
        RunPageCommand(FCurrentPage, "PRE_SAVE");
    FSelectingEntry = true;
    FNavigationList->setCurrentRow(index);
    FSelectingEntry = false;
    ShowFormNew(index, true);
}

void TMainForm::ChangeNavigation(int index)
{
    FNavigationList->setFocus();
    ShowPage(index);
}

bool TMainForm::RunPageCommand(int index, const std::string &command)
{
    if (FPageFailed[index])
        return false;
    try {
        FPages[index]->Execute(command);
        return true;
    } catch (const std::exception &error) {
        ShowError(error);
        return false;
    }
}

void TMainForm::ButtonSaveClick()
{
    for (const int page : SavedPages)
        if (!FPageFailed[page] && !RunPageCommand(page, "SAVE"))
            return;
    ChangeNavigation(FPAGE_SERVICES);
    try {
        // Every value is checked before the first file is written: a value
        // refused half-way would leave the earlier files written.
        FIniFileCvMonitorServer->CheckValues();
        FIniFileCvEmailDispatcher->CheckValues();
        FIniFileCvExporter->CheckValues();
        FIniFileCvTobrelle->CheckValues();
        FIniFileCvMonitorServer->Save();
        FIniFileCvEmailDispatcher->Save();
        FIniFileCvExporter->Save();
        FIniFileCvTobrelle->Save();
    } catch (const std::exception &error) {
        ShowError(error);
        return;
    }
    RunPageCommand(FPAGE_SERVICES, "RESTART");
}

void TMainForm::TimerStatusTimer()
{
    const TBaseConfigurationForm &services = *FPages[FPAGE_SERVICES];
    const std::int32_t status = services.Status();
    if (status == RS_SUCCESS)
        ShowConfigurationStatus(SP_SAVED, "Last configuration saved at " + ShortDateLongTime(services.LastStatusChange()));
    else if (status == RS_FAIL)
        // A failure is reported only once every file is written: what failed is the restart.
        ShowConfigurationStatus(SP_FAILED, "Configuration saved, but restarting the services failed");
    else if (status == RS_IDLE)
        ShowConfigurationStatus(SP_BLANK);
    else
        ShowConfigurationStatus(SP_SAVING);
}

void TMainForm::ShowConfigurationStatus(int kind, const std::string &text)
{
    if (kind == SP_SAVED)
        FSavedText->setText(QString::fromStdString(text));
    else if (kind == SP_FAILED)
        FFailedText->setText(QString::fromStdString(text));
    FStatusPanels->setCurrentIndex(kind);
}

void TMainForm::ToggleAdminMode()
{
    FAdmin = !FAdmin;
    FDialogs.ShowMessage(FAdmin ? "Admin Mode On" : "Admin Mode Off");
    if (FAdmin) {
        // Stays resizable after administrator mode goes off again.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    for (const int page : {FPAGE_SERVICES, FPAGE_MAINTENANCE}) {
        try {
            FPages[page]->SetAdmin(FAdmin);
        } catch (const std::exception &error) {
            ShowError(error);
        }
    }
}

void TMainForm::ShowError(const std::exception &error)
{
    FDialogs.MessageDlg(error.what(), platform::TMsgDlgType::Error, platform::TMsgDlgButtons::Ok);
}

} // namespace adminutility
