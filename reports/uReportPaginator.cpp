/*
 * Turns a report document into pages of positioned items. Paginate derives the bounds of the body
 * from the header and footer heights, runs the title and body blocks through one TPaginator, adds
 * the header and footer items to the finished pages and resolves page texts last. TPaginator keeps
 * a vertical cursor, FY, and a list of pages: placing a block reserves room, emits items at the
 * cursor and moves it down. A second, measuring TPaginator finds the height of a keep-together
 * region before the region is placed.
 */
#include "reports/uReportPaginator.h"

#include "reports/uChartFit.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QTextLayout>

#include <qcustomplot.h>

#include <algorithm>
#include <limits>

namespace reports {

QSizeF PrintableSizeOf(const TReportPageSetup &setup)
{
    // The paint rectangle excludes the margins: A4 portrait with the default 10 mm margins leaves
    // 190 x 277 mm, which the factor 96 / 25.4 turns into about 718 x 1047 units.
    const QPageLayout layout(PageSizeOf(setup.Paper), setup.Orientation, setup.MarginsMm,
                             QPageLayout::Millimeter);
    return layout.paintRect(QPageLayout::Millimeter).size() * (96.0 / 25.4);
}

namespace {

// Used in two ways: as the body bottom of a measuring paginator, whose Room() is then infinite,
// and as the height of a region that cannot be kept together.
constexpr double Unbounded = std::numeric_limits<double>::infinity();

// Texts are measured at 96 dpi, the resolution pages are recorded at.
QImage MeasuringDevice()
{
    // One pixel is enough, since nothing is drawn on the image and only its resolution counts:
    // 3780 dots per metre x 0.0254 is about 96 dots per inch.
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(3780); // 96 dpi
    device.setDotsPerMeterY(3780);
    return device;
}

// Places blocks down the body of the pages. Measuring (for keep-together)
// uses one page of unbounded height and draws no charts.
class TPaginator {
public:
    TPaginator(const TReportDocument &document, QSizeF printable, double bodyTop,
               double bodyBottom, bool measuring)
        : FDocument(document), FPrintable(printable), FBodyTop(bodyTop), FBodyBottom(bodyBottom),
          FMeasuring(measuring)
    {
        // The first page is opened at once, so FPages.back() is valid from the start and even a
        // document without blocks yields one page.
        NewPage();
    }

    void Place(const TBlockList &blocks)
    {
        // Hidden blocks take no room. PlaceRegion calls back into this overload with its own
        // blocks, so regions can be nested.
        for (const auto &block : blocks.Blocks())
            if (block->Visible)
                Place(*block);
    }

    // Moves the pages out, so nothing may be placed afterwards. EmitRow still works then, because
    // it writes to the page it is given and leaves the cursor alone.
    std::vector<TPage> TakePages() { return std::move(FPages); }
    double Y() const { return FY; }
    size_t PageCount() const { return FPages.size(); }

    // The items of a page header or footer row at the given top.
    void EmitRow(const TFreeRow &row, double top, TPage &page) const
    {
        for (const TFreeItem &item : row.Items)
            if (item.Visible)
                EmitFreeItem(item, top, page);
    }

    QFont FontOf(const TFontStyle &style) const { return FDocument.FontOf(style); }

private:
    void NewPage()
    {
        FPages.emplace_back();
        FY = FBodyTop;
    }
    double Room() const { return FBodyBottom - FY; }
    // A pending break counts as the top of a page, so a second break in a row adds no blank page
    // and a keep-together region does not open a page that Ensure is about to open anyway.
    bool AtPageTop() const { return FBreakPending || FY <= FBodyTop; }
    double BodyHeight() const { return FBodyBottom - FBodyTop; }
    // Starts a new page when height does not fit in the rest of this one;
    // on an empty page everything is placed, even what is too tall.
    // A page break takes effect with the next placed block, so a break at
    // the end leaves no blank page.
    void Ensure(double height)
    {
        // The pending break is tested before the height, because FY still stands on the old page
        // and Room() says nothing yet about the new one.
        if (FBreakPending) {
            FBreakPending = false;
            NewPage();
        } else if (height > Room() && !AtPageTop()) {
            NewPage();
        }
    }
    void Emit(TPageItem item) { FPages.back().Items.push_back(std::move(item)); }

    double LineHeight(const QFont &font) const { return QFontMetricsF(font, &FDevice).lineSpacing(); }

    // The lines of a text broken at "\n" and, when width is given, wrapped
    // at word boundaries within it.
    QStringList LinesOf(const QString &text, const QFont &font, double width) const
    {
        QStringList lines;
        for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
            // A width of zero or less turns wrapping off. An empty paragraph is kept as an empty
            // line so that it still takes up height: "A\n\nB" gives three lines.
            if (width <= 0 || paragraph.isEmpty()) {
                lines << paragraph;
                continue;
            }
            QTextLayout layout(paragraph, font, &FDevice);
            QTextOption option;
            // A word that is wider than the column on its own is broken inside, so it does not run
            // past the width.
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                // The width must be set before the start and length are read, since setting it is
                // what lays the line out.
                line.setLineWidth(width);
                // The blanks at which a line was broken still belong to it. They are cut off so
                // that they do not shift right-aligned or centred lines.
                QString lineText = paragraph.mid(line.textStart(), line.textLength());
                while (!lineText.isEmpty() && lineText.back().isSpace())
                    lineText.chop(1);
                lines << lineText;
            }
            layout.endLayout();
        }
        return lines;
    }

    TPageItem TextItem(QRectF rect, QString text, const QFont &font, Qt::Alignment align,
                       QColor color) const
    {
        TPageItem item;
        item.Kind = TPageItemKind::Text;
        item.Rect = rect;
        item.Text = std::move(text);
        item.Font = font;
        item.Align = align;
        item.Color = color;
        return item;
    }

    static TPageItem ShapeItem(TPageItemKind kind, QRectF rect, QColor pen, QColor fill,
                               double penWidth, Qt::PenStyle style = Qt::SolidLine)
    {
        TPageItem item;
        item.Kind = kind;
        item.Rect = rect;
        item.Color = pen;
        item.Fill = fill;
        item.PenWidth = penWidth;
        item.PenStyle = style;
        return item;
    }

    static TPageItem ImageItem(QRectF rect, const QImage &image)
    {
        TPageItem item;
        item.Kind = TPageItemKind::Image;
        item.Rect = rect;
        item.Image = image;
        return item;
    }

    TPageItem ChartItem(QRectF rect, QCustomPlot &chart) const
    {
        TPageItem item;
        item.Kind = TPageItemKind::Chart;
        item.Rect = rect;
        // Measuring needs the rectangle only, so Picture stays null there and the chart is not
        // drawn.
        if (!FMeasuring) {
            auto picture = std::make_shared<QPicture>();
            {
                // The inner braces destroy the painter before the picture is stored, because a
                // QPicture is complete only once its painter has ended.
                QCPPainter painter(picture.get());
                chart.toPainter(&painter, qRound(rect.width()), qRound(rect.height()));
            }
            item.Picture = std::move(picture);
        }
        return item;
    }

    void EmitFreeItem(const TFreeItem &free, double top, TPage &page) const
    {
        // Free items are placed relative to their row, so top is added here, while their left edge
        // already counts from the printable area.
        const QRectF rect = free.Rect.translated(0, top);
        switch (free.Kind) {
        case TFreeItemKind::Text: {
            const QFont font = FontOf(free.Font);
            // A page text stays a single item even with WordWrap set: its final wording is known
            // only once Paginate has counted the pages, too late to break it into lines.
            if (!free.WordWrap || free.PageText) {
                TPageItem item = TextItem(rect, free.Text, font, free.Align, free.Color);
                item.PageText = free.PageText;
                page.Items.push_back(std::move(item));
                break;
            }
            // Wrapped lines start at the top of the rectangle and may run below its bottom. Bands
            // are stretched for this beforehand by StretchedHeight; page header and footer rows
            // keep their fixed height.
            const double lineHeight = LineHeight(font);
            double y = rect.top();
            for (const QString &line : LinesOf(free.Text, font, rect.width())) {
                page.Items.push_back(TextItem({rect.left(), y, rect.width(), lineHeight}, line, font,
                                              free.Align & Qt::AlignHorizontal_Mask, free.Color));
                y += lineHeight;
            }
            break;
        }
        case TFreeItemKind::Image:
            page.Items.push_back(ImageItem(rect, free.Image));
            break;
        case TFreeItemKind::Line:
            page.Items.push_back(
                ShapeItem(TPageItemKind::Line, rect, free.Color, {}, free.PenWidth, free.PenStyle));
            break;
        case TFreeItemKind::Rectangle:
        case TFreeItemKind::RoundRect:
        case TFreeItemKind::Ellipse: {
            const TPageItemKind kind = free.Kind == TFreeItemKind::Rectangle ? TPageItemKind::Rectangle
                                       : free.Kind == TFreeItemKind::RoundRect ? TPageItemKind::RoundRect
                                                                              : TPageItemKind::Ellipse;
            page.Items.push_back(
                ShapeItem(kind, rect, free.Color, free.Fill, free.PenWidth, free.PenStyle));
            break;
        }
        case TFreeItemKind::Chart:
            if (free.Chart) {
                QRectF fitted = rect;
                // StretchedHeight asks for the same fitted height, so the band has reserved what
                // the chart takes up here.
                fitted.setHeight(FittedChartHeight(*free.Chart, rect.size()));
                page.Items.push_back(ChartItem(fitted, *free.Chart));
            }
            break;
        }
    }

    void Place(const TBlock &block)
    {
        // The first matching type decides. A block of a type not named in this chain is passed
        // over and takes no room.
        if (auto *text = dynamic_cast<const TTextBlock *>(&block))
            PlaceText(*text);
        else if (auto *rows = dynamic_cast<const TCaptionValueBlock *>(&block))
            PlaceCaptionValues(*rows);
        else if (auto *image = dynamic_cast<const TImageBlock *>(&block))
            PlaceImage(*image);
        else if (auto *spacer = dynamic_cast<const TSpacerBlock *>(&block)) {
            // Asking for no height serves mainly to carry out a pending page break. The spacer
            // then ends at the bottom of the body and its rest is dropped: a Height of 30 with 12
            // left moves FY by 12, and the next page starts without a gap.
            Ensure(0);
            FY = std::min(FY + spacer->Height, FBodyBottom);
        } else if (dynamic_cast<const TPageBreakBlock *>(&block)) {
            if (!AtPageTop())
                FBreakPending = true;
        } else if (auto *table = dynamic_cast<const TTableBlock *>(&block))
            PlaceTable(*table);
        else if (auto *band = dynamic_cast<const TFreeBlock *>(&block))
            PlaceFreeBand(*band);
        else if (auto *chart = dynamic_cast<const TChartBlock *>(&block))
            PlaceChart(*chart);
        else if (auto *region = dynamic_cast<const TRegion *>(&block))
            PlaceRegion(*region);
    }

    double WidthFrom(double left, double width) const
    {
        // A width of zero or less means up to the right edge: with 718 printable units and a left
        // of 18 the result is 700.
        return width > 0 ? width : FPrintable.width() - left;
    }

    void PlaceText(const TTextBlock &block)
    {
        const QFont font = FontOf(block.Font);
        const double lineHeight = LineHeight(font);
        const double width = WidthFrom(block.Left, block.Width);
        for (const QString &line : LinesOf(block.Text, font, block.WordWrap ? width : 0)) {
            // Room is reserved line by line, so a long text can run over several pages. Without
            // WordWrap the items still get the full width, which their alignment needs.
            Ensure(lineHeight);
            Emit(TextItem({block.Left, FY, width, lineHeight}, line, font,
                          (block.Align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, block.Color));
            FY += lineHeight;
        }
    }

    void PlaceCaptionValues(const TCaptionValueBlock &block)
    {
        const QFont captionFont = FontOf(block.CaptionFont);
        const QFont valueFont = FontOf(block.ValueFont);
        const double captionLine = LineHeight(captionFont);
        const double valueLine = LineHeight(valueFont);
        const double valueLeft = block.Left + block.CaptionWidth;
        // The value column gets what the captions leave: a Width of 300 with a CaptionWidth of 100
        // gives 200.
        const double valueWidth = WidthFrom(block.Left, block.Width) - block.CaptionWidth;
        for (const TCaptionValueBlock::TRow &row : block.Rows) {
            if (!row.Visible)
                continue;
            const QStringList captions = LinesOf(row.Caption, captionFont, block.CaptionWidth);
            const QStringList values = LinesOf(row.Value, valueFont, valueWidth);
            // The row is reserved as a whole, so a caption and its value stay on one page. The
            // taller side decides: two caption lines of 15 beside three value lines of 14 take 42.
            Ensure(std::max(captions.size() * captionLine, values.size() * valueLine));
            // Read only after Ensure, which may have moved FY to a new page. Both columns start
            // from this position, so FY must not change until both are emitted.
            const double top = FY;
            for (qsizetype i = 0; i < captions.size(); ++i)
                Emit(TextItem({block.Left, top + i * captionLine, block.CaptionWidth, captionLine},
                              captions[i], captionFont, Qt::AlignLeft | Qt::AlignVCenter, Qt::black));
            for (qsizetype i = 0; i < values.size(); ++i)
                Emit(TextItem({valueLeft, top + i * valueLine, valueWidth, valueLine}, values[i],
                              valueFont, Qt::AlignLeft | Qt::AlignVCenter, Qt::black));
            FY = top + std::max(captions.size() * captionLine, values.size() * valueLine);
        }
    }

    void PlaceImage(const TImageBlock &block)
    {
        // Without a usable size the image is placed at one pixel per unit. QSizeF::isEmpty is true
        // as soon as either width or height is zero or less, so giving just one of them has no
        // effect.
        const QSizeF size = block.Size.isEmpty() ? QSizeF(block.Image.size()) : block.Size;
        Ensure(size.height());
        Emit(ImageItem({QPointF(block.Left, FY), size}, block.Image));
        FY += size.height();
    }

    void PlaceChart(const TChartBlock &block)
    {
        // A block without a chart takes no room, and a page break pending before it stays pending.
        if (!block.Chart)
            return;
        QSizeF size(block.Size.width(), FittedChartHeight(*block.Chart, block.Size));
        // No chart is higher than a page's body, which it would run out of.
        if (size.height() > BodyHeight()) {
            // The chart is fitted again to the reduced size before ChartItem draws it. While
            // measuring, the body is infinitely high and this cap does not apply, so a region with
            // such a chart counts as too tall to be kept together.
            size.setHeight(BodyHeight());
            FitChartToBand(*block.Chart, size.toSize());
        }
        Ensure(size.height());
        Emit(ChartItem({QPointF(block.Left, FY), size}, *block.Chart));
        FY += size.height();
    }

    // A band grows to hold the wrapped lines of its texts and the plots of
    // its charts at their least height.
    double StretchedHeight(const TFreeRow &row) const
    {
        // The row's own height is the minimum, and an item's top counts towards what it needs:
        // three lines of 15 starting at 5 need 50, so a row of 40 grows to 50. Lines must be
        // broken here exactly as in EmitFreeItem, or the reserved height would not match what is
        // drawn.
        double height = row.Height;
        for (const TFreeItem &item : row.Items)
            if (item.Visible && item.Kind == TFreeItemKind::Chart && item.Chart)
                height = std::max(height, item.Rect.top() + FittedChartHeight(*item.Chart, item.Rect.size()));
            else if (item.Visible && item.Kind == TFreeItemKind::Text && item.WordWrap && !item.PageText) {
                const QFont font = FontOf(item.Font);
                const qsizetype lines = LinesOf(item.Text, font, item.Rect.width()).size();
                height = std::max(height, item.Rect.top() + lines * LineHeight(font));
            }
        return height;
    }

    void PlaceFreeBand(const TFreeBlock &band)
    {
        const auto placeRow = [this](const TFreeRow &row) {
            const double height = StretchedHeight(row);
            Ensure(height);
            EmitRow(row, FY, FPages.back());
            FY += height;
        };
        // A negative RowCount places the template once without calling OnRow, while zero places
        // nothing at all.
        if (band.RowCount < 0) {
            placeRow(band.Template);
            return;
        }
        for (int r = 0; r < band.RowCount; ++r) {
            // Every row starts from a fresh copy of the template, so changes made by OnRow do not
            // carry over to the next row. The callback runs before placeRow because the texts it
            // sets decide the height.
            TFreeRow row = band.Template;
            if (band.OnRow)
                band.OnRow(r, row);
            placeRow(row);
        }
    }

    void PlaceRegion(const TRegion &region)
    {
        if (region.KeepTogether && !AtPageTop()) {
            // Lays the region out on an endless page, where its height is the way the cursor has
            // moved. With infinite room only a page break inside the region can open a second
            // page; such a region counts as infinitely tall and is not moved.
            TPaginator measure(FDocument, FPrintable, FBodyTop, Unbounded, true);
            measure.Place(static_cast<const TBlockList &>(region));
            const double height = measure.PageCount() > 1 ? Unbounded : measure.Y() - FBodyTop;
            // Moves the region only if it does not fit here but would on an empty page. With a
            // body of 900 and 300 left, a region of 400 moves, while one of 1000 starts here and
            // flows on.
            if (height > Room() && height <= BodyHeight())
                NewPage();
        }
        Place(static_cast<const TBlockList &>(region));
    }

    // A table row laid out: its height and the items relative to its top.
    struct TRowLayout {
        double Height = 0;
        std::vector<TPageItem> Items;
    };

    TRowLayout LayoutRow(const TTableBlock &table, const std::vector<TCell> &cells,
                         const QFont &font, double leastHeight, const TRowBackground &background) const
    {
        TRowLayout row;
        const double lineHeight = LineHeight(font);
        // Cells and columns share one index, so cells must not outnumber table.Columns; PlaceTable
        // sizes its vectors to match. A first pass breaks the texts and finds the row's height,
        // and a second one places the items, since backgrounds and grid boxes need the final
        // height.
        std::vector<QStringList> lines(cells.size());
        // Even a row without text is one line high: a line height of 15 with a Padding of 2 gives
        // 19, and a cell of three lines raises that to 49.
        row.Height = lineHeight + 2 * table.Padding;
        for (size_t c = 0; c < cells.size(); ++c) {
            const TColumn &column = table.Columns[c];
            // Icons and markers adapt to the row's height and do not stretch it, so they are left
            // out here.
            if (!column.Visible || !cells[c].Icon.isNull() || cells[c].Marker)
                continue;
            lines[c] = LinesOf(cells[c].Text, font,
                               column.WordWrap ? column.Width - 2 * table.Padding : 0);
            row.Height = std::max(row.Height, lines[c].size() * lineHeight + 2 * table.Padding);
        }
        row.Height = std::max(row.Height, leastHeight);
        const double width = table.VisibleWidth();
        // The page is painted in list order, so the row's background comes first, then its image,
        // then each cell's background, grid box and content.
        if (background.Color.isValid())
            row.Items.push_back(ShapeItem(TPageItemKind::Rectangle, {table.Left, 0, width, row.Height},
                                          {}, background.Color, 0));
        if (!background.Image.isNull())
            row.Items.push_back(ImageItem({table.Left, 0, width, row.Height}, background.Image));
        double x = table.Left;
        for (size_t c = 0; c < cells.size(); ++c) {
            const TColumn &column = table.Columns[c];
            // Skipped before x advances, so the columns after a hidden one close the gap.
            if (!column.Visible)
                continue;
            const TCell &cell = cells[c];
            const QRectF box(x, 0, column.Width, row.Height);
            x += column.Width;
            if (cell.Background.isValid())
                row.Items.push_back(ShapeItem(TPageItemKind::Rectangle, box, {}, cell.Background, 0));
            if (table.GridColor.isValid())
                row.Items.push_back(ShapeItem(TPageItemKind::Rectangle, box, table.GridColor, {}, 1));
            const QRectF inner = box.adjusted(table.Padding, table.Padding, -table.Padding,
                                              -table.Padding);
            if (!cell.Icon.isNull()) {
                // The target is limited by the icon's own size, so icons are shrunk but not
                // enlarged. In an inner box of 16 x 16, an icon of 32 x 16 becomes 16 x 8 and one
                // of 8 x 8 stays as it is.
                QSizeF size = QSizeF(cell.Icon.size()).scaled(inner.size().boundedTo(cell.Icon.size()),
                                                              Qt::KeepAspectRatio);
                QRectF rect({}, size);
                rect.moveCenter(inner.center());
                row.Items.push_back(ImageItem(rect, cell.Icon));
            } else if (cell.Marker) {
                const double diameter = std::min({inner.width(), inner.height(), 10.0});
                QRectF rect(0, 0, diameter, diameter);
                rect.moveCenter(inner.center());
                row.Items.push_back(ShapeItem(TPageItemKind::Ellipse, rect, cell.MarkerColor,
                                              cell.MarkerColor, 1));
            } else {
                const QColor color = cell.Color.isValid() ? cell.Color : table.TextColor;
                for (qsizetype i = 0; i < lines[c].size(); ++i)
                    row.Items.push_back(TextItem(
                        {inner.left(), inner.top() + i * lineHeight, inner.width(), lineHeight},
                        lines[c][i], font, (column.Align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter,
                        color));
            }
        }
        return row;
    }

    void EmitRowAt(const TRowLayout &row)
    {
        // Items are copied and not moved, because the same heading layout is emitted again on
        // later pages.
        for (TPageItem item : row.Items) {
            item.Rect.translate(0, FY);
            Emit(std::move(item));
        }
        FY += row.Height;
    }

    // A row taller than the rest of an empty page goes on over the next
    // pages, cut below a line of text: texts go whole to the page where they
    // fit, cells and backgrounds are cut, icons go with their top.
    void EmitSplitRow(const TRowLayout &row, const TRowLayout &heading, bool repeatHeading)
    {
        // The part of the row, counted from its top, that earlier pages already hold. Each turn
        // emits the part from offset to cut and the loop ends once cut reaches the row's height.
        double offset = 0;
        for (;;) {
            const double room = Room();
            double cut = row.Height;
            // With less than one unit of room, as when a repeated heading fills the body, the rest
            // goes out in one piece. Slicing on would open page after page with hardly any
            // progress.
            if (row.Height - offset > room && room >= 1) { // else: no room even on a new page
                cut = offset;
                // The cut moves down to the lowest line that still fits whole. With lines of 20
                // from the top of the row and a room of 50, it falls at 40 and the third line goes
                // to the next page.
                for (const TPageItem &item : row.Items)
                    if (item.Kind == TPageItemKind::Text && item.Rect.top() >= offset &&
                        item.Rect.bottom() <= offset + room)
                        cut = std::max(cut, item.Rect.bottom());
                // No line ends within this room, so all of it is used. This also guarantees that
                // offset grows with each turn.
                if (cut <= offset)
                    cut = offset + room;
            }
            for (TPageItem item : row.Items) {
                const bool whole = item.Kind == TPageItemKind::Text || item.Kind == TPageItemKind::Image ||
                                   item.Kind == TPageItemKind::Ellipse;
                if (whole) {
                    const bool here = item.Kind == TPageItemKind::Text
                                          ? item.Rect.top() >= offset && item.Rect.bottom() <= cut
                                          : item.Rect.top() >= offset && item.Rect.top() < cut;
                    if (!here)
                        continue;
                } else {
                    // Backgrounds and grid boxes are trimmed to the slice, so a grid box is closed
                    // at the cut and opens again on the next page.
                    const QRectF slice(item.Rect.left(), offset, item.Rect.width(), cut - offset);
                    item.Rect = item.Rect.intersected(slice);
                    if (item.Rect.isEmpty())
                        continue;
                }
                // Takes off what earlier pages hold: with an offset of 40 and FY at 100, an item
                // at 45 in the row lands at 105.
                item.Rect.translate(0, FY - offset);
                Emit(std::move(item));
            }
            FY += cut - offset;
            if (cut >= row.Height)
                return;
            offset = cut;
            NewPage();
            if (repeatHeading)
                EmitRowAt(heading);
        }
    }

    void PlaceTable(const TTableBlock &table)
    {
        const QFont font = FontOf(table.Font);
        const QFont headingFont = FontOf(table.HeadingFont);
        const int columns = int(table.Columns.size());

        std::vector<TCell> captions(columns);
        qsizetype captionLines = 0;
        for (int c = 0; c < columns; ++c) {
            captions[c].Text = table.Columns[c].Caption.join(QLatin1Char('\n'));
            if (table.Columns[c].Visible)
                captionLines = std::max(captionLines, table.Columns[c].Caption.size());
        }
        // Without caption lines in a visible column the heading is an empty layout of height 0, so
        // emitting it below changes nothing.
        const TRowLayout heading =
            captionLines == 0 ? TRowLayout{}
                              : LayoutRow(table, captions, headingFont, 0, {table.HeadingBackground, {}});

        // Hidden columns are not asked for their cell, but their slot stays in the vector to keep
        // cells and columns in step.
        const auto rowAt = [&](int r) {
            std::vector<TCell> cells(columns);
            for (int c = 0; c < columns; ++c)
                if (table.Columns[c].Visible && table.CellOf)
                    cells[c] = table.CellOf(r, c);
            const double least = table.RowHeightOf ? table.RowHeightOf(r) : 0;
            return LayoutRow(table, cells, font, least,
                             table.RowBackgroundOf ? table.RowBackgroundOf(r) : TRowBackground{});
        };
        const TRowLayout footer =
            table.Footer.empty() ? TRowLayout{} : [&] {
                std::vector<TCell> cells = table.Footer;
                // Pads a short footer with empty cells and drops surplus ones, as LayoutRow would
                // otherwise index past the columns.
                cells.resize(columns);
                return LayoutRow(table, cells, headingFont, 0, {});
            }();

        // The heading stays with the first row (or the footer), or with its
        // first line when the row is taller than a page.
        const TRowLayout first = table.RowCount > 0 ? rowAt(0) : footer;
        // The most a row can have on a fresh page: a body of 900 with a repeated heading of 30
        // leaves 870.
        const double pageRoom = BodyHeight() - (table.RepeatHeading ? heading.Height : 0);
        Ensure(heading.Height + (first.Height <= pageRoom
                                     ? first.Height
                                     : LineHeight(font) + 2 * table.Padding));
        EmitRowAt(heading);
        for (int r = 0; r < table.RowCount; ++r) {
            // Row 0 was already laid out to size the first reservation, so its layout is reused.
            const TRowLayout row = r == 0 ? first : rowAt(r);
            // A row that fits on a page starts on the next one; a taller
            // one starts here.
            if (row.Height > Room() && row.Height <= pageRoom && FY > FBodyTop + heading.Height) {
                // Reached only if something besides the heading stands above the row on this page;
                // otherwise a new page would give no more room.
                NewPage();
                if (table.RepeatHeading)
                    EmitRowAt(heading);
            }
            if (row.Height > Room())
                EmitSplitRow(row, heading, table.RepeatHeading);
            else
                EmitRowAt(row);
        }
        if (!table.Footer.empty()) {
            // In a table without rows the footer was reserved together with the heading, so only a
            // footer that follows rows is checked.
            if (table.RowCount > 0 && footer.Height > Room()) {
                NewPage();
                if (table.RepeatHeading)
                    EmitRowAt(heading);
            }
            EmitRowAt(footer);
        }
    }

    // Held by reference, so the document must outlive the paginator. A measuring paginator refers
    // to the same one.
    const TReportDocument &FDocument;
    const QSizeF FPrintable;
    const double FBodyTop;
    const double FBodyBottom;
    const bool FMeasuring;
    QImage FDevice = MeasuringDevice(); // whatever the screen's resolution
    std::vector<TPage> FPages;
    // Where the next block goes, counted from the top of the printable area and not from the top
    // of the body.
    double FY = 0;
    bool FBreakPending = false;
};

} // namespace

TPaginatedReport Paginate(const TReportDocument &document)
{
    TPaginatedReport result;
    result.Setup = document.Setup;
    result.PrintableSize = PrintableSizeOf(document.Setup);
    const double bodyTop = document.PageHeader.Height;
    // With a printable height of 1047, a header of 60 and a footer of 40, the body runs from 60 to
    // 1007 and the footer row starts at 1007.
    const double bodyBottom = result.PrintableSize.height() - document.PageFooter.Height;

    TPaginator paginator(document, result.PrintableSize, bodyTop, bodyBottom, false);
    // Title and body share one paginator, so the body goes on directly below the title.
    paginator.Place(document.Title);
    paginator.Place(document.Body);
    result.Pages = paginator.TakePages();

    // Appended after the items of the body, so headers and footers are painted on top where they
    // overlap.
    for (TPage &page : result.Pages) {
        paginator.EmitRow(document.PageHeader, 0, page);
        paginator.EmitRow(document.PageFooter, bodyBottom, page);
    }
    const int pageCount = int(result.Pages.size());
    // Comes after the rows above because headers and footers can hold page texts as well as bands
    // in the body. Pages count from 1: the first of three is resolved with (1, 3).
    for (int p = 0; p < pageCount; ++p)
        for (TPageItem &item : result.Pages[p].Items)
            if (item.PageText)
                item.Text = item.PageText(p + 1, pageCount);
    return result;
}

} // namespace reports
