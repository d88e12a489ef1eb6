#pragma once

#include "reports/uReportPaginator.h"

class QPainter;

namespace reports {

// Paints one paginated page onto any painter whose origin is the top left of
// the printable area and whose unit is 1/96 inch: a picture, a PDF writer
// at 96 dpi, an image or a widget. The painter's state is left as found.
void PaintPage(QPainter &painter, const TPage &page);

} // namespace reports
