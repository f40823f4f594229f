// Every menu item and every button of the main window, one at a time on a fresh window: each
// one that is enabled must do something a user can see or the card can tell, a dialog, a
// message, help, a file chooser, a change of the window, the card or the file.
#include "support/MainWindowFixture.h"

#include "controls/TipDlg.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace veltora::test {
namespace {

// Two cards that between them have every ability the window offers a control for: volume,
// stereo and a sound card beside it on the one, AM and a serial line on the other. The first
// row of presets is full, the window starts on the first one, with a step of two grid steps.
constexpr tModel kModels[] = {mAztech, mRadioMan};
QString WalkIni() {
    QString ini = QStringLiteral(
        "VolumeLine=1\n[Audio]\nVolume=168\n[Frequency]\nTuneStep=2\n[Presets]\nCurrent=1\n"
        "List=1,2,3,4,5,6,7,8,9,10,\n");
    for (int n = 1; n <= 10; ++n) {
        ini += QStringLiteral("Station%1=M %2 Station %1\n")
                   .arg(n, 2, 10, QChar('0'))
                   .arg(88.0 + n, 0, 'f', 3);
    }
    return ini;
}

// Controls that act only from another state than the start's, and what a user does first.
const std::map<QString, std::function<void(tdMain&)>>& Preparations() {
    static const std::map<QString, std::function<void(tdMain&)>> table = {
        // the other half of a spin button first: at its limit a half has nothing to do
        {QStringLiteral("btNextPrev.Top"), [](tdMain& w) { w.btNextPrev->Bottom->click(); }},
        {QStringLiteral("btSpinStep.Bottom"), [](tdMain& w) { w.btSpinStep->Top->click(); }},
        // MEM and the Memory items arm only off a stored frequency
        {QStringLiteral("btMem"), [](tdMain& w) { w.btTuneNext->click(); }},
        // the preset buttons' menu acts on the button it was opened for
        {QStringLiteral("pmClear"), [](tdMain& w) { w.btMenuPopup(w.btRadio[1]); }},
        {QStringLiteral("pmRename"), [](tdMain& w) { w.btMenuPopup(w.btRadio[1]); }},
        {QStringLiteral("pmClearAll"), [](tdMain& w) { w.btMenuPopup(w.btRadio[1]); }},
        {QStringLiteral("pmMemory"),
         [](tdMain& w) {
             w.btTuneNext->click();
             w.btMenuPopup(w.btRadio[1]);
         }},
        {QStringLiteral("msMemory"), [](tdMain& w) { w.btTuneNext->click(); }},
        {QStringLiteral("tmMemory"), [](tdMain& w) { w.btTuneNext->click(); }},
        // "Show" is offered while the window is hidden
        {QStringLiteral("tmShow"),
         [](tdMain& w) { w.findChild<QAction*>(QStringLiteral("tmHide"))->trigger(); }},
        // the display mode shown already: another one first
        {QStringLiteral("msComplete"), [](tdMain& w) { w.Display_Minimal(); }},
        {QStringLiteral("tsmComplete"), [](tdMain& w) { w.Display_Minimal(); }},
    };
    return table;
}

// Controls found enabled where they can do nothing, left as they are for now: each is told
// when the walk runs, and the walk fails once one of them works, so that the list shrinks.
struct KnownDead {
    const char* name;
    tModel model;
    const char* why;
};
// None at present; an entry names the control, the card and why it is left.
const std::vector<KnownDead> kKnownDead = {};

QString WalkEntry(const QString& name, tModel model) {
    return QStringLiteral("%1 (model %2)").arg(name).arg(ModelToConfig(model));
}

// Fails for a control that does nothing and is not on the list, and for one on the list that
// works now; tells the listed ones that still do nothing.
void ExpectOnlyKnownDead(const QStringList& dead, const QStringList& walked, const char* what) {
    QStringList unknown = dead;
    for (const KnownDead& k : kKnownDead) {
        const QString entry = WalkEntry(QString::fromLatin1(k.name), k.model);
        if (!walked.contains(entry)) {
            continue; // not part of this walk
        }
        if (unknown.removeAll(entry) > 0) {
            std::cout << "[ WALK     ] still does nothing: " << entry.toStdString() << ": " << k.why
                      << "\n";
        } else {
            ADD_FAILURE() << entry.toStdString() << " works now: take it off the list";
        }
    }
    EXPECT_TRUE(unknown.isEmpty())
        << what << " that do nothing: " << unknown.join(", ").toStdString();
}

class ControlWalk : public MainWindowFixture {
protected:
    std::unique_ptr<tdMain> Fresh() {
        dialogs.clear();
        MainWindowEnv env = EnvFor(model);
        serialLine = nullptr;
        env.card.makeSerialPort = [this] {
            auto line = std::make_unique<EmulatedSerialLine>();
            serialLine = line.get();
            return line;
        };
        env.showTip = [](TTipOfTheDayDlg&) {};
        env.card.waveOutDeviceCount = [] { return 1; }; // a sound card, for the mixer
        env.execDialog = [this](QDialog& d) {
            dialogs << d.windowTitle();
            return static_cast<int>(QDialog::Rejected);
        };
        WriteIni(
            QStringLiteral("[Configuration]\nHardware=%1\nPort=1\n").arg(ModelToConfig(model)) +
            WalkIni());
        auto w = std::make_unique<tdMain>(env);
        w->show();
        QApplication::processEvents();
        rig->Clear();
        return w;
    }

    // Everything a command could change that a user or the card would notice.
    // A checkable item's own check mark, which its trigger flips by itself, is left out.
    QStringList Snapshot(tdMain& w, const QString& triggered = {}) {
        QStringList s;
        s << w.windowTitle() << QString::number(w.isVisible()) << QString::number(w.width())
          << QString::number(w.height()) << Digits(w);
        for (QWidget* c : w.findChildren<QWidget*>()) {
            if (c == w.HHMMSS) {
                continue; // the clock moves on its own
            }
            QString state = c->objectName() + QString::number(c->isVisibleTo(&w)) +
                            QString::number(c->isEnabled()) + QString::number(c->geometry().x()) +
                            QString::number(c->geometry().y());
            if (auto* b = qobject_cast<QAbstractButton*>(c)) {
                state += b->text() + QString::number(b->isChecked()) +
                         QString::number(b->icon().cacheKey()) + b->toolTip();
            } else if (auto* l = qobject_cast<QLabel*>(c)) {
                state += l->text() + QString::number(l->pixmap().cacheKey());
            } else if (auto* sl = qobject_cast<QSlider*>(c)) {
                state += QString::number(sl->value()) + QString::number(sl->maximum());
            }
            state += c->palette().color(QPalette::Window).name() + c->styleSheet();
            s << state;
        }
        for (QAction* a : w.findChildren<QAction*>()) {
            const bool checked = a->objectName() != triggered && a->isChecked();
            s << a->objectName() + a->text() + QString::number(checked) +
                     QString::number(a->isEnabled());
        }
        for (QTimer* t : w.findChildren<QTimer*>()) {
            s << t->objectName() + QString::number(t->isActive()) + QString::number(t->interval());
        }
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top != &w && top->isVisible()) {
                s << QStringLiteral("window ") + top->windowTitle();
            }
        }
        s << QStringLiteral("card %1").arg(rig->ports.Trace().size())
          << QStringLiteral("serial card %1")
                 .arg(serialLine != nullptr ? static_cast<qsizetype>(serialLine->sent.size()) : -1)
          << QStringLiteral("dialogs ") + dialogs.join(',')
          << QStringLiteral("messages %1").arg(messages.size())
          << QStringLiteral("help ") + help.topics.join(',')
          << QStringLiteral("files %1").arg(files.requests.size()) << ReadIni()
          << QString::number(w.windowFlags()) << QString::number(w.MemoryMode)
          << QString::number(w.ClearMode);
        return s;
    }

    // Runs the command on a fresh window; true when anything changed.
    bool DoesSomething(const std::function<bool(tdMain&)>& run, const QString& name) {
        auto w = Fresh();
        const auto prepare = Preparations().find(name);
        if (prepare != Preparations().end()) {
            prepare->second(*w);
            QApplication::processEvents();
            rig->Clear();
        }
        const QStringList before = Snapshot(*w, name);
        if (!run(*w)) {
            skipped << name;
            return true;
        }
        QApplication::processEvents();
        const QStringList after = Snapshot(*w, name);
        w->hide();
        if (qEnvironmentVariableIsSet("WALK_DEBUG") && before != after) {
            for (int i = 0; i < std::min(before.size(), after.size()); ++i) {
                if (before[i] != after[i]) {
                    std::cout << name.toStdString() << ": " << before[i].toStdString() << " -> "
                              << after[i].toStdString() << "\n";
                }
            }
        }
        return before != after;
    }

    QStringList dialogs;
    HelpRecorder help;
    ScriptedFileChooser files;
    tModel model = kModels[0];
    EmulatedSerialLine* serialLine = nullptr; // the window's, while it lives
    QStringList skipped;                      // disabled or hidden where the walk finds them
};

// Every item of the main menu, the tray menu and the preset buttons' menu.
TEST_F(ControlWalk, EveryMenuItemDoesSomething) {
    QStringList dead, walked;
    for (const tModel m : kModels) {
        model = m;
        QStringList names;
        {
            auto w = Fresh();
            for (QAction* a : w->findChildren<QAction*>()) {
                if (!a->objectName().isEmpty() && a->menu() == nullptr && !a->isSeparator()) {
                    names << a->objectName();
                }
            }
        }
        ASSERT_GT(names.size(), 60);
        skipped.clear();
        for (const QString& name : names) {
            const bool alive = DoesSomething(
                [&name](tdMain& w) {
                    QAction* a = w.findChild<QAction*>(name);
                    if (a == nullptr || !a->isEnabled()) {
                        return false;
                    }
                    a->trigger();
                    return true;
                },
                name);
            walked << WalkEntry(name, m);
            if (!alive) {
                dead << WalkEntry(name, m);
            }
        }
        std::cout << "[ WALK     ] disabled with model " << ModelToConfig(m) << ": "
                  << skipped.join(", ").toStdString() << "\n";
    }
    ExpectOnlyKnownDead(dead, walked, "menu items");
}

// Every button of the window: the tuning, band, step, scan, preset, volume and function ones.
TEST_F(ControlWalk, EveryButtonDoesSomething) {
    QStringList dead, walked;
    for (const tModel m : kModels) {
        model = m;
        skipped.clear();
        QStringList names;
        {
            auto w = Fresh();
            for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
                QString name = b->objectName();
                if (name.isEmpty() && b->parentWidget() != nullptr) {
                    // The halves of a spin button.
                    auto* spin = qobject_cast<TSpinButton*>(b->parentWidget());
                    if (spin != nullptr) {
                        name = spin->objectName() + (b == spin->Top ? QStringLiteral(".Top")
                                                                    : QStringLiteral(".Bottom"));
                    }
                }
                if (!name.isEmpty()) {
                    names << name;
                }
            }
        }
        ASSERT_GT(names.size(), 30);
        const auto find = [](tdMain& w, const QString& name) -> QAbstractButton* {
            if (name.endsWith(QLatin1String(".Top")) || name.endsWith(QLatin1String(".Bottom"))) {
                auto* spin = w.findChild<TSpinButton*>(name.section('.', 0, 0));
                return spin == nullptr
                           ? nullptr
                           : (name.endsWith(QLatin1String(".Top")) ? spin->Top : spin->Bottom);
            }
            return w.findChild<QAbstractButton*>(name);
        };
        for (const QString& name : names) {
            const bool alive = DoesSomething(
                [&](tdMain& w) {
                    QAbstractButton* b = find(w, name);
                    if (b == nullptr || !b->isEnabled() || !b->isVisibleTo(&w)) {
                        return false;
                    }
                    b->click();
                    return true;
                },
                name);
            walked << WalkEntry(name, m);
            if (!alive) {
                dead << WalkEntry(name, m);
            }
        }
        std::cout << "[ WALK     ] hidden or disabled with model " << ModelToConfig(m) << ": "
                  << skipped.join(", ").toStdString() << "\n";
    }
    ExpectOnlyKnownDead(dead, walked, "buttons");
}

} // namespace
} // namespace veltora::test
