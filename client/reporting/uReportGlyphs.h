#pragma once

#include <QPixmap>

// The pictures of the report types and report files, drawn here rather
// than loaded: the wizard's buttons and the Reports page's list show them.
// Window thread only (they are pixmaps).

// A report sheet with a band in the type's colour, size × size pixels.
QPixmap ReportTypeGlyph(int reportType, int size);

// A 16 × 16 file picture: a CSV sheet (a green table) or a PDF sheet (red).
QPixmap ReportFileGlyph(bool csv);
