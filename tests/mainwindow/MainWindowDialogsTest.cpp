#include "dialogs/Setup.h"
#include "mainwindow/Exit.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/Startup.h"
#include "support/MainWindowFixture.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMap>
#include <QScreen>
#include <gtest/gtest.h>

using namespace veltora;
using namespace veltora::test;

namespace {

const char* const kPresetsIni = "[Presets]\nList=5,\nStation05=M 098.500 Five\n";

// Each dialog the window runs is shown as exec would show it; where its client area then stands
// is recorded by its form name before it is closed again.
class DialogPlaceTest : public MainWindowFixture {
protected:
    MainWindowEnv Env(tModel model) {
        MainWindowEnv env = EnvFor(model);
        env.card.waveOutDeviceCount = [] { return 1; };
        env.execDialog = [this](QDialog& dialog) {
            dialog.show();
            QApplication::processEvents();
            places[dialog.objectName()] = dialog.geometry();
            dialog.hide();
            return qobject_cast<tdExit*>(&dialog) != nullptr ? tdExit::kNotExit
                                                             : int(QDialog::Rejected);
        };
        return env;
    }

    static QPoint ScreenCentre() {
        return QGuiApplication::primaryScreen()->availableGeometry().center();
    }

    static void ExpectCentred(const QRect& place, const QPoint& centre, const QString& what) {
        EXPECT_LE((place.center() - centre).manhattanLength(), 1)
            << what.toStdString() << " is centred at (" << place.center().x() << ", "
            << place.center().y() << "), the centre is (" << centre.x() << ", " << centre.y()
            << ")";
    }

    QMap<QString, QRect> places;
};

// With the window at the top-left corner, shown or hidden in the tray while a dialog is up,
// every form of the window opens in the middle of the screen.
TEST_F(DialogPlaceTest, TheWindowsFormsOpenInTheMiddleOfTheScreen) {
    struct Case {
        const char* form;
        void (tdMain::*opener)();
    } const cases[] = {
        {"dSetup", &tdMain::Options_Settings},
        {"dJumpTo", &tdMain::Actions_Jump},
        {"dSigStr", &tdMain::Options_SetSignalStrenght},
        {"dOrganizer", &tdMain::Stations_Organize},
        {"dScanner", &tdMain::Stations_Scanner},
        {"dMixer", &tdMain::Volume_Mixer},
        {"dProgr", &tdMain::Actions_Prog},
        {"dEditFavorites", &tdMain::Stations_EditPresets},
        {"dAlarm", &tdMain::Actions_Alarm},
        {"dSnooze", &tdMain::Actions_Sleep},
        {"dAbout", &tdMain::Help_About},
        {"dExit", &tdMain::File_Exit},
    };
    for (const bool hideMainForm : {false, true}) {
        SCOPED_TRACE(testing::Message() << "HideMainForm " << hideMainForm);
        MainWindowEnv env = Env(mRadioTrack);
        WriteIni(QStringLiteral("[Configuration]\nHardware=1\nPort=1\nShutDown=2\n"
                                "HideMainForm=%1\n")
                     .arg(int(hideMainForm)) +
                 QString::fromLatin1(kPresetsIni));
        tdMain w(env);
        w.move(0, 0);
        w.show();
        QApplication::processEvents();
        w.RadioCard->Cap.SignalStrength = true;
        for (const Case& c : cases) {
            places.clear();
            (w.*c.opener)();
            ASSERT_TRUE(places.contains(c.form)) << c.form << " did not open";
            ExpectCentred(places[c.form], ScreenCentre(), c.form);
        }
    }
}

// The first start asks for the card before the window has ever been shown.
TEST_F(DialogPlaceTest, TheFirstStartSettingsOpenInTheMiddleOfTheScreen) {
    MainWindowEnv env = Env(mRadioTrack);
    EXPECT_THROW(tdMain w(env), EEndProgram);
    ASSERT_TRUE(places.contains("dSetup"));
    ExpectCentred(places["dSetup"], ScreenCentre(), "dSetup");
}

// The preset-name prompt is no form placed on the screen: it opens over the window.
TEST_F(DialogPlaceTest, ThePresetNamePromptOpensOverTheWindow) {
    MainWindowEnv env = Env(mRadioTrack);
    WriteIni(QStringLiteral("[Configuration]\nHardware=1\nPort=1\n") +
             QString::fromLatin1(kPresetsIni));
    tdMain w(env);
    w.move(0, 0);
    w.show();
    QApplication::processEvents();
    w.SelectPreset(5, true);
    w.findChild<QAction*>(QStringLiteral("msRename"))->trigger();
    ASSERT_TRUE(places.contains("dAskName"));
    ExpectCentred(places["dAskName"], w.geometry().center(), "dAskName");
}

} // namespace
