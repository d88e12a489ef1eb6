/*
 * Lists the users in a flat tree and sends the event to the one selected, by a server call for
 * either mail or text. Rows are filled once, in the constructor, and hold only strings; a click
 * reads the address back from the selected row instead of going to the user record. Both click
 * handlers run the same course: SelectedUser checks that there is a row and an event, an empty
 * address is refused, Send makes the call, and Inform reports the outcome. The event is kept as a
 * plain pointer, so it must stay alive for as long as the buttons can be used.
 */
#include "client/shell/uAlarmNotifyDialog.h"

#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientUserMgr.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "model/events/uCvEvent.h"
#include "model/users/uCvUser.h"
#include "protocol/uCvServerModule.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>
#include <string>

using namespace model;
using namespace protocol;

namespace {

// The order must match the header labels and the strings LoadUsers gives each row, since these
// values are used directly as column indexes.
enum TUserColumn { UserNameColumn, PhoneColumn, SMSColumn, EmailColumn };

void Inform(const std::string &text, platform::TMsgDlgType type = platform::TMsgDlgType::Information)
{
    // Without a dialogs object the message is dropped silently.
    if (const auto dialogs = ClientDialogs())
        dialogs->MessageDlg(text, type, platform::TMsgDlgButtons::Ok);
}

// Sends through the server; its failure is shown after `failure`.
template <class TSend> bool Send(TSend send, const char *failure)
{
    // Turns an exception from the call into an error box and a false result, so callers add only
    // the success message. The call is synchronous: the lambdas' references to local variables
    // remain valid while it runs.
    try {
        send();
        return true;
    } catch (const std::exception &e) {
        Inform(std::string(failure) + "\r\nVelto Server Error" + e.what(), platform::TMsgDlgType::Error);
        return false;
    }
}

} // namespace

TAlarmNotifyDialog::TAlarmNotifyDialog(QWidget *owner) : TVeltoDialog(owner)
{
    setObjectName(QStringLiteral("AlarmNotifyDialog"));
    setWindowTitle(QStringLiteral("Velto"));
    ShowTitleBar(QStringLiteral("Notify"), QPixmap());
    auto *body = new QVBoxLayout(pnBody);
    body->setContentsMargins(8, 8, 8, 8);
    VSTUsers = new QTreeWidget(pnBody);
    VSTUsers->setObjectName(QStringLiteral("VSTUsers"));
    VSTUsers->setHeaderLabels({"User Name", "Phone Number", "SMS Number", "Email"});
    VSTUsers->setRootIsDecorated(false);
    VSTUsers->setSelectionBehavior(QAbstractItemView::SelectRows);
    VSTUsers->setSelectionMode(QAbstractItemView::SingleSelection);
    // Only the first three columns get a width; the tree's header stretches its last section,
    // Email, over what remains.
    for (int column : {UserNameColumn, PhoneColumn, SMSColumn})
        VSTUsers->header()->resizeSection(column, 140);
    body->addWidget(VSTUsers);
    btnEmail = AddCommandButton(QStringLiteral("&Email"), "btnEmail");
    btnSMS = AddCommandButton(QStringLiteral("&SMS"), "btnSMS");
    btnClose = AddCommandButton(QStringLiteral("&Close"), "btnClose");
    btnClose->setDefault(true);
    connect(btnEmail, &QPushButton::clicked, this, [this] { EmailClick(); });
    connect(btnSMS, &QPushButton::clicked, this, [this] { SMSClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    resize(640, 360);
    // Comes last because it adds rows to the tree created above. Users changed later do not appear
    // in a dialog that is already built.
    LoadUsers();
}

void TAlarmNotifyDialog::LoadUsers()
{
    // Each item is given the tree as its parent, which inserts it as a row and makes the tree its
    // owner.
    for (const TCvUser *user : TClientUserMgr::Singleton().GetUsers().Records())
        new QTreeWidgetItem(VSTUsers, {QString::fromStdString(user->GetUserName()),
                                       QString::fromStdString(user->GetPhoneNumber()),
                                       QString::fromStdString(user->GetSMSNumber()),
                                       QString::fromStdString(user->GetEMail())});
}

bool TAlarmNotifyDialog::SelectedUser(int column, QString &userName, QString &value) const
{
    // Single selection means the list has at most one entry. A missing event counts as no
    // selection, and that check is what lets the click handlers dereference FEvent.
    const QList<QTreeWidgetItem *> selected = VSTUsers->selectedItems();
    if (selected.isEmpty() || !FEvent)
        return false;
    userName = selected.front()->text(UserNameColumn);
    value = selected.front()->text(column);
    return true;
}

void TAlarmNotifyDialog::EmailClick()
{
    QString user, address;
    if (!SelectedUser(EmailColumn, user, address))
        return;
    // Only an empty address is stopped here; any other text goes to the server, whose refusal
    // arrives as an exception in Send.
    if (address.isEmpty()) {
        Inform("Invalid email address, cannot send Email.");
        return;
    }
    if (Send([&] { ServerCalls().EmailEvent(address.toStdString(), FEvent->GetEventID()); }, "Unable to send email."))
        Inform("Email sent to " + user.toStdString());
}

void TAlarmNotifyDialog::SMSClick()
{
    QString user, number;
    if (!SelectedUser(SMSColumn, user, number))
        return;
    if (number.isEmpty()) {
        Inform("Invalid Mobile number, cannot send SMS.");
        return;
    }
    // The number goes to SMSEventViaEmail together with the event's ID, not the event itself, so
    // the server has to know the event by that ID.
    if (Send([&] { ServerCalls().SMSEventViaEmail(number.toStdString(), FEvent->GetEventID()); },
             "Unable to send SMS."))
        Inform("SMS sent to " + user.toStdString());
}
