#pragma once

#include "KroShare/uIntegerValuePair.h"
#include "client/foundation/uVeltoDialog.h"

#include <string>

using namespace kroshare;

class QLabel;
class QPushButton;

// "Update Velto": before the server applies a controller's string
// configuration, shows how many device inputs of each main kind the stored
// configuration has and how many the merged one would have; "Apply" answers
// OK, "Cancel" Cancel. Created, shown modally and freed by the Systems
// view's actions; window thread only.
class TFormConfigurationDisplay : public TVeltoDialog {
public:
    explicit TFormConfigurationDisplay(QWidget *owner = nullptr);

    // Copies both count lists (measurement type as key, count as value) and
    // fills the labels; the caller shows the dialog modally afterwards.
    void ShowConfiguration(const TIntegerValuePairs &databaseCounts, const TIntegerValuePairs &mergedCounts);

    // The strings line and the blocks line of a count list: each kind of the
    // line as "<count> <word>", a kind the list lacks counting 0, joined by
    // ", ". Kinds outside the two lines are not shown.
    static std::string StringsLine(const TIntegerValuePairs &counts);
    static std::string BlocksLine(const TIntegerValuePairs &counts);

    QLabel *lbDatabaseStrings;
    QLabel *lbDatabaseBlocks;
    QLabel *lbMergedStrings;
    QLabel *lbMergedBlocks;
    QPushButton *bnApply;
    QPushButton *bnCancel;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TIntegerValuePairs FDatabaseDeviceInputCounts;
    TIntegerValuePairs FMergedDeviceInputCounts;
};
