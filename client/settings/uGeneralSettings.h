#pragma once

#include "client/foundation/uVeltoDialog.h"
#include "client/settings/uLogFileDownload.h"

#include <QImage>

#include <memory>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class TGeneralSettingsDiagnostics;

// The client's own settings: the dashboard's alarm sound and layout, the
// report options and the company logo, the temperature unit and the
// documents folder. The settings change in memory on "Ok" (the sound switch
// and file at once); the shell writes the profile. Started with "-debug" by
// an administrator it also offers the server's diagnostics. Window thread
// only; its calls use the main connection.
class TfrmGeneralSettings : public TVeltoDialog {
public:
    explicit TfrmGeneralSettings(QWidget *owner = nullptr);
    ~TfrmGeneralSettings() override;

    // Shows the section of that caption (letter case ignored; the last of
    // equal captions); another name changes nothing.
    void SelectPage(const std::string &sectionName);
    // The caption of the section shown.
    std::string CurrentSection() const;

    void btnOkClick();
    void btnCancelClick();

    QTreeWidget *tvSections;
    QStackedWidget *pcPages;
    // Dashboard
    QCheckBox *cbSoundEnabled;
    QCheckBox *cbLoopSound;
    QLineEdit *edSoundFile;
    QPushButton *btnOpenSound;
    QRadioButton *rbSmall;
    QRadioButton *rbMedium;
    QRadioButton *rbLarge;
    QSpinBox *seColumns;
    QCheckBox *cbShowStringNames;
    QLabel *lbNameWidth;
    QSpinBox *seNameWidth;
    // Reports
    QCheckBox *cbMonitorDateTime;
    QCheckBox *cbTitleUser;
    QLabel *imgLogo;
    QLabel *lbChangeLogo;  // absent for users other than administrators
    // General
    QRadioButton *rbCelsius;
    QRadioButton *rbFahrenheit;
    QLineEdit *edDocumentsPath;
    QPushButton *btnBrowse;
    // Logs (present with the diagnostics only)
    QTreeWidget *lvLogFiles = nullptr;
    QPushButton *btnListFiles = nullptr;
    QPushButton *btnFetch = nullptr;
    QPushButton *btnCancelFetch = nullptr;
    QProgressBar *pbFetch = nullptr;

    // "Change Logo": asks for the picture, uploads it, shows the outcome.
    void ChangeLogo();
    // Fetches the server's logo into the picture area.
    void ShowLogo();
    void ListLogFiles();
    void FetchLogFile();

    TLogFileDownload &LogDownload() { return FLogDownload; }
    // The other diagnostic sections; null without them.
    TGeneralSettingsDiagnostics *Diagnostics() const { return FDiagnostics.get(); }

private:
    QWidget *DashboardPage();
    QWidget *ReportsPage();
    QWidget *GeneralPage();
    QWidget *LogsPage();
    void AddSection(const QString &caption, QWidget *page);
    void SoundClick();
    void OpenSoundFile();
    void ColumnsChanged();
    void ShowPicture(const QImage &picture);

    TLogFileDownload FLogDownload;
    std::unique_ptr<TGeneralSettingsDiagnostics> FDiagnostics;
    void LogHeaderClick(int column);

    // The server's log files as listed: full name and size; each row holds
    // its index.
    std::vector<std::pair<std::string, int>> FLogFiles;
    Qt::SortOrder FLogSortOrder = Qt::AscendingOrder;
};
