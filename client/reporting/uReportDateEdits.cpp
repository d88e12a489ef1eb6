/*
 * Creates the date pickers of request views and converts between Qt's date and time and TDateTime,
 * part by part from the year down to the millisecond.
 */
#include "client/reporting/uReportDateEdits.h"

#include <QDateTimeEdit>
#include <QLocale>

QDateTimeEdit *NewDateEdit(QWidget &parent, const char *name, TDateTime value)
{
    auto *edit = new QDateTimeEdit(&parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    edit->setCalendarPopup(true);
    SetDateEditValue(*edit, value);
    return edit;
}

TDateTime DateEditValue(const QDateTimeEdit &edit)
{
    const QDateTime value = edit.dateTime();
    const QDate date = value.date();
    const QTime time = value.time();
    return EncodeDateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second(),
                          time.msec());
}

void SetDateEditValue(QDateTimeEdit &edit, TDateTime value)
{
    const TDateTimeParts parts = DecodeDateTime(value);
    // The parts hidden by the short date format are set too; otherwise reading the edit back would
    // lose the time of day.
    edit.setDateTime(QDateTime(QDate(parts.Year, parts.Month, parts.Day),
                               QTime(parts.Hour, parts.Minute, parts.Second, parts.Millisecond)));
}
