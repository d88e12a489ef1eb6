#pragma once

#include "client/reporting/uReportForm.h"

class QCheckBox;

// The request view of one system's discharge activity (type 7). Window
// thread only.
class TQuessaryView : public TReportForm {
public:
    explicit TQuessaryView(QWidget *parent = nullptr);

    void SetReportItem(model::TReportItem &item) override;
    bool GetCanRunReport() override { return FR3300ID > 0; }

    TCvVeltoDateSelect *dsRange;
    QCheckBox *cbIgnoreShort;
};
