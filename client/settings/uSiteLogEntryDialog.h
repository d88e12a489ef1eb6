#pragma once

#include "client/foundation/uVeltoDialog.h"
#include "model/sites/uFailureType.h"
#include "model/sites/uSiteInfo.h"
#include "model/topology/uBatteryType.h"
#include "model/topology/uStringDetail.h"

#include <memory>

namespace model {
class TSiteLog;
} // namespace model

using namespace model;

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class TCvR3300Combobox;
class TDateEdit;

// "Log Entry": records one entry of a system's site log (a general comment,
// a monoblock or a string replacement) and saves it with RPC_SAVE_SITE_LOG
// on the main connection. It closes with OK only once the server stored the
// entry; a refused save is shown and the entry stays in the dialog. Created,
// shown once modally and freed by its caller; window thread only.
class TSiteLogEntryDialog : public TVeltoDialog {
public:
    // Each of the lists and the site info may be null; the dialog keeps
    // copies of what it is given and fetches the lists it was not given.
    TSiteLogEntryDialog(QWidget *owner, const TSiteInfo *siteInfo, const TFailureTypes *failureTypes,
                        const TBatteryTypes *batteryTypes);
    ~TSiteLogEntryDialog() override;

    // A new entry for the system, the picker disabled.
    int ShowModalNew(int r3300Id);
    // A new entry, the operator choosing the system.
    int ShowModalNew();
    // A new general comment for the system; the string list starts on "All"
    // whatever string the caller shows.
    int ShowModalGeneralComment(int r3300Id, int stringNumber);
    // The entry for viewing and changing, the picker disabled; null shows the
    // dialog unfilled.
    int ShowModalExisting(const TSiteLog *siteLog);

    // What the ShowModal operations do before they show the dialog, for a
    // caller that shows it otherwise (open, tests).
    void PrepareNew(int r3300Id);
    void PrepareNew();
    void PrepareExisting(const TSiteLog *siteLog);

    // Makes the key the chosen system, selects it in the picker and fills
    // its strings and charger fields; 0 or less leaves no system chosen.
    void SetR3300ID(int r3300Id);
    void SetEntryType(TFailureTypeCatagory entryType);
    TFailureTypeCatagory EntryType() const { return FEntryType; }
    int R3300ID() const { return FR3300ID; }
    int SiteLogID() const { return FSiteLogID; }
    // Shows or hides the charger box, as the clickable text does.
    void ToggleChargerInfo();

    // Number of the "String:" entries of a general comment for every string
    // and for none.
    static constexpr int AllStrings = -2;
    static constexpr int NoString = -3;

    TCvR3300Combobox *cbSystem;
    TDateEdit *dtpDate;
    QRadioButton *rbGeneral;
    QRadioButton *rbMonoblock;
    QRadioButton *rbString;
    QGroupBox *gbEntry;
    QStackedWidget *stPanels;
    QPlainTextEdit *mmGeneralComment;
    QComboBox *cbGeneralString;
    QPlainTextEdit *mmMonoblockComment;
    QComboBox *cbMonoblockString;
    QComboBox *cbBlock;
    QComboBox *cbMonoblockFailureType;
    QPlainTextEdit *mmStringComment;
    QComboBox *cbStringString;
    QComboBox *cbStringFailureType;
    QWidget *pnBattery;
    QComboBox *cbBatteryType;
    QLineEdit *edBatchCode;
    QCheckBox *chkWarranty;
    QPushButton *bnChargerToggle;
    QGroupBox *gbCharger;
    QLineEdit *edUpsManufacturer;
    QLineEdit *edUpsModel;
    QPushButton *bnOk;
    QPushButton *bnCancel;

private:
    void SetUpLists();
    void FillStrings();
    void FillBlocks();
    void FillFailureTypes(QComboBox &list);
    void UpdateOkButton();
    // Sends the entry; closes with OK only when the server took it.
    void Save();
    std::unique_ptr<TSiteLog> EntryFromFields() const;

    TFailureTypes FFailureTypes;
    TBatteryTypes FBatteryTypes;
    std::unique_ptr<TSiteInfo> FSiteInfo;
    TStringDetails FStringDetails;
    int FR3300ID = 0;
    int FSiteLogID = 0;
    TFailureTypeCatagory FEntryType = ftcGeneral;
    bool FFormToggleState = false;
    // Whether the chosen system's fields were filled without an error.
    bool FSystemFilled = false;
};
