/*
 * Turns dates, spans, readings and notes into the text that reports print. Date functions decode a
 * TDateTime and, for short dates, go through QLocale with the formats held in TReportLocale.
 * Functions for readings ask IsMeasValid first, because a value can also be a code that must not
 * be converted or shown as a number. The one lasting state is the locale object, built on first
 * use.
 */
#include "reports/uReportUtils.h"

#include "KroShare/uKroClock.h"
#include "qtplatform/uLocaleFormats.h"

#include <QDateTime>

#include <cmath>
#include <cstdint>
#include <cstdio>

using namespace kroshare;

namespace reports {

namespace {

constexpr char Celsius[] = "\u00BAC";
constexpr char Fahrenheit[] = "\u00BAF";

QDateTime ToQDateTime(TDateTime value)
{
    const TDateTimeParts p = DecodeDateTime(value);
    return QDateTime(QDate(p.Year, p.Month, p.Day), QTime(p.Hour, p.Minute, p.Second, p.Millisecond));
}

std::string WholeNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

} // namespace

TReportLocale::TReportLocale(const QLocale &locale)
    : Locale(locale),
      ShortDate(locale.dateFormat(QLocale::ShortFormat)),
      LongTime(TimeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat))),
      ShortTime(TimeFormatWithoutZone(locale.timeFormat(QLocale::ShortFormat)))
{
}

const TReportLocale &ReportLocale()
{
    // Built once, even when threads arrive together; a later change of the system locale is not
    // seen.
    static const TReportLocale locale(QLocale::system());
    return locale;
}

std::string ReportFormatInteger(int value, int width)
{
    std::string text = IsMeasValid(value) ? std::to_string(value) : std::string();
    // The sign test comes first, as a negative width cast to size_t would be huge. Longer text is
    // never cut: 42 at width 5 gets three blanks, 12345 at width 3 stays whole.
    if (width > 0 && text.size() < static_cast<std::size_t>(width))
        text.insert(0, width - text.size(), ' ');
    return text;
}

std::string ReportFormatBoolean(bool flag)
{
    return flag ? "True" : "False";
}

std::string ReportFormatDateTime(TDateTime value)
{
    // Only the time of day is written; midnight on a date other than day 0 gives "00:00:00", as
    // its value is not 0.
    return value.Value == 0 ? std::string() : FormatDateTime("hh:nn:ss", value);
}

std::string ReportFormatDate(TDateTime value, const TReportLocale &locale)
{
    if (value.Value == 0)
        return {};
    return locale.Locale.toString(ToQDateTime(value).date(), locale.ShortDate).toStdString();
}

std::string ReportPeriodText(TDateTime start, TDateTime end, std::string_view monthPrefix,
                             const TReportLocale &locale)
{
    const TDateTimeParts from = DecodeDateTime(start);
    const TDateTimeParts to = DecodeDateTime(end);
    const bool sameYear = from.Year == to.Year;
    const bool sameMonth = sameYear && from.Month == to.Month;
    // Only the calendar dates count, not the times. 1 to 29 February 2024 is a whole month; 1 to
    // 28 February 2024 is not and falls through to the last form.
    if (sameMonth && from.Day == 1 && to.Day == QDate(to.Year, to.Month, 1).daysInMonth())
        return std::string(monthPrefix) + FormatDateTime("mmmm yyyy", start);
    if (sameMonth && from.Day == to.Day)
        return ReportFormatDate(start, locale);
    if (sameYear && from.Month == 1 && from.Day == 1 && to.Month == 12 && to.Day == 31)
        return "Year of " + FormatDateTime("yyyy", start);
    return ReportFormatDate(start, locale) + " to " + ReportFormatDate(end, locale);
}

std::string FormatWholeHours(TDateTime span, char separator, bool withSeconds)
{
    // Rounding comes before the cut to seconds: one hour stored as a fraction of a day may come
    // out a hair under 3600000 ms, and cutting at once would print 00:59:59.
    std::int64_t ms = std::llround(span.Value * MSecsPerDay);
    const bool negative = ms < 0;
    if (negative)
        ms = -ms;
    const std::int64_t seconds = ms / 1000;
    char text[40];
    if (withSeconds)
        std::snprintf(text, sizeof text, "%s%02lld%c%02lld%c%02lld", negative ? "-" : "",
                      static_cast<long long>(seconds / 3600), separator, static_cast<long long>(seconds / 60 % 60),
                      separator, static_cast<long long>(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%s%02lld%c%02lld", negative ? "-" : "",
                      static_cast<long long>(seconds / 3600), separator, static_cast<long long>(seconds / 60 % 60));
    return text;
}

std::string ReportTodaysDate(const TReportLocale &locale)
{
    // Read once, so date and time belong to the same moment even around midnight.
    const QDateTime now = ToQDateTime(Now());
    return (locale.Locale.toString(now.date(), locale.ShortDate) + ' ' +
            locale.Locale.toString(now.time(), locale.LongTime))
        .toStdString();
}

std::string ReportFormatSelectionNumber(int number)
{
    switch (number) {
    case -1: return "\"Not Count\"";
    case -2: return "\"All\"";
    case -3: return "\"None\"";
    default: return std::to_string(number);
    }
}

double ConvertTemperature(bool fahrenheit, double value)
{
    return fahrenheit && IsMeasValid(value) ? value * 9 / 5 + 32 : value;
}

std::string TemperatureSymbol(bool fahrenheit)
{
    return fahrenheit ? Fahrenheit : Celsius;
}

std::string FormatTemperature(bool fahrenheit, bool withUnit, bool convert, float value)
{
    if (!IsMeasValid(value))
        return "-";
    // With fahrenheit but not convert, the value is taken as already in Fahrenheit and can only
    // gain its symbol. With both, 25 becomes 25 * 9 / 5 + 32 = 77.
    std::string text = FloatToString(mtStrAmbientT, ConvertTemperature(fahrenheit && convert, value));
    if (withUnit)
        text += TemperatureSymbol(fahrenheit);
    return text;
}

std::string FormatLimitsIntoOneColumn(TMeasurementType type, double low, double high)
{
    const bool hasLow = IsMeasValid(low), hasHigh = IsMeasValid(high);
    std::string text = hasLow ? FloatToString(type, low) : std::string();
    if (hasLow && hasHigh)
        text += " - ";
    if (hasHigh)
        text += FloatToString(type, high);
    return text;
}

std::string FormatValueWithUnitLocalised(int type, bool fahrenheit, bool withUnit, bool convert, double value)
{
    // Asked before the type, so that a code gives its text even for a type the switch does not
    // know.
    if (!IsMeasValid(value))
        return FloatToStringLocalised(0, value); // a code's text, by any type
    const auto localised = [&](const char *unit) {
        return FloatToStringLocalised(static_cast<TMeasurementType>(type), value) + unit;
    };
    switch (type) {
    case mtMBVoltage:
    case mtStrVoltage: return localised("V");
    case mtStrAmbientT:
    case mtMBPostTemp: return FormatTemperature(fahrenheit, withUnit, convert, static_cast<float>(value));
    case mtStrCurrent: return localised("A");
    case mtMBImpedance: return localised("uOhm");
    default: return {};
    }
}

std::string BatteryAgeAsText(double days)
{
    // Each step cuts to whole units and passes the rest on: 400 days are 1 year, rest 34, 1 month
    // and 3 days left, which are not shown beside a year. 45 days give 1 month and 14 days.
    // Not-a-number and negative ages meet none of the conditions below, so the text stays empty.
    const double years = std::trunc(days / 365.25);
    const double rest = std::trunc(days - years * 365.25);
    const double months = std::trunc(rest / 30.4375);
    const double remaining = std::trunc(rest - months * 30.4375);
    std::string text;
    if (years > 0)
        text += WholeNumber(years) + " year" + (years > 1 ? "s" : "");
    if (months > 0)
        text += " " + WholeNumber(months) + " month" + (months > 1 ? "s" : "");
    if (years == 0 && remaining >= 1)
        text += " " + WholeNumber(remaining) + " day" + (remaining >= 2 ? "s" : "");
    return text;
}

std::vector<std::string> NoteLines(const std::string &note)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < note.size()) {
        const std::size_t end = note.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(note.substr(start));
            break;
        }
        lines.push_back(note.substr(start, end - start));
        // CR LF counts as one break. "a\r\n\r\nb\n" gives "a", an empty line and "b"; the last
        // break moves start to the end, which stops the loop.
        start = end + (note.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

} // namespace reports
