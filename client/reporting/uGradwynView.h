#pragma once

#include "client/reporting/uReportForm.h"

// The request view of the readings of one monoblock (type 4), always as
// CSV: the chosen system's strings by their string-voltage inputs, then
// the blocks of the chosen string by their block-voltage inputs. Window
// thread only.
class TGradwynView : public TReportForm {
public:
    explicit TGradwynView(QWidget *parent = nullptr);

    void SetReportItem(model::TReportItem &item) override;
    bool GetCanRunReport() override { return FMBString >= 0 && FMBNumber >= 0; }
    void SetSite(int id, const std::string &name) override;

    // The selected string and monoblock numbers; -1 when none.
    int MBString() const { return FMBString; }
    int MBNumber() const { return FMBNumber; }

    TCvVeltoDateSelect *dsRange;
    QComboBox *cbString;
    QComboBox *cbBlock;
    // Hidden and unchecked: the report program is told "false".
    QCheckBox *cbDisplayDischarge;

private:
    void FillStrings();
    void FillBlocks();
    void BlockChanged();

    int FMBString = -1;
    int FMBNumber = -1;
};
