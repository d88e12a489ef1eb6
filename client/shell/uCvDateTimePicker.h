#pragma once

#include "client/foundation/uDateEdit.h"

// A date or time picker with the optional check box of TDateEdit. The box's
// state belongs to the picker, not to its window: showing or hiding the box
// and moving the picker to another window (which makes its window anew)
// keep whether it was ticked. Window thread only.
class TCvDateTimePicker : public TDateEdit {
public:
    enum class TKind { Date, Time };

    explicit TCvDateTimePicker(QWidget *parent = nullptr);

    TKind Kind() const { return FKind; }
    // Date: the locale's short date with a calendar; time: its long time.
    void SetKind(TKind kind);

private:
    TKind FKind = TKind::Date;
};
