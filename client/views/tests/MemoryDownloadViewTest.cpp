// The memory download view against the downloads world's server: its job
// manager and download workers reading the simulated R3300, whose answers
// are slowed so that one charge job stays active while the next waits.

#include "client/views/tests/DownloadsWorld.h"

#include "client/foundation/uCvR3300Combobox.h"
#include "client/shell/uMainNavigator.h"
#include "client/shell/uNavigationPanel.h"
#include "client/testkit/MainWindowClient.h"
#include "client/views/uMemorySelectDialog.h"
#include "model/users/uCvUser.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "qtplatform/tests/WindowShot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace model;

using MemoryDownloadView = DownloadsWorld;
using Column = TMemoryDownloadColumn;

namespace {

bool Shown(TSecureAction &action)
{
    action.DoUpdate();
    return action.isVisible();
}
bool Enabled(TSecureAction &action)
{
    action.DoUpdate();
    return action.isEnabled();
}

std::set<int> Keys(const TCvMemoryDownloadQueueItems &items)
{
    std::set<int> keys;
    for (const TCvMemoryDownloadQueueItem *item : items.Records())
        keys.insert(item->GetCvMemoryDownloadQueueItemID());
    return keys;
}

} // namespace

// "Select System", answered in the memory select dialog with North, all
// strings, charge memories and the delete option: the server queues one
// charge job per string, listed with their texts at the next polls, the
// first active, and the count of rows announced.
TEST_F(MemoryDownloadView, SelectSystemQueuesTheForcedDownloadsListedAtTheNextPoll)
{
    FreshChargeMemories();
    SlowMemory();
    bool answered = false;
    OnNextModal([&](QWidget &modal) {
        auto &dialog = dynamic_cast<TMemorySelectDialog &>(modal);
        dialog.cbSites->setCurrentIndex(dialog.cbSites->findData(Seed().North));
        dialog.cbStrings->setCurrentIndex(dialog.cbStrings->findData(downloads::AllStrings));
        for (QCheckBox *box : {dialog.cbLimits, dialog.cbDischarge, dialog.cbLongTerm, dialog.cbOhmic})
            box->setChecked(false);
        dialog.cbDeleteMemories->setChecked(true);
        answered = true;
        dialog.bnOk->click();
    });
    View->actForceSite->trigger();
    ASSERT_TRUE(answered);
    EXPECT_EQ(View->Updated().Value, 0.0) << "the next poll fetches the whole queue";

    ASSERT_TRUE(RunUntil([&] { return Rows().size() == 2 && Cell(View->Items().GetItem(0)->GetPrimaryKey(),
                                                                   Column::State) == "Active"; },
                         std::chrono::seconds(60)))
        << testing::PrintToString(Rows());
    const auto jobs = ServerQueue();
    ASSERT_EQ(jobs.size(), 2U);
    EXPECT_EQ(Keys(View->Items()), (std::set<int>{jobs.begin()->first, std::next(jobs.begin())->first}));
    const auto first = jobs.begin()->second.get();
    const auto second = std::next(jobs.begin())->second.get();
    EXPECT_EQ(first->GetPriority(), downloads::DeleteFlag) << "normal, deleted after the download";
    const std::vector<std::string> active{"Normal", "North", "String 1", "-", "Active", "Charge"};
    const std::vector<std::string> waiting{"Normal", "North", "String 2, Rack B", "-", "Idle", "Charge", "0%"};
    for (int column = 0; column < 6; ++column)
        EXPECT_EQ(Cell(first->GetCvMemoryDownloadQueueItemID(), static_cast<Column>(column)), active[column]);
    for (int column = 0; column < 7; ++column)
        EXPECT_EQ(Cell(second->GetCvMemoryDownloadQueueItemID(), static_cast<Column>(column)), waiting[column]);
    ASSERT_FALSE(CountsSent.empty());
    EXPECT_EQ(CountsSent.back(), 2);

    RunUntil([&] { return Cell(first->GetCvMemoryDownloadQueueItemID(), Column::Progress) != "0%"; });
    View->Tree().clearSelection();
    SaveWindowShot(*View, "MemoryDownloadViewActive");
}

// The waiting job raised to High: the view sends its priority with the
// delete flag kept, the server's job manager stores priority 1 without the
// flag, and the row shows "High" after the poll; the buttons follow the
// focused job's priority and state.
TEST_F(MemoryDownloadView, TheWaitingJobRaisedToHighShowsHighAndTheButtonsFollowTheFocusedJob)
{
    const auto [activeKey, waitingKey] = ActiveAndWaitingCharges(true);
    ASSERT_TRUE(RunUntil([&] { return Cell(waitingKey, Column::State) == "Idle" &&
                                      Cell(activeKey, Column::State) == "Active"; }));

    Select(waitingKey);
    EXPECT_TRUE(Shown(*View->actHighPriority));
    EXPECT_FALSE(Shown(*View->actStdPriority));
    EXPECT_TRUE(Enabled(*View->actHighPriority));
    EXPECT_TRUE(Enabled(*View->actDelete)) << "a waiting job may be deleted";
    Select(activeKey);
    EXPECT_FALSE(Enabled(*View->actDelete)) << "an active one not";
    EXPECT_TRUE(Shown(*View->actHighPriority));

    Select(waitingKey);
    View->actHighPriority->trigger();
    ASSERT_TRUE(RunUntil([&] { return Cell(waitingKey, Column::Priority) == "High"; }));
    EXPECT_EQ(ServerQueue().at(waitingKey)->GetPriority(), 1) << "priority 1, the delete flag cleared";
    EXPECT_EQ(ServerQueue().at(activeKey)->GetPriority(), downloads::DeleteFlag) << "the other job left alone";
    EXPECT_FALSE(Shown(*View->actHighPriority));
    EXPECT_TRUE(Shown(*View->actStdPriority));

    // And back to Normal.
    View->actStdPriority->trigger();
    ASSERT_TRUE(RunUntil([&] { return Cell(waitingKey, Column::Priority) == "Normal"; }));
    EXPECT_EQ(ServerQueue().at(waitingKey)->GetPriority(), 0);
    EXPECT_TRUE(Shown(*View->actHighPriority));
    EXPECT_FALSE(Shown(*View->actStdPriority));
}

// A job that ends is handed back complete: the poll that receives it in
// state Bin removes its row in the same tick, so no row ever shows "Bin".
TEST_F(MemoryDownloadView, AFinishedJobLeavesTheGridInTheTickThatReceivesItAsBin)
{
    const auto [activeKey, waitingKey] = ActiveAndWaitingCharges();
    ASSERT_TRUE(RunUntil([&] { return View->Items().Count() == 2; }));
    AnswerAtOnce();
    bool binHeld = false;
    const bool gone = RunUntil(
        [&] {
            for (const TCvMemoryDownloadQueueItem *item : View->Items().Records())
                binHeld = binHeld || item->GetDownloadState() == 2;
            return View->Items().IsEmpty() && View->Tree().RootNodeCount() == 0;
        },
        std::chrono::seconds(90));
    EXPECT_TRUE(gone) << testing::PrintToString(Rows());
    EXPECT_FALSE(binHeld) << "a job held in state Bin";
    ASSERT_FALSE(CountsSent.empty());
    EXPECT_EQ(CountsSent.back(), 0);
    const auto jobs = ServerQueue();
    for (const int key : {activeKey, waitingKey})
        if (jobs.contains(key))
            EXPECT_EQ(jobs.at(key)->GetDownloadState(), 2) << "complete on the server, purged later";
}

// Hidden, the view stops polling and forgets its last poll's time; shown
// again, it cleans its list, and the first tick fetches the whole queue.
TEST_F(MemoryDownloadView, HidingAndShowingRefetchesTheWholeQueue)
{
    const auto [activeKey, waitingKey] = ActiveAndWaitingCharges();
    ASSERT_TRUE(RunUntil([&] { return View->Items().Count() == 2; }));
    ASSERT_GT(View->Updated().Value, 0.0);
    View->hide();
    EXPECT_FALSE(View->PollTimer().Enabled());
    EXPECT_EQ(View->Updated().Value, 0.0);

    // While hidden the waiting job is deleted.
    TCvMemoryDownloadQueueItems deleted;
    auto copy = TCvMemoryDownloadQueueItem::Create();
    copy->Assign(*ServerQueue().at(waitingKey));
    copy->EndUpdate();
    deleted.InsertItem(std::move(copy));
    ServerCalls().DeleteDownloadQueueItems(deleted);
    ASSERT_TRUE(WaitForServerQueue([&](const auto &jobs) { return !jobs.contains(waitingKey); },
                                   std::chrono::seconds(60)));
    EXPECT_EQ(View->Items().Count(), 2) << "nothing polled while hidden";

    View->show();
    EXPECT_TRUE(View->PollTimer().Enabled());
    EXPECT_EQ(Keys(View->Items()), std::set<int>{activeKey}) << "the clean-up on showing";
    ASSERT_TRUE(NextPoll());
    EXPECT_EQ(Keys(View->Items()), std::set<int>{activeKey});
    EXPECT_EQ(Rows().size(), 1U);
    EXPECT_EQ(CountsSent.back(), 1);
}

// "Delete All (Idle)" sends every job the view holds, the active one too;
// the server's job manager removes only the waiting one. A new database
// gives no level a setting of its code: the action is the view's to offer.
TEST_F(MemoryDownloadView, DeleteAllSendsEveryJobAndTheServerRemovesOnlyTheWaitingOnes)
{
    const auto [activeKey, waitingKey] = ActiveAndWaitingCharges();
    ASSERT_TRUE(RunUntil([&] { return View->Items().Count() == 2; }));
    EXPECT_FALSE(Client->Rights().GetState(ACTION_MEMORY_DOWNLOAD_DELETEALL).has_value());
    ASSERT_TRUE(Enabled(*View->actDeleteAll));
    View->actDeleteAll->trigger();
    ASSERT_TRUE(RunUntil([&] { return View->Items().Count() == 1; }));
    EXPECT_EQ(Keys(View->Items()), std::set<int>{activeKey});
    const auto jobs = ServerQueue();
    ASSERT_TRUE(jobs.contains(activeKey));
    EXPECT_EQ(jobs.at(activeKey)->GetDownloadState(), 1) << "the active job goes on";
    if (jobs.contains(waitingKey))
        EXPECT_EQ(jobs.at(waitingKey)->GetDownloadState(), 2);
    EXPECT_EQ(Cell(activeKey, Column::State), "Active");
}

// A level denied 1001-1004 by an administrator through the server: the
// actions are disabled; the forced check made anyway is refused by the
// server and queues nothing; refused priority changes and deletions, which
// have no reply, change nothing, and the next call is answered.
TEST_F(MemoryDownloadView, ALevelDeniedTheDownloadActionsSeesThemDisabledAndTheServerRefusesThem)
{
    const auto [activeKey, waitingKey] = ActiveAndWaitingCharges(true);
    const std::unique_ptr<TCvUser> guest = TCvUser::Create();
    ServerCalls().GetUser(World().Guest().UserID, *guest);
    const int level = guest->GetAccessLevel();
    // A new database holds no setting of "Delete All" (1004): one is made.
    const std::vector<int> codes{ACTION_MEMORY_DOWNLOAD_FORCE, ACTION_MEMORY_DOWNLOAD_DELETE,
                                 ACTION_MEMORY_DOWNLOAD_PRIORITY, ACTION_MEMORY_DOWNLOAD_DELETEALL};
    std::vector<std::string> before;
    for (const int code : codes) {
        before.push_back(LevelSetting(level, code));
        SetLevelSetting(level, code, EncodeVeltoActionSettings(false, true));
    }
    View.reset();
    LogInAs(World().Guest());
    NewView();
    ASSERT_TRUE(RunUntil([&] { return View->Items().Count() == 2; }));
    Select(waitingKey);
    for (TSecureAction *action : {View->actForceSite, View->actHighPriority, View->actDeleteAll, View->actDelete})
        EXPECT_FALSE(Enabled(*action)) << action->text().toStdString();

    TIntegerList types;
    types.Add(downloads::LongTermType);
    try {
        ServerCalls().ForceSiteMemoryCheck(Seed().North, 1, types, false);
        ADD_FAILURE() << "the forced check was taken";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "Access denied: RPC_FORCESITEMEMORYCHECK");
    }
    TCvMemoryDownloadQueueItems changes;
    const std::vector<const TCvMemoryDownloadQueueItem *> held{
        static_cast<const TCvMemoryDownloadQueueItem *>(View->Items().GetItemByPrimaryKey(waitingKey))};
    CollectPriorityCopies(held, 1, changes);
    ServerCalls().UpdateDownloadQueueItems(changes);
    ServerCalls().DeleteDownloadQueueItems(changes);
    TIntegerList keys;
    ServerCalls().GetMemoryDownloadKeys(keys);
    EXPECT_EQ(keys.Count(), 2) << "the next call answered";
    // Time for the manager to have taken anything it was given.
    Client->RunUntil([] { return false; }, std::chrono::seconds(2));
    const auto jobs = ServerQueue();
    ASSERT_EQ(jobs.size(), 2U);
    EXPECT_EQ(jobs.at(waitingKey)->GetPriority(), downloads::DeleteFlag);
    EXPECT_EQ(jobs.at(waitingKey)->GetDownloadState(), 0);
    EXPECT_TRUE(ServerJobsOfType(downloads::LongTermType).empty());

    View.reset();
    LogInAs(World().Admin());
    // A setting made here stays, granting what its absence granted.
    for (std::size_t i = 0; i < codes.size(); ++i)
        SetLevelSetting(level, codes[i], before[i].empty() ? EncodeVeltoActionSettings(true, true) : before[i]);
}

// The count of rows reaches the main window's Downloads button.
TEST_F(MemoryDownloadView, TheCountOfRowsIsShownOnTheMainWindowsBadge)
{
    ActiveAndWaitingCharges();
    View.reset();
    Client.reset();
    {
        const TClientInstallation installation(World(), {});
        TMainWindowClient client;
        TMainForm &window = client.Window();
        ASSERT_TRUE(client.RunUntil([&] { return window.LoggedOn(); }));
        window.Command("anMemoryDownloadView").trigger();
        auto *view = dynamic_cast<TMemoryDownloadView *>(window.View(TViewSlot::FMemoryDownloadView));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(window.ActiveForm(), view);
        TNavigationButton &button = window.Navigator().NavBtnDownloads();
        ASSERT_TRUE(client.RunUntil([&] {
            return view->Items().Count() == 2 && button.MyCounterImage().isVisible() && button.Count() == 2;
        }));
        ASSERT_FALSE(CountsSent.empty());
        EXPECT_EQ(CountsSent.back(), 2);
        SaveWindowShot(window, "MemoryDownloadMainWindow");
    }
    LogInAs(World().Admin());
}
