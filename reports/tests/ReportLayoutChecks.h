#pragma once

#include "reports/uReportLayout.h"
#include "reports/uReportPaginator.h"

#include <QFontMetricsF>
#include <QImage>

#include <string>
#include <vector>

// What the layouts' tests look for in a document and on its pages.
namespace reports {

// Every block of the list, those inside its regions too, in order.
inline void CollectBlocks(const TBlockList &list, std::vector<TBlock *> &blocks)
{
    for (const auto &block : list.Blocks()) {
        blocks.push_back(block.get());
        if (auto *region = dynamic_cast<TRegion *>(block.get()))
            CollectBlocks(*region, blocks);
    }
}

template <class T> std::vector<T *> BlocksOf(const TBlockList &list)
{
    std::vector<TBlock *> blocks;
    CollectBlocks(list, blocks);
    std::vector<T *> found;
    for (TBlock *block : blocks)
        if (auto *typed = dynamic_cast<T *>(block))
            found.push_back(typed);
    return found;
}

// The texts of the pages wider than their boxes, that is cut at their
// edges, as "page n: text".
inline std::vector<std::string> CutTexts(const TPaginatedReport &report)
{
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(3780); // the pages' 96 dpi
    device.setDotsPerMeterY(3780);
    std::vector<std::string> cut;
    for (size_t page = 0; page < report.Pages.size(); ++page)
        for (const TPageItem &item : report.Pages[page].Items)
            if (item.Kind == TPageItemKind::Text &&
                QFontMetricsF(item.Font, &device).horizontalAdvance(item.Text) > item.Rect.width() + 0.5)
                cut.push_back("page " + std::to_string(page + 1) + ": " + item.Text.toStdString());
    return cut;
}

} // namespace reports
