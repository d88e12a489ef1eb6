#pragma once

#include "client/foundation/uVeltoDialog.h"

class QLabel;
class QPushButton;
class QShowEvent;

// The About box: program, client and server versions, the server's address
// and the edition. Each showing reads them afresh; the server is asked only
// when the main window says a login has completed. Window thread only.
class TAboutBoxForm : public TVeltoDialog {
public:
    explicit TAboutBoxForm(QWidget *owner = nullptr);

    // Set by the main window before showing.
    bool LoggedIn = false;

    QLabel &ClientVersion() const { return *lbClientVersion; }
    QLabel &ServerVersion() const { return *lbServerVersion; }
    QLabel &ServerAddress() const { return *lbServerAddress; }
    QLabel &Edition() const { return *lbEdition; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *lbClientVersion;
    QLabel *lbServerVersion;
    QLabel *lbServerAddress;
    QLabel *lbEdition;
    QPushButton *bnOk;
};
