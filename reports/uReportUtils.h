#pragma once

#include "KroShare/uKroDateTime.h"
#include "model/rules/uMeasurementCodeConv.h"

#include <QLocale>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

using namespace kroshare;
using namespace model;

// How the reports write integers, flags, dates, ages, temperatures, limits
// and measurements. Stateless but for the date formats, which are taken
// once from the process's locale; any thread. Numbers never follow the
// locale: they are written with "." whatever it is.

namespace reports {

// The date and time formats of the reports, from a locale. Constant after
// construction: any thread may read it.
struct TReportLocale {
    explicit TReportLocale(const QLocale &locale);

    QLocale Locale;
    QString ShortDate;
    QString LongTime;
    // With ShortDate, the "Printed on:" form of the report programs.
    QString ShortTime;
};

// The formats of the process's locale (LC_TIME through QLocale::system()),
// taken on first use and kept for the life of the process.
const TReportLocale &ReportLocale();

// The decimal text, with blanks in front up to width; a value that is not a
// reading (IsMeasValid) gives no digits, only the blanks.
std::string ReportFormatInteger(int value, int width);
// "True" or "False".
std::string ReportFormatBoolean(bool flag);
// The time of day "hh:nn:ss"; empty for exactly 0.
std::string ReportFormatDateTime(TDateTime value);
// The short date; empty for exactly 0.
std::string ReportFormatDate(TDateTime value, const TReportLocale &locale = ReportLocale());
// Now (the system's clock): the short date, a blank and the long time.
std::string ReportTodaysDate(const TReportLocale &locale = ReportLocale());
// The number; -1, -2 and -3 give "\"Not Count\"", "\"All\"" and "\"None\""
// with their double quotes.
std::string ReportFormatSelectionNumber(int number);

// The unit of the report's temperatures (the "Temperature type" key of the
// report programs' parameter sections).
enum TTemperatureType : int { ttCelcius = 0, ttFahrenheit = 1 };

// Degrees Celsius, in Fahrenheit when the flag is set; a code that is not a
// reading passes unchanged.
double ConvertTemperature(bool fahrenheit, double value);
// "ºF" or "ºC" (a masculine ordinal sign, not a degree sign).
std::string TemperatureSymbol(bool fahrenheit);
// "-" for a value that is not a reading; else the temperature with its
// configured decimals, converted when both fahrenheit and convert are set,
// and its symbol when withUnit is set.
std::string FormatTemperature(bool fahrenheit, bool withUnit, bool convert, float value);
// "low - high", each by the measurement type; a limit that is not a reading
// is left out with the separator.
std::string FormatLimitsIntoOneColumn(TMeasurementType type, double low, double high);
// A reading with its unit by type: voltages (1, 3) "V", temperatures (2, 7)
// as FormatTemperature, current (4) "A", ohmic value (5) "uOhm", any other
// type empty. A code gives its text, whatever the type.
std::string FormatValueWithUnitLocalised(int type, bool fahrenheit, bool withUnit, bool convert, double value);
// "1 year 1 month", " 1 month 14 days": years and months, days only under a
// year; under one day (or not a number) empty.
std::string BatteryAgeAsText(double days);

// The period of a report of whole days as its header reads it: a whole
// month is monthPrefix and the month ("month of March 2024"), a single day
// its short date, a whole calendar year "Year of 2024", anything else
// "<start> to <end>" in short dates. Each rule asks the same year.
std::string ReportPeriodText(TDateTime start, TDateTime end, std::string_view monthPrefix,
                             const TReportLocale &locale = ReportLocale());
// A span of days in whole hours, minutes and, with withSeconds, seconds,
// the hours not wrapping at a day: 26 hours are "26:00:00" with ':' and
// "26.00" with '.' and no seconds. Rounded to the millisecond, then cut to
// the second; a negative span gets a "-" in front.
std::string FormatWholeHours(TDateTime span, char separator, bool withSeconds);

// The lines of a note as a string list takes them: CR LF, LF or CR ends a
// line, and a break at the very end opens no further line.
std::vector<std::string> NoteLines(const std::string &note);

} // namespace reports
