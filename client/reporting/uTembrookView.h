#pragma once

#include "KroShare/uIntegerList.h"
#include "client/reporting/uReportForm.h"

using namespace kroshare;

class QCheckBox;
class QListWidget;
class QListWidgetItem;
class TCvIntegerSpinEdit;

// The request view of one system's string history (type 2): the system's
// strings listed with the span of their voltage data, over a period or the
// whole life of the system. A string without voltage data is named in the
// message to the operator and the period falls back to the past 30 days.
// Window thread only; listing the strings blocks it on the server calls.
class TTembrookView : public TReportForm {
public:
    explicit TTembrookView(QWidget *parent = nullptr);

    void SetSite(int id, const std::string &name) override;
    bool GetCanRunReport() override;
    void SetReportItem(model::TReportItem &item) override;

    // The numbers of the checked strings, in list order.
    const TIntegerList &ChosenStrings() const { return FChosenStrings; }

    TCvVeltoDateSelect *dsRange;
    QCheckBox *cbTotalHistory;
    QListWidget *clbStrings;
    QCheckBox *cbShowBlockDetails;
    QCheckBox *cbFilterDischarges;
    QCheckBox *cbShowAlarms;
    TCvIntegerSpinEdit *seLimit1;
    TCvIntegerSpinEdit *seLimit2;

private:
    void RebuildStringList();
    void StringChecked();
    void FormatChanged();

    TIntegerList FChosenStrings;
    TDateTime FFirstMeasurement;
    TDateTime FLastMeasurement;
};
