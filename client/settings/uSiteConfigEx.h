#pragma once

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKroDateTime.h"
#include "client/foundation/uBaseVeltoForm.h"
#include "client/settings/uOstrelLauncher.h"
#include "client/settings/uSiteConfigActions.h"
#include "model/sites/uConnectionInfo.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uFailureType.h"
#include "model/sites/uSiteInfo.h"
#include "model/sites/uSiteLog.h"
#include "model/topology/uBatteryType.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TClientMonitorQueue;
class TCvVeltoDateSelect;
class TSecureAction;

// The "Systems" view: every monitored system with its connection settings
// and site record, editing and saving them, deleting a disabled system,
// adding one through the add-system wizard, and the selected system's site
// log.
//
// Window thread only: every server call is made on the main connection.
// Bus messages may arrive on any thread; the listener only posts a reload
// to the window thread, and a reload still pending absorbs later messages.
class TSiteConfigEx : public TBaseVeltoForm {
public:
    enum class TFormState { fsReadOnly, fsEdit };
    enum class TAllConnectionsMode { fcEnableAll = 0, fcDisableAll = 1 };

    // The configuration program is looked for in the folders given.
    explicit TSiteConfigEx(QWidget *parent = nullptr,
                           std::vector<std::filesystem::path> ostrelFolders = OstrelFolders());
    ~TSiteConfigEx() override;

    // Replaces the working lists by the registry's and shows them, keeping
    // the selected system when it still exists, else the first.
    void GetR3300s();
    // Selects the system's row and loads its details; false when no row
    // shows it.
    bool SelectSystem(int r3300Id);
    // The selected system of the working list, or nullptr.
    TCvR3300 *SelectedR3300() const { return FSelected; }
    // The selected system's record of the working connection list, or
    // nullptr.
    TConnectionInfo *SelectedConnection() const;
    int MonitorType() const { return FMonitorType; }
    const TSiteInfo *SiteInfo() const { return FSiteInfo.get(); }
    const TCvR3300s &R3300s() const { return FR3300s; }
    const TConnectionInfoes &ConnectionInfos() const { return FConnectionInfos; }
    const TSiteLogs &SiteLogs() const { return FSiteLogs; }
    bool LogsLoaded() const { return FLogsLoaded; }
    // How many reloads of the list ran since creation.
    int ReloadCount() const { return FReloadCount; }
    // Whether a reload posted by a bus message waits to run.
    bool ReloadPending() const { return FReloadPending.load(); }

    TFormState FormState() const { return FFormState; }
    void SetFormState(TFormState state);
    TAllConnectionsMode AllConnectionsMode() const { return FAllMode; }
    // Enabled connections, and disabled ones not marked deleted.
    int EnabledCount() const { return FEnabledCount; }
    int DisabledCount() const { return FDisabledCount; }

    // The action handlers, also run by the buttons.
    void Add();
    void Delete();
    void Edit();
    void Cancel();
    // False when validation or the server refused (the view stays in
    // fsEdit); the error was shown.
    bool Save();
    void BrowseToController();
    // Launch Ostrel: the selected R3300's connection is disabled on the
    // server first, and the program starts only once it is; false when the
    // disable was refused (shown) or nothing could start.
    bool LaunchOstrel();
    TOstrelLauncher &Ostrel() const { return *FOstrel; }
    // The connection and controller actions.
    TSiteConfigActions &Actions() const { return *FActions; }
    // Whether Shift is held; the keyboard's unless a test sets another.
    std::function<bool()> ShiftHeld;
    // The native id handed to the configuration program; the top window's
    // unless a test sets another.
    std::function<long long()> WindowHandle;
    void LoadSiteLogs();
    void AddLogEntry();
    void ViewLogEntry();
    void DeleteLogEntry();
    void SaveLogReport();

    // The communication settings against the enabled records of the
    // working list; the reason when they fail (empty with no record).
    bool CheckCommsSettings(std::string &reason) const;
    // The site log grid as a file: a header of the captions, then the rows
    // as shown; UTF-8, CR LF, cells quoted where they need it.
    std::string SiteLogText() const;
    // "h:nn" of the minutes within a day, "-" before a negative offset.
    static QString OffsetText(int minutes);
    // A site log entry's "String" and "Log Type" cells.
    static std::string StringCellText(int stringNumber);
    static std::string LogTypeCellText(int logType, int monoblockNumber);

    // The shell asks before the program closes; refuses, with the warning,
    // while a configuration program started here runs.
    bool CloseQuery() override;

    // Tool bar and pop-up actions.
    TSecureAction *actAdd;
    TSecureAction *actDelete;
    TSecureAction *actSetConnectionState;
    TSecureAction *actSetAllConnectionsState;
    TSecureAction *actEdit;
    TSecureAction *actCancel;
    TSecureAction *actSave;
    TSecureAction *actAlterSitename;
    TSecureAction *actUpdateSystemName;
    TSecureAction *actViewLogEntry;
    TSecureAction *actAddLogEntry;
    TSecureAction *actDeleteLogEntry;
    TSecureAction *actSyncToPC;
    TSecureAction *actSyncTime;
    TSecureAction *actMonitorSync;
    TSecureAction *actLaunchOstrel;
    TSecureAction *actSaveLogReport;
    QMenu *pmSystems;

    // Left side.
    QGroupBox *gbSystems;
    QTreeWidget *vstSystems;
    QGroupBox *gbTotals;
    QLabel *lbEnabled;
    QLabel *lbDisabled;
    QLabel *lbOstrel;
    // "Selected System".
    QGroupBox *gbSelected;
    QLabel *lbSystemName;
    QToolButton *bnLaunchOstrel;
    QToolButton *bnAlterSystem;
    QToolButton *bnUpdateSystemName;
    QLabel *lbBrowseToController;
    // Pages.
    QTabWidget *pcDetails;
    QWidget *tsLog;
    QWidget *tsBattery;
    QWidget *tsCharger;
    QWidget *tsCommunication;
    QWidget *tsManagement;
    // "Log".
    TCvVeltoDateSelect *dsLogRange;
    QTreeWidget *vstLog;
    // Site fields, the first three in "Selected System".
    QLineEdit *edDescription;
    QLineEdit *edReference;
    QLineEdit *edAddress;
    QLineEdit *edRating;
    QLineEdit *edChargerManufacturer;
    QLineEdit *edChargerModel;
    QLineEdit *edMisc1;
    QLineEdit *edMisc2;
    QComboBox *cbBatteryType;
    QDateEdit *dtpInstallation;
    QDoubleSpinBox *seWarranty;
    QDoubleSpinBox *seBatteryAge;
    QCheckBox *cbSingleSystem;
    QLabel *lbBatteryTypeLink;
    // Communication.
    QComboBox *cbType;
    QLabel *lbType;
    QFrame *pnTcp;
    QLineEdit *edHost;
    QLabel *lbPort;
    QSpinBox *sePort;
    QComboBox *cbProtocol;
    QFrame *pnSerial;
    QComboBox *cbSerialPort;
    QComboBox *cbSpeed;
    QSpinBox *seTimeout;
    QSpinBox *seConnectTimeout;
    QSpinBox *seRetries;
    QCheckBox *cbKeepOpen;
    QComboBox *cbModbusAddress;
    // Management.
    QToolButton *bnUpdateVelto;
    QFrame *pnDateTime;
    QCheckBox *cbPollEnabled;
    QSpinBox *sePollInterval;
    QToolButton *bnSyncToPC;
    QToolButton *bnSetDateTime;
    QToolButton *bnCheckDateTime;
    QFrame *pnTimeSync;
    QCheckBox *cbTimeSync;
    QSpinBox *udOffset;
    QLabel *pnOffset;
    QCheckBox *cbTimeZoneSync;
    QComboBox *cbTimeZone;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void BuildActions();
    QWidget *BuildLeftSide();
    QWidget *BuildSelectedGroup();
    void BuildPages();
    void BuildLogPage();
    void BuildBatteryPage();
    void BuildChargerPage();
    void BuildCommunicationPage();
    void BuildManagementPage();
    void UpdateActionRules();

    void SystemRowChanged(QTreeWidgetItem *current);
    void LoadSelectedDetails();
    void ClearDetails();
    void FillSiteControls();
    void FillCommunicationControls();
    void FillManagementControls();
    void ApplyTypeLayout();
    void ShowConnectionType(bool serial);
    void RecountTotals();
    void RepaintSystems();
    void LoadBatteryTypes();
    void FillBatteryTypeList(int selectedId);
    void LoadSerialPortNames();
    void PostReload();
    void SelectSpeed(int baudRate);
    bool SelectedIsSerial() const;
    bool ConnectionEditable() const;
    int ChosenPort() const;
    // Runs a control's handler; a failure goes to the standard display.
    template <class TAction> void Guarded(TAction &&action);

    std::unique_ptr<TConnectionInfo> BuildConnection() const;
    // Saves the connection's copy with the new state and announces it;
    // false after showing the server's refusal (the list keeps its state).
    bool SetConnectionEnabled(const TConnectionInfo &connection, bool enabled);
    void OstrelEnded(int systemId, bool wasEnabled);

    TCvR3300s FR3300s;
    TConnectionInfoes FConnectionInfos;
    TCvR3300 *FSelected = nullptr;
    int FMonitorType = 0;
    std::unique_ptr<TSiteInfo> FSiteInfo;
    TBatteryTypes FBatteryTypes;
    TFailureTypes FFailureTypes;
    TSiteLogs FSiteLogs;
    bool FLogsLoaded = false;
    TFormState FFormState = TFormState::fsReadOnly;
    TAllConnectionsMode FAllMode = TAllConnectionsMode::fcDisableAll;
    TDateTime FLastLoad{-1.0};
    bool FSerialPortsLoaded = false;
    int FEnabledCount = 0;
    int FDisabledCount = 0;
    int FReloadCount = 0;
    // Site and management controls (tag 0) and communication ones (tag 2).
    std::vector<QWidget *> FSiteControls;
    std::vector<QWidget *> FCommControls;
    std::unique_ptr<TOstrelLauncher> FOstrel;
    // Its only jobs are the laptop edition's connection checks.
    std::unique_ptr<TClientMonitorQueue> FQueue;
    std::unique_ptr<TSiteConfigActions> FActions;
    // Set by the listener on any thread, cleared by the reload.
    std::atomic<bool> FReloadPending{false};
    // Last: stops listening before anything else goes.
    TCVLocalMessage FLocalMessage{"TSiteConfigEx"};
};
