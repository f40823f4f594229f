/*
 * Sets up a test sound card and a second program's view of it. The constructor writes an ALSA
 * configuration into its temporary directory that routes ctl.hw to the test control plugin over a
 * state file, writes the starting state, and points ALSA_CONFIG_PATH at that configuration; the
 * destructor puts the old value back. State() reads the element values back by parsing the state
 * file. SecondAlsaHandle opens its own mixer on hw:0, so it reaches the test card only while an
 * AlsaTestCard exists.
 */
#include "support/AlsaTestCard.h"

#include <QFile>
#include <QFileInfo>
#include <alsa/asoundlib.h>

namespace veltora::test {

AlsaTestCard::AlsaTestCard(const char* state) {
    const QString conf = dir_.filePath(QStringLiteral("asound.conf"));
    QFile f(conf);
    if (f.open(QIODevice::WriteOnly)) {
        // %1 is the plugin library and %2 the state file, both absolute paths from this object;
        // CARD defaults to "0", so hw:0 resolves to this definition.
        f.write(QStringLiteral("ctl_type.veltora_test { lib \"%1\" }\n"
                               "ctl.hw {\n"
                               "  @args [ CARD ]\n"
                               "  @args.CARD { type string default \"0\" }\n"
                               "  type veltora_test\n"
                               "  state \"%2\"\n"
                               "}\n")
                    .arg(PluginPath(), StatePath())
                    .toUtf8());
    }
    f.close();
    WriteState(state);
    // Whether the variable was set is kept apart from its value, because a variable that was set
    // but empty is restored with qputenv while an unset one is removed.
    hadConfigPath_ = qEnvironmentVariableIsSet("ALSA_CONFIG_PATH");
    oldConfigPath_ = qgetenv("ALSA_CONFIG_PATH");
    // ALSA reads its configuration again when the path changes.
    qputenv("ALSA_CONFIG_PATH", conf.toUtf8());
    // Freeing ALSA's cached global configuration forces the next ALSA open to read the file named
    // by the new path.
    snd_config_update_free_global();
}

AlsaTestCard::~AlsaTestCard() {
    if (hadConfigPath_) {
        qputenv("ALSA_CONFIG_PATH", oldConfigPath_);
    } else {
        qunsetenv("ALSA_CONFIG_PATH");
    }
    // Freed again so the next ALSA use in the process reads the restored configuration instead of
    // the test's.
    snd_config_update_free_global();
}

QString AlsaTestCard::PluginPath() {
    return QStringLiteral(VELTORA_BINARY_DIR "/lib/libveltora_alsa_test_ctl.so");
}

bool AlsaTestCard::PluginBuilt() {
    return QFileInfo::exists(PluginPath());
}

QString AlsaTestCard::StatePath() const {
    return dir_.filePath(QStringLiteral("state"));
}

void AlsaTestCard::WriteState(const char* text) const {
    QFile f(StatePath());
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        f.write(text);
    }
}

QByteArray AlsaTestCard::StateText() const {
    QFile f(StatePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each state line is tab-separated: the name, four descriptive fields, then the values from field
// 5 on. For example, "Master\tint\t0\t100\t0\t30\t40" gives Master -> [30, 40]. Lines with fewer
// than six fields, such as the empty piece after a trailing newline, are skipped. A repeated name
// keeps its last line.
std::map<QString, QList<long>> AlsaTestCard::State() const {
    std::map<QString, QList<long>> out;
    for (const QByteArray& line : StateText().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() < 6) {
            continue;
        }
        QList<long> values;
        for (qsizetype i = 5; i < fields.size(); ++i) {
            values.push_back(fields[i].toLong());
        }
        out[QString::fromUtf8(fields[0])] = values;
    }
    return out;
}

SecondAlsaHandle::SecondAlsaHandle() {
    if (snd_mixer_open(&mixer_, 0) < 0) {
        mixer_ = nullptr;
        return;
    }
    // If any step fails, the mixer is closed and mixer_ is left null, which Open() reports.
    if (snd_mixer_attach(mixer_, "hw:0") < 0 ||
        snd_mixer_selem_register(mixer_, nullptr, nullptr) < 0 || snd_mixer_load(mixer_) < 0) {
        snd_mixer_close(mixer_);
        mixer_ = nullptr;
    }
}

SecondAlsaHandle::~SecondAlsaHandle() {
    if (mixer_ != nullptr) {
        snd_mixer_close(mixer_);
    }
}

snd_mixer_elem_t* SecondAlsaHandle::Element(const char* name) const {
    if (mixer_ == nullptr) {
        return nullptr;
    }
    snd_mixer_selem_id_t* sid = nullptr;
    // The id lives on this function's stack, so it is only used inside this call.
    snd_mixer_selem_id_alloca(&sid);
    snd_mixer_selem_id_set_name(sid, name);
    return snd_mixer_find_selem(mixer_, sid);
}

} // namespace veltora::test
