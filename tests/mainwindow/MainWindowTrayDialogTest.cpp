// A dialog of the window that the window manager minimised, with the window or alone, comes
// back on a click on the tray icon; the click then does nothing else.
#include "controls/Tray95.h"
#include "mainwindow/MainWindow.h"
#include "support/BuildSpeed.h"
#include "support/MainWindowFixture.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace veltora;
using namespace veltora::test;

namespace {

class TrayDialogTest : public MainWindowFixture {
protected:
    // A window whose dialogs run their own modal loops.
    std::unique_ptr<tdMain> OpenReal(const QString& extraIni) {
        MainWindowEnv env = EnvFor(mRadioTrack);
        WriteIni(QStringLiteral("[Configuration]\nHardware=1\nPort=1\nVolumeLine=1\n") + extraIni);
        return std::make_unique<tdMain>(env);
    }

    // A single click on the tray icon, reported at once instead of after the double-click wait.
    static void TrayClick(tdMain& w) {
        w.TrayIcon951->MsgWindow().TrayMessage(tmLButtonDown);
        w.TrayIcon951->MsgWindow().FireClick();
    }
};

TEST_F(TrayDialogTest, AClickOnTheTrayIconBringsBackTheOpenDialogAndDoesNothingElse) {
    struct Case {
        const char* what;
        bool hideMainForm;
        bool windowMinimised; // the window went to the tray, its dialog minimised with it
    } const cases[] = {
        {"the dialog minimised alone", false, false},
        {"the window minimised to the tray", false, true},
        {"the dialog of a hidden window minimised", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = OpenReal(QStringLiteral("HideMainForm=%1\n").arg(int(c.hideMainForm)));
        const bool muted = w->Muted;
        const bool cardMuted = rig->radioTrack.muted;
        bool checked = false;
        QTimer::singleShot(0, w.get(), [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (c.windowMinimised) {
                w->showMinimized();
                ASSERT_TRUE(w->MainHidden);
            }
            dialog->showMinimized();
            ASSERT_TRUE(dialog->isMinimized());
            const bool mainHidden = w->MainHidden;
            const bool mainVisible = w->isVisible();

            TrayClick(*w);
            EXPECT_FALSE(dialog->isMinimized());
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog; },
                                        1000 * kSlowBuildFactor));
            EXPECT_EQ(w->Muted, muted) << "no mute";
            EXPECT_EQ(rig->radioTrack.muted, cardMuted);
            EXPECT_EQ(w->MainHidden, mainHidden) << "the window stays where it is";
            EXPECT_EQ(w->isVisible(), mainVisible);
            checked = true;
            dialog->reject();
        });
        // A dialog left open by a failed check is closed, so that the test ends.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                modal->close();
            }
        });
        guard.start(3000);
        w->Help_About();
        EXPECT_TRUE(checked);
        EXPECT_FALSE(w->InDialog);
    }
}

} // namespace
