#pragma once

#include "client/foundation/uVeltoDialog.h"

#include <string>

class QPlainTextEdit;
class QPushButton;

// The free note a report request carries as its item's user note. Created,
// shown modally and freed by the request view for one note; window thread
// only.
class TReportNoteDialog : public TVeltoDialog {
public:
    // The report item keeps at most this many characters of user note.
    static constexpr int MaxNoteLength = 25000;

    explicit TReportNoteDialog(QWidget *owner = nullptr);

    // The text entered, each line followed by CR LF; set by "OK" only.
    const std::string &NoteText() const { return FNoteText; }

    QPlainTextEdit *mmNote;
    QPushButton *bnOk;
    QPushButton *bnCancel;

private:
    // Cuts what a paste or typing put beyond the limit.
    void KeepWithinLimit();

    std::string FNoteText;
};
