#include "dialogs/Organizer.h"
#include "controls/Display.h"
#include "controls/PresetButtons.h"
#include "platform/IniFile.h"
#include "support/DragEvents.h"
#include "support/MainWindowFixture.h"
#include "support/QtPrinters.h"
#include "tunerdata/FileTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace veltora;
using namespace veltora::test;

namespace {

// Folders and stations with a row before its parent, a row that cannot be read and a folder
// whose name is that of the root.
const QByteArray kArchive = "[Archive]\n"
                            "Rows=10\n"
                            "Row1=1 1 0 X 000.000 Jazz\n"
                            "Row2=2 2 1 M 098.500 smooth\n"
                            "Row3=2 7 5 M 090.000 Before its folder\n"
                            "Row4=1 5 0 X 000.000 Root\n"
                            "Row5=2 6 5 M 101.300 Under the other Root\n"
                            "Row6=1 3 1 X 000.000 Blues\n"
                            "Row7=2 4 0 K 000.999 Talk\n"
                            "Row8=a row that cannot be read\n"
                            "Row9=2 12 0 M 107.000 Abc\n"
                            "Row10=2 9 0 M 080.000 Low\n";

const char* const kTree = "Root(Abc,Low,Talk,Jazz(smooth,Blues),Root(Under the other Root))";

// The tree as text: each node followed by its children in brackets.
QString Dump(const QTreeWidgetItem* node) {
    QString text = node->text(0);
    if (node->childCount() > 0) {
        QStringList children;
        for (int i = 0; i < node->childCount(); ++i) {
            children << Dump(node->child(i));
        }
        text += "(" + children.join(",") + ")";
    }
    return text;
}

class OrganizerTest : public MainWindowFixture {
protected:
    // The card sets its own volume, which is up: it mutes and unmutes itself.
    const QString kVolumeOnCard = QStringLiteral("VolumeLine=1\n");
    const QString kVolumeUp = QStringLiteral("[Audio]\nVolume=128\n");

    QString ArchivePath() const { return dir.filePath(kArchiveFileName); }
    void WriteArchive(const QByteArray& text = kArchive) { WriteBytes(ArchivePath(), text); }

    // The node at a path of texts below the root ("Jazz/Blues"); the root for an empty path.
    static tOrganizerNode* Node(const tdOrganizer& d, const QString& path) {
        QTreeWidgetItem* node = d.Root;
        for (const QString& text : path.split('/', Qt::SkipEmptyParts)) {
            QTreeWidgetItem* next = nullptr;
            for (int i = 0; i < node->childCount() && next == nullptr; ++i) {
                if (node->child(i)->text(0) == text) {
                    next = node->child(i);
                }
            }
            if (next == nullptr) {
                ADD_FAILURE() << "no node " << path.toStdString();
                return nullptr;
            }
            node = next;
        }
        return static_cast<tOrganizerNode*>(node);
    }

    static QPoint Centre(const tdOrganizer& d, QTreeWidgetItem* node) {
        for (QTreeWidgetItem* p = node->parent(); p != nullptr; p = p->parent()) {
            p->setExpanded(true);
        }
        d.RadioTree->scrollToItem(node);
        return d.RadioTree->visualItemRect(node).center();
    }

    // A click on the node, as the user selects it.
    static void Select(tdOrganizer& d, const QString& path) {
        tOrganizerNode* node = Node(d, path);
        ASSERT_NE(node, nullptr);
        // A click on the node already selected would start its in-place edit.
        if (d.RadioTree->currentItem() != node) {
            QTest::mouseClick(d.RadioTree->viewport(), Qt::LeftButton, {}, Centre(d, node));
        }
        ASSERT_EQ(d.RadioTree->currentItem(), node);
    }

    // Renames the selected node in place, as typed, ended with Enter or Escape.
    static void Rename(tdOrganizer& d, const QString& text, bool escape = false) {
        d.iRenameClick();
        auto* editor = d.RadioTree->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, escape ? Qt::Key_Escape : Qt::Key_Return);
        // The edit is committed from the event loop, and the editor goes there too.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Drags the selected node onto the target node of the tree.
    static DragResult DragTo(tdOrganizer& d, const QString& target) {
        const std::unique_ptr<QMimeData> data(d.RadioTree->NodeMimeData());
        return DragOver(d.RadioTree->viewport(), Centre(d, Node(d, target)), data.get());
    }

    static DragResult DragToPreset(tdOrganizer& d, int n) {
        const std::unique_ptr<QMimeData> data(d.RadioTree->NodeMimeData());
        return DragOver(d.Presets->Button(n), QPoint(5, 5), data.get());
    }

    std::unique_ptr<tdOrganizer> Open() {
        auto d = std::make_unique<tdOrganizer>(*w);
        d->show();
        return d;
    }

    void SetUp() override {
        MainWindowFixture::SetUp();
        scripted = std::make_unique<ScriptedMessages>();
        w = Make(mRadioTrack, kVolumeOnCard + kVolumeUp);
    }

    // A window over another card; the old one goes first, with the rig its card drives.
    void Remake(tModel model, const QString& ini = {}) {
        w.reset();
        w = Make(model, kVolumeOnCard + ini + kVolumeUp);
    }

    double CardMHz() const { return w->RadioCard->Frequency(); }

    std::unique_ptr<ScriptedMessages> scripted; // in place of the fixture's own recorder
    std::unique_ptr<tdMain> w;
};

} // namespace

TEST_F(OrganizerTest, OpensTheArchiveSortedWithTheRootAloneSelected) {
    WriteArchive();
    auto d = Open();
    EXPECT_EQ(d->windowTitle(), "Channels organizer");
    EXPECT_EQ(Dump(d->Root), kTree);
    EXPECT_EQ(d->RadioTree->topLevelItemCount(), 1);
    EXPECT_EQ(d->NextId, 12);
    EXPECT_EQ(d->RadioTree->currentItem(), d->Root);
    EXPECT_FALSE(d->Root->isExpanded());
    EXPECT_EQ(Node(*d, "Root/Under the other Root")->Data().ParentId, 5);
    const tStation* talk = Node(*d, "Talk")->Station();
    ASSERT_NE(talk, nullptr);
    EXPECT_EQ(talk->Band, bAM);
    EXPECT_NEAR(talk->Frequency, 0.999, 1e-9);
    EXPECT_EQ(Node(*d, "Talk")->Image(), kImageStation);
    EXPECT_EQ(Node(*d, "Jazz")->Image(), kImageClosedFolder);
    EXPECT_TRUE(scripted->requests.isEmpty());

    // With a folder (the root) selected: the radio is quiet and the tuner panel away.
    EXPECT_TRUE(rig->radioTrack.muted);
    EXPECT_FALSE(d->StationData->isVisible());
    EXPECT_EQ(d->height(), 308 - 25);
    EXPECT_EQ(d->btOk->y(), 252);
    EXPECT_FALSE(d->iDelete->isEnabled());
    EXPECT_FALSE(d->iRename->isEnabled());
    EXPECT_TRUE(d->iAdd->isEnabled());

    HelpRecorder help;
    d->btHelp->click();
    EXPECT_EQ(help.topics, QStringList{"The_organizer"});
}

TEST_F(OrganizerTest, WithoutAnArchiveOnlyTheRootIsThere) {
    auto d = Open();
    EXPECT_EQ(Dump(d->Root), "Root");
    EXPECT_EQ(d->NextId, 0);
    EXPECT_TRUE(rig->radioTrack.muted);
    d->AddFolderClick();
    EXPECT_EQ(Node(*d, "Folder Name")->Data().Id, 1);
}

TEST_F(OrganizerTest, AnArchiveThatCannotBeReadIsReported) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(kArchiveFileName));
    auto d = Open();
    EXPECT_EQ(scripted->Texts(), QStringList{"Read error or disk not ready"});
    EXPECT_EQ(Dump(d->Root), "Root");
}

TEST_F(OrganizerTest, AddingFoldersAndStationsBelowTheSelectedFolder) {
    WriteArchive();
    auto d = Open();
    Select(*d, "Jazz");
    d->AddFolderClick();
    d->AddStationClick();
    d->AddStationClick(); // the default name may repeat
    EXPECT_EQ(Dump(Node(*d, "Jazz")), "Jazz(smooth,Blues,Folder Name,Station Name,Station Name)");
    tOrganizerNode* jazz = Node(*d, "Jazz");
    for (int i = 2; i < 5; ++i) {
        EXPECT_EQ(static_cast<tOrganizerNode*>(jazz->child(i))->Data().Id, 11 + i);
        EXPECT_EQ(static_cast<tOrganizerNode*>(jazz->child(i))->Data().ParentId, 1);
    }
    const tStation* added = static_cast<tOrganizerNode*>(jazz->child(3))->Station();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Band, bFM);
    EXPECT_EQ(added->Frequency, 87.0);
    EXPECT_TRUE(jazz->isExpanded());
    EXPECT_TRUE(Node(*d, "Jazz/Blues")->isExpanded() || Node(*d, "Jazz/Blues")->childCount() == 0);
    EXPECT_EQ(jazz->Image(), kImageOpenFolder);

    // Nothing is added below a station.
    Select(*d, "Jazz/smooth");
    d->AddFolderClick();
    EXPECT_EQ(Node(*d, "Jazz/smooth")->childCount(), 0);
    EXPECT_EQ(d->NextId, 15);
}

TEST_F(OrganizerTest, NewStationsStartAtTheStartOfThePanelsBand) {
    struct Case {
        tModel model;
        bool japanese;
        bool am;
        tBand band;
        double f;
    } cases[] = {{mRadioTrack, false, false, bFM, 87.0},
                 {mRadioMan, true, false, bFM, 76.0},
                 {mRadioMan, false, true, bAM, 0.531}};
    for (const Case& c : cases) {
        Remake(c.model, c.japanese ? "JapaneseFM=1\n" : "");
        QFile::remove(ArchivePath());
        auto d = Open();
        d->Band = c.am ? bAM : bFM;
        d->AddStationClick();
        const tStation* s = Node(*d, "Station Name")->Station();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Band, c.band);
        EXPECT_EQ(s->Frequency, c.f);
    }
}

TEST_F(OrganizerTest, RenamingInPlace) {
    struct Case {
        const char* node;
        const char* text;
        const char* result; // the node's text after the edit, found by its parent's path
        const char* message;
        bool beep;
    } cases[] = {
        {"Jazz", "Modern jazz", "Modern jazz", nullptr, false},
        {"Jazz", "JAZZ", "Jazz", "A node with this name already exists", true},
        {"Jazz", "Jazz", "Jazz", "A node with this name already exists", true},
        {"Jazz", "talk", "Jazz", "A node with this name already exists", true},
        {"Jazz/Blues", "Smooth", "Blues", "A node with this name already exists", true},
        {"Jazz", "Blues", "Blues", nullptr, false}, // a name further down is no sibling
        {"Jazz", "  Swing  ", "Swing", nullptr, false},
        {"Jazz", "   ", "Jazz", nullptr, false},
        // The folder that is called "Root" is a folder like any other.
        {"Root", "Archive", "Archive", nullptr, false},
        {"", "Top", "Root", "This node can't be renamed", false},
    };
    for (const Case& c : cases) {
        WriteArchive();
        auto d = Open();
        Select(*d, c.node);
        QTreeWidgetItem* node = d->RadioTree->currentItem();
        scripted->Clear();
        Rename(*d, c.text);
        EXPECT_EQ(node->text(0), c.result) << c.node << " to " << c.text;
        EXPECT_TRUE(d->NotEditing);
        if (c.message == nullptr) {
            EXPECT_TRUE(scripted->requests.isEmpty()) << c.text;
        } else {
            ASSERT_EQ(scripted->requests.size(), 1) << c.text;
            EXPECT_EQ(scripted->requests[0].text, c.message);
            EXPECT_EQ(scripted->requests[0].caption, "Warning");
            EXPECT_EQ(scripted->requests[0].icon, MsgIcon::Warning);
            EXPECT_EQ(scripted->requests[0].beep, c.beep);
        }
    }
}

// An edit left with Escape changes nothing, and the next one on another node refuses with
// that node's own old name.
TEST_F(OrganizerTest, AnEditLeftWithEscapeLeavesNoOldNameBehind) {
    WriteArchive();
    auto d = Open();
    Select(*d, "Jazz");
    Rename(*d, "Changed", true);
    EXPECT_EQ(Node(*d, "Jazz")->text(0), "Jazz");
    EXPECT_TRUE(d->NotEditing);
    Select(*d, "Root");
    Rename(*d, "jazz");
    EXPECT_EQ(Node(*d, "Root")->text(0), "Root");
    EXPECT_EQ(scripted->Texts(), QStringList{"A node with this name already exists"});
}

TEST_F(OrganizerTest, DeletingASubtreeButNeverTheRoot) {
    WriteArchive();
    auto d = Open();
    d->iDeleteClick();
    EXPECT_EQ(Dump(d->Root), kTree);

    Select(*d, "Jazz");
    d->iDeleteClick();
    EXPECT_EQ(Dump(d->Root), "Root(Abc,Low,Talk,Root(Under the other Root))");
    EXPECT_EQ(d->RadioTree->currentItem(), Node(*d, "Root"));

    // The last child gone, its folder shows closed and takes the selection.
    Select(*d, "Root/Under the other Root");
    EXPECT_TRUE(d->StationData->isVisible());
    d->iDeleteClick();
    EXPECT_EQ(d->RadioTree->currentItem(), Node(*d, "Root"));
    EXPECT_EQ(Node(*d, "Root")->Image(), kImageClosedFolder);
    EXPECT_FALSE(d->StationData->isVisible());

    Select(*d, "Root");
    d->iDeleteClick(); // the folder named "Root" goes like any other
    EXPECT_EQ(Dump(d->Root), "Root(Abc,Low,Talk)");
}

TEST_F(OrganizerTest, TreeDropRules) {
    tOrganizerNode root(std::make_unique<tFolder>(0, 0), "Root");
    auto add = [](QTreeWidgetItem* parent, std::unique_ptr<tFolder> data, const char* text) {
        auto* node = new tOrganizerNode(std::move(data), text);
        parent->addChild(node);
        return node;
    };
    tOrganizerNode* jazz = add(&root, std::make_unique<tFolder>(0, 1), "Jazz");
    tOrganizerNode* blues = add(jazz, std::make_unique<tFolder>(1, 2), "Blues");
    tOrganizerNode* deep = add(blues, std::make_unique<tFolder>(2, 3), "Deep");
    tOrganizerNode* station = add(jazz, std::make_unique<tStation>(1, 4, bFM, 98.5), "FM");
    tOrganizerNode* named = add(&root, std::make_unique<tFolder>(0, 5), "Root");
    tOrganizerNode* same = add(named, std::make_unique<tFolder>(5, 6), "BLUES");

    const QString sameNode = "Destination node is the same as the source node";
    struct Case {
        tOrganizerNode* source;
        tOrganizerNode* target;
        QString refusal;
    } cases[] = {
        {blues, blues, sameNode},
        {blues, jazz, sameNode},
        {jazz, &root, sameNode},
        {&root, jazz, "Cant drag/drop the root"},
        {jazz, deep, "Cant drop parent onto child"},
        {jazz, blues, "Cant drop parent onto child"},
        {blues, named, "A node with this name already exists"},
        {same, jazz, "A node with this name already exists"},
        {deep, station, "You cant drop this type of node here!"},
        {station, named, ""},
        {deep, &root, ""},
        {named, blues, ""}, // a folder called "Root" moves like any other
        {station, deep, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TreeDropRefusal(c.source, c.target, &root), c.refusal)
            << c.source->text(0).toStdString() << " onto " << c.target->text(0).toStdString();
    }
}

TEST_F(OrganizerTest, DraggingANodeIntoAnotherFolderMovesItsSubtreeAndOkStoresIt) {
    WriteArchive();
    auto d = Open();
    Select(*d, "Jazz/Blues");
    d->AddStationClick();
    ASSERT_EQ(Node(*d, "Jazz/Blues/Station Name")->Data().ParentId, 3);

    const DragResult moved = DragTo(*d, "Root");
    EXPECT_TRUE(moved.dropped);
    EXPECT_EQ(Dump(d->Root),
              "Root(Abc,Low,Talk,Jazz(smooth),Root(Under the other Root,Blues(Station Name)))");
    EXPECT_EQ(Node(*d, "Root/Blues")->Data().ParentId, 5);
    EXPECT_EQ(Node(*d, "Root/Blues")->Data().Id, 3);
    EXPECT_EQ(Node(*d, "Root/Blues/Station Name")->Data().ParentId, 3);
    EXPECT_TRUE(Node(*d, "Root")->isExpanded());
    EXPECT_TRUE(Node(*d, "Root/Blues")->isExpanded());
    EXPECT_EQ(d->RadioTree->currentItem(), Node(*d, "Root/Blues"));
    EXPECT_TRUE(scripted->requests.isEmpty());

    // A refused move says why, without a beep, and leaves the tree.
    Select(*d, "Root");
    const DragResult refused = DragTo(*d, "Root/Blues");
    EXPECT_TRUE(refused.accepted);
    ASSERT_EQ(scripted->requests.size(), 1);
    EXPECT_EQ(scripted->requests[0].text, "Cant drop parent onto child");
    EXPECT_FALSE(scripted->requests[0].beep);
    EXPECT_EQ(Node(*d, "Root/Blues")->Data().ParentId, 5);

    // Data from anywhere else is not taken.
    QMimeData foreign;
    foreign.setText("Jazz");
    EXPECT_FALSE(DragOver(d->RadioTree->viewport(), Centre(*d, d->Root), &foreign).accepted);

    d->btOk->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    const QByteArray stored = ReadBytes(ArchivePath());
    EXPECT_TRUE(stored.contains("1 3 5 X 000.000 Blues\n")) << stored.constData();
    EXPECT_TRUE(stored.contains("2 13 3 M 087.000 Station Name\n")) << stored.constData();
}

TEST_F(OrganizerTest, OkWritesTheTreeThatReadsBackTheSame) {
    WriteArchive();
    QString expected;
    {
        auto d = Open();
        Select(*d, "Jazz/smooth");
        Rename(*d, "Smooth  jazz 98");
        Select(*d, "Root");
        d->AddFolderClick();
        expected = Dump(d->Root);
        SetDecimalSeparatorForTesting(QChar(','));
        d->btOk->click();
        SetDecimalSeparatorForTesting(QChar('.'));
        EXPECT_EQ(d->result(), QDialog::Accepted);
    }
    const IniFile stored(ArchivePath());
    EXPECT_EQ(stored.ReadInteger(kArchiveSection, "Rows", 0), 9);
    EXPECT_EQ(stored.ReadString(kArchiveSection, "Row1", {}), "2 12 0 M 107,000 Abc");
    auto again = Open();
    // Read in the other locale; the tree is sorted again on opening.
    EXPECT_EQ(Dump(again->Root),
              "Root(Abc,Low,Talk,Jazz(Smooth  jazz 98,Blues),Root(Under the other Root,Folder "
              "Name))");
    EXPECT_EQ(expected,
              "Root(Abc,Low,Talk,Jazz(Smooth  jazz 98,Blues),Root(Under the other Root,Folder "
              "Name))");
    EXPECT_NEAR(Node(*again, "Jazz/Smooth  jazz 98")->Station()->Frequency, 98.5, 1e-9);
    EXPECT_EQ(again->NextId, 13);
}

TEST_F(OrganizerTest, ARefusedWriteKeepsTheOldArchiveAndTheDialogOpen) {
    WriteArchive();
    auto d = Open();
    Select(*d, "Jazz");
    d->iDeleteClick();
    SetIniWriteRefusedForTesting(true);
    d->btOk->click();
    SetIniWriteRefusedForTesting(false);
    ASSERT_EQ(scripted->requests.size(), 1);
    EXPECT_EQ(scripted->requests[0].text, "Unable to write to " + ArchivePath());
    EXPECT_TRUE(scripted->requests[0].beep);
    EXPECT_EQ(ReadBytes(ArchivePath()), kArchive);
    EXPECT_TRUE(d->isVisible());
    d->btOk->click(); // the next try goes through
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_FALSE(ReadBytes(ArchivePath()).contains("Jazz"));
}

TEST_F(OrganizerTest, CancelEscapeAndTheCloseBoxWriteNothing) {
    const std::function<void(tdOrganizer&)> closers[] = {
        [](tdOrganizer& d) { d.btCancel->click(); },
        [](tdOrganizer& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](tdOrganizer& d) { d.close(); },
    };
    for (const auto& close : closers) {
        WriteArchive();
        auto d = Open();
        Select(*d, "Jazz");
        d->iDeleteClick();
        close(*d);
        EXPECT_EQ(d->result(), QDialog::Rejected);
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(ReadBytes(ArchivePath()), kArchive);
    }
    QFile::remove(ArchivePath());
    Open()->btCancel->click();
    EXPECT_FALSE(QFile::exists(ArchivePath()));
}

TEST_F(OrganizerTest, SelectingAStationPlaysItAndAFolderMutes) {
    WriteArchive();
    auto d = Open();
    Select(*d, "Jazz/smooth");
    EXPECT_FALSE(rig->radioTrack.muted);
    EXPECT_NEAR(rig->radioTrack.tunedMHz, 98.5, 1e-9);
    EXPECT_TRUE(d->StationData->isVisible());
    EXPECT_EQ(d->height(), 361);
    EXPECT_EQ(d->btOk->y(), 330);
    EXPECT_EQ(d->Tuned->text(), "S");
    EXPECT_EQ(d->Frequency->value(), 98500);
    EXPECT_EQ(d->Frequency->toolTip(), "98.500 MHz");
    EXPECT_FALSE(d->LOut->isVisible());
    EXPECT_FALSE(d->iAdd->isEnabled());
    EXPECT_TRUE(d->iDelete->isEnabled());

    Select(*d, "Jazz");
    EXPECT_TRUE(rig->radioTrack.muted);
    EXPECT_FALSE(d->StationData->isVisible());

    // Keys move the selection and play what they reach.
    Select(*d, "Abc");
    QTest::keyClick(d->RadioTree, Qt::Key_Down);
    EXPECT_EQ(d->RadioTree->currentItem(), Node(*d, "Low"));
    EXPECT_EQ(CardMHz(), 87.0); // 80 MHz is outside this card's band
}

TEST_F(OrganizerTest, StationsTheCardCannotReceiveShowOutOfRange) {
    WriteArchive();
    auto d = Open();
    struct Case {
        const char* node;
        double card;        // where the card is then
        const char* digits; // what the panel shows
        const char* band;
    } cases[] = {
        {"Abc", 107.0, "107000", "FM"},
        {"Low", 87.0, " 80000", "FM"},  // tuned to the band's start instead
        {"Talk", 87.0, "   999", "AM"}, // an FM-only card tunes nothing
    };
    for (const Case& c : cases) {
        Select(*d, c.node);
        const bool out = std::string(c.node) != "Abc";
        EXPECT_EQ(CardMHz(), c.card) << c.node;
        QString digits;
        for (TDisplay* digit : d->Dig) {
            digits += QChar(digit->Digit());
        }
        EXPECT_EQ(digits, c.digits) << c.node;
        EXPECT_EQ(d->AM_FM->text(), c.band);
        EXPECT_EQ(d->LOut->isVisible(), out) << c.node;
        EXPECT_EQ(d->Dig[3]->OnColor(), out ? QColor(Qt::red) : QColor(0, 255, 255)) << c.node;
    }
    // The station keeps what it holds.
    EXPECT_EQ(Node(*d, "Talk")->Station()->Band, bAM);
    EXPECT_NEAR(Node(*d, "Low")->Station()->Frequency, 80.0, 1e-9);
    // AM's own controls on an AM station.
    EXPECT_FALSE(d->btScanNext->isVisible());
    EXPECT_TRUE(d->Freq[11]->isVisible());
    EXPECT_EQ(d->Freq[11]->text(), "1620");
}

// Qt draws a group's title above the frame line: the tuner's controls start below it and none
// covers the frame or another control, on either band.
TEST_F(OrganizerTest, TheTunerPanelLiesInsideItsFrame) {
    WriteArchive();
    auto d = Open();
    const QRect inside = d->StationData->contentsRect();
    for (const char* station : {"Jazz/smooth", "Talk"}) {
        Select(*d, station);
        QList<QWidget*> shown;
        for (QWidget* child : d->StationData->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isVisibleTo(d->StationData)) {
                shown << child;
                EXPECT_TRUE(inside.contains(child->geometry()))
                    << station << ": " << child->objectName().toStdString();
            }
        }
        for (QWidget* a : shown) {
            for (QWidget* b : shown) {
                const bool scaleLabels =
                    a->objectName().startsWith("Freq") && b->objectName().startsWith("Freq");
                if (a < b && !scaleLabels) {
                    EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                        << station << ": " << a->objectName().toStdString() << " and "
                        << b->objectName().toStdString();
                }
            }
        }
        for (QWidget* child : d->Panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            EXPECT_TRUE(d->Panel->rect().contains(child->geometry()))
                << station << ": " << child->objectName().toStdString();
        }
    }
    EXPECT_TRUE(inside.contains(d->btStopScan->geometry())) << "where a scan shows it";
}

TEST_F(OrganizerTest, ThePanelMovesTheSelectedStation) {
    WriteArchive();
    auto d = Open();
    Select(*d, "Jazz/smooth");
    tStation* smooth = Node(*d, "Jazz/smooth")->Station();

    d->btTuneNext->click();
    EXPECT_NEAR(smooth->Frequency, 98.525, 1e-9);
    EXPECT_NEAR(CardMHz(), 98.525, 1e-9);
    EXPECT_EQ(d->Tuned->text(), "?");

    // The thumb dragged: the card follows without status reads until it is let go.
    d->Frequency->setSliderDown(true);
    d->Frequency->setValue(101300);
    EXPECT_NEAR(CardMHz(), 101.3, 1e-9);
    EXPECT_EQ(d->Tuned->text(), "?");
    d->Frequency->setSliderDown(false);
    EXPECT_EQ(d->Tuned->text(), "M");
    EXPECT_EQ(d->Frequency->toolTip(), "101.300 MHz");
    EXPECT_NEAR(smooth->Frequency, 101.3, 1e-9);

    // Steps of two card steps.
    d->StepSlider->setValue(2);
    EXPECT_EQ(d->Step->text(), "50");
    d->btTunePrev->click();
    EXPECT_NEAR(smooth->Frequency, 101.25, 1e-9);
    d->btSpinStep->Top->click();
    EXPECT_EQ(d->Step->text(), "75");
    EXPECT_EQ(d->StepSlider->value(), 3);
    EXPECT_EQ(w->TuneStep, 0.025); // the main window's step is its own

    // "am" on an FM-only card: nothing tuned, out of range.
    d->btAM->click();
    EXPECT_EQ(smooth->Band, bAM);
    EXPECT_TRUE(d->LOut->isVisible());
    EXPECT_EQ(w->RadioCard->Band(), bFM);
    d->btFM->click();
    EXPECT_EQ(smooth->Band, bFM);
    EXPECT_NEAR(smooth->Frequency, 101.25, 1e-9); // the card's last FM frequency
}

// The FM slider takes the main window's maximum where it can, and its increment.
TEST_F(OrganizerTest, TheFrequencySliderTakesTheMainWindowsRangeWhereItCan) {
    struct Case {
        tModel model;
        const char* ini;
        bool mainOnAM;
        int maximum;
        int increment;
        int labels; // scale labels shown, from "76" on
    } cases[] = {
        {mRadioTrack, "", false, 108000, 1000, 9},
        {mRadioMan, "JapaneseFM=1\n", false, 91000, 1000, 4},
        {mRadioMan, "", true, 108000, 9, 9},
    };
    for (const Case& c : cases) {
        Remake(c.model, c.ini);
        if (c.mainOnAM) {
            w->TuneTo(bAM, false, 0.999);
        }
        auto d = Open();
        EXPECT_EQ(d->Frequency->minimum(), 76000);
        EXPECT_EQ(d->Frequency->maximum(), c.maximum);
        EXPECT_EQ(d->Frequency->singleStep(), c.increment);
        int shown = 0;
        int left = -1;
        for (QLabel* label : d->Freq) {
            if (!label->isHidden()) {
                ++shown;
                EXPECT_GT(label->x(), left) << label->text().toStdString();
                left = label->x();
            }
        }
        EXPECT_EQ(shown, c.labels);
        EXPECT_EQ(d->Freq[0]->text(), "76");
    }
}

TEST_F(OrganizerTest, AStepSliderOfFourOnAFiftyKilohertzCardMakesTwoHundred) {
    Remake(mRadioMan);
    WriteArchive();
    auto d = Open();
    Select(*d, "Abc");
    EXPECT_EQ(d->StepSlider->maximum(), 20);
    d->StepSlider->setValue(4);
    EXPECT_NEAR(d->TuneStep, 0.2, 1e-9);
    EXPECT_EQ(d->Step->text(), "200");
}

TEST_F(OrganizerTest, ScanningFromTheSelectedStation) {
    WriteArchive();
    auto d = Open();
    // Down from 101.3 to the stereo station at 98.5.
    Select(*d, "Root/Under the other Root");
    d->btScanPrev->click();
    EXPECT_NEAR(CardMHz(), 98.5, 1e-9);
    EXPECT_EQ(d->Tuned->text(), "S");
    EXPECT_NEAR(Node(*d, "Root/Under the other Root")->Station()->Frequency, 98.5, 1e-9);
    EXPECT_FALSE(d->Scanning);
    EXPECT_TRUE(d->RadioTree->isEnabled());
    EXPECT_TRUE(d->btScanPrev->isVisible());
    EXPECT_FALSE(d->btStopScan->isVisible());
    EXPECT_FALSE(d->ScanningLabel->isVisible());

    // Up from 107.0 to the band's end without a station.
    Select(*d, "Abc");
    d->btScanNext->click();
    EXPECT_EQ(CardMHz(), 108.0);
    EXPECT_EQ(d->Tuned->text(), "?");
    EXPECT_EQ(d->Dig[0]->Digit(), '1');
    EXPECT_TRUE(d->btScanNext->isVisible());
    EXPECT_FALSE(d->btScanNext->isEnabled());
    EXPECT_TRUE(d->btScanPrev->isEnabled());

    // Down from the band's start: nothing.
    Select(*d, "Low"); // the card stands at 87.0
    rig->radioTrack.frames = 0;
    d->btScanPrev->click();
    EXPECT_EQ(rig->radioTrack.frames, 0);
}

// The scan is a loop inside the dialog; whatever stops it, it ends at its next step.
TEST_F(OrganizerTest, AScanEndsWhenTheDialogClosesOrTheMainWindowStops) {
    struct Case {
        const char* how;
        std::function<void(tdOrganizer&, tdMain&)> stop;
        bool closes;
    } cases[] = {
        {"Escape", [](tdOrganizer& d, tdMain&) { QTest::keyClick(&d, Qt::Key_Escape); }, true},
        {"close box", [](tdOrganizer& d, tdMain&) { d.close(); }, true},
        {"Cancel", [](tdOrganizer& d, tdMain&) { d.btCancel->click(); }, true},
        {"stop button", [](tdOrganizer& d, tdMain&) { d.btStopScan->click(); }, false},
        {"main window", [](tdOrganizer&, tdMain& main) { main.StopRequest = true; }, false},
    };
    for (const Case& c : cases) {
        WriteArchive();
        tdOrganizer d(*w);
        int steps = -1;
        bool scanning = false;
        QTimer::singleShot(0, &d, [&] {
            Select(d, "Jazz/smooth");
            rig->radioTrack.frames = 0;
            // Runs inside the scan: two steps are tuned first.
            int ticks = 0;
            auto* timer = new QTimer(&d);
            QObject::connect(timer, &QTimer::timeout, &d, [&, timer]() mutable {
                if (++ticks == 2) {
                    timer->stop();
                    scanning = d.Scanning;
                    c.stop(d, *w);
                }
            });
            timer->start(0);
            d.btScanPrev->click();
            steps = rig->radioTrack.frames;
            if (d.isVisible()) {
                d.done(QDialog::Accepted);
            }
        });
        QTimer::singleShot(10000, &d, [&d] { d.done(99); }); // a hang fails the test
        const int result = d.exec();
        EXPECT_TRUE(scanning) << c.how;
        EXPECT_EQ(result, c.closes ? QDialog::Rejected : QDialog::Accepted) << c.how;
        EXPECT_GE(steps, 1) << c.how;
        EXPECT_LE(steps, 2) << c.how;
        EXPECT_FALSE(d.Scanning) << c.how;
        EXPECT_EQ(ReadBytes(ArchivePath()), kArchive) << c.how;
    }
}

TEST_F(OrganizerTest, PresetDropRules) {
    tFavorites table = EmptyFavorites();
    table[9] = {"Stored", 98.5, bFM, false, true};
    table[10] = {"Not used", 95.0, bFM, false, false};
    tOrganizerNode folder(std::make_unique<tFolder>(0, 1), "Folder");
    tOrganizerNode fm(std::make_unique<tStation>(0, 2, bFM, 95.0), QString(45, QChar('n')));
    tOrganizerNode same(std::make_unique<tStation>(0, 3, bFM, 98.5004), "Same");
    tOrganizerNode otherBand(std::make_unique<tStation>(0, 4, bAM, 98.5), "Other band");
    struct Case {
        bool scanning, fromTree;
        const QTreeWidgetItem* node;
        bool stored;
    } cases[] = {
        {false, true, &fm, true},        {true, true, &fm, false},      {false, false, &fm, false},
        {false, true, &folder, false},   {false, true, nullptr, false}, {false, true, &same, false},
        {false, true, &otherBand, true},
    };
    for (const Case& c : cases) {
        const std::optional<tFavorite> preset =
            PresetFromNode(c.scanning, c.fromTree, c.node, table);
        EXPECT_EQ(preset.has_value(), c.stored) << (c.node ? c.node->text(0).toStdString() : "");
    }
    const tFavorite preset = *PresetFromNode(false, true, &fm, table);
    EXPECT_EQ(preset.Name, QString(40, QChar('n')));
    EXPECT_EQ(preset.Frequency, 95.0);
    EXPECT_EQ(preset.Band, bFM);
    EXPECT_TRUE(preset.Used);
}

TEST_F(OrganizerTest, AStationDroppedOnAPresetButtonIsTheMainWindowsPresetAtOnce) {
    WriteArchive();
    w->Favorites[3] = {"Three", 90.0, bFM, true, true};
    w->Favorites[5] = {"Smooth", 98.5, bFM, false, true};
    w->CurrentPreset = 3;
    {
        auto d = Open();
        EXPECT_EQ(d->Presets->Button(3)->property("Glyph").toString(), "BT2OFF");
        EXPECT_EQ(d->Presets->Button(3)->toolTip(), "090.000 - Three");
        Select(*d, "Talk");
        const DragResult dropped = DragToPreset(*d, 7);
        EXPECT_TRUE(dropped.dropped);
        EXPECT_EQ(w->CurrentPreset, 7);
        EXPECT_EQ(w->Favorites[7].Name, "Talk");
        EXPECT_EQ(w->Favorites[7].Band, bAM);
        EXPECT_NEAR(w->Favorites[7].Frequency, 0.999, 1e-9);
        EXPECT_FALSE(w->Favorites[3].Active);
        EXPECT_EQ(d->Presets->Button(3)->property("Glyph").toString(), "BT2OFF");
        EXPECT_EQ(d->Presets->Button(7)->property("Glyph").toString(), "BT0ON");
        EXPECT_EQ(d->Presets->Button(7)->toolTip(), "000.999 - Talk");

        // The same frequency and band is refused while dragging; a folder never goes.
        Select(*d, "Jazz/smooth");
        EXPECT_FALSE(DragToPreset(*d, 8).accepted);
        Select(*d, "Jazz");
        EXPECT_FALSE(DragToPreset(*d, 8).accepted);
        EXPECT_FALSE(w->Favorites[8].Used);
        d->btCancel->click();
    }
    EXPECT_EQ(w->Favorites[7].Name, "Talk"); // Cancel keeps what the buttons changed
    EXPECT_EQ(ReadBytes(ArchivePath()), kArchive);
}

TEST_F(OrganizerTest, OrganizeOpensTheDialogAndTheWindowTunesItsStationAfter) {
    w.reset(); // before its rig goes
    auto env = EnvFor(mRadioTrack);
    int opened = 0;
    bool mutedInside = false;
    env.execDialog = [&](QDialog& dialog) {
        auto* d = dynamic_cast<tdOrganizer*>(&dialog);
        EXPECT_NE(d, nullptr);
        ++opened;
        mutedInside = rig->radioTrack.muted;
        return int(QDialog::Rejected);
    };
    WriteIni("[Configuration]\nHardware=1\nPort=1\n" + kVolumeOnCard +
             "[Frequency]\nFrequency=M 101.300\n" + kVolumeUp);
    w = std::make_unique<tdMain>(env);
    ASSERT_NEAR(CardMHz(), 101.3, 1e-9);

    w->findChild<QAction*>("msOrganize")->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(mutedInside);
    // No current preset: the start of the FM band, playing.
    EXPECT_EQ(CardMHz(), 87.0);
    EXPECT_FALSE(rig->radioTrack.muted);
    EXPECT_FALSE(w->InDialog);

    w->findChild<QAction*>("tmOrganize")->trigger();
    EXPECT_EQ(opened, 2);
    w->Busy = true; // a scan of the main window runs
    w->Stations_Organize();
    EXPECT_EQ(opened, 2);
}

TEST_F(OrganizerTest, EveryControlLiesInsideItsParent) {
    WriteArchive();
    w->Favorites[1] = {"Radio One", 98.5, bFM, false, true};
    w->Favorites[12] = {"Talk", 0.999, bAM, false, true};
    auto d = Open();
    Select(*d, "Jazz/smooth");
    for (QWidget* child : d->findChildren<QWidget*>()) {
        QWidget* parent = child->parentWidget();
        if (!child->isVisibleTo(d.get()) || child->isWindow() || parent == nullptr) {
            continue;
        }
        EXPECT_TRUE(parent->rect().contains(child->geometry()))
            << child->objectName().toStdString() << " in " << parent->objectName().toStdString();
    }
    const QByteArray shots = qgetenv("VELTORA_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        d->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/organizer.png"));
        Select(*d, "Talk");
        d->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/organizer-am.png"));
        Select(*d, "Jazz");
        d->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/organizer-folder.png"));
    }
}
