#pragma once

#include "reports/uReportLayout.h"

#include <QFont>
#include <QPicture>

#include <memory>
#include <vector>

// Pagination: a document's blocks placed on pages with the real metrics of
// their fonts at 96 dpi. The result is a plain list of items per page that
// the page painter draws and that tests can read.

namespace reports {

enum class TPageItemKind { Text, Image, Line, Rectangle, RoundRect, Ellipse, Chart };

// One item on a page; Rect in 1/96 inch from the top left of the printable
// area. A rectangle with PenWidth 0 is a filled background.
struct TPageItem {
    TPageItemKind Kind = TPageItemKind::Text;
    QRectF Rect;
    QString Text;
    QFont Font;
    Qt::Alignment Align = Qt::AlignLeft | Qt::AlignTop;
    QColor Color = Qt::black;
    QColor Fill;
    double PenWidth = 1;
    Qt::PenStyle PenStyle = Qt::SolidLine;
    QImage Image;
    std::shared_ptr<const QPicture> Picture; // a chart as drawn when it was placed
    TPageTextFn PageText; // what Text was resolved from, once the page count was known
};

struct TPage {
    std::vector<TPageItem> Items;
};

struct TPaginatedReport {
    TReportPageSetup Setup;
    QSizeF PrintableSize;
    std::vector<TPage> Pages; // at least one
};

// The printable area of the setup's paper in 1/96 inch.
QSizeF PrintableSizeOf(const TReportPageSetup &setup);

// Paginates the document: blocks flow down the body between the page header
// and footer; page texts are resolved once the page count is known. The
// callbacks of tables and free bands may run more than once for a row (a
// keep-together region is measured before it is placed), so they must give
// the same result each time. Charts are drawn as they stand when placed.
TPaginatedReport Paginate(const TReportDocument &document);

} // namespace reports
