#pragma once

#include "client/reporting/uReportForm.h"

class QCheckBox;
class QLabel;
class QRadioButton;

// The request view of one system's alarm history (type 9), whose event-time
// choices follow the chosen system's model. It remembers no choices.
// Window thread only.
class TSiteAlarmHistoryReportView : public TReportForm {
public:
    explicit TSiteAlarmHistoryReportView(QWidget *parent = nullptr);

    void SetReportItem(model::TReportItem &item) override;
    // The system is one of the picker's.
    bool GetCanRunReport() override;
    // 1 monitor time (also when no choice is checked), 2 UTC, 0 received.
    int TimestampColumn() const;

    QRadioButton *rbReceivedTime;
    QRadioButton *rbMonitorTime;
    QRadioButton *rbUTC;
    TCvVeltoDateSelect *dsRange;
    QCheckBox *cbFilterStringState;

protected:
    void SiteSelected(int id) override;
    void SiteSearched(int id) override;

private:
    void SetEventTimes();
};
