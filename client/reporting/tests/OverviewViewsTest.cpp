/*
 * Drives three report views through the request wizard: the single block view, the dashboard
 * history and the overview. A test opens a view by its action or button, makes choices in its
 * widgets, and Request hands back the resulting item, whose parameter text, file name, period and
 * system are compared. GetCanRunReport decides whether a request is possible, and the Generate
 * button follows it once UpdateCommands has run. The systems come from the shared world, with
 * Annex added once for the whole suite.
 */
#include "client/reporting/tests/RequestViewWorld.h"

#include "KroShare/uKroClock.h"
#include "client/foundation/uCvR3300Combobox.h"
#include "client/foundation/uCvVeltoDateSelect.h"
#include "client/reporting/uBrenlowView.h"
#include "client/reporting/uGradwynView.h"
#include "client/reporting/uReportDateEdits.h"
#include "client/reporting/uYarrowinView.h"
#include "qtplatform/tests/WindowShot.h"
#include "testing/uTestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace kroshare;

namespace {

std::vector<std::string> Entries(const QComboBox &box)
{
    std::vector<std::string> texts;
    for (int k = 0; k < box.count(); ++k)
        texts.push_back(box.itemText(k).toStdString());
    return texts;
}

// The texts come back in list order, not in the order of ticking, so expected values must be
// written in list order too.
std::vector<std::string> Checked(const QListWidget &list)
{
    std::vector<std::string> texts;
    for (int k = 0; k < list.count(); ++k)
        if (list.item(k)->checkState() == Qt::Checked)
            texts.push_back(list.item(k)->text().toStdString());
    return texts;
}

void SetChecked(QListWidget &list, const QString &text, bool checked)
{
    const auto found = list.findItems(text, Qt::MatchExactly);
    // The text must match exactly one entry. A failed ASSERT leaves only this helper, so the
    // calling test carries on with the box unchanged.
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    found.front()->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// The operator's arrow key: the drop-down moves one entry down and
// announces it as a choice.
void Down(QComboBox &box, int times = 1)
{
    for (int k = 0; k < times; ++k)
        QTest::keyClick(&box, Qt::Key_Down);
}

// Given in the order of the view's list box. ReadingTypes returns its keys in the same order, 3,
// 4, 2, 1, 5, 7, so "MB Voltage", the fourth name, stands for key 1.
const std::vector<std::string> AllReadingTypes{"String Voltage", "String Current", "Ambient Temp",
                                               "MB Voltage",     "Ohmic Value",    "Post Temperature"};

} // namespace

// "Annex": two named strings whose blocks are numbered across the system,
// 1 to 3 on string 1 and 4 to 6 on string 2, with string-voltage, current
// and block-voltage inputs.
static void SeedAnnex(const TScratchDatabase &database)
{
    TReportDatabase db(database);
    // Stored gives back the key of the new system, which ties each input below to it.
    const int site = Stored<TCvR3300>([](TCvR3300 &r3300) {
        r3300.SetSiteName("Annex");
        r3300.SetMonitorType(1);
    });
    const char *names[] = {"East Rack", "West Rack"};
    for (int string = 1; string <= 2; ++string) {
        db.AddInput(site, {.Kind = TReportInputKind::StringVoltage, .StringNumber = string, .Name = names[string - 1]});
        db.AddInput(site, {.Kind = TReportInputKind::Current, .StringNumber = string, .Name = "Current"});
        // For string 1 this runs from 3 * 1 - 2 = 1 to 3, for string 2 from 3 * 2 - 2 = 4 to 6.
        // Numbering across the system makes a block's number differ from its place in the string's
        // list.
        for (int block = 3 * string - 2; block <= 3 * string; ++block)
            db.AddInput(site, {.Kind = TReportInputKind::MonoblockVoltage, .StringNumber = string, .Monoblock = block});
    }
    db.SetConnectionStrings(site);
}

// Adds Annex to the systems of the base world. The seeding runs once for the suite, so the tests
// share one database.
class OverviewViews : public RequestViewWorld {
protected:
    static void SetUpTestSuite()
    {
        SetUpReportingWorld([](TR3300HandlerWorld &world) { SeedAnnex(world.Database()); });
    }

    // The time part of a file name made now: the start's day joined with
    // the current time of day, in the en_GB forms.
    static std::string FileNameTime() { return FormatDateTime("hh.nn.ss", Now()); }
};

// Each view's request as the report program reads it: the parameter text
// byte-equal to its golden file, the file name, period, note and
// controller.
TEST_F(OverviewViews, RequestsCarryTheGoldenParameterTexts)
{
    ASSERT_EQ(World().R3300(), 1) << "the golden files name the systems by these keys";
    ASSERT_EQ(FPlant.Site, 4);
    const TDateTime march1 = EncodeDate(2024, 3, 1);
    const TDateTime march31 = EncodeDate(2024, 3, 31);
    // The date range covers its last day to the final millisecond. The overview's case below ends
    // at the start of the same day instead, so the two ends must not be mixed up.
    const TDateTime march31End = EncodeDateTime(2024, 3, 31, 23, 59, 59, 999);
    const auto range = [&](TCvVeltoDateSelect &dates) {
        dates.SetFromDate(march1);
        dates.SetToDate(march31);
    };
    struct TCase {
        int Type;
        std::function<void(TReportForm &)> Choose;
        const char *Golden;
        // The file name around the current time of day, when it holds one.
        std::string Filename;
        // Empty when Filename is already the complete name. Otherwise the time of day is put
        // between the two parts before comparing.
        std::string FilenameEnd;
        TDateTime Start;
        TDateTime End;
        int R3300ID;
    };
    const TCase cases[] = {
        {rtGradwyn,
         [&](TReportForm &form) {
             // The wizard hands out the base type; the cast relies on the view having been asked
             // for by the matching report type in the same case.
             auto &view = static_cast<TGradwynView &>(form);
             Choose(view, "Plant");
             range(*view.dsRange);
             // The string has to be chosen before the block, because a change of string refills
             // the block list and goes back to its first entry. This ends on the second string and
             // its third block.
             Down(*view.cbString);
             Down(*view.cbBlock, 2);
             view.cbTemperature->setCurrentText("Fahrenheit");
         },
         "Gradwyn.ini", "Single Block - Plant - 01-03-2024 ", " - SM", march1, march31End, FPlant.Site},
        // Nothing chosen: the "All" the picker shows.
        {rtYarrowin,
         [&](TReportForm &form) {
             auto &view = static_cast<TYarrowinView &>(form);
             range(*view.dsRange);
             SetChecked(*view.lbReadingTypes, "Ambient Temp", false);
             view.cbFormat->setCurrentText("CSV");
             view.cbSortBy->setCurrentText("By String");
         },
         "YarrowinAll.ini", "Dashboard Log - All - 01-03-2024 ", " - DL", march1, march31End, AllSitesID},
        {rtYarrowin,
         [&](TReportForm &form) {
             auto &view = static_cast<TYarrowinView &>(form);
             Choose(view, "Plant");
             range(*view.dsRange);
             // Comes after the system choice, since that choice fills the list of strings and
             // checks them all.
             SetChecked(*view.lbStrings, "String 1", false);
             view.cbTemperature->setCurrentText("Fahrenheit");
         },
         "YarrowinPlant.ini", "Dashboard Log - Plant - 01-03-2024 ", " - DL", march1, march31End, FPlant.Site},
        {rtBrenlow,
         [&](TReportForm &form) {
             auto &view = static_cast<TBrenlowView &>(form);
             Choose(view, "North");
             // The time 15:20 must vanish: the expected end is the start of 31 March. The start
             // lies 90 days earlier, 30 in March, 29 in February 2024 and 31 in January, which
             // gives 1 January.
             SetDateEditValue(*view.dtEndDate, EncodeDateTime(2024, 3, 31, 15, 20, 0, 0));
             view.cbIncludeAlarms->setChecked(true);
         },
         "Brenlow.ini", "Overview - North - 01-01-2024 to 31-03-2024 - O", "", EncodeDate(2024, 1, 1), march31,
         World().R3300()},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Golden);
        // A wizard for each case, so the choices are made in a newly built view and not on top of
        // those of the case before.
        const auto wizard = Wizard();
        wizard->ReportAction(c.Type)->trigger();
        TReportForm &view = *wizard->View(c.Type);
        c.Choose(view);
        AddGoldenNote(view);
        // The file name holds the time to the second, and the clock may tick during the request.
        // Reading it before and after lets either time match, for example 10.15.59 or 10.16.00.
        const std::string before = FileNameTime();
        const auto item = Request(*wizard);
        const std::string after = FileNameTime();
        ASSERT_TRUE(item);
        ExpectGoldenItem(*item, c.Type, c.Golden, c.Start, c.End, c.R3300ID);
        if (c.FilenameEnd.empty())
            EXPECT_EQ(item->GetFilename(), c.Filename);
        else
            EXPECT_TRUE(item->GetFilename() == c.Filename + before + c.FilenameEnd ||
                        item->GetFilename() == c.Filename + after + c.FilenameEnd)
                    << item->GetFilename() << " at " << before;
    }
}

// The strings come from the system's string-voltage inputs by name, the
// blocks from the chosen string's block-voltage inputs; a system without
// them leaves nothing to request.
TEST_F(OverviewViews, SingleBlockListsFollowTheChoices)
{
    const auto wizard = Wizard();
    wizard->ReportAction(rtGradwyn)->trigger();
    auto &view = static_cast<TGradwynView &>(*wizard->View(rtGradwyn));
    EXPECT_EQ(view.cbFormat, nullptr) << "the request is always CSV";
    EXPECT_EQ(view.cbSites->currentText(), "Select System...");
    // An index of -1 means there is no such entry: this report covers one block, so all systems at
    // once is not offered.
    EXPECT_EQ(view.cbSites->findText("All"), -1);
    EXPECT_FALSE(view.GetCanRunReport());
    EXPECT_FALSE(view.cbDisplayDischarge->isVisibleTo(&view));

    Choose(view, "Plant");
    EXPECT_EQ(Entries(*view.cbString), (std::vector<std::string>{"Alpha Bank", "Beta Bank"}));
    // The first string and first block are selected by the system choice alone, which is why a
    // request is possible straight away.
    EXPECT_EQ(view.cbString->currentIndex(), 0);
    EXPECT_EQ(Entries(*view.cbBlock), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(view.MBString(), 1);
    EXPECT_EQ(view.MBNumber(), 1);
    EXPECT_TRUE(view.GetCanRunReport());

    struct TStep {
        const char *Action;
        std::function<void()> Run;
        int String, Block, BlockIndex;
    };
    // The steps build on one another, starting from string 1, block 1. Each change of string must
    // bring the block back to the first, so "last block" moves three down from block 1 to 4. In
    // this system both strings number their blocks from 1, so the index is always the number less
    // one.
    const TStep steps[] = {
        {"third block", [&] { Down(*view.cbBlock, 2); }, 1, 3, 2},
        {"second string", [&] { Down(*view.cbString); }, 2, 1, 0},
        {"last block", [&] { Down(*view.cbBlock, 3); }, 2, 4, 3},
        {"first string again", [&] { QTest::keyClick(view.cbString, Qt::Key_Up); }, 1, 1, 0},
    };
    for (const TStep &step : steps) {
        SCOPED_TRACE(step.Action);
        step.Run();
        EXPECT_EQ(view.MBString(), step.String);
        EXPECT_EQ(view.MBNumber(), step.Block);
        EXPECT_EQ(view.cbBlock->currentIndex(), step.BlockIndex);
        EXPECT_EQ(view.cbBlock->count(), plant::Blocks);
    }

    wizard->UpdateCommands();
    SaveWindowShot(*wizard, "NewReportSingleBlock");

    // Blocks numbered across the system: each string lists its own.
    const struct {
        // Here number and index part: on the second string the entry at index 0 is block 4.
        // MBNumber therefore has to give the number listed, not the position plus one.
        const char *Action;
        std::function<void()> Run;
        int String;
        std::vector<std::string> Blocks;
        int Block;
    } annex[] = {
        {"Annex", [&] { Choose(view, "Annex"); }, 1, {"1", "2", "3"}, 1},
        {"its second string", [&] { Down(*view.cbString); }, 2, {"4", "5", "6"}, 4},
        {"its first string", [&] { QTest::keyClick(view.cbString, Qt::Key_Up); }, 1, {"1", "2", "3"}, 1},
    };
    for (const auto &step : annex) {
        SCOPED_TRACE(step.Action);
        step.Run();
        EXPECT_EQ(Entries(*view.cbString), (std::vector<std::string>{"East Rack", "West Rack"}));
        EXPECT_EQ(Entries(*view.cbBlock), step.Blocks);
        EXPECT_EQ(view.cbBlock->currentIndex(), 0);
        EXPECT_EQ(view.MBString(), step.String);
        EXPECT_EQ(view.MBNumber(), step.Block);
    }

    // North has no inputs in the database.
    Choose(view, "North");
    // Annex was shown just before, so its strings and blocks must be cleared and not left
    // standing. With nothing listed, both numbers read -1 and the request is refused without a
    // message to the operator.
    EXPECT_EQ(view.cbString->count(), 0);
    EXPECT_EQ(view.cbBlock->count(), 0);
    EXPECT_EQ(view.MBString(), -1);
    EXPECT_EQ(view.MBNumber(), -1);
    EXPECT_FALSE(view.GetCanRunReport());
    wizard->UpdateCommands();
    EXPECT_FALSE(wizard->bnGenerate->isEnabled());
    EXPECT_TRUE(Dialogs->Messages().empty());
}

// The wizard's "Dashboard History" button opens the view on "All", applied
// as shown: all systems, no strings panel.
TEST_F(OverviewViews, DashboardHistoryStartsWithAllApplied)
{
    const auto wizard = Wizard();
    // Lets the pending layout work run, as the button positions compared below mean nothing before
    // it.
    QApplication::processEvents();
    // At the end of the third row.
    EXPECT_EQ(wizard->ReportButton(rtYarrowin)->y(), wizard->ReportButton(rtSiteLog)->y());
    EXPECT_GT(wizard->ReportButton(rtYarrowin)->x(), wizard->ReportButton(rtSiteLog)->x());
    // Goes through the button, where the other tests trigger the report's action, so this way into
    // the view is covered too.
    QTest::mouseClick(wizard->ReportButton(rtYarrowin), Qt::LeftButton);
    ASSERT_EQ(wizard->CurrentView(), wizard->View(rtYarrowin));
    auto &view = static_cast<TYarrowinView &>(*wizard->CurrentView());
    EXPECT_EQ(view.GetTitle(), "Dashboard History Report");
    EXPECT_EQ(view.cbSites->currentText(), "All");
    EXPECT_EQ(view.cbSites->findText("Select System..."), -1);
    EXPECT_FALSE(view.bnSearch->isVisibleTo(&view));
    // "All" already counts as the chosen system although nobody picked it, which is what allows a
    // request right after opening.
    EXPECT_EQ(view.R3300ID(), AllSitesID);
    EXPECT_EQ(view.SiteName(), "All");
    EXPECT_FALSE(view.pnStrings->isVisibleTo(&view));
    EXPECT_EQ(Checked(*view.lbReadingTypes), AllReadingTypes);
    EXPECT_EQ(Values(view.ReadingTypes()), (std::vector<int>{3, 4, 2, 1, 5, 7}));
    wizard->UpdateCommands();
    EXPECT_TRUE(wizard->bnGenerate->isEnabled());

    const auto item = Request(*wizard);
    ASSERT_TRUE(item);
    const std::string parameters = item->GetParameters();
    // The line breaks on both sides make this match a whole line, so -20 would not pass for -2. In
    // the next check they also prove that MBStrings is written even without strings, and with
    // nothing after the equals sign.
    EXPECT_NE(parameters.find("\r\nR3300=-2\r\n"), std::string::npos) << parameters;
    EXPECT_NE(parameters.find("\r\nMBStrings=\r\n"), std::string::npos) << parameters;
    // A search limited to position 0 tests for a prefix. The rest of the name depends on the
    // current date and time and is left out.
    EXPECT_EQ(item->GetFilename().rfind("Dashboard Log - All - ", 0), 0u) << item->GetFilename();
    EXPECT_EQ(item->GetR3300ID(), AllSitesID);

    // A type the server does not offer has no button.
    const auto without = Wizard({1, 2, 3, 4, 6, 7, 8, 9, 10});
    // The offered types run from 1 to 10 without 5. isVisibleTo asks whether the button would show
    // if the wizard did, so the wizard need not be on screen.
    EXPECT_FALSE(without->ReportButton(rtYarrowin)->isVisibleTo(without.get()));
}

// Every system choice checks the six reading types again; a request needs
// one of them, and for one system one of its strings.
TEST_F(OverviewViews, DashboardHistoryChoicesDecideTheRequest)
{
    const auto wizard = Wizard();
    wizard->ReportAction(rtYarrowin)->trigger();
    auto &view = static_cast<TYarrowinView &>(*wizard->View(rtYarrowin));
    // Refreshes the commands first, since the button's state is only brought up to date there,
    // then demands that button and view agree before giving the answer.
    const auto canRequest = [&] {
        wizard->UpdateCommands();
        EXPECT_EQ(wizard->bnGenerate->isEnabled(), view.GetCanRunReport());
        return view.GetCanRunReport();
    };

    for (const std::string &name : AllReadingTypes)
        SetChecked(*view.lbReadingTypes, QString::fromStdString(name), false);
    EXPECT_EQ(view.ReadingTypes().Count(), 0);
    EXPECT_FALSE(canRequest()) << "no reading type with All";

    struct TStep {
        const char *System;
        std::vector<const char *> Unchecked;  // reading types cleared after the choice
        std::vector<std::string> Strings;
        bool CanRequest;
    };
    // North has every reading type checked but no strings, so it must be refused: for a single
    // system both lists count. Plant comes twice to show that its strings return after a system
    // without any.
    const TStep steps[] = {
        {"Plant", {"String Current", "Post Temperature"}, {"String 1", "String 2"}, true},
        {"North", {"Ohmic Value"}, {}, false},
        {"Plant", {}, {"String 1", "String 2"}, true},
    };
    for (const TStep &step : steps) {
        SCOPED_TRACE(step.System);
        Choose(view, step.System);
        EXPECT_EQ(view.SiteName(), step.System);
        EXPECT_TRUE(view.pnStrings->isVisibleTo(&view));
        EXPECT_EQ(Checked(*view.lbStrings), step.Strings);
        EXPECT_EQ(Checked(*view.lbReadingTypes), AllReadingTypes);
        EXPECT_EQ(Values(view.ReadingTypes()), (std::vector<int>{3, 4, 2, 1, 5, 7}));
        EXPECT_EQ(canRequest(), step.CanRequest);
        // Cleared only after the checks, so that the next system choice has something to restore.
        // The last step clears nothing and leaves Plant complete for what follows.
        for (const char *name : step.Unchecked)
            SetChecked(*view.lbReadingTypes, name, false);
    }
    SaveWindowShot(*wizard, "NewReportDashboardHistory");

    EXPECT_EQ(Values(view.SiteMBStrings()), (std::vector<int>{1, 2}));
    // Takes the strings away one at a time: one left is enough for a request, none is not.
    SetChecked(*view.lbStrings, "String 1", false);
    EXPECT_EQ(Values(view.SiteMBStrings()), (std::vector<int>{2}));
    EXPECT_TRUE(canRequest());
    SetChecked(*view.lbStrings, "String 2", false);
    EXPECT_EQ(view.SiteMBStrings().Count(), 0);
    EXPECT_FALSE(canRequest()) << "no string of the system";
    // Puts a string back, so that in the next refusal the missing reading types are the only
    // cause.
    SetChecked(*view.lbStrings, "String 2", true);
    for (const std::string &name : AllReadingTypes)
        SetChecked(*view.lbReadingTypes, QString::fromStdString(name), false);
    EXPECT_FALSE(canRequest()) << "no reading type for the system";
    SetChecked(*view.lbReadingTypes, "MB Voltage", true);
    EXPECT_EQ(Values(view.ReadingTypes()), (std::vector<int>{1}));
    EXPECT_TRUE(canRequest());

    // Back to all systems: the strings go, the reading types stay.
    Choose(view, "All");
    EXPECT_EQ(view.R3300ID(), AllSitesID);
    EXPECT_FALSE(view.pnStrings->isVisibleTo(&view));
    EXPECT_EQ(view.lbStrings->count(), 0);
    EXPECT_EQ(view.SiteMBStrings().Count(), 0);
    // Unlike the choice of a single system, going to "All" does not check the six types again: the
    // lone "MB Voltage" stays, and it is enough for a request.
    EXPECT_EQ(Values(view.ReadingTypes()), (std::vector<int>{1}));
    EXPECT_TRUE(canRequest());
    EXPECT_TRUE(Dialogs->Messages().empty());
}

// The overview covers the 90 days up to the end date; it needs one of the
// picker's systems.
TEST_F(OverviewViews, OverviewCoversNinetyDaysToTheEndDate)
{
    struct TCase {
        TDateTime EndDate;
        const char *Start, *End;
    };
    // Each start is the end date less 90 days, across a leap February, across months of different
    // length and across a year's end. From 15 February 2023, 15 days reach 31 January, 62 more
    // reach 30 November, and the last 13 give 17 November 2022. The times 09:30 and 23:59 must not
    // shift the result.
    const TCase cases[] = {
        {EncodeDateTime(2024, 3, 31, 9, 30, 0, 0), "01/01/2024", "31/03/2024"},
        {EncodeDate(2024, 5, 30), "01/03/2024", "30/05/2024"},
        {EncodeDateTime(2023, 2, 15, 23, 59, 0, 0), "17/11/2022", "15/02/2023"},
    };
    const auto wizard = Wizard();
    // One wizard serves all three requests, so it has to stay open after each.
    wizard->cbKeepOpen->setChecked(true);
    wizard->ReportAction(rtBrenlow)->trigger();
    auto &view = static_cast<TBrenlowView &>(*wizard->View(rtBrenlow));
    EXPECT_EQ(view.cbSites->currentText(), "Select System...");
    EXPECT_EQ(view.cbSites->findText("All"), -1);
    EXPECT_TRUE(SameMoment(StartOfTheDay(DateEditValue(*view.dtEndDate)), StartOfTheDay(Now())));
    EXPECT_FALSE(view.GetCanRunReport());
    // Picks the system through the search rather than the drop-down. Its key is the 2 in the
    // expected parameter text.
    Search(view, "South");
    EXPECT_EQ(view.R3300ID(), World().R3302());
    ASSERT_TRUE(view.GetCanRunReport());
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.End);
        SetDateEditValue(*view.dtEndDate, c.EndDate);
        const auto item = Request(*wizard);
        ASSERT_TRUE(item);
        // Compared as one whole text, so the order of the lines and the line breaks count as well
        // as the values.
        EXPECT_EQ(item->GetParameters(), std::string("[Report]\r\nStart=") + c.Start + "\r\nEnd=" + c.End +
                                                 "\r\nR3300=2\r\n[Brenlow]\r\nMonitorAlarmsOnly=Yes\r\n"
                                                 "ByString=Yes\r\nIncludeStringState=No\r\n");
        // The file name's dates with "-" for "/".
        const auto dashed = [](std::string date) {
            std::ranges::replace(date, '/', '-');
            return date;
        };
        EXPECT_EQ(item->GetFilename(), "Overview - South - " + dashed(c.Start) + " to " + dashed(c.End) + " - O");
        EXPECT_EQ(item->GetR3300ID(), World().R3302());
        EXPECT_TRUE(SameMoment(item->GetEndTime(), StartOfTheDay(c.EndDate)));
        // A TDateTime counts in days, so taking off 90.0 goes back 90 whole days and keeps the
        // time at midnight.
        EXPECT_TRUE(SameMoment(item->GetStartTime(), StartOfTheDay(c.EndDate) - 90.0));
    }
    // Ticked only after the requests, because their expected text says IncludeStringState=No.
    view.cbIncludeStringState->setChecked(true);
    SaveWindowShot(*wizard, "NewReportOverview");

    // "Select System..." is no system: the choice before it stays.
    view.cbSites->MoveToSelectSite();
    EXPECT_EQ(view.R3300ID(), World().R3302());
}

// The remembered check boxes come back in a fresh wizard.
TEST_F(OverviewViews, OverviewOptionsSurviveAFreshWizard)
{
    // Both values are tried, so a box that merely falls back to a fixed default fails in one of
    // the rounds. The two boxes always hold opposite values, which would show up a mix-up between
    // them.
    for (const bool checked : {true, false}) {
        {
            // The inner block ends this wizard before the next one is built, so the values read
            // below cannot come from a view that is still alive.
            const auto wizard = Wizard();
            wizard->ReportAction(rtBrenlow)->trigger();
            auto &view = static_cast<TBrenlowView &>(*wizard->View(rtBrenlow));
            Choose(view, "North");
            view.cbIncludeStringState->setChecked(checked);
            view.cbIncludeAlarms->setChecked(!checked);
            ASSERT_TRUE(Request(*wizard));
        }
        const auto wizard = Wizard();
        // The view is taken without triggering its action, so the remembered values must be there
        // before the report is opened.
        auto &view = static_cast<TBrenlowView &>(*wizard->View(rtBrenlow));
        EXPECT_EQ(view.cbIncludeStringState->isChecked(), checked);
        EXPECT_EQ(view.cbIncludeAlarms->isChecked(), !checked);
    }
}
