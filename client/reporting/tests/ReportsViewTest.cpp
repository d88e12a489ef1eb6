/*
 * Exercises the Reports page in a logged-in client against the test server: listing, sorting,
 * pictures, delete, view, download, failure warnings, the debug copy and access rights. Tests
 * write files into the temporary reports folder and store items through the other operator's
 * client; the report manager fetches the items, and the page's report list decides by its
 * requested keys which of them concern this client. Row keys tell the two sources apart: negative
 * for a file in the folder, the server's key for an item. A page lists the folder when created and
 * again on refresh, so files must be in place before either.
 */
#include "client/reporting/uTReportsView.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroSystem.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientReportInfo.h"
#include "client/foundation/uClientReportManager.h"
#include "client/foundation/uVirtualStringTree.h"
#include "client/reporting/uReportGlyphs.h"
#include "client/testkit/CallSideLogin.h"
#include "client/testkit/LoggedInClient.h"
#include "client/testkit/OtherOperator.h"
#include "model/jobs/uReportItem.h"
#include "model/users/uCvUser.h"
#include "model/users/uVeltoAction.h"
#include "model/users/uVeltoActionSetting.h"
#include "protocol/uCvServerModule.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "qtplatform/tests/WindowShot.h"
#include "testing/uScriptedDialogs.h"
#include "testing/uTestSupport.h"

#include <QAction>
#include <QImage>
#include <QLocale>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::TModalResult;

namespace {

// The world with the administrator's client beside the one under test; the
// user's documents folder is a fresh temporary folder for each test, and
// the dialog slot a scripted one.
class ReportsView : public TOtherOperatorCalls {
protected:
    // Dates shown in the en_GB forms, whatever the machine's locale.
    ReportsView()
    {
        // Runs after the members are initialised, so Dialogs exists and the documents folder is
        // already redirected.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        SetClientDialogs(Dialogs);
    }
    ~ReportsView() override
    {
        // The destructor's body runs before the members are destroyed, so the slot and the folder
        // are given up while Dialogs and Root still exist.
        ClearClientDialogs();
        SetFolderDocumentOverride("");
    }

    fs::path Reports() const { return Root / "Documents" / "Corvane" / "Velto"; }

    // A report item of the user, stored as the server holds it.
    static int ServerItem(const TDaemonUser &user, int state, const std::string &filename,
                          const std::string &reason = {}, const std::string &parameters = {})
    {
        // The item is saved by the other client, so the client under test has to take it up
        // through UpdateReportItems. The key read after the save serves for the server, the
        // manager and the page alike.
        auto item = TReportItem::Create();
        item->SetUsername(UpperCase(user.Name));
        item->SetReportType(rtSiteLog);
        item->SetR3300ID(World().R3300());
        item->SetRequestTime(Now());
        item->SetState(state);
        item->SetFilename(filename);
        item->SetReason(reason);
        item->SetParameters(parameters);
        item->EndUpdate();
        OtherClient().SaveReportItem(*item);
        return item->GetReportItemID();
    }
    static int ServerState(int key)
    {
        // The item is read while copy is in scope; -1 stands for an item the server does not have.
        TReportItems copy;
        const TReportItem *item = OtherClient().GetReportItem(key, copy);
        return item ? item->GetState() : -1;
    }

    // The rows in display order, as (description, status) pairs.
    static std::vector<std::pair<std::string, std::string>> Rows(TTReportsView &view)
    {
        // Columns 1 and 3 hold the description and the status, so one comparison covers text,
        // status and order.
        std::vector<std::pair<std::string, std::string>> rows;
        for (TVirtualNode *node : view.Tree().VisibleNodes())
            rows.emplace_back(view.Tree().Text(*node, 1).toStdString(), view.Tree().Text(*node, 3).toStdString());
        return rows;
    }
    static TVirtualNode *RowOf(TTReportsView &view, std::int32_t key)
    {
        // Null when no row has the key, which tests also use to show that a row has gone.
        for (TVirtualNode *node : view.Tree().VisibleNodes())
            if (view.Tree().NodeData<std::int32_t>(*node) == key)
                return node;
        return nullptr;
    }
    static std::int32_t KeyOf(TTReportsView &view, const std::string &description)
    {
        // The first row with the text wins, so descriptions within a test must differ. A missing
        // row fails the test without stopping it, and the caller gets 0.
        for (TVirtualNode *node : view.Tree().VisibleNodes())
            if (view.Tree().Text(*node, 1).toStdString() == description)
                return view.Tree().NodeData<std::int32_t>(*node);
        ADD_FAILURE() << "no row " << description;
        return 0;
    }
    // Focuses and selects the row, as a click does.
    static void Pick(TTReportsView &view, std::int32_t key)
    {
        // The ASSERT macros leave this helper alone; the calling test goes on after a failure.
        TVirtualNode *node = RowOf(view, key);
        ASSERT_NE(node, nullptr) << key;
        // An earlier selection is dropped first so that one row is selected. Focus and selection
        // are set separately, and the page must then report the same key.
        view.Tree().clearSelection();
        view.Tree().SetFocusedCell(*node, 1);
        view.Tree().SetSelected(*node, true);
        ASSERT_EQ(view.SelectedReport(), key);
    }
    std::vector<std::string> Opened() const { return Dialogs->Opened(); }

    TTempFolder Root;
    // The comma expression runs the override while the members are initialised. It must stay below
    // Root, whose path it uses; the member matters for that side effect, not for its value.
    const bool DocumentsSet = (SetFolderDocumentOverride((Root / "Documents").string()), true);
    const std::shared_ptr<TScriptedDialogs> Dialogs = std::make_shared<TScriptedDialogs>();
};

// A report file's time stamp, minutes before now.
void Age(const fs::path &file, int minutes)
{
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::minutes(minutes));
}

TEST_F(ReportsView, HandCopiedFilesAreListedViewedNewestFirstAndTheHeaderKeepsItsOwnDirection)
{
    const TLoggedInClient client(World(), World().User());
    TTReportsView view;
    // The folder is still empty. The page starts sorted by column 2, the date, descending; this
    // start does not count as a header click for the toggle tested below.
    EXPECT_TRUE(Rows(view).empty());
    EXPECT_EQ(view.SortColumnIndex(), 2);
    EXPECT_EQ(view.SortColumnDirection(), Qt::DescendingOrder);

    // By age, newest first, the names run Gamma, Alpha, Beta, and by name Alpha, Beta, Gamma; with
    // both reversals that makes four different orders, so no sort can pass for another. Gamma's
    // extension is in capitals and must be accepted too.
    const std::pair<const char *, int> files[] = {{"Beta SL.csv", 30}, {"Alpha DR.pdf", 20}, {"Gamma O.PDF", 10}};
    for (const auto &[name, minutes] : files) {
        WriteFileWithFolders(Reports() / name, "report");
        Age(Reports() / name, minutes);
    }
    WriteFileWithFolders(Reports() / "notes.txt", "not a report");
    EXPECT_TRUE(Rows(view).empty()) << "only Refresh reads the folder";
    view.RefreshAction().trigger();
    using TRows = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(Rows(view), (TRows{{"Gamma O", "Viewed"}, {"Alpha DR", "Viewed"}, {"Beta SL", "Viewed"}}));
    for (TVirtualNode *node : view.Tree().VisibleNodes()) {
        EXPECT_LT(view.Tree().NodeData<std::int32_t>(*node), 0);
        EXPECT_FALSE(view.Tree().Text(*node, 2).isEmpty());
    }

    // Each click toggles the header's one direction before sorting by the
    // clicked column.
    const struct {
        // The four clicks give descending, ascending, descending, ascending. The first is
        // descending although the list already was, and going from column 1 to column 2 carries
        // the toggle on instead of starting it again.
        int Column;
        Qt::SortOrder Direction;
        TRows Rows;
    } clicks[] = {
        {1, Qt::DescendingOrder, {{"Gamma O", "Viewed"}, {"Beta SL", "Viewed"}, {"Alpha DR", "Viewed"}}},
        {1, Qt::AscendingOrder, {{"Alpha DR", "Viewed"}, {"Beta SL", "Viewed"}, {"Gamma O", "Viewed"}}},
        {2, Qt::DescendingOrder, {{"Gamma O", "Viewed"}, {"Alpha DR", "Viewed"}, {"Beta SL", "Viewed"}}},
        {2, Qt::AscendingOrder, {{"Beta SL", "Viewed"}, {"Alpha DR", "Viewed"}, {"Gamma O", "Viewed"}}},
    };
    for (const auto &click : clicks) {
        view.HeaderClick(click.Column);
        EXPECT_EQ(view.SortColumnIndex(), click.Column);
        EXPECT_EQ(view.SortColumnDirection(), click.Direction);
        EXPECT_EQ(Rows(view), click.Rows) << click.Column;
    }
    // A refresh keeps the chosen order.
    view.RefreshAction().trigger();
    EXPECT_EQ(Rows(view), clicks[3].Rows);
}

// Whether the picture's opaque pixels lie on the image at the point.
bool Shows(const QImage &image, const QPixmap &picture, QPoint at)
{
    const QImage wanted = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    for (int y = 0; y < wanted.height(); ++y)
        for (int x = 0; x < wanted.width(); ++x) {
            const QColor pixel = wanted.pixelColor(x, y);
            // A pixel with alpha below 255 blends with the row's background, so its colour on
            // screen is not the picture's; it is passed over.
            if (pixel.alpha() != 255)
                continue;
            ++opaque;
            if (image.pixelColor(at + QPoint(x, y)).rgb() != pixel.rgb())
                return false;
        }
    // A picture that is empty or has no opaque pixel compares nothing and counts as not shown.
    return opaque > 0;
}

// Column 0 shows the report type's picture at the cell's left plus 3, its
// top; column 4 the CSV or PDF picture at left plus 12, top plus 8; also on
// the selected row. The dates are the locale's short date and time.
TEST_F(ReportsView, TheListShowsTheTypeAndFilePicturesAndTheLocalesDates)
{
    const TLoggedInClient client(World(), World().User());
    const int pending = ServerItem(World().User(), risRequested, "Pending SL");
    // Read back from the server so that the date expected below comes from the stored request
    // time, not from a second reading of the clock. The copy is needed because stored ends with
    // the lambda.
    const auto item = [&] {
        TReportItems stored;
        auto copy = TReportItem::Create();
        copy->Assign(*OtherClient().GetReportItem(pending, stored));
        return copy;
    }();
    TClientReportManager::Singleton().UpdateReportItems();
    // 1 March 2026, 14:05:09 here.
    std::tm local{.tm_sec = 9, .tm_min = 5, .tm_hour = 14, .tm_mday = 1, .tm_mon = 2, .tm_year = 126, .tm_isdst = -1};
    // mktime takes the fields as local time, and tm_isdst at -1 leaves summer time to the library;
    // the result is then moved to the file clock. tm_mon counts from 0 and tm_year from 1900, so 2
    // and 126 mean March 2026.
    const auto stamp = fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(std::mktime(&local)));
    // The type follows from the letters that end the name, and a name without them gets no type
    // picture. The extension .CSV in capitals must still get the CSV picture.
    const struct {
        const char *Name;
        const char *Description;
        int Type;  // -1: no type picture
        bool Csv;
    } cases[] = {
        {"North SL.csv", "North SL", rtSiteLog, true},
        {"South DR.pdf", "South DR", rtFalwick, false},
        {"Upper O.CSV", "Upper O", rtBrenlow, true},
        {"Unknown.pdf", "Unknown", -1, false},
    };
    for (const auto &c : cases) {
        WriteFileWithFolders(Reports() / c.Name, "report");
        fs::last_write_time(Reports() / c.Name, stamp);
    }
    TTReportsView view;
    view.ReportList().AddRequested(pending);
    view.Refresh();
    // Four files and one request make five rows; at 32 pixels each they take 160, which fits in
    // this height without scrolling.
    view.resize(1000, 400);
    view.show();
    QApplication::processEvents();
    TVirtualStringTree &tree = view.Tree();

    // Confirms that the pictures differ at all; equal ones would make the checks below
    // meaningless.
    EXPECT_NE(ReportFileGlyph(true).toImage(), ReportFileGlyph(false).toImage());
    EXPECT_NE(ReportTypeGlyph(rtSiteLog, 32).toImage(), ReportTypeGlyph(rtFalwick, 32).toImage());
    const auto check = [&](std::int32_t key, int type, bool csv) {
        TVirtualNode *node = RowOf(view, key);
        ASSERT_NE(node, nullptr);
        // The grab is of the viewport, and visualRect answers in viewport coordinates, so a cell's
        // corner can index the image directly.
        const QImage shown = tree.viewport()->grab().toImage();
        const QRect typeCell = tree.visualRect(tree.IndexOfNode(*node, 0));
        const QRect fileCell = tree.visualRect(tree.IndexOfNode(*node, 4));
        EXPECT_EQ(typeCell.height(), 32);
        // Types 0 to 10 are all tried, so a wrong picture is caught as well as a missing one. With
        // type -1 nothing equals other, and the cell must match none of them.
        for (int other = 0; other <= 10; ++other)
            EXPECT_EQ(Shows(shown, ReportTypeGlyph(other, 32), typeCell.topLeft() + QPoint(3, 0)), other == type)
                    << other;
        EXPECT_TRUE(Shows(shown, ReportFileGlyph(csv), fileCell.topLeft() + QPoint(12, 8)));
        EXPECT_FALSE(Shows(shown, ReportFileGlyph(!csv), fileCell.topLeft() + QPoint(12, 8)));
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::int32_t key = KeyOf(view, c.Description);
        EXPECT_EQ(tree.Text(*RowOf(view, key), 2), QStringLiteral("01/03/2026 14:05"));
        check(key, c.Type, c.Csv);
    }
    {
        SCOPED_TRACE("requested");
        // The item's own type; no ".csv" in its name.
        check(pending, rtSiteLog, false);
        // Seconds are dropped: a request made at 14:05:09 on 1 March 2026 would be expected as
        // 01/03/2026 14:05.
        const TDateTimeParts at = DecodeDateTime(item->GetRequestTime());
        char expected[32];
        std::snprintf(expected, sizeof expected, "%02d/%02d/%04d %02d:%02d", at.Day, at.Month, at.Year, at.Hour,
                      at.Minute);
        EXPECT_EQ(tree.Text(*RowOf(view, pending), 2).toStdString(), expected);
    }
    // A selected row's highlight leaves its pictures.
    Pick(view, KeyOf(view, "North SL"));
    // Lets the page handle the new selection before the viewport is grabbed again.
    QApplication::processEvents();
    {
        SCOPED_TRACE("selected");
        check(KeyOf(view, "North SL"), rtSiteLog, true);
    }
    SaveWindowShot(view, "ReportsListPictures");
    // Takes the key off the client's requested list before the page goes.
    view.ReportList().ViewRequested(pending);
}

// The status column sorts by the state's number; a row whose entry is
// gone (the list reloaded without it, the rows not yet synchronised) sorts
// as equal to any other and nothing reaches a lost entry.
TEST_F(ReportsView, TheStatusHeaderSortsByStateAndRowsWithoutAnEntryStay)
{
    const TLoggedInClient client(World(), World().User());
    WriteFileWithFolders(Reports() / "Done SL.csv", "done");
    const int requested = ServerItem(World().User(), risRequested, "Asked SL");
    const int processing = ServerItem(World().User(), risProcessing, "Running SL");
    TClientReportManager::Singleton().UpdateReportItems();
    TTReportsView view;
    for (const int key : {requested, processing})
        view.ReportList().AddRequested(key);
    view.Refresh();
    using TRows = std::vector<std::pair<std::string, std::string>>;
    view.HeaderClick(3);
    // Descending by number puts Viewed above Processing above Requested. By text it would be
    // Viewed, Requested, Processing, so this order shows that the number is used.
    EXPECT_EQ(Rows(view), (TRows{{"Done SL", "Viewed"}, {"Running SL", "Processing"}, {"Asked SL", "Requested"}}));
    view.HeaderClick(3);
    EXPECT_EQ(Rows(view), (TRows{{"Asked SL", "Requested"}, {"Running SL", "Processing"}, {"Done SL", "Viewed"}}));

    // The request leaves the list; its row stays until the next sync.
    view.ReportList().ViewRequested(processing);
    // Load renews the entries but not the tree's rows, which leaves the row of processing without
    // an entry.
    view.ReportList().Load();
    // This click and the one on column 3 turn the direction to descending and back to ascending,
    // so the row without an entry is met by the sort under both columns.
    view.HeaderClick(1);
    ASSERT_EQ(view.Tree().RootNodeCount(), 3);
    view.HeaderClick(3);
    // The number of rows is checked and not their order: a row that compares equal to any other
    // has no fixed place.
    std::vector<std::int32_t> keys;
    for (TVirtualNode *node : view.Tree().VisibleNodes())
        keys.push_back(view.Tree().NodeData<std::int32_t>(*node));
    EXPECT_EQ(keys.size(), 3U);
    EXPECT_EQ(view.EntryOf(*RowOf(view, processing)), nullptr);
    // Refresh brings the rows in line with the entries, so the row of processing goes.
    view.RefreshAction().trigger();
    EXPECT_EQ(Rows(view), (TRows{{"Asked SL", "Requested"}, {"Done SL", "Viewed"}})) << "still ascending";
    view.ReportList().ViewRequested(requested);
}

TEST_F(ReportsView, DeleteRemovesAViewedFileOnYesAndSaysWhenItCannot)
{
    const TLoggedInClient client(World(), World().User());
    WriteFileWithFolders(Reports() / "Kept SL.csv", "kept");
    WriteFileWithFolders(Reports() / "Gone SL.csv", "gone");
    WriteFileWithFolders(Reports() / "Locked SL.csv", "locked");
    // Created while Locked SL.csv is still a file, so the page lists it; the swap for a folder
    // comes after the listing.
    TTReportsView view;
    // Run as root, no permission stops a delete: a non-empty folder in the
    // file's place cannot be removed.
    fs::remove(Reports() / "Locked SL.csv");
    // A folder cannot be made where a file of the same name stands, hence the removal before this.
    WriteFileWithFolders(Reports() / "Locked SL.csv" / "inside", "x");

    const std::string unable = "Unable to delete report, please check if the file is in use or check user right "
                               "settings for Velto client report directory.";
    // Listed covers both the path on disk and the row: after a refused or failed delete both stay,
    // after a successful one both are gone.
    const struct {
        const char *Description;
        TModalResult Answer;
        bool Listed;
        std::vector<std::string> Messages;
    } cases[] = {
        {"Locked SL", TModalResult::Yes, true, {"Are you sure you want to delete the report?", unable}},
        {"Kept SL", TModalResult::No, true, {"Are you sure you want to delete the report?"}},
        {"Gone SL", TModalResult::Yes, false, {"Are you sure you want to delete the report?"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Description);
        Dialogs->Clear();
        Pick(view, KeyOf(view, c.Description));
        EXPECT_TRUE(view.DeleteAction().isEnabled());
        // The answer is laid down before the trigger, because the question is asked and answered
        // within it.
        Dialogs->Answer(c.Answer);
        view.DeleteAction().trigger();
        EXPECT_EQ(Dialogs->Messages(), c.Messages);
        const std::string file = std::string(c.Description) + ".csv";
        // Holds for Locked SL as well, since exists also accepts the folder in the file's place.
        EXPECT_EQ(fs::exists(Reports() / file), c.Listed);
        bool listed = false;
        for (const auto &row : Rows(view))
            listed = listed || row.first == c.Description;
        EXPECT_EQ(listed, c.Listed);
    }
}

TEST_F(ReportsView, DeleteCancelsARequestedItemOnTheServerAndSaysWhenTheManagerLostIt)
{
    const TLoggedInClient client(World(), World().User());
    const int pending = ServerItem(World().User(), risRequested, "Pending SL");
    const int lost = ServerItem(World().User(), risRequested, "Lost SL");
    const int generated = ServerItem(World().User(), risGenerated, "Not fetched SL");
    // The manager takes up the items before the page exists and before the keys are requested, so
    // this update does not start a download of the generated one.
    TClientReportManager::Singleton().UpdateReportItems();
    TTReportsView view;
    for (const int key : {pending, lost, generated})
        view.ReportList().AddRequested(key);
    view.RefreshAction().trigger();
    ASSERT_NE(RowOf(view, pending), nullptr);
    EXPECT_EQ(view.Tree().Text(*RowOf(view, pending), 3), "Requested");

    Pick(view, pending);
    EXPECT_TRUE(view.DeleteAction().isEnabled());
    // A request can be cancelled before its file is made, but until then there is nothing to view.
    EXPECT_FALSE(view.ViewAction().isEnabled());
    view.DeleteAction().trigger();
    TReportItems stored;
    const TReportItem *item = OtherClient().GetReportItem(pending, stored);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetState(), risCancelled);
    // rfind from position 0 matches at the start alone, so the time that follows "at " is left out
    // of the comparison.
    EXPECT_EQ(item->GetReason().rfind("Cancelled by " + TClientUserMgr::Singleton().GetCurrentUsername() + " at ", 0), 0U)
        << item->GetReason();
    EXPECT_EQ(RowOf(view, pending), nullptr) << "a cancelled request leaves the list";
    EXPECT_TRUE(Dialogs->Messages().empty());

    // Generated but not downloaded: the button is on, and nothing happens.
    Pick(view, generated);
    EXPECT_TRUE(view.DeleteAction().isEnabled());
    view.DeleteAction().trigger();
    EXPECT_TRUE(Dialogs->Messages().empty());
    EXPECT_EQ(ServerState(generated), risGenerated);
    EXPECT_NE(RowOf(view, generated), nullptr);

    // The manager's items renewed without it, as after a change elsewhere.
    TClientReportManager &manager = TClientReportManager::Singleton();
    // The items are cleared under the manager's lock, which is released before the page's delete
    // looks for the item.
    manager.Lock();
    manager.Reports().Clear();
    manager.Unlock();
    // The row is still there because the page has not been refreshed. The delete finds no item in
    // the manager, says so and leaves the server's state as it was.
    Pick(view, lost);
    view.DeleteAction().trigger();
    EXPECT_EQ(Dialogs->Messages(), std::vector<std::string>{"Unable to locate report"});
    EXPECT_EQ(ServerState(lost), risRequested);
}

TEST_F(ReportsView, AnAnnouncedReportIsDownloadedOnceAndAFailedDownloadStaysRequested)
{
    const TLoggedInClient client(World(), World().User());
    const fs::path home = World().Daemon().Home();
    WriteFileWithFolders(home / "Ready SL.csv", "Date,Comment\r\n01/03/2026,ready\r\n");
    // Removing a file that is absent is no error, so this holds whether or not one was there.
    fs::remove(home / "Late SL.csv");
    // Both items claim to be generated, but only the first has its file; one announcement thus
    // covers a success and a failure.
    const int ready = ServerItem(World().User(), risGenerated, (home / "Ready SL.csv").string());
    const int late = ServerItem(World().User(), risGenerated, (home / "Late SL.csv").string());
    TClientReportManager &manager = TClientReportManager::Singleton();
    // The page must exist and hold the keys before the announcement, because its report list does
    // the fetching.
    TTReportsView view;
    for (const int key : {ready, late})
        view.ReportList().AddRequested(key);

    const auto announce = [&] { manager.UpdateReportItems(); };
    announce();
    EXPECT_EQ(Opened(), std::vector<std::string>{(Reports() / "Ready SL.csv").string()});
    EXPECT_EQ(ReadWholeFile(Reports() / "Ready SL.csv"), ReadWholeFile(home / "Ready SL.csv"));
    // A fetched report leaves the requested list, which keeps later announcements from opening it
    // again.
    EXPECT_FALSE(view.ReportList().ReportRequestedByClient(ready));
    ASSERT_EQ(Dialogs->Messages().size(), 1U);
    EXPECT_EQ(Dialogs->Messages()[0].rfind("Could not view report. ", 0), 0U) << Dialogs->Messages()[0];
    EXPECT_TRUE(view.ReportList().ReportRequestedByClient(late)) << "kept for the next announcement";

    // Once per report: the next announcement tries again silently.
    announce();
    EXPECT_EQ(Opened().size(), 1U);
    EXPECT_EQ(Dialogs->Messages().size(), 1U);
    EXPECT_TRUE(view.ReportList().ReportRequestedByClient(late));

    // With the file in place the kept key is enough: no new request is made, and the next
    // announcement fetches the report.
    WriteFileWithFolders(home / "Late SL.csv", "Date,Comment\r\n02/03/2026,late\r\n");
    announce();
    EXPECT_EQ(Opened(), (std::vector<std::string>{(Reports() / "Ready SL.csv").string(),
                                                  (Reports() / "Late SL.csv").string()}));
    EXPECT_EQ(ReadWholeFile(Reports() / "Late SL.csv"), ReadWholeFile(home / "Late SL.csv"));
    EXPECT_FALSE(view.ReportList().ReportRequestedByClient(late));
    // The server's state moves from generated to viewed once the report has been fetched.
    EXPECT_EQ(ServerState(late), risViewed);

    announce();
    EXPECT_EQ(Opened().size(), 2U) << "nothing is opened twice";
    EXPECT_EQ(Dialogs->Messages().size(), 1U);
}

TEST_F(ReportsView, AViewedReportWhoseDownloadWasLostIsFetchedAgain)
{
    const TLoggedInClient client(World(), World().User());
    const fs::path home = World().Daemon().Home();
    WriteFileWithFolders(home / "Marked SL.csv", "marked\r\n");
    // Already viewed on the server, yet about to be put on the client's requested list: a key
    // still on that list means the client has no copy, so the state does not stop the download.
    const int marked = ServerItem(World().User(), risViewed, (home / "Marked SL.csv").string());
    TTReportsView view;
    view.ReportList().AddRequested(marked);
    TClientReportManager::Singleton().UpdateReportItems();
    EXPECT_EQ(Opened(), std::vector<std::string>{(Reports() / "Marked SL.csv").string()});
    EXPECT_EQ(ReadWholeFile(Reports() / "Marked SL.csv"), "marked\r\n");
    EXPECT_FALSE(view.ReportList().ReportRequestedByClient(marked));
}

TEST_F(ReportsView, AFailedRequestWarnsOnceWithItsReasonOnEitherAnnouncement)
{
    const TLoggedInClient client(World(), World().User());
    for (const char *message : {"MLEVENT_REPORT_AVAILABLE", "MLEVENT_NO_REPORTS_AVAILABLE"}) {
        SCOPED_TRACE(message);
        // Each message gets a fresh item, as the one before has already left the requested list.
        const int failed = ServerItem(World().User(), risFailed, "Broken SL", "EXE missing in processing");
        // Failed too, but not added to the list, so its reason must not appear among the messages.
        ServerItem(World().User(), risFailed, "Not requested SL", "Another client's");
        // Done before the page exists, which leaves the message sent below as the trigger of the
        // warning.
        TClientReportManager::Singleton().UpdateReportItems();
        TTReportsView view;
        view.ReportList().AddRequested(failed);
        Dialogs->Clear();
        TCVLocalMessage::SendMessage(message, "");
        EXPECT_EQ(Dialogs->Messages(), std::vector<std::string>{"Report failed. EXE missing in processing"});
        EXPECT_FALSE(view.ReportList().ReportRequestedByClient(failed));
        // The first warning took the key off the list, so the same message now finds nothing to
        // report.
        TCVLocalMessage::SendMessage(message, "");
        EXPECT_EQ(Dialogs->Messages().size(), 1U);
    }
}

TEST_F(ReportsView, ViewOpensOnlyFilesOfTheReportsFolder)
{
    const TLoggedInClient client(World(), World().User());
    // Beside the reports folder, where a server's "../" would lead.
    WriteFileWithFolders(Reports().parent_path() / "Outside SL.csv", "outside");
    WriteFileWithFolders(Reports() / "Inside SL.csv", "inside");
    // Taken from the reports folder, the first two names lead to the outside file, the third to
    // the parent folder and the last to the reports folder itself.
    const struct {
        const char *Filename;
    } escaping[] = {{"../Outside SL.csv"}, {"sub/../../Outside SL.csv"}, {".."}, {"sub/.."}};
    std::vector<int> keys;
    for (const auto &c : escaping)
        keys.push_back(ServerItem(World().User(), risGenerated, c.Filename));
    TClientReportManager::Singleton().UpdateReportItems();
    TTReportsView view;
    for (const int key : keys)
        view.ReportList().AddRequested(key);
    view.RefreshAction().trigger();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(escaping[i].Filename);
        Pick(view, keys[i]);
        // The button is on for a generated item, so it is the view itself that opens nothing.
        EXPECT_TRUE(view.ViewAction().isEnabled());
        view.ViewAction().trigger();
        EXPECT_TRUE(Opened().empty());
    }
    // The counterpart to the cases above: a plain file in the folder does open through the same
    // action.
    Pick(view, KeyOf(view, "Inside SL"));
    view.ViewAction().trigger();
    EXPECT_EQ(Opened(), std::vector<std::string>{(Reports() / "Inside SL.csv").string()});
}

TEST_F(ReportsView, InDebugModeTheFocusedItemsParametersReachTheClipboard)
{
    const TLoggedInClient client(World(), World().User());
    // Several lines with their CRLF breaks, so a copy that cut or changed the text would show.
    const std::string parameters = "[Report]\r\nStart=01/03/2026 00:00:00\r\nEnd=31/03/2026 23:59:59\r\nR3300=" +
                                   std::to_string(World().R3300()) + "\r\nFormat=csv";
    const int pending = ServerItem(World().User(), risRequested, "Debugged SL", "", parameters);
    WriteFileWithFolders(Reports() / "Plain SL.csv", "plain");
    TClientReportManager::Singleton().UpdateReportItems();
    for (const bool debug : {true, false}) {
        SCOPED_TRACE(debug);
        Dialogs->Clear();
        TTReportsView view(nullptr, debug);
        view.ReportList().AddRequested(pending);
        view.RefreshAction().trigger();
        // Picking the file adds no copy and makes the next pick a real change of focus. One copy
        // is therefore expected with debug on and none with it off.
        Pick(view, KeyOf(view, "Plain SL"));
        Pick(view, pending);
        EXPECT_EQ(Dialogs->Copied(), debug ? std::vector<std::string>{parameters} : std::vector<std::string>{});
        // Taken off the list so that the second round adds the key again from the same start.
        view.ReportList().ViewRequested(pending);
    }
}

// The Guest level with report rights switched by the administrator.
class ReportsViewRights : public ReportsView {
protected:
    static void Switch(int code, bool enabled)
    {
        // The right belongs to the access level, which is looked up from the Guest's user ID, so
        // the switch holds for the level and not for one login.
        SetLevelRight(AccessLevelOf(World().Guest().UserID), code, enabled);
    }
    static void SwitchOff(int code) { Switch(code, false); }
};

TEST_F(ReportsViewRights, TheRefreshAndDeleteButtonsFollowTheLevelsRights)
{
    WriteFileWithFolders(Reports() / "Viewed SL.csv", "viewed");
    const struct {
        int Code;
        QAction &(TTReportsView::*Button)() const;
    } cases[] = {
        {ACTION_REPORTS_REFRESH, &TTReportsView::RefreshAction},
        {ACTION_REPORTS_DELETE, &TTReportsView::DeleteAction},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Code);
        // Switched before the login, since the buttons follow the rights as they stood when the
        // client logged in.
        Switch(c.Code, false);
        {
            // The inner block ends this client before the right is switched back.
            const TLoggedInClient client(World(), World().Guest());
            const int pending = ServerItem(World().Guest(), risRequested, "Guest SL");
            TClientReportManager::Singleton().UpdateReportItems();
            TTReportsView view;
            view.ReportList().AddRequested(pending);
            view.Refresh();
            EXPECT_FALSE((view.*c.Button)().isEnabled()) << "at creation";
            // The file's key is negative and the request's positive: both kinds of selection must
            // leave the button off.
            for (const std::int32_t key : {KeyOf(view, "Viewed SL"), pending}) {
                SCOPED_TRACE(key);
                Pick(view, key);
                // View is on for the file and off for the request, which shows that the page did
                // react to the selection; the button checked next is off because of the right.
                EXPECT_EQ(view.ViewAction().isEnabled(), key < 0) << "the selection's states applied";
                EXPECT_FALSE((view.*c.Button)().isEnabled());
            }
            view.ReportList().ViewRequested(pending);
        }
        // Given back, the right enables the button again.
        Switch(c.Code, true);
        {
            const TLoggedInClient client(World(), World().Guest());
            TTReportsView view;
            view.Refresh();
            Pick(view, KeyOf(view, "Viewed SL"));
            EXPECT_TRUE((view.*c.Button)().isEnabled()) << "allowed again";
        }
    }
}

} // namespace

namespace {

// A right switched off and on again counts for the server's next check
// and for the next login's buttons, in both directions.
TEST_F(ReportsViewRights, ARightSwitchedBackOnCountsForTheServerAndTheNextLogin)
{
    // One server session serves all the steps. It is not renewed after a switch, so the outcomes
    // show that the server checks the right at each save.
    TCvServerModule guest(LogInCallSide(World(), World().Guest()));
    const auto request = [&]() -> std::string {
        auto item = TReportItem::Create();
        item->SetUsername(UpperCase(World().Guest().Name));
        item->SetReportType(rtSiteLog);
        item->SetR3300ID(World().R3300());
        item->SetState(risRequested);
        item->SetRequestTime(Now());
        item->SetFilename("Guest SL");
        item->EndUpdate();
        try {
            guest.SaveReportItem(*item);
            return "saved";
        } catch (const std::exception &e) {
            return e.what();
        }
    };
    WriteFileWithFolders(Reports() / "Viewed SL.csv", "viewed");
    // Logs in afresh at each call, as the buttons take the rights of their login. The page is
    // declared after the client and so is destroyed before it.
    const auto deleteEnabled = [&] {
        const TLoggedInClient client(World(), World().Guest());
        TTReportsView view;
        Pick(view, KeyOf(view, "Viewed SL"));
        return view.DeleteAction().isEnabled();
    };
    const std::string denied = "Access denied: SAVEREPORTITEM";
    // Traced in order: with New off, Cancel still allows the request; with both off it is refused;
    // New alone allows it; both off refuses it again; Cancel alone allows it; the last step leaves
    // both on.
    const struct {
        int Code;
        bool Enabled;
        std::string Request;
    } steps[] = {
        // Either right lets the Guest request a report.
        {ACTION_REPORTS_NEW, false, "saved"},
        {ACTION_REPORTS_CANCEL, false, denied},
        {ACTION_REPORTS_NEW, true, "saved"},
        {ACTION_REPORTS_NEW, false, denied},
        {ACTION_REPORTS_CANCEL, true, "saved"},
        {ACTION_REPORTS_NEW, true, "saved"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(std::to_string(step.Code) + (step.Enabled ? " on" : " off"));
        Switch(step.Code, step.Enabled);
        EXPECT_EQ(request(), step.Request);
    }
    // The seeded Guest may not delete; switched on, the next login's button
    // follows, and so it does when switched off again.
    EXPECT_FALSE(deleteEnabled());
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        // Switched before the login inside deleteEnabled, so a right kept from the earlier login
        // would show as a wrong button state.
        Switch(ACTION_REPORTS_DELETE, enabled);
        EXPECT_EQ(deleteEnabled(), enabled);
    }
}

} // namespace
