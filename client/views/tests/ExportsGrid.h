#pragma once

#include "client/foundation/uVirtualStringTree.h"
#include "client/views/uExportsView.h"

#include <array>
#include <cstdint>
#include <string>

// The exports view's grid as the tests read it: a request's row by its key,
// and the texts the row shows.
inline TVirtualNode *ExportRowOf(const TExportsView &view, int key)
{
    TVirtualStringTree &grid = *view.vtExportStatus;
    for (int row = 0; row < grid.RootNodeCount(); ++row)
        if (grid.NodeData<std::int32_t>(*grid.RootChild(row)) == key)
            return grid.RootChild(row);
    return nullptr;
}

inline std::array<std::string, TExportsView::ColumnCount> ExportRowTexts(const TExportsView &view, int key)
{
    std::array<std::string, TExportsView::ColumnCount> texts;
    if (TVirtualNode *node = ExportRowOf(view, key))
        for (int column = 0; column < TExportsView::ColumnCount; ++column)
            texts[static_cast<std::size_t>(column)] = view.vtExportStatus->Text(*node, column).toStdString();
    return texts;
}
