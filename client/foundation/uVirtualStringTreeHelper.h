#pragma once

#include "client/foundation/uVirtualStringTree.h"

#include <QStringList>

#include <set>
#include <vector>

class QPainter;

// The standard look and behaviour of the client's tree grids: options,
// zebra rows, header-click sorting and their text as lines. Window thread
// only.
class TVTHelper {
public:
    // Buttons and root lines, a drop mark, full-row selection and no focus
    // frame; no column takes up the remaining width.
    static void SetMainOptions(TVirtualStringTree &tree);
    // Sortable: the header shows the sort column's glyph and its clicks
    // reach the tree. Each column within widths gets that width (at least
    // 18); the last column takes up the remaining width.
    static void SetColumnOptions(TVirtualStringTree &tree, const std::vector<int> &widths, int sortColumn,
                                 bool sortable);
    // Zebra rows: cells of nodes with an even index get 0xF7F7F7, all but
    // the focused cell.
    static void BeforeCellPaint(TVirtualStringTree &tree, QPainter &painter, TVirtualNode &node, int column,
                                const QRect &cellRect);
    // A left click on a column sorts by it, the direction toggled; other
    // buttons and clicks beside the columns do nothing.
    static void HeaderClick(TVirtualStringTree &tree, const TVirtualStringTree::THeaderClickInfo &info);
    // The header texts (with withHeader) and the visible nodes' texts in
    // display order, one line each, without the excluded columns; each
    // value in single quotes (inner ones doubled), joined by ", ".
    static void GetCSV(TVirtualStringTree &tree, QStringList &lines, bool withHeader,
                       const std::set<int> &excludedColumns);
};

// The standard set-up of a tree grid: no indent, a 20-pixel header with
// resizable columns and the sort glyph of sortColumn when
// sortable, the main options, zebra rows and header-click sorting. With
// checkHandlers, Exception names the first callback the tree lacks of
// OnCompareNodes (only when sortable), OnGetText and OnInitNode.
void FormatVirtualStringTree(TVirtualStringTree &tree, int autoSizeIndex, bool sortable, int sortColumn,
                             bool checkHandlers);
