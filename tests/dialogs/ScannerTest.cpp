#include "dialogs/Scanner.h"
#include "controls/PresetButtons.h"
#include "mainwindow/MainWindow.h"
#include "radiocard/FrequencyText.h"
#include "support/DragEvents.h"
#include "support/Fake/FakeDialogHost.h"
#include "support/FormChecks.h"
#include "support/MainWindowFixture.h"
#include "support/OwnDisplay.h"
#include "support/QtPrinters.h"
#include "support/Services.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>
#include <gtest/gtest.h>

using namespace veltora;
using namespace veltora::test;

namespace {

class ScannerTest : public MainWindowFixture {
protected:
    std::unique_ptr<tdMain> Window(tModel model = mRadioTrack, const QString& ini = {}) {
        MainWindowEnv env = EnvFor(model);
        env.execDialog = [this](QDialog& dialog) {
            auto* scanner = qobject_cast<tdScanner*>(&dialog);
            if (scanner == nullptr || !drive) {
                ADD_FAILURE() << "an unexpected dialog";
                return int(QDialog::Rejected);
            }
            ++opened;
            return drive(*scanner);
        };
        WriteIni(QStringLiteral("[Configuration]\nHardware=%1\nPort=1\nLastStation=0\n")
                     .arg(ModelToConfig(model)) +
                 ini);
        auto w = std::make_unique<tdMain>(env);
        rig->Tuner().stations = {{88.1, true}, {95.0, false}};
        return w;
    }

    // What the window's opener hands the scanner.
    static tScannerSettings SettingsOf(const tdMain& main) {
        return {.TuneStep = main.TuneStep,
                .CheckIfTunedST = main.CheckIfTunedST,
                .Colours = {main.ColorFavAssButtonFM, main.ColorFavAssButtonAM,
                            main.ColorFavNotAssButton},
                .StepMinimum = main.sStep->minimum(),
                .StepMaximum = main.sStep->maximum()};
    }

    // "088.100 S Name" for each row of the list.
    static QStringList Rows(const tdScanner& d) {
        QStringList rows;
        for (int i = 0; i < d.Found->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = d.Found->topLevelItem(i);
            rows << (item->text(0) + ' ' + item->text(1) + ' ' + item->text(2)).trimmed();
        }
        return rows;
    }

    static QImage Paint(const tdScanner& d) {
        QImage image(d.Spectrum->size(), QImage::Format_RGB32);
        image.fill(Qt::darkGray);
        QPainter painter(&image);
        d.SpectrumPaint(painter);
        return image;
    }

    // The column of the spectrum where the bar of frequency f stands on the design size.
    static int BarX(double f, double low = 87.0, double high = 108.0) {
        return 10 + static_cast<int>(std::nearbyint(495 * (f - low) / (high - low)));
    }

    // The colours down column x between the top line and the base line.
    static QSet<QRgb> Column(const QImage& image, int x) {
        QSet<QRgb> colours;
        for (int y = 19; y < 70; ++y) {
            colours.insert(image.pixel(x, y) & 0xFFFFFF);
        }
        return colours;
    }

    static QString Glyph(const tdScanner& d, int n) {
        return d.Presets->Button(n)->property("Glyph").toString();
    }

    // The user chooses a row of the list, as a click does.
    static void ChooseRow(tdScanner& d, int row) {
        QTest::mouseClick(d.Found->viewport(), Qt::LeftButton, {},
                          d.Found->visualItemRect(d.Found->topLevelItem(row)).center());
    }

    // The chosen row dragged onto preset n's button and let go there.
    static DragResult DropRow(tdScanner& d, int n) {
        const std::unique_ptr<QMimeData> data(d.Found->RowMimeData());
        if (!data) {
            QMimeData empty;
            return DragOver(d.Presets->Button(n), QPoint(5, 5), &empty);
        }
        return DragOver(d.Presets->Button(n), QPoint(5, 5), data.get());
    }

    std::function<int(tdScanner&)> drive;
    int opened = 0;
};

constexpr QRgb kMagenta = 0xFF00FF;
constexpr QRgb kYellow = 0xFFFF00;
constexpr QRgb kBlack = 0x000000;

TEST_F(ScannerTest, ASweepListsAndDrawsTheStationsOfTheBand) {
    auto w = Window(mRadioTrack, "[Presets]\nList=1,\nStation01=M 095.000 Five\n");
    // An emptied entry before it at the same frequency gives no name.
    w->Favorites[1].Used = false;
    w->Favorites[2] = w->Favorites[1];
    w->Favorites[1].Name.clear();
    w->Favorites[2].Used = true;
    w->Favorites[2].Name = QStringLiteral("Five");
    tdScanner d(w->DialogHost(), w->Favorites, SettingsOf(*w), w.get());
    EXPECT_EQ(d.SweepLow, 87.0);
    EXPECT_EQ(d.SweepHigh, 108.0);
    d.btScan->click();

    EXPECT_EQ(Rows(d),
              (QStringList{QStringLiteral("088.100 S"), QStringLiteral("095.000 M Five")}));
    // Every step counted from the low end, the last one exactly on the band's top.
    ASSERT_EQ(d.FoundList.size(), 841u);
    EXPECT_EQ(FrequencyText(d.FoundList[44].Frequency), QStringLiteral("088.100"));
    EXPECT_TRUE(d.FoundList[44].Stereo);
    EXPECT_EQ(d.FoundList[44].Level, 3);
    EXPECT_EQ(d.FoundList[320].Level, 3);
    EXPECT_FALSE(d.FoundList[320].Stereo);
    EXPECT_EQ(d.FoundList[321].Level, 255);
    EXPECT_EQ(d.FoundList.back().Frequency, 108.0);
    EXPECT_NEAR(rig->Tuner().tunedMHz, 108.0, 1e-6);
    EXPECT_FALSE(d.Scanning);
    EXPECT_TRUE(d.btScan->isEnabled());
    EXPECT_FALSE(d.btStop->isEnabled());
    EXPECT_TRUE(d.btOk->isEnabled());

    // The bars: magenta for stereo at 88.1, yellow for mono at 95.0, nothing in between.
    const QImage image = Paint(d);
    EXPECT_EQ(Column(image, BarX(88.1)), QSet<QRgb>{kMagenta});
    EXPECT_EQ(Column(image, BarX(95.0)), QSet<QRgb>{kYellow});
    EXPECT_EQ(Column(image, BarX(91.0)), QSet<QRgb>{kBlack});
    // The top line and the base line across the scale.
    EXPECT_EQ(image.pixel(200, 18) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(image.pixel(200, 70) & 0xFFFFFF, 0xFFFFFFu);
    // A tick under every MHz: 87 at x 10, 108 at x 505.
    for (int x : {9, 10, 11, 504, 505, 506}) {
        EXPECT_EQ(image.pixel(x, 72) & 0xFFFFFF, 0xFFFFFFu) << x;
    }

    // A second sweep replaces the rows and the bars.
    rig->Tuner().stations = {{100.0, false}};
    d.btScan->click();
    EXPECT_EQ(Rows(d), QStringList{QStringLiteral("100.000 M")});
    const QImage again = Paint(d);
    EXPECT_EQ(Column(again, BarX(88.1)), QSet<QRgb>{kBlack});
    EXPECT_EQ(Column(again, BarX(100.0)), QSet<QRgb>{kYellow});
}

TEST_F(ScannerTest, TheLegendNamesTheColoursOfTheCardsBars) {
    struct Case {
        tModel model;
        QString status;      // the row of the stereo station at 95.0
        QRgb bar;            // its bar
        QList<QRgb> samples; // the legend's sample lines, left to right
    } cases[] = {
        {mRadioTrack, QStringLiteral("S"), kMagenta, {kMagenta, kYellow}},
        // No stereo detection: every station is "T" and drawn yellow, as the one sample line.
        {mZoltrix, QStringLiteral("T"), kYellow, {kYellow}},
    };
    for (const Case& c : cases) {
        auto w = Window(c.model);
        rig->Tuner().stations = {{95.0, true}};
        tdScanner d(w->DialogHost(), w->Favorites, SettingsOf(*w), w.get());
        d.btScan->click();
        ASSERT_EQ(d.Found->topLevelItemCount(), 1) << c.model;
        EXPECT_EQ(d.Found->topLevelItem(0)->text(1), c.status) << c.model;
        const QImage image = Paint(d);
        QList<QRgb> samples; // each run of colour along the legend's line once
        for (int x = 0; x < image.width(); ++x) {
            const QRgb colour = image.pixel(x, 9) & 0xFFFFFF;
            if ((colour == kMagenta || colour == kYellow) &&
                (samples.isEmpty() || samples.back() != colour ||
                 image.pixel(x - 1, 9) != image.pixel(x, 9))) {
                samples << colour;
            }
        }
        EXPECT_EQ(samples, c.samples) << c.model;
        EXPECT_EQ(Column(image, BarX(95.0)), QSet<QRgb>{c.bar}) << c.model;
    }
}

// Every control of the scanner's groups lies under the group's title and inside its frame, as
// each style draws them; the first row of preset buttons keeps off the frame line.
TEST_F(ScannerTest, NoControlLiesOnAGroupsFrame) {
    auto w = Window();
    InEveryStyle([&] {
        tdScanner d(w->DialogHost(), w->Favorites, SettingsOf(*w), w.get());
        d.show();
        ExpectClearOfFrames(d);
        ExpectOffTheFrameLine(*d.GroupBox1, *d.Presets);
    });
}

TEST_F(ScannerTest, StopAfterTheFirstStep) {
    auto w = Window();
    rig->Tuner().stations = {{87.0, false}, {88.1, true}};
    tdScanner d(w->DialogHost(), w->Favorites, SettingsOf(*w), w.get());
    QTimer::singleShot(0, &d, [&] {
        EXPECT_TRUE(d.Scanning);
        EXPECT_TRUE(d.btStop->isEnabled());
        EXPECT_FALSE(d.btScan->isEnabled());
        d.btStop->click();
    });
    d.btScan->click();
    EXPECT_EQ(d.FoundList.size(), 1u);
    EXPECT_EQ(Rows(d), QStringList{QStringLiteral("087.000 M")});
    EXPECT_NEAR(rig->Tuner().tunedMHz, 87.0, 1e-6);
}

TEST_F(ScannerTest, NoWayOfClosingWorksDuringASweep) {
    auto w = Window();
    tdScanner d(w->DialogHost(), w->Favorites, SettingsOf(*w), w.get());
    d.show();
    struct Attempt {
        const char* name;
        std::function<void()> close;
    } attempts[] = {
        {"Escape", [&] { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"the close box", [&] { d.close(); }},
        {"reject", [&] { d.reject(); }},
        {"accept", [&] { d.accept(); }},
        {"OK", [&] { d.btOk->click(); }},
        {"Cancel", [&] { d.btCancel->click(); }},
    };
    int tried = 0;
    QTimer::singleShot(0, &d, [&] {
        for (const Attempt& a : attempts) {
            a.close();
            EXPECT_TRUE(d.isVisible()) << a.name;
            ++tried;
        }
        EXPECT_FALSE(d.btOk->isEnabled());
        EXPECT_FALSE(d.btCancel->isEnabled());
        EXPECT_FALSE(d.btHelp->isEnabled());
        d.btStop->click();
    });
    d.btScan->click();
    EXPECT_EQ(tried, 6);
    EXPECT_TRUE(d.isVisible());
    // Once the sweep is over the dialog closes as usual.
    d.btCancel->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

TEST_F(ScannerTest, TheMainWindowsStopEndsTheSweepButAnOldStopDoesNot) {
    auto w = Window();
    // A stop left from an earlier scan of the main window.
    w->StopRequest = true;
    tdScanner d(w->DialogHost(), w->Favorites, SettingsOf(*w), w.get());
    d.btScan->click();
    EXPECT_EQ(d.FoundList.size(), 841u);

    w->StopRequest = false;
    int steps = 0;
    QTimer::singleShot(0, &d, [&] {
        steps = static_cast<int>(d.FoundList.size());
        w->StopRequest = true; // the program's exit asks every loop to end
    });
    d.btScan->click();
    EXPECT_EQ(static_cast<int>(d.FoundList.size()), steps);
    EXPECT_LT(steps, 841);
}

TEST_F(ScannerTest, ListeningAndFineTuningWithinTheNeighboursGap) {
    auto w = Window(mAztech); // a card that switches stereo
    rig->Tuner().stations = {{90.0, false}, {90.1, true}};
    tdScanner d(w->DialogHost(), w->Favorites, SettingsOf(*w), w.get());
    d.show();
    d.btScan->click();
    ASSERT_EQ(Rows(d), (QStringList{QStringLiteral("090.000 M"), QStringLiteral("090.100 S")}));
    EXPECT_FALSE(d.btTuneNext->isEnabled()); // no row chosen yet

    // Choosing a row tunes the card to it, in stereo.
    QTest::mouseClick(d.Found->viewport(), Qt::LeftButton, {},
                      d.Found->visualItemRect(d.Found->topLevelItem(1)).center());
    EXPECT_NEAR(rig->Tuner().tunedMHz, 90.1, 1e-6);
    EXPECT_TRUE(rig->Tuner().stereoWanted);
    QTest::keyClick(d.Found, Qt::Key_Up);
    EXPECT_NEAR(rig->Tuner().tunedMHz, 90.0, 1e-6);

    // A step of 0.1 MHz: 90.000 cannot move up onto its neighbour.
    d.StepSlider->setValue(4);
    EXPECT_EQ(d.Step->text(), QStringLiteral("100"));
    QTest::keyClick(d.Found, Qt::Key_Down);
    QTest::keyClick(d.Found, Qt::Key_Up);
    EXPECT_FALSE(d.btTuneNext->isEnabled());
    EXPECT_TRUE(d.btTunePrev->isEnabled());
    // A step of 0.05 MHz: once up to 90.050, then no further.
    d.btSpinStep->Bottom->click();
    d.btSpinStep->Bottom->click();
    EXPECT_EQ(d.Step->text(), QStringLiteral("50"));
    EXPECT_EQ(d.StepSlider->value(), 2);
    QTest::keyClick(d.Found, Qt::Key_Down);
    QTest::keyClick(d.Found, Qt::Key_Up);
    ASSERT_TRUE(d.btTuneNext->isEnabled());
    d.btTuneNext->click();
    EXPECT_EQ(Rows(d).first(), QStringLiteral("090.050 M"));
    EXPECT_NEAR(rig->Tuner().tunedMHz, 90.05, 1e-6);
    EXPECT_FALSE(rig->Tuner().stereoWanted);
    EXPECT_FALSE(d.btTuneNext->isEnabled());
    d.btTuneNext->click();
    EXPECT_EQ(Rows(d).first(), QStringLiteral("090.050 M"));
    // Its sweep record and its bar stay where the sweep found it.
    EXPECT_EQ(Column(Paint(d), BarX(90.0)), QSet<QRgb>{kYellow});
    // Back down: the first row's floor is the band's low end.
    d.btTunePrev->click();
    EXPECT_EQ(Rows(d).first(), QStringLiteral("090.000 M"));
}

TEST_F(ScannerTest, TheMouseOverTheSpectrum) {
    auto w = Window();
    rig->Tuner().stations = {{87.0, false}, {98.0, true}};
    tdScanner d(w->DialogHost(), w->Favorites, SettingsOf(*w), w.get());
    d.show();
    d.btScan->click();
    struct Case {
        QPoint at;
        const char* shown; // nullptr: hidden
    } cases[] = {
        {{10, 45}, "087.000"}, {{505, 45}, "108.000"}, {{9, 45}, nullptr},
        {{200, 19}, nullptr},  {{200, 71}, nullptr},   {{BarX(98.0), 20}, "098.000"},
    };
    for (const Case& c : cases) {
        d.SpectrumMouseMove(c.at);
        EXPECT_EQ(d.LFreq->isVisible(), c.shown != nullptr) << c.at.x() << "," << c.at.y();
        if (c.shown) {
            EXPECT_EQ(d.LFreq->text(), QString::fromLatin1(c.shown));
        }
    }
    // A press on a station's place selects its row without tuning.
    const double tuned = rig->Tuner().tunedMHz;
    QTest::mouseClick(d.Spectrum, Qt::LeftButton, {}, QPoint(BarX(98.0), 40));
    ASSERT_NE(d.Found->currentItem(), nullptr);
    EXPECT_EQ(d.Found->currentItem()->text(0), QStringLiteral("098.000"));
    EXPECT_EQ(rig->Tuner().tunedMHz, tuned);
    // The mouse moving over the box shows the frequency under it. The event goes to the box
    // itself: the main window, shown too, may lie under the cursor on the offscreen screen.
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 45), d.Spectrum->mapToGlobal(QPointF(10, 45)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(d.Spectrum, &move);
    EXPECT_EQ(d.LFreq->text(), QStringLiteral("087.000"));
}

TEST_F(ScannerTest, TheSignalStrengthGroupIsOfferedOnlyByACardThatReportsIt) {
    auto w = Window();
    tdScanner d(w->DialogHost(), w->Favorites, SettingsOf(*w), w.get());
    EXPECT_FALSE(d.GroupBox3->isEnabled());
    EXPECT_EQ(d.SStrenght->value(), 3);
    EXPECT_EQ(d.SStrenght->maximum(), 3);
    EXPECT_EQ(d.LWeak->palette().color(QPalette::WindowText), QColor(Qt::gray));
    EXPECT_EQ(d.GroupBox3->title(), QStringLiteral("Check for this signal strenght"));

    HelpRecorder help;
    d.btHelp->click();
    EXPECT_EQ(help.topics, QStringList{QStringLiteral("The_scanner")});
}

TEST_F(ScannerTest, TheScannerOpensOnlyOnFM) {
    auto w = Window(mRadioMan);
    drive = [](tdScanner& d) { return d.result(); };
    w->TuneTo(bAM, false, 0.999);
    ASSERT_EQ(w->RadioCard->Band(), bAM);
    w->Stations_Scanner();
    EXPECT_EQ(opened, 0);
    w->TuneTo(bFM, false, 98.5);
    w->Busy = true; // a scan of the main window does not keep it closed
    w->findChild<QAction*>(QStringLiteral("msScanner"))->trigger();
    EXPECT_EQ(opened, 1);
}

TEST_F(ScannerTest, ARowDroppedOnAPresetButtonIsStoredInTheCopy) {
    auto w = Window(mRadioTrack, "[Presets]\nList=1,3,\nStation01=M 095.000 Five\n"
                                 "Station03=K 001.008 Talk\n");
    // The current preset is an AM one (kept from another card).
    w->CurrentPreset = 3;
    w->Favorites[3].Active = true;
    tdScanner d(w->DialogHost(), w->Favorites, SettingsOf(*w), w.get());
    d.show();
    d.btScan->click();
    ASSERT_EQ(Rows(d),
              (QStringList{QStringLiteral("088.100 S"), QStringLiteral("095.000 M Five")}));
    EXPECT_EQ(Glyph(d, 1), QStringLiteral("BT2OFF"));
    EXPECT_EQ(Glyph(d, 3), QStringLiteral("BT0OFF"));
    EXPECT_EQ(Glyph(d, 5), QStringLiteral("BT4OFF"));
    EXPECT_EQ(d.Presets->Button(1)->toolTip(), QStringLiteral("095.000 - Five"));

    // Nothing is dragged without a chosen row.
    EXPECT_FALSE(DropRow(d, 5).accepted);
    // 95.0 FM is stored already: refused on every button, its own included.
    ChooseRow(d, 1);
    for (int n : {1, 5, 100}) {
        EXPECT_FALSE(DropRow(d, n).accepted) << n;
    }
    // Data of another source is not taken.
    QMimeData foreign;
    foreign.setText(QStringLiteral("095.000"));
    EXPECT_FALSE(DragOver(d.Presets->Button(5), QPoint(5, 5), &foreign).accepted);

    // 88.1 has no description: "????", stored, lit and current; the AM preset goes dark.
    ChooseRow(d, 0);
    EXPECT_TRUE(DropRow(d, 5).dropped);
    const tFavorite& five = d.WorkFavorites[5];
    EXPECT_TRUE(five.Used);
    EXPECT_EQ(five.Band, bFM);
    EXPECT_EQ(FrequencyText(five.Frequency), QStringLiteral("088.100"));
    EXPECT_EQ(five.Name, QStringLiteral("????"));
    EXPECT_EQ(d.CurrentPreset, 5);
    EXPECT_EQ(Glyph(d, 5), QStringLiteral("BT2ON"));
    EXPECT_EQ(Glyph(d, 3), QStringLiteral("BT0OFF"));
    EXPECT_FALSE(d.WorkFavorites[3].Active);
    EXPECT_EQ(d.Presets->Button(5)->toolTip(), QStringLiteral("088.100 - ????"));

    // Once preset 1 is cleared its station can go elsewhere, with the row's description.
    emit d.Presets->Button(1)->customContextMenuRequested(QPoint(2, 2));
    d.Presets->iClear->trigger();
    d.Presets->BtMenu->hide();
    ChooseRow(d, 1);
    EXPECT_TRUE(DropRow(d, 7).dropped);
    EXPECT_EQ(d.WorkFavorites[7].Name, QStringLiteral("Five"));
    EXPECT_EQ(d.CurrentPreset, 7);
    EXPECT_EQ(Glyph(d, 5), QStringLiteral("BT2OFF"));
    // None of it has reached the main window.
    EXPECT_FALSE(w->Favorites[5].Used);
    EXPECT_TRUE(w->Favorites[1].Used);
    EXPECT_EQ(w->CurrentPreset, 3);
}

constexpr char kRealDragChild[] = "VELTORA_SCANNER_DRAG_CHILD";

// Tells whether a drag has moved over the object it watches.
class DragMoveSeen : public QObject {
public:
    bool seen = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        seen = seen || event->type() == QEvent::DragMove;
        return false;
    }
};

// Runs on the display that ScannerTest.AFoundRowIsOnlyEverCopied starts; skipped elsewhere. The
// window system's own drag: a row pressed and moved onto a preset button with Shift held, which
// asks for a move where one is offered.
TEST_F(ScannerTest, AFoundRowIsOnlyEverCopiedOnARealDisplay) {
    if (!qEnvironmentVariableIsSet(kRealDragChild)) {
        GTEST_SKIP() << "part of ScannerTest.AFoundRowIsOnlyEverCopied, which starts it";
    }
    auto w = Window(mRadioTrack);
    tdScanner d(w->DialogHost(), w->Favorites, SettingsOf(*w), w.get());
    d.move(0, 0);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    d.btScan->click();
    ASSERT_EQ(Rows(d), (QStringList{QStringLiteral("088.100 S"), QStringLiteral("095.000 M")}));
    ChooseRow(d, 0);
    const QPoint from = d.Found->viewport()->mapToGlobal(
        d.Found->visualItemRect(d.Found->topLevelItem(0)).center());
    const QPoint to = d.Presets->Button(5)->mapToGlobal(d.Presets->Button(5)->rect().center());
    QStringList press{
        "keydown",   "shift", "mousemove", QString::number(from.x()), QString::number(from.y()),
        "mousedown", "1"};
    for (int i = 1; i <= 8; ++i) {
        const QPoint p = from + (to - from) * i / 8;
        press << "sleep"
              << "0.1"
              << "mousemove" << QString::number(p.x()) << QString::number(p.y());
    }
    // The drag runs its own loop: the input goes on meanwhile, while events are processed. The
    // button is let go once the drag has reached the preset button and the moves are all out,
    // however slowly the machine runs the loop; after a long while in any case, so that a drag
    // that never arrives ends.
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    DragMoveSeen over;
    d.Presets->Button(5)->installEventFilter(&over);
    QProcess pressing;
    QProcess releasing;
    bool released = false;
    QElapsedTimer clock;
    clock.start();
    QTimer releaser;
    QObject::connect(&releaser, &QTimer::timeout, [&] {
        const bool ready = over.seen && pressing.state() == QProcess::NotRunning;
        if (!released && (ready || clock.elapsed() > 20000)) {
            released = true;
            releasing.start(xdotool, {"mouseup", "1", "keyup", "shift"});
        }
    });
    releaser.start(20);
    pressing.start(xdotool, press);
    ASSERT_TRUE(
        WaitUntil([&] { return released && releasing.state() == QProcess::NotRunning; }, 30000));
    EXPECT_TRUE(over.seen) << "the drag never reached the preset button";
    WaitUntil([&] { return d.WorkFavorites[5].Used; }, 3000);

    EXPECT_TRUE(d.WorkFavorites[5].Used) << "the drop stores the row";
    EXPECT_EQ(FrequencyText(d.WorkFavorites[5].Frequency), QStringLiteral("088.100"));
    EXPECT_EQ(Rows(d), (QStringList{QStringLiteral("088.100 S"), QStringLiteral("095.000 M")}))
        << "the row stays in the list";
}

TEST_F(ScannerTest, AFoundRowIsOnlyEverCopied) {
    const OwnDisplayRun run = RunOnOwnDisplay(
        QStringLiteral("ScannerTest.AFoundRowIsOnlyEverCopiedOnARealDisplay"), kRealDragChild);
    if (!run.missing.isEmpty()) {
        GTEST_SKIP() << "needs " << run.missing.toStdString();
    }
    ASSERT_TRUE(run.failure.isEmpty()) << run.failure.toStdString();
    ASSERT_TRUE(run.finished) << "the dragging program did not finish:\n"
                              << run.output.toStdString();
    EXPECT_TRUE(run.passed) << run.output.toStdString();
}

TEST_F(ScannerTest, DuringASweepNoPresetChanges) {
    auto w = Window(mRadioTrack, "[Presets]\nList=1,\nStation01=M 095.000 Five\n");
    tdScanner d(w->DialogHost(), w->Favorites, SettingsOf(*w), w.get());
    d.show();
    rig->Tuner().stations = {{87.0, false}, {101.0, false}};
    d.btScan->click();
    ChooseRow(d, 1);
    QTimer::singleShot(0, &d, [&] {
        ASSERT_TRUE(d.Scanning);
        EXPECT_FALSE(DropRow(d, 5).accepted);
        emit d.Presets->Button(1)->customContextMenuRequested(QPoint(2, 2));
        d.Presets->iClear->trigger();
        d.Presets->iClearAll->trigger();
        d.Presets->BtMenu->hide();
        d.btStop->click();
    });
    ScriptedMessages boxes(mbYes);
    d.btScan->click();
    EXPECT_TRUE(boxes.requests.isEmpty());
    EXPECT_TRUE(d.WorkFavorites[1].Used);
    EXPECT_FALSE(d.WorkFavorites[5].Used);
}

// The scanner's "Clear" is offered on every preset: the current preset that "Clear all" left
// empty can still be made none.
TEST_F(ScannerTest, ClearIsOfferedOnEveryPresetAndMakesAnEmptyCurrentPresetNone) {
    auto w = Window(mRadioTrack, "[Presets]\nList=1,\nStation01=M 095.000 Five\n");
    w->SelectPreset(1, true);
    tdScanner d(w->DialogHost(), w->Favorites, SettingsOf(*w), w.get());
    d.show();
    const auto openMenu = [&d](int n) {
        emit d.Presets->Button(n)->customContextMenuRequested(QPoint(2, 2));
        d.Presets->BtMenu->hide();
    };
    openMenu(50);
    EXPECT_TRUE(d.Presets->iClear->isEnabled()) << "an empty preset";
    ScriptedMessages boxes(mbYes);
    d.Presets->iClearAll->trigger();
    ASSERT_FALSE(d.WorkFavorites[1].Used);
    ASSERT_EQ(d.CurrentPreset, 1);
    openMenu(1);
    EXPECT_TRUE(d.Presets->iClear->isEnabled());
    d.Presets->iClear->trigger();
    EXPECT_EQ(d.CurrentPreset, 0);
    EXPECT_FALSE(d.WorkFavorites[1].Used);
}

// Every key on the list tunes the card to the selected row, also one that does not move it:
// Up on the first row that a press on the spectrum selected without tuning.
TEST_F(ScannerTest, TheCardFollowsTheListWithEveryKey) {
    auto w = Window();
    tdScanner d(w->DialogHost(), w->Favorites, SettingsOf(*w), w.get());
    d.show();
    d.btScan->click();
    ASSERT_EQ(Rows(d), (QStringList{QStringLiteral("088.100 S"), QStringLiteral("095.000 M")}));
    const double swept = rig->Tuner().tunedMHz;
    ASSERT_GT(swept, 107.0);

    QTest::mouseClick(d.Spectrum, Qt::LeftButton, {}, QPoint(BarX(88.1), 40));
    ASSERT_EQ(d.Found->currentItem(), d.Found->topLevelItem(0));
    ASSERT_EQ(rig->Tuner().tunedMHz, swept) << "the spectrum only selects";
    QTest::keyClick(d.Found, Qt::Key_Up);
    EXPECT_NEAR(rig->Tuner().tunedMHz, 88.1, 1e-6);

    QTest::keyClick(d.Found, Qt::Key_Down);
    EXPECT_NEAR(rig->Tuner().tunedMHz, 95.0, 1e-6);
    // Tuned elsewhere meanwhile: Down on the last row tunes the row again.
    w->RadioCard->Tune(true, bFM, 100.0);
    QTest::keyClick(d.Found, Qt::Key_Down);
    EXPECT_NEAR(rig->Tuner().tunedMHz, 95.0, 1e-6);
}

// The window opens the scanner over its own card with a copy of its presets and its values.
TEST_F(ScannerTest, TheWindowHandsTheScannerItsOwnStateAndValues) {
    auto w = Window(mRadioTrack, "[Presets]\nList=2,\nStation02=M 095.000 Five\n");
    w->SelectPreset(2, true);
    w->RadioCard->Cap.SignalStrength = true;
    w->CheckIfTunedST = 1;
    w->TuneStep = 0.05;
    w->ColorFavAssButtonFM = 1;
    w->ColorFavAssButtonAM = 3;
    w->ColorFavNotAssButton = 5;
    {
        const QSignalBlocker quiet(w->sStep);
        w->sStep->setRange(2, 13);
    }
    drive = [&](tdScanner& d) {
        EXPECT_EQ(d.SStrenght->value(), 1);
        EXPECT_EQ(d.Step->text(), QStringLiteral("50"));
        EXPECT_EQ(d.StepSlider->minimum(), 2);
        EXPECT_EQ(d.StepSlider->maximum(), 13);
        EXPECT_EQ(d.CurrentPreset, 2);
        EXPECT_EQ(Glyph(d, 2), QStringLiteral("BT1OFF"));
        EXPECT_EQ(Glyph(d, 3), QStringLiteral("BT5OFF"));
        d.btScan->click(); // on the window's card
        EXPECT_EQ(Rows(d),
                  (QStringList{QStringLiteral("088.100 S"), QStringLiteral("095.000 M Five")}));
        return int(QDialog::Rejected);
    };
    w->Stations_Scanner();
    EXPECT_EQ(opened, 1);
}

// The scanner needs no main window: a card to play, the presets to copy and its opening values.
TEST_F(ScannerTest, ItNeedsNoMainWindowAndHandsNothingBackItself) {
    rig = std::make_unique<EmulatedRig>(mRadioTrack);
    rig->Tuner().stations = {{88.1, true}, {95.0, false}};
    const auto card = rig->OpenCard();
    card->Tune(true, bFM, 87.5); // the window's start tunes the card
    FakeDialogHost host(*card);
    tFavorites table = EmptyFavorites();
    table[1] = {"Five", 95.0, bFM, true, true};
    host.currentPreset = 1;
    tdScanner d(host, table,
                {.TuneStep = 0.1,
                 .CheckIfTunedST = 3,
                 .Colours = {1, 3, 5},
                 .StepMinimum = 1,
                 .StepMaximum = 8},
                nullptr);
    d.show();
    EXPECT_EQ(d.StepSlider->value(), 4);
    EXPECT_EQ(d.StepSlider->maximum(), 8);
    EXPECT_EQ(Glyph(d, 1), QStringLiteral("BT1OFF"));
    d.btScan->click();
    EXPECT_EQ(Rows(d),
              (QStringList{QStringLiteral("088.100 S"), QStringLiteral("095.000 M Five")}));
    ChooseRow(d, 0);
    EXPECT_TRUE(DropRow(d, 7).dropped);
    EXPECT_EQ(d.CurrentPreset, 7);
    EXPECT_EQ(Glyph(d, 7), QStringLiteral("BT1ON"));
    d.btOk->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(d.WorkFavorites[7].Used);
    // The opener takes the copy back; the table and the host's preset stay as they were.
    EXPECT_FALSE(table[7].Used);
    EXPECT_TRUE(table[1].Active);
    EXPECT_EQ(host.currentPreset, 1);
}

TEST_F(ScannerTest, CancelHandsNothingBackAndOkHandsTheCopyBack) {
    auto w = Window(mRadioTrack, "[Presets]\nList=1,\nStation01=M 095.000 Five\n");
    w->SelectPreset(1, true);
    const auto dropAndClear = [this](tdScanner& d) {
        d.btScan->click();
        ChooseRow(d, 0);
        EXPECT_TRUE(DropRow(d, 7).dropped);
        emit d.Presets->Button(1)->customContextMenuRequested(QPoint(2, 2));
        d.Presets->iClear->trigger();
        d.Presets->BtMenu->hide();
    };
    drive = [&](tdScanner& d) {
        dropAndClear(d);
        d.btCancel->click();
        return d.result();
    };
    const tFavorites before = w->Favorites;
    w->Stations_Scanner();
    for (int n = 1; n <= kPresetCount; ++n) {
        const tFavorite& a = w->Favorites[static_cast<std::size_t>(n)];
        const tFavorite& b = before[static_cast<std::size_t>(n)];
        EXPECT_EQ(a.Used, b.Used) << n;
        EXPECT_EQ(a.Name, b.Name) << n;
        EXPECT_EQ(a.Frequency, b.Frequency) << n;
    }
    EXPECT_EQ(w->CurrentPreset, 1);
    EXPECT_EQ(w->msPresets->actions().size(), 1);

    drive = [&](tdScanner& d) {
        dropAndClear(d);
        d.btOk->click();
        return d.result();
    };
    w->Stations_Scanner();
    EXPECT_FALSE(w->Favorites[1].Used);
    EXPECT_TRUE(w->Favorites[7].Used);
    EXPECT_EQ(FrequencyText(w->Favorites[7].Frequency), QStringLiteral("088.100"));
    EXPECT_EQ(w->CurrentPreset, 7);
    // The window rebuilds its preset menus and tunes its current preset again.
    ASSERT_EQ(w->msPresets->actions().size(), 1);
    EXPECT_EQ(w->msPresets->actions().first()->objectName(), QStringLiteral("m07"));
    EXPECT_NEAR(rig->Tuner().tunedMHz, 88.1, 1e-6);
}

} // namespace

namespace {

TEST_F(ScannerTest, Screenshot) {
    const QByteArray shots = qgetenv("VELTORA_SCREENSHOT_DIR");
    if (shots.isEmpty()) {
        GTEST_SKIP() << "VELTORA_SCREENSHOT_DIR names no folder";
    }
    auto w = Window(mRadioTrack, "[Presets]\nList=1,2,\nStation01=M 095.000 Five Live\n"
                                 "Station02=M 101.300 Jazz\n");
    rig->Tuner().stations = {{88.1, true}, {91.3, false},  {95.0, true},
                             {99.9, true}, {101.3, false}, {104.6, true}};
    tdScanner d(w->DialogHost(), w->Favorites, SettingsOf(*w), w.get());
    d.show();
    d.btScan->click();
    ChooseRow(d, 0);
    DropRow(d, 3);
    ChooseRow(d, 2);
    d.SpectrumMouseMove(QPoint(BarX(99.9), 40));
    QApplication::processEvents();
    d.grab().save(QDir(QString::fromLocal8Bit(shots)).filePath("scanner-after-sweep.png"));
}

} // namespace
