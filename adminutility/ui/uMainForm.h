#pragma once

#include "adminutility/ui/uBaseConfigurationForm.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kroshare {
class TMemIniFile;
} // namespace kroshare

class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace adminutility {

class TIniFileCvEmailDispatcher;
class TIniFileCvExporter;
class TIniFileCvMonitorServer;
class TIniFileCvTobrelle;
class TNavigationList;

// The entries of the navigation list, in their order; an entry's index is
// its position.
enum TPageIndex : int {
    FPAGE_ALARMS,
    FPAGE_EMAIL,
    FPAGE_SMS,
    FPAGE_REMOTE_MONITORING,
    FPAGE_BACKUP,
    FPAGE_SERVICES,
    FPAGE_MAINTENANCE,
    PageCount
};

// Makes the page of an entry, not yet initialised.
using TPageFactory = std::function<std::unique_ptr<TBaseConfigurationForm>(int page, const TAdminEnvironment &)>;

// The program's page of each entry.
std::unique_ptr<TBaseConfigurationForm> MakeAdminPage(int page, const TAdminEnvironment &environment);

struct TMainFormOptions {
    // The utility's own settings file, VeltoAdminUtility.ini; never written.
    std::string IniFileName;
    // Administrator mode at start ("-admin" on the command line).
    bool Admin = false;
    TAdminEnvironment Environment;
    TPageFactory PageFactory = MakeAdminPage;
};

// Whether an argument equals "-admin" in any letter case; every argument
// counts, the program path included.
bool AdminSwitchGiven(const std::vector<std::string> &arguments);

// One entry of the navigation list.
struct TNavigationNode {
    std::string Caption;
    bool Enabled = true;
};

// The administration utility's main window: the navigation list, the page
// in front, the save-status panel and the "Save" that writes every page and
// settings file and then restarts the services. It owns the utility's own
// settings file, the four settings models and the pages, which all live as
// long as the window. Window thread only.
class TMainForm : public QWidget {
public:
    explicit TMainForm(TMainFormOptions options, QWidget *parent = nullptr);
    ~TMainForm() override;

    // The Configuration page calls it when the edition changes: the entries
    // that follow laptop mode are enabled outside it.
    void LaptopModeChanged(bool laptopMode);
    // Shows the page of the entry, or of the next enabled one after it.
    void ShowPage(int index);
    // Selects the entry, which shows its page.
    void ChangeNavigation(int index);
    void SetNavTabEnabled(int index, bool enabled);
    // 0 blank, 1 saved with the text, 2 failed with the text, 3 saving.
    void ShowConfigurationStatus(int kind, const std::string &text = {});

    void ButtonSaveClick();
    // Follows the Services page's restart status; every second with
    // RunTimers, else as the caller steps it.
    void TimerStatusTimer();

    const TNavigationNode &GetNodeByIndex(int index) const { return FNavigation.at(index); }
    TBaseConfigurationForm *Page(int index) const { return FPages.at(index).get(); }
    // The entry whose page is in front; -1 before the first is shown.
    int CurrentPage() const { return FCurrentPage; }
    bool Admin() const { return FAdmin; }

    TIniFileCvMonitorServer &IniFileCvMonitorServer() { return *FIniFileCvMonitorServer; }
    TIniFileCvEmailDispatcher &IniFileCvEmailDispatcher() { return *FIniFileCvEmailDispatcher; }
    TIniFileCvExporter &IniFileCvExporter() { return *FIniFileCvExporter; }
    TIniFileCvTobrelle &IniFileCvTobrelle() { return *FIniFileCvTobrelle; }

private:
    void BuildLayout();
    void IntializeNavigation(bool laptopMode);
    int AddNavigation(const std::string &caption, bool enabled);
    void ShowFormNew(int index, bool show);
    // Carries out a page command; a failure shows its error and answers false.
    bool RunPageCommand(int index, const std::string &command);
    void ToggleAdminMode();
    void ShowError(const std::exception &error);

    const TMainFormOptions FOptions;
    platform::TDialogs &FDialogs;

    // Declared before the pages, which refer to them and go first.
    std::unique_ptr<kroshare::TMemIniFile> FLocalIniFile;
    std::unique_ptr<TIniFileCvMonitorServer> FIniFileCvMonitorServer;
    std::unique_ptr<TIniFileCvEmailDispatcher> FIniFileCvEmailDispatcher;
    std::unique_ptr<TIniFileCvExporter> FIniFileCvExporter;
    std::unique_ptr<TIniFileCvTobrelle> FIniFileCvTobrelle;

    std::vector<TNavigationNode> FNavigation;
    std::array<std::unique_ptr<TBaseConfigurationForm>, PageCount> FPages;
    // Pages whose "INITIALIZE" failed: their entries stay disabled and they
    // get no further commands.
    std::array<bool, PageCount> FPageFailed{};
    int FCurrentPage = -1;
    bool FAdmin = false;
    bool FSelectingEntry = false;

    TNavigationList *FNavigationList = nullptr;
    QStackedWidget *FBody = nullptr;
    QStackedWidget *FStatusPanels = nullptr;
    QLabel *FSavedText = nullptr;
    QPushButton *FSave = nullptr;
    QPushButton *FClose = nullptr;
    QLabel *FFailedText = nullptr;
    QTimer *FStatusTimer = nullptr;
};

} // namespace adminutility
