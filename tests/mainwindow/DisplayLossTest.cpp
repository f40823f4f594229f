// The display's connection ends under the window (the X server or the compositor gone): the
// toolkit ends the program right after its warning, so the session end completes inside it, from
// wherever the user is, with no event loop, nothing shown and nobody asked. The state it leaves
// is that of every other session end: the radio off, the station the card played saved, and
// nothing the user left unsaved in a dialog stored.
#include "controls/FloatEdit.h"
#include "dialogs/EditFavorites.h"
#include "dialogs/JumpTo.h"
#include "mainwindow/Exit.h"
#include "platform/IniFile.h"
#include "platform/SessionEnd.h"
#include "support/MainWindowFixture.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace veltora::test {
namespace {

// What Qt's X11 platform says before it ends the program.
const char* const kDisplayGone = "The X11 connection broke (error 1). Did the X11 server die?";

const QString kIni = QStringLiteral("VolumeLine=1\nHideMainForm=0\nLastStation=0\nShutDown=%1\n"
                                    "[Presets]\nList=2,5,\nStation02=M 101.300 Alpha\n"
                                    "Station05=M 095.000 Five\n");

// The state when the program ends.
struct AtHalt {
    int code = -1;
    QString saved; // the station Veltora.ini holds
    QStringList presets;
    bool cardActive = true;
    bool muted = false;
    int frames = 0;
    QWidgetList shown;
};

class DisplayLossTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(SessionEnd::Instance().Install());
        SessionEnd::Instance().ResetForTesting();
        SessionEnd::SetHaltHandlerForTesting([this](int code) {
            if (!atHalt) { // the toolkit's end: the first halt is the one that counts
                atHalt = AtHalt{code,
                                Section(QStringLiteral("\nFrequency=")),
                                PresetLines(),
                                w->RadioCard->Active,
                                rig->radioTrack.muted,
                                rig->radioTrack.frames,
                                Shown()};
            }
        });
    }
    void TearDown() override {
        Dispose();
        SessionEnd::SetHaltHandlerForTesting({});
        MainWindowFixture::TearDown();
    }

    // The window that the halt would have ended goes, with whatever it left running.
    void Dispose() {
        SessionEnd::Instance().ResetForTesting();
        SetIniWriteRefusedForTesting(false);
        inDialog = {};
        QCoreApplication::processEvents();
        w.reset();
        atHalt.reset();
        messages.clear();
    }

    void Open(int shutDown) {
        MainWindowEnv env = EnvFor(mRadioTrack);
        env.execDialog = [this](QDialog& dialog) {
            if (inDialog) {
                inDialog(dialog);
            }
            return int(QDialog::Rejected);
        };
        WriteIni(QStringLiteral("[Configuration]\nHardware=%1\nPort=1\n")
                     .arg(ModelToConfig(mRadioTrack)) +
                 kIni.arg(shutDown));
        w = std::make_unique<tdMain>(env);
        w->TuneTo(bFM, false, 98.55);
    }

    // The display goes away: the toolkit's warning, after which the program is gone.
    void DisplayGone() {
        stationAtRequest = CardStation();
        framesAtRequest = rig->radioTrack.frames;
        shownAtRequest = Shown();
        qWarning("%s", kDisplayGone);
        EXPECT_TRUE(atHalt) << "the program did not end inside the warning";
    }

    QString CardStation() const {
        return QStringLiteral("M ") +
               QString::number(rig->radioTrack.tunedMHz, 'f', 3).rightJustified(7, QChar('0'));
    }
    // The value of the first line of Veltora.ini that starts with the text.
    QString Section(const QString& start) const {
        const QString ini = ReadIni();
        const qsizetype at = ini.indexOf(start);
        return at < 0 ? QString() : ini.mid(at + start.size()).section('\n', 0, 0);
    }
    // The stations of the presets as Veltora.ini holds them.
    QStringList PresetLines() const {
        return ReadIni().split('\n').filter(QRegularExpression(QStringLiteral("^Station\\d+=")));
    }
    static QWidgetList Shown() {
        QWidgetList shown;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible()) {
                shown << widget;
            }
        }
        return shown;
    }

    std::unique_ptr<tdMain> w;
    std::function<void(QDialog&)> inDialog; // runs inside a dialog the window opens
    std::optional<AtHalt> atHalt;
    QString stationAtRequest;
    int framesAtRequest = 0;
    QWidgetList shownAtRequest;
};

TEST_F(DisplayLossTest, TheSessionEndCompletesInsideTheWarningFromWhereverTheUserIs) {
    struct Case {
        const char* name;
        int shutDown;
        void (tdMain::*open)() = nullptr; // none: at rest
        // What the user does in the dialog it opens; none: the display goes inside its loop.
        std::function<void(QDialog&)> inDialog = {};
    };
    const Case cases[] = {
        {"at rest", 0},
        {"at rest, the radio left playing at exit", 1},
        {"in a scan", 0, &tdMain::Actions_ScanNext},
        {"in Jump to, a station typed", 0, &tdMain::Actions_Jump,
         [](QDialog& dialog) {
             auto* jump = qobject_cast<tdJumpTo*>(&dialog);
             ASSERT_NE(jump, nullptr);
             jump->Freq->setText(QStringLiteral("95.30"));
         }},
        {"in the presets editor, a name changed", 0, &tdMain::Stations_EditPresets,
         [](QDialog& dialog) {
             auto* editor = qobject_cast<tdEditFavorites*>(&dialog);
             ASSERT_NE(editor, nullptr);
             editor->Presets->setCurrentRow(1);
             editor->StationName->setText(QStringLiteral("Omega"));
         }},
        {"at the exit question", 2, &tdMain::File_Exit,
         [](QDialog& dialog) { ASSERT_NE(qobject_cast<tdExit*>(&dialog), nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dispose();
        Open(c.shutDown);
        const QStringList presetsBefore = PresetLines();
        if (c.open == nullptr) {
            DisplayGone();
        } else if (c.inDialog) {
            inDialog = [this, &c](QDialog& dialog) {
                c.inDialog(dialog);
                DisplayGone();
            };
            (w.get()->*c.open)();
        } else {
            QTimer::singleShot(0, w.get(), [this] {
                EXPECT_TRUE(w->Busy) << "not inside the loop";
                DisplayGone();
            });
            (w.get()->*c.open)();
        }
        ASSERT_TRUE(atHalt);
        EXPECT_EQ(atHalt->code, 0);
        EXPECT_EQ(atHalt->saved, stationAtRequest) << "not the station the card played";
        EXPECT_EQ(atHalt->presets, presetsBefore) << "a change left unsaved was stored";
        EXPECT_FALSE(atHalt->cardActive) << "the radio was not switched off";
        EXPECT_TRUE(atHalt->muted);
        EXPECT_EQ(atHalt->frames, framesAtRequest) << "tuned after the display went";
        EXPECT_EQ(atHalt->shown, shownAtRequest) << "a window was shown or hidden";
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QStringLiteral(" | ")).toStdString();
    }
}

// The close has saved already (the radio left playing, as the settings ask) when the display
// goes: nothing is saved twice and the radio stays as the close left it. A save that is refused
// at the display's end goes to standard error, no box waits, and the old file stays.
TEST_F(DisplayLossTest, AfterTheCloseNothingMoreAndARefusedSaveIsReportedOnStandardError) {
    Open(1);
    w->close();
    ASSERT_TRUE(w->CloseCompleted());
    ASSERT_TRUE(w->RadioCard->Active);
    WriteIni(QStringLiteral("[Configuration]\nHardware=1\nPort=1\n; edited since the close\n"));
    const QString edited = ReadIni();
    DisplayGone();
    ASSERT_TRUE(atHalt);
    EXPECT_EQ(atHalt->code, 0);
    EXPECT_EQ(ReadIni(), edited) << "saved a second time";
    EXPECT_TRUE(atHalt->cardActive) << "the radio the close left playing was switched off";
    Dispose();

    Open(0);
    const QString before = ReadIni();
    SetIniWriteRefusedForTesting(true);
    testing::internal::CaptureStderr();
    DisplayGone();
    const std::string output = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(atHalt);
    EXPECT_EQ(atHalt->code, 0);
    EXPECT_NE(output.find("Unable to write to "), std::string::npos) << output;
    EXPECT_TRUE(messages.isEmpty()) << "a box: " << messages.join(" | ").toStdString();
    EXPECT_EQ(ReadIni(), before) << "the file is left as it was";
    EXPECT_FALSE(atHalt->cardActive);
}

} // namespace
} // namespace veltora::test
