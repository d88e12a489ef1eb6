// The Graph by Day page against the views world's server with the day
// world's summaries: choosing the system, the string, the state whose
// limits apply and the day, and what the page shows of them.

#include "client/views/tests/DailyDataWorld.h"

#include "KroShare/uKroExceptions.h"
#include "client/foundation/uCvR3300Combobox.h"
#include "client/foundation/uSecureAction.h"
#include "client/foundation/uDateEdit.h"
#include "client/reporting/uStringDetailTableView.h"
#include "client/shell/uCvDateTimePicker.h"
#include "model/measurements/uDataPointWithLimit.h"
#include "qtplatform/tests/WindowShot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;

using DailyDataView = DailyDataWorld;

namespace {

std::vector<std::string> Texts(const QComboBox &box)
{
    std::vector<std::string> texts;
    for (int i = 0; i < box.count(); ++i)
        texts.push_back(box.itemText(i).toStdString());
    return texts;
}

// The cached readings of the type, by block.
std::vector<const TDataPointWithLimit *> Readings(const TDailyDataView &view, int type)
{
    TDataPointWithLimits readings;
    const TStringDetailState &state = view.State();
    state.PointBroker.GetDataPointsForString(state.R3300ID, state.StringNumber, -2, type, readings);
    std::vector<const TDataPointWithLimit *> held;
    for (const TDataPointWithLimit *reading : readings.Records())
        held.push_back(state.PointBroker.GetDataPoint(state.R3300ID, state.StringNumber,
                                                      reading->GetMonoblockNumber(), type));
    return held;
}

} // namespace

// ---- Choosing the system, the string and the day ----

TEST_F(DailyDataView, AtCreationYesterdayFloatAndTheGraphTabWait)
{
    EXPECT_EQ(View->State().R3300ID, 0);
    EXPECT_EQ(View->State().StringState, 2);
    EXPECT_EQ(View->State().MonoblockNumber, 0);
    EXPECT_EQ(Texts(*View->cbLimits), (std::vector<std::string>{"Float", "Idle", "Charge", "Discharge"}));
    EXPECT_EQ(View->cbLimits->currentText().toStdString(), "Float");
    EXPECT_EQ(View->pcPages->currentWidget(), View->tsGraph);
    EXPECT_EQ(View->pcPages->tabText(0).toStdString(), "Graph");
    EXPECT_EQ(View->pcPages->tabText(1).toStdString(), "Tabular");
    EXPECT_EQ(View->SelectedDate().Value, Daily().Noon.Value - 1) << "now minus one day, its time kept";
    EXPECT_TRUE(View->cbShowLimits->isChecked());
    EXPECT_EQ(View->anReport->ActionID(), 701);
    EXPECT_EQ(View->anSaveReport->ActionID(), 0);
    // The layout's fixed sizes.
    EXPECT_EQ(View->pnSelect->width(), 218);
    EXPECT_EQ(View->cbString->width(), 143);
    EXPECT_EQ(View->pnWarnings->size(), QSize(92, 18));
    EXPECT_EQ(View->pnAlarms->size(), QSize(92, 18));
    EXPECT_EQ(View->bnViewReport->size(), QSize(130, 27));
    EXPECT_EQ(View->bnSaveToFile->size(), QSize(130, 27));
    EXPECT_EQ(View->pnWarnings->palette().color(QPalette::Window), QColor(255, 182, 28));
    EXPECT_EQ(View->pnAlarms->palette().color(QPalette::Window), QColor(233, 75, 59));
    EXPECT_EQ(View->pnSelect->parentWidget()->height(), 159);
}

TEST_F(DailyDataView, SetIDShowsTheFirstStringOnYesterday)
{
    View->SetID(Seed().North);

    EXPECT_EQ(View->State().R3300ID, Seed().North);
    EXPECT_EQ(View->Sites().Selected(), Seed().North);
    EXPECT_EQ(Texts(*View->cbString), (std::vector<std::string>{"String 1", "String 2, Rack B"}));
    EXPECT_EQ(View->State().StringNumber, 1);
    EXPECT_EQ(View->State().StringName, "String 1");
    EXPECT_EQ(View->State().MonitorType, 1);
    EXPECT_FALSE(View->State().MonitorIsLithium);
    EXPECT_TRUE(View->cbLimits->isVisible());
    EXPECT_TRUE(View->lbLimits->isVisible());
    EXPECT_TRUE(SameDay(View->SelectedDate(), Daily().Yesterday));
    // String 1 has no summaries.
    EXPECT_TRUE(Readings(*View, 1).empty());
    // The string's supported types: its voltage, the block voltage and
    // temperature, and string 1's ohmic value.
    std::vector<int> types;
    for (const TSupportedMeasurementType *type : View->State().MeasurementTypes.Records())
        types.push_back(type->GetDeviceType());
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, (std::vector<int>{1, 3, 5, 7}));

    // The other string of the selector: its readings of yesterday.
    View->cbString->setCurrentIndex(1);
    View->cbString->activated(1);
    EXPECT_EQ(View->State().StringNumber, daily::String);
    EXPECT_EQ(View->State().StringName, "String 2, Rack B");
    const std::vector<const TDataPointWithLimit *> volts = Readings(*View, 1);
    ASSERT_EQ(volts.size(), 24U);
    EXPECT_EQ(volts.front()->GetMonoblockNumber(), daily::FirstBlock);
    EXPECT_FLOAT_EQ(static_cast<float>(volts.front()->GetValue()), daily::Volts(daily::FirstBlock));
    EXPECT_EQ(Readings(*View, 7).size(), 24U);
    ASSERT_EQ(Readings(*View, 3).size(), 1U);
    EXPECT_FLOAT_EQ(static_cast<float>(Readings(*View, 3)[0]->GetValue()), daily::StringVolts);

    // A system without strings: an empty selector, string -1 asked for,
    // nothing shown.
    View->SetID(Daily().West);
    EXPECT_EQ(View->State().R3300ID, Daily().West);
    EXPECT_EQ(View->cbString->count(), 0);
    EXPECT_EQ(View->State().StringNumber, -1);
    EXPECT_EQ(View->State().StringName, "");
    EXPECT_EQ(View->State().MeasurementTypes.Count(), 0);
    EXPECT_FALSE(View->HasChartData());
    View->ShowGraphFor(Seed().North, daily::String, Daily().Yesterday);

    // Key 0 or less changes nothing.
    View->SetID(0);
    View->SetID(-4);
    EXPECT_EQ(View->State().R3300ID, Seed().North);
    EXPECT_EQ(View->State().StringNumber, daily::String);
}

TEST_F(DailyDataView, ShowDataFromParamsShowsTheNamedStringOnTheNamedDay)
{
    const TDateTime threeDaysAgo(Daily().ThreeDaysAgo.Value + 0.75);
    View->ShowDataFromParams("string=2,date=" + KroFloatToExactStr(threeDaysAgo.Value) +
                             ",monitor=" + std::to_string(Seed().North));

    EXPECT_EQ(View->State().R3300ID, Seed().North);
    EXPECT_EQ(View->Sites().Selected(), Seed().North);
    EXPECT_EQ(View->cbString->currentText().toStdString(), "String 2, Rack B");
    EXPECT_EQ(View->State().StringNumber, daily::String);
    EXPECT_EQ(View->SelectedDate().Value, threeDaysAgo.Value);
    const std::vector<const TDataPointWithLimit *> volts = Readings(*View, 1);
    ASSERT_EQ(volts.size(), 24U);
    EXPECT_FLOAT_EQ(static_cast<float>(volts.front()->GetValue()),
                    daily::Volts(daily::FirstBlock) + daily::OlderOffset);

    // Another system's string: the first string when the number is not listed.
    View->ShowDataFromParams(Link(Seed().East, 7, Daily().Yesterday));
    EXPECT_EQ(View->State().R3300ID, Seed().East);
    EXPECT_EQ(View->cbString->currentText().toStdString(), "East String 2");
    EXPECT_EQ(View->State().StringNumber, 2);
}

// A controller key below 1 or a negative string does nothing; a missing or
// malformed value raises before anything changes.
TEST_F(DailyDataView, ShowDataFromParamsIgnoresNoSystemAndRefusesMalformedValues)
{
    View->ShowDataFromParams(Link(Seed().North, daily::String, Daily().Yesterday));
    ASSERT_EQ(Readings(*View, 1).size(), 24U);
    const TDateTime shown = View->SelectedDate();

    for (const std::string &ignored : {Link(0, daily::String, Daily().ThreeDaysAgo),
                                       Link(-3, daily::String, Daily().ThreeDaysAgo),
                                       Link(Seed().East, -1, Daily().ThreeDaysAgo)}) {
        SCOPED_TRACE(ignored);
        View->ShowDataFromParams(ignored);
        EXPECT_EQ(View->State().R3300ID, Seed().North);
        EXPECT_EQ(View->State().StringNumber, daily::String);
        EXPECT_EQ(View->SelectedDate().Value, shown.Value);
        EXPECT_EQ(Readings(*View, 1).size(), 24U);
    }
    const std::string east = std::to_string(Seed().East);
    for (const std::string &malformed : std::vector<std::string>{"string=2,date=45000.5", "monitor=" + east + ",date=45000.5",
                                         "monitor=" + east + ",string=2",
                                         "monitor=" + east + ",string=two,date=45000.5",
                                         "monitor=" + east + ",string=2,date=45000.5x",
                                         "monitor=x" + east + ",string=2,date=45000.5"}) {
        SCOPED_TRACE(malformed);
        EXPECT_THROW(View->ShowDataFromParams(malformed), EConvertError);
        EXPECT_EQ(View->State().R3300ID, Seed().North);
        EXPECT_EQ(View->SelectedDate().Value, shown.Value);
    }
}

TEST_F(DailyDataView, PreviousAndNextDayStepTheDateAndFetchItsReadings)
{
    View->ShowGraphFor(Seed().North, daily::String, Daily().Yesterday + 0.5);
    ASSERT_EQ(Readings(*View, 1).size(), 24U);

    View->bnPreviousDay->click();
    EXPECT_EQ(View->SelectedDate().Value, Daily().Yesterday.Value - 0.5);
    EXPECT_TRUE(Readings(*View, 1).empty()) << "no summaries two days ago";
    View->bnPreviousDay->click();
    EXPECT_TRUE(SameDay(View->SelectedDate(), Daily().ThreeDaysAgo));
    ASSERT_EQ(Readings(*View, 1).size(), 24U);
    EXPECT_FLOAT_EQ(static_cast<float>(Readings(*View, 1).front()->GetValue()),
                    daily::Volts(daily::FirstBlock) + daily::OlderOffset);
    View->bnNextDay->click();
    View->bnNextDay->click();
    EXPECT_EQ(View->SelectedDate().Value, Daily().Yesterday.Value + 0.5);
    ASSERT_EQ(Readings(*View, 1).size(), 24U);
    EXPECT_FLOAT_EQ(static_cast<float>(Readings(*View, 1).front()->GetValue()), daily::Volts(daily::FirstBlock));

    // A day the operator picks.
    View->dtpDate->Picker().setDate(ToQDateTime(Daily().ThreeDaysAgo).date());
    EXPECT_TRUE(SameDay(View->SelectedDate(), Daily().ThreeDaysAgo));
    ASSERT_EQ(Readings(*View, 1).size(), 24U);
    EXPECT_FLOAT_EQ(static_cast<float>(Readings(*View, 1).front()->GetValue()),
                    daily::Volts(daily::FirstBlock) + daily::OlderOffset);
}

// "Limits:" sends the state of its choice and the readings carry that
// state's limits.
TEST_F(DailyDataView, LimitsSendsItsStateAndTheReplysLimitsFollowIt)
{
    View->ShowGraphFor(Seed().North, daily::String, Daily().Yesterday);
    for (const daily::TStateBand &band : daily::StateBands) {
        SCOPED_TRACE(band.State);
        const int index = View->cbLimits->findData(band.State);
        ASSERT_GE(index, 0);
        View->cbLimits->setCurrentIndex(index);
        View->cbLimits->activated(index);
        EXPECT_EQ(View->SelectedLimitsState(), band.State);
        const std::vector<const TDataPointWithLimit *> volts = Readings(*View, 1);
        ASSERT_EQ(volts.size(), 24U);
        for (const TDataPointWithLimit *reading : volts) {
            EXPECT_EQ(reading->GetLimitsStringState(), band.State);
            EXPECT_FLOAT_EQ(static_cast<float>(reading->GetLowLimit()), band.Low);
            EXPECT_FLOAT_EQ(static_cast<float>(reading->GetHighLimit()), band.High);
            EXPECT_FLOAT_EQ(static_cast<float>(reading->GetLowWarning()), band.WarnLow);
            EXPECT_FLOAT_EQ(static_cast<float>(reading->GetHighWarning()), band.WarnHigh);
        }
        // The string voltage's limits state is the state shown in the outputs.
        EXPECT_EQ(Readings(*View, 3).front()->GetLimitsStringState(), band.State);
    }
    // Nothing selected asks for -3.
    View->cbLimits->setCurrentIndex(-1);
    EXPECT_EQ(View->SelectedLimitsState(), -3);
}

// A lithium system hides "Limits:" and clears "Show Limits", and its choice
// still goes to the server.
TEST_F(DailyDataView, ALithiumSystemHidesLimitsAndStillSendsItsChoice)
{
    const int charge = View->cbLimits->findData(3);
    View->cbLimits->setCurrentIndex(charge);
    View->ShowGraphFor(Seed().South, 1, Daily().Yesterday);

    EXPECT_TRUE(View->State().MonitorIsLithium);
    EXPECT_FALSE(View->cbLimits->isVisible());
    EXPECT_FALSE(View->lbLimits->isVisible());
    EXPECT_FALSE(View->cbShowLimits->isChecked());
    EXPECT_FALSE(View->State().ShowLimits);
    const std::vector<const TDataPointWithLimit *> volts = Readings(*View, 1);
    ASSERT_EQ(volts.size(), static_cast<std::size_t>(daily::LithiumBlocks));
    for (const TDataPointWithLimit *reading : volts)
        EXPECT_EQ(reading->GetLimitsStringState(), 3);
    // The tabular page is the tree of modules 1 (blocks 1 - 8) and 2 (9 - 16).
    const TStringDetailTableModel &tree = View->vstTable->Model();
    ASSERT_EQ(tree.rowCount(), 2);
    for (int module = 0; module < 2; ++module) {
        const QModelIndex row = tree.index(module, 0);
        EXPECT_EQ(tree.rowCount(row), 8);
        EXPECT_EQ(tree.data(tree.index(module, 6), Qt::DisplayRole).toString().toStdString(),
                  module == 0 ? "1 - 8" : "9 - 16");
    }
    View->pcPages->setCurrentWidget(View->tsTabular);
    View->vstTable->expandAll();
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents();
    SaveWindowShot(*View, "DailyDataViewLithium");

    // Back on a lead-acid system both come back.
    View->SetID(Seed().North);
    EXPECT_TRUE(View->cbLimits->isVisible());
    EXPECT_TRUE(View->lbLimits->isVisible());
    EXPECT_TRUE(View->cbShowLimits->isChecked());
}
