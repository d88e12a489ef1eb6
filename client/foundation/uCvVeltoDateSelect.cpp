/*
 * Keeps four preset buttons and two date pickers in step. A click on a preset, or Initialize,
 * leads to ApplyPreset, which sets both pickers and emits NewSelection with the button; an edit in
 * a picker unticks the presets and emits it with the picker. Dates set from code go through Show,
 * whose FSetting flag keeps PickerChanged quiet meanwhile. Values change between TDateTime and
 * QDateTime on the way in and out of the pickers.
 */
#include "client/foundation/uCvVeltoDateSelect.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroDateTime.h"

#include <QButtonGroup>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLocale>
#include <QRadioButton>

#include <array>

using namespace kroshare;

namespace {

// How many days before today each preset starts, by its tag.
constexpr std::array<int, 4> PresetDaysBack = {6, 29, 89, 364};

QDateTime ToQDateTime(TDateTime value)
{
    const TDateTimeParts p = DecodeDateTime(value);
    return QDateTime(QDate(p.Year, p.Month, p.Day), QTime(p.Hour, p.Minute, p.Second, p.Millisecond));
}

TDateTime FromQDateTime(const QDateTime &value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    return EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
}

} // namespace

// The group is created before the body runs, because Preset adds its buttons to it.
TCvVeltoDateSelect::TCvVeltoDateSelect(QWidget *parent) : QFrame(parent), FPresets(new QButtonGroup(this))
{
    RadioButtonWeek = Preset(0, 8, "RadioButtonWeek", "Past 7 Days");
    RadioButtonMonth = Preset(1, 27, "RadioButtonMonth", "Past 30 Days");
    RadioButtonQuarter = Preset(2, 46, "RadioButtonQuarter", "Past 90 Days");
    RadioButtonYear = Preset(3, 65, "RadioButtonYear", "Past 365 Days");
    LabelFrom = new QLabel("From", this);
    LabelFrom->setObjectName("LabelFrom");
    LabelFrom->move(125, 0);
    LabelFrom->adjustSize();
    LabelTo = new QLabel("To", this);
    LabelTo->setObjectName("LabelTo");
    LabelTo->move(125, 45);
    LabelTo->adjustSize();
    DatePickerFrom = Picker(16, "DatePickerFrom");
    DatePickerTo = Picker(61, "DatePickerTo");
    connect(FPresets, &QButtonGroup::buttonClicked, this, &TCvVeltoDateSelect::ApplyPreset);
}

QRadioButton *TCvVeltoDateSelect::Preset(int tag, int top, const char *name, const QString &caption)
{
    auto *button = new QRadioButton(caption, this);
    button->setObjectName(name);
    button->setGeometry(0, top, 120, 17);
    // The tag becomes the button's id in the group: Initialize finds the button by it and
    // ApplyPreset uses it as the index into PresetDaysBack.
    FPresets->addButton(button, tag);
    return button;
}

QDateTimeEdit *TCvVeltoDateSelect::Picker(int top, const char *name)
{
    auto *picker = new QDateTimeEdit(this);
    picker->setObjectName(name);
    picker->setGeometry(125, top, 106, 21);
    picker->setCalendarPopup(true);
    // The format has no time part, so the operator sees and edits the date alone.
    picker->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    connect(picker, &QDateTimeEdit::dateTimeChanged, this, [this, picker] { PickerChanged(picker); });
    return picker;
}

TDateTime TCvVeltoDateSelect::FromDate() const
{
    return FromQDateTime(DatePickerFrom->dateTime());
}

TDateTime TCvVeltoDateSelect::ToDate() const
{
    return FromQDateTime(DatePickerTo->dateTime());
}

void TCvVeltoDateSelect::SetFromDate(TDateTime value)
{
    Show(DatePickerFrom, StartOfTheDay(value));
    ClearPresets();
}

void TCvVeltoDateSelect::SetToDate(TDateTime value)
{
    Show(DatePickerTo, EndOfTheDay(value));
    ClearPresets();
}

bool TCvVeltoDateSelect::ShowTo() const
{
    // Asks whether the picker would show if this panel did, so the answer is right even while the
    // panel itself is hidden.
    return DatePickerTo->isVisibleTo(this);
}

void TCvVeltoDateSelect::SetShowTo(bool show)
{
    DatePickerTo->setVisible(show);
    LabelTo->setVisible(show);
}

void TCvVeltoDateSelect::Initialize(int kind)
{
    ClearPresets();
    if (QAbstractButton *button = FPresets->button(kind)) {
        // Ticking from code does not emit buttonClicked, so the preset has to be applied by the
        // call below.
        button->setChecked(true);
        ApplyPreset(button);
    }
}

void TCvVeltoDateSelect::ApplyPreset(QAbstractButton *button)
{
    const TDateTime today = Now();
    // Today is one of the days, so the offset is one less than the caption's number: on 10 March
    // the 7-day preset goes back 6 days and runs from the start of 4 March to the end of 10 March.
    Show(DatePickerFrom, StartOfTheDay(today - PresetDaysBack.at(FPresets->id(button))));
    Show(DatePickerTo, EndOfTheDay(today));
    emit NewSelection(button);
}

void TCvVeltoDateSelect::PickerChanged(QDateTimeEdit *picker)
{
    // dateTimeChanged also fires when code sets a picker. Without this test ApplyPreset would
    // untick the button it is applying and announce the pickers too.
    if (FSetting)
        return;
    ClearPresets();
    emit NewSelection(picker);
}

void TCvVeltoDateSelect::ClearPresets()
{
    // An exclusive group keeps one button ticked; clearing all needs a pause.
    FPresets->setExclusive(false);
    for (QAbstractButton *button : FPresets->buttons())
        button->setChecked(false);
    FPresets->setExclusive(true);
}

void TCvVeltoDateSelect::Show(QDateTimeEdit *picker, TDateTime value)
{
    // The signal arrives inside setDateTime, so the flag has to be up for that call alone.
    FSetting = true;
    picker->setDateTime(ToQDateTime(value));
    FSetting = false;
}
