#include "tools/veltoutils/uConsoleDates.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QString>

namespace veltoutils {

namespace {

// The format is read once: the locale of a console run does not change.
const QString &ShortDateFormat()
{
    static const QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
    return format;
}

} // namespace

std::string ShortDate(TDateTime value)
{
    const TDateTimeParts parts = DecodeDateTime(value);
    return QLocale::system().toString(QDate(parts.Year, parts.Month, parts.Day), ShortDateFormat()).toStdString();
}

std::optional<TDateTime> ParseShortDate(std::string_view text)
{
    // Day and month are taken with one digit too ("1/2/2024"), as people
    // type them.
    static const QString format = QString(ShortDateFormat())
                                      .replace(QRegularExpression("(?<!d)dd(?!d)"), "d")
                                      .replace(QRegularExpression("(?<!M)MM(?!M)"), "M");
    const QDate date =
        QLocale::system().toDate(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed(), format);
    if (!date.isValid())
        return std::nullopt;
    return EncodeDate(date.year(), date.month(), date.day());
}

} // namespace veltoutils
