/*
 * Tests the alarm notification view through its actions and list lines, and checks the outcome
 * against the flags the server holds. SetUp takes a snapshot of those flags, the tests compare
 * with it, and TearDown writes back whatever differs. Lines are found by the event type key in
 * their user data, so the tests depend on neither captions nor row numbers. Enabled states are
 * read after UpdateSecureActions has run on the view.
 */
#include "client/settings/uAlarmConfigView.h"

#include "client/foundation/uSecureAction.h"
#include "client/settings/tests/SettingsWorld.h"
#include "model/events/uCvEventType.h"
#include "qtplatform/tests/WindowShot.h"

#include <QGroupBox>
#include <QListWidget>

#include <map>
#include <string>
#include <vector>

using namespace model;

namespace {

// The Alarm Notification view against the settings world. Each test puts
// back the notification flags it changed.
class AlarmConfigView : public SettingsWorld {
protected:
    void SetUp() override
    {
        SettingsWorld::SetUp();
        FStoredFlags = StoredFlags();
    }
    void TearDown() override
    {
        // A test may end logged in as a user whom the server refuses, so the flags are put back as
        // the administrator.
        LogInAs(Admin());
        // The loop runs over a fresh copy of the flags, so writing to the server does not disturb
        // it. Only changed flags are sent, and at() throws for a type that was not there at SetUp.
        for (const auto &[key, notify] : StoredFlags())
            if (FStoredFlags.at(key) != notify)
                ServerCalls().SetEventTypeNotify(key, FStoredFlags.at(key));
        // Comes last, because the calls above still need the world's server connection.
        SettingsWorld::TearDown();
    }

    // Every event type's Notify as the server keeps it, by key.
    static std::map<int, bool> StoredFlags()
    {
        TCvEventTypes types;
        ServerCalls().GetEventTypes(types);
        std::map<int, bool> flags;
        for (const TCvEventType *type : types.Records())
            flags[type->GetCvEventTypeID()] = type->GetNotify();
        return flags;
    }
    // The view, shown as the main window shows it.
    std::unique_ptr<TAlarmConfigView> ShownView()
    {
        // The caller owns the view, so it is destroyed at the end of the test body, before
        // TearDown touches the flags.
        auto view = std::make_unique<TAlarmConfigView>();
        view->show();
        UpdateSecureActions(*view);
        return view;
    }
    // Throws when no line has the key, which fails the test with that key named instead of handing
    // back a null line.
    static QListWidgetItem &Line(TAlarmConfigView &view, int key)
    {
        for (int row = 0; row < view.clbNotifications->count(); ++row)
            if (view.clbNotifications->item(row)->data(Qt::UserRole).toInt() == key)
                return *view.clbNotifications->item(row);
        throw std::runtime_error("no line for " + std::to_string(key));
    }
    static std::vector<int> LineKeys(const TAlarmConfigView &view)
    {
        std::vector<int> keys;
        for (int row = 0; row < view.clbNotifications->count(); ++row)
            keys.push_back(view.clbNotifications->item(row)->data(Qt::UserRole).toInt());
        return keys;
    }
    // Sets the state on the item itself, so it works even while the list is disabled, where a
    // click would not. Two calls bring the line back to where it was.
    static void Toggle(QListWidgetItem &line)
    {
        line.setCheckState(line.checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }

    // The server's flags as they were before the test, by event type key.
    std::map<int, bool> FStoredFlags;
};

TEST_F(AlarmConfigView, ListsTheServersTypesInItsOrderWithoutTheNotificationFailures)
{
    TCvEventTypes types;
    ServerCalls().GetEventTypes(types);
    std::vector<int> offered;
    for (const TCvEventType *type : types.Records())
        if (type->GetCvEventTypeID() != 1002 && type->GetCvEventTypeID() != 1003 && type->GetCvEventTypeID() != 1010)
            offered.push_back(type->GetCvEventTypeID());
    // With nothing offered, an empty view would pass the comparison and the loop below would check
    // nothing.
    ASSERT_FALSE(offered.empty());

    const auto view = ShownView();
    EXPECT_EQ(view->windowTitle().toStdString(), "Alarm Type Configuration");
    EXPECT_EQ(view->gbNotifications->title().toStdString(), "Enable email notification for these alarm types");
    // Comparing whole vectors checks the order and also that the three excluded keys have no line.
    EXPECT_EQ(LineKeys(*view), offered);
    for (const int key : offered) {
        const auto *type = static_cast<const TCvEventType *>(types.GetItemByPrimaryKey(key));
        EXPECT_EQ(Line(*view, key).text().toStdString(), type->GetDescription());
        EXPECT_EQ(Line(*view, key).checkState() == Qt::Checked, type->GetNotify()) << key;
    }
    // Browsing: only Edit.
    EXPECT_TRUE(view->actEdit->isEnabled());
    EXPECT_FALSE(view->actCancel->isEnabled());
    EXPECT_FALSE(view->actSave->isEnabled());
    EXPECT_FALSE(view->clbNotifications->isEnabled());
}

TEST_F(AlarmConfigView, SavedTicksAreReadBackFromTheServerAndCancelDropsChanges)
{
    auto view = ShownView();
    const std::vector<int> keys = LineKeys(*view);
    ASSERT_GE(keys.size(), 3u);
    // Three separate lines, so that the effect of a save, of a cancel and of a double toggle can
    // be told apart.
    const int saved = keys[0], cancelled = keys[1], back = keys[2];

    // Cancel drops what was ticked.
    view->actEdit->trigger();
    Toggle(Line(*view, cancelled));
    view->actCancel->trigger();
    EXPECT_EQ(Line(*view, cancelled).checkState() == Qt::Checked, FStoredFlags.at(cancelled));
    EXPECT_FALSE(view->Editing());

    view->actEdit->trigger();
    ASSERT_TRUE(view->Editing());
    // Brings the actions' enabled states up to date with the edit mode just entered, before they
    // are checked.
    UpdateSecureActions(*view);
    EXPECT_FALSE(view->actEdit->isEnabled());
    EXPECT_TRUE(view->actSave->isEnabled());
    EXPECT_TRUE(view->clbNotifications->isEnabled());
    Toggle(Line(*view, saved));
    // Ticked and unticked again, this line ends as it began and its flag must stay the same.
    Toggle(Line(*view, back));
    Toggle(Line(*view, back));
    view->actSave->trigger();
    EXPECT_FALSE(view->Editing());
    EXPECT_TRUE(Dialogs->Messages().empty());

    // Only the saved line's flag is flipped. Comparing the whole map then shows that neither the
    // cancelled line nor any other type was changed on the server.
    std::map<int, bool> expected = FStoredFlags;
    expected[saved] = !expected[saved];
    EXPECT_EQ(StoredFlags(), expected);

    // A new showing reads the server again.
    view = ShownView();
    EXPECT_EQ(Line(*view, saved).checkState() == Qt::Checked, expected[saved]);
    EXPECT_EQ(Line(*view, back).checkState() == Qt::Checked, expected[back]);
}

TEST_F(AlarmConfigView, WithoutTheRightEditIsOffAndTheServerRefusesAForcedChange)
{
    LogInAs(User());
    const auto view = ShownView();
    EXPECT_FALSE(view->actEdit->isEnabled());
    EXPECT_FALSE(view->clbNotifications->isEnabled());
    const int key = LineKeys(*view).at(0);

    // Unchanged lines and a line ticked and unticked send nothing, so
    // nothing meets the server's refusal.
    EXPECT_NO_THROW(view->SaveNotifications());
    Toggle(Line(*view, key));
    Toggle(Line(*view, key));
    EXPECT_NO_THROW(view->SaveNotifications());

    // The third toggle leaves one real difference from the record, so this time the save has
    // something to send.
    Toggle(Line(*view, key));
    try {
        view->SaveNotifications();
        // Reached only if the save did not throw. It records a failure without throwing, so the
        // checks after the handler still run.
        ADD_FAILURE() << "the change was accepted";
    } catch (const std::exception &e) {
        EXPECT_EQ(std::string(e.what()), "Access denied: RPC_SETEVENTTYPENOTIFY");
    }
    const auto *type = static_cast<const TCvEventType *>(view->EventTypes().GetItemByPrimaryKey(key));
    // The line is still ticked differently, but the view's record must keep the old flag, or a
    // later save would see no difference to send.
    EXPECT_EQ(type->GetNotify(), FStoredFlags.at(key)) << "the record keeps the refused tick out";
    EXPECT_EQ(StoredFlags(), FStoredFlags);
}

TEST_F(AlarmConfigView, Screenshot)
{
    const auto view = ShownView();
    // A fixed size keeps the picture the same from run to run; the test itself checks nothing
    // about the view's content.
    view->resize(900, 600);
    SaveWindowShot(*view, "alarm-notification-view");
}

} // namespace
