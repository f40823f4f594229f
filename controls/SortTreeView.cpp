#include "controls/SortTreeView.h"

#include <QItemSelectionModel>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>
#include <optional>
#include <vector>

namespace veltora {

namespace {

int CompareTexts(QTreeWidgetItem* a, QTreeWidgetItem* b, std::intptr_t /*data*/) {
    return QString::localeAwareCompare(a->text(0), b->text(0));
}

} // namespace

TSortTreeView::TSortTreeView(QWidget* parent)
    : QTreeWidget(parent) {
    setSortingEnabled(false); // only the sorts asked for, never on insertion
}

void TSortTreeView::SetSortType(TSortType sortType) {
    if (sortType == FSortType) {
        return;
    }
    FSortType = sortType;
    if (sortType == stText || sortType == stBoth || (sortType == stData && OnCompare)) {
        AlphaSort();
    }
}

bool TSortTreeView::WindowExists() {
    // A control placed in a window gets its own window on first use, as the nodes of a tree
    // need one; a tree on its own has one only once it is shown.
    if (!testAttribute(Qt::WA_WState_Created) && parentWidget() != nullptr) {
        create();
    }
    return testAttribute(Qt::WA_WState_Created);
}

bool TSortTreeView::AlphaSort() {
    return CustomSort(nullptr, 0);
}

std::optional<std::vector<QTreeWidgetItem*>>
TSortTreeView::SortedChildren(QTreeWidgetItem* parent, const TCompareFunc& compare,
                              std::intptr_t data) {
    std::vector<QTreeWidgetItem*> children;
    children.reserve(static_cast<size_t>(parent->childCount()));
    for (int i = 0; i < parent->childCount(); ++i) {
        children.push_back(parent->child(i));
    }
    std::vector<QTreeWidgetItem*> sorted = children;
    std::stable_sort(sorted.begin(), sorted.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return compare(a, b, data) < 0;
    });
    if (sorted == children) {
        return std::nullopt;
    }
    return sorted;
}

std::vector<QTreeWidgetItem*> TSortTreeView::ExpandedItems() const {
    std::vector<QTreeWidgetItem*> expanded;
    std::vector<QModelIndex> parents{QModelIndex()};
    while (!parents.empty()) {
        const QModelIndex parent = parents.back();
        parents.pop_back();
        for (int row = 0; row < model()->rowCount(parent); ++row) {
            const QModelIndex index = model()->index(row, 0, parent);
            if (isExpanded(index)) {
                expanded.push_back(itemFromIndex(index));
            }
            if (model()->hasChildren(index)) {
                parents.push_back(index);
            }
        }
    }
    return expanded;
}

bool TSortTreeView::CustomSort(const TCompareFunc& compare, std::intptr_t data) {
    if (!WindowExists()) {
        return false;
    }
    const TCompareFunc top = compare ? compare : TCompareFunc(CompareTexts);
    const TCompareFunc deeper =
        compare ? compare : (OnCompare ? OnCompare : TCompareFunc(CompareTexts));
    // The new order of every level first, the top one, then each node's children.
    std::vector<std::pair<QTreeWidgetItem*, std::vector<QTreeWidgetItem*>>> reordered;
    const auto plan = [&](QTreeWidgetItem* parent, const TCompareFunc& order) {
        if (auto sorted = SortedChildren(parent, order, data)) {
            reordered.emplace_back(parent, std::move(*sorted));
        }
    };
    plan(invisibleRootItem(), top);
    std::vector<QTreeWidgetItem*> pending;
    for (int i = invisibleRootItem()->childCount() - 1; i >= 0; --i) {
        pending.push_back(invisibleRootItem()->child(i));
    }
    while (!pending.empty()) {
        QTreeWidgetItem* node = pending.back();
        pending.pop_back();
        if (node->childCount() > 0) {
            plan(node, deeper);
            for (int i = node->childCount() - 1; i >= 0; --i) {
                pending.push_back(node->child(i));
            }
        }
    }
    if (reordered.empty()) {
        return true;
    }

    // The nodes leave the view for the sort and come back, one step each way: a level reordered
    // in the view would cost a removal and an insertion, each checking every index the view
    // keeps. What the view knows of them goes with them, so it is kept by hand.
    const std::vector<QTreeWidgetItem*> expanded = ExpandedItems();
    QTreeWidgetItem* current = currentItem();
    const QList<QTreeWidgetItem*> selected = selectedItems();
    const QPoint scrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QSignalBlocker blockTree(this);
    const QSignalBlocker blockSelection(selectionModel());

    QTreeWidgetItem outside;
    outside.addChildren(invisibleRootItem()->takeChildren());
    for (auto& [parent, children] : reordered) {
        QTreeWidgetItem* level = parent == invisibleRootItem() ? &outside : parent;
        level->takeChildren();
        level->addChildren(QList<QTreeWidgetItem*>(children.begin(), children.end()));
    }
    invisibleRootItem()->addChildren(outside.takeChildren());

    for (QTreeWidgetItem* item : expanded) {
        item->setExpanded(true);
    }
    if (current) {
        setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    }
    clearSelection();
    for (QTreeWidgetItem* item : selected) {
        item->setSelected(true);
    }
    executeDelayedItemsLayout(); // the scroll bars' ranges, before their places are set back
    horizontalScrollBar()->setValue(scrolled.x());
    verticalScrollBar()->setValue(scrolled.y());
    return true;
}

} // namespace veltora
