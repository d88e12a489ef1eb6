/*
 * Matches a tree's top-level nodes to a record list by primary key alone: Sync adds nodes for
 * unmatched records first, then removes nodes whose key finds no record.
 */
#include "client/foundation/uVirtualTreeSync.h"

#include "client/foundation/uVirtualStringTree.h"

#include "KroShare/uItem.h"
#include "KroShare/uItems.h"

#include <cstdint>

using namespace kroshare;

TVirtualTreeSync::TVirtualTreeSync(TVirtualStringTree &tree, TItems &items) : FTree(tree), FItems(items)
{
    FTree.SetNodeDataSize(sizeof(std::int32_t));
}

void TVirtualTreeSync::Sync()
{
    FTree.BeginUpdate();
    for (int i = 0; i < FItems.Count(); ++i) {
        const std::int32_t key = FItems[i]->GetPrimaryKey();
        // Looks among the nodes added in this pass too, so a key that occurs twice in the list
        // gets one node.
        if (!GetNodeByItemId(key))
            FTree.SetNodeData(*FTree.AddChild(nullptr), key);
    }
    // Runs from the last node down, so a deletion does not shift the indices still to come.
    for (int i = FTree.RootNodeCount() - 1; i >= 0; --i)
        if (TVirtualNode *node = FTree.RootChild(i); !GetTreeItem(*node))
            FTree.DeleteNode(node);
    FTree.EndUpdate();
}

TVirtualNode *TVirtualTreeSync::GetNodeByItemId(int key) const
{
    for (int i = 0; i < FTree.RootNodeCount(); ++i)
        if (FTree.NodeData<std::int32_t>(*FTree.RootChild(i)) == key)
            return FTree.RootChild(i);
    return nullptr;
}

TItem *TVirtualTreeSync::GetTreeItem(const TVirtualNode &node) const
{
    return FItems.GetItemByPrimaryKey(FTree.NodeData<std::int32_t>(node));
}
