#pragma once

#include "client/foundation/uVeltoDialog.h"

class QCheckBox;
class QPushButton;

// Asks which outputs of the status overview to save: a CSV file report, a
// pre-discharge data set for the discharge report, or both. Lives for one
// modal showing; window thread only.
class TBrenlowTypesDialog : public TVeltoDialog {
public:
    explicit TBrenlowTypesDialog(QWidget *owner = nullptr);

    bool GetCSVReportChecked() const;
    bool GetDATReportChecked() const;

    QCheckBox *cbCSVReport;
    QCheckBox *cbDATReport;
    QPushButton *bnOk;
    QPushButton *bnCancel;

private:
    // "Ok" only with something to save.
    void UpdateOk();
};
