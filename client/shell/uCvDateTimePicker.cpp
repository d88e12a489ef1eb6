#include "client/shell/uCvDateTimePicker.h"

#include "qtplatform/uLocaleFormats.h"

#include <QDateTimeEdit>
#include <QLocale>

TCvDateTimePicker::TCvDateTimePicker(QWidget *parent) : TDateEdit(parent) {}

void TCvDateTimePicker::SetKind(TKind kind)
{
    FKind = kind;
    const QLocale locale;
    if (kind == TKind::Time) {
        Picker().setCalendarPopup(false);
        Picker().setDisplayFormat(TimeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat)));
    } else {
        Picker().setDisplayFormat(locale.dateFormat(QLocale::ShortFormat));
        Picker().setCalendarPopup(true);
    }
}
