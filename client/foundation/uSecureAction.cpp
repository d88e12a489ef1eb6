/*
 * Keeps actions in step with the rights table by recomputing their flags before the event loop
 * sleeps. DoUpdate starts from the action's present flags, lets the handler change them, then
 * combines them with the table's entry. The result is written back and becomes the start of the
 * next update, so an action that was denied once returns only if a handler such as OfferAlways
 * asks for it again.
 */
#include "client/foundation/uSecureAction.h"

#include <QAbstractEventDispatcher>
#include <QObject>

TSecureAction::TSecureAction(QObject *owner) : QAction(owner)
{
    // The platform's idle time: the thread's event loop is about to wait.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TSecureAction::DoUpdate);
}

void TSecureAction::DoUpdate()
{
    TSecureActionSettings requested{.Visible = isVisible(), .Enabled = isEnabled()};
    if (FOnSecureUpdate)
        FOnSecureUpdate(*this, requested);
    if (const std::optional<TSecureActionSettings> allowed = SecureActionMgr().GetState(FActionID)) {
        // Both sides must agree: a handler's true with the table's false gives false, and a
        // handler's false stays false whatever the table allows.
        requested.Visible = requested.Visible && allowed->Visible;
        requested.Enabled = requested.Enabled && allowed->Enabled;
    }
    setVisible(requested.Visible);
    setEnabled(requested.Enabled);
}

TSecureAction *NewSecureAction(QObject *owner, const char *name, const char *caption, int actionId)
{
    auto *action = new TSecureAction(owner);
    action->setObjectName(QString::fromLatin1(name));
    action->setText(QString::fromLatin1(caption));
    action->SetActionID(actionId);
    return action;
}

void OfferAlways(TSecureAction &, TSecureActionSettings &requested)
{
    requested.Visible = true;
    requested.Enabled = true;
}

void UpdateSecureActions(const QObject &root)
{
    // The search goes through all levels below root but does not include root itself.
    for (TSecureAction *action : root.findChildren<TSecureAction *>())
        action->DoUpdate();
}
