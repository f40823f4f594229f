/*
 * Tests how TTrayIcon95 and the TrayApplication singleton hide, show, minimise and restore the
 * application's main form. The fixture resets the singleton, shows a LoggingForm and creates a
 * lock-checking icon on it, so that form becomes the main form; TearDown deletes the icon, resets
 * again and requires the update lock count to be back at zero. Several of these steps take effect
 * only after the current event, so the tests call processEvents before they check the result. The
 * close-hook tests use TNotifyOnFormClose and an icon's HookFormClose directly.
 */
#include "controls/Tray95.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltora::test {
namespace {

using Log = std::vector<std::string>;

// A form that logs its own close handling.
class LoggingForm : public QWidget {
public:
    LoggingForm(Log& log, std::string name)
        : log_(log)
        , name_(std::move(name)) {}

protected:
    // Logs before passing the event to the base class. Only a closed form logs, so the log tells
    // closing apart from hiding.
    void closeEvent(QCloseEvent* event) override {
        log_.push_back(name_ + " closes");
        QWidget::closeEvent(event);
    }

private:
    // A reference, so the log must outlive the form; in the fixture, log_ is declared before
    // main_, so it is built first and destroyed last.
    Log& log_;
    std::string name_;
};

// A tray icon that checks every update lock is paired.
class LockCheckingIcon : public TTrayIcon95 {
public:
    using TTrayIcon95::TTrayIcon95;
    // After each lock or unlock, records the deepest count reached and fails if an unlock takes
    // the count below zero.
    void LockUpdate(bool lock) override {
        TTrayIcon95::LockUpdate(lock);
        maxDepth = std::max(maxDepth, UpdateLockCount());
        EXPECT_GE(UpdateLockCount(), 0);
    }
    int maxDepth = 0;
};

class TrayAppWindowTest : public ::testing::Test {
protected:
    // The main form is shown before the icon is made, and the first icon's owner becomes the main
    // form, as the next test checks.
    void SetUp() override {
        TrayApplication::Instance().ResetForTesting();
        main_.show();
        icon_ = new LockCheckingIcon(&main_);
        icon_->SetActive(true);
    }
    void TearDown() override {
        delete icon_;
        TrayApplication::Instance().ResetForTesting();
        EXPECT_EQ(UpdateLockCount(), 0) << "every locked stretch is unlocked";
    }

    Log log_;
    LoggingForm main_{log_, "main"};
    LockCheckingIcon* icon_ = nullptr;
};

TEST_F(TrayAppWindowTest, FirstTrayOwnerBecomesTheMainForm) {
    EXPECT_EQ(TrayApplication::Instance().MainForm(), &main_);
}

TEST_F(TrayAppWindowTest, HidingWithCloseFormsHidesTheMainFormAndClosesTheOthers) {
    LoggingForm other(log_, "other");
    QDialog dialog;
    other.show();
    dialog.show();
    // With the fixture's options, other forms are closed (and logged), the dialog is hidden, and
    // the main form is only hidden.
    icon_->HideApplication();
    EXPECT_FALSE(main_.isVisible());
    EXPECT_FALSE(other.isVisible());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(log_, Log{"other closes"}) << "the main form is hidden, not closed";
    EXPECT_TRUE(icon_->AppWindowHidden());
    // A depth above one means a lock was taken while another was already held.
    EXPECT_GT(icon_->maxDepth, 1) << "nested locks are counted";
    EXPECT_TRUE(ParkingWindowExists());
    EXPECT_FALSE(GetParkingWindow()->isVisible()) << "the parking window is never shown";
    // The lock count is checked again only after the queued events have run.
    QCoreApplication::processEvents();
    EXPECT_EQ(UpdateLockCount(), 0);
}

TEST_F(TrayAppWindowTest, ShowingBringsTheMainFormBackAfterTheEvent) {
    icon_->HideApplication();
    icon_->ShowApplication();
    // ShowApplication takes effect only after the event queue runs.
    EXPECT_FALSE(main_.isVisible()) << "deferred";
    QCoreApplication::processEvents();
    EXPECT_TRUE(main_.isVisible());
    EXPECT_TRUE(TrayApplication::Instance().AppWindowVisible());
    EXPECT_EQ(TrayApplication::Instance().AppWindowParent(), nullptr) << "detached again";
}

TEST_F(TrayAppWindowTest, ShowingWithoutTaskBarEntryHooksTheMainFormClose) {
    // With toHideTaskBarIconOnShowApp, the main form comes back but the application window stays
    // hidden, and a close hook is installed as a child of the main form.
    icon_->SetOptions({toMinimizeToTray, toCloseFormsOnHideApp, toHideTaskBarIconOnShowApp});
    icon_->HideApplication();
    QCoreApplication::processEvents();
    icon_->ShowApplication();
    QCoreApplication::processEvents();
    EXPECT_TRUE(main_.isVisible());
    EXPECT_FALSE(TrayApplication::Instance().AppWindowVisible());
    EXPECT_NE(main_.findChild<TNotifyOnFormClose*>(), nullptr);

    // Showing again does not add a second hook.
    icon_->ShowApplication();
    QCoreApplication::processEvents();
    EXPECT_EQ(main_.findChildren<TNotifyOnFormClose*>().size(), 1);
    // The hook lets the form's own close run (it is logged), and the application window stays
    // hidden afterwards.
    main_.close();
    EXPECT_EQ(log_, Log{"main closes"});
    QCoreApplication::processEvents();
    EXPECT_FALSE(TrayApplication::Instance().AppWindowVisible());
}

TEST_F(TrayAppWindowTest, HidingWithoutCloseFormsMinimisesAfterTheEventAndReportsOnce) {
    // Without toCloseFormsOnHideApp, hiding minimises only the main form, after the event, and
    // leaves the other forms open.
    icon_->SetOptions({toMinimizeToTray});
    LoggingForm other(log_, "other");
    other.show();
    int minimised = 0;
    icon_->OnAppMinimize = [&minimised](TTrayIcon95&) { ++minimised; };

    icon_->HideApplication(); // called directly: reported by the deferred minimise
    EXPECT_TRUE(main_.isVisible());
    QCoreApplication::processEvents();
    EXPECT_FALSE(main_.isVisible());
    EXPECT_TRUE(other.isVisible()) << "only the main form goes";
    EXPECT_TRUE(TrayApplication::Instance().AppWindowMinimized());
    EXPECT_EQ(minimised, 1);

    // Through the application's minimise: the hook reports it, the deferred step does not again.
    TrayApplication::Instance().Restore();
    QCoreApplication::processEvents();
    minimised = 0;
    // When the minimise comes through the application, the hook reports it, and the deferred step
    // must not report it a second time.
    TrayApplication::Instance().Minimize();
    QCoreApplication::processEvents();
    EXPECT_EQ(minimised, 1);
    EXPECT_FALSE(main_.isVisible());
}

TEST_F(TrayAppWindowTest, ApplicationMinimiseAndRestoreGoThroughTheHooks) {
    int restored = 0;
    icon_->OnAppRestore = [&restored](TTrayIcon95&) { ++restored; };
    // Minimising the main form itself goes through the application's minimise hook, which hides
    // the form at once.
    main_.setWindowState(Qt::WindowMinimized); // the user minimises the main form
    EXPECT_TRUE(TrayApplication::Instance().AppWindowMinimized());
    EXPECT_FALSE(main_.isVisible()) << "minimised into the tray";
    QCoreApplication::processEvents();
    TrayApplication::Instance().Restore();
    // OnAppRestore is called within Restore, before the queue runs, while the form reappears only
    // after processEvents.
    EXPECT_EQ(restored, 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(main_.isVisible());
    EXPECT_FALSE(main_.isMinimized()) << "back as a window, not as a task-bar entry";

    // An inactive icon does not hide, and a replaced handler takes over.
    icon_->SetActive(false);
    int own = 0;
    TrayApplication::Instance().OnMinimize = [&own] { ++own; };
    TrayApplication::Instance().Minimize();
    EXPECT_EQ(own, 1);
    EXPECT_TRUE(main_.isVisible());
}

TEST_F(TrayAppWindowTest, HideFormOfNoFormIsRefused) {
    try {
        // A null form must throw EInvalidOperation; ADD_FAILURE records the case where nothing is
        // thrown.
        icon_->HideForm(nullptr);
        ADD_FAILURE() << "no error";
    } catch (const EInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "You cant hide a \"nil\" form !");
    }
}

TEST_F(TrayAppWindowTest, PostCallHasOneSlot) {
    Log calls;
    // PostCall keeps a single pending call: a second call made before the queue runs replaces the
    // first. An exception from a posted call does not reach the test, and later posts still run.
    icon_->PostCall([&calls] { calls.push_back("first"); });
    icon_->PostCall([&calls] { calls.push_back("second"); });
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, Log{"second"});
    icon_->PostCall([] { throw std::runtime_error("swallowed"); });
    QCoreApplication::processEvents();
    icon_->PostCall([&calls] { calls.push_back("third"); });
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, (Log{"second", "third"}));
}

TEST(TrayFormCloseHook, OneHookPerFormAndTheFormsOwnCloseRunsAfterIt) {
    Log log;
    LoggingForm form(log, "form");
    // A second Install on the same form returns the existing hook and keeps the first callback; a
    // null form gets no hook. The hook runs before the form's own closeEvent.
    auto* first = TNotifyOnFormClose::Install(&form, [&log](QWidget*) { log.push_back("first"); });
    auto* again = TNotifyOnFormClose::Install(&form, [&log](QWidget*) { log.push_back("second"); });
    EXPECT_EQ(first, again);
    EXPECT_EQ(TNotifyOnFormClose::Install(nullptr, {}), nullptr);
    form.show();
    form.close();
    EXPECT_EQ(log, (Log{"first", "form closes"}));
}

TEST(TrayFormCloseHook, HookOfADestroyedTrayIconDoesNothing) {
    TrayApplication::Instance().ResetForTesting();
    Log log;
    LoggingForm form(log, "form");
    {
        // The hook outlives the icon that installed it; after the icon is destroyed, closing the
        // form runs only the form's own handling, and Minimize does not call into the destroyed
        // icon.
        TTrayIcon95 icon(&form);
        EXPECT_TRUE(icon.HookFormClose(&form));
        EXPECT_FALSE(icon.HookFormClose(nullptr));
    }
    form.show();
    form.close();
    EXPECT_EQ(log, Log{"form closes"});
    TrayApplication::Instance().Minimize(); // the destroyed icon's hook is not called
    TrayApplication::Instance().ResetForTesting();
}

} // namespace
} // namespace veltora::test
