/*
 * Drives the access level view in-process against the settings world's server and checks both what
 * the view shows and what the server has stored. A test opens the view, selects a level by name,
 * starts an edit through the level panel and then reads rows of the permission tree. Saving a
 * level is asynchronous: the view reports Waiting until the server's announcement or a time-out,
 * so tests run the client until that ends before they judge the result. Stored texts are read
 * through ServerCalls, not from the view's lists, so a check there doesn't depend on what the view
 * believes. The fixture records permissions and levels before each test and puts them back
 * afterwards.
 */
#include "client/settings/uSecurityConfigView.h"

#include "client/foundation/uItemsPanel.h"
#include "client/foundation/uItemVCL.h"
#include "client/foundation/uSecureAction.h"
#include "client/foundation/uVeltoClientTimer.h"
#include "client/settings/tests/SettingsWorld.h"
#include "client/settings/uClientAccessLevelList.h"
#include "client/settings/uClientAllVeltoActionSettingsList.h"
#include "client/settings/uClientVeltoActionList.h"
#include "model/users/uAccessLevel.h"
#include "model/users/uVeltoActionSetting.h"
#include "qtplatform/tests/WindowShot.h"

#include <QComboBox>
#include <QImage>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace model;

namespace {

// The view against the settings world. TearDown gives the seeded levels'
// permissions back their stored texts and deletes levels a test added.
class SecurityConfigView : public SettingsWorld {
protected:
    void SetUp() override
    {
        // The world must be up first, since both snapshots are read from its server.
        SettingsWorld::SetUp();
        FSettingsBefore = SettingsOnServer();
        FLevelsBefore = LevelKeys();
    }
    void TearDown() override
    {
        // The view goes before the client it was opened under: LogInAs and the world's TearDown
        // both destroy that client.
        View.reset();
        // The restore runs as the administrator. The tests order matters: a missing client or an
        // empty login is caught before the user's ID is read.
        if (!Client || !Client->Users().GetCurrentUser() ||
            Client->Users().GetCurrentUser()->GetUserID() != Admin().UserID)
            LogInAs(Admin());
        for (const int key : LevelKeys())
            if (!FLevelsBefore.contains(key))
                ServerCalls().DeleteAccessLevel(key);
        TVeltoActionSettings now;
        ServerCalls().GetVeltoActionSettings(now);
        for (TVeltoActionSetting *setting : now.Records()) {
            // A setting whose key is not in the snapshot, such as one of a level the test added,
            // is left alone, and an unchanged text costs no call.
            const auto before = FSettingsBefore.find(setting->GetVeltoActionSettingID());
            if (before != FSettingsBefore.end() && before->second != setting->GetSettings()) {
                {
                    // The inner block closes the update bracket before the record is sent.
                    TItemUpdate bracket(*setting);
                    setting->SetSettings(before->second);
                }
                ServerCalls().SetVeltoActionSetting(*setting);
            }
        }
        SettingsWorld::TearDown();
    }

    // Maps each setting's key to its stored text. Comparing two such maps catches an altered text
    // as well as an added or removed setting.
    static std::map<int, std::string> SettingsOnServer()
    {
        TVeltoActionSettings settings;
        ServerCalls().GetVeltoActionSettings(settings);
        std::map<int, std::string> texts;
        for (const TVeltoActionSetting *setting : settings.Records())
            texts[setting->GetVeltoActionSettingID()] = setting->GetSettings();
        return texts;
    }
    static std::set<int> LevelKeys()
    {
        TAccessLevels levels;
        ServerCalls().GetAccessLevels(levels);
        std::set<int> keys;
        for (const TAccessLevel *level : levels.Records())
            keys.insert(level->GetAccessLevelID());
        return keys;
    }

    // Creates the view without showing it; the secure actions are updated by hand so that its
    // buttons reflect the current login.
    void Open()
    {
        View = std::make_unique<TSecurityConfigView>();
        View->resize(900, 600);
        UpdateSecureActions(*View);
    }
    // The result points into the open view's own list and is null when no level has that name, so
    // don't keep it past a reset of View.
    TAccessLevel *Level(const std::string &name) const
    {
        for (TAccessLevel *level : View->AccessLevels().Levels().Records())
            if (level->GetName() == name)
                return level;
        return nullptr;
    }
    void Select(const std::string &name)
    {
        TAccessLevel *level = Level(name);
        // A failed ASSERT leaves this helper, not the calling test, which then goes on with the
        // selection unchanged.
        ASSERT_NE(level, nullptr) << name;
        View->LevelPanel().SetCurrentItem(level);
    }
    void Filter(const std::string &entry)
    {
        QComboBox &box = View->ScreenFilter();
        const int index = box.findText(QString::fromStdString(entry));
        ASSERT_GE(index, 0) << entry;
        box.setCurrentIndex(index);
        // Qt emits activated for a user's choice but not for setCurrentIndex, so the helper emits
        // it to act as the operator would.
        emit box.activated(index);
    }
    std::vector<QTreeWidgetItem *> Rows() const
    {
        // Top-level items are enough for the tests, which treat the tree as a flat list. Fetch the
        // rows again after changing the filter or the level instead of keeping old pointers.
        std::vector<QTreeWidgetItem *> rows;
        for (int index = 0; index < View->PermissionTree().topLevelItemCount(); ++index)
            rows.push_back(View->PermissionTree().topLevelItem(index));
        return rows;
    }
    // Column 0 holds the action and column 1 its screen. A set folds equal captions together, so a
    // duplicated row shows up in the row count, not here.
    std::set<std::string> Captions(int column) const
    {
        std::set<std::string> captions;
        for (const QTreeWidgetItem *row : Rows())
            captions.insert(row->text(column).toStdString());
        return captions;
    }
    // Matches a whole message exactly, among those the scripted dialogs hold at the time of the
    // call.
    bool Shown(const std::string &text) const
    {
        for (const std::string &message : Dialogs->Messages())
            if (message == text)
                return true;
        return false;
    }

    std::unique_ptr<TSecurityConfigView> View;
    std::map<int, std::string> FSettingsBefore;

private:
    std::set<int> FLevelsBefore;
};

TEST_F(SecurityConfigView, FiltersShowTheirScreensAndNeverImportOrExport)
{
    Open();
    Select("Admin");
    View->LevelPanel().EditCurrentItem();
    const std::set<std::string> siteConfig = {"Edit Site Configurations", "Enable and Disable Sites",
                                              "Disable All Sites At Once", "Alter Site Name",
                                              "View Site Log Entries",     "Add Site Log Entries",
                                              "Delete Site Log Entries",   "Sync Monitor Time To PC Time",
                                              "Set Time On Monitor",       "Update Velto"};
    // A filter entry and its screen can have different names: "Systems" must give 10 rows, ten
    // distinct actions and the single screen "Site Config". An empty set skips its check, so "Show
    // All" is judged by its count and by the absence of Import and Export.
    const struct {
        const char *Entry;
        std::set<std::string> Actions;  // empty: not checked one by one
        std::set<std::string> Screens;
        std::size_t Rows;
    } cases[] = {
        {"Battery Types", {"Edit Battery Types"}, {"Battery Types"}, 1},
        {"Systems", siteConfig, {"Site Config"}, 10},
        {"Alarm Notification", {"Change Alarm Notifications"}, {"Alarm Notification"}, 1},
        // The seed gives ACTION_DASHBOARD_REPORT and
        // ACTION_MEMORY_DOWNLOAD_DELETEALL no permission on its levels.
        {"Dashboard", {"Refresh Dashboard", "Clear Dashboard Alarms", "Compact view"}, {"Dashboard"}, 3},
        // The seeded level's 52 permissions less the three of Import and the
        // six of Export.
        {"Show All", {}, {}, 43},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Entry);
        Filter(c.Entry);
        EXPECT_EQ(Rows().size(), c.Rows);
        if (!c.Actions.empty())
            EXPECT_EQ(Captions(0), c.Actions);
        if (!c.Screens.empty())
            EXPECT_EQ(Captions(1), c.Screens);
        EXPECT_FALSE(Captions(1).contains("Import"));
        EXPECT_FALSE(Captions(1).contains("Export"));
    }
    View->LevelPanel().CancelCurrentItem();
    // With the edit cancelled and no level selected, filling the tree again must leave it empty,
    // whatever filter was chosen last.
    View->LevelPanel().SetCurrentItem(nullptr);
    View->PopulateTree();
    EXPECT_TRUE(Rows().empty());
}

TEST_F(SecurityConfigView, UntickingOneRowSavesExactlyThatPermissionDisabledAndVisible)
{
    Open();
    Select("User");
    View->LevelPanel().EditCurrentItem();
    // Takes the first ticked row, so the test doesn't depend on which permission the seed grants
    // first.
    QTreeWidgetItem *ticked = nullptr;
    for (QTreeWidgetItem *row : Rows())
        if (row->checkState(0) == Qt::Checked) {
            ticked = row;
            break;
        }
    ASSERT_NE(ticked, nullptr);
    EXPECT_TRUE(ticked->flags().testFlag(Qt::ItemIsEnabled));
    // The key is read before the save, to find the same setting in the server's map afterwards.
    const int key = TSecurityConfigView::RowSettingKey(*ticked);
    const std::map<int, std::string> before = SettingsOnServer();
    ticked->setCheckState(0, Qt::Unchecked);
    View->LevelPanel().SaveCurrentItem();
    EXPECT_TRUE(View->Waiting());
    ASSERT_TRUE(Client->RunUntil([&] { return !View->Waiting(); }));
    // Rows can be ticked during an edit only; once the save is complete the same row must be
    // disabled again.
    EXPECT_FALSE(ticked->flags().testFlag(Qt::ItemIsEnabled));

    std::map<int, std::string> after = SettingsOnServer();
    EXPECT_EQ(after[key], "Visible=True,Enabled=False");
    // Putting the one expected change back makes the maps equal only if no other setting moved. If
    // key 12 went from its old text to "Visible=True,Enabled=False", resetting entry 12 must
    // reproduce the whole earlier map.
    after[key] = before.at(key);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(Dialogs->Messages().empty());
}

TEST_F(SecurityConfigView, ChangingTheFilterWhileEditingDiscardsUnsavedTicks)
{
    Open();
    Select("User");
    View->LevelPanel().EditCurrentItem();
    Filter("Systems");
    QTreeWidgetItem *first = Rows().at(0);
    ASSERT_EQ(first->text(0).toStdString(), "Edit Site Configurations");
    ASSERT_EQ(first->checkState(0), Qt::Checked);
    first->setCheckState(0, Qt::Unchecked);
    // Going to another filter and back refills the tree from the stored settings, so the row is
    // fetched anew and must be ticked and count as unchanged.
    Filter("Show All");
    Filter("Systems");
    EXPECT_EQ(Rows().at(0)->checkState(0), Qt::Checked);
    EXPECT_FALSE(View->RowChanged(*Rows().at(0)));
    View->LevelPanel().SaveCurrentItem();
    ASSERT_TRUE(Client->RunUntil([&] { return !View->Waiting(); }));
    // The edit is still active and is saved, which shows that the dropped tick doesn't reach the
    // server either.
    EXPECT_EQ(SettingsOnServer(), FSettingsBefore);
}

TEST_F(SecurityConfigView, NewLevelGetsItsPermissionsFromTheServersAnnouncement)
{
    Open();
    View->LevelPanel().NewItem();
    EXPECT_TRUE(Rows().empty());
    View->NameEdit().setText("Auditors");
    View->DescriptionEdit().setText("Read only");
    View->LevelPanel().SaveCurrentItem();
    ASSERT_TRUE(Client->RunUntil([&] { return !View->Waiting(); }));
    const TAccessLevel *added = Level("Auditors");
    ASSERT_NE(added, nullptr);
    const int level = added->GetAccessLevelID();
    // The end of Waiting is not taken as proof that the list is full. Each setting of the new
    // level adds 1 to the count, and the level is selected once all 54 have arrived.
    ASSERT_TRUE(Client->RunUntil([&] {
        int count = 0;
        for (const TVeltoActionSetting *setting : View->AllSettings().Settings().Records())
            count += setting->GetAccessLevelID() == level;
        return count == 54;
    }));
    Select("Auditors");
    // Its 54 permissions less the three of Import and the six of Export.
    EXPECT_EQ(Rows().size(), 45u);
    for (const QTreeWidgetItem *row : Rows())
        EXPECT_EQ(row->checkState(0), Qt::Unchecked) << row->text(0).toStdString();
    EXPECT_FALSE(Shown("Unable to create permissions at this time"));
}

TEST_F(SecurityConfigView, NoAnnouncementWithinTenSecondsIsReported)
{
    Open();
    Select("Guest");
    View->LevelPanel().EditCurrentItem();
    // Held before the save, so that no announcement can end the wait early.
    Client->HoldNotifications(true);
    View->LevelPanel().SaveCurrentItem();
    ASSERT_TRUE(View->Waiting());
    // One millisecond short of the interval, the timers must stay quiet. RunUntil then moves the
    // fake clock on over the limit, which ends the wait and brings the message.
    Clock.Advance(std::chrono::milliseconds(TSecurityConfigView::WaitInterval - 1));
    processtimers();
    EXPECT_FALSE(Shown("Unable to create permissions at this time"));
    ASSERT_TRUE(Client->RunUntil([&] { return !View->Waiting(); }));
    EXPECT_TRUE(Shown("Unable to create permissions at this time"));
    Client->HoldNotifications(false);
}

TEST_F(SecurityConfigView, LevelStillAssignedIsNotDeleted)
{
    Open();
    Select("Guest");
    // The key is taken before the deletion attempt, so the server check doesn't rely on the level
    // object surviving it.
    const int guest = Level("Guest")->GetAccessLevelID();
    View->LevelPanel().DeleteCurrentItem();
    EXPECT_TRUE(Shown("Unable to delete\nYou can not delete an Access Level that is still assigned to a user."));
    EXPECT_TRUE(LevelKeys().contains(guest));
    EXPECT_NE(Level("Guest"), nullptr);
}

TEST_F(SecurityConfigView, OthersBrowseWithTheButtonsOffAndTheServerRefusesTheirSave)
{
    for (const TDaemonUser *user : {&User(), &Guest()}) {
        SCOPED_TRACE(user->Name);
        LogInAs(*user);
        Open();
        for (const QToolButton *button : View->ToolButtons())
            EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
        Select("Guest");
        EXPECT_EQ(Rows().size(), 43u);
        // The change is made on the record and saved through the list, past the disabled buttons,
        // so it's the server that has to refuse it.
        TAccessLevel &level = *Level("Guest");
        {
            TItemUpdate bracket(level);
            level.SetDescription("changed by " + user->Name);
        }
        try {
            View->AccessLevels().SaveItem(level.GetAccessLevelID());
            ADD_FAILURE() << "saved";
        } catch (const std::exception &error) {
            EXPECT_STREQ(error.what(), "Access denied: RPC_SECURITY_SETACCESSLEVEL");
        }
        View.reset();
    }
    LogInAs(Admin());
    const std::unique_ptr<TAccessLevel> stored = TAccessLevel::Create();
    Open();
    // Reads the level afresh from the server, since the view's copy could carry the refused text.
    ServerCalls().GetAccessLevel(Level("Guest")->GetAccessLevelID(), *stored);
    EXPECT_EQ(stored->GetDescription().find("changed by"), std::string::npos);
}

TEST_F(SecurityConfigView, ALevelSaveTheServerRefusesWaitsForNoAnnouncement)
{
    LogInAs(User());
    Open();
    Select("Guest");
    // Forced through the panel, whose buttons this login does not get.
    View->LevelPanel().EditCurrentItem();
    View->DescriptionEdit().setText("changed by User");
    View->LevelPanel().SaveCurrentItem();
    EXPECT_EQ(Dialogs->Messages(),
              std::vector<std::string>{"Unable to save.\nAccess denied: RPC_SECURITY_SETACCESSLEVEL"});
    // A refused save leaves the edit open, so the operator can correct or cancel it, and starts no
    // wait.
    EXPECT_TRUE(View->LevelPanel().ActiveEdit().Active());
    EXPECT_TRUE(View->ScreenFilter().isEnabled()) << "still editing the level";
    EXPECT_FALSE(View->Waiting());
    // Advancing the full interval would fire a wait timer left running by the refused save, and
    // its message would show here.
    Clock.Advance(std::chrono::milliseconds(TSecurityConfigView::WaitInterval));
    processtimers();
    EXPECT_FALSE(Shown("Unable to create permissions at this time"));
    View->LevelPanel().CancelCurrentItem();
}

TEST_F(SecurityConfigView, Screenshot)
{
    Open();
    Select("User");
    View->LevelPanel().EditCurrentItem();
    Filter("Systems");
    View->show();
    // The condition is false throughout, so this simply runs the client for 200 ms to let the
    // shown window settle before the picture is taken.
    Client->RunUntil([] { return false; }, std::chrono::milliseconds(200));
    UpdateSecureActions(*View);
    SaveWindowShot(*View, "security-view");
    View->LevelPanel().CancelCurrentItem();
}

} // namespace
