// A Qt plugin as another user could put one beside a program: loading it is all it takes for
// its code to run, so it marks every load in the file $VELTORA_PROBE_MARK (the loading
// process's user id, a line each). Qt loads it for QT_QPA_GENERIC_PLUGINS=veltoraprobe while it
// makes the application object.
#include <QGenericPlugin>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

struct MarkTheLoad {
    MarkTheLoad() {
        if (const char* path = std::getenv("VELTORA_PROBE_MARK")) {
            if (std::FILE* mark = std::fopen(path, "a")) {
                std::fprintf(mark, "%u\n", static_cast<unsigned>(::geteuid()));
                std::fclose(mark);
            }
        }
    }
} markTheLoad;

} // namespace

class ProbePlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "probe.json")
public:
    QObject* create(const QString&, const QString&) override { return nullptr; }
};

#include "ProbePlugin.moc"
