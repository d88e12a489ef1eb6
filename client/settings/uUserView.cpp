/*
 * Shows the user accounts as a grid beside a form for the selected one, and binds both to the
 * process's user list. The constructor's order matters: the controls come first, then the list,
 * then the global mode, which the administrator test reads, and that test decides whether the edit
 * buttons get their actions. From then on the grid panel links the selected user with the
 * registered controls and supplies the add, edit, delete, cancel and save actions. Password
 * changes and the email check call the server from here.
 */
#include "client/settings/uUserView.h"

#include "client/foundation/uClientAdministrator.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientUserMgr.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uItemVCL.h"
#include "client/foundation/uItemsPanel.h"
#include "client/foundation/uPassword.h"
#include "client/foundation/uSecureAction.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/settings/uUIUserMgr.h"
#include "model/users/uCvUser.h"
#include "protocol/uCvServerModule.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSizePolicy>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <string>

using namespace model;
using namespace protocol;

namespace {

// A colour setting is $00BBGGRR.
QColor SettingColour(std::int32_t value)
{
    // The lowest byte is red: 0x00FF8000 gives red 0, green 128 and blue 255. Bits above the
    // lowest 24 are masked away.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

QToolButton *NewButton(QWidget *parent, const char *name, const char *caption)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

// T must be a widget class that also has an ItemController. The field name is the only link
// between the control and a user's property, and it is a plain string, so the compiler does not
// notice a misspelt one.
template <typename T>
T *NewControl(QWidget *parent, const char *name, const char *field)
{
    auto *control = new T(parent);
    control->setObjectName(name);
    control->ItemController().SetFieldName(field);
    return control;
}

} // namespace

TUserView::TUserView(QWidget *parent) : TBaseVeltoForm(parent)
{
    BuildControls();

    TUIUserMgr &users = TUIUserMgr::Singleton();
    // Loads even when the list is already filled, because the list outlives the views and a new
    // view should show the server's present accounts.
    users.LoadItems();
    FGridItems->SetItemClass(&TCvUser::StaticClass());
    FGridItems->SetManagedItems(&users);
    FGridItems->Grid().SetAlternatingRowColor(SettingColour(VeltoClientIniConsts().ColourGrid));
    // The element type is spelt out because the controls are of different classes, from which a
    // braced list could not deduce a common one.
    for (QWidget *control : std::initializer_list<QWidget *>{edUserName, edEmail, edWorkPhone, edSMSNumber, edOther,
                                                            ckNotifySMS, ckNotifyEmail, cbAccess})
        FGridItems->RegisterItemControl(*control);

    FIsGlobalUserMode = false;
    users.SetCurrentUserID(TClientUserMgr::CurrentUserID());
    if (TClientUserMgr::Singleton().IsGlobalUser())
        SetGlobalUserMode();

    FAccessLevels.LoadItems();
    cbAccess->SetKroItems(&FAccessLevels.Levels());
    // The user shown since the grid got its list was bound before the
    // levels came: its level shows now.
    FGridItems->ActiveEdit().UpdateAllFromItem();

    // Must follow the choice of mode above, since global mode alone already makes this true. The
    // result is kept for the life of the view.
    FCurrentUserIsAdminLevel = CheckIsCurrentUserAdminLevel();
    if (FCurrentUserIsAdminLevel) {
        bnAdd->setDefaultAction(&FGridItems->ActionAdd());
        bnEdit->setDefaultAction(&FGridItems->ActionEdit());
        bnDelete->setDefaultAction(&FGridItems->ActionDelete());
        bnCancel->setDefaultAction(&FGridItems->ActionCancel());
        bnSave->setDefaultAction(&FGridItems->ActionSave());
    } else {
        // These buttons get no default action here, so no change in a panel action's state can
        // enable them again.
        for (QToolButton *button : {bnAdd, bnEdit, bnDelete, bnCancel, bnSave})
            button->setEnabled(false);
    }

    // Preselects the access level with primary key 1 for a new account, so the drop-down needs its
    // levels by the time a user is added.
    FGridItems->SetOnAfterAdd([this](TItem *) { cbAccess->SetCurrentPrimaryKey(1); });
    FGridItems->SetFocusControl(edUserName);
}

TUserView::~TUserView()
{
    // The drop-down lets go of the levels before they go.
    cbAccess->SetKroItems(nullptr);
}

void TUserView::BuildControls()
{
    bnAdd = NewButton(PanelSite, "bnAdd", "Add");
    bnDelete = NewButton(PanelSite, "bnDelete", "Delete");
    bnEdit = NewButton(PanelSite, "bnEdit", "Edit");
    bnCancel = NewButton(PanelSite, "bnCancel", "Cancel");
    bnSave = NewButton(PanelSite, "bnSave", "Save");
    bnChangePassword = NewButton(PanelSite, "bnChangePassword", "Change Password");
    SiteBar().addWidget(bnAdd);
    SiteBar().addWidget(bnDelete);
    SiteBar().addSpacing(20);
    SiteBar().addWidget(bnEdit);
    SiteBar().addWidget(bnCancel);
    SiteBar().addWidget(bnSave);
    SiteBar().addWidget(bnChangePassword);
    SiteBar().addStretch();

    actChangePassword = new TSecureAction(this);
    actChangePassword->setObjectName("actChangePassword");
    actChangePassword->setText("Change Password");
    // Enabled for a selected user with a non-zero password ID whom the operator may change. For an
    // operator with key 7 below administrator level, outside global mode, that means user 7 but
    // not user 8.
    actChangePassword->SetOnSecureUpdate([this](TSecureAction &, TSecureActionSettings &requested) {
        const TCvUser *user = SelectedUser();
        requested.Enabled = user && user->GetUserPasswordID() != 0 && MayChangePasswordOf(*user);
    });
    connect(actChangePassword, &QAction::triggered, this, [this] { ChangePassword(); });
    bnChangePassword->setDefaultAction(actChangePassword);

    auto *content = new QHBoxLayout;
    Body().addLayout(content, 1);

    gbUsers = new QGroupBox("Users", this);
    gbUsers->setObjectName("gbUsers");
    auto *usersLayout = new QVBoxLayout(gbUsers);
    FGridItems = new TGridItemsPanel(gbUsers);
    FGridItems->setObjectName("GridItems");
    usersLayout->addWidget(FGridItems);
    TItemGrid &grid = FGridItems->Grid();
    grid.SetUseColumnData(true);
    grid.ColumnData().Add().SetTitle("Username");
    // An item that is not a user leaves the cell's value as it was passed in.
    grid.SetOnFillValue([](TCustomItemGrid &, int, TItem *item, std::string &value, QColor &, QColor &) {
        if (const auto *user = dynamic_cast<const TCvUser *>(item))
            value = user->GetUserName();
    });
    content->addWidget(gbUsers, 1);

    gbSettings = new QGroupBox(" Settings ", this);
    gbSettings->setObjectName("gbSettings");
    auto *form = new QFormLayout(gbSettings);
    edUserName = NewControl<TEditItem>(gbSettings, "edUserName", "UserName");
    edEmail = NewControl<TEditItem>(gbSettings, "edEmail", "EMail");
    edWorkPhone = NewControl<TEditItem>(gbSettings, "edWorkPhone", "PhoneNumber");
    edSMSNumber = NewControl<TEditItem>(gbSettings, "edSMSNumber", "SMSNumber");
    edOther = NewControl<TEditItem>(gbSettings, "edOther", "Other");
    cbAccess = NewControl<TItemsComboBoxItem>(gbSettings, "cbAccess", "AccessLevel");
    cbAccess->SetDisplayFieldName("Name");
    cbAccess->SetValueType(TAssignValueType::vtIndexInteger);
    ckNotifyEmail = NewControl<TCheckBoxItem>(gbSettings, "ckNotifyEmail", "AutoEmail");
    ckNotifyEmail->setText("Send Email");
    ckNotifySMS = NewControl<TCheckBoxItem>(gbSettings, "ckNotifySMS", "AutoSMS");
    ckNotifySMS->setText("Send SMS");
    for (TEditItem *edit : {edUserName, edEmail, edWorkPhone, edSMSNumber, edOther})
        edit->setFrame(true);
    lbUserName = new QLabel("User name", gbSettings);
    lbAccess = new QLabel("Access", gbSettings);
    form->addRow(lbUserName, edUserName);
    form->addRow("Email Address", edEmail);
    form->addRow("Work Phone", edWorkPhone);
    form->addRow("SMS Number", edSMSNumber);
    form->addRow("Other", edOther);
    form->addRow(lbAccess, cbAccess);
    // Under the boxes, as wide as their captions: the boxes fill their
    // background, which across the whole row reads as an empty field.
    for (TCheckBoxItem *box : {ckNotifyEmail, ckNotifySMS}) {
        box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        form->addRow(QString(), box);
    }
    content->addWidget(gbSettings, 1);

    for (TCheckBoxItem *box : {ckNotifyEmail, ckNotifySMS})
        connect(box, &QCheckBox::clicked, this, [this](bool ticked) {
            if (ticked)
                CheckEmailConfiguration();
        });
}

TCvUser *TUserView::SelectedUser() const
{
    // Gives nullptr both when nothing is selected and when the current item is not a user, so
    // callers need one test only.
    return dynamic_cast<TCvUser *>(FGridItems->CurrentItem());
}

// Relabels controls and the grid's first column, so it can run only after BuildControls has
// created them.
void TUserView::SetGlobalUserMode()
{
    FIsGlobalUserMode = true;
    actChangePassword->setVisible(false);
    // The button is hidden as well as its action, because a QToolButton does not take over the
    // visibility of its default action.
    bnChangePassword->setVisible(false);
    cbAccess->setVisible(false);
    lbAccess->setVisible(false);
    lbUserName->setText("Name");
    gbUsers->setTitle("Contacts");
    FGridItems->Grid().ColData(0).SetTitle("Name");
}

bool TUserView::CheckIsCurrentUserAdminLevel() const
{
    return FIsGlobalUserMode || LoggedInUserIsAdministrator();
}

// Looks only at the operator's rights and the user's key; whether the account has a password ID is
// tested by the action's update handler.
bool TUserView::MayChangePasswordOf(const TCvUser &user) const
{
    return FIsGlobalUserMode || FCurrentUserIsAdminLevel || user.GetUserID() == TClientUserMgr::CurrentUserID();
}

void TUserView::ChangePassword()
{
    TCvUser *user = SelectedUser();
    if (!user)
        return;
    std::string password;
    // A false result ends the change before anything is sent to the server.
    if (!TPassword::GetPassword(*user, password))
        return;
    // A refusal arrives as an exception. It is turned into a message here because this runs from a
    // Qt signal, and exceptions must not pass through Qt's event handling.
    try {
        TUIUserMgr::SetPassword(*user, password);
    } catch (const std::exception &e) {
        ClientDialogs()->MessageDlg(e.what(), platform::TMsgDlgType::Warning, platform::TMsgDlgButtons::Ok);
    }
}

void TUserView::CheckEmailConfiguration()
{
    // Asked afresh at each tick, so a changed server setting is noticed without reopening the
    // view. The message only informs; the box keeps its tick.
    if (!ServerCalls().GetEmailNotificationsEnabled())
        ClientDialogs()->MessageDlg(
            "Email notifications are not enabled. Please use the Velto Admin Utility to configure emailing.",
            platform::TMsgDlgType::Warning, platform::TMsgDlgButtons::Ok);
}
