#pragma once

// A main window over emulated hardware in a folder of its own, for the tests of the window and
// of its dialogs.
#include "controls/Display.h"
#include "controls/MessageBox.h"
#include "mainwindow/MainWindow.h"
#include "platform/CommPortDriver.h"
#include "platform/Locale.h"
#include "support/EmulatedRig.h"
#include "support/EmulatedSerialLine.h"
#include "support/Fake/FakeTrayShell.h"
#include "support/Fake/InMemoryMixer.h"
#include "support/Services.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace veltora::test {

class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SetMessageHandlerForTesting([this](const MessageRequest& r) {
            messages << r.text;
            return messageAnswer;
        });
    }
    void TearDown() override {
        SetMessageHandlerForTesting({});
        SetComPortDeviceMapForTesting({});
    }

    void WriteIni(const QString& text) {
        QFile file(dir.filePath(QStringLiteral("Veltora.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }

    QString ReadIni() const {
        QFile file(dir.filePath(QStringLiteral("Veltora.ini")));
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(file.readAll());
    }

    // The environment of a window over an emulated card of the model.
    MainWindowEnv EnvFor(tModel model, const QStringList& arguments = {}) {
        rig = std::make_unique<EmulatedRig>(model);
        rig->mixerOpener = soundCard.Opener();
        rig->Tuner().stations = {{98.5, true}, {101.3, false}};
        MainWindowEnv env;
        env.card = rig->Env();
        env.card.makeSerialPort = [] { return std::make_unique<EmulatedSerialLine>(); };
        env.folder = dir.path();
        env.arguments = arguments;
        env.trayShell = [this] { return std::make_unique<FakeTrayShell>(trayHostPresent); };
        return env;
    }

    // A window over an emulated card of the model; the ini names it unless given.
    std::unique_ptr<tdMain> Make(tModel model, const QString& extraIni = {},
                                 const QStringList& arguments = {}) {
        MainWindowEnv env = EnvFor(model, arguments);
        WriteIni(
            QStringLiteral("[Configuration]\nHardware=%1\nPort=1\n").arg(ModelToConfig(model)) +
            extraIni);
        return std::make_unique<tdMain>(env);
    }

    static QString Digits(const tdMain& w) {
        QString s;
        for (TDisplay* d : w.Dig) {
            s += QChar(d->Digit());
        }
        return s;
    }

    QTemporaryDir dir;
    InMemoryMixer soundCard = InMemoryMixer::Typical();
    std::unique_ptr<EmulatedRig> rig;
    QStringList messages;
    int messageAnswer = mbOK; // the button that answers every box
    ScopedLocaleSeparators point{QChar('.')};
    // Whether the windows made from here on find a tray host on the desktop.
    bool trayHostPresent = true;
};

} // namespace veltora::test
