#pragma once

#include "KroShare/uKroDateTime.h"
#include "client/foundation/uVeltoClientTimer.h"
#include "client/foundation/uVeltoDialog.h"

using namespace kroshare;

class QPushButton;
class TCvDateTimePicker;

// The dialog in which the operator picks the date and time to set a
// controller's clock to. It opens on the current date and time and shows
// the running time in its caption. Window thread only.
class TDateTimeDialog : public TVeltoDialog {
public:
    explicit TDateTimeDialog(QWidget *owner = nullptr);

    // The date of the date picker with the time of the time picker, taken
    // as the dialog closes, however it closes; the caller reads it after
    // "Set".
    TDateTime FDateAndTime;

    TCvDateTimePicker &TimePicker() const { return *dtpTime; }
    TCvDateTimePicker &DatePicker() const { return *dtpDate; }
    QPushButton &SetButton() const { return *bnSet; }
    QPushButton &CancelButton() const { return *bnCancel; }

    void done(int result) override;

private:
    void ShowCurrentTime();

    TCvDateTimePicker *dtpTime;
    TCvDateTimePicker *dtpDate;
    QPushButton *bnSet;
    QPushButton *bnCancel;
    TVCTimer FTimer;
};
