#pragma once

// The organiser's tests: an archive of folders and stations, and a dialog over a main window
// with an emulated card.
#include "controls/Display.h"
#include "controls/PresetButtons.h"
#include "dialogs/Organizer.h"
#include "platform/IniFile.h"
#include "support/DragEvents.h"
#include "support/Fake/FakeDialogHost.h"
#include "support/MainWindowFixture.h"
#include "support/QtPrinters.h"
#include "tunerdata/FileTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSet>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

namespace veltora::test {

// Folders and stations with a row before its parent, a row that cannot be read and a folder
// whose name is that of the root.
inline const QByteArray kArchive = "[Archive]\n"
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

inline const char* const kTree = "Root(Abc,Low,Talk,Jazz(smooth,Blues),Root(Under the other Root))";

// The tree as text: each node followed by its children in brackets.
inline QString Dump(const QTreeWidgetItem* node) {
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

    // Renames the selected node in place with a text pasted over the old one, ended with Enter.
    static void PasteName(tdOrganizer& d, const QString& text) {
        d.iRenameClick();
        auto* editor = d.RadioTree->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        editor->insert(text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static tOrganizerNode* NodeById(const tdOrganizer& d, int id) {
        for (QTreeWidgetItemIterator it(d.RadioTree); *it; ++it) {
            auto* node = static_cast<tOrganizerNode*>(*it);
            if (node != d.Root && node->Data().Id == id) {
                return node;
            }
        }
        return nullptr;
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

    // What the window's opener hands the organiser.
    static tOrganizerSettings SettingsOf(const tdMain& main) {
        return {.TuneStep = main.TuneStep,
                .CheckIfTunedST = main.CheckIfTunedST,
                .JapaneseFM = main.JapaneseFM,
                .Colours = {main.ColorFavAssButtonFM, main.ColorFavAssButtonAM,
                            main.ColorFavNotAssButton},
                .ArchiveFolder = QFileInfo(main.Ini->FileName()).path(),
                .StepMinimum = main.sStep->minimum(),
                .StepMaximum = main.sStep->maximum(),
                .FrequencyMaximum = main.sFrequency->maximum(),
                .FrequencySingleStep = main.sFrequency->singleStep()};
    }

    // The organiser over the window's card, presets and settings.
    std::unique_ptr<tdOrganizer> Open() {
        auto d =
            std::make_unique<tdOrganizer>(w->DialogHost(), w->Favorites, SettingsOf(*w), w.get());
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

} // namespace veltora::test
