// Tones through a real ALSA PCM: the test's own ALSA configuration makes the default PCM a
// file plugin over the null device, so every sample played lands in a WAV file.
#include "platform/Tone.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace veltora::test {
namespace {

// What the WAV file holds: its format and the first channel's samples.
struct Recording {
    // Sample rate, channel count and bits per sample as read from the fmt chunk; they stay zero
    // where no such chunk was found.
    int rate = 0;
    int channels = 0;
    int bits = 0;
    std::vector<std::int16_t> samples;
    // Cleared once any later channel of a frame holds a sample other than the first channel's.
    bool allChannelsEqual = true;

    // Length from the sample count, e.g. 4410 samples at 44100 Hz give 100 ms.
    double Milliseconds() const { return 1000.0 * double(samples.size()) / rate; }
    // Rising zero crossings per second.
    double Frequency() const {
        // A crossing counts where a negative sample is followed by one at or above zero, so each
        // period counts once; 440 crossings over 1000 ms give 440 Hz.
        int rising = 0;
        for (std::size_t i = 1; i < samples.size(); ++i) {
            rising += samples[i - 1] < 0 && samples[i] >= 0;
        }
        return rising * 1000.0 / Milliseconds();
    }
};

// Gives an empty Recording when the file cannot be opened or is not RIFF/WAVE; otherwise walks the
// chunks from byte 12, each a four-byte id and a little-endian 32-bit size followed by its body.
Recording ReadWav(const QString& path) {
    Recording r;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return r;
    }
    const QByteArray wav = f.readAll();
    if (wav.size() < 12 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE") {
        return r;
    }
    const auto u16 = [&wav](qsizetype at) { return qFromLittleEndian<quint16>(wav.data() + at); };
    const auto u32 = [&wav](qsizetype at) { return qFromLittleEndian<quint32>(wav.data() + at); };
    for (qsizetype at = 12; at + 8 <= wav.size();) {
        const QByteArray id = wav.mid(at, 4);
        const qsizetype body = at + 8;
        if (id == "fmt ") {
            r.channels = u16(body + 2);
            r.rate = static_cast<int>(u32(body + 4));
            r.bits = u16(body + 14);
        } else if (id == "data") {
            // The data run to the end of the file, whatever size the header claims.
            const qsizetype frameBytes = 2 * qMax(1, r.channels);
            for (qsizetype p = body; p + frameBytes <= wav.size(); p += frameBytes) {
                const auto first = static_cast<std::int16_t>(u16(p));
                r.samples.push_back(first);
                for (int c = 1; c < r.channels; ++c) {
                    r.allChannelsEqual &= static_cast<std::int16_t>(u16(p + 2 * c)) == first;
                }
            }
            break;
        }
        // The next chunk starts after this one's declared body.
        at = body + u32(at + 4);
    }
    return r;
}

class ToneTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        hadConfigPath_ = qEnvironmentVariableIsSet("ALSA_CONFIG_PATH");
        oldConfigPath_ = qgetenv("ALSA_CONFIG_PATH");
    }
    void TearDown() override {
        if (hadConfigPath_) {
            qputenv("ALSA_CONFIG_PATH", oldConfigPath_);
        } else {
            qunsetenv("ALSA_CONFIG_PATH");
        }
        // Drops ALSA's cached configuration so that later opens read the restored path rather than
        // the test's file.
        snd_config_update_free_global();
    }

    // ALSA reads its configuration again once the path has changed.
    void UseAlsaConfig(const QString& defaultPcm) {
        const QString conf = dir_.filePath("asound.conf");
        QFile f(conf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Defines a null PCM and overrides the default PCM with the given definition.
        f.write(QStringLiteral("pcm.null { type null }\npcm.!default { %1 }\n")
                    .arg(defaultPcm)
                    .toUtf8());
        f.close();
        qputenv("ALSA_CONFIG_PATH", conf.toUtf8());
        snd_config_update_free_global();
    }

    QString RecordToFile() {
        const QString wav = dir_.filePath("tone.wav");
        // Removed first so that samples from an earlier case cannot be read as this one's.
        QFile::remove(wav);
        UseAlsaConfig(
            QStringLiteral("type file slave.pcm \"null\" file \"%1\" format \"wav\"").arg(wav));
        return wav;
    }

    QTemporaryDir dir_;

private:
    bool hadConfigPath_ = false;
    QByteArray oldConfigPath_;
};

TEST_F(ToneTest, WritesASineOfTheFrequencyForTheDuration) {
    struct Case {
        int hz;
        int ms;
    } const cases[] = {{5000, 300}, {440, 1000}, {1000, 100}, {12000, 150}, {3000, 20}, {800, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hz << " Hz, " << c.ms << " ms");
        const QString wav = RecordToFile();
        ASSERT_TRUE(PlayTone(c.hz, c.ms));
        const Recording r = ReadWav(wav);
        // A sine needs more than two samples per period, so 12000 Hz needs a rate above 24000.
        ASSERT_GT(r.rate, 2 * c.hz) << "the rate must carry the tone";
        EXPECT_EQ(r.bits, 16);
        EXPECT_TRUE(r.allChannelsEqual);
        EXPECT_NEAR(r.Milliseconds(), c.ms, 2.0);
        // Shorter tones hold too few periods for a count of crossings; the tolerance for 440 Hz
        // over 1000 ms is 3 + 0.88 = 3.88 Hz.
        if (c.ms >= 100) {
            // One crossing more or less at either end, and the soft edges.
            EXPECT_NEAR(r.Frequency(), c.hz, 3 * 1000.0 / c.ms + c.hz * 0.002);
        }
        std::int16_t peak = 0;
        for (std::int16_t s : r.samples) {
            peak = std::max<std::int16_t>(peak, static_cast<std::int16_t>(std::abs(s)));
        }
        EXPECT_GT(peak, 8000) << "audible";
        EXPECT_LT(peak, 32767) << "not clipped";
    }
}

TEST_F(ToneTest, WithoutADeviceTheToneIsSkippedAtOnce) {
    const struct {
        const char* name;
        QString pcm;
    } cases[] = {
        {"no such card", QStringLiteral("type hw card 31")},
        {"no such plugin", QStringLiteral("type veltora_missing")},
    };
    for (const auto& c : cases) {
        // With the default PCM naming a card or plugin type that does not exist, opening it fails,
        // and PlayTone must report that within 500 ms.
        UseAlsaConfig(c.pcm);
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(PlayTone(5000, 1000)) << c.name;
        EXPECT_LT(clock.elapsed(), 500) << c.name;
    }
}

TEST_F(ToneTest, NothingIsWrittenForAnEmptyTone) {
    // Zero or negative frequency or duration must be refused without writing samples; ReadWav also
    // gives none where no file was made.
    for (const auto& [hz, ms] : {std::pair{0, 300}, {5000, 0}, {-5, 300}, {5000, -1}}) {
        const QString wav = RecordToFile();
        EXPECT_FALSE(PlayTone(hz, ms)) << hz << " Hz, " << ms << " ms";
        EXPECT_TRUE(ReadWav(wav).samples.empty());
    }
}

} // namespace
} // namespace veltora::test
