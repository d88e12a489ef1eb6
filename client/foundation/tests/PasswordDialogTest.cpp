/*
 * Drives the modal dialog behind TPassword::GetPassword against a running server, with message
 * boxes answered by a scripted dialog slot. GetPassword blocks until the dialog closes, so a test
 * first hands OnNextModal a callback that types, clicks and checks while the dialog is open, and
 * then makes the call. The suite shares one main connection logged in as the User-level user. A
 * test that changes the login or a stored password has to put it back for the tests after it.
 */
#include "client/foundation/uPassword.h"

#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientExceptionReport.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/testkit/CallSideLogin.h"
#include "model/users/uCvUser.h"
#include "protocol/uCvServerModule.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "qtplatform/tests/WidgetLegibility.h"
#include "qtplatform/tests/WindowShot.h"
#include "testing/uScriptedDialogs.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace model;
using namespace protocol;

namespace {

constexpr const char *WrongCurrent = "Current entered password is incorrect. Please re-enter";
constexpr const char *Mismatch = "New and Confirmed passwords must match. Please re-enter";

// The dialog's boxes and buttons, as the operator meets them.
struct TPasswordBoxes {
    // The boxes are found by object name. findChild gives null for a name the dialog does not
    // have, so these five names must stay in step with the dialog.
    explicit TPasswordBoxes(QWidget &dialog)
        : Current(*dialog.findChild<QLineEdit *>("edCurrent")), New(*dialog.findChild<QLineEdit *>("edNew")),
          Confirm(*dialog.findChild<QLineEdit *>("edConfirm")), Ok(*dialog.findChild<QPushButton *>("bnOk")),
          Cancel(*dialog.findChild<QPushButton *>("bnCancel"))
    {
    }
    void Type(const char *current, const char *typedNew, const char *confirm)
    {
        Current.setText(current);
        New.setText(typedNew);
        Confirm.setText(confirm);
    }
    QLineEdit &Current;
    QLineEdit &New;
    QLineEdit &Confirm;
    QPushButton &Ok;
    QPushButton &Cancel;
};

} // namespace

// The main connection logged in as the User-level user on the test's
// thread, the window thread; the dialog slot answered by a script.
class PasswordDialog : public R3300HandlerCalls {
protected:
    // The base class prepares the world first, because the connection options are taken from it;
    // the tear-down goes the other way round.
    static void SetUpTestSuite()
    {
        R3300HandlerCalls::SetUpTestSuite();
        ConnectMainRPCClient(CallSideOptions(World(), World().User()));
    }
    static void TearDownTestSuite()
    {
        DisconnectRPC();
        R3300HandlerCalls::TearDownTestSuite();
    }
    // A fresh fixture is made for each test, so the script's message list starts empty every time.
    void SetUp() override { SetClientDialogs(Dialogs); }
    void TearDown() override
    {
        ClearClientDialogs();
        SetClientExceptionReport({});
    }

    // Fills a new record through the server call, so what it can read depends on who is logged in
    // on the main connection at that moment.
    static std::unique_ptr<TCvUser> StoredUser(const TDaemonUser &who)
    {
        auto user = TCvUser::Create();
        ServerCalls().GetUser(who.UserID, *user);
        return user;
    }

    std::shared_ptr<TScriptedDialogs> Dialogs = std::make_shared<TScriptedDialogs>();
};

TEST_F(PasswordDialog, ChecksTheCurrentPasswordThenTheConfirmationAndTheNewOneLogsIn)
{
    const std::unique_ptr<TCvUser> user = StoredUser(World().User());
    // Kept to be typed into the dialog and to restore the account at the end.
    const std::string current = World().User().Password;
    OnNextModal([&](QWidget &dialog) {
        TPasswordBoxes boxes(dialog);
        EXPECT_EQ(boxes.Current.echoMode(), QLineEdit::Password);
        EXPECT_FALSE(boxes.Current.testAttribute(Qt::WA_InputMethodEnabled));
        EXPECT_EQ(LegibilityFaults(dialog), std::vector<std::string>{});

        // A wrong current password: only the current box is emptied.
        boxes.Type("not-the-password", "N3w-secret", "N3w-secret");
        SaveWindowShot(dialog, "change-password-dialog");
        boxes.Ok.click();
        EXPECT_EQ(Dialogs->Messages(), std::vector<std::string>{WrongCurrent});
        EXPECT_EQ(Dialogs->Shown().back().Type, platform::TMsgDlgType::Information);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(boxes.Current.text().isEmpty());
        EXPECT_EQ(boxes.New.text(), "N3w-secret");
        EXPECT_EQ(boxes.Confirm.text(), "N3w-secret");

        // The right one with a mismatched confirmation: both new boxes go.
        boxes.Type(current.c_str(), "N3w-secret", "N3w-secreT");
        // The confirmation differs from the new password only in the case of its last letter, so
        // the comparison has to be case-sensitive. Messages() accumulates, which is why the first
        // refusal is still in the list.
        boxes.Ok.click();
        EXPECT_EQ(Dialogs->Messages(), (std::vector<std::string>{WrongCurrent, Mismatch}));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(boxes.Current.text().toStdString(), current);
        EXPECT_TRUE(boxes.New.text().isEmpty());
        EXPECT_TRUE(boxes.Confirm.text().isEmpty());

        boxes.Type(current.c_str(), "N3w-secret", "N3w-secret");
        boxes.Ok.click();
        // If OK did not close the dialog, Cancel ends the modal loop, and the test fails at the
        // ASSERT below instead of hanging.
        if (dialog.isVisible())
            boxes.Cancel.click();
    });
    std::string typed;
    ASSERT_TRUE(TPassword::GetPassword(*user, typed));
    EXPECT_EQ(typed, "N3w-secret");
    // Still the two refusals from before: the accepted attempt shows no message.
    EXPECT_EQ(Dialogs->Messages().size(), 2u);

    // The caller stores it; the next login takes the new password only.
    ServerCalls().SetPassword(*user, typed);
    // A copy of the login that carries the new password. World().User() keeps the old one, so it
    // serves below as the login that must fail.
    TDaemonUser renewed = World().User();
    renewed.Password = typed;
    EXPECT_NO_THROW(LogInCallSide(World(), renewed));
    EXPECT_ANY_THROW(LogInCallSide(World(), World().User()));
    // Other tests log in with World().User(), so the old password has to be stored again. The
    // login after it proves that it was.
    ServerCalls().SetPassword(*user, current);
    EXPECT_NO_THROW(LogInCallSide(World(), World().User()));
}

TEST_F(PasswordDialog, ShowsItsTitleAndFieldsAndCancelReturnsTheTypedNewPassword)
{
    const std::unique_ptr<TCvUser> user = StoredUser(World().User());
    OnNextModal([](QWidget &dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Velto");
        // Title() is separate from the window title, and is reached by a cast because the modal
        // widget is the TPassword itself.
        EXPECT_EQ(static_cast<TPassword &>(dialog).Title(), "Change password");
        std::vector<std::string> captions;
        for (const QLabel *label : dialog.findChildren<QLabel *>())
            if (label->isVisible())
                captions.push_back(label->text().toStdString());
        EXPECT_EQ(captions, (std::vector<std::string>{"Current", "New", "Confirm"}));
        TPasswordBoxes boxes(dialog);
        EXPECT_TRUE(boxes.Ok.isDefault());
        // An empty current password and a confirmation that does not match: OK would have to
        // object to these, while Cancel closes without a check, so no message is expected.
        boxes.Type("", "typed", "");
        boxes.Cancel.click();
    });
    std::string typed;
    EXPECT_FALSE(TPassword::GetPassword(*user, typed));
    // The text of the new box comes back even on Cancel, so a caller must go by the return value
    // and not by whether the string was filled.
    EXPECT_EQ(typed, "typed");
    EXPECT_TRUE(Dialogs->Messages().empty());
}

TEST_F(PasswordDialog, AnotherUsersRecordIsRefusedToAUserLevelLoginAndTheDialogStaysOpen)
{
    // Guest's record as the User-level login would hold it.
    auto guest = TCvUser::Create();
    guest->SetUserID(World().Guest().UserID);
    guest->SetUserName(World().Guest().Name);
    guest->SetUserPasswordID(World().Guest().PasswordID);
    guest->EndUpdate();
    bool stayedOpen = false;
    OnNextModal([&](QWidget &dialog) {
        TPasswordBoxes boxes(dialog);
        // Guest's real password and a matching pair are typed, so nothing but the missing right
        // can cause the refusal.
        boxes.Type(World().Guest().Password.c_str(), "x", "x");
        boxes.Ok.click();
        // Noted before Cancel closes the dialog, since its visibility says nothing afterwards.
        stayedOpen = dialog.isVisible();
        // Unlike a wrong password, a refused call leaves the current box filled.
        EXPECT_EQ(boxes.Current.text().toStdString(), World().Guest().Password);
        boxes.Cancel.click();
    });
    std::string typed;
    EXPECT_FALSE(TPassword::GetPassword(*guest, typed));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(Dialogs->Messages(), std::vector<std::string>{"Access denied: RPC_GETPASSWORD"});
}

TEST_F(PasswordDialog, AnAdministratorChecksAnotherUsersCurrentPassword)
{
    // Replaces the suite's shared login for this test; Guest's record is then read as the
    // administrator.
    ConnectMainRPCClient(CallSideOptions(World(), World().Admin()));
    const std::unique_ptr<TCvUser> guest = StoredUser(World().Guest());
    OnNextModal([&](QWidget &dialog) {
        TPasswordBoxes boxes(dialog);
        boxes.Type(World().Guest().Password.c_str(), "G-new", "G-new");
        boxes.Ok.click();
        if (dialog.isVisible())
            boxes.Cancel.click();
    });
    std::string typed;
    const bool confirmed = TPassword::GetPassword(*guest, typed);
    // The User login is brought back before the results are checked. The new password is never
    // stored, so Guest's account stays as it was.
    ConnectMainRPCClient(CallSideOptions(World(), World().User()));
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(typed, "G-new");
    EXPECT_TRUE(Dialogs->Messages().empty());
}
