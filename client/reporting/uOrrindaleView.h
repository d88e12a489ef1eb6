#pragma once

#include "KroShare/uIntegerList.h"
#include "client/foundation/uStringDataRange.h"
#include "client/reporting/uReportForm.h"

using namespace kroshare;

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QListWidget;
class QRadioButton;
class TCvFloatSpinEdit;
class TCvIntegerSpinEdit;

// The request view of the ohmic value report (type 3): the strings whose
// ohmic data cover the chosen span, with the report's own limits or custom
// ones the server suggests from the first chosen string. Window thread
// only; listing the strings blocks it on the server calls.
class TOrrindaleView : public TReportForm {
public:
    explicit TOrrindaleView(QWidget *parent = nullptr);

    void SetSite(int id, const std::string &name) override;
    bool GetCanRunReport() override;
    void SetReportItem(model::TReportItem &item) override;

    // The numbers of the checked strings, in list order.
    const TIntegerList &ChosenStrings() const { return FChosenStrings; }
    // One range of ohmic data per string of the system.
    const TStringDataRanges &DataRanges() const { return FDataRanges; }

    QDateTimeEdit *dtFrom;
    QDateTimeEdit *dtTo;
    QListWidget *lbAvailableData;
    QCheckBox *cbSelectAll;
    QListWidget *clbStrings;
    TCvIntegerSpinEdit *sePeriodChange;
    TCvIntegerSpinEdit *seTotalChange;
    QCheckBox *cbShowMinMax;
    QCheckBox *cbShowOutside;
    QGroupBox *gbOptions;
    QGroupBox *gbLimits;
    QRadioButton *rbMonitorLimits;
    QRadioButton *rbCustomLimits;
    QWidget *pnCustomLimits;
    TCvIntegerSpinEdit *seBaseline;
    TCvFloatSpinEdit *feOhmicMin;
    TCvFloatSpinEdit *feOhmicMax;
    TCvFloatSpinEdit *feVoltageMin;
    TCvFloatSpinEdit *feVoltageMax;
    QLabel *lbVoltageMinUnit;
    QLabel *lbVoltageMaxUnit;

protected:
    void SiteSelected(int id) override;

private:
    void ListStrings();
    void StringChecked();
    void LimitsChosen();
    void SuggestLimits();
    void ApplyLimitsLayout();

    TIntegerList FChosenStrings;
    TStringDataRanges FDataRanges;
};
