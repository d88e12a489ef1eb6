#pragma once

#include "client/foundation/uVeltoClientTimer.h"
#include "client/foundation/uVeltoDialog.h"
#include "client/settings/uQMTWizard.h"
#include "model/sites/uMonitorSearchResult.h"
#include "model/sites/uSiteInfo.h"
#include "model/topology/uBatteryType.h"
#include "model/topology/uR3300MBString.h"
#include "model/topology/uStringDetail.h"
#include "protocol/uAddSiteCodes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace model {
class TConnectionInfo;
class TR3300AndConnection;
} // namespace model

using namespace model;
using namespace protocol;

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TCvFloatSpinEdit;
class TDateEdit;

// The status text and progress of an add still processing in the state;
// none for a state that changes nothing.
struct TAddSiteProgress {
    const char *Text;
    int Percent;
};
std::optional<TAddSiteProgress> AddSiteProgress(std::uint8_t state);

// The modal window "Add Battery Monitoring System": seven steps along the
// routes "SerialPort", "TCPIP" and (never offered) "Offline", a connection
// test that the server runs and the wizard polls every 1000 ms, the
// controller's string configuration, the site details and the adding, which
// the server runs while the wizard polls it every 2500 ms. Both polls are
// soft timers, so they follow the process's clock.
//
// Window thread only; calls the server on the main connection.
class TSiteWizard : public TVeltoDialog {
public:
    explicit TSiteWizard(QWidget *parent = nullptr);
    ~TSiteWizard() override;

    TQMTWizard &Wizard() { return FWizard; }
    // The connection that passed, or is under, the test; none otherwise.
    const TConnectionInfo *TestedConnection() const { return FTestedConnection.get(); }
    // The system the last add created, 0 before.
    int NewSystemID() const { return FNewSystemID; }
    // Whether an add is being polled.
    bool Adding() const { return FAddTimer.Enabled(); }

protected:
    void reject() override;

private:
    enum class TImage { None, Pass, Warning, Fail };

    void BuildPages();
    QWidget *AddPage(const char *name, const QString &heading);
    QWidget *BuildIntro();
    QWidget *BuildBattery();
    QWidget *BuildCommunicationType();
    QWidget *BuildSerialPort();
    QWidget *BuildTCPIP();
    QWidget *BuildOffline();
    QWidget *BuildMonitorConfig();
    QWidget *BuildSiteDetails();
    QWidget *BuildFinish();
    void FillTimeZones();

    void Arrived();
    std::string PageName() const;
    void SetNextEnabled(bool enabled);
    void EvaluateBatteryNext();
    void ArriveCommunicationType();
    void ArriveMonitorConfig();
    void ArriveFinish();

    void TestSerial();
    void ResetNetworkTest();
    void Search();
    void SearchRowClicked(QTreeWidgetItem *row);
    void TestManual();
    void SetTimeOuts(TConnectionInfo &connection) const;
    void StartNetworkTest();
    void PollNetworkTest();
    void ShowNetworkStatus(TImage image, const std::string &text, bool next, bool testing = false,
                           bool downloadWarning = false);
    void OpenOfflineFile();

    void Add();
    std::unique_ptr<TR3300AndConnection> Bundle() const;
    void PollAdd();
    void ShowAddSucceeded();
    void ShowAddFailed(const std::string &text);

    static void ShowImage(QLabel &label, TImage image);

    TQMTWizard FWizard;
    TVCTimer FTestTimer;
    TVCTimer FAddTimer;

    std::unique_ptr<TConnectionInfo> FTestedConnection;
    std::string FSystemName;
    TR3300MBStringList FStrings;
    TStringDetails FStringDetails;
    int FBatteryType = 0;
    bool FBatteryTypesLoaded = false;
    TBatteryTypes FBatteryTypes;
    std::unique_ptr<TSiteInfo> FSiteInfo;
    TMonitorSearchResults FSearchResults;
    std::string FOfflineName;
    TR3300MBStringList FOfflineStrings;
    int FNewSystemID = 0;

    QPushButton *btnCancel;
    QPushButton *btnBack;
    QPushButton *btnNext;
    QPushButton *btnFinish;
    QStackedWidget *pcPages;

    QTreeWidget *grdBattery;
    TDateEdit *dtInstallation;
    TCvFloatSpinEdit *edBatteryAge;
    QCheckBox *chkIgnoreBattery;

    QRadioButton *rbSerial;
    QRadioButton *rbNetwork;
    QRadioButton *rbOffline;

    QListWidget *lbSerialPorts;
    QComboBox *cbSpeed;
    QPushButton *btnTestSerial;
    QLineEdit *edSerialResult;
    QLabel *imgSerial;

    QRadioButton *rbAutoSearch;
    QRadioButton *rbManual;
    QStackedWidget *pcNetwork;
    QPushButton *btnSearch;
    QTreeWidget *grdSearch;
    QWidget *pnLegend;
    QLineEdit *edAutoResult;
    QLabel *imgAuto;
    QRadioButton *rbTarvik;
    QRadioButton *rbController;
    QLineEdit *edHost;
    QLabel *lblProtocol;
    QComboBox *cbProtocol;
    QLabel *lblPort;
    QLineEdit *edPort;
    QPushButton *btnTestManual;
    QLineEdit *edManualResult;
    QLabel *imgManual;
    QLabel *lblDownloadWarning;

    QLineEdit *edOfflineResult;

    QLineEdit *edConfigName;
    QLabel *imgConfig;
    QTreeWidget *grdStrings;
    QLabel *lblNotConfigured;
    QLabel *lblTooManyStrings;
    QCheckBox *chkSingleSystem;
    QWidget *pnTimeSync;
    QCheckBox *chkTimeSync;
    QLabel *lblOffset;
    QSpinBox *udOffset;
    QCheckBox *chkTimeZoneSync;
    QComboBox *cbTimeZone;

    QLineEdit *edDetailsName;
    QLineEdit *edDescription;
    QLineEdit *edReference;
    QLineEdit *edAddress;
    QLineEdit *edRating;
    QLineEdit *edChargerMaker;
    QLineEdit *edChargerModel;
    QLineEdit *edMisc1;
    QLineEdit *edMisc2;
    TCvFloatSpinEdit *edWarranty;

    QLineEdit *edFinishName;
    QPushButton *btnAdd;
    QLabel *lblStatus;
    QProgressBar *pbProgress;
    QLabel *imgFinish;
    QLabel *lblHasAlarms;
};
