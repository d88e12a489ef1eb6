/*
 * Joins a check box and a date picker in one row, where the tick decides whether the picker is
 * enabled. A change of the tick and SetShowCheckBox both end in ShowChecked, which sets the
 * picker's state. DateTime gives the picker's date whether or not the box is ticked.
 */
#include "client/foundation/uDateEdit.h"

#include "client/foundation/uControlColours.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLocale>

QDateTime ToQDateTime(TDateTime value)
{
    const TDateTimeParts parts = DecodeDateTime(value);
    return QDateTime(QDate(parts.Year, parts.Month, parts.Day),
                     QTime(parts.Hour, parts.Minute, parts.Second, parts.Millisecond));
}

TDateTime FromQDateTime(const QDateTime &value)
{
    const QDate date = value.date();
    const QTime time = value.time();
    return EncodeDateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second(),
                          time.msec());
}

TDateEdit::TDateEdit(QWidget *parent)
    : QWidget(parent), FCheckBox(new QCheckBox(this)), FPicker(new QDateTimeEdit(this)), FColor(WindowColour())
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(FCheckBox);
    layout->addWidget(FPicker, 1);
    FPicker->setCalendarPopup(true);
    FPicker->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    // Ticked and hidden before the signal is connected, so construction does not run ShowChecked.
    FCheckBox->setChecked(true);
    FCheckBox->hide();
    connect(FCheckBox, &QCheckBox::toggled, this, [this] { ShowChecked(); });
    SetColor(FColor);
}

TDateTime TDateEdit::DateTime() const
{
    return FromQDateTime(FPicker->dateTime());
}

void TDateEdit::SetDateTime(TDateTime value)
{
    FPicker->setDateTime(ToQDateTime(value));
}

bool TDateEdit::ShowCheckBox() const
{
    // Reads the box's own setting; isVisible would also be false while a parent is not shown.
    return !FCheckBox->isHidden();
}

void TDateEdit::SetShowCheckBox(bool value)
{
    FCheckBox->setHidden(!value);
    ShowChecked();
}

bool TDateEdit::Checked() const
{
    return FCheckBox->isChecked();
}

void TDateEdit::SetChecked(bool value)
{
    // A real change emits toggled, which brings the picker into line through ShowChecked.
    FCheckBox->setChecked(value);
}

void TDateEdit::SetColor(const QColor &colour)
{
    FColor = colour;
    SetControlColour(*FPicker, colour);
}

void TDateEdit::ShowChecked()
{
    // A hidden box does not count: unticked and shown it greys the picker, and hiding it again
    // enables the picker though the tick is still off.
    FPicker->setEnabled(!ShowCheckBox() || Checked());
}
