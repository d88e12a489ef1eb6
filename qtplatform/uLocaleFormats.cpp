/*
 * Copies a time pattern without its zone field, tracking quotes so that literal text stays.
 */
#include "qtplatform/uLocaleFormats.h"

QString TimeFormatWithoutZone(const QString &format)
{
    QString result;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t')) {
            // "HH:mm t" becomes "HH:mm", not "HH:mm ".
            while (result.endsWith(QLatin1Char(' ')))
                result.chop(1);
            continue;
        }
        result += c;
    }
    return result.trimmed();
}
