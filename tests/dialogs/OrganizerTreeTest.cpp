// The organiser's tree: opening, adding, renaming, deleting, moving and saving.
#include "OrganizerFixture.h"

using namespace veltora;
using namespace veltora::test;

TEST_F(OrganizerTest, OpensTheArchiveSortedWithTheRootAloneSelected) {
    WriteArchive();
    auto d = Open();
    EXPECT_EQ(d->windowTitle(), "Channels organizer");
    EXPECT_EQ(Dump(d->Root), kTree);
    EXPECT_EQ(d->RadioTree->topLevelItemCount(), 1);
    // NextId is the highest id in use, and a new node takes the one after it: the adding test
    // below sees 13, 14 and 15 handed out after opening at 12.
    EXPECT_EQ(d->NextId, 12);
    EXPECT_EQ(d->RadioTree->currentItem(), d->Root);
    EXPECT_FALSE(d->Root->isExpanded());
    EXPECT_EQ(Node(*d, "Root/Under the other Root")->Data().ParentId, 5);
    const tStation* talk = Node(*d, "Talk")->Station();
    ASSERT_NE(talk, nullptr);
    EXPECT_EQ(talk->Band, bAM);
    // An AM frequency is held as a double of MHz, so it is compared within a tolerance rather than
    // exactly.
    EXPECT_NEAR(talk->Frequency, 0.999, 1e-9);
    EXPECT_EQ(Node(*d, "Talk")->Image(), kImageStation);
    EXPECT_EQ(Node(*d, "Jazz")->Image(), kImageClosedFolder);
    EXPECT_TRUE(scripted->requests.isEmpty());

    // With a folder (the root) selected: the radio is quiet and the tuner panel away.
    EXPECT_TRUE(rig->radioTrack.muted);
    EXPECT_FALSE(d->StationData->isVisible());
    EXPECT_EQ(d->height(), 308 - 25);
    EXPECT_EQ(d->btOk->y(), 252);
    // The top root can be neither deleted nor renamed, but it can take new children.
    EXPECT_FALSE(d->iDelete->isEnabled());
    EXPECT_FALSE(d->iRename->isEnabled());
    EXPECT_TRUE(d->iAdd->isEnabled());

    // The recorder collects the help topics asked for while it lives, so only the click below is
    // seen.
    HelpRecorder help;
    d->btHelp->click();
    EXPECT_EQ(help.topics, QStringList{"The_organizer"});
}

TEST_F(OrganizerTest, WithoutAnArchiveOnlyTheRootIsThere) {
    auto d = Open();
    EXPECT_EQ(Dump(d->Root), "Root");
    // With nothing read, NextId starts at 0, so the first added node gets id 1.
    EXPECT_EQ(d->NextId, 0);
    EXPECT_TRUE(rig->radioTrack.muted);
    d->AddFolderClick();
    EXPECT_EQ(Node(*d, "Folder Name")->Data().Id, 1);
}

TEST_F(OrganizerTest, AnArchiveThatCannotBeReadIsReported) {
    // A directory where the archive file belongs makes the read fail, so the error is reported
    // once and the tree falls back to the bare root.
    ASSERT_TRUE(QDir(dir.path()).mkdir(kArchiveFileName));
    auto d = Open();
    // Texts() gives the text of each message shown, in order.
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
    // The new nodes go after the existing children, in the order they were added, and are not
    // sorted in.
    EXPECT_EQ(Dump(Node(*d, "Jazz")), "Jazz(smooth,Blues,Folder Name,Station Name,Station Name)");
    tOrganizerNode* jazz = Node(*d, "Jazz");
    // Children 2 to 4 are the three new nodes, so their ids are 11 + i, that is 13, 14 and 15, and
    // each takes Jazz's id 1 as its parent.
    for (int i = 2; i < 5; ++i) {
        EXPECT_EQ(static_cast<tOrganizerNode*>(jazz->child(i))->Data().Id, 11 + i);
        EXPECT_EQ(static_cast<tOrganizerNode*>(jazz->child(i))->Data().ParentId, 1);
    }
    const tStation* added = static_cast<tOrganizerNode*>(jazz->child(3))->Station();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Band, bFM);
    // With the default panel the new station starts at FM 87.0, as the first case of the next test
    // also shows.
    EXPECT_EQ(added->Frequency, 87.0);
    EXPECT_TRUE(jazz->isExpanded());
    // Either outcome is accepted: Blues counts as expanded or has no children to show.
    EXPECT_TRUE(Node(*d, "Jazz/Blues")->isExpanded() || Node(*d, "Jazz/Blues")->childCount() == 0);
    EXPECT_EQ(jazz->Image(), kImageOpenFolder);

    // Nothing is added below a station.
    Select(*d, "Jazz/smooth");
    d->AddFolderClick();
    EXPECT_EQ(Node(*d, "Jazz/smooth")->childCount(), 0);
    // NextId still 15 shows that the refused add used up no id.
    EXPECT_EQ(d->NextId, 15);
}

TEST_F(OrganizerTest, NewStationsStartAtTheStartOfThePanelsBand) {
    // Each case rebuilds the fixture for a model, with or without the JapaneseFM setting, and
    // picks the panel's band. The expected band and starting frequency of a new station follow
    // from these.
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
        // Without an archive the new station is the root's only child, so the path "Station Name"
        // finds it alone.
        QFile::remove(ArchivePath());
        auto d = Open();
        // The panel band is set directly, just before the add reads it.
        d->Band = c.am ? bAM : bFM;
        d->AddStationClick();
        const tStation* s = Node(*d, "Station Name")->Station();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Band, c.band);
        EXPECT_EQ(s->Frequency, c.f);
    }
}

TEST_F(OrganizerTest, RenamingInPlace) {
    // The name check is case-blind and covers only the node's own siblings. "JAZZ" and "talk"
    // clash under the top root, and Blues renamed "Smooth" clashes with "smooth". Blanks are
    // trimmed, and text that is all blanks keeps the old name with no message. The empty path
    // selects the top root, which refuses the rename without a beep.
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
        // The node is taken before the rename, because a changed name would no longer match the
        // path.
        QTreeWidgetItem* node = d->RadioTree->currentItem();
        // Clearing drops any message left from opening, so only the rename's own warning is
        // counted.
        scripted->Clear();
        Rename(*d, c.text);
        EXPECT_EQ(node->text(0), c.result) << c.node << " to " << c.text;
        // Every edit, accepted or refused, must leave the dialog out of editing mode.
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
    // Passing true to Rename ends the edit with Escape instead of committing it.
    Rename(*d, "Changed", true);
    EXPECT_EQ(Node(*d, "Jazz")->text(0), "Jazz");
    EXPECT_TRUE(d->NotEditing);
    Select(*d, "Root");
    // "jazz" clashes with the sibling Jazz regardless of case. The refusal names the folder's own
    // old name, "Root", not the "Jazz" left from the cancelled edit.
    Rename(*d, "jazz");
    EXPECT_EQ(Node(*d, "Root")->text(0), "Root");
    EXPECT_EQ(scripted->Texts(), QStringList{"A node with this name already exists"});
}

TEST_F(OrganizerTest, DeletingASubtreeButNeverTheRoot) {
    WriteArchive();
    auto d = Open();
    // Only the top root is selected after opening, so this delete must change nothing.
    d->iDeleteClick();
    EXPECT_EQ(Dump(d->Root), kTree);

    Select(*d, "Jazz");
    d->iDeleteClick();
    EXPECT_EQ(Dump(d->Root), "Root(Abc,Low,Talk,Root(Under the other Root))");
    // With Jazz and its subtree gone, the selection lands on the folder named "Root".
    EXPECT_EQ(d->RadioTree->currentItem(), Node(*d, "Root"));

    // The last child gone, its folder shows closed and takes the selection.
    Select(*d, "Root/Under the other Root");
    // A station is selected here, so the tuner panel is showing before the delete.
    EXPECT_TRUE(d->StationData->isVisible());
    d->iDeleteClick();
    EXPECT_EQ(d->RadioTree->currentItem(), Node(*d, "Root"));
    EXPECT_EQ(Node(*d, "Root")->Image(), kImageClosedFolder);
    EXPECT_FALSE(d->StationData->isVisible());

    Select(*d, "Root");
    d->iDeleteClick(); // the folder named "Root" goes like any other
    EXPECT_EQ(Dump(d->Root), "Root(Abc,Low,Talk)");
}

// Add stays offered on the root once the last station below it is gone.
TEST_F(OrganizerTest, AddIsOfferedOnTheRootAfterItsLastChildIsDeleted) {
    // The one row is a station with id 1 directly under parent 0, in the same row form that OK
    // writes further down.
    WriteArchive("[Archive]\nRows=1\nRow1=2 1 0 M 098.500 Only\n");
    auto d = Open();
    Select(*d, "Only");
    // Nothing can be added below a station, so Add is off while it is selected.
    EXPECT_FALSE(d->iAdd->isEnabled());
    d->iDeleteClick();
    EXPECT_EQ(d->RadioTree->currentItem(), d->Root);
    EXPECT_TRUE(d->iAdd->isEnabled());
    // Clicking the root with the mouse after the delete must keep Add on.
    QTest::mouseClick(d->RadioTree->viewport(), Qt::LeftButton, {}, Centre(*d, d->Root));
    EXPECT_TRUE(d->iAdd->isEnabled());
    d->AddFolderClick();
    EXPECT_EQ(Dump(d->Root), "Root(Folder Name)");
}

TEST_F(OrganizerTest, TreeDropRules) {
    // In each node's data the first argument matches its parent's id and the second is its own.
    // The stack root owns every child added below it.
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

    // TreeDropRefusal returns the message that explains a refused drop, or an empty string when
    // the drop is allowed.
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
    // The added station takes Blues's id 3 as its parent. The move must keep that link, because
    // Blues keeps its own id.
    ASSERT_EQ(Node(*d, "Jazz/Blues/Station Name")->Data().ParentId, 3);

    // DragTo drags the selected node onto the node at the given path and reports whether the drop
    // went through.
    const DragResult moved = DragTo(*d, "Root");
    EXPECT_TRUE(moved.dropped);
    EXPECT_EQ(Dump(d->Root),
              "Root(Abc,Low,Talk,Jazz(smooth),Root(Under the other Root,Blues(Station Name)))");
    // Only the moved folder's parent id changes, to 5 (the folder named "Root"). Its own id and
    // the parent id of its child stay the same.
    EXPECT_EQ(Node(*d, "Root/Blues")->Data().ParentId, 5);
    EXPECT_EQ(Node(*d, "Root/Blues")->Data().Id, 3);
    EXPECT_EQ(Node(*d, "Root/Blues/Station Name")->Data().ParentId, 3);
    EXPECT_TRUE(Node(*d, "Root")->isExpanded());
    EXPECT_TRUE(Node(*d, "Root/Blues")->isExpanded());
    EXPECT_EQ(d->RadioTree->currentItem(), Node(*d, "Root/Blues"));
    EXPECT_TRUE(scripted->requests.isEmpty());

    // A refused move says why, without a beep, and leaves the tree.
    Select(*d, "Root");
    // Dragging the folder "Root" onto its own child Blues is refused. The event is still accepted,
    // so the refusal comes from the organizer's own message.
    const DragResult refused = DragTo(*d, "Root/Blues");
    EXPECT_TRUE(refused.accepted);
    ASSERT_EQ(scripted->requests.size(), 1);
    EXPECT_EQ(scripted->requests[0].text, "Cant drop parent onto child");
    EXPECT_FALSE(scripted->requests[0].beep);
    EXPECT_EQ(Node(*d, "Root/Blues")->Data().ParentId, 5);

    // Data from anywhere else is not taken.
    QMimeData foreign;
    foreign.setText("Jazz");
    // Plain text from outside the tree is not accepted on a drag-over.
    EXPECT_FALSE(DragOver(d->RadioTree->viewport(), Centre(*d, d->Root), &foreign).accepted);

    d->btOk->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    const QByteArray stored = ReadBytes(ArchivePath());
    // Each stored row matches the node's data: Blues as id 3 under 5, and the new station as id 13
    // under 3, with its frequency zero-padded to 087.000.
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
        // The decimal separator is a comma only while OK writes, so the rows are written with
        // commas and read back in the dot locale.
        SetDecimalSeparatorForTesting(QChar(','));
        d->btOk->click();
        SetDecimalSeparatorForTesting(QChar('.'));
        EXPECT_EQ(d->result(), QDialog::Accepted);
    }
    const IniFile stored(ArchivePath());
    // Nine rows, one for each node below the top root: the eight read from the archive plus the
    // added folder.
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
    // NextId 13 on reopening is the id the added folder was given in the first session.
    EXPECT_EQ(again->NextId, 13);
}

// Whatever name the rename accepts reads back as it stands after OK and a new opening, with
// every node below it: blanks of any kind go at its ends, a line break is a blank, and a name
// is cut between whole characters to what every row of the archive keeps.
TEST_F(OrganizerTest, ANameReadsBackAsTheRenameAcceptedIt) {
    // An emoji is a surrogate pair, two UTF-16 units, so cutting a name must not split it.
    const QString emoji = QString::fromUtf8("\U0001F600");
    // Cases include: a name trimmed to a sibling's "Root" is refused and keeps "Jazz". A name that
    // is one unit short of the limit and then an emoji loses the emoji whole. A lone high
    // surrogate is written as "?".
    struct Case {
        QString typed;
        QString accepted;
    } cases[] = {
        {QString::fromUtf8("\u3000"), "Jazz"}, // nothing is left: the old name stays
        {QString::fromUtf8("Late\u00A0"), "Late"},
        {QString::fromUtf8("Root\u00A0"), "Jazz"}, // the name of a sibling
        {"Line\nbreak", "Line break"},
        {"\t Swing \r\n", "Swing"},
        {QString::fromUtf8("\u00DCn\u00EF \u65E5\u672C ") + emoji,
         QString::fromUtf8("\u00DCn\u00EF \u65E5\u672C ") + emoji},
        {QString(1100, 'a'), QString(kArchiveNameMax, 'a')},
        {QString(kArchiveNameMax - 1, 'b') + emoji, QString(kArchiveNameMax - 1, 'b')},
        {QString(1006, 'c') + emoji, QString(kArchiveNameMax, 'c')},
        {"Half" + QString(QChar(0xD800)) + "pair", "Half?pair"},
    };
    for (const Case& c : cases) {
        WriteArchive();
        {
            auto d = Open();
            Select(*d, "Jazz");
            // Jazz is fourth under the top root and stays at that position after the rename, so
            // the check uses child(3) instead of a path.
            PasteName(*d, c.typed);
            EXPECT_EQ(Node(*d, "")->child(3)->text(0), c.accepted) << c.typed.toStdString();
            d->btOk->click();
            EXPECT_EQ(d->result(), QDialog::Accepted) << c.typed.toStdString();
        }
        auto again = Open();
        // On reopening the tree is sorted again under the new name, so Jazz is found by its id 1.
        tOrganizerNode* jazz = NodeById(*again, 1);
        ASSERT_NE(jazz, nullptr) << c.typed.toStdString();
        EXPECT_EQ(jazz->text(0), c.accepted) << c.typed.toStdString();
        EXPECT_EQ(Dump(jazz), c.accepted + "(smooth,Blues)");
    }
}

TEST_F(OrganizerTest, ARefusedWriteKeepsTheOldArchiveAndTheDialogOpen) {
    WriteArchive();
    auto d = Open();
    Select(*d, "Jazz");
    d->iDeleteClick();
    // The refused write is switched on only for the first OK click, so the second click must
    // succeed.
    SetIniWriteRefusedForTesting(true);
    d->btOk->click();
    SetIniWriteRefusedForTesting(false);
    ASSERT_EQ(scripted->requests.size(), 1);
    EXPECT_EQ(scripted->requests[0].text, "Unable to write to " + ArchivePath());
    EXPECT_TRUE(scripted->requests[0].beep);
    // The file's bytes are exactly what WriteArchive put there: a failed write leaves the old
    // archive whole.
    EXPECT_EQ(ReadBytes(ArchivePath()), kArchive);
    EXPECT_TRUE(d->isVisible());
    d->btOk->click(); // the next try goes through
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_FALSE(ReadBytes(ArchivePath()).contains("Jazz"));
}

TEST_F(OrganizerTest, CancelEscapeAndTheCloseBoxWriteNothing) {
    // Each way of closing must reject the dialog, hide it and leave the archive's bytes untouched,
    // even after a delete.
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
    // Cancelling with no archive must not create an empty one.
    Open()->btCancel->click();
    EXPECT_FALSE(QFile::exists(ArchivePath()));
}
