/*
 * Collects a small grid of cells in memory and then draws it as images and texts on one free band.
 * The constructor adds the band, the setters change only the stored columns and pictures, and
 * Build walks the columns from left to right through BuildColumn and AddLabel. The drawn items
 * hold their own text, colours and pictures, so a cell changed after Build does not show until the
 * grid is drawn again.
 */
#include "client/reporting/uReportBuilderColumnTableHelper.h"

#include "client/reporting/uReportColor.h"

#include <QStringList>

using reports::TFreeItem;
using reports::TFreeItemKind;

namespace {

// The distance between the tops of two rows; labels 17 high leave 4 free between them.
constexpr double RowPitch = 21;
constexpr double LabelHeight = 17;
constexpr double DeviderWidth = 3;

const reports::TFontStyle GridFont{10};
const reports::TFontStyle TitleFont{10, true};

// Guards the unchecked array access of RegisterCell and SetCell. It tests the array sizes, not the
// columns added so far, so a cell may be filled before its column exists; AddColumn keeps the
// cell's content.
bool InGrid(int column, int row)
{
    return column >= 0 && column < TReportBuilderColumnTableHelper::MaxColumns && row >= 0 &&
           row < TReportBuilderColumnTableHelper::MaxRows;
}

TFreeItem Image(const QImage &picture, QRectF rect)
{
    TFreeItem item;
    item.Kind = TFreeItemKind::Image;
    item.Image = picture;
    item.Rect = rect;
    return item;
}

TFreeItem Text(QRectF rect, QString text, Qt::Alignment align, reports::TFontStyle font)
{
    TFreeItem item;
    item.Kind = TFreeItemKind::Text;
    item.Rect = rect;
    item.Text = std::move(text);
    item.Align = align | Qt::AlignTop;
    item.Font = font;
    item.Color = ReportColor(ReportTextColorValue);
    return item;
}

} // namespace

// FBand is a reference to the block that the list hands out, so the list must outlive this helper.
TReportBuilderColumnTableHelper::TReportBuilderColumnTableHelper(reports::TBlockList &blocks, int rowCount)
    : FRowCount(rowCount), FBand(blocks.AddFreeBand(rowCount * RowPitch + 1))
{
}

void TReportBuilderColumnTableHelper::SetPictures(const QImage &left, const QImage &right, const QImage &clear,
                                                  const QImage &shaded, const QImage &devider)
{
    FHeaderPictureLeft = left;
    FHeaderPictureRight = right;
    FHeaderPictureClear = clear;
    FHeaderPictureShaded = shaded;
    FHeaderPictureDevider = devider;
}

void TReportBuilderColumnTableHelper::AddColumn(int id, const std::string &title, int width, int style)
{
    if (FColCount >= MaxColumns)
        return;
    // Slots fill without gaps, so the order of the AddColumn calls gives the column numbers that
    // SetCell and RegisterCell expect; id plays no part in that.
    THeaderColumnData &column = FColumns[std::size_t(FColCount)];
    column.Enabled = true;
    column.Id = id;
    column.Title = title;
    column.Width = width;
    column.Style = style;
    ++FColCount;
}

void TReportBuilderColumnTableHelper::RegisterCell(int column, int row, const std::string &key)
{
    if (InGrid(column, row))
        FColumns[std::size_t(column)].Row[std::size_t(row)].Id = key;
}

void TReportBuilderColumnTableHelper::SetCell(int column, int row, const std::string &text)
{
    if (InGrid(column, row))
        FColumns[std::size_t(column)].Row[std::size_t(row)].Data = text;
}

void TReportBuilderColumnTableHelper::SetCellById(const std::string &key, const std::string &text)
{
    // Visits all cells without stopping at the first match, because several cells may share a key.
    // A key that no cell has changes nothing.
    for (THeaderColumnData &column : FColumns)
        for (TColumnData &cell : column.Row)
            if (cell.Id == key)
                cell.Data = text;
}

void TReportBuilderColumnTableHelper::SetCellBackgroundColor(const std::string &key, std::int32_t color)
{
    for (THeaderColumnData &column : FColumns)
        for (TColumnData &cell : column.Row)
            if (cell.Id == key) {
                // The flag, not the colour value, decides whether AddLabel draws a background.
                cell.UseBackgroundColor = true;
                cell.BackgroundColor = color;
            }
}

void TReportBuilderColumnTableHelper::Build()
{
    const double top = 4;
    const double height = FRowCount * RowPitch + 22;
    FBand.Template.Items.push_back(Image(FHeaderPictureLeft, {4, top, 1, height}));
    // x is the left edge of the next piece. Widths 60 and 80 put the columns at 5 and 5 + 60 + 3 =
    // 68, and the right edge at 148.
    double x = 5;
    for (int i = 0; i < MaxColumns; ++i) {
        const THeaderColumnData &column = FColumns[std::size_t(i)];
        if (!column.Enabled)
            continue;
        BuildColumn(column, x, top, height);
        x += column.Width;
        // The last added column gets no divider, as the right edge follows it directly.
        if (i < FColCount - 1) {
            FBand.Template.Items.push_back(Image(FHeaderPictureDevider, {x, top, DeviderWidth, height}));
            x += DeviderWidth;
        }
    }
    FBand.Template.Items.push_back(Image(FHeaderPictureRight, {x, top, 1, FRowCount * RowPitch + 21}));
}

void TReportBuilderColumnTableHelper::DestroyControls()
{
    // The columns and cells stay, so Build can draw them again. Build only appends, so without
    // this call a second Build would double the items.
    FBand.Template.Items.clear();
}

void TReportBuilderColumnTableHelper::BuildColumn(const THeaderColumnData &column, double x, double top,
                                                  double height)
{
    const double width = column.Width;
    std::vector<TFreeItem> &items = FBand.Template.Items;
    items.push_back(Image(column.Style == 1 ? FHeaderPictureShaded : FHeaderPictureClear, {x, top, width, height}));
    items.push_back(Text({x + 2, top + 4, width - 4, LabelHeight}, QString::fromStdString(column.Title),
                         Qt::AlignHCenter, TitleFont));
    for (int r = 0; r < MaxRows; ++r) {
        const TColumnData &cell = column.Row[std::size_t(r)];
        // Rows start below the title: row 0 at 29, row 2 at 29 + 42 = 71.
        const double rowTop = 29 + RowPitch * r;
        const QString text = QString::fromStdString(cell.Data);
        switch (column.Style) {
        case 0:
            AddLabel({x + 2, rowTop, width - 4, LabelHeight}, text, Qt::AlignRight, cell);
            break;
        case 1:
            AddLabel({x + 2, rowTop, width - 4, LabelHeight}, text, Qt::AlignLeft, cell);
            break;
        case 2: {
            // "#12:2.31": the block on the left, the value on the right.
            const QStringList parts = text.split(QLatin1Char(':'));
            // The width is an int, so the division drops the half: width 75 gives 37 - 4 = 33 for
            // each part.
            const double half = column.Width / 2 - 4;
            AddLabel({x + 2, rowTop, half, LabelHeight}, parts.size() == 2 ? parts[0] : QString(), Qt::AlignRight,
                     cell);
            // Text without a colon goes whole to the right part; text with two or more colons
            // leaves both parts empty.
            AddLabel({x + 2 + half, rowTop, half, LabelHeight},
                     parts.size() == 2 ? parts[1] : parts.size() == 1 ? text : QString(), Qt::AlignRight, cell);
            break;
        }
        default:
            break;
        }
    }
}

void TReportBuilderColumnTableHelper::AddLabel(QRectF rect, QString text, Qt::Alignment align,
                                               const TColumnData &cell)
{
    std::vector<TFreeItem> &items = FBand.Template.Items;
    TFreeItem label = Text(rect, std::move(text), align, GridFont);
    // The rectangle enters the list ahead of its label, so that painting in list order puts the
    // text on top. Bold white replaces the grey only on coloured cells.
    if (cell.UseBackgroundColor) {
        TFreeItem background;
        background.Kind = TFreeItemKind::Rectangle;
        background.Rect = rect;
        background.Fill = ReportColor(cell.BackgroundColor);
        background.Color = background.Fill;
        background.PenWidth = 0;
        items.push_back(std::move(background));
        label.Font.Bold = true;
        label.Color = Qt::white;
    }
    items.push_back(std::move(label));
}
