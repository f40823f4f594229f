/*
 * Tests TTrayIcon95's handling of notification-area messages, clicks, hints, states and frame
 * animation without a real desktop. The fixture gives the icon a RecordingShell in place of the
 * desktop's area, a clock that reads now_, and cursor and modifier sources set by the test. Send
 * feeds a raw tray message to the icon's message window, and Advance moves the clock while firing
 * the icon's timer manager tick by tick. Click waits are measured against TrayDoubleClickInterval,
 * which SetUp and TearDown set to 400 ms. A few tests use the real event loop, QtTrayShell, or the
 * icon's default shell.
 */
#include "controls/Tray95.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace veltora::test {
namespace {

// Records what the icon hands to the notification area.
class RecordingShell final : public TrayShell {
public:
    struct Call {
        TrayShellMessage message;
        TrayNotifyData data;
    };
    // Logs every call. Add and Delete switch shown, so IconShown mirrors what the icon asked for.
    // Every call reports success.
    bool Notify(TrayShellMessage message, const TrayNotifyData& data) override {
        calls.push_back({message, data});
        if (message == TrayShellMessage::Add) {
            shown = true;
        } else if (message == TrayShellMessage::Delete) {
            shown = false;
        }
        return true;
    }
    bool IconShown() const override { return shown; }
    void SetMenu(QMenu* menu) override { desktopMenu = menu; }
    // desktopOpenedMenu lets a test act as if the desktop had already opened the menu on a right
    // press.
    bool MenuOpen() const override { return desktopOpenedMenu; }

    std::vector<Call> calls;
    bool shown = false;
    QMenu* desktopMenu = nullptr;
    bool desktopOpenedMenu = false;
};

// Solid builds a one-colour icon, and Colour reads its centre pixel (0 for a null icon), so the
// tests compare colours instead of icons.
QIcon Solid(QColor colour) {
    QPixmap p(16, 16);
    p.fill(colour);
    return QIcon(p);
}

QRgb Colour(const QIcon& icon) {
    return icon.isNull() ? 0 : icon.pixmap(16, 16).toImage().pixel(8, 8);
}

void ProcessEventsFor(int ms) {
    // qWait keeps processing events while it waits, so timers and queued calls run during the
    // span.
    QTest::qWait(ms);
}

// A tray icon on a form with a recording shell and a clock the test moves.
class TrayIconTest : public ::testing::Test {
protected:
    void SetUp() override {
        TrayApplication::Instance().ResetForTesting();
        // The interval is a global setting that some tests change, so it is set here before the
        // icon is made and restored in TearDown.
        TrayDoubleClickInterval = 400;
        auto recording = std::make_unique<RecordingShell>();
        shell_ = recording.get();
        // The clock reads now_, which only Advance moves, so no timer fires unless a test advances
        // it.
        icon_ = new TTrayIcon95(&form_, std::move(recording), [this] { return now_; });
        icon_->SetInputForTesting([this] { return cursor_; },
                                  [] {
                                      // The modifiers are always Shift with the left button, which
                                      // the mouse-enter test checks.
                                      return TShiftState{Qt::ShiftModifier, Qt::LeftButton};
                                  });
        icon_->OnClick = [this](TTrayIcon95&) { events_.push_back("click"); };
        icon_->OnMouseMove = [this](TTrayIcon95&, TShiftState, int x, int y) {
            events_.push_back("move " + std::to_string(x) + "," + std::to_string(y));
        };
    }
    void TearDown() override {
        delete icon_;
        TrayApplication::Instance().ResetForTesting();
        TrayDoubleClickInterval = 400;
    }
    // Steps the clock by at most the timer manager's current interval and ticks after each step,
    // so items fire at the tick where they fall due. The interval is read again at each step,
    // because it changes between 1, 70 and 150 ms in these tests. Advance(550) at 150 ms ticks at
    // +150, +300, +450 and +550.
    void Advance(std::uint32_t ms) {
        const std::uint32_t end = now_ + ms;
        while (now_ < end) {
            now_ += std::min<std::uint32_t>(
                end - now_, static_cast<std::uint32_t>(icon_->TimerManager().TimerInterval()));
            icon_->TimerManager().TimerTick();
        }
    }
    // Delivers the message straight to the icon's message window, as the desktop would.
    void Send(int message) { icon_->MsgWindow().TrayMessage(message); }
    void WithDoubleClick() {
        icon_->OnDblClick = [this](TTrayIcon95&) { events_.push_back("dblclick"); };
    }

    QWidget form_;
    RecordingShell* shell_ = nullptr;
    TTrayIcon95* icon_ = nullptr;
    std::uint32_t now_ = 1000;
    QPoint cursor_{500, 700};
    std::vector<std::string> events_;
};

using Events = std::vector<std::string>;

TEST(TrayIconOwner, MustBeAForm) {
    QObject notAWidget;
    QWidget form;
    QWidget child(&form);
    // A null owner, a plain QObject and a child widget must all be refused; the owner must be a
    // top-level form.
    for (QObject* owner :
         {static_cast<QObject*>(nullptr), &notAWidget, static_cast<QObject*>(&child)}) {
        try {
            TTrayIcon95 icon(owner);
            ADD_FAILURE() << "accepted a non-form owner";
        } catch (const EInvalidOperation& e) {
            EXPECT_STREQ(e.what(), "TrayIcons must be owned by a Form !");
        }
    }
    TrayApplication::Instance().ResetForTesting();
}

TEST_F(TrayIconTest, StartsInactiveWithItsDeclaredValues) {
    EXPECT_FALSE(icon_->Active());
    EXPECT_FALSE(icon_->AutoPopup());
    EXPECT_TRUE(icon_->ShowHint());
    EXPECT_EQ(icon_->State(), tsEnabled);
    // No shell call is made until the icon is activated.
    EXPECT_EQ(icon_->Options().Byte(), 7);
    EXPECT_EQ(icon_->Animation().Interval(), 1000);
    EXPECT_EQ(icon_->Animation().Options(), aoIconsAreFiles);
    EXPECT_TRUE(shell_->calls.empty());
}

// With a double-click handler, a single click waits out the 400 ms interval: nothing is reported
// at 300 ms, and the click is reported by 450 ms, once only.
TEST_F(TrayIconTest, SingleClickIsReportedAfterTheWaitAndADoubleClickCancelsIt) {
    WithDoubleClick();
    Send(tmLButtonDown);
    Send(tmLButtonUp);
    Advance(300);
    EXPECT_TRUE(events_.empty()) << "still waiting for a second click";
    Advance(150);
    EXPECT_EQ(events_, Events{"click"});
    Advance(2000);
    EXPECT_EQ(events_, Events{"click"}) << "reported once";

    events_.clear();
    Send(tmLButtonDown);
    Send(tmLButtonUp);
    Advance(200);
    // A double click arriving at 200 ms reports itself and cancels the pending single click.
    Send(tmLButtonDblClk);
    EXPECT_EQ(events_, Events{"dblclick"});
    Advance(1000);
    EXPECT_EQ(events_, Events{"dblclick"}) << "the single click was cancelled";
    EXPECT_FALSE(icon_->MsgWindow().ClickPending());
}

TEST_F(TrayIconTest, MovesAreNotReportedWhileAClickIsPending) {
    WithDoubleClick();
    // The first move is reported. The move made while the click is pending is not reported, but
    // its position is kept, so the move after the click reports 510,705.
    Send(tmMouseMove);
    Send(tmLButtonDown);
    cursor_ = {510, 705};
    Send(tmMouseMove);
    EXPECT_EQ(icon_->MsgWindow().CursorPos(), QPoint(510, 705)) << "the position is still kept";
    Advance(450);
    Send(tmMouseMove);
    EXPECT_EQ(events_, (Events{"move 500,700", "click", "move 510,705"}));
}

TEST_F(TrayIconTest, WithoutADoubleClickHandlerEveryButtonDownIsAClickAfterTheEvent) {
    struct Case {
        int down;
        std::uint8_t button;
    };
    // Without a double-click handler, each button-down is reported as a click once the queue runs,
    // and Button() records 0, 1 and 2 for left, right and middle.
    for (const Case c : {Case{tmLButtonDown, 0}, Case{tmRButtonDown, 1}, Case{tmMButtonDown, 2}}) {
        events_.clear();
        Send(c.down);
        EXPECT_TRUE(events_.empty()) << "reported after the notification has been handled";
        QCoreApplication::processEvents();
        EXPECT_EQ(events_, Events{"click"});
        EXPECT_EQ(icon_->MsgWindow().Button(), c.button);
    }
    // A double-click notification reports nothing without its handler; clicks go on.
    events_.clear();
    Send(tmLButtonDblClk);
    QCoreApplication::processEvents();
    EXPECT_TRUE(events_.empty());
    Send(tmLButtonDown);
    QCoreApplication::processEvents();
    EXPECT_EQ(events_, Events{"click"});
}

TEST_F(TrayIconTest, RightButtonOpensThePopupOnlyWithAutoPopupAndAMenu) {
    QMenu menu;
    menu.addAction(QStringLiteral("Exit"));
    int opened = 0;
    QObject::connect(&menu, &QMenu::aboutToShow, [&] {
        ++opened;
        QTimer::singleShot(0, &menu, &QMenu::close);
    });
    struct Case {
        bool autoPopup;
        bool withMenu;
        bool opens;
    };
    // The popup opens only with AutoPopup and a menu; in the other two cases the right press is
    // reported as a click. Each menu is closed as soon as it opens.
    for (const Case c :
         {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.autoPopup << c.withMenu);
        events_.clear();
        opened = 0;
        icon_->SetAutoPopup(c.autoPopup);
        icon_->SetPopupMenu(c.withMenu ? &menu : nullptr);
        Send(tmRButtonDown);
        QCoreApplication::processEvents();
        EXPECT_EQ(opened, c.opens ? 1 : 0);
        EXPECT_EQ(events_, c.opens ? Events{} : Events{"click"});
    }
}

TEST_F(TrayIconTest, TheDesktopIsGivenTheMenuOnlyWhileTheRightButtonOpensIt) {
    QMenu menu;
    QMenu other;
    struct Step {
        bool autoPopup;
        QMenu* popupMenu;
        QMenu* desktopMenu;
    } const steps[] = {
        {false, &menu, nullptr},  {true, &menu, &menu}, {true, &other, &other},
        {true, nullptr, nullptr}, {true, &menu, &menu}, {false, &menu, nullptr},
    };
    for (const Step& s : steps) {
        icon_->SetAutoPopup(s.autoPopup);
        icon_->SetPopupMenu(s.popupMenu);
        EXPECT_EQ(shell_->desktopMenu, s.desktopMenu)
            << "AutoPopup " << s.autoPopup << ", menu " << s.popupMenu;
    }
}

// A desktop that was given the menu opens it on the press itself, before it reports the press.
TEST_F(TrayIconTest, ARightPressOnAMenuTheDesktopOpenedOpensNoSecondOne) {
    // When the desktop reports that it has already opened the menu, the icon opens no second menu
    // and reports no click.
    QMenu menu;
    menu.addAction(QStringLiteral("Exit"));
    int opened = 0;
    QObject::connect(&menu, &QMenu::aboutToShow, [&] {
        ++opened;
        QTimer::singleShot(0, &menu, &QMenu::close); // never left open by a failure
    });
    icon_->SetAutoPopup(true);
    icon_->SetPopupMenu(&menu);
    shell_->desktopOpenedMenu = true;
    Send(tmRButtonDown);
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(events_.empty()) << "no click either";
}

TEST_F(TrayIconTest, DeletedPopupMenuIsForgotten) {
    auto* menu = new QMenu;
    icon_->SetAutoPopup(true);
    icon_->SetPopupMenu(menu);
    // Deleting the menu clears PopupMenu, so a later right press falls back to a click.
    delete menu;
    EXPECT_EQ(icon_->PopupMenu(), nullptr);
    Send(tmRButtonDown);
    QCoreApplication::processEvents();
    EXPECT_EQ(events_, Events{"click"});
}

TEST_F(TrayIconTest, ZeroWaitReportsTheClickOnTheNextTickAndKeepsTheAnimationRunning) {
    WithDoubleClick();
    // A zero interval shortens the manager's tick to 1 ms while a click is pending, then returns
    // it to 150. The 300 ms animation shows frame 1 on activation and two more frames over the
    // next 601 ms, 3 in all.
    TrayDoubleClickInterval = 0;
    int frames = 0;
    icon_->OnAnimation = [&frames](TTrayIcon95&) { ++frames; };
    icon_->Animation().SetInterval(300);
    icon_->SetState(tsAnimated);
    icon_->SetActive(true);
    EXPECT_EQ(frames, 1);
    Send(tmLButtonDown);
    EXPECT_EQ(icon_->TimerManager().TimerInterval(), 1);
    Advance(1);
    EXPECT_EQ(events_, Events{"click"});
    EXPECT_EQ(icon_->TimerManager().TimerInterval(), 150) << "back to the normal tick";
    Advance(600);
    EXPECT_EQ(frames, 3);
}

TEST_F(TrayIconTest, MouseEnterOnTheFirstMoveAndExitWhenTheCursorLeaves) {
    icon_->OnMouseEnter = [this](TTrayIcon95&, TShiftState shift, int x, int y) {
        EXPECT_EQ(shift.keys, Qt::ShiftModifier);
        events_.push_back("enter " + std::to_string(x) + "," + std::to_string(y));
    };
    icon_->OnMouseExit = [this](TTrayIcon95&, TShiftState, int x, int y) {
        events_.push_back("exit " + std::to_string(x) + "," + std::to_string(y));
    };
    // The first move raises enter with the cursor position and starts the exit poll at 70 ms.
    Send(tmMouseMove);
    EXPECT_TRUE(icon_->MsgWindow().ExitPollTimer().Enabled());
    EXPECT_EQ(icon_->TimerManager().TimerInterval(), 70);
    // The cursor counts as inside within two pixels in each direction: 502,698 stays inside, while
    // 503,700 is three pixels away and raises exit. The exit reports the position stored at enter,
    // and the poll stops.
    cursor_ = {502, 698}; // within two pixels: still inside
    Advance(140);
    cursor_ = {503, 700};
    Advance(70);
    EXPECT_EQ(events_, (Events{"enter 500,700", "exit 500,700"}));
    EXPECT_FALSE(icon_->MsgWindow().MouseInside());
    EXPECT_FALSE(icon_->MsgWindow().ExitPollTimer().Enabled());
}

// The hint is cut to 63 UTF-16 units and sent with Modify while the icon is active.
TEST_F(TrayIconTest, HintIsCutTo63CharactersAndOnlyShownWithShowHint) {
    icon_->SetActive(true);
    const QString hint = QString(100, QLatin1Char('x'));
    icon_->SetHint(hint);
    EXPECT_EQ(icon_->NotifyData().tip, hint.left(63));
    EXPECT_EQ(shell_->calls.back().message, TrayShellMessage::Modify);
    EXPECT_EQ(shell_->calls.back().data.tip.size(), 63);

    // With ShowHint off, an empty tip is sent. A hint set while hidden is stored but sends
    // nothing, and turning ShowHint back on sends the stored hint.
    icon_->SetShowHint(false);
    EXPECT_TRUE(shell_->calls.back().data.tip.isEmpty());
    const std::size_t calls = shell_->calls.size();
    icon_->SetHint(QStringLiteral("Radio One (98.5 MHz)"));
    EXPECT_EQ(icon_->Hint(), QStringLiteral("Radio One (98.5 MHz)"));
    EXPECT_TRUE(icon_->NotifyData().tip.isEmpty());
    EXPECT_EQ(shell_->calls.size(), calls) << "the tip is not touched";
    icon_->SetShowHint(true);
    EXPECT_EQ(icon_->NotifyData().tip, QStringLiteral("Radio One (98.5 MHz)"));

    // A character outside the basic plane is not cut in half.
    icon_->SetHint(QString(62, QLatin1Char('y')) + QString::fromUtf8("\xF0\x9F\x93\xBB") + "z");
    EXPECT_EQ(icon_->NotifyData().tip, QString(62, QLatin1Char('y')));
}

TEST_F(TrayIconTest, ShellSeesAddWithAllFlagsAndDeleteOnDeactivation) {
    icon_->SetIcon(Solid(Qt::red));
    icon_->SetActive(true);
    ASSERT_EQ(shell_->calls.size(), 1u);
    EXPECT_EQ(shell_->calls[0].message, TrayShellMessage::Add);
    EXPECT_EQ(shell_->calls[0].data.flags, TrayNotifyData::kFlagsAll);
    EXPECT_EQ(Colour(shell_->calls[0].data.icon), QColor(Qt::red).rgb());
    // A second activation makes no second Add; deactivation sends Delete.
    icon_->SetActive(true);
    EXPECT_EQ(shell_->calls.size(), 1u) << "added once";
    icon_->SetActive(false);
    EXPECT_EQ(shell_->calls.back().message, TrayShellMessage::Delete);
    EXPECT_FALSE(icon_->InNotificationArea());
}

TEST_F(TrayIconTest, StateWhileInactiveIsStoredAndShownOnActivation) {
    icon_->SetIcon(Solid(Qt::red));
    icon_->SetDisabledIcon(Solid(Qt::gray));
    int changing = 0;
    icon_->OnStateChanging = [&changing](TTrayIcon95&, TTrayIconState&) { ++changing; };
    // While inactive, the state is only stored: OnStateChanging is not called and nothing goes to
    // the shell. Activation then sends the disabled icon.
    icon_->SetState(tsDisabled);
    EXPECT_EQ(icon_->State(), tsDisabled);
    EXPECT_EQ(changing, 0);
    EXPECT_TRUE(shell_->calls.empty());
    icon_->SetActive(true);
    EXPECT_EQ(Colour(shell_->calls.back().data.icon), QColor(Qt::gray).rgb());
    icon_->SetState(tsEnabled);
    EXPECT_EQ(changing, 1);
    EXPECT_EQ(Colour(icon_->CurrentIcon()), QColor(Qt::red).rgb());
    EXPECT_EQ(Colour(shell_->calls.back().data.icon), QColor(Qt::red).rgb());
}

TEST_F(TrayIconTest, OnStateChangingMayVetoOrRedirectButNotSetTheState) {
    icon_->SetIcon(Solid(Qt::red));
    icon_->SetDisabledIcon(Solid(Qt::gray));
    icon_->SetActive(true);

    // Setting next back to the current state vetoes the change without raising an error.
    icon_->OnStateChanging = [](TTrayIcon95& icon, TTrayIconState& next) { next = icon.State(); };
    icon_->SetState(tsDisabled);
    EXPECT_EQ(icon_->State(), tsEnabled) << "vetoed without error";

    // The handler can redirect the change: animated becomes disabled, so the animation timer stays
    // off.
    icon_->OnStateChanging = [](TTrayIcon95&, TTrayIconState& next) { next = tsDisabled; };
    icon_->SetState(tsAnimated);
    EXPECT_EQ(icon_->State(), tsDisabled);
    EXPECT_FALSE(icon_->Animation().TimerItem().Enabled());

    std::string message;
    icon_->OnStateChanging = [&message](TTrayIcon95& icon, TTrayIconState& next) {
        try {
            // A nested SetState inside the handler throws EInvalidOperation. The outer change
            // still goes ahead with the state the handler chose, and a later SetState without a
            // handler works, so the guard was cleared.
            icon.SetState(tsAnimated);
        } catch (const EInvalidOperation& e) {
            message = e.what();
        }
        next = tsEnabled;
    };
    icon_->SetState(tsAnimated);
    EXPECT_EQ(message, "You cannot modify the state property in the OnStateChanging event !!!");
    EXPECT_EQ(icon_->State(), tsEnabled) << "the outer change goes on with the handler's state";
    icon_->OnStateChanging = {};
    icon_->SetState(tsDisabled);
    EXPECT_EQ(icon_->State(), tsDisabled) << "the announcing mark was cleared";
}

// Three frame files of different colours.
class TrayAnimationTest : public TrayIconTest {
protected:
    // Writes three 16 by 16 PNG files in red, green and blue; frames_ and rgb_ share indexes.
    void SetUp() override {
        TrayIconTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
        for (int i = 0; i < 3; ++i) {
            QPixmap p(16, 16);
            p.fill(colours[i]);
            const QString name = dir_.filePath(QStringLiteral("frame%1.png").arg(i));
            ASSERT_TRUE(p.save(name));
            frames_ << name;
            rgb_.push_back(colours[i].rgb());
        }
    }
    QTemporaryDir dir_;
    QStringList frames_;
    std::vector<QRgb> rgb_;
};

TEST_F(TrayAnimationTest, FramesCycleOnePerIntervalWithOnAnimationBeforeEachFrame) {
    std::vector<QRgb> shown;
    std::vector<int> announced;
    icon_->OnAnimation = [&announced](TTrayIcon95& icon) {
        announced.push_back(icon.Animation().FrameIndex());
    };
    icon_->Animation().SetIcons(frames_);
    icon_->Animation().SetInterval(500);
    icon_->SetActive(true);
    // Switching to the animated state while active shows frame 0 at once and announces it. Each
    // Advance(550) then fires the 500 ms item once, giving the announced indexes 0 1 2 0 1.
    icon_->SetState(tsAnimated);
    shown.push_back(Colour(icon_->CurrentIcon()));
    for (int i = 0; i < 4; ++i) {
        Advance(550); // the 500 ms item fires at the fourth 150 ms tick
        shown.push_back(Colour(icon_->CurrentIcon()));
    }
    EXPECT_EQ(announced, (std::vector<int>{0, 1, 2, 0, 1}));
    EXPECT_EQ(shown, (std::vector<QRgb>{rgb_[0], rgb_[1], rgb_[2], rgb_[0], rgb_[1]}));
    EXPECT_EQ(Colour(shell_->calls.back().data.icon), rgb_[1]);

    // Changing the interval restarts at frame 0 straight away and retimes the item.
    icon_->Animation().SetInterval(300); // restarts at frame 0
    EXPECT_EQ(Colour(icon_->CurrentIcon()), rgb_[0]);
    EXPECT_EQ(icon_->Animation().TimerItem().Interval(), 300);

    icon_->SetState(tsEnabled);
    EXPECT_FALSE(icon_->Animation().TimerItem().Enabled());
}

TEST_F(TrayAnimationTest, ActivatingAnAnimatedIconStartsItAndUnreadableFramesKeepTheImage) {
    // The unreadable file is at index 1 and the default interval is 1000 ms. The animated state
    // set while inactive does not start the timer; activation starts it. On the first firing the
    // unreadable frame leaves the red image in place, and the next firing shows green, which is
    // now at index 2.
    frames_.insert(1, dir_.filePath(QStringLiteral("missing.ico")));
    icon_->Animation().SetIcons(frames_);
    icon_->SetState(tsAnimated);
    EXPECT_FALSE(icon_->Animation().TimerItem().Enabled());
    icon_->SetActive(true);
    EXPECT_TRUE(icon_->Animation().TimerItem().Enabled());
    EXPECT_EQ(Colour(icon_->CurrentIcon()), rgb_[0]);
    Advance(1050);
    EXPECT_EQ(Colour(icon_->CurrentIcon()), rgb_[0]) << "the missing frame is skipped";
    Advance(1050);
    EXPECT_EQ(Colour(icon_->CurrentIcon()), rgb_[1]);
    icon_->SetActive(false);
    EXPECT_FALSE(icon_->Animation().TimerItem().Enabled());
}

// An empty frame list never moves the frame index.
TEST_F(TrayAnimationTest, EmptyListStaysAtFrameZero) {
    icon_->SetActive(true);
    icon_->SetState(tsAnimated);
    Advance(3000);
    EXPECT_EQ(icon_->Animation().FrameIndex(), 0);
}

// The click wait on Qt's own event loop and clock.
TEST(TrayIconEventLoop, ClickWaitRunsOnTheRealTimer) {
    // Uses the real event loop and clock. The interval is the 400 ms left in place by the fixture
    // tests' TearDown, so the click must come no earlier than that.
    QWidget form;
    TTrayIcon95 icon(&form, std::make_unique<RecordingShell>());
    QElapsedTimer clock;
    qint64 clickedAt = -1;
    int doubles = 0;
    icon.OnClick = [&](TTrayIcon95&) { clickedAt = clock.elapsed(); };
    icon.OnDblClick = [&](TTrayIcon95&) { ++doubles; };
    clock.start();
    icon.MsgWindow().TrayMessage(tmLButtonDown);
    while (clickedAt < 0 && clock.elapsed() < 5000) { // a loaded machine may be late
        QTest::qWait(5);
    }
    EXPECT_GE(clickedAt, 400) << "not before the wait";
    EXPECT_LT(clickedAt, 5000);

    // The second press well within the wait, however late a loaded machine runs this thread.
    clickedAt = -1;
    // The press is handled before the double click arrives. After a 600 ms wait, only the double
    // click has been reported.
    icon.MsgWindow().TrayMessage(tmLButtonDown);
    QCoreApplication::processEvents();
    icon.MsgWindow().TrayMessage(tmLButtonDblClk);
    ProcessEventsFor(600);
    EXPECT_EQ(clickedAt, -1);
    EXPECT_EQ(doubles, 1);
    TrayApplication::Instance().ResetForTesting();
}

TEST(TrayIconNoHost, WorksAndSaysTheIconIsNotShown) {
    QWidget form;
    // Created without a shell, the icon uses the desktop's own area. Activation still succeeds,
    // but the icon reports that it is not in the notification area.
    TTrayIcon95 icon(&form); // the desktop's area: none under the offscreen platform
    icon.SetIcon(Solid(Qt::red));
    icon.SetHint(QStringLiteral("Veltora"));
    icon.SetActive(true);
    EXPECT_TRUE(icon.Active());
    EXPECT_FALSE(icon.InNotificationArea());
    icon.SetState(tsDisabled);
    icon.SetActive(false);
    TrayApplication::Instance().ResetForTesting();
}

// The desktop is given one menu, which takes the items of each menu in force in turn.
TEST(TrayIconNoHost, TheDesktopsMenuHoldsTheItemsOfTheMenuInForce) {
    // DesktopMenu follows the actions of whichever menu was last set: it tracks additions and
    // removals, shows only the new menu's items after a switch, and empties when that menu is
    // destroyed or null is set.
    QtTrayShell shell;
    QMenu tray;
    QAction* mute = tray.addAction(QStringLiteral("Mute"));
    shell.SetMenu(&tray);
    EXPECT_EQ(shell.DesktopMenu().actions(), QList<QAction*>{mute});
    QAction* hide = tray.addAction(QStringLiteral("Hide"));
    EXPECT_EQ(shell.DesktopMenu().actions(), (QList<QAction*>{mute, hide})) << "an item added";
    tray.removeAction(mute);
    EXPECT_EQ(shell.DesktopMenu().actions(), QList<QAction*>{hide}) << "an item taken away";
    {
        QMenu alt;
        QAction* exit = alt.addAction(QStringLiteral("Exit"));
        shell.SetMenu(&alt);
        EXPECT_EQ(shell.DesktopMenu().actions(), QList<QAction*>{exit});
        tray.addAction(QStringLiteral("Show"));
        EXPECT_EQ(shell.DesktopMenu().actions(), QList<QAction*>{exit}) << "the other menu's items";
    }
    EXPECT_TRUE(shell.DesktopMenu().actions().isEmpty()) << "the menu in force is gone";
    shell.SetMenu(&tray);
    shell.SetMenu(nullptr);
    EXPECT_TRUE(shell.DesktopMenu().actions().isEmpty());
}

TEST(TrayIconLifetime, ProgramKeepsRunningWithoutWindowsOnlyWhileAnIconExists) {
    // While any icon exists, quitting on the last closed window is turned off; once the last icon
    // is gone, the earlier setting of true returns.
    QApplication::setQuitOnLastWindowClosed(true);
    QWidget form;
    {
        auto first = std::make_unique<TTrayIcon95>(&form, std::make_unique<RecordingShell>());
        auto second = std::make_unique<TTrayIcon95>(&form, std::make_unique<RecordingShell>());
        EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
        first.reset();
        EXPECT_FALSE(QApplication::quitOnLastWindowClosed()) << "one icon is still there";
    }
    EXPECT_TRUE(QApplication::quitOnLastWindowClosed()) << "the setting comes back";
    TrayApplication::Instance().ResetForTesting();
}

} // namespace
} // namespace veltora::test

namespace veltora::test {
namespace {

// The desktop's activations become the shell's button messages, each after a move.
TEST(QtTrayShellActivations, BecomeButtonMessages) {
    // Each activation becomes a move followed by a button message. When a Trigger follows a
    // Trigger, it becomes a double click, and the third starts a new click. Unknown activations
    // add nothing, so the count stays at 6.
    QtTrayShell shell;
    std::vector<int> messages;
    shell.onMouse = [&messages](int m) { messages.push_back(m); };
    struct Case {
        QSystemTrayIcon::ActivationReason reason;
        int message;
    };
    for (const Case c : {Case{QSystemTrayIcon::Context, tmRButtonDown},
                         Case{QSystemTrayIcon::MiddleClick, tmMButtonDown},
                         Case{QSystemTrayIcon::Trigger, tmLButtonDown},
                         Case{QSystemTrayIcon::DoubleClick, tmLButtonDblClk}}) {
        messages.clear();
        shell.Activated(c.reason);
        EXPECT_EQ(messages, (std::vector<int>{tmMouseMove, c.message}));
    }
    // A host that reports only presses: the second quick press is the double click, the
    // third starts over.
    messages.clear();
    for (int i = 0; i < 3; ++i) {
        shell.Activated(QSystemTrayIcon::Trigger);
    }
    EXPECT_EQ(messages, (std::vector<int>{tmMouseMove, tmLButtonDown, tmMouseMove, tmLButtonDblClk,
                                          tmMouseMove, tmLButtonDown}));
    shell.Activated(QSystemTrayIcon::Unknown);
    EXPECT_EQ(messages.size(), 6u) << "other activations are ignored";
}

} // namespace
} // namespace veltora::test
