#pragma once

#include "adminutility/ui/uBaseConfigurationForm.h"
#include "adminutility/uAlarmEmailSites.h"
#include "services/uMaintenanceDatabaseConnection.h"

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTimeEdit;

namespace adminutility {

// Whether a memo line is one address: it holds "@" and no ",".
bool ValidateEmailAddress(const std::string &text);
// The last non-empty line that is not one address; empty when there is none.
std::string ValidateEmailAddresses(const std::vector<std::string> &lines);
// A memo's lines as a list editor gives them: a last line break opens no
// line, so an empty memo has none.
std::vector<std::string> MemoLines(const QPlainTextEdit &memo);

// The "Alarms" page: whether and when the e-mail dispatcher sends alarm
// e-mails and how many per system, whether they go to per-site lists
// (SiteEmails.ini, one memo per site of the database) and, on a tab never
// shown, the server's auto-clearing settings, which pass through every save.
// "INITIALIZE" raises when the database cannot be reached, so the window
// shows the error and leaves the page out. Window thread only.
class TAlarmsForm : public TBaseConfigurationForm {
public:
    explicit TAlarmsForm(TAdminEnvironment environment, QWidget *parent = nullptr);
    ~TAlarmsForm() override;

    // "INITIALIZE": the controls from the models, then the sites.
    // "SAVE": the controls into the models, then the lists into SiteEmails.ini.
    void Execute(const std::string &command) override;

    // Shows the banner with the visible memo's offending line, or hides it.
    void ValidateMemo();
    // Shows the chosen site's memo.
    void ApplySite();
    // The schedule decides which of the day and the time show.
    void ToggleAutoClearing();

private:
    struct TSite {
        int Controller = 0;
        QPlainTextEdit *Memo = nullptr;
    };

    void LoadControls();
    // Whether the database listed any site.
    bool LoadSites();
    void SaveControls();
    void SaveEmails();
    void AddSite(const services::TSiteEntry &entry, const std::vector<std::string> &addresses);
    QPlainTextEdit *VisibleMemo() const;
    // Shows the "Emailing by System" tab while the by-monitor box is ticked.
    void ShowSystemTab();

    TAlarmEmailSites FAlarmEmailSites;
    services::TMaintenanceDatabaseConnection FDatabase;
    std::vector<TSite> FSites;

    QTabWidget *FPages = nullptr;
    QWidget *FSystemTab = nullptr;
    QCheckBox *FNotifications = nullptr;
    QCheckBox *FByMonitor = nullptr;
    QRadioButton *FAllDay = nullptr;
    QRadioButton *FSpecifiedHours = nullptr;
    QTimeEdit *FStartTime = nullptr;
    QTimeEdit *FEndTime = nullptr;
    QSpinBox *FLimit = nullptr;
    QComboBox *FSystems = nullptr;
    QTabWidget *FSiteMemos = nullptr;
    QLabel *FInvalid = nullptr;
    QComboBox *FSchedule = nullptr;
    QComboBox *FDay = nullptr;
    QTimeEdit *FClearTime = nullptr;
    QSpinBox *FReactivateGap = nullptr;
    QSpinBox *FImpedanceGap = nullptr;
    QWidget *FDayRow = nullptr;
    QWidget *FTimeRow = nullptr;
};

} // namespace adminutility
