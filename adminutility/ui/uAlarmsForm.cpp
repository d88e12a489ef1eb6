#include "adminutility/ui/uAlarmsForm.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uVeltoSecurity.h"
#include "adminutility/uIniFileCvEmailDispatcher.h"
#include "adminutility/uIniFileCvMonitorServer.h"
#include "platform/uProgramFolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <filesystem>
#include <functional>
#include <limits>
#include <utility>

using namespace kroshare;

namespace adminutility {

namespace {

constexpr const char *Schedules[] = {"Hourly", "Daily", "Weekly"};
enum TSchedule : int { SC_HOURLY, SC_DAILY, SC_WEEKLY };
constexpr const char *Days[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
constexpr const char *MemoHint = "someone@example.com\nsomeone.else@example.com";
// The hour fields times 60 must still be minutes an integer holds.
constexpr int MaxHours = std::numeric_limits<int>::max() / 60;

// The dispatcher's whole day: its window ends at the day's last millisecond.
const TDateTime DayStart = EncodeTime(0, 0, 0, 0);
const TDateTime DayEnd = EncodeTime(23, 59, 59, 999);

// The time of day a picker shows, to the second.
QTime ShownTime(TDateTime value)
{
    const TDateTimeParts parts = DecodeDateTime(value);
    return QTime(parts.Hour, parts.Minute, parts.Second);
}

// A picker's time into a field; a field the picker shows unchanged keeps its
// date part and milliseconds, so a save without edits changes nothing.
void TakeTime(TDateTime &field, const QTime &shown)
{
    if (ShownTime(field) != shown)
        field = EncodeTime(shown.hour(), shown.minute(), shown.second(), 0);
}

QTimeEdit *TimePicker(const char *name)
{
    auto *picker = new QTimeEdit;
    picker->setObjectName(name);
    picker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return picker;
}

QSpinBox *NumberField(const char *name, int minimum, int maximum)
{
    auto *field = new QSpinBox;
    field->setObjectName(name);
    field->setRange(minimum, maximum);
    return field;
}

// A row of a label and a control, so that both show and hide together.
QWidget *Row(const char *caption, QWidget *control)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QString::fromUtf8(caption)));
    layout->addWidget(control);
    layout->addStretch();
    return row;
}

// A memo that reports each key release, after which the page validates it.
class TSiteMemo : public QPlainTextEdit {
public:
    explicit TSiteMemo(std::function<void()> onKeyUp) : FOnKeyUp(std::move(onKeyUp)) {}

protected:
    void keyReleaseEvent(QKeyEvent *event) override
    {
        QPlainTextEdit::keyReleaseEvent(event);
        FOnKeyUp();
    }

private:
    const std::function<void()> FOnKeyUp;
};

} // namespace

bool ValidateEmailAddress(const std::string &text)
{
    return text.find('@') != std::string::npos && text.find(',') == std::string::npos;
}

std::string ValidateEmailAddresses(const std::vector<std::string> &lines)
{
    for (auto line = lines.rbegin(); line != lines.rend(); ++line)
        if (!line->empty() && !ValidateEmailAddress(*line))
            return *line;
    return {};
}

std::vector<std::string> MemoLines(const QPlainTextEdit &memo)
{
    QStringList lines = memo.toPlainText().split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (lines.back().isEmpty())
        lines.removeLast();
    std::vector<std::string> result;
    for (const QString &line : lines)
        result.push_back(line.toStdString());
    return result;
}

TAlarmsForm::TAlarmsForm(TAdminEnvironment environment, QWidget *parent)
    : TBaseConfigurationForm(std::move(environment), parent)
{
    FPages = new QTabWidget;
    FPages->setObjectName("PageControl");

    // "Emailing"
    auto *emailing = new QWidget;
    emailing->setObjectName("TabSheetEmailing");
    auto *emailingLayout = new QVBoxLayout(emailing);

    auto *notifications = new QGroupBox(QStringLiteral("Notifications"));
    auto *notificationsLayout = new QVBoxLayout(notifications);
    FNotifications = new QCheckBox(QStringLiteral("Enable email notifications"));
    FNotifications->setObjectName("CheckBoxEnableNotifications");
    FByMonitor = new QCheckBox(QStringLiteral("Enable email notifications by monitor"));
    FByMonitor->setObjectName("CheckBoxEmailByMonitor");
    notificationsLayout->addWidget(FNotifications);
    notificationsLayout->addWidget(FByMonitor);
    emailingLayout->addWidget(notifications);

    auto *window = new QGroupBox(QStringLiteral("Time Window"));
    auto *windowLayout = new QVBoxLayout(window);
    FAllDay = new QRadioButton(QStringLiteral("24 Hours (emails can be sent any time)"));
    FAllDay->setObjectName("RadioButton24Hours");
    FSpecifiedHours = new QRadioButton(QStringLiteral("Specified hours"));
    FSpecifiedHours->setObjectName("RadioButtonSpecifiedHours");
    FStartTime = TimePicker("TimePickerStart");
    FEndTime = TimePicker("TimePickerEnd");
    windowLayout->addWidget(FAllDay);
    windowLayout->addWidget(FSpecifiedHours);
    windowLayout->addWidget(Row("Start Time", FStartTime));
    windowLayout->addWidget(Row("End Time", FEndTime));
    emailingLayout->addWidget(window);

    auto *limit = new QGroupBox(QStringLiteral("Email Limit"));
    auto *limitLayout = new QVBoxLayout(limit);
    auto *limitText = new QLabel(QStringLiteral(
        "The maximum number of emails an individual system can send within the time window. Emails past the limit "
        "are collected and sent at the beginning of the next time window."));
    limitText->setWordWrap(true);
    FLimit = NumberField("SpinEditLimit", std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    limitLayout->addWidget(limitText);
    limitLayout->addWidget(Row("", FLimit));
    emailingLayout->addWidget(limit);
    emailingLayout->addStretch();
    FPages->addTab(emailing, QStringLiteral("Emailing"));

    // "Emailing by System"
    FSystemTab = new QWidget;
    FSystemTab->setObjectName("TabSheetEmailingBySystem");
    auto *systemLayout = new QVBoxLayout(FSystemTab);
    FSystems = new QComboBox;
    FSystems->setObjectName("ComboBoxSystem");
    FSystems->setMinimumWidth(300);
    systemLayout->addWidget(Row("System:", FSystems));
    systemLayout->addWidget(new QLabel(QStringLiteral("Email List:")));
    systemLayout->addWidget(new QLabel(QStringLiteral("Format is one email address per line:")));
    auto *listRow = new QHBoxLayout;
    FSiteMemos = new QTabWidget;
    FSiteMemos->setObjectName("PageControlSites");
    FSiteMemos->tabBar()->hide();
    listRow->addWidget(FSiteMemos, 1);
    auto *addresses = new QGroupBox(QStringLiteral("Email Addresses"));
    auto *addressesLayout = new QVBoxLayout(addresses);
    const auto button = [&](const char *caption, const char *name, std::function<void(QPlainTextEdit &)> act) {
        auto *pushButton = new QPushButton(QString::fromUtf8(caption));
        pushButton->setObjectName(name);
        connect(pushButton, &QPushButton::clicked, this, [this, act = std::move(act)] {
            if (QPlainTextEdit *memo = VisibleMemo())
                act(*memo);
        });
        addressesLayout->addWidget(pushButton);
    };
    button("Select All", "ButtonSelectAll", [](QPlainTextEdit &memo) {
        memo.setFocus();
        memo.selectAll();
    });
    button("Copy", "ButtonCopy", [](QPlainTextEdit &memo) { memo.copy(); });
    button("Paste", "ButtonPaste", [this](QPlainTextEdit &memo) {
        memo.paste();
        ValidateMemo();
    });
    addressesLayout->addStretch();
    listRow->addWidget(addresses);
    systemLayout->addLayout(listRow, 1);
    FInvalid = new QLabel;
    FInvalid->setObjectName("PanelInvalidEmail");
    FInvalid->setStyleSheet(QStringLiteral("background-color: #FFD7D7;"));
    FInvalid->setIndent(8);
    FInvalid->setMinimumHeight(24);
    FInvalid->hide();
    systemLayout->addWidget(FInvalid);
    FPages->addTab(FSystemTab, QStringLiteral("Emailing by System"));

    // Auto-clearing, never shown.
    auto *autoClear = new QWidget;
    autoClear->setObjectName("TabSheetAutoClear");
    auto *autoClearLayout = new QVBoxLayout(autoClear);
    FSchedule = new QComboBox;
    FSchedule->setObjectName("ComboBoxSchedule");
    for (const char *schedule : Schedules)
        FSchedule->addItem(QString::fromUtf8(schedule));
    FDay = new QComboBox;
    FDay->setObjectName("ComboBoxDay");
    for (const char *day : Days)
        FDay->addItem(QString::fromUtf8(day));
    FClearTime = TimePicker("TimePickerAutoClear");
    FReactivateGap = NumberField("SpinEditReactivateGap", -MaxHours, MaxHours);
    FImpedanceGap = NumberField("SpinEditImpedanceGap", -MaxHours, MaxHours);
    FDayRow = Row("Day", FDay);
    FTimeRow = Row("Time", FClearTime);
    autoClearLayout->addWidget(Row("Schedule", FSchedule));
    autoClearLayout->addWidget(FDayRow);
    autoClearLayout->addWidget(FTimeRow);
    autoClearLayout->addWidget(Row("Reactivation time window (hours)", FReactivateGap));
    autoClearLayout->addWidget(Row("Impedance reactivation time window (hours)", FImpedanceGap));
    autoClearLayout->addStretch();
    FPages->setTabVisible(FPages->addTab(autoClear, QStringLiteral("Auto Clearing")), false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FPages);

    connect(FPages, &QTabWidget::currentChanged, this, [this] { ValidateMemo(); });
    connect(FSystems, &QComboBox::currentIndexChanged, this, [this] { ApplySite(); });
    connect(FSchedule, &QComboBox::currentIndexChanged, this, [this] { ToggleAutoClearing(); });
    connect(FByMonitor, &QCheckBox::clicked, this, [this] {
        if (!FSites.empty())
            ApplySite();
        ShowSystemTab();
    });
    ShowSystemTab();
}

TAlarmsForm::~TAlarmsForm() = default;

void TAlarmsForm::Execute(const std::string &command)
{
    if (command == "INITIALIZE") {
        LoadControls();
        if (LoadSites()) {
            FSiteMemos->setCurrentIndex(0);
            FPages->setCurrentIndex(0);
            ValidateMemo();
            FByMonitor->setEnabled(true);
        } else {
            FByMonitor->setChecked(false);
            FByMonitor->setEnabled(false);
            ShowSystemTab();
        }
    } else if (command == "SAVE") {
        SaveControls();
        SaveEmails();
    }
}

void TAlarmsForm::LoadControls()
{
    const TEmailSettings &email = FEmailSettings->Settings();
    const TMonitorSettings &server = FMonitorSettings->Settings();
    FNotifications->setChecked(email.Notifications_Enabled);
    FByMonitor->setChecked(server.EMAIL_PER_SITE);
    FLimit->setValue(email.Notifications_Limit);
    FStartTime->setTime(ShownTime(email.Notifications_Time_Window_Start));
    FEndTime->setTime(ShownTime(email.Notifications_Time_Window_Stop));
    const bool allDay = FStartTime->time() == QTime(0, 0, 0) && FEndTime->time() == QTime(23, 59, 59);
    (allDay ? FAllDay : FSpecifiedHours)->setChecked(true);

    int schedule = SC_HOURLY;
    for (int i = 0; i < static_cast<int>(std::size(Schedules)); ++i)
        if (SameText(server.AUTO_CLEAR_MONITOR_SCHEDULE, Schedules[i]))
            schedule = i;
    FSchedule->setCurrentIndex(schedule);
    FClearTime->setTime(ShownTime(server.AUTO_CLEAR_MONITOR_SCHEDULE_TIME_OF_DAY));
    const int day = server.AUTO_CLEAR_MONITOR_SCHEDULE_DAY_OF_WEEK;
    FDay->setCurrentIndex(day >= 1 && day <= 7 ? day - 1 : -1);
    FReactivateGap->setValue(server.AUTO_CLEAR_REACTIVATE_GAP / 60);
    FImpedanceGap->setValue(server.AUTO_CLEAR_REACTIVATE_IMPEDANCE_GAP / 60);
    ToggleAutoClearing();
    ShowSystemTab();
}

bool TAlarmsForm::LoadSites()
{
    // Reading never makes a store: a new one would hold the engine's
    // built-in credentials.
    const std::string storeFile = platform::ProgramFolder() + "/security.dat";
    if (!std::filesystem::exists(storeFile))
        throw Exception("The credentials store " + storeFile + " does not exist");
    std::string user;
    std::string password;
    {
        const TVeltoSecurity store(storeFile);
        user = store.ReadData(VeltoSecuritySlot::DatabaseUser);
        password = store.ReadData(VeltoSecuritySlot::DatabasePassword);
    }
    const std::string dll = FLocalIniFile ? FLocalIniFile->ReadString("main", "dll", "fbclient.dll") : "fbclient.dll";
    FDatabase.SetParameters(FMonitorSettings->Settings().DATABASE_LOCALHOST, user, dll, password);

    std::vector<services::TSiteEntry> sites;
    try {
        FDatabase.Connect();
        // A database without tables has no sites; the Maintenance page
        // says what to do about it.
        if (FDatabase.IsDatabaseIntialized())
            FDatabase.ListSites(sites);
    } catch (...) {
        FDatabase.Disconnect();
        throw;
    }
    FDatabase.Disconnect();

    std::vector<std::string> addresses;
    for (const services::TSiteEntry &site : sites) {
        FAlarmEmailSites.GetEmailList(site.R3300Id, addresses);
        AddSite(site, addresses);
    }
    if (!FSites.empty()) {
        FSystems->setCurrentIndex(0);
        ApplySite();
    }
    return !sites.empty();
}

void TAlarmsForm::AddSite(const services::TSiteEntry &entry, const std::vector<std::string> &addresses)
{
    const QString number = QString::number(entry.R3300Id);
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("Site") + number);
    tab->setProperty("Tag", entry.R3300Id);
    auto *tabLayout = new QVBoxLayout(tab);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    auto *memo = new TSiteMemo([this] { ValidateMemo(); });
    memo->setObjectName(QStringLiteral("Memo") + number);
    memo->setToolTip(QString::fromUtf8(MemoHint));
    QStringList lines;
    for (const std::string &address : addresses)
        lines.push_back(QString::fromStdString(address));
    memo->setPlainText(lines.join('\n'));
    tabLayout->addWidget(memo);
    FSiteMemos->addTab(tab, tab->objectName());
    FSites.push_back({entry.R3300Id, memo});
    FSystems->addItem(QString::fromStdString(entry.SiteName), entry.R3300Id);
}

void TAlarmsForm::SaveControls()
{
    TEmailSettings &email = FEmailSettings->Settings();
    TMonitorSettings &server = FMonitorSettings->Settings();
    email.Notifications_Enabled = FNotifications->isChecked();
    email.Notifications_Limit = FLimit->value();
    if (FAllDay->isChecked()) {
        TakeTime(email.Notifications_Time_Window_Start, ShownTime(DayStart));
        // A window already whole keeps its form; else the dispatcher's own
        // end of day, so that no second of it is held back.
        if (ShownTime(email.Notifications_Time_Window_Stop) != ShownTime(DayEnd))
            email.Notifications_Time_Window_Stop = DayEnd;
    } else {
        TakeTime(email.Notifications_Time_Window_Start, FStartTime->time());
        TakeTime(email.Notifications_Time_Window_Stop, FEndTime->time());
    }

    const int schedule = FSchedule->currentIndex();
    server.AUTO_CLEAR_MONITOR_SCHEDULE = Schedules[schedule];
    if (schedule != SC_HOURLY)
        TakeTime(server.AUTO_CLEAR_MONITOR_SCHEDULE_TIME_OF_DAY, FClearTime->time());
    if (schedule == SC_WEEKLY)
        server.AUTO_CLEAR_MONITOR_SCHEDULE_DAY_OF_WEEK = FDay->currentIndex() + 1;
    server.AUTO_CLEAR_REACTIVATE_GAP = FReactivateGap->value() * 60;
    server.AUTO_CLEAR_REACTIVATE_IMPEDANCE_GAP = FImpedanceGap->value() * 60;
}

void TAlarmsForm::SaveEmails()
{
    FMonitorSettings->Settings().EMAIL_PER_SITE = FByMonitor->isChecked();
    // Invalid addresses are saved as typed: the banner only warns.
    for (const TSite &site : FSites)
        FAlarmEmailSites.SetEmailList(site.Controller, MemoLines(*site.Memo));
}

QPlainTextEdit *TAlarmsForm::VisibleMemo() const
{
    const int index = FSiteMemos->currentIndex();
    return index >= 0 && static_cast<std::size_t>(index) < FSites.size() ? FSites[static_cast<std::size_t>(index)].Memo
                                                                         : nullptr;
}

void TAlarmsForm::ValidateMemo()
{
    const QPlainTextEdit *memo = VisibleMemo();
    const std::string offending = memo ? ValidateEmailAddresses(MemoLines(*memo)) : std::string();
    FInvalid->setText(QString::fromStdString("Invalid Email Address:" + offending));
    FInvalid->setVisible(!offending.empty());
}

void TAlarmsForm::ApplySite()
{
    const int index = FSystems->currentIndex();
    if (index < 0)
        return;
    FSiteMemos->setCurrentIndex(index);
    ValidateMemo();
}

void TAlarmsForm::ToggleAutoClearing()
{
    const int schedule = FSchedule->currentIndex();
    FDayRow->setVisible(schedule == SC_WEEKLY);
    FTimeRow->setVisible(schedule != SC_HOURLY);
}

void TAlarmsForm::ShowSystemTab()
{
    FPages->setTabVisible(FPages->indexOf(FSystemTab), FByMonitor->isChecked());
}

} // namespace adminutility
