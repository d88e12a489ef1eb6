#pragma once

#include "KroShare/uIntegerList.h"
#include "client/reporting/uReportForm.h"

using namespace kroshare;

class QListWidget;

// The request view of the out-of-tolerance readings of chosen reading types
// (type 5), for one system's chosen strings or for all systems. It starts
// with "All" applied, as its picker shows. Window thread only.
class TYarrowinView : public TReportForm {
public:
    explicit TYarrowinView(QWidget *parent = nullptr);

    void SetReportItem(model::TReportItem &item) override;
    bool GetCanRunReport() override;
    void SetSite(int id, const std::string &name) override;

    // The checked strings' numbers and the checked reading types'
    // measurement types, in list order.
    const TIntegerList &SiteMBStrings() const { return FSiteMBStrings; }
    const TIntegerList &ReadingTypes() const { return FReadingType; }

    TCvVeltoDateSelect *dsRange;
    QWidget *pnStrings;
    QListWidget *lbStrings;
    QListWidget *lbReadingTypes;
    QComboBox *cbSortBy;

private:
    void RebuildReadingTypes();
    void StringsChecked();
    void ReadingTypesChecked();

    TIntegerList FSiteMBStrings;
    TIntegerList FReadingType;
};
