#pragma once

#include "client/reporting/uReportForm.h"

class QCheckBox;
class QDateTimeEdit;

// The request view of the discharge summary of all systems (type 6): a
// period of its own pickers and two options. Window thread only.
class TReportSiteTestSummaryView : public TReportForm {
public:
    explicit TReportSiteTestSummaryView(QWidget *parent = nullptr);

    void SetReportItem(model::TReportItem &item) override;
    bool GetCanRunReport() override { return true; }

    QDateTimeEdit *dtFrom;
    QDateTimeEdit *dtTo;
    QCheckBox *cbByString;
    QCheckBox *cbIgnoreShort;
};
