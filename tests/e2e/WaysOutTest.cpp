// The ways out of the shipped program while a question of the presets editor is up, with real
// input: the tray icon still offers "Exit", a "No" to the question keeps the program, and the end
// of the session (SIGTERM) ends it at once with the station the user was on.
#include "Desktop.h"
#include "DesktopEnvironment.h"
#include "Tuner.h"
#include "support/BuildSpeed.h"
#include "support/PtyRadio.h"

#include <QDir>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/wait.h>

namespace veltora::e2e {
namespace {

using namespace std::chrono_literals;

// A serial radio on COM1, one preset, the radio switched off at exit.
const QString kIni = QStringLiteral("[Configuration]\nHardware=4\nPort=1\nShutDown=0\n"
                                    "HideMainForm=0\nTipOfTheDay=0\n"
                                    "[Presets]\nList=1,\nStation01=M 090.000 One\n");

// Places in the main window's client area and in the editor's client area (design coordinates).
constexpr QPoint kTuneNext{301 + 256, -2 + 59};
constexpr QPoint kEditorNameField{150 + 40, 277 + 10};
constexpr int kEditorClientHeight = 418;

using WaysOut = DesktopTest;

TEST_F(WaysOut, TheEditorsQuestionLeavesTheTrayExitAndTheSessionEndWorking) {
    test::PtyRadio radio;
    ASSERT_TRUE(radio.Ok());
    TunerFolder folder(QDir(QString::fromLocal8Bit(VELTORA_E2E_FOLDER))
                           .filePath(QStringLiteral("WaysOut-editor-question")));
    ASSERT_TRUE(folder.Ok());
    folder.WriteIni(kIni);
    Tuner t(*desktop, folder);
    ASSERT_TRUE(t.Start(radio.SlavePath()));
    const auto fail = [&] { return t.FailureReport(); };
    const auto window = t.MainWindow();
    ASSERT_TRUE(window) << fail();

    // The user tunes one step up from the band's start and opens the presets editor.
    ASSERT_TRUE(WaitUntil([&] { return radio.FMNumber() == FMNumber(87.0); }, 5s)) << fail();
    ASSERT_TRUE(t.WaitForCaption(QStringLiteral("Veltora - 87. MHz"))) << fail();
    t.Shot(QStringLiteral("editor-question-0-started"));
    t.ClickClient(kTuneNext.x(), kTuneNext.y());
    const int station = FMNumber(87.05);
    ASSERT_TRUE(WaitUntil([&] { return radio.FMNumber() == station; }, 5s)) << fail();
    ASSERT_TRUE(t.WaitForCaption(QStringLiteral("Veltora - 87.05 MHz"))) << fail();
    // Stations, then its second item once the menu is up.
    ASSERT_TRUE(t.OpenMenu(QStringLiteral("alt+s"))) << "no Stations menu; " << fail();
    desktop->Key(QStringLiteral("Down Return"));
    const auto editor = t.WaitForWindow(QStringLiteral("Edit presets - Internal"));
    ASSERT_TRUE(editor) << fail();
    EXPECT_TRUE(desktop->WaitForMenusGone(t.Pid())) << fail();

    // A change to the name, then Escape: the question whether to leave without saving.
    const int menuHeight = editor->geometry.height() - kEditorClientHeight;
    desktop->Click(editor->geometry.topLeft() + QPoint(0, menuHeight) + kEditorNameField);
    ASSERT_TRUE(desktop->TypeTo(*editor, QStringLiteral("X"))) << fail();
    desktop->Key(QStringLiteral("Escape"));
    auto question = t.WaitForWindow(QStringLiteral("Warning"));
    ASSERT_TRUE(question) << fail();
    desktop->Shot(*question, QStringLiteral("editor-question-1-question"));

    // The tray icon's right button still opens its menu, whose one item is "Exit".
    const auto menu =
        t.OpenTrayMenu({editor->id, question->id}, QStringLiteral("editor-question-2-tray-menu"));
    ASSERT_TRUE(menu) << "no menu on the tray icon while the question is up; " << fail();
    EXPECT_LT(menu->geometry.height(), 40) << "the menu holds one item";
    // "Exit": the close waits for the question's answer.
    desktop->Click(menu->geometry.center());
    ASSERT_TRUE(desktop->WaitForMenusGone(t.Pid()))
        << "the click on Exit was not taken; " << fail();
    EXPECT_TRUE(HoldsFor([&] { return t.Process().Running(); }, 500ms))
        << "the exit did not wait for the question";
    question = t.WaitForWindow(QStringLiteral("Warning"), 2s);
    ASSERT_TRUE(question) << "the question went away; " << fail();

    // "No": the user stays in the editor, and the exit is given up.
    ASSERT_TRUE(desktop->KeyTo(*question, QStringLiteral("alt+n"))) << fail();
    EXPECT_TRUE(t.WaitForWindowGone(question->name, 5s)) << fail();
    EXPECT_TRUE(HoldsFor([&] { return t.Process().Running(); }, 500ms))
        << "a No to the editor's question ended the program";
    ASSERT_TRUE(t.WaitForWindow(QStringLiteral("Edit presets - Internal"), 2s)) << fail();

    // The question again; the session ends while it is up.
    ASSERT_TRUE(desktop->KeyTo(*editor, QStringLiteral("Escape"))) << fail();
    question = t.WaitForWindow(QStringLiteral("Warning"));
    ASSERT_TRUE(question) << fail();
    QElapsedTimer clock;
    clock.start();
    t.Process().Signal(SIGTERM);
    const auto status = t.WaitForExit(10s);
    ASSERT_TRUE(status) << "the program did not end after SIGTERM; " << fail();
    EXPECT_LT(clock.elapsed(), 2000 * test::kSlowBuildFactor) << "the program took its time to end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
    EXPECT_TRUE(WaitUntil([&] { return !radio.SlaveHeld(); }, 2s)) << "the radio is still on";
    EXPECT_EQ(radio.FMNumber(), station) << "the radio was tuned after the session end";
    EXPECT_EQ(folder.IniValue(QStringLiteral("Frequency"), QStringLiteral("Frequency")),
              QStringLiteral("M 087.050"))
        << "not the station the user was on";
    EXPECT_EQ(folder.IniValue(QStringLiteral("Presets"), QStringLiteral("Station01")),
              QStringLiteral("M 090.000 One"))
        << "the editor's change was kept";
}

} // namespace
} // namespace veltora::e2e
