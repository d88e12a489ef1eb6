#pragma once

#include "client/reporting/uReportTableColumn.h"
#include "client/reporting/uReportTableData.h"
#include "reports/uReportLayout.h"

#include <QImage>

#include <string>
#include <vector>

// A data-bound table on two free bands of a report: a header drawn from
// picture pieces with up to three caption lines per column, and a detail
// row repeated once per record whose texts, sub-texts and highlights come
// from TReportTableData cells. Rows alternate between the row pieces
// brightened by 2 % (row 0, 2, ...) and the pieces as given. Positions are
// in 1/96 inch, the report core's unit.
//
// Calling order: construct, SetPictures, AddColumn per column, AddData,
// BeforeReportPrint, paginate the document, destroy. The bands belong to
// the block list given at construction; their per-row callback reads this
// helper, so the helper must outlive every pagination of the document.
// One thread (the report's) uses a helper.
class TReportBuilderTableHelper {
public:
    // Adds the header band and then the detail band to blocks, which must
    // outlive the helper's use. Until AddData the detail row repeats 5 times.
    explicit TReportBuilderTableHelper(reports::TBlockList &blocks);
    TReportBuilderTableHelper(const TReportBuilderTableHelper &) = delete;
    TReportBuilderTableHelper &operator=(const TReportBuilderTableHelper &) = delete;

    // The header pieces and the row pieces, each drawn scaled into its place.
    void SetPictures(const QImage &headerLeft, const QImage &headerRight, const QImage &headerBand,
                     const QImage &headerDevider, const QImage &rowLeft, const QImage &rowRight,
                     const QImage &rowBand, const QImage &rowDevider);
    void AddColumn(const std::string &header1, const std::string &header2, const std::string &header3, int width,
                   bool enabled, const std::string &field, int columnType, int alignment);
    // Copies the cells; rowCount records are printed.
    void AddData(const TReportTableDatas &cells, int rowCount);
    // Lays out the header and the detail row; once, after the columns.
    void BeforeReportPrint();

    // The last cell of that column name and row, or nullptr.
    TReportTableData *GetDataItem(const std::string &columnName, int rowNumber) const;
    // Fills the texts and backgrounds of record rowNumber in row, a copy of
    // the detail row.
    void FieldsGetFieldValue(int rowNumber, reports::TFreeRow &row) const;

    // Each channel c of every pixel becomes c + c * percent / 100, rounded
    // half away from zero and held within 0..255; the image becomes 24-bit RGB.
    static void Brightness(QImage &bitmap, int percent);

    const reports::TFreeBlock &HeaderBand() const { return FTopBand; }
    const reports::TFreeBlock &DetailBand() const { return FDetailBand; }

private:
    void SetupColumns();
    void SetupDetails();

    TReportTableColumns FColumns;
    TReportTableDatas FData;
    int FColumnCount = 0;
    reports::TFreeBlock &FTopBand;
    reports::TFreeBlock &FDetailBand;
    QImage FHeaderPictureLeft, FHeaderPictureRight, FHeaderPictureBand, FHeaderPictureDevider;
    QImage FRowPictureLeft, FRowPictureRight, FRowPictureBand, FRowPictureDevider;
    QImage FRowAltPictureLeft, FRowAltPictureRight, FRowAltPictureBand, FRowAltPictureDevider;
};
