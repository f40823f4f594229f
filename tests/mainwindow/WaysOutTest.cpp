// Every way out of the program from every place a user can be in it: a real window with its real
// dialogs, boxes and loops. Each way must end the program at once (or after the answer to a
// question that the close asks), switch the radio off unless the policy keeps it playing, save
// the station the card played when the way out was taken, send the card no tune and no unmute
// after it, and change nothing stored that the user did not save.
#include "controls/Tray95.h"
#include "dialogs/EditFavorites.h"
#include "dialogs/Organizer.h"
#include "dialogs/Progr.h"
#include "dialogs/Scanner.h"
#include "mainwindow/Exit.h"
#include "platform/IniFile.h"
#include "platform/SessionEnd.h"
#include "support/BuildSpeed.h"
#include "support/MainWindowFixture.h"
#include "tunerdata/FileTestSupport.h"
#include "tunerdata/OrganizerArchive.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <functional>
#include <map>

namespace veltora::test {
namespace {

enum class Place {
    Rest,
    Scan,
    About,
    Jump,
    Mixer,
    Settings,
    Alarm,
    Sleep,
    NamePrompt,
    Organiser,
    OrganiserChanged, // a station deleted, not saved
    PresetsEditor,
    Scanner,
    ScriptEditor,
    PresetsEditorChanged, // unsaved changes, no question yet
    ScriptEditorChanged,
    PresetsQuestion, // the editor's close question is up
    ScriptQuestion,
    OrganiserScan,
    ScannerSweep,
};

const char* Name(Place place) {
    static const std::map<Place, const char*> names = {
        {Place::Rest, "at rest"},
        {Place::Scan, "scan"},
        {Place::About, "about box"},
        {Place::Jump, "jump-to"},
        {Place::Mixer, "mixer"},
        {Place::Settings, "settings"},
        {Place::Alarm, "alarm"},
        {Place::Sleep, "sleep"},
        {Place::NamePrompt, "preset-name prompt"},
        {Place::Organiser, "organiser"},
        {Place::OrganiserChanged, "organiser with a deletion"},
        {Place::PresetsEditor, "presets editor"},
        {Place::Scanner, "scanner"},
        {Place::ScriptEditor, "script editor"},
        {Place::PresetsEditorChanged, "presets editor with changes"},
        {Place::ScriptEditorChanged, "script editor with changes"},
        {Place::PresetsQuestion, "presets editor's question"},
        {Place::ScriptQuestion, "script editor's question"},
        {Place::OrganiserScan, "organiser's scan"},
        {Place::ScannerSweep, "scanner's sweep"},
    };
    return names.at(place);
}

// The command that takes the user to the place.
using Command = void (tdMain::*)();
Command Opener(Place place) {
    static const std::map<Place, Command> openers = {
        {Place::Scan, &tdMain::Actions_ScanNext},
        {Place::About, &tdMain::Help_About},
        {Place::Jump, &tdMain::Actions_Jump},
        {Place::Mixer, &tdMain::Volume_Mixer},
        {Place::Settings, &tdMain::Options_Settings},
        {Place::Alarm, &tdMain::Actions_Alarm},
        {Place::Sleep, &tdMain::Actions_Sleep},
        {Place::Organiser, &tdMain::Stations_Organize},
        {Place::OrganiserChanged, &tdMain::Stations_Organize},
        {Place::PresetsEditor, &tdMain::Stations_EditPresets},
        {Place::Scanner, &tdMain::Stations_Scanner},
        {Place::ScriptEditor, &tdMain::Actions_Prog},
        {Place::PresetsEditorChanged, &tdMain::Stations_EditPresets},
        {Place::ScriptEditorChanged, &tdMain::Actions_Prog},
        {Place::PresetsQuestion, &tdMain::Stations_EditPresets},
        {Place::ScriptQuestion, &tdMain::Actions_Prog},
        {Place::OrganiserScan, &tdMain::Stations_Organize},
        {Place::ScannerSweep, &tdMain::Stations_Scanner},
    };
    return openers.at(place);
}

enum class Way { Off, CloseBox, TrayExit, SigTerm, SigHup, SessionManager };

const char* Name(Way way) {
    static const std::map<Way, const char*> names = {
        {Way::Off, "OFF"},         {Way::CloseBox, "close box"}, {Way::TrayExit, "tray Exit"},
        {Way::SigTerm, "SIGTERM"}, {Way::SigHup, "SIGHUP"},      {Way::SessionManager, "session"},
    };
    return names.at(way);
}

bool SessionEnds(Way way) {
    return way == Way::SigTerm || way == Way::SigHup || way == Way::SessionManager;
}

// The answer a question gets once the way out has been taken.
enum class Answer {
    None,
    ExitYes, // the exit question: the music stays on
    ExitNo,
    ExitNotExit,
    ExitCloseBox,
    ExitSessionEnd, // the session ends while the question is up
    EditorLeave,    // the editor's close question: Yes, leave without saving
    EditorStay,     // No: stay in the editor
};

// A loop that Qt runs for the user over the place when the way out is taken.
enum class OnTop {
    Nothing,
    TrayMenu,    // the tray icon's menu, in a loop of its own
    MenuBarMenu, // the main window's "File"
    ContextMenu, // the organiser's menu on its tree
    ComboList,   // a combo box's list
};

const char* Name(OnTop onTop) {
    static const std::map<OnTop, const char*> names = {
        {OnTop::Nothing, ""},
        {OnTop::TrayMenu, " under the tray menu"},
        {OnTop::MenuBarMenu, " under the menu bar's menu"},
        {OnTop::ContextMenu, " under a context menu"},
        {OnTop::ComboList, " under a combo box's list"},
    };
    return names.at(onTop);
}

struct Case {
    Place place;
    Way way;
    int shutDown = 0;
    Answer answer = Answer::None;
    OnTop onTop = OnTop::Nothing;
    Answer then = Answer::None; // to the question that comes next
};

// A presets list with preset 2 and 5, none current; a station in the organiser's archive.
const QString kIni = QStringLiteral("[Configuration]\nHardware=1\nPort=1\nVolumeLine=1\n"
                                    "HideMainForm=0\nLastStation=0\nShutDown=%1\n"
                                    "[Audio]\nVolume=128\n[Presets]\nList=2,5,\n"
                                    "Station02=M 101.300 Alpha\nStation05=M 095.000 Five\n");
const QByteArray kArchive = "[Archive]\nRows=1\nRow1=2 1 0 M 092.000 Talk\n";

// Where the user is when the way out is taken, the station the card plays there.
constexpr double kPlaying = 98.55;

class WaysOutTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(SessionEnd::Instance().Install());
        SessionEnd::Instance().ResetForTesting();
    }
    void TearDown() override {
        SessionEnd::Instance().ResetForTesting();
        MainWindowFixture::TearDown();
    }

    std::unique_ptr<tdMain> Open(int shutDown) {
        MainWindowEnv env = EnvFor(mRadioTrack);
        env.card = rig->Env(1); // a sound card beside it: the mixer dialog opens
        env.card.mixerOpener = soundCard.Opener();
        WriteIni(kIni.arg(shutDown));
        WriteBytes(dir.filePath(kArchiveFileName), kArchive);
        auto w = std::make_unique<tdMain>(env);
        w->TuneTo(bFM, false, kPlaying);
        return w;
    }

    // Every file of the folder except the configuration, with its contents.
    std::map<QString, QByteArray> Stored() const {
        std::map<QString, QByteArray> files;
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files)) {
            if (name.compare(QStringLiteral("Veltora.ini"), Qt::CaseInsensitive) != 0) {
                files[name] = ReadBytes(dir.filePath(name));
            }
        }
        return files;
    }

    static void Take(tdMain& w, Way way) {
        switch (way) {
        case Way::Off:
            w.OnOff->click();
            break;
        case Way::CloseBox:
            w.close();
            break;
        case Way::TrayExit: {
            // The tray's menu as it is now: the full one at rest, "Exit" alone in a dialog.
            QMenu* menu = w.TrayIcon951->PopupMenu();
            ASSERT_NE(menu, nullptr);
            for (QAction* item : menu->actions()) {
                if (item->text() == QStringLiteral("Exit")) {
                    item->trigger();
                    return;
                }
            }
            ADD_FAILURE() << "no Exit in the tray menu";
            break;
        }
        case Way::SigTerm:
            ::raise(SIGTERM);
            break;
        case Way::SigHup:
            ::raise(SIGHUP);
            break;
        case Way::SessionManager:
            SessionEnd::Instance().Notify(); // what the commit-data request runs
            break;
        }
    }

    // The station the card plays now, as the configuration writes it.
    QString CardStation() const {
        return QStringLiteral("M ") +
               QString::number(rig->radioTrack.tunedMHz, 'f', 3).rightJustified(7, QChar('0'));
    }
    QString SavedStation() const {
        const QString ini = ReadIni();
        const int at = ini.indexOf(QStringLiteral("\nFrequency="));
        return at < 0 ? QString() : ini.mid(at + 11, 9);
    }
};

// Whether the window's four timers run.
std::array<bool, 4> Timers(const tdMain& w) {
    return {w.Clock->isActive(), w.Test->isActive(), w.Beeper->isActive(), w.TSleep->isActive()};
}

// Runs `body` once the modal dialog of the given type is up.
template <typename Dialog> void WhenUp(std::function<void(Dialog&)> body) {
    QTimer::singleShot(0, [body] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "not the dialog expected";
        body(*dialog);
    });
}

TEST_F(WaysOutTest, EveryWayOutFromEveryPlace) {
    std::vector<Case> cases;
    const Place dialogs[] = {
        Place::About,          Place::Jump,          Place::Mixer,        Place::Settings,
        Place::Alarm,          Place::Sleep,         Place::NamePrompt,   Place::Organiser,
        Place::PresetsEditor,  Place::Scanner,       Place::ScriptEditor, Place::PresetsQuestion,
        Place::ScriptQuestion, Place::OrganiserScan, Place::ScannerSweep,
    };
    for (const Place place : {Place::Rest, Place::Scan}) {
        for (const Way way : {Way::Off, Way::CloseBox, Way::TrayExit, Way::SigTerm, Way::SigHup,
                              Way::SessionManager}) {
            cases.push_back({place, way});
        }
    }
    for (const Place place : dialogs) {
        for (const Way way : {Way::TrayExit, Way::SigTerm, Way::SigHup, Way::SessionManager}) {
            // The tray's Exit waits for the answer to a question that is up (below).
            const bool question = place == Place::PresetsQuestion || place == Place::ScriptQuestion;
            if (!question || way != Way::TrayExit) {
                cases.push_back({place, way});
            }
        }
    }
    // The policy keeps the radio playing; the exit question's answers, at rest and over a
    // station dialog, which stays as it is until the answer.
    for (const Place place : {Place::Rest, Place::Organiser, Place::OrganiserChanged}) {
        const Way way = place == Place::Rest ? Way::Off : Way::TrayExit;
        cases.push_back({place, way, 1});
        for (const Answer answer : {Answer::ExitYes, Answer::ExitNo, Answer::ExitNotExit,
                                    Answer::ExitCloseBox, Answer::ExitSessionEnd}) {
            cases.push_back({place, way, 2, answer});
        }
    }
    // Over an editor with changes the exit question comes first, then the editor's own as its
    // Cancel asks it; staying in the editor gives up the exit that the first answer decided.
    for (const Answer then : {Answer::EditorLeave, Answer::EditorStay}) {
        cases.push_back(
            {Place::PresetsEditorChanged, Way::TrayExit, 2, Answer::ExitNo, OnTop::Nothing, then});
    }
    // The session ends while a menu or a list is open over the place.
    const std::pair<Place, OnTop> underPopups[] = {
        {Place::Rest, OnTop::TrayMenu},         {Place::Rest, OnTop::MenuBarMenu},
        {Place::Jump, OnTop::TrayMenu},         {Place::PresetsQuestion, OnTop::TrayMenu},
        {Place::Organiser, OnTop::ContextMenu}, {Place::Organiser, OnTop::TrayMenu},
        {Place::Alarm, OnTop::ComboList},
    };
    for (const auto& [place, onTop] : underPopups) {
        cases.push_back({place, Way::SigTerm, 0, Answer::None, onTop});
    }
    cases.push_back({Place::Jump, Way::SigHup, 0, Answer::None, OnTop::TrayMenu});
    cases.push_back({Place::Jump, Way::SessionManager, 0, Answer::None, OnTop::TrayMenu});
    // The editors' questions after the tray's Exit, asked by it or already up.
    for (const Place place : {Place::PresetsEditorChanged, Place::ScriptEditorChanged,
                              Place::PresetsQuestion, Place::ScriptQuestion}) {
        for (const Answer answer : {Answer::EditorLeave, Answer::EditorStay}) {
            cases.push_back({place, Way::TrayExit, 0, answer});
        }
    }

    const QByteArray only = qgetenv("WAYS_OUT_ONLY");
    for (const Case& c : cases) {
        if (!only.isEmpty() &&
            QByteArray(Name(c.place)) + " " + Name(c.way) + Name(c.onTop) != only) {
            continue;
        }
        QString stationAtRequest;
        int framesAtRequest = 0;
        int unmutesAtRequest = 0;
        bool mutedAtRequest = false;
        QElapsedTimer sinceRequest;
        SCOPED_TRACE(testing::Message()
                     << Name(c.way) << " from " << Name(c.place) << Name(c.onTop) << ", ShutDown "
                     << c.shutDown << ", answer " << int(c.answer));
        SessionEnd::Instance().ResetForTesting();
        SetMessageHandlerForTesting({}); // real boxes, in loops of their own
        // A signal is taken as a way out when the program reads it: this listener runs before
        // the window's, which connects later.
        bool delivered = false;
        const auto listener = std::make_unique<QObject>(); // the delivery ends with the case
        const auto noteRequest = [&] {
            stationAtRequest = CardStation();
            framesAtRequest = rig->radioTrack.frames;
            unmutesAtRequest = rig->radioTrack.unmuteCommands;
            mutedAtRequest = rig->radioTrack.muted;
            sinceRequest.start();
        };
        QObject::connect(&SessionEnd::Instance(), &SessionEnd::sessionEnding, listener.get(), [&] {
            delivered = true;
            noteRequest();
        });

        auto w = Open(c.shutDown);
        const auto storedBefore = Stored();
        w->Clock->start();
        const auto timersBefore = Timers(*w);

        // The dialog of the place, and what it was like once the answer kept the program.
        QPointer<QDialog> placeDialog;
        bool dialogOpenAtQuestion = false;
        bool dialogStayedOpen = false;
        bool closeStillPending = false;
        bool deletionKept = false;
        QMenu* trayMenuWhileStaying = nullptr;
        bool inDialogWhileStaying = false;
        int framesWhileStaying = 0;
        int unmutesWhileStaying = 0;

        // The menu or list over the place, opened first; the way out is taken from inside it.
        const auto openOnTop = [&] {
            auto* organiser = qobject_cast<tdOrganizer*>(placeDialog.data());
            switch (c.onTop) {
            case OnTop::TrayMenu:
                w->TrayIcon951->ShowPopupMenu(); // runs until the menu closes
                break;
            case OnTop::MenuBarMenu:
                w->menuBar()->setActiveAction(w->menuBar()->actions().constFirst());
                break;
            case OnTop::ContextMenu: {
                ASSERT_NE(organiser, nullptr);
                QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10),
                                        organiser->RadioTree->mapToGlobal(QPoint(10, 10)));
                QApplication::sendEvent(organiser->RadioTree->viewport(), &event);
                break;
            }
            case OnTop::ComboList:
                ASSERT_NE(placeDialog, nullptr);
                for (QComboBox* combo : placeDialog->findChildren<QComboBox*>()) {
                    if (combo->isVisible()) {
                        combo->showPopup();
                        return;
                    }
                }
                ADD_FAILURE() << "no combo box to open";
                break;
            case OnTop::Nothing:
                break;
            }
        };
        bool requested = false;
        bool onTopOpened = false;
        QTimer popupWatch; // for the popup to be up
        QElapsedTimer sinceOpened;
        std::function<void()> takeWayOut = [&] {
            if (c.onTop != OnTop::Nothing && !onTopOpened) {
                onTopOpened = true;
                sinceOpened.start();
                QObject::connect(&popupWatch, &QTimer::timeout, [&] {
                    const bool up = QApplication::activePopupWidget() != nullptr;
                    if (up || sinceOpened.elapsed() > 2000) {
                        popupWatch.stop();
                        EXPECT_TRUE(up) << "nothing opened";
                        takeWayOut();
                    }
                });
                popupWatch.start(5);
                openOnTop();
                return;
            }
            requested = true;
            noteRequest();
            Take(*w, c.way);
        };

        // The answer that keeps the program going, if any.
        const Answer last = c.then != Answer::None ? c.then : c.answer;

        // Answers the questions the way out brings up, in turn; ends any modal loop that is
        // still up after two seconds (longer in a slow build), so that a hang fails the case and
        // not the suite.
        int answered = 0;
        const auto next = [&] {
            const Answer answers[] = {c.answer, c.then, Answer::None};
            return answers[std::min(answered, 2)];
        };
        QElapsedTimer stuck;
        QTimer answerer;
        // The user leaves the dialog that an answer kept open, with its changes.
        const auto leaveTheDialog = [&] {
            QTimer::singleShot(100, [&] {
                dialogStayedOpen = placeDialog && placeDialog->isVisible();
                closeStillPending = w->ClosePending();
                framesWhileStaying = rig->radioTrack.frames;
                unmutesWhileStaying = rig->radioTrack.unmuteCommands;
                const auto* organiser = qobject_cast<tdOrganizer*>(placeDialog.data());
                deletionKept = organiser != nullptr && organiser->Root->childCount() == 0;
                trayMenuWhileStaying = w->TrayIcon951->PopupMenu();
                inDialogWhileStaying = w->InDialog;
                SetMessageHandlerForTesting([](const MessageRequest&) { return mbYes; });
                if (placeDialog) {
                    placeDialog->reject();
                }
            });
        };
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            // A popup left open holds its loop as a box does.
            QWidget* top = QApplication::activePopupWidget();
            if (top == nullptr) {
                top = modal;
            }
            if (top == nullptr) {
                stuck.invalidate();
                return;
            }
            const Answer answer = next();
            if (requested && answer != Answer::None && modal != nullptr) {
                if (auto* question = qobject_cast<tdExit*>(modal)) {
                    ++answered;
                    dialogOpenAtQuestion = placeDialog && placeDialog->isVisible();
                    if (answer == Answer::ExitNotExit && placeDialog) {
                        leaveTheDialog();
                    }
                    switch (answer) {
                    case Answer::ExitYes:
                        question->btYes->click();
                        return;
                    case Answer::ExitNo:
                        question->btNo->click();
                        return;
                    case Answer::ExitNotExit:
                        question->btNoExit->click();
                        return;
                    case Answer::ExitSessionEnd:
                        ::raise(SIGTERM);
                        return;
                    default:
                        question->reject();
                        return;
                    }
                }
                if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                    ++answered;
                    const bool stay = answer == Answer::EditorStay;
                    box->button(stay ? QMessageBox::No : QMessageBox::Yes)->click();
                    if (stay) {
                        leaveTheDialog();
                    }
                    return;
                }
            }
            if (!stuck.isValid()) {
                stuck.start();
            } else if (stuck.elapsed() > 2000 * kSlowBuildFactor) {
                ADD_FAILURE() << "still up after two seconds: " << top->metaObject()->className()
                              << " " << top->windowTitle().toStdString();
                // Outside this handler: the close may run a loop of its own.
                QTimer::singleShot(0, top, [top] { top->close(); });
                stuck.invalidate();
            }
        });
        answerer.start(10);

        // Inside a loop that is running: the way out, from within the loop's next step.
        const auto takeWayOutInside = [&](QObject& context, const std::function<bool()>& running) {
            QTimer::singleShot(0, &context, [&, running] {
                EXPECT_TRUE(running()) << "not inside the loop";
                takeWayOut();
            });
        };
        // What the user does in an editor first: a change, and the close that asks.
        const auto inEditor = [&](QDialog& d, bool asking) {
            placeDialog = &d;
            if (!asking) {
                takeWayOut();
                return;
            }
            takeWayOutInside(d, [] {
                return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
            });
            d.reject(); // the question comes up
        };
        const bool asking = c.place == Place::PresetsQuestion || c.place == Place::ScriptQuestion;
        switch (c.place) {
        case Place::Rest:
            takeWayOut();
            break;
        case Place::Scan:
            takeWayOutInside(*w, [&] { return w->Busy; });
            break;
        case Place::NamePrompt:
            w->Stations_Memory(); // MEM, then a preset button: the name is asked
            WhenUp<QDialog>([&](QDialog& d) {
                placeDialog = &d;
                takeWayOut();
            });
            break;
        case Place::OrganiserChanged:
            WhenUp<tdOrganizer>([&](tdOrganizer& d) {
                placeDialog = &d;
                d.RadioTree->setCurrentItem(d.Root->child(0)); // the station, as a click
                d.SelectionChanged();
                d.iDelete->trigger();
                ASSERT_EQ(d.Root->childCount(), 0);
                takeWayOut();
            });
            break;
        case Place::PresetsEditorChanged:
        case Place::PresetsQuestion:
            WhenUp<tdEditFavorites>([&](tdEditFavorites& d) {
                d.Presets->setCurrentRow(1);
                d.StationName->setText(QStringLiteral("Omega"));
                inEditor(d, asking);
            });
            break;
        case Place::ScriptEditorChanged:
        case Place::ScriptQuestion:
            WhenUp<tdProgr>([&](tdProgr& d) {
                d.RightClick(); // an action added
                inEditor(d, asking);
            });
            break;
        case Place::OrganiserScan:
            WhenUp<tdOrganizer>([&](tdOrganizer& d) {
                placeDialog = &d;
                d.RadioTree->setCurrentItem(d.Root->child(0)); // a station
                takeWayOutInside(d, [&d] { return d.Scanning; });
                d.btScanNext->click();
            });
            break;
        case Place::ScannerSweep:
            WhenUp<tdScanner>([&](tdScanner& d) {
                placeDialog = &d;
                takeWayOutInside(d, [&d] { return d.Scanning; });
                d.btScan->click();
            });
            break;
        default: // a dialog, as it opens
            WhenUp<QDialog>([&](QDialog& d) {
                placeDialog = &d;
                takeWayOut();
            });
            break;
        }
        if (c.place == Place::NamePrompt) {
            w->btRadioClick(w->btRadio[0]);
        } else if (c.place != Place::Rest) {
            (w.get()->*Opener(c.place))();
        }
        // A popup that runs no loop of its own takes the way out from the window's.
        ASSERT_TRUE(requested || QTest::qWaitFor([&] { return requested; }, 3000))
            << "the way out was never taken";

        const bool exitQuestion = c.shutDown == 2 && c.answer != Answer::None;
        if (exitQuestion && c.place != Place::Rest) {
            EXPECT_TRUE(dialogOpenAtQuestion) << "the question comes while the dialog is open";
        }
        const bool goesOn = last == Answer::ExitNotExit || last == Answer::EditorStay;
        if (goesOn) {
            QTest::qWait(200);
            EXPECT_FALSE(w->CloseCompleted()) << "the program goes on";
            EXPECT_FALSE(w->ClosePending()) << "nothing is left waiting to close it";
            EXPECT_TRUE(w->RadioCard->Active);
            EXPECT_TRUE(w->isVisible());
            if (c.place != Place::Rest) {
                EXPECT_TRUE(dialogStayedOpen) << "the answer keeps the dialog open";
                EXPECT_FALSE(closeStillPending) << "the answer gives up the exit";
                EXPECT_EQ(framesWhileStaying, framesAtRequest) << "a tune while it stays";
                EXPECT_EQ(unmutesWhileStaying, unmutesAtRequest) << "an unmute while it stays";
                EXPECT_EQ(trayMenuWhileStaying, w->TrayMenuAlt) << "the dialog's tray menu";
                EXPECT_TRUE(inDialogWhileStaying);
            }
            // Once the user has left the dialog too, all is as before the way out.
            EXPECT_EQ(Timers(*w), timersBefore) << "the timers are not as they were";
            EXPECT_FALSE(w->InDialog);
            EXPECT_EQ(w->TrayIcon951->PopupMenu(), w->TrayMenu);
            if (c.place == Place::OrganiserChanged) {
                EXPECT_TRUE(deletionKept) << "the unsaved deletion is lost";
            }
            EXPECT_EQ(Stored(), storedBefore);
            continue;
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return w->CloseCompleted(); }, 3000 * kSlowBuildFactor));
        EXPECT_LT(sinceRequest.elapsed(), 1000 * kSlowBuildFactor) << "the program ends at once";
        const bool sessionEnd = SessionEnds(c.way) || c.answer == Answer::ExitSessionEnd;
        EXPECT_EQ(delivered, sessionEnd);
        const bool playsOn = !sessionEnd && (c.shutDown == 1 || c.answer == Answer::ExitYes ||
                                             c.answer == Answer::ExitCloseBox);
        EXPECT_EQ(w->RadioCard->Active, playsOn);
        // Playing on, the card stays as it was at the way out (a folder of the organiser
        // shown: muted).
        EXPECT_EQ(rig->radioTrack.muted, playsOn ? mutedAtRequest : true);
        EXPECT_EQ(SavedStation(), stationAtRequest) << "the station the card played";
        EXPECT_EQ(rig->radioTrack.frames, framesAtRequest) << "a tune after the way out";
        EXPECT_EQ(rig->radioTrack.unmuteCommands, unmutesAtRequest)
            << "an unmute after the way out";
        EXPECT_EQ(Stored(), storedBefore) << "a stored file changed";
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a popup is left open";
        QCoreApplication::processEvents();
        EXPECT_FALSE(w->isVisible());
        w.reset();
        QCoreApplication::processEvents();
    }
}

// While a box of a dialog is up the tray icon's own window (a window of the program that no
// other owns) still takes clicks, so that its menu and "Exit" are reachable; the dialog and the
// main window stay blocked.
TEST_F(WaysOutTest, ABoxOfADialogLeavesTheTrayIconsWindowReachable) {
    auto w = Open(0);
    QPushButton trayWindow(QStringLiteral("tray"));
    trayWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&trayWindow));
    QSignalSpy trayClicked(&trayWindow, &QPushButton::clicked);
    QSignalSpy jumpClicked(w->btJump, &QPushButton::clicked);
    SetMessageHandlerForTesting({});
    bool boxUp = false;
    bool dialogBlocked = false;
    WhenUp<tdEditFavorites>([&](tdEditFavorites& d) {
        QTimer::singleShot(0, &d, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            boxUp = box != nullptr;
            if (box == nullptr) {
                return;
            }
            QSignalSpy listenClicked(d.btListen, &QAbstractButton::clicked);
            QTest::mouseClick(trayWindow.windowHandle(), Qt::LeftButton, {},
                              trayWindow.rect().center());
            QTest::mouseClick(d.windowHandle(), Qt::LeftButton, {},
                              d.btListen->mapTo(&d, d.btListen->rect().center()));
            QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {},
                              w->btJump->mapTo(w.get(), w->btJump->rect().center()));
            dialogBlocked = listenClicked.isEmpty();
            box->button(QMessageBox::Yes)->click();
        });
        d.Presets->setCurrentRow(1);
        d.StationName->setText(QStringLiteral("Omega"));
        d.reject(); // the question comes up
    });
    w->Stations_EditPresets();
    EXPECT_TRUE(boxUp);
    EXPECT_EQ(trayClicked.count(), 1) << "the box blocks the tray icon's window";
    EXPECT_TRUE(dialogBlocked) << "the box leaves its dialog open to clicks";
    EXPECT_EQ(jumpClicked.count(), 0) << "the box leaves the main window open to clicks";
}

// A configuration that cannot be written at the end of the session: no box waits for an answer,
// the failure goes to standard error, the old file stays as it was and the program ends. Outside
// a session end the box is shown (the commands' tests).
TEST_F(WaysOutTest, ARefusedSaveAtTheSessionEndShowsNoBox) {
    auto w = Open(0);
    const QString before = ReadIni();
    SetIniWriteRefusedForTesting(true);
    testing::internal::CaptureStderr();
    ::raise(SIGTERM);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->CloseCompleted(); }, 1000 * kSlowBuildFactor));
    const std::string output = testing::internal::GetCapturedStderr();
    SetIniWriteRefusedForTesting(false);
    EXPECT_TRUE(messages.isEmpty()) << "a box: " << messages.join(" | ").toStdString();
    EXPECT_NE(output.find("Unable to write to "), std::string::npos) << output;
    EXPECT_EQ(ReadIni(), before) << "the file is left as it was";
    EXPECT_FALSE(w->RadioCard->Active);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->isVisible());
}

} // namespace
} // namespace veltora::test
