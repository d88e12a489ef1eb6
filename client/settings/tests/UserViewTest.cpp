#include "client/settings/tests/UsersWorld.h"

#include "client/foundation/uItemVCL.h"
#include "client/foundation/uItemsPanel.h"
#include "client/foundation/uSecureAction.h"
#include "client/testkit/CallSideLogin.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <string>
#include <vector>

namespace {

// The names the grid shows, from its rows.
std::vector<std::string> GridNames(TUserView &view)
{
    TItemGrid &grid = view.GridItems().Grid();
    std::vector<std::string> names;
    for (int row = 1; row < grid.RowCount(); ++row)
        names.push_back(grid.CellLook(0, row, {}).Text);
    return names;
}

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
    ASSERT_TRUE(globalStored) << "the server returns the shared account";
    std::sort(expected.begin(), expected.end());

    TUserView &view = OpenAs(Admin());
    EXPECT_EQ(GridNames(view), expected);
    // A second view reloads the same list: nothing doubles, GLOBAL stays out.
    View = std::make_unique<TUserView>();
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
            SCOPED_TRACE(button->text().toStdString());
            // Add is the one of the five that needs no selected record.
            EXPECT_EQ(button->isEnabled(), c.Admin && button == view.bnAdd);
        }
        // The password: the own record always, another's only for Admin.
        const TDaemonUser &other = c.Who.UserID == Guest().UserID ? User() : Guest();
        for (const TDaemonUser *whose : {&c.Who, &other}) {
            view.GridItems().SetCurrentItem(TUIUserMgr::Singleton().GetITemByPKey(whose->UserID));
            UpdateSecureActions(view);
            EXPECT_EQ(view.bnChangePassword->isEnabled(), c.Admin || whose->UserID == c.Who.UserID)
                << whose->Name;
        }
        if (!c.Admin) {
            // Forced past the button: the server refuses another's record.
            try {
                TUIUserMgr::SetPassword(*ServerUser(Admin().UserID), "Forced-1");
                ADD_FAILURE() << "stored";
            } catch (const std::exception &e) {
                EXPECT_EQ(std::string(e.what()), "Access denied: RPC_SETPASSWORD");
            }
            EXPECT_NO_THROW(LogInCallSide(World(), Admin()));
        }
    }
}
