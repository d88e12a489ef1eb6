#pragma once

#include "reports/uReportLayout.h"

#include <QImage>
#include <QRectF>
#include <QString>

// The page footer the report programs share, and the fitting of their logos.

namespace reports {

inline constexpr double ReportFooterHeight = 52;

// The largest rectangle of the (not null) image's proportions inside the
// box, at its top; aligned to the box's right edge when asked.
QRectF FitImage(const QImage &image, const QRectF &box, bool right);

// A line over the footer; the product logo (when not null), the report's
// name, the rights notice with this year and the program's version on the
// left; "Printed on: " and `printedOn`, and the page n of m, on the right.
void SetReportFooter(TReportDocument &document, double width, const QString &title, const QImage &logo,
                     const QString &printedOn);

// The report's name in 18 points across the top of the title, with the
// company logo (when not null) at its right.
void AddReportTitleBand(TBlockList &title, double width, const QString &name, const QImage &companyLogo);

} // namespace reports
