// ALSA control plugin used by the tests in place of a sound card.
//
// The elements live in a text state file, one element a line, fields separated by tabs:
//   name  kind(int|bool)  min  max  flags  value...
// flags is "-" or "w" (every write of the element fails with EIO); the number of values is the
// element's channel count. Every handle reads the file afresh, and a write rewrites it. Each
// handle watches the file with inotify; that descriptor is its poll descriptor, and a change
// that another handle (or another process) made raises a value event. A handle's own writes
// raise none.
//
// Configuration:  ctl_type.veltora_test { lib "<path of this module>" }
//                 ctl.hw { @args [CARD] @args.CARD { type string } type veltora_test
//                          state "<state file>" }

#include <alsa/asoundlib.h>
#include <alsa/control_external.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace {

struct Element {
    std::string name;
    bool isBool = false;
    long min = 0;
    long max = 0;
    bool failWrites = false;
    std::vector<long> values;
};

struct Plugin {
    snd_ctl_ext_t ext{};
    std::string path;
    std::vector<Element> snapshot; // what this handle last saw or wrote
    std::deque<std::string> pending;
    int inotifyFd = -1;
};

bool Load(const std::string& path, std::vector<Element>& out) {
    std::ifstream in(path);
    if (!in)
        return false;
    out.clear();
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string field;
        while (std::getline(ss, field, '\t'))
            f.push_back(field);
        if (f.size() < 6)
            continue;
        Element e;
        e.name = f[0];
        e.isBool = f[1] == "bool";
        e.min = std::strtol(f[2].c_str(), nullptr, 10);
        e.max = std::strtol(f[3].c_str(), nullptr, 10);
        e.failWrites = f[4].find('w') != std::string::npos;
        for (std::size_t i = 5; i < f.size(); ++i)
            e.values.push_back(std::strtol(f[i].c_str(), nullptr, 10));
        out.push_back(e);
    }
    return true;
}

bool Save(const std::string& path, const std::vector<Element>& elements) {
    std::ofstream out(path, std::ios::trunc);
    if (!out)
        return false;
    for (const Element& e : elements) {
        out << e.name << '\t' << (e.isBool ? "bool" : "int") << '\t' << e.min << '\t' << e.max
            << '\t' << (e.failWrites ? "w" : "-");
        for (long v : e.values)
            out << '\t' << v;
        out << '\n';
    }
    return static_cast<bool>(out);
}

Plugin* Self(snd_ctl_ext_t* ext) {
    return static_cast<Plugin*>(ext->private_data);
}

int ElemCount(snd_ctl_ext_t* ext) {
    return static_cast<int>(Self(ext)->snapshot.size());
}

int ElemList(snd_ctl_ext_t* ext, unsigned int offset, snd_ctl_elem_id_t* id) {
    Plugin* p = Self(ext);
    if (offset >= p->snapshot.size())
        return -EINVAL;
    snd_ctl_elem_id_set_interface(id, SND_CTL_ELEM_IFACE_MIXER);
    snd_ctl_elem_id_set_name(id, p->snapshot[offset].name.c_str());
    return 0;
}

snd_ctl_ext_key_t FindElem(snd_ctl_ext_t* ext, const snd_ctl_elem_id_t* id) {
    Plugin* p = Self(ext);
    const char* name = snd_ctl_elem_id_get_name(id);
    for (std::size_t i = 0; i < p->snapshot.size(); ++i)
        if (p->snapshot[i].name == name)
            return i;
    return SND_CTL_EXT_KEY_NOT_FOUND;
}

int GetAttribute(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, int* type, unsigned int* acc,
                 unsigned int* count) {
    Plugin* p = Self(ext);
    if (key >= p->snapshot.size())
        return -EINVAL;
    const Element& e = p->snapshot[key];
    *type = e.isBool ? SND_CTL_ELEM_TYPE_BOOLEAN : SND_CTL_ELEM_TYPE_INTEGER;
    *acc = SND_CTL_EXT_ACCESS_READWRITE;
    *count = static_cast<unsigned int>(e.values.size());
    return 0;
}

int GetIntegerInfo(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* imin, long* imax, long* istep) {
    Plugin* p = Self(ext);
    if (key >= p->snapshot.size())
        return -EINVAL;
    *imin = p->snapshot[key].min;
    *imax = p->snapshot[key].max;
    *istep = 1;
    return 0;
}

// The live element of the file with the snapshot's name (elements are fixed at open).
Element* Live(std::vector<Element>& live, const Element& wanted) {
    for (Element& e : live)
        if (e.name == wanted.name && e.values.size() == wanted.values.size())
            return &e;
    return nullptr;
}

// Reads the file into `live` and finds the element of `key` in it: 0 or a negative error.
int LoadElement(Plugin* p, snd_ctl_ext_key_t key, std::vector<Element>& live, Element*& e) {
    if (key >= p->snapshot.size())
        return -EINVAL;
    if (!Load(p->path, live))
        return -EIO;
    e = Live(live, p->snapshot[key]);
    return e == nullptr ? -EIO : 0;
}

int ReadInteger(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* value) {
    std::vector<Element> live;
    Element* e = nullptr;
    if (const int err = LoadElement(Self(ext), key, live, e); err < 0)
        return err;
    for (std::size_t i = 0; i < e->values.size(); ++i)
        value[i] = e->values[i];
    return 0;
}

int WriteInteger(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* value) {
    Plugin* p = Self(ext);
    std::vector<Element> live;
    Element* e = nullptr;
    if (const int err = LoadElement(p, key, live, e); err < 0)
        return err;
    if (e->failWrites)
        return -EIO;
    bool changed = false;
    for (std::size_t i = 0; i < e->values.size(); ++i) {
        if (value[i] < e->min || value[i] > e->max)
            return -EINVAL;
        changed = changed || e->values[i] != value[i];
        e->values[i] = value[i];
    }
    if (!Save(p->path, live))
        return -EIO;
    p->snapshot[key].values = e->values; // our own change: no event for it
    return changed ? 1 : 0;
}

void SubscribeEvents(snd_ctl_ext_t*, int) {}

// Turns a change of the file into value events of the elements that differ.
void CollectChanges(Plugin* p) {
    char buffer[4096];
    bool touched = false;
    while (read(p->inotifyFd, buffer, sizeof buffer) > 0)
        touched = true;
    if (!touched)
        return;
    std::vector<Element> live;
    if (!Load(p->path, live))
        return;
    for (Element& known : p->snapshot) {
        Element* e = Live(live, known);
        if (e != nullptr && e->values != known.values) {
            known.values = e->values;
            p->pending.push_back(known.name);
        }
    }
}

int ReadEvent(snd_ctl_ext_t* ext, snd_ctl_elem_id_t* id, unsigned int* eventMask) {
    Plugin* p = Self(ext);
    CollectChanges(p);
    if (p->pending.empty())
        return -EAGAIN;
    snd_ctl_elem_id_clear(id);
    snd_ctl_elem_id_set_interface(id, SND_CTL_ELEM_IFACE_MIXER);
    snd_ctl_elem_id_set_name(id, p->pending.front().c_str());
    p->pending.pop_front();
    *eventMask = SND_CTL_EVENT_MASK_VALUE;
    return 1;
}

void Close(snd_ctl_ext_t* ext) {
    Plugin* p = Self(ext);
    if (p->inotifyFd >= 0)
        close(p->inotifyFd);
    delete p;
}

const snd_ctl_ext_callback_t kCallbacks = [] {
    snd_ctl_ext_callback_t c{};
    c.close = Close;
    c.elem_count = ElemCount;
    c.elem_list = ElemList;
    c.find_elem = FindElem;
    c.get_attribute = GetAttribute;
    c.get_integer_info = GetIntegerInfo;
    c.read_integer = ReadInteger;
    c.write_integer = WriteInteger;
    c.subscribe_events = SubscribeEvents;
    c.read_event = ReadEvent;
    return c;
}();

} // namespace

extern "C" {

SND_CTL_PLUGIN_DEFINE_FUNC(veltora_test) {
    (void)root;
    std::string path;
    snd_config_iterator_t i, next;
    snd_config_for_each(i, next, conf) {
        snd_config_t* n = snd_config_iterator_entry(i);
        const char* key = nullptr;
        if (snd_config_get_id(n, &key) < 0)
            continue;
        if (std::strcmp(key, "state") == 0) {
            const char* value = nullptr;
            if (snd_config_get_string(n, &value) < 0)
                return -EINVAL;
            path = value;
        }
    }
    if (path.empty())
        return -EINVAL;

    auto* p = new Plugin;
    p->path = path;
    if (!Load(path, p->snapshot)) {
        delete p;
        return -ENODEV; // no such card
    }
    p->inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (p->inotifyFd < 0 || inotify_add_watch(p->inotifyFd, path.c_str(), IN_CLOSE_WRITE) < 0) {
        const int err = errno;
        if (p->inotifyFd >= 0)
            close(p->inotifyFd);
        delete p;
        return -err;
    }

    p->ext.version = SND_CTL_EXT_VERSION;
    p->ext.card_idx = 0;
    std::snprintf(p->ext.id, sizeof p->ext.id, "%s", "VeltoraTest");
    std::snprintf(p->ext.driver, sizeof p->ext.driver, "%s", "veltora_test");
    std::snprintf(p->ext.name, sizeof p->ext.name, "%s", "Veltora test card");
    std::snprintf(p->ext.longname, sizeof p->ext.longname, "%s", "Veltora test card");
    std::snprintf(p->ext.mixername, sizeof p->ext.mixername, "%s", "Veltora test mixer");
    p->ext.poll_fd = p->inotifyFd;
    p->ext.callback = &kCallbacks;
    p->ext.private_data = p;

    int err = snd_ctl_ext_create(&p->ext, name, mode);
    if (err < 0) {
        close(p->inotifyFd);
        delete p;
        return err;
    }
    *handlep = p->ext.handle;
    return 0;
}

SND_CTL_PLUGIN_SYMBOL(veltora_test)

} // extern "C"
