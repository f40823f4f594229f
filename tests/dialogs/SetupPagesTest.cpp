// Every page of the settings as the style draws it: no control lies on a group's frame or under
// its title, no text is cut off, and a picture of each page goes into the build folder
// (setup-pages/) to be looked at.
#include "dialogs/Setup.h"

#include "mainwindow/MainWindow.h"
#include "radiocard/Mixer.h"
#include "support/FormChecks.h"
#include "support/MainWindowFixture.h"
#include "support/PtyRadio.h"
#include "support/QtPrinters.h"
#include "tunerdata/StartupFlags.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <gtest/gtest.h>
#include <memory>

namespace veltora::test {
namespace {

class SetupPages : public MainWindowFixture, public ::testing::WithParamInterface<QString> {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        defaultStyle_ = QApplication::style()->name();
        QApplication::setStyle(QStyleFactory::create(GetParam()));
        savedNT_ = IsWinNT;
        savedGiveIO_ = GiveIOPresent;
    }
    void TearDown() override {
        IsWinNT = savedNT_;
        GiveIOPresent = savedGiveIO_;
        QApplication::setStyle(QStyleFactory::create(defaultStyle_));
        MainWindowFixture::TearDown();
    }

    // Pictures of the application's own style only, which Xvfb shows as well.
    bool TakesPictures() const {
        return GetParam().compare(defaultStyle_, Qt::CaseInsensitive) == 0;
    }
    static void SavePicture(QWidget& dialog, const QString& name) {
        const QDir folder(QStringLiteral(VELTORA_BINARY_DIR "/setup-pages"));
        QDir().mkpath(folder.path());
        EXPECT_TRUE(dialog.grab().save(folder.filePath(name + QStringLiteral(".png"))));
    }

private:
    QString defaultStyle_;
    bool savedNT_ = false;
    bool savedGiveIO_ = false;
};

TEST_P(SetupPages, NoControlLiesOnAGroupsFrameAndNoTextIsCutOff) {
    auto w = Make(mRadioTrack);
    tdSetup d(*w, *w->RadioCard, *w->fMixer, w.get());
    d.show();
    for (int page = 0; page < d.sSetup->count(); ++page) {
        d.sSetup->setCurrentIndex(page);
        QWidget& current = *d.sSetup->currentWidget();
        SCOPED_TRACE(current.objectName().toStdString());
        ExpectClearOfFrames(current);
        ExpectWholeTexts(current);
        if (TakesPictures()) {
            d.ColorTimerTimer(); // the preview's lamps
            SavePicture(d, current.objectName());
        }
    }
}

// Each model shows its own panel of the Radio card page: the ports of the two kinds of port
// card, the serial list, and the two warnings, with no port access and with no serial port.
TEST_P(SetupPages, EveryPanelOfTheRadioCardPageIsClearOfItsFrame) {
    IsWinNT = true;
    PtyRadio com1;
    ASSERT_TRUE(com1.Ok());
    auto w = Make(mRadioTrack);
    for (const bool granted : {true, false}) {
        GiveIOPresent = granted;
        ScopedComPortMap ports(granted ? std::map<int, QString>{{1, com1.SlavePath()}}
                                       : std::map<int, QString>{});
        tdSetup d(*w, *w->RadioCard, *w->fMixer, w.get());
        d.show();
        for (const tModel model : {mRadioTrack, mAztech, mWizard}) {
            d.HwList->setCurrentRow(ModelToConfig(model) - 1);
            const std::string shown = QStringLiteral("model %1, %2")
                                          .arg(ModelToConfig(model))
                                          .arg(granted ? "port access and COM1" : "neither")
                                          .toStdString();
            SCOPED_TRACE(shown);
            ExpectClearOfFrames(*d.sRadioCard);
            ExpectWholeTexts(*d.sRadioCard);
            if (TakesPictures()) {
                SavePicture(d, QStringLiteral("sRadioCard-%1-%2")
                                   .arg(ModelToConfig(model))
                                   .arg(granted ? "granted" : "none"));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Styles, SetupPages, ::testing::ValuesIn(QStyleFactory::keys()),
                         [](const ::testing::TestParamInfo<QString>& info) {
                             return info.param.toStdString();
                         });

} // namespace
} // namespace veltora::test
