/*
 * Unpacks a report colour into a QColor, ignoring the top byte.
 */
#include "client/reporting/uReportColor.h"

QColor ReportColor(std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    return QColor(int(bits & 0xFF), int((bits >> 8) & 0xFF), int((bits >> 16) & 0xFF));
}
