/*
 * Drives the report views inside the request wizard with scripted choices and clicks, then checks
 * either the controls or the item the server ends up with. Where a request is made, a test opens a
 * wizard, picks a report, fills in its view and passes the wizard to Request, which clicks the
 * generate button and returns the stored item. Views come back as the general form type and are
 * cast to their own class when a test needs its controls. The client settings are shared state, so
 * the test that changes them puts them back at its end.
 */
#include "client/reporting/tests/RequestViewWorld.h"

#include "client/foundation/uCvR3300Combobox.h"
#include "client/foundation/uCvR3300Lookup.h"
#include "client/foundation/uCvVeltoDateSelect.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/foundation/uVeltoButtons.h"
#include "client/reporting/uQuessaryView.h"
#include "client/reporting/uReportDateEdits.h"
#include "client/reporting/uReportSiteTestSummaryView_new.h"
#include "client/reporting/uSellomarView.h"
#include "client/reporting/uSiteAlarmHistoryReportView.h"
#include "qtplatform/tests/WindowShot.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

class RequestViews : public RequestViewWorld {};

// Each view's request as the report program reads it: the parameter text
// byte-equal to its golden file, the file name, period, note and
// controller. The file names' dates hold no "/", of which the report
// program would keep only what follows.
TEST_F(RequestViews, RequestsCarryTheGoldenParameterTexts)
{
    ASSERT_EQ(World().R3300(), 1) << "the golden files name the systems by these keys";
    ASSERT_EQ(World().R3302(), 2);
    const TDateTime march1 = EncodeDate(2024, 3, 1);
    const TDateTime march31 = EncodeDate(2024, 3, 31);
    // The controller number of an untouched item. Three of the cases expect the request to leave
    // it like that, while the rtVarnholt case expects 0.
    const int unset = TReportItem::Create()->GetR3300ID();
    struct TCase {
        int Type;
        std::function<void(TReportForm &)> Choose;
        const char *Golden;
        const char *Filename;
        TDateTime Start;
        TDateTime End;
        int R3300ID;
    };
    // Two kinds of period end appear here: the rtVarnholt case expects midnight at the start of
    // March 31, the others the last millisecond of the final day. The rtSiteLog case sets no
    // dates, so its period is the one the view proposes by itself.
    const TCase cases[] = {
        {rtVarnholt,
         [&](TReportForm &form) {
             // The cast is unchecked, so the class named here must be the one the wizard builds
             // for the report type in the same row.
             auto &view = static_cast<TReportSiteTestSummaryView &>(form);
             SetDateEditValue(*view.dtFrom, march1);
             SetDateEditValue(*view.dtTo, march31);
             view.cbByString->setChecked(true);
             view.cbIgnoreShort->setChecked(false);
             view.cbFormat->setCurrentText("CSV");
             view.cbTemperature->setCurrentText("Fahrenheit");
         },
         "SiteTestSummary.ini", "Discharge Summary - 01-03-2024 to 31-03-2024 - DS", march1, march31, 0},
        {rtQuessary,
         [&](TReportForm &form) {
             auto &view = static_cast<TQuessaryView &>(form);
             Choose(view, "North");
             view.dsRange->SetFromDate(march1);
             view.dsRange->SetToDate(march31);
             view.cbIgnoreShort->setChecked(true);
             view.cbFormat->setCurrentText("PDF");
             view.cbTemperature->setCurrentText("Celsius");
         },
         "Quessary.ini", "Discharge Activity - North - 01-03-2024 to 31-03-2024 - DA", march1,
         EncodeDateTime(2024, 3, 31, 23, 59, 59, 999), unset},
        {rtPellinor,
         [&](TReportForm &form) {
             auto &view = static_cast<TSiteAlarmHistoryReportView &>(form);
             Choose(view, "South");
             view.rbUTC->setChecked(true);
             view.cbFilterStringState->setChecked(false);
             view.dsRange->SetFromDate(march1);
             view.dsRange->SetToDate(march31);
         },
         "Pellinor.ini", "System Alarm History - South - 01-03-2024 to 31-03-2024 - SA", march1,
         EncodeDateTime(2024, 3, 31, 23, 59, 59, 999), unset},
        {rtSiteLog, [&](TReportForm &form) { Choose(form, "North"); }, "SystemLog.ini",
         "System Log - North - 15-11-2013 00.00.00 to 15-11-2013 23.59.59 - SL", EncodeDate(2013, 11, 15),
         EncodeDateTime(2013, 11, 15, 23, 59, 59, 999), unset},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Golden);
        const auto wizard = Wizard();
        wizard->ReportAction(c.Type)->trigger();
        TReportForm &view = *wizard->View(c.Type);
        c.Choose(view);
        AddGoldenNote(view);
        const auto item = Request(*wizard);
        // Stops the test before the item is dereferenced; a mere mismatch further down lets the
        // remaining cases run.
        ASSERT_TRUE(item);
        ExpectGoldenItem(*item, c.Type, c.Golden, c.Start, c.End, c.R3300ID);
        EXPECT_EQ(item->GetFilename(), c.Filename);
    }
}

// The event-time choices follow the model of the system chosen, in the
// picker or through the search button.
TEST_F(RequestViews, AlarmHistoryEventTimesFollowTheSystem)
{
    struct TCase {
        const char *System;
        bool Search;
        bool Received, Monitor, Utc;
    };
    // The rows share one wizard, so each starts from what the row before it left, and their order
    // matters. West hides all three buttons, so the searched South after it must bring them back,
    // and the last North must hide the UTC button again.
    const TCase cases[] = {
        {"North", false, true, true, false},
        {"South", false, true, true, true},
        {"West", false, false, false, false},
        {"South", true, true, true, true},
        {"North", true, true, true, false},
    };
    const auto wizard = Wizard();
    wizard->ReportAction(rtPellinor)->trigger();
    auto &view = static_cast<TSiteAlarmHistoryReportView &>(*wizard->View(rtPellinor));
    // Before a system is chosen, received time is the checked choice, giving column 0, and the
    // report can't run. The loop below expects monitor time instead, giving column 1.
    EXPECT_TRUE(view.rbReceivedTime->isChecked());
    EXPECT_EQ(view.TimestampColumn(), 0);
    EXPECT_FALSE(view.GetCanRunReport());
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.System) + (c.Search ? " searched" : " picked"));
        if (c.Search)
            Search(view, c.System);
        else
            Choose(view, c.System);
        EXPECT_EQ(view.SiteName(), c.System);
        // isVisibleTo asks whether the button would show if the view did, so the answer doesn't
        // depend on the wizard being on screen.
        EXPECT_EQ(view.rbReceivedTime->isVisibleTo(&view), c.Received);
        EXPECT_EQ(view.rbMonitorTime->isVisibleTo(&view), c.Monitor);
        EXPECT_EQ(view.rbUTC->isVisibleTo(&view), c.Utc);
        EXPECT_EQ(view.rbMonitorTime->isChecked(), c.Monitor);
        EXPECT_FALSE(view.rbReceivedTime->isChecked());
        EXPECT_FALSE(view.rbUTC->isChecked());
        // Holds for West too, where no button is checked: the column stays 1 and doesn't fall back
        // to 0.
        EXPECT_EQ(view.TimestampColumn(), 1);
        EXPECT_TRUE(view.GetCanRunReport());
    }
    // The period panel places its controls itself: all of them show.
    QApplication::processEvents();
    // geometry() is given in the parent's coordinates, so comparing it with the panel's rect() is
    // meaningful for direct children of the panel.
    for (QWidget *control : std::initializer_list<QWidget *>{view.dsRange->RadioButtonYear, view.dsRange->DatePickerTo})
        EXPECT_TRUE(view.dsRange->rect().contains(control->geometry())) << control->objectName().toStdString();
    wizard->UpdateCommands();
    SaveWindowShot(*wizard, "NewReportAlarmHistory");
}

// The system log view's own system number decides the request, also when
// the system comes from the search button.
TEST_F(RequestViews, SystemLogFoundThroughTheSearchButton)
{
    const auto wizard = Wizard();
    // The test goes on using this wizard and its view after the request.
    wizard->cbKeepOpen->setChecked(true);
    wizard->ReportAction(rtSiteLog)->trigger();
    TReportForm &view = *wizard->View(rtSiteLog);
    wizard->UpdateCommands();
    EXPECT_FALSE(wizard->bnGenerate->isEnabled());
    Search(view, "South");
    const auto item = Request(*wizard);
    ASSERT_TRUE(item);
    // The key is taken from the world, so this text doesn't depend on fixed key numbers as the
    // golden files do. Dates carry slashes here but dashes in the file name.
    EXPECT_EQ(item->GetParameters(), "[Report]\r\nStart=15/11/2013\r\nEnd=15/11/2013\r\nR3300=" +
                                         std::to_string(World().R3302()) + "\r\nFormat=csv");
    EXPECT_EQ(item->GetFilename(), "System Log - South - 15-11-2013 00.00.00 to 15-11-2013 23.59.59 - SL");

    // "Select System..." too becomes the view's number: nothing to request.
    view.cbSites->MoveToSelectSite();
    // The button was enabled for the request above; its state is worked out again before it is
    // read.
    wizard->UpdateCommands();
    EXPECT_FALSE(wizard->bnGenerate->isEnabled());
}

// Unlike the system log view, this one keeps its last system when the picker returns to its
// prompt.
TEST_F(RequestViews, ActivityNeedsASystem)
{
    const auto wizard = Wizard();
    wizard->ReportAction(rtQuessary)->trigger();
    TReportForm &view = *wizard->View(rtQuessary);
    wizard->UpdateCommands();
    EXPECT_FALSE(wizard->bnGenerate->isEnabled());
    Choose(view, "West");
    wizard->UpdateCommands();
    EXPECT_TRUE(wizard->bnGenerate->isEnabled());
    EXPECT_EQ(view.R3300ID(), FWest);
    // "Select System..." is no system: the choice before it stays.
    view.cbSites->MoveToSelectSite();
    EXPECT_EQ(view.R3300ID(), FWest);
    EXPECT_EQ(view.SiteName(), "West");
}

// Remembered choices come back in a fresh wizard; the temperature follows
// the client's unit whenever they are restored.
TEST_F(RequestViews, RememberedChoicesSurviveAFreshWizard)
{
    const TVeltoClientIniConsts saved = VeltoClientIniConsts();
    // Two opposite rounds, so a fixed default can't pass both. With true, the boxes come back as
    // checked and unchecked and the temperature index is 1; with false, all three are reversed.
    for (const bool checked : {true, false}) {
        {
            // The inner scope destroys this wizard before the next is built, so the choices must
            // have outlived it.
            const auto wizard = Wizard();
            wizard->ReportAction(rtVarnholt)->trigger();
            auto &view = static_cast<TReportSiteTestSummaryView &>(*wizard->View(rtVarnholt));
            view.cbByString->setChecked(checked);
            view.cbIgnoreShort->setChecked(!checked);
            ASSERT_TRUE(Request(*wizard));
        }
        // Switching the unit between the two wizards separates it from the remembered choices. In
        // the second round the first wizard opens under "f", left by round one, yet the fresh one
        // must show index 0 for "c".
        TVeltoClientIniConsts settings = saved;
        settings.TemperatureUnit = checked ? "f" : "c";
        SetVeltoClientIniConsts(settings);
        const auto wizard = Wizard();
        auto &view = static_cast<TReportSiteTestSummaryView &>(*wizard->View(rtVarnholt));
        EXPECT_EQ(view.cbByString->isChecked(), checked);
        EXPECT_EQ(view.cbIgnoreShort->isChecked(), !checked);
        EXPECT_EQ(view.cbTemperature->currentIndex(), checked ? 1 : 0);
    }
    SetVeltoClientIniConsts(saved);
}
