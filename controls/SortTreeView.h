#pragma once

#include <QTreeWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace veltora {

enum TSortType : std::uint8_t { stNone = 0, stData = 1, stText = 2, stBoth = 3 };

// A tree whose sort reaches every level: the top level first, then the children of every
// node. Nodes are ordered by the first column's text unless a compare function is given.
class TSortTreeView : public QTreeWidget {
    Q_OBJECT
public:
    // Negative when a goes before b, zero when they are equal, positive when a goes after b.
    using TCompareFunc =
        std::function<int(QTreeWidgetItem* a, QTreeWidgetItem* b, std::intptr_t data)>;

    explicit TSortTreeView(QWidget* parent = nullptr);

    // The tree's own comparison, used below the top level by a sort without a compare function.
    TCompareFunc OnCompare;

    TSortType SortType() const { return FSortType; }
    void SetSortType(TSortType sortType);

    bool AlphaSort();
    // Sorts the top level with compare (by text when there is none), then the children of every
    // node with compare, or else OnCompare, or else by text. Expansion, selection, the current
    // node and the scrolled place are kept, and no selection signal is sent. Returns whether the
    // top level was sorted. A tree without a window of its own, which it gets once it is shown or
    // sits in another window, sorts nothing and returns false.
    bool CustomSort(const TCompareFunc& compare, std::intptr_t data);

private:
    bool WindowExists();
    // The parent's children in the compare function's order (stable); nothing when that is
    // the order they are in.
    static std::optional<std::vector<QTreeWidgetItem*>>
    SortedChildren(QTreeWidgetItem* parent, const TCompareFunc& compare, std::intptr_t data);
    std::vector<QTreeWidgetItem*> ExpandedItems() const;

    TSortType FSortType = stNone;
};

} // namespace veltora
