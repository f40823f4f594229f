#pragma once

#include <functional>
#include <string>
#include <vector>

namespace veltora {

// What the environment of a program that runs as root is checked against; production asks the
// system (SystemEnvironmentChecks), tests give their own answers.
struct EnvironmentChecks {
    // The system has the locale for the category (one of <locale.h>; LC_ALL: every category).
    std::function<bool(int category, const std::string& name)> hasLocale;
    // The folder is the running user's alone: a folder of the user's that nobody else may read,
    // write or put another in place of.
    std::function<bool(const std::string& path)> ownPrivateFolder;
    std::string home; // the running user's home as the user list gives it
};

// The system's answers. The locale check reads the system's locales alone only while LOCPATH is
// not set: UseRootsOwnEnvironment takes it out first.
EnvironmentChecks SystemEnvironmentChecks();

// The environment that a program run as root gives itself, made from the one it was given
// ("NAME=value" entries; for a name given twice, the first counts, as for getenv), sorted. Kept:
// what reaches the display (DISPLAY, XAUTHORITY; WAYLAND_DISPLAY, made a full path where the
// runtime folder that it is in is not kept; XDG_RUNTIME_DIR where it is the user's own private
// folder), which of Qt's own platform plugins to use (QT_QPA_PLATFORM, plugin names alone;
// XDG_SESSION_TYPE x11 or wayland), and the locale variables whose locale the system has (LANG
// becomes C.UTF-8 otherwise). PATH and HOME are set to the system's own. Everything else goes:
// loader and converter paths (LD_*, GCONV_PATH, LOCPATH, NLSPATH), LANGUAGE, every other XDG_*,
// FONTCONFIG_*, bus addresses, toolkit and module variables (QT_*, GTK_*), TMPDIR. A build with
// AddressSanitizer keeps its options.
std::vector<std::string> RootsOwnEnvironment(const std::vector<std::string>& given,
                                             const EnvironmentChecks& checks);

// Unless the environment already is RootsOwnEnvironment of itself, the running program starts
// again in that one: the same file (/proc/self/exe, whatever its name now leads to), with the same
// arguments. Called first thing in main, before anything of the environment is read; returns
// once the environment is the program's own. When the program cannot start again it says so on
// standard error, `name` first, and ends.
void UseRootsOwnEnvironment(const char* name, char** argv);

} // namespace veltora
