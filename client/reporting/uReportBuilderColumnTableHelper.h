#pragma once

#include "reports/uReportLayout.h"

#include <QImage>
#include <QRectF>
#include <QString>

#include <array>
#include <cstdint>
#include <string>

// A small fixed grid of labelled cells on one free band of a report: up to
// 32 columns of 8 rows, each column with a bold title and a background
// picture, in one of three styles (0 clear, 1 shaded, 2 split). Cells are
// addressed by position or by a key registered beforehand, so a report can
// lay the grid out first and fill values and colours by key later.
// Positions are in 1/96 inch, the report core's unit.
//
// Calling order: construct, SetPictures, AddColumn per column,
// SetCell/RegisterCell, SetCellById/SetCellBackgroundColor, Build, paginate.
// The band belongs to the block list given at construction and holds copies
// of everything Build made; one thread (the report's) uses a helper.

struct TColumnData {
    std::string Id; // the cell's key; empty: none
    std::string Data;
    bool UseBackgroundColor = false;
    std::int32_t BackgroundColor = 0xFFFFFF; // a ReportColor value
};

struct THeaderColumnData {
    bool Enabled = false;
    int Id = 0; // the caller's, not used for drawing
    int Style = 0; // 0 clear, 1 shaded, 2 split
    std::string Title;
    std::array<TColumnData, 8> Row;
    int Width = 0;
};

class TReportBuilderColumnTableHelper {
public:
    static constexpr int MaxColumns = 32;
    static constexpr int MaxRows = 8;

    // Adds the grid's band to blocks, rowCount * 21 + 1 high.
    TReportBuilderColumnTableHelper(reports::TBlockList &blocks, int rowCount);
    TReportBuilderColumnTableHelper(const TReportBuilderColumnTableHelper &) = delete;
    TReportBuilderColumnTableHelper &operator=(const TReportBuilderColumnTableHelper &) = delete;

    int RowCount() const { return FRowCount; }

    // Left and right edges, background of clear and split columns,
    // background of shaded columns, divider; each drawn scaled into its place.
    void SetPictures(const QImage &left, const QImage &right, const QImage &clear, const QImage &shaded,
                     const QImage &devider);
    // Fills the next column; a call beyond 32 columns is ignored.
    void AddColumn(int id, const std::string &title, int width, int style);
    // Both ignore addresses outside 32 columns by 8 rows.
    void RegisterCell(int column, int row, const std::string &key);
    void SetCell(int column, int row, const std::string &text);
    // Every cell registered under key.
    void SetCellById(const std::string &key, const std::string &text);
    void SetCellBackgroundColor(const std::string &key, std::int32_t color);
    // Puts the grid's images and labels on the band; once, after the cells.
    void Build();
    // Takes the grid's images and labels off the band.
    void DestroyControls();

    const THeaderColumnData &Column(int index) const { return FColumns.at(std::size_t(index)); }
    int ColCount() const { return FColCount; }
    const reports::TFreeBlock &Band() const { return FBand; }

private:
    void BuildColumn(const THeaderColumnData &column, double x, double top, double height);
    void AddLabel(QRectF rect, QString text, Qt::Alignment align, const TColumnData &cell);

    int FRowCount;
    int FColCount = 0;
    reports::TFreeBlock &FBand;
    std::array<THeaderColumnData, MaxColumns> FColumns;
    QImage FHeaderPictureLeft, FHeaderPictureRight, FHeaderPictureClear, FHeaderPictureShaded,
        FHeaderPictureDevider;
};
