#pragma once

#include "client/foundation/uVeltoDialog.h"

#include <string>

namespace model {
class TCvUser;
} // namespace model

class QLineEdit;
class QPushButton;

// The change-password dialog. OK checks the typed current password against
// the server's answer to a fresh challenge (the password itself never leaves
// the client) and that the new one was typed twice alike; the caller sends
// the new password. Window thread only; OK calls on the main connection.
class TPassword : public TVeltoDialog {
public:
    explicit TPassword(QWidget *owner = nullptr);

    // Shows the dialog modally for the user; true when it closed with OK.
    // The new box's text is returned either way.
    static bool GetPassword(model::TCvUser &user, std::string &newPassword);

    model::TCvUser *User() const { return FUser; }
    // Not owned.
    void SetUser(model::TCvUser *user) { FUser = user; }

    // What the OK button does; raises what the server call raises, leaving
    // the dialog open.
    void bnOkClick();

private:
    QLineEdit *edCurrent;
    QLineEdit *edNew;
    QLineEdit *edConfirm;
    QPushButton *bnOk;
    QPushButton *bnCancel;
    model::TCvUser *FUser = nullptr;
};
