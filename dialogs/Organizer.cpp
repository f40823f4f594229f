// The station organiser's form, its tree of folders and stations, and the archive.
#include "dialogs/Organizer.h"

#include "controls/DialogButtons.h"
#include "controls/Glyphs.h"
#include "controls/Help.h"
#include "controls/MessageBox.h"
#include "controls/PresetButtons.h"
#include "dialogs/DialogHost.h"
#include "platform/TextCoding.h"
#include "radiocard/RadioCard.h"
#include "tunerdata/TextFile.h"

#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidgetItemIterator>
#include <climits>
#include <numeric>
#include <unordered_map>

namespace veltora {

namespace {

// The form's client area at its design size: the form less its caption and borders.
constexpr int kClientWidth = 520;
constexpr int kClientHeight = 361;
constexpr int kFrameHeight = tdOrganizer::kDesignHeight - kClientHeight;

// Form heights and the bottom buttons' tops with a folder and with a station selected.
constexpr int kFolderFormHeight = 308;
constexpr int kFolderButtonsTop = 252;
constexpr int kStationFormHeight = 386;
constexpr int kStationButtonsTop = 330;

const QString kRootText = QStringLiteral("Root");

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    return button;
}

int RoundScaled(int v, int size, int design) {
    return static_cast<int>(RoundHalfEven(static_cast<double>(v) * size / design));
}

} // namespace

tdOrganizer::tdOrganizer(tDialogHost& host, tFavorites& favorites,
                         const tOrganizerSettings& settings, QWidget* parent)
    : QDialog(parent)
    , host_(host)
    , favorites_(favorites)
    , settings_(settings) {
    setObjectName(QStringLiteral("dOrganizer"));
    setWindowTitle(QStringLiteral("Channels organizer"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    BuildForm();
    BuildTunerPanel();
    // No default button: Enter in the tree is the tree's, which ends a rename with it.
    UseDefaultButton(*this, nullptr);
    ConnectForm();

    // Opening: the panel's state, the tree from the archive, then the panel and the presets.
    Threshold = settings_.CheckIfTunedST;
    WidthAtCreate = kDesignWidth;
    HeightAtCreate = kDesignHeight;
    NotEditing = true;
    TuneStep = settings_.TuneStep;
    Band = bFM;
    Scanning = false;
    SetBand(bFM);
    LoadArchive();
    RadioTree->setCurrentItem(Root);
    SetUpPanel();
    RadioTree->setCurrentItem(Root);
    SelectionChanged();
}

tdOrganizer::~tdOrganizer() = default;

int tdOrganizer::ScaleX(int v) const {
    return RoundScaled(v, WidthAtCreate, kDesignWidth);
}

int tdOrganizer::ScaleY(int v) const {
    return RoundScaled(v, HeightAtCreate, kDesignHeight);
}

void tdOrganizer::BuildForm() {
    setFixedSize(kClientWidth, kClientHeight);

    RadioTree = new tOrganizerTree(this);
    RadioTree->setObjectName(QStringLiteral("RadioTree"));
    RadioTree->EditLimit = kArchiveNameMax;
    RadioTree->setGeometry(4, 4, 230, 240);

    OrgMenu = new QMenu(this);
    OrgMenu->setObjectName(QStringLiteral("OrgMenu"));
    iRename = OrgMenu->addAction(QStringLiteral("Rename"));
    iRename->setObjectName(QStringLiteral("iRename"));
    iDelete = OrgMenu->addAction(QStringLiteral("Delete"));
    iDelete->setObjectName(QStringLiteral("iDelete"));
    iAdd = OrgMenu->addMenu(QStringLiteral("Add"));
    iAdd->setObjectName(QStringLiteral("iAdd"));
    AddFolder = iAdd->addAction(QStringLiteral("Folder"));
    AddFolder->setObjectName(QStringLiteral("AddFolder"));
    AddStation = iAdd->addAction(QStringLiteral("Station"));
    AddStation->setObjectName(QStringLiteral("AddStation"));

    GroupBox1 = new QGroupBox(QStringLiteral("Presets"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(240, 0, 276, 244);
    Presets = new TPresetButtons(favorites_, host_.CurrentPreset(), GlyphIcon, GroupBox1);
    Presets->setObjectName(QStringLiteral("Presets"));
    Presets->move(13, 20);

    StationData = new QGroupBox(QStringLiteral("Tuner"), this);
    StationData->setObjectName(QStringLiteral("StationData"));
    StationData->setGeometry(4, 246, 512, 80);

    btHelp = MakeButton(this, "btHelp", QStringLiteral("Help"), {4, 330, 75, 25});
    btCancel = MakeButton(this, "btCancel", QStringLiteral("Cancel"), {361, 330, 75, 25});
    btOk = MakeButton(this, "btOk", QStringLiteral("OK"), {441, 330, 75, 25});
}

void tdOrganizer::ConnectForm() {
    RadioTree->OnClick = [this] { SelectionChanged(); };
    RadioTree->OnKeyDown = [this] { SelectionChanged(); };
    RadioTree->OnKeyUp = [this] { SelectionChanged(); };
    RadioTree->OnEditing = [this](QTreeWidgetItem* node) { RadioTreeEditing(node); };
    RadioTree->OnEdited = [this](QTreeWidgetItem* node, const QString& text) {
        RadioTreeEdited(node, text);
    };
    // An edit left with Escape ends too: the next edit takes its own old name.
    RadioTree->OnEditEnded = [this] { NotEditing = true; };
    RadioTree->OnDragDrop = [this](QTreeWidgetItem* target) { RadioTreeDragDrop(target); };
    RadioTree->OnContextMenu = [this](const QPoint& where) { OrgMenu->popup(where); };
    connect(RadioTree, &QTreeWidget::itemExpanded, this, &tdOrganizer::RadioTreeExpanded);
    connect(RadioTree, &QTreeWidget::itemCollapsed, this, &tdOrganizer::RadioTreeCollapsed);

    connect(AddFolder, &QAction::triggered, this, &tdOrganizer::AddFolderClick);
    connect(AddStation, &QAction::triggered, this, &tdOrganizer::AddStationClick);
    connect(iDelete, &QAction::triggered, this, &tdOrganizer::iDeleteClick);
    connect(iRename, &QAction::triggered, this, &tdOrganizer::iRenameClick);

    connect(btHelp, &QPushButton::clicked, this,
            [this] { ShowHelpTopic(this, QStringLiteral("The_organizer")); });
    connect(btCancel, &QPushButton::clicked, this, &tdOrganizer::btCancelClick);
    connect(btOk, &QPushButton::clicked, this, &tdOrganizer::btSaveExitClick);

    Presets->CanDrop = [this](int, const QMimeData& data) {
        return PresetFromNode(Scanning, RadioTree->Carries(data), RadioTree->currentItem(),
                              favorites_);
    };
    Presets->OnClick = [this](int) { btRadio(); };
    Presets->Busy = [this] { return Scanning; };
}

QString tdOrganizer::ArchiveFileName() const {
    return QDir(settings_.ArchiveFolder).filePath(kArchiveFileName);
}

tOrganizerNode* tdOrganizer::AppendNode(QTreeWidgetItem* parent, std::unique_ptr<tFolder> data,
                                        const QString& text) {
    auto* node = new tOrganizerNode(std::move(data), text);
    parent->addChild(node);
    return node;
}

void tdOrganizer::LoadArchive() {
    Root = new tOrganizerNode(std::make_unique<tFolder>(0, 0), kRootText);

    const tArchive archive = ReadOrganizerArchive(ArchiveFileName());
    if (archive.State == ArchiveState::Unreadable) {
        Refuse(kReadErrorMessage, true);
    }
    // Every row's parent is a folder placed before it, and the ids are unique: each node's
    // children are its rows' nodes in the file's order, node 0 being the root.
    const std::size_t count = archive.Rows.size();
    std::vector<tOrganizerNode*> nodes{Root};
    nodes.reserve(count + 1);
    std::vector<std::size_t> parents(count);
    std::unordered_map<int, std::size_t> byId{{0, 0}};
    byId.reserve(count + 1);
    NextId = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const tArchiveRow& row = archive.Rows[i];
        std::unique_ptr<tFolder> data;
        if (row.Kind == tFolder::kKindStation) {
            data = std::make_unique<tStation>(row.ParentId, row.Id, row.Band, row.Frequency);
        } else {
            data = std::make_unique<tFolder>(row.ParentId, row.Id);
        }
        parents[i] = byId.at(row.ParentId);
        byId.emplace(row.Id, nodes.size());
        nodes.push_back(new tOrganizerNode(std::move(data), row.Name));
        NextId = std::max(NextId, row.Id);
    }
    // The children of each node, grouped by their parent in the file's order.
    std::vector<std::size_t> start(nodes.size() + 1, 0);
    for (const std::size_t parent : parents) {
        ++start[parent + 1];
    }
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<tOrganizerNode*> children(count);
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < count; ++i) {
        children[next[parents[i]]++] = nodes[i + 1];
    }
    // Each level goes into the tree in the order the sort of the whole tree gives it: stable, in
    // the order of CompareNodes, each name case-folded once. A level the file holds in order, as
    // OK writes it, is only checked, name against name; a short level is sorted so too, and a
    // long one through each node's sort key, which costs more to make than a few comparisons
    // but less than many. A parent takes its children before they have any of their own, and
    // the view takes the tree whole, in one step rather than one for each node.
    constexpr std::ptrdiff_t kKeyedFrom = 64;
    using tKeyed = std::pair<const tOrganizerNode::tSortKey*, tOrganizerNode*>;
    std::vector<tKeyed> keyed;
    std::vector<std::pair<QString, tOrganizerNode*>> named;
    QList<QTreeWidgetItem*> ordered;
    for (std::size_t parent = 0; parent < nodes.size(); ++parent) {
        const auto first = children.begin() + static_cast<std::ptrdiff_t>(start[parent]);
        const auto last = children.begin() + static_cast<std::ptrdiff_t>(start[parent + 1]);
        if (first == last) {
            continue;
        }
        named.clear();
        for (auto it = first; it != last; ++it) {
            named.emplace_back(FoldCase((*it)->text(0)), *it);
        }
        const auto nameBefore = [](const auto& a, const auto& b) {
            return CompareFoldedNames(a.second->IsStation(), a.first, b.second->IsStation(),
                                      b.first) < 0;
        };
        if (std::is_sorted(named.begin(), named.end(), nameBefore)) {
            // as they are
        } else if (last - first < kKeyedFrom) {
            std::stable_sort(named.begin(), named.end(), nameBefore);
        } else {
            keyed.clear();
            for (auto it = first; it != last; ++it) {
                keyed.emplace_back(&(*it)->SortKey(), *it);
            }
            std::stable_sort(keyed.begin(), keyed.end(), [](const tKeyed& a, const tKeyed& b) {
                return CompareSortKeys(*a.first, *b.first) < 0;
            });
            for (std::size_t i = 0; i < keyed.size(); ++i) {
                named[i].second = keyed[i].second;
            }
        }
        ordered.clear();
        ordered.reserve(last - first);
        for (const auto& child : named) {
            ordered.push_back(child.second);
        }
        nodes[parent]->addChildren(ordered);
    }
    RadioTree->addTopLevelItem(Root);
}

std::vector<tArchiveRow> tdOrganizer::TreeRows() const {
    std::vector<tArchiveRow> rows;
    for (QTreeWidgetItemIterator it(RadioTree); *it; ++it) {
        const tFolder* data = NodeData(*it);
        if (*it == Root || data == nullptr) {
            continue;
        }
        tArchiveRow row;
        row.Kind = data->Kind;
        row.Id = data->Id;
        row.ParentId = data->ParentId;
        if (const auto* station = dynamic_cast<const tStation*>(data)) {
            row.Band = station->Band;
            row.Frequency = station->Frequency;
        }
        row.Name = (*it)->text(0);
        rows.push_back(row);
    }
    return rows;
}

tOrganizerNode* tdOrganizer::SelectedNode() const {
    return AsNode(RadioTree->currentItem());
}

void tdOrganizer::btSaveExitClick() {
    StopRequest = true; // a scan in progress ends
    QString error;
    if (!WriteOrganizerArchive(ArchiveFileName(), TreeRows(), &error)) {
        // The old archive is as it was; the tree stays open to try again or to cancel.
        Refuse(error, true);
        return;
    }
    accept();
}

void tdOrganizer::btCancelClick() {
    reject();
}

void tdOrganizer::reject() {
    StopRequest = true;
    QDialog::reject();
}

void tdOrganizer::Refuse(const QString& text, bool beep) {
    ShowWarning(this, text, MsgIcon::Warning, beep);
}

void tdOrganizer::AddNode(bool station) {
    tOrganizerNode* selected = SelectedNode();
    if (Scanning || selected == nullptr || selected->IsStation() || NextId == INT_MAX) {
        return;
    }
    ++NextId;
    const int parentId = selected->Data().Id;
    if (station) {
        double f = kAMLowerLimit;
        if (Band == bFM) {
            f = settings_.JapaneseFM ? kJapaneseFMLowerLimit : kFMLowerLimit;
        }
        AppendNode(selected, std::make_unique<tStation>(parentId, NextId, Band, f),
                   QStringLiteral("Station Name"));
    } else {
        AppendNode(selected, std::make_unique<tFolder>(parentId, NextId),
                   QStringLiteral("Folder Name"));
    }
    RadioTree->expandRecursively(RadioTree->indexFromItem(selected));
}

void tdOrganizer::AddFolderClick() {
    AddNode(false);
}

void tdOrganizer::AddStationClick() {
    AddNode(true);
}

void tdOrganizer::iDeleteClick() {
    tOrganizerNode* node = SelectedNode();
    if (Scanning || node == nullptr || node == Root) {
        return;
    }
    QTreeWidgetItem* parent = node->parent();
    const int index = parent->indexOfChild(node);
    // The next sibling takes the selection, else the one before, else the parent.
    QTreeWidgetItem* next = parent;
    if (index + 1 < parent->childCount()) {
        next = parent->child(index + 1);
    } else if (index > 0) {
        next = parent->child(index - 1);
    }
    RadioTree->setCurrentItem(next);
    delete node; // its subtree and their data objects with it
    if (parent->childCount() == 0) {
        static_cast<tOrganizerNode*>(parent)->SetImage(kImageClosedFolder);
    }
    // The panel follows the new selection: it never writes into a node no longer selected.
    SelectionChanged();
}

void tdOrganizer::iRenameClick() {
    if (Scanning || RadioTree->currentItem() == nullptr) {
        return;
    }
    RadioTree->editItem(RadioTree->currentItem(), 0);
}

void tdOrganizer::RadioTreeEditing(QTreeWidgetItem* node) {
    if (NotEditing) {
        OldName = node->text(0);
        NotEditing = false;
    }
}

void tdOrganizer::RadioTreeEdited(QTreeWidgetItem* node, const QString& text) {
    NotEditing = true;
    if (node == Root) {
        Refuse(QStringLiteral("This node can't be renamed"), false);
        node->setText(0, kRootText);
        return;
    }
    // Only a name the archive reads back as it stands: a row needs one, without blanks at its
    // ends or a line break, within the row's limit.
    const QString name = ArchiveNameOf(text);
    if (name.isEmpty()) {
        node->setText(0, OldName);
        return;
    }
    if (SiblingHasName(node, name, true)) {
        Refuse(QStringLiteral("A node with this name already exists"), true);
        node->setText(0, OldName);
        return;
    }
    node->setText(0, name);
}

void tdOrganizer::RadioTreeDragDrop(QTreeWidgetItem* target) {
    auto* source = SelectedNode();
    auto* node = AsNode(target);
    if (source == nullptr || node == nullptr) {
        return;
    }
    const QString refusal = TreeDropRefusal(source, node, Root);
    if (!refusal.isEmpty()) {
        Refuse(refusal, false);
        return;
    }
    source->Data().ParentId = node->Data().Id;
    source->parent()->removeChild(source);
    node->addChild(source);
    RadioTree->setCurrentItem(source);
    RadioTree->expandRecursively(RadioTree->indexFromItem(node));
}

void tdOrganizer::RadioTreeExpanded(QTreeWidgetItem* item) {
    auto* node = AsNode(item);
    if (node && !node->IsStation()) {
        node->SetImage(kImageOpenFolder);
    }
}

void tdOrganizer::RadioTreeCollapsed(QTreeWidgetItem* item) {
    auto* node = AsNode(item);
    if (node && !node->IsStation()) {
        node->SetImage(kImageClosedFolder);
    }
}

void tdOrganizer::SetFormHeight(int formHeight, int buttonsTop) {
    setFixedSize(kClientWidth, ScaleY(formHeight) - kFrameHeight);
    for (QPushButton* button : {btOk, btCancel, btHelp}) {
        button->move(button->x(), ScaleY(buttonsTop));
    }
}

void tdOrganizer::SelectionChanged() {
    TRadioCard& card = host_.RadioCard();
    tOrganizerNode* node = SelectedNode();
    const bool station = node != nullptr && node->IsStation();
    // Add is offered on the root and on every folder, also once the root is all that is left.
    iAdd->setEnabled(node != nullptr && !station);
    if (Root->childCount() == 0) {
        iDelete->setEnabled(false);
        iRename->setEnabled(false);
        StationData->hide();
        if (Receives(Band)) {
            card.Mute();
        }
        return;
    }
    StationData->setVisible(station);
    iDelete->setEnabled(node != nullptr && node != Root);
    iRename->setEnabled(node != nullptr && node != Root);
    if (!station) {
        SetFormHeight(kFolderFormHeight, kFolderButtonsTop);
        if (Receives(Band)) {
            card.Mute();
        }
        return;
    }
    if (NotEditing) {
        if (Receives(Band)) {
            card.Unmute();
        }
        ShowStation(*node->Station());
    }
    SetFormHeight(kStationFormHeight, kStationButtonsTop);
}

} // namespace veltora
