/*
 * Drives the users page in process: the tests set its boxes and click its buttons, then compare
 * the grid, the dialogs raised and the record read back from the server. OpenAs opens the view
 * under one account, and GridItems().SetCurrentItem picks the record to work on. The view and the
 * tests share one user list, TUIUserMgr::Singleton(). UpdateSecureActions runs before a test reads
 * whether a button is enabled. Changes that come back from the server are awaited with RunUntil
 * instead of being expected at once.
 */
#include "client/settings/tests/UsersWorld.h"

#include "client/foundation/uItemVCL.h"
#include "client/foundation/uItemsPanel.h"
#include "client/foundation/uSecureAction.h"
#include "client/testkit/CallSideLogin.h"
#include "qtplatform/tests/WindowShot.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// The names the grid shows, from its rows.
std::vector<std::string> GridNames(TUserView &view)
{
    // Row 0 is the title row, so records run from 1 to RowCount() - 1 and a grid with only its
    // title gives an empty result. Column 0 holds the name.
    TItemGrid &grid = view.GridItems().Grid();
    std::vector<std::string> names;
    for (int row = 1; row < grid.RowCount(); ++row)
        names.push_back(grid.CellLook(0, row, {}).Text);
    return names;
}

// The names of the list's users in its order.
std::vector<std::string> ListedNames(const TUIUserMgr &users)
{
    // Neither sorted nor filtered here: a comparison with GridNames therefore also checks that the
    // grid keeps the list's own order.
    std::vector<std::string> names;
    for (const TCvUser *user : users.Users().Records())
        names.push_back(user->GetUserName());
    return names;
}

// The password button is left out because it follows a different rule: it can be enabled for a
// user who may not edit.
std::vector<QToolButton *> EditingButtons(const TUserView &view)
{
    return {view.bnAdd, view.bnDelete, view.bnEdit, view.bnCancel, view.bnSave};
}

} // namespace

class UserView : public UsersWorld {};

TEST_F(UserView, ListsEveryUserButTheSharedAccount)
{
    TCvUsers stored;
    ServerCalls().GetUsers(stored);
    std::vector<std::string> expected;
    bool globalStored = false;
    for (const TCvUser *user : stored.Records()) {
        if (user->GetUserName() == "GLOBAL")
            globalStored = true;
        else
            expected.push_back(user->GetUserName());
    }
    // Without this the test could pass on a server that has no GLOBAL at all, and would prove
    // nothing about leaving it out.
    ASSERT_TRUE(globalStored) << "the server returns the shared account";
    // Whole vectors are compared below, so a wrong order or a doubled row fails as well as a
    // missing name.
    std::sort(expected.begin(), expected.end());

    TUserView &view = OpenAs(Admin());
    EXPECT_EQ(GridNames(view), expected);
    view.GridItems().SetCurrentItem(TUIUserMgr::Singleton().GetITemByPKey(User().UserID));
    view.resize(900, 420);
    UpdateSecureActions(view);
    SaveWindowShot(view, "users-view");
    // A second view reloads the same list: nothing doubles, GLOBAL stays out.
    View = std::make_unique<TUserView>();
    // The new view is constructed before the assignment lets the earlier one go, so the list is
    // loaded again while it is already filled.
    EXPECT_EQ(GridNames(*View), expected);
}

TEST_F(UserView, OnlyTheLevelNamedExactlyAdminEditsAndOthersChangeOnlyTheirOwnPassword)
{
    struct TCase {
        const char *Name;
        TDaemonUser Who;
        bool Admin;
    };
    for (const TCase &c : {TCase{"Admin", Admin(), true}, TCase{"User", User(), false},
                           TCase{"Guest", Guest(), false}}) {
        SCOPED_TRACE(c.Name);
        TUserView &view = OpenAs(c.Who);
        EXPECT_EQ(view.CurrentUserIsAdminLevel(), c.Admin);
        UpdateSecureActions(view);
        for (QToolButton *button : EditingButtons(view)) {
            // With no edit under way, Admin gets Add, Delete and Edit but not Save or Cancel; for
            // User and Guest all five are disabled.
            SCOPED_TRACE(button->text().toStdString());
            // The first user is current from the start; nothing is edited.
            EXPECT_EQ(button->isEnabled(), c.Admin && button != view.bnSave && button != view.bnCancel);
        }
        // The password: the own record always, another's only for Admin.
        const TDaemonUser &other = c.Who.UserID == Guest().UserID ? User() : Guest();
        // The other record is User's when Guest is logged in and Guest's otherwise, so it is never
        // the own one. User, for example, finds the button enabled on the own record and disabled
        // on Guest's, while Admin finds it enabled on both.
        for (const TDaemonUser *whose : {&c.Who, &other}) {
            view.GridItems().SetCurrentItem(TUIUserMgr::Singleton().GetITemByPKey(whose->UserID));
            UpdateSecureActions(view);
            EXPECT_EQ(view.bnChangePassword->isEnabled(), c.Admin || whose->UserID == c.Who.UserID)
                << whose->Name;
        }
        if (!c.Admin) {
            // Forced past the button: the server refuses another's record.
            try {
                // Calls the manager directly, so the disabled button plays no part and the refusal
                // has to come from the call itself. The next line is reached only if nothing was
                // thrown.
                TUIUserMgr::SetPassword(*ServerUser(Admin().UserID), "Forced-1");
                ADD_FAILURE() << "stored";
            } catch (const std::exception &e) {
                EXPECT_EQ(std::string(e.what()), "Access denied: RPC_SETPASSWORD");
            }
            // Admin's known password still logs in, which shows that the refused call changed
            // nothing.
            EXPECT_NO_THROW(LogInCallSide(World(), Admin()));
        }
    }
}

TEST_F(UserView, RefusedSavesShowTheReasonStayEditingAndKeepTheRecord)
{
    TUserView &view = OpenAs(Admin());
    TCvUser *guest = TUIUserMgr::Singleton().GetITemByPKey(Guest().UserID);
    ASSERT_NE(guest, nullptr);
    // Two snapshots as XML text, the client's record and the server's, let one comparison cover
    // all the fields written there instead of only the one typed into.
    const std::string before = TItemPersistence_XML::AsString(guest);
    const std::string stored = TItemPersistence_XML::AsString(ServerUser(Guest().UserID).get());
    struct TCase {
        QLineEdit *Box;
        const char *Typed;
        const char *Reason;
    };
    // Each case spoils one field. "guest.example" has a dot but no '@', "guest@example" the
    // reverse. In "01234 x56" the space passes and x is reported; in "+44#7700" the plus passes
    // and # is reported.
    for (const TCase &c : {TCase{view.edUserName, "", "Username is empty."},
                           TCase{view.edEmail, "guest.example", "An email address must have an '@' in it"},
                           TCase{view.edEmail, "guest@example", "An email address must have a '.' in it"},
                           TCase{view.edWorkPhone, "01234 x56", "x is not a valid character for a phone number."},
                           TCase{view.edSMSNumber, "+44#7700", "# is not a valid character for a SMS number."}}) {
        SCOPED_TRACE(c.Reason);
        view.GridItems().SetCurrentItem(guest);
        view.bnEdit->click();
        ASSERT_TRUE(view.GridItems().ActiveEdit().Active());
        c.Box->setText(c.Typed);
        view.bnSave->click();
        // Must be fatal, as the next line reads the first message.
        ASSERT_EQ(Dialogs->Messages().size(), 1u);
        EXPECT_EQ(Dialogs->Messages()[0], std::string("Unable to save.\n") + c.Reason);
        EXPECT_TRUE(view.GridItems().ActiveEdit().Active()) << "still editing";
        // Compared before Cancel is clicked, so it is the refused save that has put the record
        // back, not the cancelling.
        EXPECT_EQ(TItemPersistence_XML::AsString(guest), before) << "the record is restored";
        EXPECT_EQ(TItemPersistence_XML::AsString(ServerUser(Guest().UserID).get()), stored) << "nothing stored";
        // Ends the edit so that the next case starts from a record at rest; clearing the dialogs
        // below keeps the count of one valid for it.
        view.bnCancel->click();
        EXPECT_FALSE(view.GridItems().ActiveEdit().Active());
        Dialogs->Clear();
    }
}

TEST_F(UserView, ANewUserStartsOnLevelOneAndAnExistingNameIsRefusedByTheServer)
{
    TUserView &view = OpenAs(Admin());
    // Collected only as the failure text of the next assertion, to show which levels were there.
    std::string keys;
    for (const TAccessLevel *level : view.AccessLevels().Levels().Records())
        keys += std::to_string(level->GetAccessLevelID()) + level->GetName() + " ";
    ASSERT_NE(view.AccessLevels().GetITemByPKey(1), nullptr) << keys;
    view.bnAdd->click();
    ASSERT_TRUE(view.GridItems().NewItemMode());
    // Compares the level's key, not its position in the drop-down, so the order of the entries
    // does not matter.
    EXPECT_EQ(view.cbAccess->CurrentPrimaryKey(), 1);

    // A name that exists: the server's text, the panel still editing.
    view.edUserName->setText(QString::fromStdString(User().Name));
    view.bnSave->click();
    ASSERT_EQ(Dialogs->Messages().size(), 1u);
    // rfind with position 0 can match only at the start, so this is a prefix test; the server's
    // text is then looked for anywhere after it.
    EXPECT_EQ(Dialogs->Messages()[0].rfind("Unable to save.\n", 0), 0u) << Dialogs->Messages()[0];
    EXPECT_NE(Dialogs->Messages()[0].find("User name already exists"), std::string::npos) << Dialogs->Messages()[0];
    EXPECT_TRUE(view.GridItems().ActiveEdit().Active());
    // Still in new item mode, so the second save below adds a user and does not overwrite an
    // existing one.
    EXPECT_TRUE(view.GridItems().NewItemMode());

    view.edUserName->setText("newcomer");
    view.edEmail->setText("newcomer@example.org");
    view.bnSave->click();
    // The dialogs were not cleared, so the one message is still the earlier refusal; a second
    // would mean that this save failed too.
    EXPECT_EQ(Dialogs->Messages().size(), 1u) << Dialogs->Messages().back();
    EXPECT_FALSE(view.GridItems().ActiveEdit().Active());
    const TCvUser *added = view.SelectedUser();
    ASSERT_NE(added, nullptr);
    // Read back by the key of the selected user. The name typed as "newcomer" is stored as
    // "NEWCOMER", while the email keeps its case.
    const std::unique_ptr<TCvUser> stored = ServerUser(added->GetUserID());
    EXPECT_EQ(stored->GetUserName(), "NEWCOMER");
    EXPECT_EQ(stored->GetEMail(), "newcomer@example.org");
    EXPECT_EQ(stored->GetAccessLevel(), 1);
    // Every user a row, the new one current at its place by name.
    TItemGrid &grid = view.GridItems().Grid();
    // Both conditions must hold at the same moment: the rows match the list in order, and the
    // current row is the new user's. The wait gives up after three seconds.
    EXPECT_TRUE(Client->RunUntil([&] {
        return GridNames(view) == ListedNames(TUIUserMgr::Singleton()) &&
               grid.CellLook(0, grid.Row(), {}).Text == "NEWCOMER";
    }, std::chrono::seconds(3)))
        << "the grid shows the saved user";
    EXPECT_EQ(grid.CurrentItem(), view.SelectedUser());
}

TEST_F(UserView, TheFirstRowShowsItsUserAtOnce)
{
    TUserView &view = OpenAs(Admin());
    TItemGrid &grid = view.GridItems().Grid();
    // No record has been selected by the test, so row 1 is current through the opening of the view
    // alone.
    ASSERT_EQ(grid.Row(), 1);
    // The cast gives null when there is no current item or it is not a user, and the assertion
    // stops the test before it is used.
    const auto *first = dynamic_cast<const TCvUser *>(grid.CurrentItem());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(view.SelectedUser(), first);
    EXPECT_EQ(view.edUserName->text().toStdString(), first->GetUserName());
    EXPECT_EQ(view.cbAccess->CurrentPrimaryKey(), first->GetAccessLevel());
    UpdateSecureActions(view);
    EXPECT_TRUE(view.bnEdit->isEnabled());
}

TEST_F(UserView, TheAccessDropDownFollowsTheServersLevelMessages)
{
    TUserView &view = OpenAs(Admin());
    // Another operator renames the guest's level.
    auto level = TAccessLevel::Create();
    // The rename is made on a separate copy and sent to the server, so the view's own list does
    // not change through this object.
    ServerCalls().GetAccessLevel(ServerUser(Guest().UserID)->GetAccessLevel(), *level);
    const QString former = QString::fromStdString(level->GetName());
    // Both preconditions matter: if "Visitors" were already offered, the wait below would succeed
    // without any message having arrived. findText returns -1 when nothing matches.
    ASSERT_GE(view.cbAccess->findText(former), 0);
    ASSERT_EQ(view.cbAccess->findText("Visitors"), -1);
    level->SetName("Visitors");
    ServerCalls().SetAccessLevel(*level);
    EXPECT_TRUE(Client->RunUntil([&] { return view.cbAccess->findText("Visitors") >= 0; }))
        << "the renamed level is offered";
    EXPECT_EQ(view.cbAccess->findText(former), -1);
    // In the list's order by name, which the rename changed.
    std::vector<std::string> offered;
    for (int index = 0; index < view.cbAccess->count(); ++index)
        offered.push_back(view.cbAccess->itemText(index).toStdString());
    std::vector<std::string> byName;
    for (const TAccessLevel *held : view.AccessLevels().Levels().Records())
        byName.push_back(held->GetName());
    // An entry renamed in place but left at its old position would pass the checks above and fail
    // here.
    EXPECT_EQ(offered, byName);
}

TEST_F(UserView, TickingSendSmsOrSendEmailWarnsThatEmailIsNotConfiguredAndStaysTicked)
{
    ASSERT_FALSE(ServerCalls().GetEmailNotificationsEnabled());
    TUserView &view = OpenAs(Admin());
    for (QCheckBox *box : std::initializer_list<QCheckBox *>{view.ckNotifySMS, view.ckNotifyEmail}) {
        SCOPED_TRACE(box->text().toStdString());
        view.GridItems().SetCurrentItem(TUIUserMgr::Singleton().GetITemByPKey(Guest().UserID));
        view.bnEdit->click();
        // Gives a known start whatever the guest's record holds, so the click below is certain to
        // tick the box. Messages are cleared afterwards, so only that click is counted.
        box->setChecked(false);
        Dialogs->Clear();
        box->click();
        EXPECT_TRUE(box->isChecked());
        EXPECT_EQ(Dialogs->Messages(),
                  std::vector<std::string>{"Email notifications are not enabled. Please use the Velto Admin Utility "
                                           "to configure emailing."});
        ASSERT_EQ(Dialogs->Shown().size(), 1u);
        EXPECT_EQ(Dialogs->Shown()[0].Type, platform::TMsgDlgType::Warning);
        // Unticking asks nothing.
        box->click();
        // The count stays at the one warning from ticking.
        EXPECT_EQ(Dialogs->Messages().size(), 1u);
        view.bnCancel->click();
    }
}

TEST_F(UserView, APasswordChangedThroughTheDialogLogsInAndTheOldOneNoLonger)
{
    TUserView &view = OpenAs(Admin());
    view.GridItems().SetCurrentItem(TUIUserMgr::Singleton().GetITemByPKey(User().UserID));
    UpdateSecureActions(view);
    ASSERT_TRUE(view.bnChangePassword->isEnabled());
    const std::string renewed = "R3newed-W0rker";
    // Has to be set up before the button is clicked, because the handler fills in and confirms the
    // dialog that the click opens.
    OnNextModal([&](QWidget &dialog) {
        dialog.findChild<QLineEdit *>("edCurrent")->setText(QString::fromStdString(User().Password));
        dialog.findChild<QLineEdit *>("edNew")->setText(QString::fromStdString(renewed));
        dialog.findChild<QLineEdit *>("edConfirm")->setText(QString::fromStdString(renewed));
        dialog.findChild<QPushButton *>("bnOk")->click();
    });
    view.bnChangePassword->click();
    EXPECT_EQ(Dialogs->Messages(), std::vector<std::string>{});

    // A copy with the new password; User() still carries the old one, which the last check relies
    // on.
    TDaemonUser withNew = User();
    withNew.Password = renewed;
    // The server's handshake accounts take the new password over shortly.
    bool newLogsIn = false;
    // Up to 50 tries with 100 ms after each failure, so about five seconds of waiting plus the
    // time the logins take.
    for (int attempt = 0; attempt < 50 && !newLogsIn; ++attempt) {
        try {
            LogInCallSide(World(), withNew);
            newLogsIn = true;
        } catch (const std::exception &) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    EXPECT_TRUE(newLogsIn);
    // Tried only after the new password has had its chance to work: before the change is taken
    // over, the old one could still log in.
    EXPECT_ANY_THROW(LogInCallSide(World(), User()));
}

TEST_F(UserView, UnderTheSharedAccountThePageIsAContactListWhoseEditsTheServerTakes)
{
    TUserView &view = OpenAs(Global());
    EXPECT_TRUE(view.IsGlobalUserMode());
    EXPECT_TRUE(view.CurrentUserIsAdminLevel());
    EXPECT_EQ(view.gbUsers->title(), "Contacts");
    EXPECT_EQ(view.lbUserName->text(), "Name");
    EXPECT_EQ(view.GridItems().Grid().ColData(0).Title(), "Name");
    // isHidden tells whether the widget itself was hidden; a check for not being visible would
    // also pass merely because the window is not shown.
    EXPECT_TRUE(view.cbAccess->isHidden());
    EXPECT_TRUE(view.lbAccess->isHidden());
    EXPECT_TRUE(view.bnChangePassword->isHidden());
    view.resize(900, 420);
    UpdateSecureActions(view);
    SaveWindowShot(view, "contacts-view");
    EXPECT_EQ(GridNames(view).size(), TUIUserMgr::Singleton().Users().Count());

    view.GridItems().SetCurrentItem(TUIUserMgr::Singleton().GetITemByPKey(Guest().UserID));
    UpdateSecureActions(view);
    for (QToolButton *button : {view.bnAdd, view.bnEdit, view.bnDelete})
        EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();
    view.bnEdit->click();
    UpdateSecureActions(view);
    EXPECT_TRUE(view.bnSave->isEnabled());
    EXPECT_TRUE(view.bnCancel->isEnabled());
    view.edEmail->setText("visitor@contacts.example");
    view.bnSave->click();
    EXPECT_EQ(Dialogs->Messages(), std::vector<std::string>{});
    EXPECT_EQ(ServerUser(Guest().UserID)->GetEMail(), "visitor@contacts.example");

    // click() does nothing on a disabled button, so the states are brought up to date after the
    // save and before Add.
    UpdateSecureActions(view);
    view.bnAdd->click();
    view.edUserName->setText("Contact");
    UpdateSecureActions(view);
    view.bnSave->click();
    EXPECT_EQ(Dialogs->Messages(), std::vector<std::string>{});
    // The key is kept as a number because it is still needed after the record has left the list.
    const int added = view.SelectedUser()->GetUserID();
    EXPECT_EQ(ServerUser(added)->GetUserName(), "CONTACT");
    EXPECT_TRUE(Client->RunUntil([&] {
        const std::vector<std::string> names = GridNames(view);
        return std::find(names.begin(), names.end(), "CONTACT") != names.end();
    }, std::chrono::seconds(3)))
        << "the grid shows the saved contact";
    UpdateSecureActions(view);
    view.bnDelete->click();
    // Waits until the shared list no longer finds the key; a lookup without a match gives null.
    EXPECT_TRUE(Client->RunUntil([&] { return TUIUserMgr::Singleton().GetITemByPKey(added) == nullptr; }));
}
