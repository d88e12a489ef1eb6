/*
 * Checks the measurement view as an operator uses it: choosing a system, listing and filtering
 * events, following a hyperlink, plotting on two graphs, jumping to a block and reacting to local
 * messages. Choosing a system fills the string, type and block lists; checking entries there
 * builds the header requests whose answers become the event rows; an add button turns the selected
 * row into traces. The tests act on the controls and then read the lists, requests and traces.
 * RowAt finds a row by its time and gives -1 when there is none, so row numbers are checked before
 * use.
 */
#include "client/views/tests/MeasurementViewWorld.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKroExceptions.h"
#include "client/foundation/uCvR3300Combobox.h"
#include "client/views/uFormMeasurementViewFilter.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "qtplatform/tests/QtTestApplication.h"

#include <QLineEdit>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

#include <algorithm>

using namespace kroshare;
using namespace model;

using MeasurementView = MeasurementViewWorld;

namespace {

std::vector<std::string> Texts(const QComboBox &box)
{
    std::vector<std::string> texts;
    for (int i = 0; i < box.count(); ++i)
        texts.push_back(box.itemText(i).toStdString());
    return texts;
}

std::vector<std::string> Texts(const QListWidget &list)
{
    std::vector<std::string> texts;
    for (int i = 0; i < list.count(); ++i)
        texts.push_back(list.item(i)->text().toStdString());
    return texts;
}

// Both ends are included: 1 and 24 give 24 texts, in the ascending order in which the block list
// is expected.
std::vector<std::string> BlockTexts(int first, int last)
{
    std::vector<std::string> texts;
    for (int n = first; n <= last; ++n)
        texts.push_back(std::to_string(n));
    return texts;
}

} // namespace

// ---- Choosing a system ----

TEST_F(MeasurementView, SetIDListsStringsTypesAndBlocksOfTheSystem)
{
    View->SetID(Seed().North);

    EXPECT_EQ(View->R3300ID(), Seed().North);
    EXPECT_EQ(View->Sites().Selected(), Seed().North);
    EXPECT_EQ(Texts(*View->cbStrings), (std::vector<std::string>{"String 1", "String 2, Rack B"}));
    EXPECT_EQ(View->SelectedStringNumber(), 1);
    // Block voltage and temperature download with events; the ohmic value
    // of string 1's blocks does not.
    std::vector<int> types;
    // The button's "tag" property carries the measurement type's number, which is compared here
    // instead of its caption.
    for (QRadioButton *button : View->MeasurementTypeButtons())
        types.push_back(button->property("tag").toInt());
    EXPECT_EQ(types, (std::vector<int>{1, 7}));
    EXPECT_EQ(View->GetSelectedMonoblockType(), 1);
    // The panel grows with its buttons: two buttons of 18 pixels and 4 more make 40.
    EXPECT_EQ(View->pnMeasurementTypes->height(), 2 * 18 + 4);
    EXPECT_EQ(Texts(*View->clbMonoblocks), BlockTexts(1, 24));
    // Item 2 is the third entry, block 3. The item's user data holds the id of the block's input,
    // not the block number that is shown.
    EXPECT_EQ(View->clbMonoblocks->item(2)->data(Qt::UserRole).toInt(), Seed().Block3);
    // The String tab: the string-level types, String Voltage chosen, both strings.
    EXPECT_EQ(View->GetSelectedStringType(), 3);
    EXPECT_EQ(Texts(*View->clbStrings), (std::vector<std::string>{"String 1", "String 2, Rack B"}));
    // The R3300 offers both data sources.
    for (QWidget *source : {static_cast<QWidget *>(View->rbDatabase), static_cast<QWidget *>(View->rbRealTime),
                            static_cast<QWidget *>(View->lbDatabase), static_cast<QWidget *>(View->lbRealTime)})
        EXPECT_TRUE(source->isVisible()) << source->objectName().toStdString();
    EXPECT_TRUE(View->rbDatabase->isChecked());
    EXPECT_FALSE(View->pnError->isVisible());

    // Another string of the picker: its blocks.
    SelectString(2);
    EXPECT_EQ(Texts(*View->clbMonoblocks), BlockTexts(25, 48));
    // Choosing a string already asks for its events, with no block checked: one request, made with
    // the string's own input. Strings[1] is string 2, as the array starts at 0.
    ASSERT_EQ(View->HeaderRequests().size(), 1U);
    EXPECT_EQ(View->HeaderRequests()[0].DeviceInput->GetDeviceInputID(), Seed().Strings[1].StringInput);

    // An R3302 has no real-time memories to offer: no data-source buttons,
    // its events from the database even after real time on another system.
    View->rbRealTime->click();
    ASSERT_TRUE(View->rbRealTime->isChecked());
    View->SetID(Seed().South);
    for (QWidget *source : {static_cast<QWidget *>(View->rbDatabase), static_cast<QWidget *>(View->rbRealTime),
                            static_cast<QWidget *>(View->lbDatabase), static_cast<QWidget *>(View->lbRealTime)})
        EXPECT_FALSE(source->isVisible()) << source->objectName().toStdString();
    EXPECT_TRUE(View->rbDatabase->isChecked());
    EXPECT_EQ(Texts(*View->cbStrings), std::vector<std::string>{"South String 1"});
    EXPECT_TRUE(View->bnEditFilter->isEnabled());
    // Without blocks, its events come through the String tab.
    View->pcSelection->setCurrentWidget(View->tsString);
    ASSERT_EQ(View->clbStrings->count(), 1);
    View->clbStrings->item(0)->setCheckState(Qt::Checked);
    EXPECT_GE(RowAt(Seed().SouthDischargeStart), 0);
    EXPECT_FALSE(View->pnError->isVisible());
}

// ---- The event list ----

TEST_F(MeasurementView, DischargesOfBothStringsTenSecondsApartAreOneGroupBesideTheCharge)
{
    View->SetID(Seed().North);
    View->pcSelection->setCurrentWidget(View->tsString);
    for (int row = 0; row < View->clbStrings->count(); ++row)
        View->clbStrings->item(row)->setCheckState(Qt::Checked);

    // Each checked string adds one request, and the answers are merged into one list.
    ASSERT_EQ(View->HeaderRequests().size(), 2U);
    EXPECT_EQ(View->SelectedStrings(), (std::vector<std::string>{"String 1", "String 2, Rack B"}));
    // This reference and the row numbers taken from it serve only until the order is turned below;
    // after that the rows are fetched and searched again.
    const std::vector<TEventDisplay> &rows = View->EventRows().Rows();
    // The grouped discharge, the charge, the older and the short discharge.
    ASSERT_EQ(rows.size(), 4U);
    // The group is found by the discharge's own time. Its children keep their separate starts,
    // string 1 first and string 2 after it.
    const int group = RowAt(Seed().Discharge);
    ASSERT_GE(group, 0);
    const TEventDisplay &discharge = rows[static_cast<std::size_t>(group)];
    EXPECT_TRUE(discharge.IsGroup);
    EXPECT_TRUE(discharge.IsDischarge);
    EXPECT_EQ(EventStringsText(discharge.Strings), "1,2");
    ASSERT_EQ(discharge.Children.size(), 2U);
    EXPECT_TRUE(Near(discharge.Children[0].TimeStamp, Seed().DischargeOf(1)));
    EXPECT_TRUE(Near(discharge.Children[1].TimeStamp, Seed().DischargeOf(2)));
    const int charge = RowAt(Seed().Charge);
    ASSERT_GE(charge, 0);
    EXPECT_FALSE(rows[static_cast<std::size_t>(charge)].IsDischarge);
    EXPECT_EQ(EventStringsText(rows[static_cast<std::size_t>(charge)].Strings), "1");
    EXPECT_FALSE(View->EventRows().Hidden(static_cast<std::size_t>(charge)));
    // Oldest first after each rebuild.
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_LT(rows[i - 1].TimeStamp.Value, rows[i].TimeStamp.Value);
    EXPECT_EQ(View->lbFilter->text().toStdString(), View->FMeasurementViewFilter->DescribeDateRange() + " - Any Duration");
    // The events panel moved to the String tab.
    EXPECT_TRUE(View->tsString->isAncestorOf(View->pnEvents));
    // A click on "Date" turns the order; the focused event stays selected.
    View->vstEvents->SelectRow(RowAt(Seed().Charge));
    // Column 1 is "Date". The list was oldest first, so one click puts the newest event, the
    // charge, at the front.
    View->vstEvents->OnSortColumnClicked(1);
    EXPECT_TRUE(Near(View->EventRows().Rows().front().TimeStamp, Seed().Charge));
    ASSERT_NE(View->vstEvents->SelectedEvent(), nullptr);
    EXPECT_TRUE(Near(View->vstEvents->SelectedEvent()->TimeStamp, Seed().Charge));
    // Rebuilt in the last direction clicked.
    View->ListEvents();
    EXPECT_TRUE(Near(View->EventRows().Rows().front().TimeStamp, Seed().Charge));
    ASSERT_NE(View->vstEvents->SelectedEvent(), nullptr);
    EXPECT_TRUE(Near(View->vstEvents->SelectedEvent()->TimeStamp, Seed().Charge));

    // Unchecking every string empties the list.
    for (int row = 0; row < View->clbStrings->count(); ++row)
        View->clbStrings->item(row)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(View->EventRows().Rows().empty());
}

TEST_F(MeasurementView, TheFilterHidesChargesAndItsMinimumDurationReachesTheServer)
{
    View->SetID(Seed().North);
    // Both rows must be there before filtering; otherwise their absence later would prove nothing.
    ASSERT_GE(RowAt(Seed().ShortDischarge), 0);
    ASSERT_GE(RowAt(Seed().Charge), 0);
    EXPECT_TRUE(View->lbCharge->isVisible());

    TFormMeasurementViewFilter &filter = *View->FMeasurementViewFilter;
    // Sets the choice on the filter object directly, without opening the dialog. DisplayFilter and
    // ListEvents then have to be called by hand to bring the legend and the rows up to date.
    filter.rbDischargesOnly->setChecked(true);
    View->DisplayFilter();
    View->ListEvents();
    // The charge row is built but hidden; the legend shows discharges only.
    const int charge = RowAt(Seed().Charge);
    ASSERT_GE(charge, 0);
    EXPECT_TRUE(View->EventRows().Hidden(static_cast<std::size_t>(charge)));
    EXPECT_FALSE(View->lbCharge->isVisible());
    EXPECT_TRUE(View->lbDischarge->isVisible());
    EXPECT_GE(RowAt(Seed().ShortDischarge), 0);

    // More than 5 minutes: the server leaves out the 4-minute discharge.
    filter.rb5Minutes->setChecked(true);
    View->DisplayFilter();
    View->ListEvents();
    // The row is not hidden but absent, hence -1, because the minimum duration is applied before
    // the rows reach the view. The two longer discharges remain.
    EXPECT_EQ(RowAt(Seed().ShortDischarge), -1);
    EXPECT_GE(RowAt(Seed().Discharge), 0);
    EXPECT_GE(RowAt(Seed().OlderDischarge), 0);
    EXPECT_NE(View->lbFilter->text().toStdString().find(" - > 5 min"), std::string::npos);

    // "Edit Filter": charges only, asked of the server by their mode.
    OnNextModal([](QWidget &modal) {
        auto &dialog = dynamic_cast<TFormMeasurementViewFilter &>(modal);
        dialog.rbChargesOnly->click();
        dialog.bnOk->click();
    });
    View->bnEditFilter->click();
    // A single row, where the first filter step kept the unwanted kind as a hidden row: here the
    // discharges were never sent.
    ASSERT_EQ(View->EventRows().Rows().size(), 1U);
    EXPECT_TRUE(Near(View->EventRows().Rows().front().TimeStamp, Seed().Charge));
    EXPECT_FALSE(View->EventRows().Hidden(0));
    EXPECT_TRUE(View->lbCharge->isVisible());
    EXPECT_FALSE(View->lbDischarge->isVisible());
}

// ---- The hyperlink entry ----

namespace {

// Builds the parameter text in one fixed order. Level 3 addresses a block, 2 a string and 4 the
// whole system; for a string the block is given as 0.
std::string Params(int monitor, int string, int block, int level, int type, const char *discharge)
{
    return "monitor=" + std::to_string(monitor) + ",string=" + std::to_string(string) +
           ",monoblock=" + std::to_string(block) + ",level=" + std::to_string(level) +
           ",measurement=" + std::to_string(type) + ",discharge=" + discharge;
}

} // namespace

TEST_F(MeasurementView, ABlockHyperlinkPlotsTheNewestDischargeWithItsLimits)
{
    // In another order and case, as hyperlinks may give it.
    View->ShowDataFromParams("level=3,Discharge=TRUE,measurement=1,monoblock=3,string=1,monitor=" +
                             std::to_string(Seed().North));

    EXPECT_EQ(View->R3300ID(), Seed().North);
    // The level alone decides the tab: level 3 opens the Block tab, with the given block as the
    // only one checked.
    EXPECT_EQ(View->pcSelection->currentWidget(), View->tsBlock);
    EXPECT_EQ(View->SelectedStringNumber(), 1);
    EXPECT_EQ(View->GetSelectedMonoblockType(), 1);
    EXPECT_EQ(CheckedBlocks(), std::vector<int>{3});
    // From the day of the input's last discharge to the end of today.
    const TFormMeasurementViewFilter &filter = *View->FMeasurementViewFilter;
    EXPECT_TRUE(Near(filter.GetFromDate(), StartOfTheDay(Seed().Discharge)));
    EXPECT_TRUE(Near(filter.GetToDate(), EndOfTheDay(Now())));
    // The selected event is the discharge although the charge is newer and stands first: the link
    // asks for the newest discharge, not for the newest event.
    const TEventDisplay *selected = View->vstEvents->SelectedEvent();
    ASSERT_NE(selected, nullptr);
    EXPECT_TRUE(Near(selected->TimeStamp, Seed().Discharge));
    // Newest first.
    EXPECT_TRUE(Near(View->EventRows().Rows().front().TimeStamp, Seed().Charge));

    ASSERT_EQ(Traces(1).Count(), 1);
    const TGraphDetailRef &trace = *Traces(1).GetItem(0);
    EXPECT_EQ(trace.DeviceInputHeaderID(), Seed().Block3Discharge);
    EXPECT_EQ(trace.DataDetails().Count(), views::DischargeReadings);
    // One point per valid reading, from the event's start.
    EXPECT_EQ(Points(trace), views::DischargeReadings - 1);
    EXPECT_DOUBLE_EQ(trace.Series()->data()->begin()->key, 0.0);
    EXPECT_EQ(View->Graph1->Pages->currentWidget(), View->Graph1->GraphPage);
    // The first trace's limits and warnings, from 0 to the last reading.
    EXPECT_TRUE(View->Graph1->ShowLimitsBox->isChecked());
    // Seconds from the event's start to the last reading: n readings a minute apart span n - 1
    // minutes.
    const double end = (views::DischargeReadings - 1) * 60.0;
    const std::pair<QCPGraph *, float> lines[] = {{View->Graph1->MinLimit(), views::LowLimit},
                                                  {View->Graph1->MaxLimit(), views::HighLimit},
                                                  {View->Graph1->MinWarning(), views::LowWarning},
                                                  {View->Graph1->MaxWarning(), views::HighWarning}};
    // Each line needs exactly two points, at 0 and at the end, with the same value. The limits are
    // floats compared as doubles, which the tolerance allows for.
    for (const auto &[line, value] : lines) {
        ASSERT_EQ(line->data()->size(), 2) << line->name().toStdString();
        EXPECT_DOUBLE_EQ(line->data()->at(0)->key, 0.0);
        EXPECT_NEAR(line->data()->at(0)->value, value, 1e-4);
        EXPECT_NEAR(line->data()->at(1)->key, end, 1e-3);
        EXPECT_NEAR(line->data()->at(1)->value, value, 1e-4);
    }
    EXPECT_TRUE(View->Graph2->isHidden());
}

TEST_F(MeasurementView, HyperlinksOfOtherLevelsAndKinds)
{
    // Level 4: the system only.
    View->ShowDataFromParams(Params(Seed().North, 1, 3, 4, 1, "true"));
    EXPECT_EQ(View->R3300ID(), Seed().North);
    EXPECT_EQ(View->Sites().Selected(), Seed().North);
    EXPECT_EQ(Traces(1).Count(), 0);
    EXPECT_TRUE(CheckedBlocks().empty());

    // "discharge=false": the newest charge.
    View->ShowDataFromParams(Params(Seed().North, 1, 3, 3, 1, "false"));
    ASSERT_EQ(Traces(1).Count(), 1);
    EXPECT_EQ(Traces(1).GetItem(0)->DeviceInputHeaderID(), Seed().Block3Charge);
    EXPECT_EQ(Traces(1).GetItem(0)->DataType(), "Charge");

    // A string: the String tab, that string checked, its string voltage plotted.
    View->ShowDataFromParams(Params(Seed().North, 2, 0, 2, 3, "true"));
    EXPECT_EQ(View->pcSelection->currentWidget(), View->tsString);
    EXPECT_EQ(View->GetSelectedStringType(), 3);
    ASSERT_EQ(View->clbStrings->count(), 2);
    EXPECT_EQ(View->clbStrings->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(View->clbStrings->item(1)->checkState(), Qt::Checked);
    ASSERT_EQ(Traces(1).Count(), 1);
    EXPECT_EQ(Traces(1).GetItem(0)->DeviceInputHeaderID(), Seed().Strings[1].Discharge);

    // An input without a discharge: the selection, nothing plotted.
    View->ShowDataFromParams(Params(Seed().East, 2, 6, 3, 1, "true"));
    EXPECT_EQ(View->R3300ID(), Seed().East);
    EXPECT_EQ(View->pcSelection->currentWidget(), View->tsBlock);
    EXPECT_EQ(View->SelectedStringNumber(), 2);
    EXPECT_EQ(CheckedBlocks(), std::vector<int>{6});
    EXPECT_EQ(Traces(1).Count(), 0);
}

TEST_F(MeasurementView, AHyperlinkWithABadNumberRaisesBeforeAnythingChanges)
{
    // A good link first, so that there is a system, a trace and a checked block which a bad link
    // could disturb.
    View->ShowDataFromParams(Params(Seed().North, 1, 3, 3, 1, "true"));
    ASSERT_EQ(Traces(1).Count(), 1);
    const std::string south = std::to_string(Seed().South);
    // The bad texts are a block that is no number, a missing block, an empty system and nothing
    // but the discharge flag. The first two name South, a valid system, so a view that switched
    // before reading all the numbers would no longer show North.
    for (const std::string &params : std::vector<std::string>{"monitor=" + south + ",string=1,monoblock=x,level=3,measurement=1,discharge=true",
                                      "monitor=" + south + ",string=1,level=3,measurement=1,discharge=true",
                                      std::string("monitor=,string=1,monoblock=3,level=3,measurement=1,discharge=true"),
                                      std::string("discharge=true")}) {
        EXPECT_THROW(View->ShowDataFromParams(params), EConvertError) << params;
        EXPECT_EQ(View->R3300ID(), Seed().North) << params;
        EXPECT_EQ(Traces(1).Count(), 1) << params;
        EXPECT_EQ(CheckedBlocks(), std::vector<int>{3}) << params;
    }
}

// ---- Graph 2 ----

TEST_F(MeasurementView, Graph2OpensAtHalfHeightClosesAndHidesWhenEmpty)
{
    ASSERT_TRUE(View->Graph2->isHidden());
    PlotBlocks(2, 1, {3, 4}, Seed().Discharge);
    ASSERT_EQ(Traces(2).Count(), 2);
    EXPECT_EQ(Traces(1).Count(), 0);
    // The ratio is graph 2's share of the splitter's height: 0.5 when it opens, 0 when it is
    // closed.
    EXPECT_FLOAT_EQ(View->GraphHeightRatio(), 0.5F);
    EXPECT_TRUE(View->Graph2->isVisible());
    // A few pixels are allowed for the splitter's handle and for rounding the half.
    EXPECT_NEAR(View->Graph2->height(), View->spGraphs->height() / 2, 4);
    ASSERT_NE(View->Graph2->CloseButton, nullptr);
    EXPECT_TRUE(View->Graph2->CloseButton->isVisible());
    // The same fraction after the window grows.
    View->resize(1400, 1100);
    // The new size reaches the splitter through the event loop, so the height is measured only
    // after the events have run.
    QCoreApplication::processEvents();
    EXPECT_NEAR(View->Graph2->height(), View->spGraphs->height() / 2, 4);

    // "X": closed and emptied.
    View->Graph2->CloseButton->click();
    EXPECT_FLOAT_EQ(View->GraphHeightRatio(), 0.0F);
    EXPECT_TRUE(View->Graph2->isHidden());
    EXPECT_EQ(Traces(2).Count(), 0);

    // Emptied by "Clear Graph": hidden as the setting has it by default ...
    PlotBlocks(2, 1, {3}, Seed().Discharge);
    ASSERT_TRUE(View->Graph2->isVisible());
    View->Graph2->ClearButton->click();
    EXPECT_TRUE(View->Graph2->isHidden());
    EXPECT_FLOAT_EQ(View->GraphHeightRatio(), 0.0F);

    // ... and left open and empty with it off.
    TVeltoClientIniConsts settings = VeltoClientIniConsts();
    settings.HideGraphWhenEmpty = false;
    SetVeltoClientIniConsts(settings);
    PlotBlocks(2, 1, {3}, Seed().Discharge);
    View->Graph2->ClearButton->click();
    EXPECT_TRUE(View->Graph2->isVisible());
    EXPECT_FLOAT_EQ(View->GraphHeightRatio(), 0.5F);
    EXPECT_EQ(Traces(2).Count(), 0);
}

TEST_F(MeasurementView, ClearingBeforeGraphingFollowsItsSetting)
{
    EXPECT_EQ(View->bnAdd1->text(), QStringLiteral("Add to Graph 1"));
    PlotBlocks(1, 1, {3}, Seed().Discharge);
    // The setting starts switched off, so the second plot is added beside the first and both
    // traces stay.
    PlotBlocks(1, 1, {4}, Seed().Discharge);
    EXPECT_EQ(Traces(1).Count(), 2);

    // The click does two things at once: it stores the setting and renames both buttons from
    // adding to showing.
    View->cbClearGraph->click();
    EXPECT_TRUE(VeltoClientIniConsts().MeasurementGraphAutoClear);
    EXPECT_EQ(View->bnAdd1->text(), QStringLiteral("Show on Graph 1"));
    EXPECT_EQ(View->bnAdd2->text(), QStringLiteral("Show on Graph 2"));
    PlotBlocks(1, 1, {5}, Seed().Discharge);
    // The two earlier traces were cleared first, so block 5 is alone. Strings[0] is string 1.
    ASSERT_EQ(Traces(1).Count(), 1);
    EXPECT_EQ(Traces(1).GetItem(0)->DeviceInputID(), Seed().Strings[0].Block(5));

    // A new view starts from the setting.
    NewView();
    // The box and the captions must be set while the view is built, since nothing is clicked here.
    EXPECT_TRUE(View->cbClearGraph->isChecked());
    EXPECT_EQ(View->bnAdd1->text(), QStringLiteral("Show on Graph 1"));
}

TEST_F(MeasurementView, EventsOfTwoDaysOverlayFromTheStartAndTheProgressBarCountsTheCheckedBlocks)
{
    PlotBlocks(1, 1, {3}, Seed().Discharge);
    PlotBlocks(1, 1, {3, 4}, Seed().OlderDischarge);
    // One block in the first plot and two in the second make three traces. Their curves all start
    // at 0 on the time axis, while each trace keeps its real start date.
    ASSERT_EQ(Traces(1).Count(), 3);
    for (const TGraphDetailRef *trace : Traces(1).Records())
        EXPECT_DOUBLE_EQ(trace->Series()->data()->begin()->key, 0.0) << trace->DataSourceDescription();
    EXPECT_TRUE(Near(Traces(1).GetItem(0)->StartDate(), Seed().Discharge));
    EXPECT_TRUE(Near(Traces(1).GetItem(1)->StartDate(), Seed().OlderDischarge));
    // The maximum is 2, not 3: the bar counts the blocks of the latest plot, not the traces on the
    // graph. It ends full and is hidden again.
    EXPECT_EQ(View->Graph1->ProgressBar->maximum(), 2);
    EXPECT_EQ(View->Graph1->ProgressBar->value(), 2);
    EXPECT_TRUE(View->Graph1->ProgressBar->isHidden());
    // The table holds the longest trace's readings.
    EXPECT_EQ(View->Graph1->Table->RootNodeCount(), views::DischargeReadings);
    EXPECT_EQ(View->Graph1->Table->header()->count(), 6);
}

// ---- "Go to MB#" ----

TEST_F(MeasurementView, GoToBlockSelectsItsStringAndHighlightsIt)
{
    View->SetID(Seed().North);
    const struct TCase {
        const char *Typed;
        int String;        // 0: not found
        int FirstBlock;
    } cases[] = {{"3", 1, 1}, {"30", 2, 25}, {"60", 0, 0}, {"24", 1, 1}, {"25", 2, 25}};
    for (const TCase &c : cases) {
        // Emptied before each case, or the new digits would follow the old ones.
        View->edGotoMB->clear();
        // The view searches while digits arrive. For "60" the 6 alone is a valid block, so only
        // the state after the last key is checked.
        QTest::keyClicks(View->edGotoMB, QString::fromLatin1(c.Typed));
        const QColor box = View->edGotoMB->palette().color(QPalette::Base);
        if (c.String == 0) {
            EXPECT_EQ(box, QColor(255, 225, 225)) << c.Typed;
            continue;
        }
        EXPECT_EQ(box, QColor(Qt::white)) << c.Typed;
        EXPECT_EQ(View->SelectedStringNumber(), c.String) << c.Typed;
        EXPECT_EQ(View->clbMonoblocks->item(0)->text().toInt(), c.FirstBlock) << c.Typed;
        ASSERT_NE(View->clbMonoblocks->currentItem(), nullptr) << c.Typed;
        EXPECT_EQ(View->clbMonoblocks->currentItem()->text().toStdString(), c.Typed);
        // The block found is made current but not checked, so jumping to it does not change what
        // would be plotted.
        EXPECT_EQ(View->clbMonoblocks->currentItem()->checkState(), Qt::Unchecked) << c.Typed;
        // Its events first.
        ASSERT_EQ(View->HeaderRequests().size(), 1U) << c.Typed;
        EXPECT_EQ(View->HeaderRequests()[0].DeviceInput->GetMBStringNum(), c.String) << c.Typed;
        // The focus stays in the box although the list's current item has changed, so the operator
        // can go on typing.
        EXPECT_TRUE(View->edGotoMB->hasFocus()) << c.Typed;
    }
}

// East's range list names strings 1, 2 and 3 (blocks 1-4, 5-8, 9-12) while
// only strings 2 and 3 have a string-voltage input, so its drop-down holds
// them at positions 0 and 1: a block's range names its string by number,
// not by the drop-down's position.
TEST_F(MeasurementView, GoToBlockSelectsTheStringOfTheRangeWhateverTheListOrder)
{
    View->SetID(Seed().East);
    ASSERT_EQ(Texts(*View->cbStrings), (std::vector<std::string>{"East String 2", "East String 3"}));
    const struct TCase {
        const char *Typed;
        int String;  // 0: no entry holds the block's string
        int FirstBlock;
    } cases[] = {{"6", 2, 5}, {"10", 3, 9}, {"5", 2, 5}, {"2", 0, 0}};
    for (const TCase &c : cases) {
        // A block that is not found must leave the chosen string as it was, so its number is kept
        // for comparison. The one such case is a single digit, with no intermediate match on the
        // way.
        const int before = View->SelectedStringNumber();
        View->edGotoMB->clear();
        QTest::keyClicks(View->edGotoMB, QString::fromLatin1(c.Typed));
        if (c.String == 0) {
            EXPECT_EQ(View->edGotoMB->palette().color(QPalette::Base), QColor(255, 225, 225)) << c.Typed;
            EXPECT_EQ(View->SelectedStringNumber(), before) << c.Typed;
            continue;
        }
        EXPECT_EQ(View->edGotoMB->palette().color(QPalette::Base), QColor(Qt::white)) << c.Typed;
        EXPECT_EQ(View->SelectedStringNumber(), c.String) << c.Typed;
        ASSERT_GT(View->clbMonoblocks->count(), 0) << c.Typed;
        EXPECT_EQ(View->clbMonoblocks->item(0)->text().toInt(), c.FirstBlock) << c.Typed;
        ASSERT_NE(View->clbMonoblocks->currentItem(), nullptr) << c.Typed;
        EXPECT_EQ(View->clbMonoblocks->currentItem()->text().toStdString(), c.Typed);
    }
}

// ---- The local bus ----

TEST_F(MeasurementView, ADeletedSystemEmptiesTheViewOnlyWhenItIsTheSelectedOne)
{
    PlotBlocks(1, 1, {3}, Seed().Discharge);
    PlotBlocks(2, 1, {4}, Seed().Discharge);
    // Ticked only so that the deletion has something to reset.
    View->cbSelectAll->setChecked(true);
    ASSERT_EQ(View->clbMonoblocks->count(), 24);

    // The message carries the system's id as text. South is not the selected system, so lists,
    // events and both graphs must stay as they are.
    TCVLocalMessage::SendMessage("CLEVENT_R3300DELETED", std::to_string(Seed().South));
    EXPECT_EQ(View->Sites().Selected(), Seed().North);
    EXPECT_EQ(View->clbMonoblocks->count(), 24);
    EXPECT_EQ(Traces(1).Count(), 1);
    EXPECT_EQ(Traces(2).Count(), 1);
    EXPECT_FALSE(View->EventRows().Rows().empty());

    TCVLocalMessage::SendMessage("CLEVENT_R3300DELETED", std::to_string(Seed().North));
    // An id of 0 or below means that no system is selected.
    EXPECT_LE(View->Sites().Selected(), 0);
    EXPECT_EQ(View->cbStrings->count(), 0);
    EXPECT_EQ(View->clbMonoblocks->count(), 0);
    EXPECT_TRUE(View->MeasurementTypeButtons().empty());
    // With no type buttons the panel still keeps a height of 5 pixels.
    EXPECT_EQ(View->pnMeasurementTypes->height(), 5);
    EXPECT_TRUE(View->EventRows().Rows().empty());
    EXPECT_EQ(View->cbMeasurementType->count(), 0);
    EXPECT_EQ(View->clbStrings->count(), 0);
    EXPECT_FALSE(View->cbSelectAll->isChecked());
    EXPECT_EQ(Traces(1).Count(), 0);
    EXPECT_EQ(Traces(2).Count(), 0);
}

TEST_F(MeasurementView, AChangedTemperatureUnitClearsBothGraphs)
{
    // Type 7 is the block temperature, while graph 2 gets the helper's default type. Both graphs
    // must be emptied, so the view does not pick out the temperature traces.
    PlotBlocks(1, 1, {3}, Seed().Discharge, 7);
    PlotBlocks(2, 1, {3}, Seed().Discharge);
    ASSERT_EQ(Traces(1).Count(), 1);
    ASSERT_EQ(Traces(2).Count(), 1);
    TCVLocalMessage::SendMessage("CLEVENT_TEMPERATURE_UNIT_CHANGED", "");
    EXPECT_EQ(Traces(1).Count(), 0);
    EXPECT_EQ(Traces(2).Count(), 0);
    // Only the traces go; the system stays selected.
    EXPECT_EQ(View->R3300ID(), Seed().North);
}
