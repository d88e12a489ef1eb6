/*
 * Builds the modal change-password dialog and checks its input before it may close with OK.
 * GetPassword sets the user, runs the dialog and copies out the new text. The OK button leads to
 * bnOkClick, which accepts only after the answer computed from the current password equals the
 * server's and both new entries agree. bnOkClick dereferences FUser, so SetUser has to come before
 * OK can be pressed.
 */
#include "client/foundation/uPassword.h"

#include "KroShare/uKroChallenge.h"
#include "KroShare/uKroStrings.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientExceptionReport.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "model/users/uCvUser.h"
#include "protocol/uCvServerModule.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace kroshare;
using namespace model;
using namespace protocol;

namespace {

void ShowInformation(const std::string &text)
{
    // With no dialogs object nothing is shown and the caller carries on; bnOkClick still clears
    // the boxes.
    if (const std::shared_ptr<platform::TDialogs> dialogs = ClientDialogs())
        dialogs->MessageDlg(text, platform::TMsgDlgType::Information, platform::TMsgDlgButtons::Ok);
}

// Shows "#" for each typed character and takes no input method.
QLineEdit *PasswordBox(QWidget &parent, const char *name)
{
    auto *box = new QLineEdit(&parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEchoMode(QLineEdit::Password);
    // The style property takes a character code, not the character: 35 is "#".
    box->setStyleSheet(QStringLiteral("lineedit-password-character: 35"));
    box->setAttribute(Qt::WA_InputMethodEnabled, false);
    return box;
}

} // namespace

TPassword::TPassword(QWidget *owner) : TVeltoDialog(owner)
{
    setWindowTitle(QStringLiteral("Velto"));
    lbTitle->setText(QStringLiteral("Change password"));

    auto *fields = new QGridLayout(pnBody);
    fields->setContentsMargins(16, 16, 16, 16);
    fields->setHorizontalSpacing(12);
    edCurrent = PasswordBox(*pnBody, "edCurrent");
    edNew = PasswordBox(*pnBody, "edNew");
    edConfirm = PasswordBox(*pnBody, "edConfirm");
    int row = 0;
    // Only the first entry names std::pair: it fixes the list's element type, and the bare braces
    // after it convert to that. The rows come out as Current 0, New 1, Confirm 2.
    for (auto [caption, box] : {std::pair{"Current", edCurrent}, {"New", edNew}, {"Confirm", edConfirm}}) {
        auto *label = new QLabel(QString::fromLatin1(caption), pnBody);
        label->setBuddy(box);
        fields->addWidget(label, row, 0);
        fields->addWidget(box, row, 1);
        ++row;
    }

    bnOk = new QPushButton(QStringLiteral("OK"), pnCommands);
    bnOk->setObjectName(QStringLiteral("bnOk"));
    // As the default button it is also pressed by Enter in a password box, which runs the same
    // check.
    bnOk->setDefault(true);
    bnCancel = new QPushButton(QStringLiteral("Cancel"), pnCommands);
    bnCancel->setObjectName(QStringLiteral("bnCancel"));
    FCommandsLayout->addWidget(bnOk);
    FCommandsLayout->addWidget(bnCancel);
    connect(bnOk, &QPushButton::clicked, this, [this] {
        // A handler's failure goes to the exception report, as every
        // window handler's does; the dialog stays open.
        try {
            // An exception must not travel back into Qt's event handling, which does not support
            // it.
            bnOkClick();
        } catch (const std::exception &e) {
            ReportClientException(e);
        }
    });
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(300, 190);
}

bool TPassword::GetPassword(TCvUser &user, std::string &newPassword)
{
    TPassword dialog;
    dialog.SetUser(&user);
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    // Read while the dialog still exists. After a Cancel this text has not been compared with the
    // confirm box, so only a true result makes it usable.
    newPassword = dialog.edNew->text().toStdString();
    return confirmed;
}

void TPassword::bnOkClick()
{
    // Fetched on each press, so that the challenge answered below and the response it is compared
    // with belong together.
    const TCvServerModule::TPasswordAnswer expected = ServerCalls().GetPassword(FUser->GetUserPasswordID());
    // Stored hashes are of the upper-case name.
    const std::string answer = GetRandomChallenge(
        GetPasswordHash(UpperCase(FUser->GetUserName()), edCurrent->text().toStdString()), expected.Challenge);
    // The current password is judged first: when both checks would fail, only this message appears
    // and the new boxes keep their text.
    if (answer != expected.Response) {
        ShowInformation("Current entered password is incorrect. Please re-enter");
        edCurrent->clear();
        edCurrent->setFocus();
    } else if (edNew->text() != edConfirm->text()) {
        // Either new box may hold the typing error, so both are emptied. The current password
        // stays in its box but is checked again at the next OK.
        ShowInformation("New and Confirmed passwords must match. Please re-enter");
        edNew->clear();
        edConfirm->clear();
        edNew->setFocus();
    } else {
        accept();
    }
}
