#pragma once

#include "client/foundation/uBaseVeltoForm.h"
#include "model/events/uCvEventType.h"

using namespace model;

class QAction;
class QGroupBox;
class QListWidget;
class TCvCancelButton;
class TCvEditButton;
class TCvSaveButton;
class TSecureAction;

// "Alarm Type Configuration": which event types send e-mail notifications,
// one switch per type for the whole system, kept by the server. The list is
// fetched again each time the view is shown; "Edit" follows the logged-in
// user's right to change notifications. Window thread only; the server
// calls go over the main connection.
class TAlarmConfigView : public TBaseVeltoForm {
public:
    explicit TAlarmConfigView(QWidget *owner = nullptr);

    // Clears the list and fills it from the server, leaving out the
    // notification failure types, in the server's order.
    void PopulateNotifications();
    // Ticks each line as its type's Notify says.
    void SetNotifications();
    // Sends each changed tick in list order; a refused one stops the save
    // there, the view still editing.
    void SaveNotifications();
    bool Editing() const { return FEditing; }
    const TCvEventTypes &EventTypes() const { return FEventTypes; }

    TSecureAction *actEdit;
    QAction *actCancel;
    QAction *actSave;
    TCvEditButton *bnEdit;
    TCvCancelButton *bnCancel;
    TCvSaveButton *bnSave;
    QGroupBox *gbNotifications;
    QListWidget *clbNotifications;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ChangeFormState(bool editing);

    TCvEventTypes FEventTypes;
    bool FEditing = false;
};
