#pragma once

#include <QImage>

// The pieces the string-detail reports draw their tables and grids from,
// drawn here in the report's greys: each is a small image that the builders
// scale into its place. Any thread (plain images).

struct TStringDetailPictures {
    // Data tables: header edges, header band, header divider; row edges,
    // row band, row divider.
    QImage TableLeft, TableRight, TableBand, TableDevider;
    QImage TableRowLeft, TableRowRight, TableRowBand, TableRowDevider;
    // Cell grids: left and right edge, clear, shaded and split columns' background
    // (the split one is the dividers').
    QImage HeaderTableEnd, HeaderTableClear, HeaderTableShaded, HeaderTableSplit;
};

const TStringDetailPictures &StringDetailPictures();
