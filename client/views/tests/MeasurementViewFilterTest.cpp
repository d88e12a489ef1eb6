/*
 * Drives the measurement filter dialog with simulated clicks and keys, then checks what its
 * getters return for the page: event type, minimum duration, mode, texts and dates. The fixture
 * shows one dialog for a test, while the table-driven test makes a new dialog for each row so that
 * earlier choices cannot leak into later ones. Clicks need an exposed window and a fixed order,
 * because the duration buttons appear only while discharges alone are chosen. The modal test
 * queues its handler before exec(), which blocks until the dialog closes.
 */
#include "client/views/uFormMeasurementViewFilter.h"

#include "client/foundation/uCvSpinEdit.h"
#include "client/foundation/uCvVeltoDateSelect.h"
#include "KroShare/uKroDateTime.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "qtplatform/tests/WindowShot.h"

#include <QButtonGroup>
#include <QDateTimeEdit>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kroshare;

namespace {

// A filter dialog as the page makes it, shown.
class MeasurementViewFilter : public ::testing::Test {
protected:
    MeasurementViewFilter()
    {
        Dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Dialog));
    }

    // Aims 8 pixels from the left edge at half height. A radio button takes clicks only on its
    // indicator and label, so the centre of a widget stretched wider than its text could miss.
    void Click(QRadioButton *button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2)); }

    TFormMeasurementViewFilter Dialog;
};

// The operator's clicks, in order, and what the page then reads.
struct TChoiceCase {
    const char *Name;
    // Pointers to members rather than to buttons, so the table can exist before any dialog does;
    // the test binds each one to its own dialog with dialog.*button.
    std::vector<QRadioButton *TFormMeasurementViewFilter::*> Clicks;
    // Typed into the number box after the clicks, when not empty.
    const char *Typed;
    TMeasurementFilterEventType EventType;
    int Duration;
    const char *Mode;
    // Follows the chosen duration even where Duration is 0: 5 minutes chosen and then both kinds
    // gives "> 5 min" beside a duration of 0.
    const char *Description;
    bool DurationShown;
};

using F = TFormMeasurementViewFilter;

const TChoiceCase ChoiceCases[] = {
    {"discharges over 15 minutes", {&F::rbDischargesOnly, &F::rb15Minutes}, "", EVENT_DISCHARGE_ONLY, 15, "",
     "> 15 min", true},
    // The duration stays chosen but hidden: it goes to the server only for discharges.
    {"charges after choosing 15 minutes", {&F::rbDischargesOnly, &F::rb15Minutes, &F::rbChargesOnly}, "",
     EVENT_CHARGE_ONLY, 0, "C", "> 15 min", false},
    {"discharges over a typed 42 minutes", {&F::rbDischargesOnly, &F::rbCustomDuration}, "42", EVENT_DISCHARGE_ONLY,
     42, "", "> 42 min", true},
    // The number box has no bounds.
    {"discharges over a typed 600 minutes", {&F::rbDischargesOnly, &F::rbCustomDuration}, "600",
     EVENT_DISCHARGE_ONLY, 600, "", "> 600 min", true},
    {"charges only", {&F::rbChargesOnly}, "", EVENT_CHARGE_ONLY, 0, "C", "Any Duration", false},
    {"discharges of any duration", {&F::rbDischargesOnly, &F::rb5Minutes, &F::rbAnyDuration}, "",
     EVENT_DISCHARGE_ONLY, 0, "", "Any Duration", true},
    {"discharges over 1 minute", {&F::rbDischargesOnly, &F::rb1Minute}, "", EVENT_DISCHARGE_ONLY, 1, "", "> 1 min",
     true},
    {"both kinds after choosing 5 minutes", {&F::rbDischargesOnly, &F::rb5Minutes, &F::rbChargesAndDischarges}, "",
     EVENT_CHARGE_AND_DISCHARGE, 0, "", "> 5 min", false},
};

} // namespace

TEST_F(MeasurementViewFilter, StartsWithBothKindsOfAnyDuration)
{
    EXPECT_EQ(Dialog.windowTitle().toStdString(), "Measurement View Filter");
    EXPECT_EQ(Dialog.Title(), "Event Filter");
    EXPECT_TRUE(Dialog.rbChargesAndDischarges->isChecked());
    EXPECT_TRUE(Dialog.rbAnyDuration->isChecked());
    EXPECT_FALSE(Dialog.pnDuration->isVisible());
    EXPECT_TRUE(Dialog.CvVeltoDateSelect->DatePickerTo->isVisible());
    EXPECT_EQ(Dialog.GetEventType(), EVENT_CHARGE_AND_DISCHARGE);
    EXPECT_EQ(Dialog.GetDuration(), 0);
    EXPECT_EQ(Dialog.GetMode(), "");
    EXPECT_EQ(Dialog.DescribeDuration(), "Any Duration");
    for (QRadioButton *button : {Dialog.rbChargesAndDischarges, Dialog.rbChargesOnly, Dialog.rbDischargesOnly})
        EXPECT_FALSE(button->icon().isNull()) << button->text().toStdString();
}

TEST_F(MeasurementViewFilter, ChoicesGiveTypeDurationModeAndDescription)
{
    for (const TChoiceCase &c : ChoiceCases) {
        SCOPED_TRACE(c.Name);
        TFormMeasurementViewFilter dialog;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        for (auto button : c.Clicks) {
            // The order of Clicks matters here: a duration button is hidden until rbDischargesOnly
            // has been clicked, and the test stops rather than clicking a hidden button.
            ASSERT_TRUE((dialog.*button)->isVisible()) << (dialog.*button)->objectName().toStdString();
            Click(dialog.*button);
            EXPECT_TRUE((dialog.*button)->isChecked()) << (dialog.*button)->objectName().toStdString();
        }
        if (*c.Typed) {
            dialog.seCustomDuration->setFocus();
            // Selects the present text so that the typed digits replace it; otherwise "42" would
            // be joined to the digits already in the box.
            dialog.seCustomDuration->selectAll();
            QTest::keyClicks(dialog.seCustomDuration, QString::fromLatin1(c.Typed));
        }
        EXPECT_EQ(dialog.GetEventType(), c.EventType);
        EXPECT_EQ(dialog.GetDuration(), c.Duration);
        EXPECT_EQ(dialog.GetMode(), c.Mode);
        EXPECT_EQ(dialog.DescribeDuration(), c.Description);
        EXPECT_EQ(dialog.pnDuration->isVisible(), c.DurationShown);
    }
}

// With no button of a group checked the page reads both kinds, no minimum
// and no description.
TEST_F(MeasurementViewFilter, NothingCheckedReadsAsNoFilter)
{
    Click(Dialog.rbDischargesOnly);
    Click(Dialog.rb15Minutes);
    // Found by object name, so renaming the group in the dialog makes this null and ends the test
    // at the next line.
    auto *durations = Dialog.findChild<QButtonGroup *>("FDurations");
    ASSERT_NE(durations, nullptr);
    // An exclusive group refuses to uncheck its checked button. Exclusivity is lifted for the one
    // call that empties the group and then restored, so the getters see a normal group with
    // nothing checked.
    durations->setExclusive(false);
    Dialog.rb15Minutes->setChecked(false);
    durations->setExclusive(true);
    EXPECT_EQ(Dialog.GetDuration(), 0);
    EXPECT_EQ(Dialog.DescribeDuration(), "");

    auto *types = Dialog.findChild<QButtonGroup *>("FEventTypes");
    ASSERT_NE(types, nullptr);
    types->setExclusive(false);
    Dialog.rbDischargesOnly->setChecked(false);
    types->setExclusive(true);
    EXPECT_EQ(Dialog.GetEventType(), EVENT_CHARGE_AND_DISCHARGE);
    EXPECT_EQ(Dialog.GetMode(), "");
    EXPECT_FALSE(Dialog.pnDuration->isVisible());
}

// A hyperlink sets whole days and leaves the kinds the operator chose.
TEST_F(MeasurementViewFilter, SetCustomTakesWholeDaysOnly)
{
    struct TCase {
        TDateTime From, To;
        TDateTime ExpectedFrom, ExpectedTo;
        const char *Range;
    };
    // The second case is one second long, 23:59:59 to midnight, yet covers two whole days across a
    // year's end. The third starts and ends at the same midnight and still gives a full day.
    const TCase cases[] = {
        {EncodeDateTime(2013, 3, 12, 14, 30, 0, 0), EncodeDateTime(2013, 6, 2, 9, 15, 0, 0),
         EncodeDateTime(2013, 3, 12, 0, 0, 0, 0), EncodeDateTime(2013, 6, 2, 23, 59, 59, 999), "03/2013 to 06/2013"},
        {EncodeDateTime(2012, 12, 31, 23, 59, 59, 0), EncodeDateTime(2013, 1, 1, 0, 0, 0, 0),
         EncodeDateTime(2012, 12, 31, 0, 0, 0, 0), EncodeDateTime(2013, 1, 1, 23, 59, 59, 999), "12/2012 to 01/2013"},
        {EncodeDateTime(2026, 11, 5, 0, 0, 0, 0), EncodeDateTime(2026, 11, 5, 0, 0, 0, 0),
         EncodeDateTime(2026, 11, 5, 0, 0, 0, 0), EncodeDateTime(2026, 11, 5, 23, 59, 59, 999), "11/2026 to 11/2026"},
    };
    Click(Dialog.rbDischargesOnly);
    Click(Dialog.rb5Minutes);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Range);
        // Asks for charges with no minimum, against the discharges over 5 minutes clicked above;
        // the checks below show that only the dates are taken.
        Dialog.SetCustom(EVENT_CHARGE_ONLY, 0, c.From, c.To);
        EXPECT_EQ(DateTimeToStr(Dialog.GetFromDate()), DateTimeToStr(c.ExpectedFrom));
        // Half a millisecond absorbs floating-point rounding but still tells 23:59:59.999 from the
        // midnight after it.
        EXPECT_NEAR(Dialog.GetFromDate().Value, c.ExpectedFrom.Value, OneMillisecond / 2);
        EXPECT_NEAR(Dialog.GetToDate().Value, c.ExpectedTo.Value, OneMillisecond / 2);
        EXPECT_EQ(Dialog.DescribeDateRange(), c.Range);
        EXPECT_EQ(Dialog.GetEventType(), EVENT_DISCHARGE_ONLY);
        EXPECT_EQ(Dialog.GetDuration(), 5);
    }
}

// "Ok" closes the modal dialog; the choices stay for the next showing.
TEST_F(MeasurementViewFilter, OkClosesAndTheChoicesStay)
{
    // The fixture has already shown the dialog without exec(), so it is hidden first and each
    // exec() below starts from a closed dialog.
    Dialog.hide();
    for (int showing = 0; showing < 2; ++showing) {
        SCOPED_TRACE(showing);
        OnNextModal([&](QWidget &modal) {
            EXPECT_EQ(&modal, &Dialog);
            // Only the first showing makes choices. The second just presses "Ok", so reading 30
            // minutes again proves that the choices outlived the closing.
            if (showing == 0) {
                Click(Dialog.rbDischargesOnly);
                Click(Dialog.rbCustomDuration);
                Dialog.seCustomDuration->SetValue(30);
            }
            QTest::mouseClick(Dialog.bnOk, Qt::LeftButton);
        });
        EXPECT_EQ(Dialog.exec(), QDialog::Accepted);
        EXPECT_FALSE(Dialog.isVisible());
        EXPECT_EQ(Dialog.GetEventType(), EVENT_DISCHARGE_ONLY);
        EXPECT_EQ(Dialog.GetDuration(), 30);
        EXPECT_EQ(Dialog.DescribeDuration(), "> 30 min");
    }
}

TEST_F(MeasurementViewFilter, ShotWithDischargesOnly)
{
    // SetCustom supplies only the dates, so the kind and the duration still have to be clicked.
    Dialog.SetCustom(EVENT_DISCHARGE_ONLY, 0, EncodeDateTime(2013, 3, 12, 14, 30, 0, 0),
                     EncodeDateTime(2013, 6, 2, 9, 15, 0, 0));
    Click(Dialog.rbDischargesOnly);
    Click(Dialog.rb15Minutes);
    ASSERT_TRUE(Dialog.pnDuration->isVisible());
    SaveWindowShot(Dialog, "MeasurementViewFilter");
}
