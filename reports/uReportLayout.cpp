/*
 * Builds the in-memory layout of a report, which is paginated elsewhere. TBlockList creates its
 * blocks through one private template and returns references, so callers fill in the details after
 * adding. Tables, free bands and regions in the list can then be adjusted together by
 * ApplyTagRule, which hides or moves parts by their tags and descends into nested regions. Because
 * it changes the stored columns and templates, it has to run after they are added and before
 * pagination.
 */
#include "reports/uReportLayout.h"

#include "KroShare/uKroExceptions.h"

#include <algorithm>
#include <numeric>

using namespace kroshare;

namespace reports {

TPageTextFn PageNOfM()
{
    return [](int page, int pageCount) {
        return QStringLiteral("Page %1 of %2").arg(page).arg(pageCount);
    };
}

QFont TReportDocument::FontOf(const TFontStyle &style) const
{
    QFont font(FontFamily);
    // A strong negative adjustment stops at 1 point: 8 with -10 gives 1, not -2.
    font.setPointSizeF(std::max(1.0, style.PointSize + FontSizeAdjust));
    font.setBold(style.Bold);
    font.setItalic(style.Italic);
    return font;
}

// Names are compared exactly, case included, and the first match wins when two items share a name.
TFreeItem &TFreeRow::Item(const QString &name)
{
    for (TFreeItem &item : Items)
        if (item.Name == name)
            return item;
    throw EAssertionFailed("The band has no item named \"" + name.toStdString() + "\"");
}

TCaptionValueBlock &TCaptionValueBlock::Add(QString caption, QString value)
{
    Rows.push_back({std::move(caption), std::move(value)});
    // Returning the block lets calls be chained, one row after another.
    return *this;
}

TColumn &TTableBlock::AddColumn(QStringList caption, double width, Qt::Alignment align, int tag)
{
    Columns.push_back({std::move(caption), width, align, tag});
    return Columns.back();
}

double TTableBlock::VisibleWidth() const
{
    // Summed anew on each call, so it follows later changes of Visible: widths 80, 100 (hidden)
    // and 60 give 140.
    return std::accumulate(Columns.begin(), Columns.end(), 0.0, [](double sum, const TColumn &c) {
        return c.Visible ? sum + c.Width : sum;
    });
}

TFreeItem &TFreeBlock::AddItem(TFreeItem item)
{
    Template.Items.push_back(std::move(item));
    return Template.Items.back();
}

template <class T> T &TBlockList::Add()
{
    auto block = std::make_unique<T>();
    // The reference is taken before the pointer moves into the list. The block itself stays at its
    // heap address when the vector grows, which keeps earlier references valid.
    T &result = *block;
    FBlocks.push_back(std::move(block));
    return result;
}

TTextBlock &TBlockList::AddText(QString text, TFontStyle font, Qt::Alignment align)
{
    TTextBlock &block = Add<TTextBlock>();
    block.Text = std::move(text);
    block.Font = font;
    block.Align = align;
    return block;
}

TTextBlock &TBlockList::AddMemo(QString text, TFontStyle font)
{
    TTextBlock &block = AddText(std::move(text), font);
    block.WordWrap = true;
    return block;
}

TCaptionValueBlock &TBlockList::AddCaptionValues() { return Add<TCaptionValueBlock>(); }

TImageBlock &TBlockList::AddImage(QImage image, QSizeF size, double left)
{
    TImageBlock &block = Add<TImageBlock>();
    block.Image = std::move(image);
    block.Size = size;
    block.Left = left;
    return block;
}

TSpacerBlock &TBlockList::AddSpacer(double height)
{
    TSpacerBlock &block = Add<TSpacerBlock>();
    block.Height = height;
    return block;
}

TPageBreakBlock &TBlockList::AddPageBreak() { return Add<TPageBreakBlock>(); }

TTableBlock &TBlockList::AddTable() { return Add<TTableBlock>(); }

TFreeBlock &TBlockList::AddFreeBand(double height)
{
    TFreeBlock &block = Add<TFreeBlock>();
    block.Template.Height = height;
    return block;
}

TChartBlock &TBlockList::AddChart(QCustomPlot &chart, QSizeF size, double left)
{
    TChartBlock &block = Add<TChartBlock>();
    // Only the address is kept; the list does not own the chart.
    block.Chart = &chart;
    block.Size = size;
    block.Left = left;
    return block;
}

TRegion &TBlockList::AddRegion() { return Add<TRegion>(); }

namespace {

// An item is hidden or moved, not both: when the two tags are equal, hiding wins. The move changes
// the stored rectangle, so a second call with moveLeft 50 shifts an item by 100 in total. Hidden
// items stay in the vector and can still be found by name.
void ApplyToItems(std::vector<TFreeItem> &items, int hiddenTag, int movedTag, double moveLeft)
{
    for (TFreeItem &item : items) {
        if (item.Tag == hiddenTag)
            item.Visible = false;
        else if (item.Tag == movedTag)
            item.Rect.translate(-moveLeft, 0);
    }
}

} // namespace

// Columns and items have tag 0 by default, so a hiddenTag of 0 would hide every one that was not
// given a tag.
void ApplyTagRule(TBlockList &blocks, int hiddenTag, int movedTag, double moveLeft)
{
    for (const auto &block : blocks.Blocks()) {
        if (auto *table = dynamic_cast<TTableBlock *>(block.get())) {
            for (TColumn &column : table->Columns)
                if (column.Tag == hiddenTag)
                    column.Visible = false;
        } else if (auto *band = dynamic_cast<TFreeBlock *>(block.get())) {
            // Changing the template is enough for a band with rows, since each row starts from a
            // copy of it.
            ApplyToItems(band->Template.Items, hiddenTag, movedTag, moveLeft);
        } else if (auto *region = dynamic_cast<TRegion *>(block.get())) {
            // A region is itself a block list, so the same rule runs on its contents at any depth.
            ApplyTagRule(*region, hiddenTag, movedTag, moveLeft);
        }
    }
}

} // namespace reports
