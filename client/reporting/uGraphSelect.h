#pragma once

#include "client/foundation/uVeltoDialog.h"

class QComboBox;
class QPushButton;

// Asks which of a view's charts a command is meant for. It knows nothing
// of the charts, only how many there are. Window thread only.
class TGraphSelect : public TVeltoDialog {
public:
    explicit TGraphSelect(QWidget *owner = nullptr);

    // Offers "Chart 1" to "Chart <count>", the first chosen, modally: the
    // chosen chart's number on "Ok", -1 when the dialog closes any other
    // way. The dialog is freed once the modal loop's messages are done.
    static int GetGraph(int count);

    QComboBox *ComboBoxChartNumber;
    QPushButton *Button1;
    QPushButton *ButtonCancel;
};
