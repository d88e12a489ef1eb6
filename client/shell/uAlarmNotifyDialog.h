#pragma once

#include "client/foundation/uVeltoDialog.h"

#include <QString>

namespace model {
class TCvEvent;
} // namespace model

class QPushButton;
class QTreeWidget;

// "Notify": the client's users with their phone, SMS number and e-mail
// address, from which the operator has the server mail or text the given
// alarm to one user. The dialog stays open after each sending; the server's
// refusals and failures are shown in error boxes. The event is not owned.
//
// Window thread only: the calls go over the main connection.
class TAlarmNotifyDialog : public TVeltoDialog {
public:
    explicit TAlarmNotifyDialog(QWidget *owner = nullptr);

    void SetEvent(const model::TCvEvent *event) { FEvent = event; }

    // What the buttons run; nothing without a selected user.
    void EmailClick();
    void SMSClick();

    QTreeWidget &Users() const { return *VSTUsers; }
    QPushButton &EmailButton() const { return *btnEmail; }
    QPushButton &SMSButton() const { return *btnSMS; }
    QPushButton &CloseButton() const { return *btnClose; }

private:
    void LoadUsers();
    // The selected row's user name and the column's text; false without one.
    bool SelectedUser(int column, QString &userName, QString &value) const;

    const model::TCvEvent *FEvent = nullptr;
    QTreeWidget *VSTUsers;
    QPushButton *btnEmail;
    QPushButton *btnSMS;
    QPushButton *btnClose;
};
