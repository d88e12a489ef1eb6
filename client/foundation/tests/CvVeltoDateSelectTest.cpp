/*
 * Checks a date range panel with four preset buttons and two date pickers against a fixed clock.
 * The fixture records the sender of each NewSelection signal, so a test can compare the dates, the
 * ticked buttons and the announcements after one action. Clicks, Initialize with a preset and key
 * presses in a picker announce a selection, while the date setters stay silent. Initialize
 * announces as well, so tests that look at a later action empty Senders after calling it.
 */
#include "client/foundation/uCvVeltoDateSelect.h"

#include "KroShare/uKroDateTime.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "testing/uFakeClock.h"

#include <QDateTimeEdit>
#include <QLabel>
#include <QLocale>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace kroshare;

namespace {

// A shown panel on 15 March 2027 (no leap year) at 10:30, recording who
// announced a new selection.
class DateSelect : public ::testing::Test {
protected:
    DateSelect()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        Panel.resize(240, 90);
        QObject::connect(&Panel, &TCvVeltoDateSelect::NewSelection, [this](QObject *sender) { Senders.push_back(sender); });
        Panel.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Panel));
    }
    // The default locale is shared by the whole process, so it is set to C again to keep the
    // British one from reaching later tests.
    ~DateSelect() override { QLocale::setDefault(QLocale::c()); }

    std::vector<QRadioButton *> Presets() const
    {
        // The position in this list is the preset's number, 0 to 3, as used by Initialize and
        // TPresetCase::Tag. Changing the order breaks the lookups by Tag.
        return {Panel.RadioButtonWeek, Panel.RadioButtonMonth, Panel.RadioButtonQuarter, Panel.RadioButtonYear};
    }
    std::vector<bool> Ticked() const
    {
        std::vector<bool> ticked;
        for (QRadioButton *button : Presets())
            ticked.push_back(button->isChecked());
        return ticked;
    }

    // Members are built in the order of declaration, so the fake clock exists before the panel is
    // constructed.
    TFakeClock Clock{EncodeDateTime(2027, 3, 15, 10, 30, 0, 0)};
    TCvVeltoDateSelect Panel;
    std::vector<QObject *> Senders;
};

struct TPresetCase {
    int Tag;
    TDateTime From;
};

// Each range counts today as its last day: 9 to 15 March is 7 days, and the others span 30, 90 and
// 365 days. The month preset therefore starts on 14 February, not on the 15th.
const TPresetCase PresetCases[] = {
    {0, EncodeDateTime(2027, 3, 9, 0, 0, 0, 0)},
    {1, EncodeDateTime(2027, 2, 14, 0, 0, 0, 0)},
    {2, EncodeDateTime(2026, 12, 16, 0, 0, 0, 0)},
    {3, EncodeDateTime(2026, 3, 16, 0, 0, 0, 0)},
};

// The end of the chosen day is its last millisecond, so nothing of the day
// falls outside the range.
const TDateTime EndOfToday = EncodeDateTime(2027, 3, 15, 23, 59, 59, 999);

TEST_F(DateSelect, APresetRunsFromItsFirstDayToTheEndOfToday)
{
    for (const TPresetCase &c : PresetCases) {
        SCOPED_TRACE(c.Tag);
        Senders.clear();
        QRadioButton *button = Presets().at(c.Tag);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(Panel.FromDate(), c.From);
        EXPECT_EQ(Panel.ToDate(), EndOfToday);
        std::vector<bool> ticked(4, false);
        ticked.at(c.Tag) = true;
        EXPECT_EQ(Ticked(), ticked);
        // Comparing the whole list also proves that one click announces exactly once, though
        // another button loses its tick at the same time.
        EXPECT_EQ(Senders, std::vector<QObject *>{button});
    }
}

TEST_F(DateSelect, InitializeTicksAndAppliesAPresetOrClearsThemAll)
{
    for (const TPresetCase &c : PresetCases) {
        SCOPED_TRACE(c.Tag);
        Senders.clear();
        Panel.Initialize(c.Tag);
        EXPECT_EQ(Panel.FromDate(), c.From);
        EXPECT_EQ(Panel.ToDate(), EndOfToday);
        EXPECT_TRUE(Presets().at(c.Tag)->isChecked());
        EXPECT_EQ(Senders, std::vector<QObject *>{Presets().at(c.Tag)});
    }
    Senders.clear();
    // 4 is outside the presets 0 to 3, so the ticks go, the dates of the last preset applied in
    // the loop stay, and nothing is announced.
    Panel.Initialize(4);
    EXPECT_EQ(Ticked(), std::vector<bool>(4, false));
    EXPECT_EQ(Panel.FromDate(), PresetCases[3].From) << "another kind leaves the dates";
    EXPECT_TRUE(Senders.empty());
}

TEST_F(DateSelect, SettingTheDatesTakesWholeDaysAndAnnouncesNothing)
{
    Panel.Initialize(0);
    Senders.clear();
    Panel.SetFromDate(EncodeDateTime(2027, 1, 2, 13, 14, 15, 16));
    EXPECT_EQ(Ticked(), std::vector<bool>(4, false));
    // The preset is applied again so that there is a tick for SetToDate to clear.
    Panel.Initialize(0);
    Senders.clear();
    Panel.SetToDate(EncodeDateTime(2027, 1, 5, 1, 2, 3, 4));
    EXPECT_EQ(Ticked(), std::vector<bool>(4, false));
    // The time passed in is ignored: 01:02:03.004 becomes the last millisecond of 5 January, just
    // as the from date below drops to midnight.
    EXPECT_EQ(Panel.ToDate(), EncodeDateTime(2027, 1, 5, 23, 59, 59, 999));
    Panel.SetFromDate(EncodeDateTime(2027, 1, 2, 13, 14, 15, 16));
    EXPECT_EQ(Panel.FromDate(), EncodeDateTime(2027, 1, 2, 0, 0, 0, 0));
    EXPECT_TRUE(Senders.empty());
}

TEST_F(DateSelect, AnOperatorsChangeOfAPickerClearsThePresets)
{
    for (QDateTimeEdit *picker : {Panel.DatePickerFrom, Panel.DatePickerTo}) {
        SCOPED_TRACE(picker->objectName().toStdString());
        // Preset 1 puts the pickers on 14 February and 15 March, both mid-month, so a day step
        // down stays within the month.
        Panel.Initialize(1);
        Senders.clear();
        const TDateTime before = picker == Panel.DatePickerFrom ? Panel.FromDate() : Panel.ToDate();
        picker->setFocus();
        QTest::keyClick(picker, Qt::Key_Down);
        const TDateTime after = picker == Panel.DatePickerFrom ? Panel.FromDate() : Panel.ToDate();
        // A TDateTime counts in days, so a difference of exactly -1.0 means the time of day did
        // not move.
        EXPECT_DOUBLE_EQ(after - before, -1.0) << "the day steps, the time of day stays";
        EXPECT_EQ(Ticked(), std::vector<bool>(4, false));
        EXPECT_EQ(Senders, std::vector<QObject *>{picker});
    }
}

TEST_F(DateSelect, ShowToShowsOrHidesTheEndPickerWithItsLabel)
{
    EXPECT_TRUE(Panel.ShowTo());
    Panel.SetShowTo(false);
    EXPECT_FALSE(Panel.ShowTo());
    EXPECT_FALSE(Panel.DatePickerTo->isVisible());
    EXPECT_FALSE(Panel.LabelTo->isVisible());
    EXPECT_TRUE(Panel.DatePickerFrom->isVisible());
    // isVisible is true only while the parents are shown too, which holds because the fixture has
    // already shown the panel.
    Panel.SetShowTo(true);
    EXPECT_TRUE(Panel.DatePickerTo->isVisible());
    EXPECT_TRUE(Panel.LabelTo->isVisible());
}

} // namespace
