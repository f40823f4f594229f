/*
 * Holds the organiser's tree of folders and stations and the view that shows it. tOrganizerNode is
 * a tree item that owns a tFolder (a station is a tFolder whose Kind says so), picks its icon from
 * one of three shared pictures, and caches a sort key that is dropped whenever its text changes.
 * The free helpers compare nodes, walk ancestry, look for a sibling's name, say why a drop is
 * refused, and turn a station node into a preset. tOrganizerTree drags only its own nodes, tagged
 * with a mark unique to the tree, and never moves or renames anything itself. Drops, clicks, keys,
 * the context menu and in-place edits go to the On… callbacks its owner sets.
 */
#include "dialogs/OrganizerTree.h"

#include "controls/PresetButtons.h"
#include "controls/WholeCharacterEdit.h"
#include "platform/TextCoding.h"
#include "tunerdata/PresetsFile.h"

#include <QApplication>
#include <QCollator>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaProperty>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <array>

namespace veltora {

namespace {

// The payload is the tree's own mark, so a drag from another tree instance or another program is
// refused.
const QString kNodeMimeType = QStringLiteral("application/x-veltora-organizer-node");

// Case-insensitive; two names differing only in case count as the same.
bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The in-place edit of a node's text, held to the tree's limit.
class NodeTextDelegate : public QStyledItemDelegate {
public:
    explicit NodeTextDelegate(tOrganizerTree* tree)
        : QStyledItemDelegate(tree)
        , tree_(tree) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // An EditLimit of 0 or less means no limit. Only a line-edit editor is limited.
        if (auto* line = qobject_cast<QLineEdit*>(editor); line && tree_->EditLimit > 0) {
            LimitToWholeCharacters(line, tree_->EditLimit);
        }
        return editor;
    }

private:
    // The delegate is the tree's child, so it never outlives the tree.
    tOrganizerTree* tree_;
};

} // namespace

const QIcon& NodeIcon(int image) {
    // Asking the style for a picture costs a look-up in the icon theme, files checked on the way:
    // once for each picture, not for each node.
    static const std::array<QIcon, 3> icons = [] {
        QStyle* style = QApplication::style();
        std::array<QIcon, 3> made{style->standardIcon(QStyle::SP_DirClosedIcon),
                                  style->standardIcon(QStyle::SP_DirOpenIcon),
                                  style->standardIcon(QStyle::SP_MediaVolume)};
        // A picture is read at its first use, and one whose file is smaller than the size it
        // was given (the style's loudspeaker) is drawn stretched until then: read each now,
        // so that the first node shows it as every other.
        const int size = style->pixelMetric(QStyle::PM_SmallIconSize);
        for (const QIcon& icon : made) {
            icon.pixmap(size);
        }
        return made;
    }();
    // Any value other than the open folder or the station falls back to the closed folder.
    const bool known = image == kImageOpenFolder || image == kImageStation;
    return icons[static_cast<std::size_t>(known ? image : kImageClosedFolder)];
}

// The node owns its data. Its type is kType so AsNode can recognise it, and its icon follows the
// data's kind. Each node can be renamed, dragged and dropped onto.
tOrganizerNode::tOrganizerNode(std::unique_ptr<tFolder> data, const QString& text)
    : QTreeWidgetItem(kType)
    , data_(std::move(data))
    , image_(IsStation() ? kImageStation : kImageClosedFolder) {
    setText(0, text);
    setFlags(flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
}

// Null for a folder; the downcast happens only when Kind says station.
tStation* tOrganizerNode::Station() const {
    return data_->Kind == tFolder::kKindStation ? static_cast<tStation*>(data_.get()) : nullptr;
}

// emitDataChanged makes the view repaint the icon; it is called only on a real change.
void tOrganizerNode::SetImage(int image) {
    if (image != image_) {
        image_ = image;
        emitDataChanged();
    }
}

// Built once and cached until setData clears it. A key orders by the station flag, then emptiness
// of the name, then the collation key of the case-folded text.
const tOrganizerNode::tSortKey& tOrganizerNode::SortKey() const {
    if (!sortKey_) {
        const QString folded = FoldCase(text(0));
        // The collation behind QString::localeAwareCompare.
        sortKey_ = tSortKey{IsStation(), folded.isEmpty(), QCollator::defaultSortKey(folded)};
    }
    return *sortKey_;
}

// The icon comes from image_ instead of the item's data, so every node shares the three pictures.
QVariant tOrganizerNode::data(int column, int role) const {
    if (column == 0 && role == Qt::DecorationRole) {
        return NodeIcon(image_);
    }
    return QTreeWidgetItem::data(column, role);
}

// Cleared before the base call, so a key asked for while the view is told of the change is built
// from the new text.
void tOrganizerNode::setData(int column, int role, const QVariant& value) {
    if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole)) {
        sortKey_.reset();
    }
    QTreeWidgetItem::setData(column, role, value);
}

// Null for a null item or an item of any other type.
const tOrganizerNode* AsNode(const QTreeWidgetItem* item) {
    return item && item->type() == tOrganizerNode::kType ? static_cast<const tOrganizerNode*>(item)
                                                         : nullptr;
}

tOrganizerNode* AsNode(QTreeWidgetItem* item) {
    return item && item->type() == tOrganizerNode::kType ? static_cast<tOrganizerNode*>(item)
                                                         : nullptr;
}

const tFolder* NodeData(const QTreeWidgetItem* item) {
    const tOrganizerNode* node = AsNode(item);
    return node ? &node->Data() : nullptr;
}

bool IsStationNode(const QTreeWidgetItem* item) {
    const tFolder* data = NodeData(item);
    return data && data->Kind == tFolder::kKindStation;
}

// Uses the cached keys when both are organiser nodes, and folds the names on the spot otherwise.
int CompareNodes(const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
    const tOrganizerNode* nodeA = AsNode(a);
    const tOrganizerNode* nodeB = AsNode(b);
    if (nodeA != nullptr && nodeB != nullptr) {
        return CompareSortKeys(nodeA->SortKey(), nodeB->SortKey());
    }
    return CompareFoldedNames(IsStationNode(a), a->text(0).toCaseFolded(), IsStationNode(b),
                              b->text(0).toCaseFolded());
}

// Stations sort before folders, whatever their names: station "b" comes before folder "a". Equal
// kinds fall back to locale collation.
int CompareFoldedNames(bool stationA, const QString& foldedA, bool stationB,
                       const QString& foldedB) {
    if (stationA != stationB) {
        return stationA ? -1 : 1;
    }
    return foldedA.localeAwareCompare(foldedB);
}

// Walks up from b, so it is also true when a and b are the same node.
bool IsSelfOrAncestor(const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
    for (const QTreeWidgetItem* node = b; node != nullptr; node = node->parent()) {
        if (node == a) {
            return true;
        }
    }
    return false;
}

// The siblings are the parent's children, the tree's top-level items, or only the node itself when
// it is in no tree. withSelf false leaves the node out, so a rename to its own name is not a
// clash.
bool SiblingHasName(const QTreeWidgetItem* node, const QString& name, bool withSelf) {
    if (node == nullptr) {
        return false;
    }
    const QTreeWidgetItem* parent = node->parent();
    const int count = parent ? parent->childCount()
                             : (node->treeWidget() ? node->treeWidget()->topLevelItemCount() : 1);
    for (int i = 0; i < count; ++i) {
        const QTreeWidgetItem* sibling = parent               ? parent->child(i)
                                         : node->treeWidget() ? node->treeWidget()->topLevelItem(i)
                                                              : node;
        if ((withSelf || sibling != node) && SameName(sibling->text(0), name)) {
            return true;
        }
    }
    return false;
}

// An empty result means the drop is allowed. The checks run in order, so dropping on the source's
// own parent reports "same" before anything else.
QString TreeDropRefusal(const QTreeWidgetItem* source, const QTreeWidgetItem* target,
                        const QTreeWidgetItem* root) {
    if (target == source || target == source->parent()) {
        return QStringLiteral("Destination node is the same as the source node");
    }
    if (source == root) {
        return QStringLiteral("Cant drag/drop the root");
    }
    if (IsSelfOrAncestor(source, target)) {
        return QStringLiteral("Cant drop parent onto child");
    }
    // Looks through the target's children by way of its first child's siblings, counting that
    // child too.
    if (target->childCount() > 0 && SiblingHasName(target->child(0), source->text(0), true)) {
        return QStringLiteral("A node with this name already exists");
    }
    if (IsStationNode(target)) {
        return QStringLiteral("You cant drop this type of node here!");
    }
    return {};
}

// Gives nothing during a scan, for a node not from the tree or not a station, for a frequency the
// presets file cannot hold, or for a station already in the table.
std::optional<tFavorite> PresetFromNode(bool scanning, bool fromTree, const QTreeWidgetItem* node,
                                        const tFavorites& table) {
    if (scanning || !fromTree || !IsStationNode(node)) {
        return std::nullopt;
    }
    const auto& station = static_cast<const tStation&>(*NodeData(node));
    // A station the presets file could not hold (000.000 in a hand-made archive) is no preset.
    if (!PresetFrequencyWritable(station.Frequency) ||
        TPresetButtons::StationStored(table, station.Frequency, station.Band)) {
        return std::nullopt;
    }
    tFavorite preset;
    preset.Name = TPresetButtons::PresetNameOf(node->text(0));
    preset.Frequency = station.Frequency;
    preset.Band = station.Band;
    preset.Active = true;
    preset.Used = true;
    return preset;
}

// mark_ is this tree's address in hex, so a drag carries the identity of the tree it left.
tOrganizerTree::tOrganizerTree(QWidget* parent)
    : TSortTreeView(parent)
    , mark_(QByteArray::number(reinterpret_cast<quintptr>(this), 16)) {
    setHeaderHidden(true);
    setColumnCount(1);
    setIndentation(19);
    // Every row is one line beside a picture of one size: a row is placed without adding up the
    // heights of the rows above it.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(true);
    // Only the edit key or a click on an already selected node opens the editor.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setItemDelegate(new NodeTextDelegate(this));
}

// The caller owns the result; startDrag hands it to the QDrag.
QMimeData* tOrganizerTree::NodeMimeData() const {
    auto* data = new QMimeData;
    data->setData(kNodeMimeType, mark_);
    return data;
}

bool tOrganizerTree::Carries(const QMimeData& data) const {
    return data.hasFormat(kNodeMimeType) && data.data(kNodeMimeType) == mark_;
}

// The drops the tree marks while dragging: its own nodes.
QStringList tOrganizerTree::mimeTypes() const {
    return {kNodeMimeType};
}

// The drag's own end is ignored: a move is made by the drop's handler alone, never by the view
// removing the dragged rows.
void tOrganizerTree::startDrag(Qt::DropActions) {
    if (currentItem() == nullptr) {
        return;
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(NodeMimeData());
    // exec blocks until the drop ends the drag, offering move or copy with move preferred.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

// Only drags carrying this tree's mark are accepted; others show as refused.
void tOrganizerTree::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData() && Carries(*event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void tOrganizerTree::dragMoveEvent(QDragMoveEvent* event) {
    TSortTreeView::dragMoveEvent(event); // scrolls near the edges and marks the node
    if (event->mimeData() && Carries(*event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void tOrganizerTree::dropEvent(QDropEvent* event) {
    if (!event->mimeData() || !Carries(*event->mimeData())) {
        event->ignore();
        return;
    }
    // The drop is reported as a copy so the view removes nothing; OnDragDrop makes the actual
    // move.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The drag is over, whatever the handler shows next.
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
    if (OnDragDrop) {
        // itemAt gives null over empty space, and that null is passed to OnDragDrop as it is.
        OnDragDrop(itemAt(event->position().toPoint()));
    }
}

void tOrganizerTree::mousePressEvent(QMouseEvent* event) {
    // The right button leaves the selection alone: the menu acts on the node selected.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    TSortTreeView::mousePressEvent(event);
    // The press selects: a drag started from it ends without a release in the tree, and the
    // panel must show the node the drag carries before anything writes into it.
    if (event->button() == Qt::LeftButton && OnClick) {
        // Runs after the base press, so the current item is already the pressed node.
        OnClick();
    }
}

void tOrganizerTree::contextMenuEvent(QContextMenuEvent* event) {
    if (OnContextMenu) {
        // Passes the global position for placing a menu. The event is accepted whether or not a
        // handler is set.
        OnContextMenu(event->globalPos());
    }
    event->accept();
}

void tOrganizerTree::keyPressEvent(QKeyEvent* event) {
    // The base handler runs first, so OnKeyDown sees the current item after arrow keys have moved
    // it.
    TSortTreeView::keyPressEvent(event);
    if (OnKeyDown) {
        OnKeyDown();
    }
}

void tOrganizerTree::keyReleaseEvent(QKeyEvent* event) {
    TSortTreeView::keyReleaseEvent(event);
    if (OnKeyUp) {
        OnKeyUp();
    }
}

bool tOrganizerTree::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    const bool editing = TSortTreeView::edit(index, trigger, event);
    // Recorded only when an editor really opened through a trigger, so OnEditing is not told of
    // edits that never began.
    if (editing && trigger != QAbstractItemView::NoEditTriggers && state() == EditingState) {
        // A persistent index follows the node if rows move or sort while the editor is open.
        edited_ = index;
        if (OnEditing) {
            OnEditing(itemFromIndex(index));
        }
    }
    return editing;
}

// Replaces the delegate's write to the model. The editor's text goes to OnEdited, which decides
// what happens, or straight to the node when no handler is set.
void tOrganizerTree::commitData(QWidget* editor) {
    QTreeWidgetItem* node = itemFromIndex(edited_);
    if (node == nullptr) {
        return;
    }
    const QMetaProperty user = editor->metaObject()->userProperty();
    // Reads the editor's user property, the text of a QLineEdit. If there is none, the node's
    // current text is kept.
    const QString text = user.isValid() ? user.read(editor).toString() : node->text(0);
    if (OnEdited) {
        OnEdited(node, text);
    } else {
        node->setText(0, text);
    }
}

void tOrganizerTree::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    TSortTreeView::closeEditor(editor, hint);
    // Cleared after the base closes the editor, so a later commit without an open editor finds no
    // node.
    edited_ = QPersistentModelIndex();
    if (OnEditEnded) {
        OnEditEnded();
    }
}

} // namespace veltora
