/*
 * Gives a program run as root an environment of its own instead of the one it was started with.
 * RootsOwnEnvironment builds it from the given entries alone: it keeps only the display, session,
 * platform and locale variables that pass the EnvironmentChecks, and always sets LANG, PATH and
 * HOME. Tests pass their own checks; SystemEnvironmentChecks asks the system.
 * UseRootsOwnEnvironment compares the result with the current environment and, when they differ,
 * starts the running file again through execve with the built entries, exiting with 1 where that
 * cannot happen.
 */
#include "platform/RootEnvironment.h"

#include "platform/ProgramFolderAccess.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <map>
#include <pwd.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace veltora {

namespace {

constexpr const char* kSystemPath = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
constexpr const char* kFallbackLocale = "C.UTF-8";
constexpr const char* kSelf = "/proc/self/exe";

struct LocaleVariable {
    const char* name;
    int category;
};

// LANG and LC_ALL stand for every category, so their value must exist as a whole locale.
const LocaleVariable kLocaleVariables[] = {
    {"LANG", LC_ALL},
    {"LC_ALL", LC_ALL},
    {"LC_ADDRESS", LC_ADDRESS},
    {"LC_COLLATE", LC_COLLATE},
    {"LC_CTYPE", LC_CTYPE},
    {"LC_IDENTIFICATION", LC_IDENTIFICATION},
    {"LC_MEASUREMENT", LC_MEASUREMENT},
    {"LC_MESSAGES", LC_MESSAGES},
    {"LC_MONETARY", LC_MONETARY},
    {"LC_NAME", LC_NAME},
    {"LC_NUMERIC", LC_NUMERIC},
    {"LC_PAPER", LC_PAPER},
    {"LC_TELEPHONE", LC_TELEPHONE},
    {"LC_TIME", LC_TIME},
};

// Names of Qt's platform plugins ("xcb", "wayland;xcb"), without plugin options.
bool PluginNames(const std::string& value) {
    // True only for non-empty names joined by single semicolons: "wayland;xcb" passes, while "",
    // "xcb;", ";xcb" and "xcb:arg=1" fail.
    bool name = false;
    for (const char c : value) {
        if (c == ';' && name) {
            name = false;
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '-' || c == '_') {
            name = true;
        } else {
            return false;
        }
    }
    return name;
}

int CategoryMask(int category) {
    switch (category) {
    case LC_ADDRESS:
        return LC_ADDRESS_MASK;
    case LC_COLLATE:
        return LC_COLLATE_MASK;
    case LC_CTYPE:
        return LC_CTYPE_MASK;
    case LC_IDENTIFICATION:
        return LC_IDENTIFICATION_MASK;
    case LC_MEASUREMENT:
        return LC_MEASUREMENT_MASK;
    case LC_MESSAGES:
        return LC_MESSAGES_MASK;
    case LC_MONETARY:
        return LC_MONETARY_MASK;
    case LC_NAME:
        return LC_NAME_MASK;
    case LC_NUMERIC:
        return LC_NUMERIC_MASK;
    case LC_PAPER:
        return LC_PAPER_MASK;
    case LC_TELEPHONE:
        return LC_TELEPHONE_MASK;
    case LC_TIME:
        return LC_TIME_MASK;
    default:
        return LC_ALL_MASK;
    }
}

bool SystemHasLocale(int category, const std::string& name) {
    // Only whether the system can build the locale matters; the object is freed at once.
    const locale_t locale = ::newlocale(CategoryMask(category), name.c_str(), nullptr);
    if (locale == nullptr) {
        return false;
    }
    ::freelocale(locale);
    return true;
}

bool OwnPrivateFolder(const std::string& path) {
    struct stat st {};
    // True only when the path is absolute, a real folder rather than a link, owned by the
    // effective user, closed to group and others, and no folder on the way up can be changed by
    // anyone but root and this user.
    return !path.empty() && path.front() == '/' && ::lstat(path.c_str(), &st) == 0 &&
           S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0 &&
           !ChangeableByOthers(QFile::decodeName(path.c_str()), {::geteuid()});
}

std::vector<std::string> Environment() {
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        entries.emplace_back(*entry);
    }
    return entries;
}

} // namespace

EnvironmentChecks SystemEnvironmentChecks() {
    // The effective user's home from the password database; "/" when the account or its home field
    // is unknown.
    const struct passwd* user = ::getpwuid(::geteuid());
    return {SystemHasLocale, OwnPrivateFolder,
            user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "/"};
}

std::vector<std::string> RootsOwnEnvironment(const std::vector<std::string>& given,
                                             const EnvironmentChecks& checks) {
    std::map<std::string, std::string> in;
    for (const std::string& entry : given) {
        const std::size_t equals = entry.find('=');
        if (equals != std::string::npos && equals > 0) {
            in.emplace(entry.substr(0, equals), entry.substr(equals + 1)); // the first one counts
        }
    }
    const auto value = [&in](const char* name) {
        const auto found = in.find(name);
        return found != in.end() ? found->second : std::string();
    };
    std::map<std::string, std::string> out;
    for (const char* name : {"DISPLAY", "XAUTHORITY"}) {
        if (!value(name).empty()) {
            out[name] = value(name);
        }
    }
    const std::string runtime = value("XDG_RUNTIME_DIR");
    const bool runtimeKept = checks.ownPrivateFolder(runtime);
    if (runtimeKept) {
        out["XDG_RUNTIME_DIR"] = runtime;
    }
    // Wayland finds a socket of a bare name in the runtime folder.
    const std::string wayland = value("WAYLAND_DISPLAY");
    if (!wayland.empty() && (wayland.front() == '/' || runtimeKept)) {
        out["WAYLAND_DISPLAY"] = wayland;
    } else if (!wayland.empty() && !runtime.empty() && runtime.front() == '/') {
        out["WAYLAND_DISPLAY"] = runtime + '/' + wayland;
    }
    if (const std::string session = value("XDG_SESSION_TYPE");
        session == "x11" || session == "wayland") {
        out["XDG_SESSION_TYPE"] = session;
    }
    if (const std::string platform = value("QT_QPA_PLATFORM"); PluginNames(platform)) {
        out["QT_QPA_PLATFORM"] = platform;
    }
    // Each locale variable is kept only when it is set, free of slashes and known to the system
    // for its category; LC_TIME=de_DE.UTF-8, for example, passes only where that locale is
    // installed.
    for (const LocaleVariable& variable : kLocaleVariables) {
        const std::string name = value(variable.name);
        // A name with a slash is a path to locale files, wherever they are.
        if (!name.empty() && name.find('/') == std::string::npos &&
            checks.hasLocale(variable.category, name)) {
            out[variable.name] = name;
        }
    }
    // LANG is always set: to C.UTF-8 when the given one was missing or refused.
    if (!out.contains("LANG")) {
        out["LANG"] = kFallbackLocale;
    }
#if defined(__SANITIZE_ADDRESS__)
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (in.contains(name)) {
            out[name] = value(name);
        }
    }
#endif
    out["PATH"] = kSystemPath;
    out["HOME"] = checks.home.empty() ? "/" : checks.home;
    std::vector<std::string> entries;
    for (const auto& [name, setting] : out) {
        entries.push_back(name + '=' + setting);
    }
    return entries; // sorted by name, as the map keeps them
}

void UseRootsOwnEnvironment(const char* name, char** argv) {
    // Copied before LOCPATH goes, so a LOCPATH that was set still makes the comparison below
    // differ, and the program starts again without it.
    std::vector<std::string> given = Environment();
    // Asked about its locales, the C library looks into LOCPATH first.
    ::unsetenv("LOCPATH");
    const std::vector<std::string> own = RootsOwnEnvironment(given, SystemEnvironmentChecks());
    // The built entries come sorted from the map; sorting the given ones lets an identical
    // environment pass without a restart.
    std::sort(given.begin(), given.end());
    if (given == own) {
        return;
    }
    // No system message here: its translation may take a converter from the environment.
    const auto* startedAs = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
    if (startedAs != nullptr && std::strcmp(startedAs, kSelf) == 0) {
        std::fprintf(stderr, "%s: not started: it cannot set up an environment of its own.\n",
                     name);
        std::exit(1);
    }
    std::vector<char*> entries;
    for (const std::string& entry : own) {
        entries.push_back(const_cast<char*>(entry.c_str()));
    }
    entries.push_back(nullptr);
    // The running file itself, not the name it was started by: that may lead elsewhere by now.
    ::execve(kSelf, argv, entries.data());
    // Reached only when execve failed; the errno name, such as ENOENT, needs no translation, and
    // "?" is shown when there is none.
    const char* error = ::strerrorname_np(errno);
    std::fprintf(stderr,
                 "%s: not started: it cannot start again in an environment of its own (%s).\n",
                 name, error != nullptr ? error : "?");
    std::exit(1);
}

} // namespace veltora
