#pragma once

#include <QImage>

// The pieces the string-detail reports draw their tables and grids from,
// drawn here in the report's greys. Any thread (plain images).

// Data-table pieces are small images that the table builder scales into
// their places; only their fills and one-pixel edges are scaled.

struct TStringDetailPictures {
    // Data tables: header edges, header band, header divider; row edges,
    // row band, row divider.
    QImage TableLeft, TableRight, TableBand, TableDevider;
    QImage TableRowLeft, TableRowRight, TableRowBand, TableRowDevider;
};

const TStringDetailPictures &StringDetailPictures();

// Cell-grid pieces are drawn at the full height of a grid of rowCount rows,
// so that the grid builder places them unscaled and the closing edge lies
// below the last row's text rather than over it.
struct TStringDetailGridPictures {
    QImage End;     // left and right edge
    QImage Clear;   // clear and split columns' background
    QImage Shaded;  // shaded columns' background
    QImage Devider; // between two columns
};

TStringDetailGridPictures StringDetailGridPictures(int rowCount);
