#pragma once

#include "client/foundation/uSecureActionMgr.h"

#include <QAction>

#include <functional>

class QObject;

// An action guarded by the rights table. It updates itself whenever its
// thread's event loop goes idle: each update asks its handler what
// it wants (visible, enabled) and lets the table's settings for its action
// code take away from that; a code the table does not hold leaves the
// handler's wish as it is. A hidden action is also disabled, as Qt has
// it, so one that the table hid comes back disabled until its handler asks
// for it again.
//
// Window thread only.
class TSecureAction : public QAction {
    Q_OBJECT

public:
    // May change the requested flags; starts from the action's own.
    using TSecureUpdateEvent = std::function<void(TSecureAction &sender, TSecureActionSettings &requested)>;

    explicit TSecureAction(QObject *owner = nullptr);

    int ActionID() const { return FActionID; }
    void SetActionID(int code) { FActionID = code; }
    void SetOnSecureUpdate(TSecureUpdateEvent handler) { FOnSecureUpdate = std::move(handler); }

    // The action's update, run at idle time and by UpdateSecureActions.
    void DoUpdate();

private:
    TSecureUpdateEvent FOnSecureUpdate;
    int FActionID = 0;
};

// A guarded action that `owner` owns (and frees), with that object name,
// caption and action code.
TSecureAction *NewSecureAction(QObject *owner, const char *name, const char *caption, int actionId);
// The update of an action its view always offers: the rights alone decide.
void OfferAlways(TSecureAction &sender, TSecureActionSettings &requested);

// Updates every guarded action that the object's descendants own now,
// without waiting for the idle time.
void UpdateSecureActions(const QObject &root);
