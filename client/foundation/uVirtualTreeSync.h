
namespace kroshare {
class TItem;
class TItems;
} // namespace kroshare
#pragma once

class TVirtualNode;
class TVirtualStringTree;

// Keeps a tree grid's top-level nodes in step with a record list: each node
// holds its record's 32-bit primary key. Neither the tree nor the list is
// owned. Window thread only.
class TVirtualTreeSync {
public:
    // Sets the tree's node data size to the key's 4 bytes.
    TVirtualTreeSync(TVirtualStringTree &tree, kroshare::TItems &items);

    // Appends a node for each record without one, in list order, then
    // deletes the nodes whose record the list no longer holds; the other
    // nodes keep their state.
    void Sync();
    // The first top-level node holding the key, or nullptr.
    TVirtualNode *GetNodeByItemId(int key) const;
    // The record whose key the node holds, or nullptr.
    kroshare::TItem *GetTreeItem(const TVirtualNode &node) const;

private:
    TVirtualStringTree &FTree;
    kroshare::TItems &FItems;
};
