/*
 * Tests TSortTreeView's sorting on small trees built from a text shape and read back in the same
 * text form, so each expectation compares two strings. Build turns a bracketed string into
 * QTreeWidgetItems and Shape turns any subtree back into that syntax. Where a sort is expected to
 * work, a test first calls MakeWindow, because the tests show that before the window exists the
 * sort calls return false and change nothing. The tests cover plain text order, the OnCompare
 * handler, a caller's compare function and its data value, and SetSortType. They also check that
 * expansion, selection, the current item and the scroll position survive a sort without any
 * signals.
 */
#include "controls/SortTreeView.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace veltora::test {
namespace {

// Builds nodes from "a(b c(d)) e": a space separates siblings, brackets hold children.
void Build(TSortTreeView& tree, const QString& shape) {
    // parent is where the next name is attached; it starts at the invisible root, so names outside
    // any bracket become top-level items.
    QTreeWidgetItem* parent = tree.invisibleRootItem();
    QTreeWidgetItem* last = nullptr;
    QString name;
    // flush turns the collected characters into an item under the current parent and keeps it in
    // last, so that a following "(" knows whose children come next; two separators in a row leave
    // name empty and make no item.
    const auto flush = [&] {
        if (!name.isEmpty()) {
            last = new QTreeWidgetItem(parent, QStringList{name});
            name.clear();
        }
    };
    for (QChar c : shape) {
        if (c == QChar('(')) {
            flush();
            parent = last;
        } else if (c == QChar(')')) {
            flush();
            // ")" closes a level: the item whose children just ended becomes last, and parent
            // moves up one level, using the invisible root when parent() is null at the top.
            // Tracing "a(b c(d)) e": a goes under the root, "(" makes a the parent, b and c go
            // under a, "(" makes c the parent, d goes under c, the first ")" moves parent back to
            // a, the second moves it to the root, and e goes under the root.
            last = parent;
            parent = parent->parent() ? parent->parent() : tree.invisibleRootItem();
        } else if (c == QChar(' ')) {
            flush();
        } else {
            name += c;
        }
    }
    // A name at the very end of the shape, such as "e" above, has no separator after it and is
    // added here.
    flush();
}

// Recurses depth first and brackets only items that have children, so Shape(Build(s)) gives s back
// for well-formed input; the unsorted checks below rely on that round trip.
QString Shape(QTreeWidgetItem* parent) {
    QStringList parts;
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* child = parent->child(i);
        parts << child->text(0) + (child->childCount() > 0 ? "(" + Shape(child) + ")" : QString());
    }
    return parts.join(' ');
}

QString Shape(TSortTreeView& tree) {
    return Shape(tree.invisibleRootItem());
}

// The tree sorts only once its window exists.
void MakeWindow(TSortTreeView& tree) {
    (void)tree.winId();
}

// Every level is out of ascending text order but already in descending order, so a text sort
// changes every level while the Reverse comparison leaves every level as it is.
const QString kTree = "rock(zeta(x2 x1) alpha(m3(q p) m1)) jazz(swing bebop) blues(b a)";

// Compares with the arguments swapped, so larger text sorts first; the data argument is ignored.
int Reverse(QTreeWidgetItem* a, QTreeWidgetItem* b, std::intptr_t) {
    return QString::compare(b->text(0), a->text(0));
}

TEST(SortTreeView, WithoutCompareFunctionsEveryLevelIsOrderedByText) {
    TSortTreeView tree;
    MakeWindow(tree);
    Build(tree, kTree);
    // A null compare function falls back to text order at every level, as the expected shape
    // shows.
    EXPECT_TRUE(tree.CustomSort(nullptr, 0));
    EXPECT_EQ(Shape(tree), "blues(a b) jazz(bebop swing) rock(alpha(m1 m3(p q)) zeta(x1 x2))");
}

TEST(SortTreeView, OnCompareOrdersTheLevelsBelowTheTop) {
    TSortTreeView tree;
    MakeWindow(tree);
    tree.OnCompare = Reverse;
    Build(tree, kTree);
    // Only the levels below the top follow OnCompare; the top level comes out in ascending text
    // order, and the lower levels keep their already-descending order under Reverse.
    EXPECT_TRUE(tree.AlphaSort());
    EXPECT_EQ(Shape(tree), "blues(b a) jazz(swing bebop) rock(zeta(x2 x1) alpha(m3(q p) m1))");
}

TEST(SortTreeView, CompareFunctionOrdersEveryLevelWithItsData) {
    // The organiser's order: stations before folders, then by name ignoring case.
    TSortTreeView tree;
    MakeWindow(tree);
    tree.OnCompare = Reverse; // not used when a compare function is given
    Build(tree, "Pop(radio2 Dance(b A) Radio1) classic(Opera Choir(z)) Jazz");
    const auto isFolder = [](QTreeWidgetItem* n) { return n->childCount() > 0; };
    std::intptr_t seen = 0;
    // Items with children count as folders and sort after leaves; within each group, names compare
    // without case. At the top, Jazz (a leaf) comes first and "classic" precedes "Pop"; inside
    // Pop, "Radio1" precedes "radio2" and the folder Dance comes last.
    const auto compare = [&](QTreeWidgetItem* a, QTreeWidgetItem* b, std::intptr_t data) {
        seen = data;
        if (isFolder(a) != isFolder(b)) {
            return isFolder(a) ? 1 : -1;
        }
        return QString::compare(a->text(0), b->text(0), Qt::CaseInsensitive);
    };
    EXPECT_TRUE(tree.CustomSort(compare, 42));
    // The data value given to CustomSort reaches the compare function unchanged.
    EXPECT_EQ(seen, 42);
    EXPECT_EQ(Shape(tree), "Jazz classic(Opera Choir(z)) Pop(Radio1 radio2 Dance(A b))");
}

TEST(SortTreeView, SortTypeSortsOnlyWhenItCan) {
    TSortTreeView tree;
    MakeWindow(tree);
    Build(tree, "b(y x) a");
    // Without OnCompare, setting stData changes only the stored type, while stText sorts at once.
    tree.SetSortType(stData); // no OnCompare: stored only
    EXPECT_EQ(tree.SortType(), stData);
    EXPECT_EQ(Shape(tree), "b(y x) a");
    tree.SetSortType(stText);
    EXPECT_EQ(Shape(tree), "a b(x y)");

    TSortTreeView withHandler;
    MakeWindow(withHandler);
    withHandler.OnCompare = Reverse;
    Build(withHandler, "b(x y) a");
    // With a handler, stData sorts right away: the top level by text and the children by Reverse.
    withHandler.SetSortType(stData);
    EXPECT_EQ(Shape(withHandler), "a b(y x)");
}

TEST(SortTreeView, BeforeItsWindowExistsNothingIsSorted) {
    TSortTreeView tree; // on its own and not shown: no window yet
    tree.OnCompare = Reverse;
    Build(tree, kTree);
    // Without a window, both sort calls report failure and SetSortType still records the type, so
    // the tree keeps its built shape.
    EXPECT_FALSE(tree.CustomSort(Reverse, 0));
    EXPECT_FALSE(tree.AlphaSort());
    tree.SetSortType(stText);
    EXPECT_EQ(tree.SortType(), stText);
    EXPECT_EQ(Shape(tree), kTree);

    MakeWindow(tree);
    EXPECT_TRUE(tree.AlphaSort());
    EXPECT_EQ(Shape(tree), "blues(b a) jazz(swing bebop) rock(zeta(x2 x1) alpha(m3(q p) m1))");
}

TEST(SortTreeView, ATreeInADialogSortsBeforeTheDialogIsShown) {
    // The organiser sorts its tree while it is being built.
    QWidget dialog;
    // The tree is a child of a dialog that has not been shown, and AlphaSort still succeeds and
    // sorts.
    auto* tree = new TSortTreeView(&dialog);
    Build(*tree, "b(y x) a");
    EXPECT_TRUE(tree->AlphaSort());
    EXPECT_EQ(Shape(*tree), "a b(x y)");
    dialog.show();
    EXPECT_TRUE(tree->isVisible());
    // Sorting before the dialog was shown has not turned the tree into a native window of its own.
    EXPECT_FALSE(tree->testAttribute(Qt::WA_NativeWindow)); // drawn by its window, as before
}

TEST(SortTreeView, SortKeepsExpansionSelectionAndCurrentNodeQuietly) {
    TSortTreeView tree;
    tree.setSelectionMode(QAbstractItemView::ExtendedSelection);
    Build(tree, kTree);
    // show() creates the window here, so MakeWindow is not needed.
    tree.show();
    const auto find = [&](const QString& text) {
        return tree.findItems(text, Qt::MatchExactly | Qt::MatchRecursive).value(0);
    };
    find("rock")->setExpanded(true);
    find("alpha")->setExpanded(true);
    find("m3")->setExpanded(true);
    tree.setCurrentItem(find("p"));
    find("swing")->setSelected(true);
    // The spies are created after the setup, so they count only the signals raised by the sort.
    QSignalSpy current(&tree, &QTreeWidget::currentItemChanged);
    QSignalSpy selection(&tree, &QTreeWidget::itemSelectionChanged);

    tree.AlphaSort();

    EXPECT_EQ(Shape(tree), "blues(a b) jazz(bebop swing) rock(alpha(m1 m3(p q)) zeta(x1 x2))");
    for (const char* open : {"rock", "alpha", "m3"}) {
        EXPECT_TRUE(find(open)->isExpanded()) << open;
    }
    for (const char* closed : {"jazz", "blues", "zeta"}) {
        EXPECT_FALSE(find(closed)->isExpanded()) << closed;
    }
    EXPECT_EQ(tree.currentItem(), find("p"));
    QStringList selected;
    for (QTreeWidgetItem* item : tree.selectedItems()) {
        selected << item->text(0);
    }
    // selectedItems gives no fixed order, so the names are sorted before they are compared.
    selected.sort();
    EXPECT_EQ(selected, (QStringList{"p", "swing"}));
    EXPECT_EQ(current.count(), 0);
    EXPECT_EQ(selection.count(), 0);
}

// A sort that reorders many rows leaves the view where it was scrolled.
TEST(SortTreeView, SortKeepsTheScrolledPlace) {
    // The 300 top-level items are created from n300 down to n001, padded to three digits so text
    // order matches number order. Each item gets children z then a, so the sort reverses both
    // levels: n300 moves from index 0 to 299, and the current item, n150 at index 150, moves to
    // index 149. The scroll bar value of 120 must stay the same.
    TSortTreeView tree;
    tree.resize(200, 150);
    for (int i = 300; i >= 1; --i) {
        auto* node =
            new QTreeWidgetItem(&tree, QStringList{QString("n%1").arg(i, 3, 10, QChar('0'))});
        new QTreeWidgetItem(node, QStringList{"z"});
        new QTreeWidgetItem(node, QStringList{"a"});
    }
    tree.show();
    tree.topLevelItem(0)->setExpanded(true); // n300
    tree.setCurrentItem(tree.topLevelItem(150));
    tree.verticalScrollBar()->setValue(120);

    ASSERT_TRUE(tree.AlphaSort());

    EXPECT_EQ(tree.topLevelItem(0)->text(0), "n001");
    EXPECT_EQ(Shape(tree.topLevelItem(299)), "a z");
    EXPECT_TRUE(tree.topLevelItem(299)->isExpanded());
    EXPECT_EQ(tree.currentItem()->text(0), "n150");
    EXPECT_EQ(tree.verticalScrollBar()->value(), 120);
}

} // namespace
} // namespace veltora::test
