/*
 * Checks the About dialog built without a parent. It verifies the title, product, platform and
 * version labels, and that the email and web labels link to the dialog's address constants. It
 * also checks that the email link opens externally, that Continue is the default button and
 * accepts the dialog, and that WindowsTexts returns an empty list for it.
 */
#include "dialogs/About.h"
#include "support/PlatformTexts.h"
#include "support/QtPrinters.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace veltora;
using namespace veltora::test;

namespace {

// It takes nothing of the main window.
TEST(AboutTest, ShowsTheProductAndItsLinksAndContinueCloses) {
    tdAbout about(nullptr);
    EXPECT_EQ(about.windowTitle(), " About");
    EXPECT_EQ(about.ProductName->text(), "Veltora");
    EXPECT_TRUE(about.ProductName->font().bold());
    EXPECT_EQ(about.Platform->text(), "for Linux");
    EXPECT_EQ(about.Version->text(), "Ver. 1.10-19.09.1998");
    EXPECT_EQ(about.LEmail->text(), "email");
    EXPECT_EQ(about.LWeb->text(), "web");
    // The mail link is built from the kMailAddress constant with a mailto: prefix, and the web
    // link from kWebAddress alone.
    EXPECT_TRUE(about.Email->text().contains("href=\"mailto:" + tdAbout::kMailAddress + "\""));
    EXPECT_TRUE(about.Web->text().contains("href=\"" + tdAbout::kWebAddress + "\""));
    EXPECT_TRUE(about.Email->openExternalLinks());
    EXPECT_TRUE(about.btContinue->isDefault());
    EXPECT_EQ(about.btContinue->text(), "Continue");
    EXPECT_EQ(WindowsTexts(about), QStringList());
    about.btContinue->click();
    EXPECT_EQ(about.result(), QDialog::Accepted);
}

} // namespace
