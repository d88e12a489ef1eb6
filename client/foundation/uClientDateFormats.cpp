/*
 * Turns a date-time value into text in two steps: the value is split into its parts, then the
 * parts are formatted with the default locale's own patterns. A value that cannot be split gives
 * an empty text. The file-name forms then replace characters in the formatted text, so they follow
 * the locale as well.
 */
#include "client/foundation/uClientDateFormats.h"

#include "qtplatform/uLocaleFormats.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <optional>

namespace {

std::string ReplaceFileNameCharacters(QString text, QChar replacement)
{
    // Replaces one character by one, so the length stays: with "-", "31/12/2024" becomes
    // "31-12-2024". Blanks, letters and dots pass unchanged.
    for (const QChar c : QStringLiteral("?[]/\\=+<>:;\",*|^"))
        text.replace(c, replacement);
    return text.toStdString();
}

QString ShortDate(const QLocale &locale, const TDateTimeParts &parts)
{
    return locale.toString(QDate(parts.Year, parts.Month, parts.Day), locale.dateFormat(QLocale::ShortFormat));
}

QString Time(const QLocale &locale, const TDateTimeParts &parts, QLocale::FormatType form)
{
    // A locale's long time pattern can hold a time zone field, and a QTime knows no zone, so that
    // field is taken out before formatting.
    return locale.toString(QTime(parts.Hour, parts.Minute, parts.Second),
                           TimeFormatWithoutZone(locale.timeFormat(form)));
}

} // namespace

std::string DisplayDateTime(TDateTime value)
{
    const std::optional<TDateTimeParts> parts = TryDecodeDateTime(value);
    if (!parts)
        return {};
    const QLocale locale;
    return (ShortDate(locale, *parts) + QLatin1Char(' ') + Time(locale, *parts, QLocale::ShortFormat)).toStdString();
}

std::string TableDateTime(TDateTime value)
{
    const std::optional<TDateTimeParts> parts = TryDecodeDateTime(value);
    if (!parts)
        return {};
    const QLocale locale;
    return (ShortDate(locale, *parts) + QLatin1Char(' ') + Time(locale, *parts, QLocale::LongFormat)).toStdString();
}

std::string DisplayDate(TDateTime value)
{
    const std::optional<TDateTimeParts> parts = TryDecodeDateTime(value);
    return parts ? ShortDate(QLocale(), *parts).toStdString() : std::string();
}

std::string FileNameDate(TDateTime value)
{
    return ReplaceFileNameCharacters(QString::fromStdString(DisplayDate(value)), QLatin1Char('-'));
}

std::string FileNameDateTime(TDateTime value)
{
    const std::optional<TDateTimeParts> parts = TryDecodeDateTime(value);
    if (!parts)
        return {};
    const QLocale locale;
    // Date and time are replaced separately because each takes its own character: "12/31/24" and
    // "14:05:09" give "12-31-24 14.05.09".
    return ReplaceFileNameCharacters(ShortDate(locale, *parts), QLatin1Char('-')) + " " +
           ReplaceFileNameCharacters(Time(locale, *parts, QLocale::LongFormat), QLatin1Char('.'));
}

std::string FileNameTime(TDateTime value)
{
    const std::optional<TDateTimeParts> parts = TryDecodeDateTime(value);
    return parts ? ReplaceFileNameCharacters(Time(QLocale(), *parts, QLocale::LongFormat), QLatin1Char('.'))
                 : std::string();
}
