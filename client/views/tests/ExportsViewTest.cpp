/*
 * Checks the exports view from its text functions up to whole downloads. The plain tests call the
 * view's static functions and need no server; the fixture's tests give a view a list of seeded
 * request keys, act on it as a user would and read the grid's rows back by key. Work that crosses
 * to the server is waited for with RunUntil, while a Tick comes before reading what the view
 * refreshes by itself. Several tests change requests or archives on the server and set them again
 * before they end, since others read the same ones.
 */
#include "client/views/tests/ExportsWorld.h"

#include "client/foundation/uClientDateFormats.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/settings/uNewExport.h"
#include "protocol/uCvServerModule.h"

#include <QPushButton>

#include <QToolButton>

#include <algorithm>
#include <fstream>

using namespace protocol;

namespace {

using namespace exportsworld;

class ExportsView : public ExportsWorld {
protected:
    // One key for each kind of seeded request, the automatic ones (Scheduled, Expiring) included.
    // Tests also take the list's size as the full row count and its largest key as the last one
    // stored, so a newly seeded request has to be added here too.
    std::vector<int> AllKeys() const
    {
        const TExportsSeed &s = Seeded();
        return {s.Complete, s.Failed, s.Initialising, s.Cancelled, s.Deleted, s.Scheduled, s.Expiring, s.Missing};
    }
    // Both halves matter: an action may be visible but disabled for the logged in user, or hidden
    // because the focused request's state doesn't offer it.
    static bool Shown(const TSecureAction &action) { return action.isVisible() && action.isEnabled(); }
};

// The text functions alone, at the edges of their ranges. States without a text of their own (0,
// 3, 9) give an empty string, not an error.
TEST(ExportsViewTexts, StatesSizesAndDurations)
{
    const std::vector<std::pair<int, std::string>> states{
        {0, ""},           {1, "Requested"}, {2, "Initialising"}, {3, ""},         {4, "Processing"},
        {5, "Complete"},   {6, "Failed"},    {7, "Cancelled"},    {8, "Deleted"},  {9, ""}};
    for (const auto &[state, text] : states)
        EXPECT_EQ(TExportsView::ExportStateToString(state), text) << state;

    // A unit changes only above its limit: 1024 stays in bytes while 1025 becomes KB, and 1048576
    // is still 1024 KB. Values are rounded and lose trailing zeros, so 1025 / 1024 = 1.00098 shows
    // as "1 KB" and 2147483647, just under two GB, as "2 GB". Zero and negative sizes show
    // nothing.
    const std::vector<std::pair<std::int64_t, std::string>> sizes{
        {0, ""},          {-5, ""},          {1, "1 bytes"},         {1024, "1024 bytes"}, {1025, "1 KB"},
        {1536, "1.5 KB"}, {1048576, "1024 KB"}, {1048577, "1 MB"}, {5 * 1048576 + 1, "5 MB"},
        {1073741825, "1 GB"}, {2147483647, "2 GB"}};
    for (const auto &[size, text] : sizes)
        EXPECT_EQ(TExportsView::FormatFileSize(size), text) << size;

    // The start lies a minute before midnight so that cutting the elapsed time down to whole days
    // would fail: to 4 December 00:00:01 is 24 h 1 min 1 s, yet counts as 2 days, and to 12
    // December 06:00 is a little over 9 days, yet counts as 10. The result is at least 1 day, even
    // where the end lies before the start.
    const TDateTime monday = EncodeDateTime(2024, 12, 2, 23, 59, 0, 0);
    const std::vector<std::tuple<TDateTime, TDateTime, std::string>> durations{
        {monday, EncodeDateTime(2024, 12, 2, 0, 0, 0, 0), "1 Day"},
        {monday, EncodeDateTime(2024, 12, 2, 23, 59, 59, 0), "1 Day"},
        {monday, EncodeDateTime(2024, 12, 3, 0, 0, 0, 0), "1 Day"},
        {monday, EncodeDateTime(2024, 12, 4, 0, 0, 1, 0), "2 Days"},
        {monday, EncodeDateTime(2024, 12, 12, 6, 0, 0, 0), "10 Days"}};
    for (const auto &[start, end, text] : durations)
        EXPECT_EQ(TExportsView::DurationText(start, end), text) << DateTimeToStr(end);
}

// Reads the rows twice: first with no download folder contents made by the test, so that the last
// column is empty throughout, then after files appear behind the view's back.
TEST_F(ExportsView, ShowsEachRequestsTextsAndWhetherItsArchiveIsDownloaded)
{
    const TExportsSeed &s = Seeded();
    NewView(AllKeys());
    using T = std::array<std::string, TExportsView::ColumnCount>;
    // The system's name is followed by the request's key in brackets, which tells apart rows of
    // the same system.
    const std::string north = "North   (";
    const std::vector<std::pair<int, T>> rows{
        {s.Complete, {north + std::to_string(s.Complete) + ")", "02-Dec-24", "2 Days", "User", "2.05 KB", "Complete", ""}},
        {s.Failed, {north + std::to_string(s.Failed) + ")", "02-Dec-24", "1 Day", "User", "", "Failed", ""}},
        {s.Initialising, {north + std::to_string(s.Initialising) + ")", "02-Dec-24", "1 Day", "User", "",
                          "Initialising", ""}},
        {s.Cancelled, {north + std::to_string(s.Cancelled) + ")", "02-Dec-24", "1 Day", "User", "", "Cancelled", ""}},
        {s.Deleted, {north + std::to_string(s.Deleted) + ")", "02-Dec-24", "1 Day", "User", "", "Deleted", ""}},
        {s.Scheduled, {north + std::to_string(s.Scheduled) + ")", "02-Dec-24", "1 Day", "System", "",
                       "Scheduled for " + TableDateTime(Schedule), ""}},
        {s.Expiring, {north + std::to_string(s.Expiring) + ")", "02-Dec-24", "1 Day", "System", "5 MB",
                      "Complete. Expires in 2 Days", ""}}};
    for (const auto &[key, texts] : rows)
        EXPECT_EQ(Texts(key), texts) << key;

    std::filesystem::create_directories(View->ExportFolder());
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // Tick. Its content isn't the archive's: a file of the right name is enough for "Yes".
    std::ofstream(std::filesystem::path(View->ExportFolder()) / ArchiveName) << "earlier";
    // A folder of the archive's name does not count as downloaded.
    std::filesystem::create_directories(std::filesystem::path(View->ExportFolder()) / "North_System_2.7z");
    Tick();
    EXPECT_EQ(Texts(s.Complete)[TExportsView::colDownloaded], "Yes");
    EXPECT_EQ(Texts(s.Expiring)[TExportsView::colDownloaded], "");
}

// Sets the clock around the moment of expiry and asks for the status directly, so no Tick or
// repaint is involved.
TEST_F(ExportsView, TellsTheTimeLeftOfASystemExportOnTheClock)
{
    NewView({Seeded().Expiring});
    const auto expiry = Seeded().ExpiringCompleted + std::chrono::minutes(RetainMinutes);
    const TExportRequest &request = *View->Exports().GetItemByPrimaryKey(Seeded().Expiring);
    // Offsets from the expiry: negative is time still left, positive is time past it. The time
    // left is cut down to the largest whole unit, so 59 s gives 0 minutes, 90 minutes give 1 hour
    // and 51 hours give 2 days; past the expiry it stays at 0 and doesn't go negative. The unit
    // keeps its plural, as in "1 Hours".
    const std::vector<std::pair<std::chrono::system_clock::duration, std::string>> cases{
        {std::chrono::minutes(5), "Complete. Expires in 0 Minutes"},
        {std::chrono::minutes(0), "Complete. Expires in 0 Minutes"},
        {-std::chrono::seconds(59), "Complete. Expires in 0 Minutes"},
        {-std::chrono::minutes(59), "Complete. Expires in 59 Minutes"},
        {-std::chrono::minutes(90), "Complete. Expires in 1 Hours"},
        {-std::chrono::hours(23), "Complete. Expires in 23 Hours"},
        {-(std::chrono::hours(2 * 24 + 3)), "Complete. Expires in 2 Days"}};
    for (const auto &[fromExpiry, text] : cases) {
        Clock.Set(expiry + fromExpiry);
        EXPECT_EQ(View->GetExportStatus(request), text);
    }
}

// The Expiring request is published while automatic exports are hidden, which shows that the
// choice holds for rows added later and not just for those present when it was made.
TEST_F(ExportsView, HidesSystemExportsUntilAskedAlsoThoseArrivingLater)
{
    const TExportsSeed &s = Seeded();
    NewView({s.Complete, s.Scheduled});
    QToolButton &toggle = *View->SpeedButtonShowAutomaticExports;
    EXPECT_EQ(toggle.text().toStdString(), "Show Automatic Exports");
    Tick();
    EXPECT_TRUE(RowHidden(s.Scheduled));
    EXPECT_FALSE(RowHidden(s.Complete));
    Publish({s.Complete, s.Scheduled, s.Expiring});
    Tick();
    EXPECT_TRUE(RowHidden(s.Expiring));

    toggle.click();
    EXPECT_EQ(toggle.text().toStdString(), "Hide Automatic Exports");
    EXPECT_FALSE(RowHidden(s.Scheduled));
    Tick();
    EXPECT_FALSE(RowHidden(s.Expiring));
    toggle.click();
    EXPECT_EQ(toggle.text().toStdString(), "Show Automatic Exports");
    EXPECT_TRUE(RowHidden(s.Scheduled));
    EXPECT_TRUE(RowHidden(s.Expiring));
}

// Failed is selected first because its state offers Delete: once the shorter list drops it, both
// the selection and the button have to go, or a click would act on a request no longer listed.
TEST_F(ExportsView, AnEmptyKeyListEmptiesTheGridAndAShorterOneDropsTheRest)
{
    const TExportsSeed &s = Seeded();
    NewView({s.Complete, s.Failed, s.Scheduled});
    Select(s.Failed);
    Publish({s.Complete});
    EXPECT_EQ(View->Selected(), nullptr);
    EXPECT_FALSE(View->anDelete->isVisible());
    Publish({});
    EXPECT_EQ(Grid().RootNodeCount(), 0);
}

TEST_F(ExportsView, FetchesAChangedRequestAgain)
{
    const TExportsSeed &s = Seeded();
    NewView({s.Complete, s.Failed});
    // Taken before the change, so that the comparison below counts just the fetches that the two
    // messages cause.
    const int fetched = View->DataCount();
    ChangeOnServer(s.Failed, [](TExportRequest &r) { r.SetProgressCurrentSteps(9); });
    // Only a list with keys asks the server.
    TCVLocalMessage::SendMessage("MLEVENT_EXPORT_JOBS_CHANGED", "");
    TCVLocalMessage::SendMessage("MLEVENT_EXPORT_JOBS_CHANGED", std::to_string(s.Failed));
    ASSERT_TRUE(Client->RunUntil([&] { return View->DataCount() > fetched; }));
    // Exactly one more: the message without keys must not have caused a fetch of its own. The
    // count of requests stays at 2, so the fetched one replaces its older copy and isn't added
    // beside it.
    EXPECT_EQ(View->DataCount(), fetched + 1);
    EXPECT_EQ(View->Exports().Count(), 2);
    EXPECT_EQ(View->Exports().GetItemByPrimaryKey(s.Failed)->GetProgressCurrentSteps(), 9);
    // Takes the 9 out of the stored request again, so that it doesn't stay behind on the server.
    ChangeOnServer(s.Failed, [](TExportRequest &r) { r.SetProgressCurrentSteps(3); });
}

// The rule by itself, on requests made here and never stored: 1 and 4 can be cancelled, 5 and 6
// deleted, and 5 alone downloaded. No request at all offers nothing, which is the case while no
// row is focused.
TEST(ExportsViewButtons, ByTheRequestsState)
{
    struct TCase {
        int State;
        TExportsView::TButtons Buttons;
    };
    for (const TCase &c : {TCase{0, {false, false, false}}, TCase{1, {true, false, false}},
                           TCase{2, {false, false, false}}, TCase{4, {true, false, false}},
                           TCase{5, {false, true, true}}, TCase{6, {false, true, false}},
                           TCase{7, {false, false, false}}, TCase{8, {false, false, false}}}) {
        const std::unique_ptr<TExportRequest> request = TExportRequest::Create();
        request->SetExportState(c.State);
        const TExportsView::TButtons buttons = TExportsView::ButtonsFor(request.get());
        EXPECT_EQ(buttons.Cancel, c.Buttons.Cancel) << c.State;
        EXPECT_EQ(buttons.Delete, c.Buttons.Delete) << c.State;
        EXPECT_EQ(buttons.Download, c.Buttons.Download) << c.State;
    }
    const TExportsView::TButtons none = TExportsView::ButtonsFor(nullptr);
    EXPECT_FALSE(none.Cancel || none.Delete || none.Download);
}

// Builds the view by hand instead of through NewView, so that the keys come from the server's own
// answer to the refresh and not from a list the test publishes.
TEST_F(ExportsView, TheServersKeyListBringsTheRequestsInAfterARefresh)
{
    const TExportsSeed &s = Seeded();
    Client->HoldNotifications(false);
    View = std::make_unique<TExportsView>();
    View->show();
    UpdateSecureActions(*View);
    View->btnRefresh->click();
    ASSERT_TRUE(Client->RunUntil([&] { return View->Exports().Count() == static_cast<int>(AllKeys().size()); },
                                 std::chrono::seconds(20)));
    Tick();
    EXPECT_EQ(Texts(s.Complete)[TExportsView::colProgress], "Complete");
    EXPECT_EQ(Grid().RootNodeCount(), static_cast<int>(AllKeys().size()));
}

TEST_F(ExportsView, NewExportOpensTheDialogAndItsCancelSendsNothing)
{
    NewView({Seeded().Complete});
    UpdateSecureActions(*View);
    bool newExport = false;
    // Has to be set before the click, because a modal dialog holds the click until it closes. A
    // window of another type is closed as well, so that the test fails on the flag instead of
    // hanging.
    OnNextModal([&](QWidget &modal) {
        auto *dialog = dynamic_cast<TfrmNewExport *>(&modal);
        newExport = dialog != nullptr;
        if (dialog)
            dialog->btnCancel->click();
        else
            modal.close();
    });
    View->btnNewExport->click();
    EXPECT_TRUE(newExport);
    // The server made no request after the seeded ones.
    TCvServerModule calls(LogInCallSide(World(), World().Admin()));
    // The key a new request would have received. Asking for a key that isn't stored makes the call
    // throw, so the exception is the proof that nothing was created.
    TIntegerList next;
    next.Add(std::ranges::max(AllKeys()) + 1);
    TExportRequests stored;
    EXPECT_THROW(TCvServerModule::GetExportRequests(next, stored, calls.Connection()), std::exception);
}

// Goes through the grid's selection to the actions and their buttons, where ButtonsByState's rule
// is checked on the request alone.
TEST_F(ExportsView, OffersTheButtonsByTheFocusedRequestsState)
{
    const TExportsSeed &s = Seeded();
    NewView(AllKeys());
    UpdateSecureActions(*View);
    EXPECT_FALSE(View->anCancel->isVisible());
    EXPECT_FALSE(View->anDelete->isVisible());
    EXPECT_FALSE(View->anDownload->isVisible());
    struct TCase {
        int Key;
        bool Cancel, Delete, Download;
    };
    for (const TCase &c : {TCase{s.Scheduled, true, false, false}, TCase{s.Initialising, false, false, false},
                           TCase{s.Complete, false, true, true},
                           TCase{s.Failed, false, true, false}, TCase{s.Cancelled, false, false, false},
                           TCase{s.Deleted, false, false, false}}) {
        // The Scheduled row starts hidden and has to be shown before it can be selected. The click
        // is conditional because a second one would hide the row again.
        if (RowHidden(c.Key))
            View->SpeedButtonShowAutomaticExports->click();
        Select(c.Key);
        EXPECT_EQ(Shown(*View->anCancel), c.Cancel) << c.Key;
        EXPECT_EQ(Shown(*View->anDelete), c.Delete) << c.Key;
        EXPECT_EQ(Shown(*View->anDownload), c.Download) << c.Key;
        // isVisibleTo asks whether the button would show if the view did, so the result doesn't
        // depend on the view's own window being on screen.
        EXPECT_EQ(View->btnCancel->isVisibleTo(View.get()), c.Cancel) << c.Key;
        EXPECT_EQ(View->btnDelete->isVisibleTo(View.get()), c.Delete) << c.Key;
        EXPECT_EQ(View->btnDownload->isVisibleTo(View.get()), c.Download) << c.Key;
    }
    EXPECT_TRUE(Shown(*View->anNewExport));
    EXPECT_TRUE(Shown(*View->anOpenExportFolder));
    EXPECT_TRUE(Shown(*View->anRefresh));
    EXPECT_FALSE(View->anCopyTo->isVisible());
}

// Checks the two sides separately: the view offers the user nothing to click, and the server turns
// down the same kind of request when it is sent without the view.
TEST_F(ExportsView, AUserGetsNoneOfTheAdministratorsActionsAndTheServerRefusesHisRequest)
{
    const TExportsSeed &s = Seeded();
    LogInAs(World().User());
    NewView({s.Scheduled, s.Complete});
    View->SpeedButtonShowAutomaticExports->click();
    Select(s.Scheduled);
    for (TSecureAction *action : {View->anNewExport, View->anOpenExportFolder, View->anRefresh, View->anCancel})
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    // The buttons are the guarded actions': a click reaches no handler, so
    // no request goes out for the server to refuse.
    View->btnCancel->click();
    View->btnRefresh->click();
    View->btnOpenExportFolder->click();
    Select(s.Complete);
    EXPECT_FALSE(View->anDelete->isEnabled());
    View->btnDelete->click();
    // The condition is never true, so this simply lets the client run for 300 ms; an effect of the
    // clicks that arrives late would still be seen by the checks that follow.
    Client->RunUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(Dialogs->Shown().size(), 0U);
    EXPECT_FALSE(std::filesystem::exists(View->ExportFolder()));

    TIntegerList strings, kinds;
    strings.Add(1);
    kinds.Add(5);
    try {
        ServerCalls().PushExportControlRequest(World().R3300(), strings, kinds, Monday, Wednesday, {"csv"});
        // Reached only if the call didn't throw. FAIL records the failure and returns from the
        // test, so the handler below doesn't take it for the refusal.
        FAIL() << "the server took the request";
    } catch (const std::exception &e) {
        EXPECT_EQ(std::string(e.what()), "Access denied: RPC_PUSH_EXPORT_CONTROL_REQUEST");
    }
}

TEST_F(ExportsView, DownloadsAnArchiveIntoTheDocumentsExportsFolder)
{
    const TExportsSeed &s = Seeded();
    NewView({s.Complete});
    const std::filesystem::path target = std::filesystem::path(View->ExportFolder()) / ArchiveName;
    // The folder must not exist yet, so that the download is seen to create it.
    ASSERT_FALSE(std::filesystem::exists(View->ExportFolder()));
    Select(s.Complete);
    View->btnDownload->click();
    // Both conditions are needed: not downloading is also true before the transfer begins, and the
    // file shows that it has finished under its final name.
    ASSERT_TRUE(Client->RunUntil([&] { return !View->Downloading(s.Complete) && std::filesystem::exists(target); }));
    EXPECT_EQ(std::filesystem::file_size(target), static_cast<std::uintmax_t>(ArchiveBytes));
    EXPECT_FALSE(std::filesystem::exists(target.string() + ".part"));
    Tick();
    EXPECT_EQ(Texts(s.Complete)[TExportsView::colDownloaded], "Yes");
    EXPECT_EQ(Texts(s.Complete)[TExportsView::colProgress], "Complete");
    EXPECT_TRUE(Dialogs->Messages().empty());

    View->btnOpenExportFolder->click();
    EXPECT_EQ(Dialogs->Opened(), std::vector<std::string>{View->ExportFolder()});
}

// An earlier file of the same name is put in place first, to show that a failed download leaves it
// untouched. The second round shows that the first failure left nothing behind that blocks another
// try.
TEST_F(ExportsView, AFailedDownloadIsShownAndCanBeTriedAgain)
{
    const TExportsSeed &s = Seeded();
    NewView({s.Missing});
    const std::filesystem::path target = std::filesystem::path(View->ExportFolder()) / MissingName;
    std::filesystem::create_directories(View->ExportFolder());
    std::ofstream(target) << "earlier";
    Select(s.Missing);
    for (int attempt = 1; attempt <= 2; ++attempt) {
        View->btnDownload->click();
        // Messages add up over the rounds, so the count equals the number of the attempt: one
        // after the first failure, two after the second.
        ASSERT_TRUE(Client->RunUntil([&] { return Dialogs->Messages().size() == static_cast<std::size_t>(attempt); }));
        EXPECT_FALSE(View->Downloading(s.Missing));
        EXPECT_EQ(Texts(s.Missing)[TExportsView::colProgress], "Complete");
    }
    EXPECT_FALSE(std::filesystem::exists(target.string() + ".part"));
    std::ifstream kept(target);
    std::string earlier;
    kept >> earlier;
    EXPECT_EQ(earlier, "earlier");
}

TEST_F(ExportsView, AnArchiveShrinkingMidTransferEndsTheDownloadWithAnError)
{
    const TExportsSeed &s = Seeded();
    NewView({s.Complete});
    const std::filesystem::path archive = ServerExports() / ArchiveName;
    // Replaces the small archive of ArchiveBytes with 8 MB, so that the transfer lasts long enough
    // to be caught between its start and its end.
    std::ofstream(archive, std::ios::binary) << std::string(8 * 1048576, 'y');
    Select(s.Complete);
    View->btnDownload->click();
    // Cut short once the transfer is under way.
    bool cut = false;
    // The condition is evaluated again and again while the client runs, so it also does the
    // cutting: once, and not before a fraction above 0 shows that data has arrived. Waiting then
    // goes on until the error message appears.
    ASSERT_TRUE(Client->RunUntil([&] {
        float fraction = 0;
        if (!cut && View->Downloading(s.Complete, &fraction) && fraction > 0) {
            std::filesystem::resize_file(archive, 100);
            cut = true;
        }
        return !Dialogs->Messages().empty();
    }, std::chrono::seconds(30)));
    // Puts an archive of ArchiveBytes back before the checks, since the plain download test
    // expects that size.
    std::ofstream(archive, std::ios::binary | std::ios::trunc) << std::string(ArchiveBytes, 'x');
    // Without this an error from some other cause, before the file was cut, would pass for the
    // expected one.
    EXPECT_TRUE(cut);
    EXPECT_FALSE(View->Downloading(s.Complete));
    EXPECT_EQ(Texts(s.Complete)[TExportsView::colProgress], "Complete");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(View->ExportFolder()) / ArchiveName));
}

} // namespace
