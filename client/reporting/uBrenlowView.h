#pragma once

#include "client/reporting/uReportForm.h"

class QCheckBox;
class QDateTimeEdit;

// The request view of one system's 90-day overview up to an end date
// (type 8). Window thread only.
class TBrenlowView : public TReportForm {
public:
    explicit TBrenlowView(QWidget *parent = nullptr);

    void SetReportItem(model::TReportItem &item) override;
    // The chosen system is one of the picker's systems.
    bool GetCanRunReport() override;

    QDateTimeEdit *dtEndDate;
    QCheckBox *cbIncludeStringState;
    QCheckBox *cbIncludeAlarms;

protected:
    void showEvent(QShowEvent *event) override;
};
