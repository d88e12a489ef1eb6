#pragma once

#include "client/foundation/uBaseVeltoForm.h"
#include "client/settings/uClientAccessLevelList.h"

namespace model {
class TCvUser;
} // namespace model

class QGroupBox;
class QLabel;
class QToolButton;
class TCheckBoxItem;
class TEditItem;
class TGridItemsPanel;
class TItemsComboBoxItem;
class TSecureAction;

// The "Users" view: the user accounts with their contact details, access
// level and notification choices, and their passwords. Only an operator of
// the "Admin" level edits accounts; others browse and change their own
// password. Under the shared account GLOBAL the page is a contacts list
// (no access levels, no passwords) that the operator edits.
//
// Window thread only: every server call is made on the main connection.
// The user list is the process's TUIUserMgr, which outlives the view.
class TUserView : public TBaseVeltoForm {
public:
    explicit TUserView(QWidget *parent = nullptr);
    ~TUserView() override;

    bool CurrentUserIsAdminLevel() const { return FCurrentUserIsAdminLevel; }
    bool IsGlobalUserMode() const { return FIsGlobalUserMode; }
    // The levels of the Access drop-down, kept current by the server's
    // access-level messages.
    const TClientAccessLevelList &AccessLevels() const { return FAccessLevels; }
    TGridItemsPanel &GridItems() const { return *FGridItems; }
    // The selected user, or nullptr.
    model::TCvUser *SelectedUser() const;

    // What the "Change Password" button does: the dialog for the selected
    // user, then the new password to the server; a refusal is shown.
    void ChangePassword();

    QToolButton *bnAdd;
    QToolButton *bnDelete;
    QToolButton *bnEdit;
    QToolButton *bnCancel;
    QToolButton *bnSave;
    QToolButton *bnChangePassword;
    TSecureAction *actChangePassword;
    QGroupBox *gbUsers;
    QGroupBox *gbSettings;
    QLabel *lbUserName;
    QLabel *lbAccess;
    TEditItem *edUserName;
    TEditItem *edEmail;
    TEditItem *edWorkPhone;
    TEditItem *edSMSNumber;
    TEditItem *edOther;
    TItemsComboBoxItem *cbAccess;
    TCheckBoxItem *ckNotifyEmail;
    TCheckBoxItem *ckNotifySMS;

private:
    void BuildControls();
    void SetGlobalUserMode();
    bool CheckIsCurrentUserAdminLevel() const;
    // Whether the operator may change the user's password at all.
    bool MayChangePasswordOf(const model::TCvUser &user) const;
    void CheckEmailConfiguration();

    TGridItemsPanel *FGridItems;
    TClientAccessLevelList FAccessLevels;
    bool FCurrentUserIsAdminLevel = false;
    bool FIsGlobalUserMode = false;
};
