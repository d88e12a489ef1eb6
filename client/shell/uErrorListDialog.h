#pragma once

#include "client/foundation/uVeltoDialog.h"

#include <string>

class QPlainTextEdit;
class QPushButton;

// The text window of the common error codes: a memo and "Close". The
// program has one, made on first use and freed as the application ends.
// Window thread only.
class TErrorListDialog : public TVeltoDialog {
public:
    explicit TErrorListDialog(QWidget *owner = nullptr);

    QPlainTextEdit &Memo() const { return *mmErrorList; }

private:
    QPlainTextEdit *mmErrorList;
    QPushButton *bnClose;
};

// Shows the program's error-list window, non-modal. Only the first call's
// text is loaded, line by line: callers always pass the complete list.
void ShowErrorList(const std::string &text);

// The window once ShowErrorList has made it, else nullptr.
TErrorListDialog *ErrorListDialog();
