/*
 * Draws a table from a header laid out once and a detail row refilled for each record. AddColumn
 * and AddData only store their input; BeforeReportPrint turns the columns into the header's items
 * and the detail template. During pagination the detail band calls FieldsGetFieldValue, which
 * picks the row's pictures and looks up each text's cell by the column's field and the row number.
 * The template links the two stages: an image's tag names its piece, a text's tag holds its column
 * index, and a name suffix marks the sub-texts.
 */
#include "client/reporting/uReportBuilderTableHelper.h"

#include "client/reporting/uReportColor.h"

#include <algorithm>
#include <cmath>

using reports::TFreeItem;
using reports::TFreeItemKind;
using reports::TFreeRow;

namespace {

// Marks the second text of a type 3 column; the callback then takes the cell's sub-value instead
// of its value.
constexpr const char *SubFieldSuffix = "_SubField";
constexpr double RowHeight = 23;
constexpr double PieceWidth = 5; // the edges and dividers
// The row's pieces as the per-row callback finds them.
enum TRowPiece { rpLeft = 1, rpBand = 2, rpDevider = 3, rpRight = 4 };

const reports::TFontStyle TableFont{10};
const reports::TFontStyle HeaderFont{10, true};

// Any number other than 1 and 2 means left.
Qt::Alignment HorizontalOf(int alignment)
{
    switch (alignment) {
    case 1:
        return Qt::AlignHCenter;
    case 2:
        return Qt::AlignRight;
    default:
        return Qt::AlignLeft;
    }
}

// Header pieces keep tag 0, as no callback exchanges them; the detail row's pieces need a
// TRowPiece.
TFreeItem Image(const QImage &picture, QRectF rect, int tag = 0)
{
    TFreeItem item;
    item.Kind = TFreeItemKind::Image;
    item.Image = picture;
    item.Rect = rect;
    item.Tag = tag;
    return item;
}

TFreeItem Label(QRectF rect, const std::string &text, Qt::Alignment align, reports::TFontStyle font)
{
    TFreeItem item;
    item.Kind = TFreeItemKind::Text;
    item.Rect = rect;
    item.Text = QString::fromStdString(text);
    item.Align = align | Qt::AlignTop;
    item.Font = font;
    item.Color = ReportColor(ReportTextColorValue);
    return item;
}

bool IsSubField(const QString &name)
{
    return name.contains(QLatin1String(SubFieldSuffix));
}

} // namespace

// The header band comes first in the list because FTopBand is declared before FDetailBand: C++
// initialises members in declaration order, so swapping the declarations would swap the bands.
TReportBuilderTableHelper::TReportBuilderTableHelper(reports::TBlockList &blocks)
    : FTopBand(blocks.AddFreeBand(0)), FDetailBand(blocks.AddFreeBand(RowHeight))
{
    FDetailBand.RowCount = 5;
    // The callback captures this object's address, so the band keeps calling this helper and no
    // other.
    FDetailBand.OnRow = [this](int row, TFreeRow &items) { FieldsGetFieldValue(row, items); };
}

void TReportBuilderTableHelper::SetPictures(const QImage &headerLeft, const QImage &headerRight,
                                            const QImage &headerBand, const QImage &headerDevider,
                                            const QImage &rowLeft, const QImage &rowRight, const QImage &rowBand,
                                            const QImage &rowDevider)
{
    FHeaderPictureLeft = headerLeft;
    FHeaderPictureRight = headerRight;
    FHeaderPictureBand = headerBand;
    FHeaderPictureDevider = headerDevider;
    FRowPictureLeft = rowLeft;
    FRowPictureRight = rowRight;
    FRowPictureBand = rowBand;
    FRowPictureDevider = rowDevider;
    // QImage copies share pixels until one of them is written, so brightening the alternate pieces
    // below leaves the plain ones unchanged.
    FRowAltPictureLeft = rowLeft;
    FRowAltPictureRight = rowRight;
    FRowAltPictureBand = rowBand;
    FRowAltPictureDevider = rowDevider;
    for (QImage *picture : {&FRowAltPictureLeft, &FRowAltPictureRight, &FRowAltPictureBand, &FRowAltPictureDevider})
        Brightness(*picture, 2);
}

void TReportBuilderTableHelper::AddColumn(const std::string &header1, const std::string &header2,
                                          const std::string &header3, int width, bool enabled,
                                          const std::string &field, int columnType, int alignment)
{
    TReportTableColumn &column = *FColumns.Add();
    // Disabled columns are counted too. The index therefore matches the column's place in
    // FColumns, which the callback uses to find it again.
    column.SetColumnIndex(FColumnCount);
    column.SetHeader1(header1);
    column.SetHeader2(header2);
    column.SetHeader3(header3);
    column.SetWidth(width);
    column.SetEnabled(enabled);
    column.SetField(field);
    column.SetColumnType(columnType);
    column.SetAlignment(alignment);
    column.EndUpdate();
    ++FColumnCount;
}

void TReportBuilderTableHelper::AddData(const TReportTableDatas &cells, int rowCount)
{
    FData.Assign(cells);
    // A negative count prints no rows. The count is not compared with the cells: a row without
    // cells is still printed, with empty texts.
    FDetailBand.RowCount = std::max(rowCount, 0);
}

void TReportBuilderTableHelper::BeforeReportPrint()
{
    // Both steps read the columns as they stand now; a column added later gets no place in either
    // band.
    SetupColumns();
    SetupDetails();
}

TReportTableData *TReportBuilderTableHelper::GetDataItem(const std::string &columnName, int rowNumber) const
{
    TReportTableData *found = nullptr;
    // Runs through all cells without stopping, so that the last duplicate wins. The callback does
    // this for each text of each row, so the cost grows with the texts printed times the cells
    // stored.
    for (TReportTableData *cell : FData.Records())
        if (cell->GetColumnName() == columnName && cell->GetRowNumber() == rowNumber)
            found = cell;
    return found;
}

void TReportBuilderTableHelper::Brightness(QImage &bitmap, int percent)
{
    // The loop below counts on three bytes per pixel, which this conversion provides; an alpha
    // channel is lost.
    bitmap = bitmap.convertToFormat(QImage::Format_RGB888);
    const auto brighter = [percent](int channel) {
        const long shift = std::lround(channel * percent / 100.0); // halves away from zero
        // Clamped before the cast, since a uchar would wrap around. At 2 percent, 200 becomes 204,
        // 20 stays 20 because 0.4 rounds to 0, and 254 would reach 259 and is held at 255.
        return static_cast<uchar>(std::clamp<long>(channel + shift, 0, 255));
    };
    for (int y = 0; y < bitmap.height(); ++y) {
        // Each line is fetched separately because QImage pads its lines to a multiple of four
        // bytes. A null image has height 0 and is left alone.
        uchar *line = bitmap.scanLine(y);
        for (int x = 0; x < bitmap.width() * 3; ++x)
            line[x] = brighter(line[x]);
    }
}

void TReportBuilderTableHelper::SetupColumns()
{
    int lines = 0;
    for (const TReportTableColumn *column : FColumns.Records()) {
        if (!column->GetEnabled())
            continue;
        // A type 3 column sets its second and third captions side by side on the second line, so
        // it needs two lines whichever captions are filled.
        const int filled = column->GetColumnType() == 3
                               ? 2
                               : int(!column->GetHeader1().empty()) + int(!column->GetHeader2().empty()) +
                                     int(!column->GetHeader3().empty());
        lines = std::max(lines, filled);
    }
    // The enabled column with the most captions sets the height for all: 20 * 2 + 5 = 45 for two
    // lines, 65 for three.
    const double height = lines * 20 + 5;
    TFreeRow &band = FTopBand.Template;
    band.Items.clear();
    band.Height = height;
    band.Items.push_back(Image(FHeaderPictureLeft, {5, 1, PieceWidth, height}));
    // The left piece covers 5 to 10. Widths 100 and 60 then put the columns at 10 and 115, and the
    // right piece at 175.
    double x = 10;
    const int last = FColumns.Count() - 1;
    for (int i = 0; i <= last; ++i) {
        const TReportTableColumn &column = *FColumns.GetItem(i);
        if (!column.GetEnabled())
            continue;
        const double width = column.GetWidth();
        band.Items.push_back(Image(FHeaderPictureBand, {x, 1, width, height}));
        if (!column.GetHeader1().empty())
            band.Items.push_back(Label({x, 9, width, 18}, column.GetHeader1(), Qt::AlignHCenter, HeaderFont));
        if (column.GetColumnType() == 3) {
            // Whole-number division: width 100 gives 33 for the value caption, and the limit
            // caption starts at 35 and is 100 - 33 - 4 = 63 wide.
            const double valueWidth = column.GetWidth() / 3;
            band.Items.push_back(Label({x, 29, valueWidth, 18}, column.GetHeader2(), Qt::AlignRight, HeaderFont));
            band.Items.push_back(Label({x + valueWidth + 2, 29, width - valueWidth - 4, 18}, column.GetHeader3(),
                                       Qt::AlignRight, HeaderFont));
        } else {
            if (!column.GetHeader2().empty())
                band.Items.push_back(Label({x, 29, width, 18}, column.GetHeader2(),
                                           HorizontalOf(column.GetAlignment()), HeaderFont));
            if (!column.GetHeader3().empty())
                band.Items.push_back(Label({x, 49, width, 18}, column.GetHeader3(), Qt::AlignHCenter, HeaderFont));
        }
        x += width;
        if (i != last) {
            band.Items.push_back(Image(FHeaderPictureDevider, {x, 1, PieceWidth, height}));
            x += PieceWidth;
        }
    }
    band.Items.push_back(Image(FHeaderPictureRight, {x, 1, PieceWidth, height}));
}

void TReportBuilderTableHelper::SetupDetails()
{
    TFreeRow &row = FDetailBand.Template;
    row.Items.clear();
    row.Height = RowHeight;
    row.Items.push_back(Image(FRowPictureLeft, {5, 0, PieceWidth, RowHeight}, rpLeft));
    // The steps of x must stay the same as in SetupColumns, or the cells no longer stand under
    // their captions.
    double x = 10;
    const int last = FColumns.Count() - 1;
    for (int i = 0; i <= last; ++i) {
        const TReportTableColumn &column = *FColumns.GetItem(i);
        if (!column.GetEnabled())
            continue;
        const double width = column.GetWidth();
        const QString index = QString::number(column.GetColumnIndex());
        // Adds an empty text whose name and tag tell the callback what to fill in. A column index
        // may equal a TRowPiece number, which is why the callback looks at the item's kind before
        // its tag.
        const auto text = [&](QString name, QRectF rect, Qt::Alignment align, reports::TFontStyle font) {
            TFreeItem item = Label(rect, {}, align, font);
            item.Name = std::move(name);
            item.Tag = column.GetColumnIndex();
            row.Items.push_back(std::move(item));
        };
        row.Items.push_back(Image(FRowPictureBand, {x, 0, width, RowHeight}, rpBand));
        switch (column.GetColumnType()) {
        case 1:
            text("Value" + index, {x + 4, 5, width - 8, RowHeight}, HorizontalOf(column.GetAlignment()), TableFont);
            break;
        case 2: {
            // Two texts of the same field side by side, each half the column.
            const double half = column.GetWidth() / 2;
            const Qt::Alignment align = HorizontalOf(column.GetAlignment());
            text("Value" + index, {x + 4, 5, half - 4, RowHeight}, align, TableFont);
            text("Value" + index + "_2", {x + half, 5, width - half - 4, RowHeight}, align, TableFont);
            break;
        }
        case 3: {
            const double valueWidth = column.GetWidth() / 3;
            text("Value" + index, {x + 4, 5, valueWidth, RowHeight}, Qt::AlignRight, TableFont);
            reports::TFontStyle subFont = TableFont;
            // The limit is one point smaller than the value and starts 2 lower. subFont is a copy,
            // so TableFont keeps its size.
            subFont.PointSize -= 1;
            text("Limit" + index + SubFieldSuffix, {x + 4 + valueWidth + 2, 7, width - valueWidth - 8, RowHeight},
                 Qt::AlignRight, subFont);
            break;
        }
        // Other types get their background piece but no text, so their cells are not shown.
        default:
            break;
        }
        x += width;
        if (i != last) {
            row.Items.push_back(Image(FRowPictureDevider, {x, 0, PieceWidth, RowHeight}, rpDevider));
            x += PieceWidth;
        }
    }
    row.Items.push_back(Image(FRowPictureRight, {x, 0, PieceWidth, RowHeight}, rpRight));
}

void TReportBuilderTableHelper::FieldsGetFieldValue(int rowNumber, TFreeRow &row) const
{
    const bool alternate = rowNumber % 2 == 0;
    // A highlight puts a rectangle in front of its text. Collecting into a new list avoids
    // inserting into row.Items while the loop holds references into it.
    std::vector<TFreeItem> items;
    items.reserve(row.Items.size() + 4);
    for (TFreeItem &item : row.Items) {
        if (item.Kind == TFreeItemKind::Image) {
            switch (item.Tag) {
            case rpLeft:
                item.Image = alternate ? FRowAltPictureLeft : FRowPictureLeft;
                break;
            case rpBand:
                item.Image = alternate ? FRowAltPictureBand : FRowPictureBand;
                break;
            case rpDevider:
                item.Image = alternate ? FRowAltPictureDevider : FRowPictureDevider;
                break;
            case rpRight:
                item.Image = alternate ? FRowAltPictureRight : FRowPictureRight;
                break;
            default:
                break;
            }
            items.push_back(std::move(item));
            continue;
        }
        const bool isSub = IsSubField(item.Name);
        // A text's tag is its column's index; the column's field names its cells.
        const TReportTableColumn *column = FColumns.GetItem(item.Tag);
        const TReportTableData *cell = GetDataItem(column->GetField(), rowNumber);
        // Cleared before the lookup result is used, so a record without this cell prints an empty
        // text.
        item.Text.clear();
        // The template's texts are as high as the row but start 5 or 7 down; 16 keeps them inside
        // its 23. This comes before the highlight, which copies the rectangle.
        item.Rect.setHeight(16);
        if (cell) {
            item.Font.Bold = !isSub;
            if (isSub) {
                item.Text = QString::fromStdString(cell->GetSubValue());
            } else {
                item.Text = QString::fromStdString(cell->GetValue());
                // Only values are highlighted, not sub-values. The two texts of a type 2 column
                // read the same cell, so both get the background.
                if (cell->GetHighlight()) {
                    TFreeItem background;
                    background.Kind = TFreeItemKind::Rectangle;
                    background.Rect = item.Rect;
                    background.Fill = ReportColor(cell->GetHighlightColor());
                    background.Color = background.Fill;
                    background.PenWidth = 0;
                    items.push_back(std::move(background));
                    item.Color = Qt::white;
                }
            }
        }
        items.push_back(std::move(item));
    }
    // The old list holds moved-from items by now and must be replaced as a whole.
    row.Items = std::move(items);
}
