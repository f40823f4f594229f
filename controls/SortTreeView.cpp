#include "controls/SortTreeView.h"

#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QTreeWidgetItemIterator>
#include <algorithm>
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

void TSortTreeView::SortLevel(QTreeWidgetItem* parent, const TCompareFunc& compare,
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
        return;
    }
    parent->takeChildren();
    parent->addChildren(QList<QTreeWidgetItem*>(sorted.begin(), sorted.end()));
}

void TSortTreeView::SortBelow(QTreeWidgetItem* parent, const TCompareFunc& compare,
                              std::intptr_t data) {
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* node = parent->child(i);
        if (node->childCount() > 0) {
            SortLevel(node, compare, data);
            SortBelow(node, compare, data);
        }
    }
}

bool TSortTreeView::CustomSort(const TCompareFunc& compare, std::intptr_t data) {
    if (!WindowExists()) {
        return false;
    }
    // Moving items out and back would lose what the view knows of them: keep it by hand.
    std::vector<QTreeWidgetItem*> expanded;
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        if ((*it)->isExpanded()) {
            expanded.push_back(*it);
        }
    }
    QTreeWidgetItem* current = currentItem();
    const QList<QTreeWidgetItem*> selected = selectedItems();
    const QSignalBlocker blockTree(this);
    const QSignalBlocker blockSelection(selectionModel());

    SortLevel(invisibleRootItem(), compare ? compare : TCompareFunc(CompareTexts), data);
    TCompareFunc deeper = compare ? compare : OnCompare;
    SortBelow(invisibleRootItem(), deeper ? deeper : TCompareFunc(CompareTexts), data);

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
    return true;
}

} // namespace veltora
