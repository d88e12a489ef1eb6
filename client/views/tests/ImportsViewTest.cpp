// The imports view against the imports world's server: the queue as the
// client's import manager holds the seeded jobs, the history as the server
// lists the seeded histories, its passes on the soft timer, and the Delete
// key's deletes, granted and refused.

#include "client/views/tests/ImportsWorld.h"

#include "client/foundation/uSecureAction.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/settings/uNewImport.h"
#include "client/views/uVeltoDialogSimpleImport.h"
#include "qtplatform/tests/WindowShot.h"

#include <QHeaderView>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

using ImportsView = ImportsWorld;

namespace {

constexpr int Queue = 0;
constexpr int History = 1;

bool Enabled(TSecureAction &action)
{
    action.DoUpdate();
    return action.isEnabled();
}

// The node of the list showing the key, nullptr without one.
TVirtualNode *QueueNode(const TImportsView &view, int key)
{
    for (int row = 0; row < view.QueueTree().RootNodeCount(); ++row)
        if (view.QueueKey(*view.QueueTree().RootChild(row)) == key)
            return view.QueueTree().RootChild(row);
    return nullptr;
}
TVirtualNode *HistoryNode(const TImportsView &view, int key)
{
    for (int row = 0; row < view.HistoryTree().RootNodeCount(); ++row)
        if (const TImportHistoryRow *held = view.HistoryRow(*view.HistoryTree().RootChild(row)); held && held->Key == key)
            return view.HistoryTree().RootChild(row);
    return nullptr;
}

// Where the painted bar of the progress cell ends: one past the last
// pixel of the bar's inner colour on the row just inside the bar's top,
// above the text (the cell's left edge when there is none).
int BarEnd(const QImage &shot, const QRect &cell)
{
    const int y = cell.top() + 2;
    for (int x = cell.right(); x > cell.left(); --x)
        if (shot.pixelColor(x, y) == QColor(0xDD, 0xFF, 0xBB))
            return x + 1;
    return cell.left();
}

} // namespace

// The queue's texts and bars by state: the upload fills the first half
// (state 6 at 40 of 100 steps: 20 %, bar 0.2), the import service's
// processing the second (state 2 at 40 of 100: 70 %, 0.7); uploaded is
// half, the backup has no bar; the size in the client's size format, "0 KB"
// for a new job, the file's name part with its count.
TEST_F(ImportsView, TheQueueShowsEachStatesTextsAndBar)
{
    const struct {
        TJobSeed Seed;
        std::vector<std::string> Texts;
        double Bar;
    } rows[] = {
        {{"C:\\imports\\uploading.zip", ijsUploading, 100, 40, 1536}, {"uploading.zip", "1.5 KB", "Uploading", "20%"}, 0.2},
        {{"/home/op/processing.zip", ijsProcessing, 100, 40, 3 * 1048576.0F + 1, 3},
         {"processing.zip (3 files)", "3 MB", "Processing", "70%"}, 0.7},
        {{"uploaded.zip", ijsUploaded, 100, 100, 900}, {"uploaded.zip", "900 bytes", "Uploaded", "50%"}, 0.5},
        {{"backup.zip", ijsBackup, 100, 40, 2048}, {"backup.zip", "2 KB", "Backup", "DB Backup"}, 0.0},
        {{"waiting.zip", ijsProcessing, 0, 0, 2048}, {"waiting.zip", "2 KB", "Processing", "-"}, 0.5},
        {{"new.zip", ijsNew, 0, 0, 2048}, {"new.zip", "0 KB", "New", "-"}, 0.0},
    };
    std::map<int, std::size_t> byKey;
    for (std::size_t i = 0; i < std::size(rows); ++i)
        byKey[StoreJob(rows[i].Seed)] = i;
    StoreHistory({"north.zip", EncodeDateTime(2026, 3, 4, 10, 20, 30, 0), EncodeDateTime(2026, 3, 4, 10, 25, 0, 0)});
    TImportsView &view = OpenView();
    view.QueueTree().header()->resizeSection(3, 200);
    AnnounceJobsChanged();
    ASSERT_TRUE(RunUntil([&] { return view.QueueTree().RootNodeCount() == static_cast<int>(std::size(rows)); }));
    view.QueueTree().clearSelection();
    QCoreApplication::processEvents();
    const QImage shot = view.QueueTree().viewport()->grab().toImage();
    for (const auto &[key, index] : byKey) {
        TVirtualNode *node = QueueNode(view, key);
        ASSERT_NE(node, nullptr) << rows[index].Seed.FileName;
        std::vector<std::string> texts;
        for (int column = 0; column < 4; ++column)
            texts.push_back(view.QueueTree().Text(*node, column).toStdString());
        EXPECT_EQ(texts, rows[index].Texts);
        const QRect cell = view.QueueTree().visualRect(view.QueueTree().IndexOfNode(*node, 3));
        const int expected = cell.left() + static_cast<int>(std::lround(cell.width() * rows[index].Bar)) - 1;
        EXPECT_NEAR(BarEnd(shot, cell), rows[index].Bar == 0 ? cell.left() : expected, 1)
            << rows[index].Seed.FileName << ": bar " << rows[index].Bar << " of a cell " << cell.width() << " wide";
    }
    ASSERT_TRUE(RunUntil([&] { return view.HistoryTree().RootNodeCount() == 1; }));
    SaveWindowShot(view, "imports-view");
}

// Header clicks sort in the header's direction, which each click flips:
// the queue by name ignoring case, by size as a number, by status text, and
// not at all by progress; the history by name, by the times with the later first,
// and by the state. A rebuild of the queue keeps its sort.
TEST_F(ImportsView, HeaderClicksSortBothLists)
{
    StoreJob({"b-second.zip", ijsUploading, 10, 1, 200});
    StoreJob({"A-first.zip", ijsUploaded, 10, 10, 1000});
    StoreJob({"C-third.zip", ijsBackup, 10, 1, 30});
    const TDateTime day = EncodeDateTime(2026, 3, 4, 10, 0, 0, 0);
    StoreHistory({"beta.zip", day + 1.0, day + 3.0, ijsFailed, "Bad file"});
    StoreHistory({"Alpha.zip", day + 2.0, day + 1.0, ijsComplete});
    StoreHistory({"gamma.zip", day, day + 2.0, ijsFailed});
    TImportsView &view = OpenView();
    AnnounceJobsChanged();
    ASSERT_TRUE(RunUntil([&] { return view.QueueTree().RootNodeCount() == 3 && view.HistoryTree().RootNodeCount() == 3; }));
    EXPECT_EQ(Column(view.QueueTree(), 0), (std::vector<std::string>{"C-third.zip", "b-second.zip", "A-first.zip"}))
        << "names descending";

    const struct {
        int List;
        int Column;
        std::vector<std::string> Names;
    } clicks[] = {
        {Queue, 0, {"A-first.zip", "b-second.zip", "C-third.zip"}},
        {Queue, 0, {"C-third.zip", "b-second.zip", "A-first.zip"}},
        {Queue, 1, {"C-third.zip", "b-second.zip", "A-first.zip"}}, // 30, 200, 1000
        {Queue, 1, {"A-first.zip", "b-second.zip", "C-third.zip"}},
        {Queue, 2, {"C-third.zip", "A-first.zip", "b-second.zip"}}, // Backup, Uploaded, Uploading
        {Queue, 3, {"C-third.zip", "A-first.zip", "b-second.zip"}}, // progress leaves the order
        {History, 0, {"Alpha.zip", "beta.zip", "gamma.zip"}},
        {History, 1, {"gamma.zip", "beta.zip", "Alpha.zip"}},       // descending: the later last
        {History, 1, {"Alpha.zip", "beta.zip", "gamma.zip"}},       // ascending: the later first
        {History, 2, {"Alpha.zip", "gamma.zip", "beta.zip"}},
        {History, 3, {"gamma.zip", "beta.zip", "Alpha.zip"}},       // 4, 4 in their order, then 9
    };
    for (const auto &click : clicks) {
        if (click.List == Queue)
            view.QueueHeaderClick(click.Column);
        else
            view.HistoryHeaderClick(click.Column);
        TVirtualStringTree &tree = click.List == Queue ? view.QueueTree() : view.HistoryTree();
        EXPECT_EQ(Column(tree, 0), click.Names) << (click.List == Queue ? "queue" : "history") << " column " << click.Column;
    }
    AnnounceJobsChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(Column(view.QueueTree(), 0), (std::vector<std::string>{"C-third.zip", "A-first.zip", "b-second.zip"}))
        << "the rebuild keeps the status sort";
}

// A history cell's texts: "?" for a time never set, the table's date and
// time otherwise, "Unknown" for no file name, "Success" for state 9,
// "Failed" alone or with its reason.
TEST_F(ImportsView, HistoryTextsShowTheResultAndUnsetTimes)
{
    const TDateTime started = EncodeDateTime(2026, 3, 4, 10, 20, 30, 0);
    const TDateTime ended = EncodeDateTime(2026, 3, 4, 11, 5, 9, 0);
    const struct {
        THistorySeed Seed;
        std::vector<std::string> Texts;
    } rows[] = {
        {{"done.zip", started, ended, ijsComplete, "ignored"}, {"done.zip", "04/03/2026 10:20:30", "04/03/2026 11:05:09", "Success"}},
        {{"never.zip", TDateTime(0.0), ended, ijsFailed}, {"never.zip", "?", "04/03/2026 11:05:09", "Failed"}},
        {{"", started, TDateTime(9.99), ijsFailed, "Configuration not found"},
         {"Unknown", "04/03/2026 10:20:30", "?", "Failed - Configuration not found"}},
        {{"cancelled.zip", TDateTime(10.0), ended, ijsCancelled}, {"cancelled.zip", "09/01/1900 00:00:00", "04/03/2026 11:05:09", "Failed"}},
    };
    std::map<int, std::size_t> byKey;
    for (std::size_t i = 0; i < std::size(rows); ++i)
        byKey[StoreHistory(rows[i].Seed)] = i;
    TImportsView &view = OpenView();
    ASSERT_EQ(view.HistoryTree().RootNodeCount(), static_cast<int>(std::size(rows)));
    for (const auto &[key, index] : byKey) {
        TVirtualNode *node = HistoryNode(view, key);
        ASSERT_NE(node, nullptr);
        std::vector<std::string> texts;
        for (int column = 0; column < 4; ++column)
            texts.push_back(view.HistoryTree().Text(*node, column).toStdString());
        EXPECT_EQ(texts, rows[index].Texts);
    }
}

// 2500 histories come in three passes of the 10 s timer on the client's
// clock: 1000 at the showing, 1000 and 500 at the next two ticks, nothing
// before the interval has passed; hidden, the timer is off, and a history
// deleted meanwhile leaves at the next showing.
TEST_F(ImportsView, TwentyFiveHundredHistoriesFillInThreePassesOfTheTimer)
{
    const TDateTime day = EncodeDateTime(2026, 3, 4, 10, 0, 0, 0);
    std::vector<int> keys;
    for (int i = 0; i < 2500; ++i)
        keys.push_back(StoreHistory({"file-" + std::to_string(i) + ".zip", day, day}));
    TImportsView &view = OpenView();
    TImportHistoryManager &manager = view.HistoryManager();
    EXPECT_EQ(view.HistoryTree().RootNodeCount(), 1000) << "the first pass, at the showing";
    EXPECT_TRUE(manager.Timer().Enabled());
    Clock.Advance(std::chrono::milliseconds(TImportHistoryManager::SyncInterval - 200));
    RunFor(std::chrono::milliseconds(300));
    EXPECT_EQ(view.HistoryTree().RootNodeCount(), 1000) << "nothing before the interval has passed";
    Clock.Advance(std::chrono::milliseconds(400));
    ASSERT_TRUE(RunUntil([&] { return view.HistoryTree().RootNodeCount() != 1000; }));
    EXPECT_EQ(view.HistoryTree().RootNodeCount(), 2000) << "the second pass";
    Clock.Advance(std::chrono::milliseconds(TImportHistoryManager::SyncInterval - 200));
    RunFor(std::chrono::milliseconds(300));
    EXPECT_EQ(view.HistoryTree().RootNodeCount(), 2000);
    Clock.Advance(std::chrono::milliseconds(400));
    ASSERT_TRUE(RunUntil([&] { return view.HistoryTree().RootNodeCount() != 2000; }));
    EXPECT_EQ(view.HistoryTree().RootNodeCount(), 2500) << "the third pass";
    EXPECT_EQ(manager.ImportHistories().Count(), 2500);
    std::set<int> shown;
    for (int row = 0; row < view.HistoryTree().RootNodeCount(); ++row)
        shown.insert(view.HistoryRow(*view.HistoryTree().RootChild(row))->Key);
    EXPECT_EQ(shown, std::set<int>(keys.begin(), keys.end()));

    view.hide();
    EXPECT_FALSE(manager.Timer().Enabled());
    TIntegerList gone;
    gone.Add(keys.front());
    ServerCalls().DeleteImportHistories(gone);
    view.show();
    EXPECT_EQ(view.HistoryTree().RootNodeCount(), 2499) << "the showing synchronises at once";
    EXPECT_EQ(HistoryNode(view, keys.front()), nullptr);
}

// The Delete key deletes the selected entries on the server, asking
// nothing, and the list follows at once; the rest stay.
TEST_F(ImportsView, TheDeleteKeyDeletesTheSelectedHistoriesOnTheServer)
{
    const TDateTime day = EncodeDateTime(2026, 3, 4, 10, 0, 0, 0);
    const int first = StoreHistory({"first.zip", day, day});
    const int second = StoreHistory({"second.zip", day, day});
    const int kept = StoreHistory({"kept.zip", day, day});
    TImportsView &view = OpenView();
    ASSERT_EQ(view.HistoryTree().RootNodeCount(), 3);
    for (int key : {first, second})
        view.HistoryTree().SetSelected(*HistoryNode(view, key), true);
    view.HistoryTree().setFocus();
    QTest::keyClick(&view.HistoryTree(), Qt::Key_Delete);
    EXPECT_EQ(ServerHistoryKeys(), std::vector<int>{kept});
    EXPECT_EQ(Column(view.HistoryTree(), 0), std::vector<std::string>{"kept.zip"});
    EXPECT_TRUE(Dialogs->Messages().empty()) << testing::PrintToString(Dialogs->Messages());

    view.HistoryTree().clearSelection();
    QTest::keyClick(&view.HistoryTree(), Qt::Key_Delete);
    EXPECT_EQ(ServerHistoryKeys(), std::vector<int>{kept}) << "nothing selected: nothing sent";
}

// A User whose level lacks the import rights: the server refuses the
// delete by its rule, the refusal is shown, nothing is removed; the
// buttons follow the rights, granted to the administrator.
TEST_F(ImportsView, AUserWithoutImportRightsIsRefusedTheDeleteAndNothingIsRemoved)
{
    const TDateTime day = EncodeDateTime(2026, 3, 4, 10, 0, 0, 0);
    const int key = StoreHistory({"kept.zip", day, day});
    {
        TImportsView &admin = OpenView();
        EXPECT_TRUE(Enabled(*admin.actNewImport));
        EXPECT_TRUE(Enabled(*admin.actRefresh));
    }
    LogInAs(World().User());
    TImportsView &view = OpenView();
    EXPECT_FALSE(Enabled(*view.actNewImport));
    EXPECT_FALSE(Enabled(*view.actRefresh));
    ASSERT_EQ(view.HistoryTree().RootNodeCount(), 1);
    view.HistoryTree().SetSelected(*view.HistoryTree().RootChild(0), true);
    QTest::keyClick(&view.HistoryTree(), Qt::Key_Delete);
    EXPECT_EQ(Dialogs->Messages(), std::vector<std::string>{"Access denied: RPC_DELETE_IMPORT_HISTORY"});
    EXPECT_EQ(ServerHistoryKeys(), std::vector<int>{key});
    EXPECT_EQ(view.HistoryTree().RootNodeCount(), 1);
    EXPECT_TRUE(view.HistoryManager().Timer().Enabled()) << "the timer on again after the failure";
}

// "New Import" opens the simple import dialog, or with "-admin" (read when
// the view is made) the full one; each closes without importing here.
TEST_F(ImportsView, NewImportOpensTheSimpleDialogOrWithAdminTheFullOne)
{
    const TVeltoClientIniConsts settings = VeltoClientIniConsts();
    for (const bool admin : {false, true}) {
        TVeltoClientIniConsts changed = settings;
        changed.DebugAdmin = admin;
        SetVeltoClientIniConsts(changed);
        TImportsView &view = OpenView();
        SetVeltoClientIniConsts(settings);
        std::string opened;
        OnNextModal([&](QWidget &modal) {
            opened = dynamic_cast<TfrmNewImport *>(&modal)              ? "full"
                     : dynamic_cast<TVeltoDialogSimpleImport *>(&modal) ? "simple"
                                                                         : modal.metaObject()->className();
            static_cast<QDialog &>(modal).reject();
        });
        view.actNewImport->trigger();
        EXPECT_EQ(opened, admin ? "full" : "simple") << "-admin " << admin;
    }
    EXPECT_TRUE(Dialogs->Messages().empty()) << testing::PrintToString(Dialogs->Messages());
}
