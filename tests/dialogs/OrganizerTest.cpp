// The organiser's tuner panel, scan and preset buttons, its opener and its layout.
#include "OrganizerFixture.h"
#include "support/FormChecks.h"

using namespace veltora;
using namespace veltora::test;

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

// Showing a station never changes it: one the card cannot tune is shown as it is held, out of
// range, while the card plays its band's start; one off the card's grid is shown as held and
// the card tunes the nearest point. OK writes every row back as it was.
TEST_F(OrganizerTest, ShowingAStationNeverChangesIt) {
    const QByteArray archive = "[Archive]\n"
                               "Rows=4\n"
                               "Row1=2 1 0 M 098.510 Off grid\n"
                               "Row2=2 2 0 M 100.000 High\n"
                               "Row3=2 3 0 M 080.000 Low\n"
                               "Row4=2 4 0 M 091.000 Edge\n";
    struct Case {
        bool japanese;
        const char* node;
        double card;        // where the card is then
        const char* digits; // what the panel shows
        bool out;
    } cases[] = {
        {true, "High", 76.0, "100000", true},       {true, "Off grid", 76.0, " 98510", true},
        {true, "Low", 80.0, " 80000", false},       {true, "Edge", 91.0, " 91000", false},
        {false, "Off grid", 98.5, " 98510", false}, {false, "Low", 87.0, " 80000", true},
    };
    for (const Case& c : cases) {
        Remake(mRadioMan, c.japanese ? "JapaneseFM=1\n" : "");
        WriteArchive(archive);
        QSet<QString> before;
        for (int i = 1; i <= 4; ++i) {
            before << IniFile(ArchivePath())
                          .ReadString(kArchiveSection, "Row" + QString::number(i), {});
        }
        auto d = Open();
        Select(*d, c.node);
        EXPECT_EQ(CardMHz(), c.card) << c.node;
        QString digits;
        for (TDisplay* digit : d->Dig) {
            digits += QChar(digit->Digit());
        }
        EXPECT_EQ(digits, c.digits) << c.node;
        EXPECT_EQ(d->LOut->isVisible(), c.out) << c.node;
        d->btOk->click();
        QSet<QString> after;
        const IniFile stored(ArchivePath());
        for (int i = 1; i <= 4; ++i) {
            after << stored.ReadString(kArchiveSection, "Row" + QString::number(i), {});
        }
        EXPECT_EQ(after, before) << c.node;
    }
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

// A press that starts a drag selects the node it is on: the panel shows that station, and what
// the panel does next goes into it, not into the station shown before.
TEST_F(OrganizerTest, ThePanelFollowsAPressThatStartsADrag) {
    struct Case {
        const char* how;
        std::function<DragResult(tdOrganizer&)> drag;
    } cases[] = {
        {"onto a preset", [](tdOrganizer& d) { return DragToPreset(d, 8); }},
        {"into a folder", [](tdOrganizer& d) { return DragTo(d, "Root"); }},
        {"given up",
         [](tdOrganizer& d) {
             const std::unique_ptr<QMimeData> data(d.RadioTree->NodeMimeData());
             return DragOver(d.Presets->Button(8), QPoint(5, 5), data.get(), false);
         }},
    };
    for (const Case& c : cases) {
        WriteArchive();
        auto d = Open();
        Select(*d, "Jazz/smooth");
        tStation* abc = Node(*d, "Abc")->Station();
        // The drag takes the release: the tree sees the press alone.
        QTest::mousePress(d->RadioTree->viewport(), Qt::LeftButton, {},
                          Centre(*d, Node(*d, "Abc")));
        EXPECT_EQ(d->Frequency->value(), 107000) << c.how;
        EXPECT_NEAR(CardMHz(), 107.0, 1e-9) << c.how;
        c.drag(*d);
        d->btTuneNext->click();
        EXPECT_NEAR(abc->Frequency, 107.025, 1e-9) << c.how;
        EXPECT_NEAR(Node(*d, "Jazz/smooth")->Station()->Frequency, 98.5, 1e-9) << c.how;
    }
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
        tdOrganizer d(w->DialogHost(), w->Favorites, SettingsOf(*w), w.get());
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

// Every control of the organiser's groups lies under the group's title and inside its frame, as
// each style draws them, on either band; the first row of preset buttons keeps off the frame line.
TEST_F(OrganizerTest, NoControlLiesOnAGroupsFrame) {
    WriteArchive();
    InEveryStyle([&] {
        auto d = Open();
        for (const char* station : {"Jazz/smooth", "Talk"}) {
            SCOPED_TRACE(station);
            Select(*d, station);
            ExpectClearOfFrames(*d);
        }
        ExpectOffTheFrameLine(*d->GroupBox1, *d->Presets);
    });
}

TEST_F(OrganizerTest, PresetDropRules) {
    tFavorites table = EmptyFavorites();
    table[9] = {"Stored", 98.5, bFM, false, true};
    table[10] = {"Not used", 95.0, bFM, false, false};
    tOrganizerNode folder(std::make_unique<tFolder>(0, 1), "Folder");
    tOrganizerNode fm(std::make_unique<tStation>(0, 2, bFM, 95.0), QString(45, QChar('n')));
    tOrganizerNode same(std::make_unique<tStation>(0, 3, bFM, 98.5004), "Same");
    tOrganizerNode otherBand(std::make_unique<tStation>(0, 4, bAM, 98.5), "Other band");
    tOrganizerNode zero(std::make_unique<tStation>(0, 5, bFM, 0.0), "Zero");
    struct Case {
        bool scanning, fromTree;
        const QTreeWidgetItem* node;
        bool stored;
    } cases[] = {
        {false, true, &fm, true},        {true, true, &fm, false},      {false, false, &fm, false},
        {false, true, &folder, false},   {false, true, nullptr, false}, {false, true, &same, false},
        {false, true, &otherBand, true}, {false, true, &zero, false},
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

// The window opens the organiser over its own card, preset table and values.
TEST_F(OrganizerTest, TheWindowHandsTheOrganizerItsOwnStateAndValues) {
    WriteArchive();
    w.reset(); // before its rig goes
    auto env = EnvFor(mRadioTrack);
    int opened = 0;
    env.execDialog = [&](QDialog& dialog) {
        auto& d = dynamic_cast<tdOrganizer&>(dialog);
        ++opened;
        EXPECT_EQ(Dump(d.Root), kTree); // the archive beside the window's configuration
        EXPECT_EQ(d.Threshold, 1);
        EXPECT_EQ(d.Step->text(), "150");
        EXPECT_EQ(d.StepSlider->minimum(), 2);
        EXPECT_EQ(d.StepSlider->maximum(), 13);
        EXPECT_EQ(d.Frequency->maximum(), 100000);
        EXPECT_EQ(d.Frequency->singleStep(), 500);
        EXPECT_EQ(d.Presets->Button(2)->property("Glyph").toString(), "BT1OFF");
        EXPECT_EQ(d.Presets->Button(3)->property("Glyph").toString(), "BT5OFF");
        Select(d, "Jazz");
        d.AddStationClick();
        EXPECT_EQ(Node(d, "Jazz/Station Name")->Station()->Frequency, kJapaneseFMLowerLimit);
        // The window's card plays; its table and current preset change at once.
        Select(d, "Jazz/smooth");
        EXPECT_NEAR(rig->radioTrack.tunedMHz, 98.5, 1e-6);
        Select(d, "Talk");
        EXPECT_TRUE(DragToPreset(d, 7).dropped);
        EXPECT_EQ(w->Favorites[7].Name, "Talk");
        EXPECT_EQ(w->CurrentPreset, 7);
        return int(QDialog::Rejected);
    };
    WriteIni("[Configuration]\nHardware=1\nPort=1\n" + kVolumeOnCard +
             "[Presets]\nList=2,\nStation02=M 101.300 Alpha\n" + kVolumeUp);
    w = std::make_unique<tdMain>(env);
    w->CheckIfTunedST = 1;
    w->TuneStep = 0.15;
    w->JapaneseFM = true;
    w->ColorFavAssButtonFM = 1;
    w->ColorFavAssButtonAM = 3;
    w->ColorFavNotAssButton = 5;
    {
        const QSignalBlocker quietStep(w->sStep);
        const QSignalBlocker quietFrequency(w->sFrequency);
        w->sStep->setRange(2, 13);
        w->sFrequency->setMaximum(100000);
        w->sFrequency->setSingleStep(500);
    }
    w->Stations_Organize();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(w->Favorites[7].Name, "Talk"); // Cancel keeps it
}

// The organiser needs no main window: a card to play, a preset table and its opening values.
class OrganizerWithoutAWindowTest : public OrganizerTest {
protected:
    void SetUp() override { MainWindowFixture::SetUp(); }
};

TEST_F(OrganizerWithoutAWindowTest, ItWorksOnTheCardTableAndValuesItIsGiven) {
    WriteArchive();
    rig = std::make_unique<EmulatedRig>(mRadioTrack);
    const auto card = rig->OpenCard();
    card->Tune(true, bFM, 87.5); // the window's start tunes the card
    FakeDialogHost host(*card);
    tFavorites table = EmptyFavorites();
    table[3] = {"Three", 90.0, bFM, true, true};
    host.currentPreset = 3;
    const tOrganizerSettings settings{.TuneStep = 0.1,
                                      .CheckIfTunedST = 3,
                                      .JapaneseFM = false,
                                      .Colours = {1, 3, 5},
                                      .ArchiveFolder = dir.path(),
                                      .StepMinimum = 2,
                                      .StepMaximum = 12,
                                      .FrequencyMaximum = 108000,
                                      .FrequencySingleStep = 1000};
    tdOrganizer d(host, table, settings, nullptr);
    d.show();
    EXPECT_EQ(Dump(d.Root), kTree);
    EXPECT_EQ(d.Step->text(), "100");
    EXPECT_EQ(d.StepSlider->value(), 4);
    EXPECT_EQ(d.StepSlider->maximum(), 12);
    EXPECT_EQ(d.Presets->Button(3)->property("Glyph").toString(), "BT1OFF");

    Select(d, "Jazz/smooth");
    EXPECT_NEAR(rig->radioTrack.tunedMHz, 98.5, 1e-6);
    Select(d, "Talk");
    EXPECT_TRUE(DragToPreset(d, 7).dropped);
    EXPECT_EQ(table[7].Name, "Talk");
    EXPECT_FALSE(table[3].Active);
    EXPECT_EQ(host.currentPreset, 7);
    EXPECT_EQ(d.Presets->Button(7)->property("Glyph").toString(), "BT3ON");

    // A stop the host had left is not this scan's; one asked meanwhile ends it.
    Select(d, "Jazz/smooth");
    host.stopRequest = true;
    int ticks = 0;
    QTimer timer; // runs inside the scan
    QObject::connect(&timer, &QTimer::timeout, &d, [&] {
        if (++ticks == 2) {
            timer.stop();
            host.stopRequest = true;
        }
    });
    timer.start(0);
    rig->radioTrack.frames = 0;
    d.btScanPrev->click();
    EXPECT_GE(rig->radioTrack.frames, 1);
    EXPECT_LE(rig->radioTrack.frames, 2);
    EXPECT_FALSE(d.Scanning);

    Select(d, "Jazz");
    d.AddFolderClick();
    d.btOk->click();
    EXPECT_TRUE(ReadBytes(ArchivePath()).contains(" 1 X 000.000 Folder Name\n"));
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
