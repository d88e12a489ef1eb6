/*
 * Runs the measurement view against a simulator that can be stopped and restarted, and checks
 * real-time plotting, automatic refresh, failure handling, saved files, reports and rights. A test
 * picks a system and a data source, checks blocks, selects an event row and presses an add button;
 * the resulting traces are then read from the graph. Refresh timing hangs on a fake clock that the
 * tests advance themselves, and a rise in graph 1's redraw count tells them that an answer has
 * been drawn. Answers to modal and file dialogs must be queued before the click that opens them.
 */
#include "client/views/tests/MeasurementViewWorld.h"

#include "client/foundation/uDataHeaderMode.h"
#include "client/foundation/uSecureAction.h"
#include "client/reporting/uGraphSelect.h"
#include "client/testkit/CallSideLogin.h"
#include "model/users/uCvUser.h"
#include "model/users/uVeltoAction.h"
#include "model/users/uVeltoActionSetting.h"
#include "qtplatform/tests/WindowShot.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

using namespace model;

namespace fs = std::filesystem;

using MeasurementViewRealTime = MeasurementViewWorld;

namespace {

// The real-time rows of the list: both capacity memories and the recharge
// memory of the selected string.
std::vector<std::string> Modes(const TEventRows &rows)
{
    // Duplicates are kept, so the size of the sorted result is also the number of rows.
    std::vector<std::string> modes;
    for (const TEventDisplay &row : rows.Rows())
        modes.push_back(row.Mode);
    std::sort(modes.begin(), modes.end());
    return modes;
}

} // namespace

// ---- Real time ----

class MeasurementViewLive : public MeasurementViewWorld {
protected:
    // Real time on North, block 3 of string 1 checked, the recharge memory
    // plotted on graph 1.
    void PlotRecharge()
    {
        // The order matters: the system fills the block list, real time fills the event list, and
        // the add button plots the selected event for the checked blocks. One block and one event
        // give exactly one trace, on which Trace() relies.
        View->SetID(Seed().North);
        View->rbRealTime->click();
        ASSERT_TRUE(View->rbRealTime->isChecked());
        CheckBlocks({3});
        const int row = RowAt(RechargeStart());
        ASSERT_GE(row, 0);
        View->vstEvents->SelectRow(row);
        View->bnAdd1->click();
        ASSERT_EQ(Traces(1).Count(), 1);
    }
    // Looks the trace up on each call instead of keeping a reference, so a check after a refresh
    // reads what graph 1 holds at that moment. There must be at least one trace.
    TGraphDetailRef &Trace() const { return *Traces(1).GetItem(0); }
    // Meaningful only against an earlier value: tests save the count, act, and wait for it to rise
    // or check that it has not.
    int Redraws() const { return View->Graph1->RedrawCount(); }
    // Runs the window's events on the fake clock standing still.
    void RunStill(std::chrono::milliseconds span)
    {
        // The deadline is real time from steady_clock, not the tests' own Clock, so the window
        // handles its events without the refresh interval coming any nearer. The short sleep keeps
        // the loop from spinning.
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

TEST_F(MeasurementViewLive, RealTimeListsTheMemoriesAndPlotsOneThroughTheServer)
{
    View->SetID(Seed().North);
    EXPECT_FALSE(View->cbAutoRefresh->isVisible());
    View->rbRealTime->click();

    EXPECT_FALSE(View->bnEditFilter->isEnabled());
    EXPECT_TRUE(View->bnRefresh->isVisible());
    EXPECT_TRUE(View->cbAutoRefresh->isVisible());
    // Two full capacity memories and a full recharge memory of string 1.
    const std::vector<std::string> modes = Modes(View->EventRows());
    ASSERT_EQ(modes.size(), 3U);
    for (const std::string &mode : modes)
        EXPECT_TRUE(IsMemoryRealTime(mode)) << mode;
    EXPECT_GE(RowAt(RechargeStart()), 0);
    EXPECT_GE(RowAt(CapacityStart(0)), 0);
    EXPECT_GE(RowAt(CapacityStart(1)), 0);

    // Two checked blocks and one selected memory give two traces, one for each block.
    CheckBlocks({3, 4});
    View->vstEvents->SelectRow(RowAt(CapacityStart(1)));
    View->bnAdd1->click();
    ASSERT_EQ(Traces(1).Count(), 2);
    const TGraphDetailRef &trace = *Traces(1).GetItem(0);
    EXPECT_EQ(trace.DeviceInputID(), Seed().Block3);
    EXPECT_EQ(trace.DataDetails().Count(), views::CapacitySamples);
    EXPECT_EQ(Points(trace), views::CapacitySamples);
    EXPECT_NEAR(trace.DataDetails().GetItem(0)->GetValue(), views::BlockVolts(3, 0) - 0.5 / 4, 0.011);
    // A real-time trace is able to refresh itself but does not do so until the box is ticked.
    EXPECT_TRUE(trace.CanAutoUpdate());
    EXPECT_FALSE(trace.AutoUpdate());

    // Back to the database: the box stays while a real-time trace is shown.
    View->rbDatabase->click();
    EXPECT_TRUE(View->bnEditFilter->isEnabled());
    EXPECT_FALSE(View->bnRefresh->isVisible());
    EXPECT_TRUE(View->cbAutoRefresh->isVisible());
    // Clearing removes the last real-time traces, and with the database as the source nothing
    // keeps the box visible any longer.
    View->Graph1->ClearButton->click();
    EXPECT_FALSE(View->cbAutoRefresh->isVisible());
}

TEST_F(MeasurementViewLive, AutoRefreshAsksFiveSecondsAfterEachResultAndReplacesTheTrace)
{
    PlotRecharge();
    ASSERT_EQ(Trace().DataDetails().Count(), views::RechargeSamples);
    // Taken before the click, because the click sends the first request at once and its redraw
    // must count as new.
    const int first = Redraws();
    View->cbAutoRefresh->click();
    ASSERT_TRUE(View->cbAutoRefresh->isChecked());
    ASSERT_TRUE(Trace().AutoUpdate());
    // The first request at once.
    ASSERT_TRUE(Client->RunUntil([&] { return Redraws() > first; }, std::chrono::seconds(30)));
    const int answered = Redraws();

    // The memory grows; no request before 5 s have passed on the clock.
    SetRechargeMemory(1, 20, 1);
    RunStill(std::chrono::milliseconds(600));
    // The clock moves 4.7 s here and 0.4 s further down, 5.1 s together. At 4.7 s the graph must
    // be unchanged although the memory already holds 20 samples; past 5 s the next request fetches
    // them.
    Clock.Advance(std::chrono::milliseconds(4700));
    RunStill(std::chrono::milliseconds(600));
    EXPECT_EQ(Redraws(), answered);
    EXPECT_EQ(Trace().DataDetails().Count(), views::RechargeSamples);
    Clock.Advance(std::chrono::milliseconds(400));
    ASSERT_TRUE(Client->RunUntil([&] { return Trace().DataDetails().Count() == 20; }, std::chrono::seconds(30)));
    EXPECT_EQ(Points(Trace()), 20);
    EXPECT_EQ(View->Graph1->Table->RootNodeCount(), 20);

    // Hiding the view stops the refresh, showing it again restarts it.
    View->hide();
    EXPECT_FALSE(Trace().AutoUpdate());
    View->show();
    EXPECT_TRUE(Trace().AutoUpdate());
}

TEST_F(MeasurementViewLive, StopDuringARequestTakesItsResultAndAsksNoMore)
{
    PlotRecharge();
    const int first = Redraws();
    View->SetAutoRefresh(true);
    // Follows directly on the start with no event processing between, so the first request has
    // been sent but its answer not yet handled. That one answer is still drawn, as the wait below
    // shows.
    View->SetAutoRefresh(false);
    EXPECT_FALSE(View->cbAutoRefresh->isChecked());
    EXPECT_FALSE(Trace().AutoUpdate());
    ASSERT_TRUE(Client->RunUntil([&] { return Redraws() > first; }, std::chrono::seconds(30)));
    const int answered = Redraws();
    // The condition is never true, so this waits out the full span. Fifteen seconds would leave
    // room for several 5-second intervals, so an unchanged redraw count means that no further
    // request was made.
    Client->RunUntil([] { return false; }, std::chrono::seconds(3));  // 15 s on the clock
    EXPECT_EQ(Redraws(), answered);
}

TEST_F(MeasurementViewLive, AFailingRefreshShowsTheFailurePanelAndStopsTheRefresh)
{
    PlotRecharge();
    // Stopped after plotting and before the click, so there is a trace to refresh and the very
    // first request fails.
    StopSimulator();
    View->cbAutoRefresh->click();
    ASSERT_TRUE(Client->RunUntil([&] { return View->pnError->isVisible(); }, std::chrono::seconds(60)));
    const std::string details = View->mmDetails->toPlainText().toStdString();
    // The details hold the exception's class name on the first line and its message after the line
    // break; both parts must be there.
    const std::size_t lineBreak = details.find('\n');
    ASSERT_NE(lineBreak, std::string::npos) << details;
    EXPECT_EQ(details.substr(0, lineBreak), "ERPCServerException") << details;
    EXPECT_FALSE(details.substr(lineBreak + 1).empty());
    EXPECT_FALSE(View->cbAutoRefresh->isChecked());
    EXPECT_FALSE(Trace().AutoUpdate());
    // A refresh failure leaves the data source as it is.
    EXPECT_TRUE(View->rbRealTime->isChecked());
    // A wait cursor must not outlive the failed request; null means that no override is left.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // "Retry" after a refresh failure only closes the panel.
    RestartSimulator();
    View->bnRetry->click();
    EXPECT_FALSE(View->pnError->isVisible());
    EXPECT_TRUE(View->rbRealTime->isChecked());
    EXPECT_EQ(Traces(1).Count(), 1);
}

TEST_F(MeasurementViewLive, AFailingHeaderReadGoesBackToTheDatabaseAndRetryReturns)
{
    View->SetID(Seed().North);
    // Stopped before real time is chosen, so it is the reading of the memory list that fails.
    // Unlike a failed refresh, this puts the source back to the database, and "Retry" then repeats
    // the switch.
    StopSimulator();
    View->rbRealTime->click();
    ASSERT_TRUE(Client->RunUntil([&] { return View->pnError->isVisible(); }, std::chrono::seconds(60)));
    EXPECT_TRUE(View->rbDatabase->isChecked());
    EXPECT_NE(View->mmDetails->toPlainText().indexOf(QStringLiteral("Exception")), -1);
    // The database's events again.
    EXPECT_GE(RowAt(Seed().Discharge), 0);

    RestartSimulator();
    View->bnRetry->click();
    EXPECT_TRUE(View->rbRealTime->isChecked());
    EXPECT_FALSE(View->pnError->isVisible());
    EXPECT_EQ(Modes(View->EventRows()).size(), 3U);
    EXPECT_GE(RowAt(RechargeStart()), 0);
}

// ---- Outputs ----

using MeasurementViewOutputs = MeasurementViewWorld;

namespace {

std::string FileText(const fs::path &path)
{
    // Binary mode keeps CR LF as written, which the line-end counts depend on. A file that cannot
    // be opened gives an empty string, so a comparison fails instead of throwing.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Without a CR LF, find() returns npos and the whole text comes back.
std::string FirstLine(const std::string &text) { return text.substr(0, text.find("\r\n")); }

} // namespace

TEST_F(MeasurementViewOutputs, SaveToFileAsksForTheGraphOnlyWhenBothHoldTraces)
{
    // The arguments are graph, string, blocks and event time. One trace on each graph is what
    // makes the save button ask which one to write.
    PlotBlocks(1, 1, {3}, Seed().Discharge);
    PlotBlocks(2, 2, {25}, Seed().DischargeOf(2));
    ASSERT_EQ(Traces(1).Count(), 1);
    ASSERT_EQ(Traces(2).Count(), 1);
    const std::string graph1 = Traces(1).GetItem(0)->DataSourceDescription();
    const std::string graph2 = Traces(2).GetItem(0)->DataSourceDescription();
    // Graph 2's description must hold a comma, because the checks below expect such a header in
    // quotes, while graph 1's is expected bare.
    ASSERT_NE(graph2.find(','), std::string::npos) << graph2;
    const fs::path folder = DocumentsFolder();
    UpdateSecureActions(*View);
    ASSERT_TRUE(View->actSaveToFile->isEnabled());

    // The system bar's button: the graph select dialog asks; chart 2 chosen.
    bool asked = false;
    OnNextModal([&](QWidget &modal) {
        asked = true;
        auto &select = dynamic_cast<TGraphSelect &>(modal);
        // Index 1 is the second entry, chart 2, since combo box indexes start at 0.
        select.ComboBoxChartNumber->setCurrentIndex(1);
        select.Button1->click();
    });
    Dialogs->AnswerFile((folder / "both.csv").string());
    View->bnSaveToFile->click();
    EXPECT_TRUE(asked);
    EXPECT_EQ(FirstLine(FileText(folder / "both.csv")), "Date Time,\"" + graph2 + "\"");

    // Cancelled: nothing is asked for a file.
    const std::size_t shown = Dialogs->Shown().size();
    OnNextModal([](QWidget &modal) { dynamic_cast<TGraphSelect &>(modal).ButtonCancel->click(); });
    View->bnSaveToFile->click();
    EXPECT_EQ(Dialogs->Shown().size(), shown);

    // Graph 2's menu saves graph 2 without asking; graph 1's menu graph 1.
    Dialogs->AnswerFile((folder / "menu2").string());
    View->Graph2->SaveToFileAction->trigger();
    EXPECT_EQ(FirstLine(FileText(folder / "menu2.txt")), "Date Time,\"" + graph2 + "\"");
    Dialogs->AnswerFile((folder / "menu1.csv").string());
    View->Graph1->SaveToFileAction->trigger();
    const std::string saved = FileText(folder / "menu1.csv");
    EXPECT_EQ(FirstLine(saved), "Date Time," + graph1);
    // A row per reading, CR LF after each.
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), views::DischargeReadings + 1);
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\r'), views::DischargeReadings + 1);
    EXPECT_NE(saved.find(",Err"), std::string::npos);

    // Only graph 2 holds traces: the system bar acts on it without asking.
    View->Graph1->ClearButton->click();
    Dialogs->AnswerFile((folder / "only2.csv").string());
    View->bnSaveToFile->click();
    EXPECT_EQ(FirstLine(FileText(folder / "only2.csv")), "Date Time,\"" + graph2 + "\"");

    // A file that cannot be written: the error box.
    Dialogs->AnswerFile((folder / "missing" / "x.csv").string());
    View->bnSaveToFile->click();
    ASSERT_FALSE(Dialogs->Messages().empty());
    // rfind with position 0 tests for a prefix: it returns 0 only if the message starts with this
    // text.
    EXPECT_EQ(Dialogs->Messages().back().rfind("Unable to save file.\n", 0), 0U) << Dialogs->Messages().back();
    EXPECT_TRUE(View->bnSaveToFile->isEnabled());
}

TEST_F(MeasurementViewOutputs, ViewReportWritesTheMeasurementReportAndOpensItOnce)
{
    UpdateSecureActions(*View);
    // With no trace plotted there is nothing to report on. The action's state is read only after
    // UpdateSecureActions, here and again after plotting.
    EXPECT_FALSE(View->actViewReport->isEnabled());
    PlotBlocks(1, 1, {3, 4}, Seed().Discharge);
    UpdateSecureActions(*View);
    ASSERT_TRUE(View->actViewReport->isEnabled());
    View->bnViewReport->click();

    const std::vector<std::string> opened = Dialogs->Opened();
    ASSERT_EQ(opened.size(), 1U);
    const fs::path pdf(opened.front());
    EXPECT_EQ(pdf.parent_path(), DocumentsFolder());
    EXPECT_TRUE(std::regex_match(pdf.filename().string(),
                                 std::regex(R"(Measurement Report - \d\d\.\d\d\.\d\d\.pdf)")))
        << pdf.filename();
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_EQ(FileText(pdf).rfind("%PDF", 0), 0U);
    // The archive went into the PDF.
    EXPECT_FALSE(fs::exists(fs::path(pdf).replace_extension(".raf")));

    // Graph 2's menu with graph 2 empty: nothing.
    View->Graph2->ViewReportAction->trigger();
    EXPECT_EQ(Dialogs->Opened().size(), 1U);
}

// ---- Rights ----

class MeasurementViewRights : public MeasurementViewWorld {
protected:
    // The administrator sets the level's right to the action: allowed, or
    // denied and still shown.
    static void SetLevelRight(TCvServerModule &admin, int level, int code, bool allowed)
    {
        TVeltoActionSettings settings;
        admin.GetVeltoActionSettings(level, settings);
        // Searches the level's settings by action code and stops at the first match. Running
        // through the loop without one fails the test, because the later checks would otherwise
        // run with the wrong rights.
        for (TVeltoActionSetting *setting : settings.Records())
            if (setting->GetVeltoActionCode() == code) {
                setting->SetSettings(EncodeVeltoActionSettings(allowed, true));
                admin.SetVeltoActionSetting(*setting);
                // Reads the setting back into a fresh record, so a change that was not stored
                // shows up here and not later as a puzzling button state.
                const std::unique_ptr<TVeltoActionSetting> stored = TVeltoActionSetting::Create();
                admin.GetVeltoActionSetting(setting->GetVeltoActionSettingID(), *stored);
                ASSERT_EQ(stored->GetSettings(), setting->GetSettings());
                return;
            }
        FAIL() << "the level has no setting of " << code;
    }
};

TEST_F(MeasurementViewRights, TheOutputAndRefreshActionsFollowTheLoggedInLevel)
{
    // The administrator has a login of its own, apart from the one the view uses, so rights can be
    // changed while the guest is logged in.
    TCvServerModule admin(LogInCallSide(World(), World().Admin()));
    const std::unique_ptr<TCvUser> guest = TCvUser::Create();
    admin.GetUser(World().Guest().UserID, *guest);
    const int level = guest->GetAccessLevel();
    // The two cases are opposites, so each of the three rights is seen once granted and once
    // denied.
    const struct TCase {
        bool Save, Report, Refresh;
    } cases[] = {{false, true, false}, {true, false, true}};
    for (const TCase &c : cases) {
        SetLevelRight(admin, level, ACTION_MEASUREMENT_SAVE_DATA, c.Save);
        SetLevelRight(admin, level, ACTION_MEASUREMENT_PRINT_GRAPH, c.Report);
        SetLevelRight(admin, level, ACTION_MEASUREMENT_AUTO_REFRESH, c.Refresh);
        // The order is needed: rights are stored first, the old view goes before the login
        // changes, and the new view is made under the guest's login with the new rights.
        View.reset();
        LogInAs(World().Guest());
        NewView();
        EXPECT_EQ(View->actSaveToFile->ActionID(), 501);
        EXPECT_EQ(View->actViewReport->ActionID(), 502);
        EXPECT_EQ(View->actAutoRefresh->ActionID(), 503);
        PlotBlocks(1, 1, {3}, Seed().Discharge);
        ASSERT_EQ(Traces(1).Count(), 1);
        View->rbRealTime->click();
        UpdateSecureActions(*View);
        EXPECT_EQ(View->actSaveToFile->isEnabled(), c.Save);
        EXPECT_EQ(View->bnSaveToFile->isEnabled(), c.Save);
        EXPECT_EQ(View->actViewReport->isEnabled(), c.Report);
        // A denied action stays visible and is merely disabled, because SetLevelRight keeps the
        // shown flag set in both cases.
        EXPECT_TRUE(View->actAutoRefresh->isVisible());
        EXPECT_EQ(View->actAutoRefresh->isEnabled(), c.Refresh);
        EXPECT_EQ(View->cbAutoRefresh->isEnabled(), c.Refresh);
    }
}

// ---- The page as the operator sees it ----

TEST_F(MeasurementViewOutputs, ScreenshotWithTracesOnBothGraphsLimitsAndAGroupedEventList)
{
    PlotBlocks(2, 1, {3, 4, 5}, Seed().Discharge);
    // The limit lines belong to the trace selected in the legend, so a row is selected before the
    // box is clicked. Each line consists of two points, its start and its end.
    View->Graph2->SelectLegendRow(0);
    View->Graph2->ShowLimitsBox->click();
    ASSERT_EQ(View->Graph2->MaxWarning()->data()->size(), 2);
    // The time axis spans the traces: 119 minutes.
    EXPECT_NEAR(View->Graph2->Chart->xAxis->range().upper, (views::DischargeReadings - 1) * 60.0, 1.0);
    View->pcSelection->setCurrentWidget(View->tsString);
    for (int row = 0; row < View->clbStrings->count(); ++row)
        View->clbStrings->item(row)->setCheckState(Qt::Checked);
    const int group = RowAt(Seed().Discharge);
    ASSERT_GE(group, 0);
    ASSERT_TRUE(View->EventRows().Rows()[static_cast<std::size_t>(group)].IsGroup);
    // Selecting the group stands for the discharge of both strings, so with both checked a single
    // click on the add button gives two traces.
    View->vstEvents->SelectRow(group);
    View->bnAdd1->click();
    ASSERT_EQ(Traces(1).Count(), 2);
    View->Graph1->SelectLegendRow(0);
    View->Graph1->ShowLimitsBox->click();
    View->vstEvents->expandAll();
    // Plotting and showing limits on graph 1 must leave graph 2's lines in place, and its value
    // axis must still reach the high limit.
    EXPECT_EQ(View->Graph2->MaxWarning()->data()->size(), 2);
    EXPECT_GE(View->Graph2->Chart->yAxis->range().upper, views::HighLimit);
    // Handling one event can post others, such as layout and repaint, so several passes let the
    // window settle before the picture is taken.
    for (int pass = 0; pass < 20; ++pass)
        QCoreApplication::processEvents();
    SaveWindowShot(*View, "measurement-view-traces-limits-events");
}
