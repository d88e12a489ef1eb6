#pragma once

#include "client/foundation/uVeltoDialog.h"

class QLabel;
class QPushButton;

// "Warning !": tells the operator that the capacity and life estimates need
// every battery parameter; its one button closes it with OK. Window thread
// only.
class TBatteryWarning : public TVeltoDialog {
public:
    explicit TBatteryWarning(QWidget *owner = nullptr);

    QLabel *lbWarning;
    QPushButton *bnOk;
};
