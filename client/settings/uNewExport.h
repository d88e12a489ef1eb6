#pragma once

#include "KroShare/uIntegerList.h"
#include "client/foundation/uVeltoDialog.h"

#include <string>
#include <vector>

using namespace kroshare;

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TCvR3300Combobox;
class TCvVeltoDateSelect;

// "New Export": asks the server for an export of one system's data (its
// strings, a period or the whole stored history, the kinds of data and the
// file formats) with one RPC_PUSH_EXPORT_CONTROL_REQUEST on "Ok". Created,
// shown once modally and freed by its owner; window thread only.
class TfrmNewExport : public TVeltoDialog {
public:
    explicit TfrmNewExport(QWidget *owner);
    ~TfrmNewExport() override;

    // The data kind codes for the checked boxes, always headed by 5.
    TIntegerList DataKinds() const;
    // "csv" then "xml", for the checked boxes.
    std::vector<std::string> Formats() const;

    // On showing: the picker on the held system, the panel on the past 90
    // days.
    void FormActivate();
    // What the operator's choice in the picker runs.
    void cbSitesChange();
    void cbTotalHistoryClick();
    // Runs the end-date check; when it passes, sends the request and closes
    // with OK.
    void btnOkClick();

    QGroupBox *gbSystem;
    TCvR3300Combobox *cbSites;
    QGroupBox *gbDateRange;
    QCheckBox *cbTotalHistory;
    TCvVeltoDateSelect *CvDateSelect;
    QLabel *lbNote;
    QCheckBox *cbSummary;
    QCheckBox *cbCharges;
    QCheckBox *cbDischarges;
    QCheckBox *cbAlarms;
    QCheckBox *cbSiteLogs;
    QCheckBox *cbCommStats;
    QCheckBox *cbXML;
    QCheckBox *cbCSV;
    QPushButton *btnOk;
    QPushButton *btnCancel;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // False, after an error box, when the end is before the start.
    bool CheckDates();
    // The system's stored range into the date-range panel, when it has one.
    void TakeStoredRange();
    void CreateNewExportJob();

    // The chosen system's key, 0 until the picker is changed, and its
    // string numbers.
    int FR3300ID = 0;
    TIntegerList FStringNumbers;
};
