/*
 * Runs the radio card's serial models against a pseudo-terminal radio mapped to COM2, checking
 * both what the device receives and what the card did to its line. Each card gets its port from a
 * factory that wraps the real serial driver in LoggedLine, and gets a LoggedSleeper in place of
 * real sleeps. Both write to one LineLog, so connects, sends, purges, line raises and waits appear
 * in one order, while bytes read are only counted. OpenCard clears that log after opening, so a
 * test compares only the events of its own steps. Cases that need a fresh device create their own
 * PtyRadio and map COM2 to it for that case.
 */
#include "platform/CommPortDriver.h"
#include "platform/Sleeper.h"
#include "radiocard/ComPorts.h"
#include "radiocard/RadioCard.h"

#include "support/PtyRadio.h"

#include <QElapsedTimer>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace veltora::test {
namespace {

// COM2 is the serial radios' default port.
constexpr int kCom = 2;

// One ordered log of what the card did to its line and how long it chose to wait.
struct LineLog {
    QStringList events;
    // Each successful ReadByte adds one and each ReadAnswer adds its answer's length; reads never
    // add to events.
    int reads = 0; // bytes read
};

// Passes everything to the real serial layer and notes it on the way.
class LoggedLine final : public TCommPortDriver {
public:
    explicit LoggedLine(LineLog& log)
        : log_(log) {}

    void SetComPort(TComPortNumber port) override { real_->SetComPort(port); }
    TComPortNumber ComPort() const override { return real_->ComPort(); }
    int InputTimeout() const override { return real_->InputTimeout(); }
    int OutputTimeout() const override { return real_->OutputTimeout(); }
    bool Connect() override {
        // The driver's port number is one below the COM number, so with kCom 2 this logs "connect
        // COM2", as the open test expects.
        log_.events << QStringLiteral("connect COM%1").arg(real_->ComPort() + 1);
        return real_->Connect();
    }
    void Disconnect() override {
        log_.events << "disconnect";
        real_->Disconnect();
    }
    ComPortRefusal Refusal() const override { return real_->Refusal(); }
    bool Connected() const override { return real_->Connected(); }
    bool SendData(const QByteArray& bytes) override {
        log_.events << "send " + QString::fromLatin1(bytes.toHex(' '));
        return real_->SendData(bytes);
    }
    bool ReadByte(char& byte) override {
        const bool read = real_->ReadByte(byte);
        log_.reads += read ? 1 : 0;
        return read;
    }
    QByteArray ReadAnswer(int maxBytes, int limitMs) override {
        const QByteArray answer = real_->ReadAnswer(maxBytes, limitMs);
        log_.reads += static_cast<int>(answer.size());
        return answer;
    }
    bool Lost() const override { return real_->Lost(); }
    void PurgeRx() override {
        log_.events << "purge";
        real_->PurgeRx();
    }
    void RaiseDTR() override {
        log_.events << "dtr";
        real_->RaiseDTR();
    }
    void RaiseRTS() override {
        log_.events << "rts";
        real_->RaiseRTS();
    }

private:
    LineLog& log_;
    // Each LoggedLine owns its own system driver, so the card's port is really opened on the
    // mapped device; only the calls above are logged.
    std::unique_ptr<TCommPortDriver> real_ = MakeSystemCommPortDriver();
};

class LoggedSleeper final : public Sleeper {
public:
    explicit LoggedSleeper(LineLog& log)
        : log_(log) {}
    // Records the delay without sleeping, so the 200 ms open wait costs the test no time.
    // Elapsed-time checks elsewhere therefore measure only the serial driver's own time-outs.
    void Sleep(int milliseconds) override {
        log_.events << QStringLiteral("wait %1").arg(milliseconds);
    }

private:
    LineLog& log_;
};

class SerialRadioCardTest : public ::testing::Test {
protected:
    // Every test needs the fixture's pseudo-terminal, since the COM2 mapping below points at it.
    void SetUp() override { ASSERT_TRUE(radio.Ok()); }

    std::unique_ptr<TRadioCard> MakeCard(tModel model, bool japaneseFM = false) {
        RadioCardEnv env;
        env.sleeper = &sleeper;
        // Every port the card asks for logs into the fixture's shared log.
        env.makeSerialPort = [this] { return std::make_unique<LoggedLine>(log); };
        env.waveOutDeviceCount = [] { return 0; };
        auto card = std::make_unique<TRadioCard>(nullptr, env);
        card->SetModel(model);
        card->SetVolumeLine(vlNative);
        card->SetJapaneseFM(japaneseFM);
        return card;
    }

    std::unique_ptr<TRadioCard> OpenCard(tModel model, bool japaneseFM = false) {
        auto card = MakeCard(model, japaneseFM);
        card->Open();
        // Clearing after Open drops the connect, wait and line-raise events, leaving only what the
        // test's own steps log.
        log.events.clear();
        return card;
    }

    PtyRadio radio;
    // Declared after radio so its slave path exists when COM2 is mapped to it.
    ScopedComPortMap map{{{kCom, radio.SlavePath()}}};
    LineLog log;
    // Declared after log, to which it keeps a reference; members are built in declaration order.
    LoggedSleeper sleeper{log};
};

TEST_F(SerialRadioCardTest, OpenConnectsTheDefaultPortWaitsAndRaisesTheLines) {
    // Opening must treat the line the same way whether or not the card starts muted; only Muted
    // differs.
    for (const bool startMuted : {false, true}) {
        SCOPED_TRACE(startMuted ? "muted start" : "unmuted start");
        log.events.clear();
        auto card = MakeCard(mRadioMan);
        card->SetMutedStartup(startMuted);
        card->Open();

        EXPECT_TRUE(card->Active);
        // The 200 ms wait comes from LoggedSleeper, and DTR and RTS are raised only after it.
        EXPECT_EQ(log.events, QStringList({"connect COM2", "wait 200", "dtr", "rts"}));
        EXPECT_TRUE(radio.SlaveHeld());
        EXPECT_EQ(card->Muted, startMuted);
        EXPECT_TRUE(radio.Received().isEmpty()) << "open sends no command";

        card->Close();
        EXPECT_FALSE(card->Active);
        // Close leaves the card muted even when it opened unmuted.
        EXPECT_TRUE(card->Muted);
        EXPECT_FALSE(radio.SlaveHeld());
        EXPECT_TRUE(ComPortAvailable(kCom)) << "close lets the port go";
    }
}

TEST_F(SerialRadioCardTest, TuneSnapsAndSendsCommandThenDigits) {
    // The digits are a three-digit ASCII step number. FM counts 0.05 MHz up from 76.0, so 87.55
    // gives (87.55 − 76)/0.05 = 231 and 108.0 gives 640. AM counts 0.009 MHz up from 0.531, so
    // 0.999 gives 52, sent as "052". Requests outside a model's range are clamped, as 120.0 to
    // 108.0, 80.0 to 87.0 and, on a Japanese-FM Wizard, 98.0 to 91.0.
    const struct {
        tModel model;
        bool japanese;
        tBand band;
        double request;
        double tuned;
        const char* command;
        const char* digits;
    } cases[] = {
        {mRadioMan, false, bFM, 87.55, 87.55, "1d 23 05 23", "231"},
        {mWizard, false, bFM, 87.57, 87.55, "1d 23 05 23", "231"},
        {mWizard, false, bFM, 87.0, 87.0, "1d 23 05 23", "220"},
        {mRadionMaru, false, bFM, 120.0, 108.0, "1d 23 05 23", "640"},
        {mRadionMaru, false, bFM, 80.0, 87.0, "1d 23 05 23", "220"},
        {mRajikoma, true, bFM, 76.0, 76.0, "1d 23 05 23", "000"},
        {mRajikoma, true, bFM, 91.0, 91.0, "1d 23 05 23", "300"},
        {mWizard, true, bFM, 98.0, 91.0, "1d 23 05 23", "300"},
        {mRadioMan, false, bAM, 1.0, 0.999, "1d 23 09 23", "052"},
        {mRadioMan, false, bAM, 1.62, 1.62, "1d 23 09 23", "121"},
        {mRajikoma, false, bAM, 0.2, 0.531, "1d 23 09 23", "000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.model << " band " << c.band << " "
                                        << c.request << (c.japanese ? " japanese" : ""));
        // A fresh device for each case, so Received holds only this case's bytes.
        PtyRadio each;
        ASSERT_TRUE(each.Ok());
        ScopedComPortMap eachMap{{{kCom, each.SlavePath()}}};
        auto card = OpenCard(c.model, c.japanese);

        card->Tune(false, c.band, c.request);

        EXPECT_NEAR(card->Frequency(), c.tuned, 1e-9);
        EXPECT_EQ(card->Band(), c.band);
        // The command goes out before the digits, and the receive buffer is purged only after
        // both; "231" logs as "32 33 31".
        EXPECT_EQ(
            log.events,
            QStringList({QStringLiteral("send ") + c.command,
                         QStringLiteral("send ") + QByteArray(c.digits).toHex(' '), "purge"}));
        // Seven bytes: the four-byte command and the three digits.
        ASSERT_TRUE(each.WaitForReceived(7));
        EXPECT_EQ(each.Received(), QByteArray::fromHex(c.command) + c.digits);
        const int number = QByteArray(c.digits).toInt();
        EXPECT_EQ(each.TunedToAM(), c.band == bAM);
        // The emulated radio decodes the digits itself, so this checks that the step number
        // reached it intact.
        EXPECT_EQ(c.band == bAM ? each.AMNumber() : each.FMNumber(), number);
        EXPECT_EQ(each.UnknownBytes(), 0);
    }
}

TEST_F(SerialRadioCardTest, StatusFindsTheTunedReplyAnywhereAndZeroWithoutIt) {
    // The prefix is sent ahead of the radio's reply. The card must find the tuned answer after
    // line noise, and must return 0 when only noise arrives or the radio stays silent.
    const struct {
        const char* name;
        bool onStation;
        QByteArray prefix;
        bool silent;
        int expected;
    } cases[] = {
        {"tuned after line noise", true, QByteArray("\x1D\x23\x1D\x00\x23\x04", 6), false, 1},
        {"noise only", false, QByteArray("\x1D\x23\x03\x23", 4), false, 0},
        {"no reply", true, {}, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtyRadio each;
        ASSERT_TRUE(each.Ok());
        ScopedComPortMap eachMap{{{kCom, each.SlavePath()}}};
        if (c.onStation) {
            // Step 231 is the 87.55 MHz tuned below.
            each.AddStation(false, 231);
        }
        each.SetReplyPrefix(c.prefix);
        each.SetSilent(c.silent);
        auto card = OpenCard(mWizard);
        card->Tune(false, bFM, 87.55);
        // Drops the tune's events so that only the status exchange is compared.
        log.events.clear();

        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(card->TuneStatus(0), c.expected);
        // No LoggedSleeper wait is involved; this time comes from the serial driver's input
        // time-out that ends the reply.
        EXPECT_GE(timer.elapsed(), 150) << "the reply ends with a quiet input time-out";
        EXPECT_EQ(each.StatusQueries(), 1);
        EXPECT_EQ(log.events, QStringList({"send 1d 23 08 23"})) << "no purge before the query";
    }
}

TEST_F(SerialRadioCardTest, StatusStopsReadingADeviceThatNeverPauses) {
    auto card = OpenCard(mWizard);
    card->Tune(false, bFM, 87.55);
    // 400 KiB of continuous output with no pause, far more than the card is allowed to read.
    radio.Babble(400 * 1024);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(card->TuneStatus(0), 0);
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_GT(log.reads, 0);
    // Reads are capped at 2048 bytes and the exchange at under two seconds, so a babbling device
    // cannot hold the card.
    EXPECT_LE(log.reads, 2048);
}

TEST_F(SerialRadioCardTest, StatusAsksNothingOnAMOrWithoutAPort) {
    auto card = OpenCard(mRadioMan);
    // An AM tune, so the status query is not sent.
    card->Tune(false, bAM, 1.0);
    EXPECT_EQ(card->TuneStatus(0), 0);
    card->Close();
    // Port 0 selects no port: Open still activates the card, but no line is connected.
    card->SetPort(0);
    card->Open();
    EXPECT_TRUE(card->Active);
    card->Tune(false, bFM, 87.56);
    EXPECT_DOUBLE_EQ(card->Frequency(), 87.56) << "no port: the request is kept unsnapped";
    EXPECT_EQ(card->TuneStatus(0), 0);
    EXPECT_EQ(log.reads, 0);
    EXPECT_EQ(radio.StatusQueries(), 0);
    // Only the AM tune ("052" is 30 35 32) and the Close after it reach the line; with port 0
    // nothing is connected, sent or read.
    EXPECT_EQ(log.events,
              QStringList({"send 1d 23 09 23", "send 30 35 32", "purge", "disconnect"}));
}

TEST_F(SerialRadioCardTest, MuteAndUnmuteSendTheirCommandAndNeverWait) {
    // Opened muted so that Unmute has a change to make.
    auto card = MakeCard(mRajikoma);
    card->SetMutedStartup(true);
    card->Open();
    log.events.clear();
    QElapsedTimer timer;
    timer.start();

    card->Unmute();
    EXPECT_FALSE(card->Muted);
    // Unmuting also clears OpenMuted.
    EXPECT_FALSE(card->OpenMuted);
    card->Mute();
    EXPECT_TRUE(card->Muted);

    EXPECT_LT(timer.elapsed(), 150);
    EXPECT_EQ(log.reads, 0);
    // Each command is followed by a purge and no read, so neither call waits for an answer.
    EXPECT_EQ(log.events, QStringList({"send 1d 23 01 23", "purge", "send 1d 23 02 23", "purge"}));
    // Eight bytes: both four-byte commands.
    ASSERT_TRUE(radio.WaitForReceived(8));
    EXPECT_EQ(radio.Muted(), true);
}

TEST_F(SerialRadioCardTest, VolumeRoutinesSendNothing) {
    auto card = OpenCard(mRadioMan);
    // Serial cards report no volume range, so the routines below neither send anything nor change
    // Volume.
    EXPECT_EQ(card->MaxVolume, 0);
    card->SetVolume(128);
    card->VolumeUp();
    card->VolumeDown();
    card->ZeroVolume();
    EXPECT_TRUE(log.events.isEmpty());
    EXPECT_EQ(card->Volume(), 0);
}

TEST_F(SerialRadioCardTest, APortThatCannotBeOpenedRaisesAndLeavesTheCardActive) {
    // A second, independent system driver holds COM2, so the card's open of the same device fails.
    auto holder = MakeSystemCommPortDriver();
    holder->SetComPort(ComPortNumber(kCom));
    ASSERT_TRUE(holder->Connect());

    const struct {
        const char* name;
        int port; // index into the COM list
    } cases[] = {{"held by a second open", kCom}, {"missing device", 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.events.clear();
        auto card = MakeCard(mWizard);
        card->SetPort(c.port);
        // Both failures raise the same exception, and Active stays set even though Open threw.
        EXPECT_THROW(card->Open(), ePortAlreayOpen);
        EXPECT_TRUE(card->Active);
        // Only the connect attempt is logged: no 200 ms wait and no DTR or RTS follow a failed
        // connect.
        EXPECT_EQ(log.events, QStringList({QStringLiteral("connect COM%1").arg(c.port)}))
            << "no wait and no lines after a failed connect";
        // Close still clears Active after a failed Open.
        card->Close();
        EXPECT_FALSE(card->Active);
    }

    holder->Disconnect();
    auto card = MakeCard(mWizard);
    // Once the other holder lets go, the same port opens normally.
    EXPECT_NO_THROW(card->Open());
    EXPECT_TRUE(radio.SlaveHeld());
}

TEST_F(SerialRadioCardTest, DestroyingAnOpenSerialCardDisconnects) {
    auto card = OpenCard(mRadionMaru);
    ASSERT_TRUE(radio.SlaveHeld());
    EXPECT_FALSE(ComPortAvailable(kCom)) << "held by this program";
    // Destroying the card disconnects its line without an explicit Close.
    card.reset();
    EXPECT_EQ(log.events, QStringList({"disconnect"}));
    EXPECT_FALSE(radio.SlaveHeld());
    EXPECT_TRUE(ComPortAvailable(kCom));
}

// A line that never goes quiet (a byte every 150 ms, a wrong device on the port) ends the status
// exchange at its limit, as a silent line ends it; a tuned reply read before then still counts.
TEST_F(SerialRadioCardTest, StatusEndsAtItsLimitOnALineThatNeverGoesQuiet) {
    constexpr int kLimitMs = 405; // the longest answer's time at 9600 baud and two quiet times
    for (const bool onStation : {false, true}) {
        SCOPED_TRACE(onStation ? "on a station" : "off a station");
        PtyRadio each;
        ASSERT_TRUE(each.Ok());
        ScopedComPortMap eachMap{{{kCom, each.SlavePath()}}};
        if (onStation) {
            each.AddStation(false, 231);
        }
        auto card = OpenCard(mWizard);
        card->Tune(false, bFM, 87.55);
        // 12 bytes 150 ms apart last 1.8 s, well beyond kLimitMs + 400, so only the limit can end
        // the exchange in time.
        each.Drip(150, 12); // 1.8 s of it
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(card->TuneStatus(0), onStation ? 1 : 0);
        EXPECT_LT(timer.elapsed(), kLimitMs + 400) << "the line drips for 1.8 s";
        // A noisy line, unlike a lost device, leaves the card open.
        EXPECT_TRUE(card->Active);
    }
}

// The radio's device goes away under the open card (a USB adapter pulled out): the operation
// that meets it closes the port, letting its descriptor go, and the card, which says so once,
// keeps the station it played and sends nothing more.
TEST_F(SerialRadioCardTest, ADeviceThatGoesClosesTheCardOnce) {
    // Only the tune records its request, 94.1, as LastFM before it meets the loss; the other
    // operations leave the 98.5 tuned before the unplug.
    const struct {
        const char* name;
        std::function<void(TRadioCard&)> operation;
        double shown; // the band's last frequency afterwards
    } cases[] = {
        {"tune", [](TRadioCard& c) { c.Tune(false, bFM, 94.1); }, 94.1},
        {"status", [](TRadioCard& c) { EXPECT_EQ(c.TuneStatus(0), 0); }, 98.5},
        {"mute", [](TRadioCard& c) { c.Mute(); }, 98.5},
        {"unmute", [](TRadioCard& c) { c.Unmute(); }, 98.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto each = std::make_unique<PtyRadio>();
        ASSERT_TRUE(each->Ok());
        const QString device = each->SlavePath();
        ScopedComPortMap eachMap{{{kCom, device}}};
        auto card = OpenCard(mRadioMan);
        card->Tune(false, bFM, 98.5);
        card->Unmute();
        // One descriptor while the card is open: its own port.
        ASSERT_EQ(OpenDescriptorsOf(device), 1);
        int told = 0;
        // Counts reports, so a second one would show, and checks that the card is already inactive
        // when it is told.
        card->OnPortLost = [&told, &card](TRadioCard* sender) {
            ++told;
            EXPECT_EQ(sender, card.get());
            EXPECT_FALSE(sender->Active);
        };

        // The next operation on the line meets the missing device.
        each->Unplug();
        log.events.clear();
        c.operation(*card);
        EXPECT_FALSE(card->Active);
        EXPECT_EQ(told, 1);
        // The lost card ends muted even though it was unmuted before the unplug.
        EXPECT_TRUE(card->Muted);
        EXPECT_EQ(OpenDescriptorsOf(device), 0) << "the pulled device is let go";
        // Frequency keeps the station that was playing, even when the failing operation was a tune
        // to 94.1.
        EXPECT_NEAR(card->Frequency(), 98.5, 1e-9) << "the station played";
        EXPECT_NEAR(card->LastFM, c.shown, 1e-9);

        // Closed, the card touches the line no more.
        log.events.clear();
        // Once closed by the loss, tune, status, mute and close log nothing, and the callback is
        // not called again.
        card->Tune(false, bFM, 101.3);
        EXPECT_EQ(card->TuneStatus(0), 0);
        card->Mute();
        card->Close();
        EXPECT_EQ(log.events, QStringList());
        EXPECT_EQ(told, 1);

        // A new device under the same name opens as ever.
        PtyRadio back;
        ASSERT_TRUE(back.Ok());
        // Maps COM2 to a new device; the card opens on it as on a first open.
        ScopedComPortMap backMap{{{kCom, back.SlavePath()}}};
        EXPECT_NO_THROW(card->Open());
        card->Tune(false, bFM, 94.1);
        ASSERT_TRUE(back.WaitForReceived(7));
        // 94.1 MHz is step (94.1 − 76)/0.05 = 362.
        EXPECT_EQ(back.FMNumber(), 362);
    }
}

} // namespace
} // namespace veltora::test
