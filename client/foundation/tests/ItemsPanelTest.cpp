/*
 * Drives a record panel with a grid over a logged-in client's user cache through adding, editing,
 * saving, deleting and cancelling. A test calls LogIn, which makes the client, then the panel over
 * its cache, then registers the two edit boxes; it then compares the panel's current record and
 * edit state with the cache. Messages land in scripted dialogs, where the tests read them back.
 * Changes by a second client arrive as updates, so a helper runs this client until its cache shows
 * them before a test looks at the panel.
 */
#include "client/foundation/uItemsPanel.h"

#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientUserMgr.h"
#include "client/foundation/uItemVCL.h"
#include "client/foundation/uSecureActionMgr.h"
#include "client/testkit/LoggedInClient.h"
#include "client/testkit/OtherOperator.h"
#include "protocol/uCvServerModule.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "qtplatform/tests/WindowShot.h"
#include "testing/uFakeClock.h"
#include "testing/uScriptedDialogs.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace protocol;

namespace {

class ItemsPanel : public TOtherOperatorCalls {
protected:
    // Member initialisers run before this body, so Dialogs already holds an object here, and it is
    // installed before LogIn makes a client that might show something.
    ItemsPanel() { SetClientDialogs(Dialogs); }
    ~ItemsPanel() override
    {
        // The panel goes first because it was given a pointer to the client's user cache. The
        // scripted dialogs are removed last, so a message raised while either is torn down still
        // meets them.
        Panel.reset();
        Client.reset();
        ClearClientDialogs();
    }

    // Logs in afresh as the user, with a panel over the user cache whose
    // boxes edit the name and the mail address.
    void LogIn(const TDaemonUser &user)
    {
        // A test may log in more than once, so the old panel is dropped before the client whose
        // cache it points to, and both before the new login.
        Panel.reset();
        Client.reset();
        Client = std::make_unique<TLoggedInClient>(World(), user, &Clock);
        Panel = std::make_unique<TGridItemsPanel>();
        Panel->SetManagedItems(&Users());
        // The boxes belong to the fixture and outlive a panel, so a second LogIn registers the
        // same two boxes with the new one.
        NameBox.ItemController().SetFieldName("UserName");
        MailBox.ItemController().SetFieldName("EMail");
        Panel->RegisterItemControl(NameBox);
        Panel->RegisterItemControl(MailBox);
    }
    TClientUserMgr &Users() const { return Client->Users(); }
    // Looks the record up by key at every call, so a caller gets whatever object the cache holds
    // after an update.
    TCvUser *User(const TDaemonUser &user) const { return Users().GetITemByPKey(user.UserID); }
    // Answers 0 when there is no current record, so that keys can be compared without a null
    // check.
    int CurrentKey() const { return Panel->CurrentItem() ? Panel->CurrentItem()->GetPrimaryKey() : 0; }

    // Another operator changes the guest's mail address; runs until this
    // client's cache has it.
    std::string OtherOperatorSavesTheGuest()
    {
        // The whole record is read through the other client first, so the save sends back its
        // other fields as they were and changes the mail address alone.
        auto guest = TCvUser::Create();
        OtherClient().GetUser(World().Guest().UserID, *guest);
        // The counter gives a new address at each call, guest1 and then guest2 before the @. With
        // a repeated one the wait below could end at once on the old value.
        const std::string mail = "guest" + std::to_string(++FSaves) + "@p69.example";
        guest->SetEMail(mail);
        OtherClient().SaveUser(*guest);
        EXPECT_TRUE(Client->RunUntil([&] { return User(World().Guest())->GetEMail() == mail; }));
        return mail;
    }

    const std::shared_ptr<TScriptedDialogs> Dialogs = std::make_shared<TScriptedDialogs>();
    // Declared before Client, which is given its address, so that the clock is destroyed after it.
    TFakeClock Clock{std::chrono::system_clock::now()};
    std::unique_ptr<TLoggedInClient> Client;
    TEditItem NameBox;
    TEditItem MailBox;
    std::unique_ptr<TGridItemsPanel> Panel;

private:
    // Static, because GoogleTest makes a new fixture object for each test and the numbers must go
    // on rising across them.
    static inline int FSaves = 0;
};

TEST_F(ItemsPanel, AddThenCancelDeletesTheNewRecordAndReselectsThePreviousOne)
{
    LogIn(World().Admin());
    struct TCase {
        const char *Name;
        bool WithCurrent;
    };
    for (const TCase &c : {TCase{"a record was current", true}, TCase{"none was current", false}}) {
        SCOPED_TRACE(c.Name);
        const int count = Users().Items().Count();
        Panel->SetCurrentItem(c.WithCurrent ? User(World().Guest()) : nullptr);
        // In the second case this is 0, so the same comparison after the cancel covers both: the
        // guest's key comes back, or no record does.
        const int before = CurrentKey();

        Panel->NewItem();
        ASSERT_TRUE(Panel->NewItemMode());
        EXPECT_TRUE(Panel->ActiveEdit().Active());
        EXPECT_EQ(Users().Items().Count(), count + 1);
        // Kept as a key and not as a pointer, because cancelling removes the record and the lookup
        // afterwards must find nothing under it.
        const int added = CurrentKey();
        EXPECT_NE(added, before);

        Panel->CancelCurrentItem();
        EXPECT_FALSE(Panel->NewItemMode());
        EXPECT_FALSE(Panel->ActiveEdit().Active());
        EXPECT_EQ(Users().Items().Count(), count);
        EXPECT_EQ(Users().GetITemByPKey(added), nullptr);
        EXPECT_EQ(CurrentKey(), before);
        // Checks the setup itself: if the guest had not become current, the comparison of keys
        // would hold without any reselection.
        EXPECT_EQ(before != 0, c.WithCurrent);
    }
}

TEST_F(ItemsPanel, RefusedSaveOfANewRecordStaysEditingAndCancelStillDeletesIt)
{
    LogIn(World().Admin());
    const int count = Users().Items().Count();
    Panel->NewItem();
    const int added = CurrentKey();
    // This name belongs to a stored user, which is what makes the server refuse the save.
    NameBox.setText(QString::fromStdString(World().User().Name));

    Panel->SaveCurrentItem();
    // Stops the test unless there is exactly one message, since the lines below index the first.
    ASSERT_EQ(Dialogs->Messages().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the server's reason may stand anywhere in the text.
    EXPECT_EQ(Dialogs->Messages()[0].rfind("Unable to save.\n", 0), 0u) << Dialogs->Messages()[0];
    EXPECT_NE(Dialogs->Messages()[0].find("User name already exists"), std::string::npos) << Dialogs->Messages()[0];
    EXPECT_EQ(Dialogs->Shown()[0].Type, platform::TMsgDlgType::Warning);
    EXPECT_EQ(Dialogs->Shown()[0].Buttons, platform::TMsgDlgButtons::Ok);
    EXPECT_TRUE(Panel->ActiveEdit().Active());
    EXPECT_TRUE(Panel->NewItemMode());
    EXPECT_EQ(Users().GetITemByPKey(added)->GetUserName(), "") << "the record is restored";

    // The refused save must not have turned the record into an ordinary one: cancelling still
    // removes it, and the count returns to its value before NewItem.
    Panel->CancelCurrentItem();
    EXPECT_EQ(Users().GetITemByPKey(added), nullptr);
    EXPECT_EQ(Users().Items().Count(), count);
    EXPECT_FALSE(Panel->ActiveEdit().Active());
}

TEST_F(ItemsPanel, UpdateNoticeWhileEditingCancelsTheEditAndReloadsTheRecord)
{
    LogIn(World().Admin());
    Panel->SetCurrentItem(User(World().Guest()));
    Panel->EditCurrentItem();
    // Unsaved text that differs from the address about to be stored, so the last check can tell a
    // reloaded box from one left alone.
    MailBox.setText("typed@p69.example");

    // Nothing waits after this call, so the panel must have ended its edit and refilled the box by
    // the time the cache is seen to hold the new address.
    const std::string mail = OtherOperatorSavesTheGuest();
    EXPECT_FALSE(Panel->ActiveEdit().Active());
    EXPECT_EQ(CurrentKey(), World().Guest().UserID);
    EXPECT_EQ(MailBox.text().toStdString(), mail);
}

TEST_F(ItemsPanel, UpdateNoticeWhileANewRecordIsPendingDropsItAndKeepsTheReselectedRecord)
{
    LogIn(World().Admin());
    const int count = Users().Items().Count();
    Panel->SetCurrentItem(User(World().Admin()));
    Panel->NewItem();
    const int added = CurrentKey();
    ASSERT_TRUE(Panel->NewItemMode());

    // The notice concerns the guest, neither the pending record nor the one current before it, so
    // an update of an unrelated record is enough to drop the pending one.
    OtherOperatorSavesTheGuest();
    EXPECT_FALSE(Panel->ActiveEdit().Active());
    EXPECT_FALSE(Panel->NewItemMode());
    EXPECT_EQ(Users().GetITemByPKey(added), nullptr);
    EXPECT_EQ(Users().Items().Count(), count);
    EXPECT_EQ(CurrentKey(), World().Admin().UserID);
    // The grid has a current item of its own, so it is compared as well; otherwise the row and the
    // panel's record could part unnoticed.
    EXPECT_EQ(Panel->Grid().CurrentItem(), User(World().Admin()));
}

TEST_F(ItemsPanel, RefusedDeleteByTheHandlerKeepsTheRecordSilently)
{
    LogIn(World().Admin());
    Panel->SetCurrentItem(User(World().Guest()));
    std::vector<int> asked;
    // The handler refuses by clearing the flag it gets by reference. The list shows that it was
    // asked once, and about the guest.
    Panel->SetOnBeforeDelete([&](TItem *item, bool &allowDelete) {
        asked.push_back(item->GetPrimaryKey());
        allowDelete = false;
    });

    Panel->DeleteCurrentItem();
    EXPECT_EQ(asked, std::vector<int>{World().Guest().UserID});
    EXPECT_EQ(CurrentKey(), World().Guest().UserID);
    EXPECT_TRUE(Dialogs->Shown().empty());
    // Read through the other client, so that the answer does not come from the cache under this
    // panel.
    auto stored = TCvUser::Create();
    EXPECT_NO_THROW(OtherClient().GetUser(World().Guest().UserID, *stored));
    EXPECT_EQ(stored->GetUserID(), World().Guest().UserID);
}

TEST_F(ItemsPanel, OnlyAnotherRecordBecomingCurrentIsReported)
{
    LogIn(World().Admin());
    // Two columns, so that a click can land on another cell of the same row.
    Panel->Grid().ColumnData().Add();
    Panel->Grid().ColumnData().Add();
    std::vector<int> selected;
    Panel->SetOnItemSelect([&](TItem *item) { selected.push_back(item ? item->GetPrimaryKey() : 0); });
    Panel->SetCurrentItem(User(World().Guest()));
    // The rows are taken from the records' places in the cache, which relies on the grid listing
    // them in that order.
    const int guestRow = Users().Items().IndexOf(User(World().Guest()));
    const int otherRow = Users().Items().IndexOf(User(World().Admin()));
    QAbstractItemModel &rows = *Panel->Grid().model();
    EXPECT_EQ(selected, std::vector<int>{World().Guest().UserID});

    // The view asking for the current record hears of it again; another
    // cell of its row clicked, and the server's update of the record, tell
    // nothing.
    selected.clear();
    Panel->SetCurrentItem(User(World().Guest()));
    EXPECT_EQ(selected, std::vector<int>{World().Guest().UserID});
    selected.clear();
    Panel->Grid().setCurrentIndex(rows.index(guestRow, 1));
    OtherOperatorSavesTheGuest();
    EXPECT_EQ(CurrentKey(), World().Guest().UserID);
    EXPECT_EQ(selected, std::vector<int>{});

    // While editing another row is refused: the record stays, nothing is
    // told, and what was typed stays.
    Panel->EditCurrentItem();
    MailBox.setText("typed@p69.example");
    Panel->Grid().setCurrentIndex(rows.index(otherRow, 0));
    // The grid must go back to the guest's row by itself, or the highlighted row and the record in
    // the boxes would differ.
    EXPECT_EQ(Panel->Grid().currentIndex().row(), guestRow);
    EXPECT_EQ(CurrentKey(), World().Guest().UserID);
    EXPECT_TRUE(Panel->ActiveEdit().Active());
    EXPECT_EQ(MailBox.text().toStdString(), "typed@p69.example");
    EXPECT_EQ(selected, std::vector<int>{});

    // The same move succeeds once the edit has ended, which shows that editing blocked it and not
    // the row.
    Panel->CancelCurrentItem();
    Panel->Grid().setCurrentIndex(rows.index(otherRow, 0));
    EXPECT_EQ(Panel->Grid().currentIndex().row(), otherRow) << "browsing, the row moves";
    EXPECT_EQ(selected, std::vector<int>{World().Admin().UserID});
}

TEST_F(ItemsPanel, TheGridsCurrentRowIsTheCurrentRecordFromTheStart)
{
    LogIn(World().Admin());
    // A panel whose controls come after its list, as the views make theirs.
    TGridItemsPanel panel;
    std::vector<int> selected;
    // Set before the list is given, so that the selection SetManagedItems makes is caught too.
    panel.SetOnItemSelect([&](TItem *item) { selected.push_back(item ? item->GetPrimaryKey() : 0); });
    panel.SetManagedItems(&Users());
    TEditItem name;
    name.ItemController().SetFieldName("UserName");
    // The first record is already current here and is reported just once, so registering the box
    // must itself fill it.
    panel.RegisterItemControl(name);
    TItem *first = Users().Items().GetItem(0);
    EXPECT_EQ(panel.Grid().CurrentItem(), first);
    EXPECT_EQ(panel.CurrentItem(), first);
    EXPECT_EQ(selected, std::vector<int>{first->GetPrimaryKey()});
    EXPECT_EQ(name.text().toStdString(), static_cast<TCvUser *>(first)->GetUserName());

    // Without its list the panel has no record.
    panel.SetManagedItems(nullptr);
    EXPECT_EQ(panel.CurrentItem(), nullptr);
    // Calling back on an empty vector is undefined, so the test stops here if nothing was
    // reported. The 0 expected next is how the handler notes a null record.
    ASSERT_FALSE(selected.empty());
    EXPECT_EQ(selected.back(), 0);
}

TEST_F(ItemsPanel, ServerRefusalsAreShownAndTheRecordIsRestored)
{
    // AsAdmin picks the login, Delete the operation, and Text is the heading the message must
    // begin with.
    struct TCase {
        const char *Name;
        bool AsAdmin;
        bool Delete;
        const char *Text;
    };
    for (const TCase &c : {TCase{"a name in use", true, false, "Unable to save.\n"},
                           TCase{"a User-level save", false, false, "Unable to save.\n"},
                           TCase{"a User-level delete", false, true, "Unable to delete\n"}}) {
        SCOPED_TRACE(c.Name);
        LogIn(c.AsAdmin ? World().Admin() : World().User());
        // The scripted dialogs outlive a login, so without this the second case would find two
        // messages where one is expected.
        Dialogs->Clear();
        // Refers to the cached record itself. The last checks read through it, so a refused
        // operation must leave this object in place with its old values.
        TCvUser &user = *User(World().User());
        const std::string name = user.GetUserName();
        const std::string mail = user.GetEMail();
        Panel->SetCurrentItem(&user);
        if (c.Delete) {
            Panel->DeleteCurrentItem();
        } else {
            Panel->EditCurrentItem();
            // As Admin the name becomes the guest's and collides. At User level it stays as it
            // was, so that the refusal comes from the rights and not from a name in use.
            NameBox.setText(QString::fromStdString(c.AsAdmin ? World().Guest().Name : name));
            MailBox.setText("refused@p69.example");
            Panel->SaveCurrentItem();
        }
        // The two flags settle the reason: Admin with a save gives the name in use, User with a
        // delete names RPC_DELETEUSER, and User with a save names RPC_SAVEUSER.
        const std::string reason = c.AsAdmin ? "User name already exists"
                                   : c.Delete ? "Access denied: RPC_DELETEUSER"
                                              : "Access denied: RPC_SAVEUSER";
        ASSERT_EQ(Dialogs->Messages().size(), 1u);
        const std::string shown = Dialogs->Messages()[0];
        EXPECT_EQ(shown.rfind(c.Text, 0), 0u) << shown;
        EXPECT_NE(shown.find(reason), std::string::npos) << shown;
        EXPECT_EQ(Dialogs->Shown()[0].Type, platform::TMsgDlgType::Warning);
        // A refused save keeps the edit open for another try, while a refused delete had not
        // opened one.
        EXPECT_EQ(Panel->ActiveEdit().Active(), !c.Delete);
        EXPECT_EQ(CurrentKey(), World().User().UserID);
        EXPECT_EQ(user.GetUserName(), name);
        EXPECT_EQ(user.GetEMail(), mail);
    }
}

TEST_F(ItemsPanel, ActionsFollowTheStateAndTheRightsTable)
{
    LogIn(World().Admin());
    // This order gives the flags below their places: Add, Edit, Delete, Save, Cancel.
    TSecureAction *actions[] = {&Panel->ActionAdd(), &Panel->ActionEdit(), &Panel->ActionDelete(),
                                &Panel->ActionSave(), &Panel->ActionCancel()};
    // Refreshes the actions before reading them, so that a call reflects the state the panel has
    // at that moment.
    auto enabled = [&] {
        UpdateSecureActions(*Panel);
        std::vector<bool> flags;
        for (TSecureAction *action : actions) {
            // Fails just for an action that is hidden and yet enabled.
            EXPECT_TRUE(action->isVisible() || !action->isEnabled());
            flags.push_back(action->isEnabled());
        }
        return flags;
    };
    EXPECT_EQ(Panel->ActionAdd().text(), "Add");
    EXPECT_EQ(Panel->ActionCancel().text(), "Cancel");

    Panel->SetCurrentItem(nullptr);
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false, false, false, false})) << "no current record";
    Panel->SetCurrentItem(User(World().Guest()));
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, false, false})) << "browsing";
    Panel->EditCurrentItem();
    EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false, true, true})) << "editing";
    Panel->CancelCurrentItem();

    // Codes of their own, so that the table the login loaded has none of them.
    constexpr int addCode = 6901;
    constexpr int deleteCode = 6902;
    Panel->ActionAdd().SetActionID(addCode);
    Panel->ActionDelete().SetActionID(deleteCode);
    // The first flag is visibility and the second enabling, as the checks below show. Add stays
    // visible but disabled; Delete is enabled in the table, yet being hidden it counts as
    // disabled.
    SecureActionMgr().AddSettings(addCode, std::make_unique<TSecureActionSettings>(TSecureActionSettings{true, false}));
    SecureActionMgr().AddSettings(deleteCode,
                                  std::make_unique<TSecureActionSettings>(TSecureActionSettings{false, true}));
    // The guest is current and no edit is open, which gave true for the first three before the
    // table had these codes; now Edit alone remains.
    EXPECT_EQ(enabled(), (std::vector<bool>{false, true, false, false, false})) << "the table takes away";
    EXPECT_TRUE(Panel->ActionAdd().isVisible());
    EXPECT_FALSE(Panel->ActionDelete().isVisible());

    // A panel not yet given its list has nothing to add to.
    TGridItemsPanel bare;
    UpdateSecureActions(bare);
    EXPECT_FALSE(bare.ActionAdd().isEnabled());
    // Called directly, past the disabled action, so NewItem itself must do nothing without a list.
    bare.NewItem();
    EXPECT_FALSE(bare.NewItemMode());
    EXPECT_EQ(bare.CurrentItem(), nullptr);
}

TEST_F(ItemsPanel, ScreenshotOverTheUsers)
{
    LogIn(World().Admin());
    QWidget window;
    window.resize(560, 260);
    auto *row = new QHBoxLayout(&window);
    Panel->setParent(&window);
    Panel->Grid().ColumnData().Add().SetTitle("User name");
    Panel->Grid().ColumnData().Add().SetTitle("Level");
    Panel->Grid().SetUseColumnData(true);
    Panel->Grid().SetOnFillValue(
        [](TCustomItemGrid &, int column, TItem *item, std::string &value, QColor &, QColor &) {
            // The cast holds because the grid lists the user cache.
            const auto &user = static_cast<const TCvUser &>(*item);
            value = column == 0 ? user.GetUserName() : std::to_string(user.GetAccessLevel());
        });
    row->addWidget(Panel.get(), 3);
    auto *detail = new QVBoxLayout;
    detail->addWidget(new QLabel("User name"));
    detail->addWidget(&NameBox);
    detail->addWidget(new QLabel("E-mail"));
    detail->addWidget(&MailBox);
    auto *buttons = new QHBoxLayout;
    for (TSecureAction *action : {&Panel->ActionAdd(), &Panel->ActionEdit(), &Panel->ActionDelete(),
                                  &Panel->ActionSave(), &Panel->ActionCancel()}) {
        auto *button = new QToolButton;
        button->setDefaultAction(action);
        buttons->addWidget(button);
    }
    detail->addLayout(buttons);
    detail->addStretch();
    row->addLayout(detail, 2);
    Panel->SetCurrentItem(User(World().Guest()));
    Panel->EditCurrentItem();
    window.show();
    // The buttons take their state from the actions, so these are refreshed after the edit has
    // begun and before the events that paint the window.
    UpdateSecureActions(*Panel);
    QCoreApplication::processEvents();

    SaveWindowShot(window, "items-panel-editing");
    Panel->CancelCurrentItem();
    // The window's layouts hold the boxes and the panel, which the fixture owns.
    NameBox.setParent(nullptr);
    MailBox.setParent(nullptr);
    Panel->setParent(nullptr);
}

} // namespace
