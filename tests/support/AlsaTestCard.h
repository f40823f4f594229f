#pragma once

// The first sound card, "hw:0", as ALSA sees it during a test: the control plugin built with
// the tests (support/alsa_ctl_plugin) over a state file, through an ALSA configuration of the
// test's own. Other handles on the card (another program) change it as a user's mixer would.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <map>

typedef struct _snd_mixer snd_mixer_t;
typedef struct _snd_mixer_elem snd_mixer_elem_t;

namespace veltora::test {

class AlsaTestCard {
public:
    // The card with these elements (lines of name, kind, min, max, flags, values; see the
    // plugin); ALSA reads the test's configuration until the card is gone.
    explicit AlsaTestCard(const char* state);
    ~AlsaTestCard();
    AlsaTestCard(const AlsaTestCard&) = delete;
    AlsaTestCard& operator=(const AlsaTestCard&) = delete;

    static QString PluginPath();
    static bool PluginBuilt();

    QString StatePath() const;
    void WriteState(const char* text) const;
    QByteArray StateText() const;
    // The element values the card holds now, by element name.
    std::map<QString, QList<long>> State() const;

private:
    QTemporaryDir dir_;
    bool hadConfigPath_ = false;
    QByteArray oldConfigPath_;
};

// A second program's handle on "hw:0".
class SecondAlsaHandle {
public:
    SecondAlsaHandle();
    ~SecondAlsaHandle();
    SecondAlsaHandle(const SecondAlsaHandle&) = delete;
    SecondAlsaHandle& operator=(const SecondAlsaHandle&) = delete;

    bool Open() const { return mixer_ != nullptr; }
    snd_mixer_elem_t* Element(const char* name) const;

private:
    snd_mixer_t* mixer_ = nullptr;
};

} // namespace veltora::test
