#pragma once

#include "reports/uReportPages.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QCustomPlot;

// A report's layout as plain code: a document with its page setup, a page
// header and footer, a title band and a flow of blocks. Positions and sizes
// are in 1/96 inch; a block's x positions count from the left edge of the
// printable area. A document is built and paginated on one thread (the Qt
// application's thread, because charts are widgets).

namespace reports {

// A font of the document's one family; the size is in points, before the
// document's size adjustment.
struct TFontStyle {
    double PointSize = 10;
    bool Bold = false;
    bool Italic = false;
};

// The text of a page header or footer item, given the page number (from 1)
// and the page count, known once the document is paginated.
using TPageTextFn = std::function<QString(int page, int pageCount)>;

// "Page n of m".
TPageTextFn PageNOfM();

enum class TFreeItemKind { Text, Image, Line, Rectangle, RoundRect, Ellipse, Chart };

// One item of a free band at its position inside the band.
struct TFreeItem {
    TFreeItemKind Kind = TFreeItemKind::Text;
    QRectF Rect; // a line runs from the top left to the bottom right corner
    QString Name; // for the per-row callback to find the item
    int Tag = 0;
    bool Visible = true;
    // Text
    QString Text;
    TPageTextFn PageText; // set: the text comes from the page number
    TFontStyle Font;
    Qt::Alignment Align = Qt::AlignLeft | Qt::AlignTop;
    bool WordWrap = false;
    QColor Color = Qt::black; // text or pen
    // Shapes
    QColor Fill; // invalid: not filled
    double PenWidth = 1;
    Qt::PenStyle PenStyle = Qt::SolidLine;
    // Image (drawn scaled into Rect) or chart (drawn at Rect's size); the
    // chart must outlive the pagination.
    QImage Image;
    QCustomPlot *Chart = nullptr;
};

// The items and height of one instance of a free band.
struct TFreeRow {
    std::vector<TFreeItem> Items;
    double Height = 0;

    // The item of that name; EAssertionFailed when there is none.
    TFreeItem &Item(const QString &name);
};

struct TRegion;

struct TBlock {
    virtual ~TBlock() = default;
    bool Visible = true;
};

struct TTextBlock : TBlock {
    QString Text; // "\n" starts a new line
    TFontStyle Font;
    Qt::Alignment Align = Qt::AlignLeft;
    bool WordWrap = false; // a memo: wrapped lines, split across pages
    QColor Color = Qt::black;
    double Left = 0;
    double Width = 0; // 0: to the right edge of the printable area
};

// Caption and value rows; the value wraps in the width beside its caption.
struct TCaptionValueBlock : TBlock {
    struct TRow {
        QString Caption;
        QString Value;
        bool Visible = true;
    };
    std::vector<TRow> Rows;
    TFontStyle CaptionFont{10, true};
    TFontStyle ValueFont;
    double Left = 0;
    double CaptionWidth = 150;
    double Width = 0; // 0: to the right edge

    TCaptionValueBlock &Add(QString caption, QString value);
};

struct TImageBlock : TBlock {
    QImage Image;
    double Left = 0;
    QSizeF Size; // empty: the image's own size in pixels
};

struct TSpacerBlock : TBlock {
    double Height = 0;
};

struct TPageBreakBlock : TBlock {};

// A table whose cells come from a callback. Hidden columns take no room:
// the columns after them close up to the left.
struct TColumn {
    QStringList Caption; // one line each
    double Width = 80;
    Qt::Alignment Align = Qt::AlignLeft;
    int Tag = 0;
    bool Visible = true;
    bool WordWrap = false; // wrapped cells make their row grow
};

struct TCell {
    QString Text;
    QColor Color; // the text's own colour; invalid: the table's
    QColor Background; // the cell's own background; invalid: the row's
    QImage Icon; // drawn centred in the cell, in place of the text
    bool Marker = false; // a filled circle centred in the cell
    QColor MarkerColor = Qt::red;
};

struct TRowBackground {
    QColor Color; // invalid: none
    QImage Image; // null: none; drawn scaled over the row
};

struct TTableBlock : TBlock {
    std::vector<TColumn> Columns;
    int RowCount = 0;
    std::function<TCell(int row, int column)> CellOf; // column: its index in Columns
    std::function<TRowBackground(int row)> RowBackgroundOf; // unset: none
    // A row's least height; its cells' lines make it taller when they need.
    std::function<double(int row)> RowHeightOf;
    std::vector<TCell> Footer; // one per column; empty: no footer row
    TFontStyle Font;
    TFontStyle HeadingFont{10, true};
    QColor HeadingBackground{0xE0, 0xE0, 0xE0};
    QColor TextColor = Qt::black;
    QColor GridColor = Qt::gray; // invalid: no grid
    double Padding = 2;
    double Left = 0;
    bool RepeatHeading = true;

    // The reference is valid until the next column is added.
    TColumn &AddColumn(QStringList caption, double width, Qt::Alignment align = Qt::AlignLeft,
                       int tag = 0);
    double VisibleWidth() const;
};

// Items at pixel positions. The band appears once, or once per row when
// RowCount is set, each time with the items and height that the callback
// makes of a copy of the template. A band grows to hold the lines of its
// word-wrapped texts.
struct TFreeBlock : TBlock {
    TFreeRow Template;
    int RowCount = -1; // -1: once, without the callback
    std::function<void(int row, TFreeRow &)> OnRow;

    // The reference is valid until the next item is added.
    TFreeItem &AddItem(TFreeItem item);
};

struct TChartBlock : TBlock {
    QCustomPlot *Chart = nullptr; // must outlive the pagination
    double Left = 0;
    QSizeF Size;
};

// The blocks of a flow, each placed below the previous; built and read on
// one thread. The references the Add functions return stay valid as long as
// the list.
class TBlockList {
public:
    TBlockList() = default;
    TBlockList(const TBlockList &) = delete;
    TBlockList &operator=(const TBlockList &) = delete;
    virtual ~TBlockList() = default;

    TTextBlock &AddText(QString text, TFontStyle font = {}, Qt::Alignment align = Qt::AlignLeft);
    TTextBlock &AddMemo(QString text, TFontStyle font = {});
    TCaptionValueBlock &AddCaptionValues();
    TImageBlock &AddImage(QImage image, QSizeF size = {}, double left = 0);
    TSpacerBlock &AddSpacer(double height);
    TPageBreakBlock &AddPageBreak();
    TTableBlock &AddTable();
    TFreeBlock &AddFreeBand(double height);
    TChartBlock &AddChart(QCustomPlot &chart, QSizeF size, double left = 0);
    TRegion &AddRegion();

    const std::vector<std::unique_ptr<TBlock>> &Blocks() const { return FBlocks; }

private:
    template <class T> T &Add();
    std::vector<std::unique_ptr<TBlock>> FBlocks;
};

// Blocks that can be hidden together and grow with their content, moving
// what follows. A keep-together region that does not fit in the rest of the
// page starts on the next one, unless it is taller than an empty page.
struct TRegion : TBlock, TBlockList {
    bool KeepTogether = false;
};

// A whole report's layout; built, then paginated, on one thread.
struct TReportDocument {
    TReportPageSetup Setup;
    QString FontFamily = QStringLiteral("Arial");
    double FontSizeAdjust = 0; // points added to every font size
    TFreeRow PageHeader; // at the top of every page; height 0: none
    TFreeRow PageFooter; // at the bottom of every page
    TBlockList Title; // first on the first page
    TBlockList Body;

    // The document's font in that style: its family, the size adjusted (at
    // least 1 point). Charts take their fonts from here too.
    QFont FontOf(const TFontStyle &style) const;
};

// Hides the table columns and free-band items of hiddenTag, and moves the
// free-band items of movedTag by moveLeft pixels to the left (table columns
// of that tag close up over the hidden ones by themselves).
void ApplyTagRule(TBlockList &blocks, int hiddenTag, int movedTag, double moveLeft);

} // namespace reports
