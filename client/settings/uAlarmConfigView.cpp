/*
 * Shows the event types as a list of check boxes and sends the changed ones to the server. Each
 * showing loads the records into FEventTypes and builds one line per record, tied to it by primary
 * key. Ticks are only a draft over those records: Edit and Cancel redraw them from the records,
 * and Save compares the two. ChangeFormState switches between browsing and editing.
 */
#include "client/settings/uAlarmConfigView.h"

#include "client/foundation/uClientExceptionReport.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uSecureAction.h"
#include "client/foundation/uVeltoButtons.h"
#include "model/users/uVeltoAction.h"
#include "protocol/uCvServerModule.h"

#include <QGroupBox>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

using namespace model;
using namespace protocol;

namespace {

// The types that report a failed notification ("EMail Failure", "SMS
// Failure", "Mail Server Error"): they cannot be mailed themselves.
constexpr std::array<int, 3> NotificationFailureTypes{1002, 1003, 1010};

// For example, 1003 gives true and 1004 gives false.
bool IsNotificationFailure(int key)
{
    return std::ranges::find(NotificationFailureTypes, key) != NotificationFailureTypes.end();
}

} // namespace

TAlarmConfigView::TAlarmConfigView(QWidget *owner) : TBaseVeltoForm(owner)
{
    setObjectName(QStringLiteral("AlarmConfigView"));
    setWindowTitle(QStringLiteral("Alarm Type Configuration"));

    actEdit = new TSecureAction(this);
    actEdit->setText(QStringLiteral("Edit"));
    actEdit->SetActionID(ACTION_NOTIFICATIONS_EDIT);
    // Edit is refused while an edit is already running; the callback reads FEditing at each
    // update.
    actEdit->SetOnSecureUpdate(
        [this](TSecureAction &, TSecureActionSettings &requested) { requested.Enabled = !FEditing; });
    actCancel = new QAction(QStringLiteral("Cancel"), this);
    actSave = new QAction(QStringLiteral("Save"), this);

    bnEdit = new TCvEditButton(PanelSite);
    bnCancel = new TCvCancelButton(PanelSite);
    bnSave = new TCvSaveButton(PanelSite);
    bnEdit->setDefaultAction(actEdit);
    bnCancel->setDefaultAction(actCancel);
    bnSave->setDefaultAction(actSave);
    for (QToolButton *button : {static_cast<QToolButton *>(bnEdit), static_cast<QToolButton *>(bnCancel),
                                static_cast<QToolButton *>(bnSave)})
        SiteBar().addWidget(button);
    SiteBar().addStretch();

    gbNotifications = new QGroupBox(QStringLiteral("Enable email notification for these alarm types"), pnBaseBody);
    clbNotifications = new QListWidget(gbNotifications);
    clbNotifications->setObjectName(QStringLiteral("clbNotifications"));
    auto *groupLayout = new QVBoxLayout(gbNotifications);
    groupLayout->addWidget(clbNotifications);
    Body().addWidget(gbNotifications);

    connect(actEdit, &QAction::triggered, this, [this] {
        SetNotifications();
        ChangeFormState(true);
    });
    // Cancel needs no server call, because the records still hold the last accepted values. After
    // a save that stopped halfway, the lines already accepted therefore keep their new ticks.
    connect(actCancel, &QAction::triggered, this, [this] {
        SetNotifications();
        ChangeFormState(false);
    });
    // Exceptions are caught here because they must not leave a slot and run into Qt's event loop.
    connect(actSave, &QAction::triggered, this, [this] {
        try {
            SaveNotifications();
        } catch (const std::exception &e) {
            ReportClientException(e);
        }
    });
    // Comes last, since it uses the actions and the list made above.
    ChangeFormState(false);
}

void TAlarmConfigView::showEvent(QShowEvent *event)
{
    TBaseVeltoForm::showEvent(event);
    try {
        PopulateNotifications();
        SetNotifications();
    } catch (const std::exception &e) {
        ReportClientException(e);
    }
}

void TAlarmConfigView::PopulateNotifications()
{
    clbNotifications->clear();
    FEventTypes.Clear();
    ServerCalls().GetEventTypes(FEventTypes);
    // Runs backwards because a deletion moves the later records down one index; going forwards,
    // the second of two neighbouring failure types would be skipped.
    for (int index = FEventTypes.Count() - 1; index >= 0; --index)
        if (IsNotificationFailure(FEventTypes.GetItem(index)->GetCvEventTypeID()))
            FEventTypes.Delete(index);
    for (const TCvEventType *type : FEventTypes.Records()) {
        auto *line = new QListWidgetItem(QString::fromStdString(type->GetDescription()), clbNotifications);
        line->setFlags(line->flags() | Qt::ItemIsUserCheckable);
        // The line keeps the key, not the row, so the lookup does not depend on list order.
        line->setData(Qt::UserRole, type->GetCvEventTypeID());
        // Qt draws a check box only once a check state has been set.
        line->setCheckState(Qt::Unchecked);
    }
}

void TAlarmConfigView::SetNotifications()
{
    for (int row = 0; row < clbNotifications->count(); ++row) {
        QListWidgetItem *line = clbNotifications->item(row);
        const auto *type =
            static_cast<const TCvEventType *>(FEventTypes.GetItemByPrimaryKey(line->data(Qt::UserRole).toInt()));
        line->setCheckState(type && type->GetNotify() ? Qt::Checked : Qt::Unchecked);
    }
}

void TAlarmConfigView::SaveNotifications()
{
    for (int row = 0; row < clbNotifications->count(); ++row) {
        const QListWidgetItem *line = clbNotifications->item(row);
        auto *type = static_cast<TCvEventType *>(FEventTypes.GetItemByPrimaryKey(line->data(Qt::UserRole).toInt()));
        const bool ticked = line->checkState() == Qt::Checked;
        if (!type || type->GetNotify() == ticked)
            continue;
        // The server comes first: if the call throws, the record keeps its old value, so another
        // Save sends this line again but not those already accepted.
        ServerCalls().SetEventTypeNotify(type->GetCvEventTypeID(), ticked);
        type->SetNotify(ticked);
    }
    ChangeFormState(false);
}

void TAlarmConfigView::ChangeFormState(bool editing)
{
    FEditing = editing;
    actCancel->setEnabled(editing);
    actSave->setEnabled(editing);
    clbNotifications->setEnabled(editing);
    // Must follow the change of FEditing, which the action's update callback reads.
    actEdit->DoUpdate();
}
