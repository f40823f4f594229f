#pragma once

#include "controls/SortTreeView.h"
#include "tunerdata/TunerTypes.h"

#include <QByteArray>
#include <QCollatorSortKey>
#include <QPersistentModelIndex>
#include <QString>
#include <QTreeWidgetItem>
#include <functional>
#include <memory>
#include <optional>

class QMimeData;

namespace veltora {

// Images of the organiser's nodes.
enum tNodeImage : int { kImageClosedFolder = 0, kImageOpenFolder = 1, kImageStation = 2 };

// A node of the organiser's tree with the one data object it carries; a moved node keeps it.
// Its picture is one of the three the nodes share, by its image.
class tOrganizerNode : public QTreeWidgetItem {
public:
    // The item type of the organiser's nodes.
    static constexpr int kType = QTreeWidgetItem::UserType + 1;

    tOrganizerNode(std::unique_ptr<tFolder> data, const QString& text);

    tFolder& Data() const { return *data_; }
    // The station data, or null for a folder.
    tStation* Station() const;
    bool IsStation() const { return Station() != nullptr; }
    int Image() const { return image_; }
    void SetImage(int image);

    // Where the node goes in the tree's order: stations before folders, then the text
    // case-folded as the user's collation orders it. Made at the first sort that needs it and
    // kept until the text changes.
    struct tSortKey {
        bool station;
        bool empty; // an empty text
        QCollatorSortKey name;
    };
    const tSortKey& SortKey() const;

    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant& value) override;

private:
    std::unique_ptr<tFolder> data_;
    int image_ = kImageClosedFolder;
    mutable std::optional<tSortKey> sortKey_;
};

// The picture of a node image, made once and shared by every node.
const QIcon& NodeIcon(int image);

// The item as an organiser node; null for any other item.
const tOrganizerNode* AsNode(const QTreeWidgetItem* item);
tOrganizerNode* AsNode(QTreeWidgetItem* item);
// The node's data; null for an item that is no organiser node.
const tFolder* NodeData(const QTreeWidgetItem* item);
bool IsStationNode(const QTreeWidgetItem* item);

// The sort order of the tree: stations before folders, then the texts, case ignored.
int CompareNodes(const QTreeWidgetItem* a, const QTreeWidgetItem* b);
// The same order between two nodes given by their kinds and case-folded texts.
int CompareFoldedNames(bool stationA, const QString& foldedA, bool stationB,
                       const QString& foldedB);
// The same order between two nodes' keys. It is localeAwareCompare's order of the case-folded
// texts, which compares an empty text by its length alone, before every other.
inline int CompareSortKeys(const tOrganizerNode::tSortKey& a, const tOrganizerNode::tSortKey& b) {
    if (a.station != b.station) {
        return a.station ? -1 : 1;
    }
    if (a.empty || b.empty) {
        return static_cast<int>(b.empty) - static_cast<int>(a.empty);
    }
    return a.name.compare(b.name);
}
// b is a or lies anywhere below a.
bool IsSelfOrAncestor(const QTreeWidgetItem* a, const QTreeWidgetItem* b);
// One of the node's siblings (the node itself too with withSelf) has the name, case ignored;
// false for no node.
bool SiblingHasName(const QTreeWidgetItem* node, const QString& name, bool withSelf);

// Why the source node may not be moved below the target; empty when it may. The root is
// known by its identity, whatever its text.
QString TreeDropRefusal(const QTreeWidgetItem* source, const QTreeWidgetItem* target,
                        const QTreeWidgetItem* root);

// What dropping the tree's selected node onto a preset button stores: the station with the
// node's text as its name, cut to what a preset holds. Nothing while scanning, for a drag from
// elsewhere, for a folder, or when a used preset holds the frequency text on the same band.
std::optional<tFavorite> PresetFromNode(bool scanning, bool fromTree, const QTreeWidgetItem* node,
                                        const tFavorites& table);

// The organiser's tree. Its drags carry a mark of this tree, by which the drop targets tell a
// drag of its own nodes; every decision is the dialog's, through the callbacks.
class tOrganizerTree : public TSortTreeView {
    Q_OBJECT
public:
    explicit tOrganizerTree(QWidget* parent = nullptr);

    // The data a drag of the selected node carries.
    QMimeData* NodeMimeData() const;
    // The data comes from a drag of this tree.
    bool Carries(const QMimeData& data) const;

    // A press of the left button, after it selected.
    std::function<void()> OnClick;
    std::function<void()> OnKeyDown;
    std::function<void()> OnKeyUp;
    std::function<void(QTreeWidgetItem* node)> OnEditing;
    // The in-place edit ended with a text; the handler decides what the node's text becomes.
    std::function<void(QTreeWidgetItem* node, const QString& text)> OnEdited;
    // Every in-place edit ended, with a text or cancelled.
    std::function<void()> OnEditEnded;
    // A drop of this tree's drag on the node under the mouse (null: none there).
    std::function<void(QTreeWidgetItem* target)> OnDragDrop;
    std::function<void(const QPoint& globalPos)> OnContextMenu;
    // The longest text the in-place edit takes, in UTF-16 units cut between whole characters;
    // 0 for no limit.
    int EditLimit = 0;

protected:
    QStringList mimeTypes() const override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    QByteArray mark_;
    QPersistentModelIndex edited_; // the node under the in-place edit
};

} // namespace veltora
