// The environment that IoDriverManager, run as root, gives itself: what reaches the display and
// a locale the system has, nothing else of the caller's.
#include "platform/RootEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <clocale>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veltora::test {
namespace {

const std::string kSystemPath = "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

// A system with two locales, root's own runtime folder, and root's home.
EnvironmentChecks Checks() {
    return {[](int, const std::string& name) { return name == "de_DE.UTF-8" || name == "C.UTF-8"; },
            [](const std::string& path) { return path == "/run/user/0"; }, "/root"};
}

struct EnvironmentCase {
    const char* name;
    std::vector<std::string> given;
    std::vector<std::string> own;
};

void PrintTo(const EnvironmentCase& c, std::ostream* os) {
    *os << c.name;
}

const EnvironmentCase kCases[] = {
    // sudo -E from a user's desktop session.
    {"TheCallersDesktopSession",
     {"DISPLAY=:0",
      "XAUTHORITY=/home/a/.Xauthority",
      "WAYLAND_DISPLAY=wayland-0",
      "XDG_RUNTIME_DIR=/run/user/1000",
      "XDG_SESSION_TYPE=wayland",
      "XDG_CONFIG_HOME=/home/a/.config",
      "XDG_DATA_DIRS=/home/a/share",
      "LANG=de_DE.UTF-8",
      "LANGUAGE=de:en",
      "GCONV_PATH=/home/a/gconv",
      "LOCPATH=/home/a/locales",
      "NLSPATH=/home/a/nls/%N",
      "OUTPUT_CHARSET=VELTORAPROBE",
      "LD_LIBRARY_PATH=/home/a/lib",
      "FONTCONFIG_FILE=/home/a/fonts.conf",
      "FONTCONFIG_PATH=/home/a/fonts",
      "DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1000/bus",
      "AT_SPI_BUS_ADDRESS=unix:path=/run/user/1000/at-spi/bus",
      "QT_PLUGIN_PATH=/home/a/plugins",
      "QT_QPA_PLATFORM_PLUGIN_PATH=/home/a/platforms",
      "QT_QPA_PLATFORMTHEME=theirs",
      "QT_LOGGING_RULES=*=true",
      "QT_QPA_PLATFORM=wayland;xcb",
      "GTK_MODULES=theirs",
      "GTK_PATH=/home/a/gtk",
      "TMPDIR=/home/a/tmp",
      "HOME=/home/a",
      "PATH=/home/a/bin:/usr/bin",
      "SUDO_USER=a"},
     {"DISPLAY=:0", "HOME=/root", "LANG=de_DE.UTF-8", kSystemPath, "QT_QPA_PLATFORM=wayland;xcb",
      "WAYLAND_DISPLAY=/run/user/1000/wayland-0", "XAUTHORITY=/home/a/.Xauthority",
      "XDG_SESSION_TYPE=wayland"}},
    // A locale the system does not have, or one named by a path, is no locale of its own.
    {"LocalesTheSystemDoesNotHave",
     {"LANG=xx_XX", "LC_ALL=/home/a/locales/de_DE.UTF-8", "LC_MESSAGES=de_DE.UTF-8",
      "LC_CTYPE=C.UTF-8"},
     {"HOME=/root", "LANG=C.UTF-8", "LC_CTYPE=C.UTF-8", "LC_MESSAGES=de_DE.UTF-8", kSystemPath}},
    {"NoLocaleAtAll", {}, {"HOME=/root", "LANG=C.UTF-8", kSystemPath}},
    // Root's own runtime folder stays, and the socket name in it.
    {"RootsOwnRuntimeFolder",
     {"XDG_RUNTIME_DIR=/run/user/0", "WAYLAND_DISPLAY=wayland-1"},
     {"HOME=/root", "LANG=C.UTF-8", kSystemPath, "WAYLAND_DISPLAY=wayland-1",
      "XDG_RUNTIME_DIR=/run/user/0"}},
    {"AWaylandSocketWithoutARuntimeFolder",
     {"WAYLAND_DISPLAY=wayland-0", "XDG_SESSION_TYPE=tty", "QT_QPA_PLATFORM=xcb:theirs=1"},
     {"HOME=/root", "LANG=C.UTF-8", kSystemPath}},
    // The first of two entries counts, as for getenv; an entry without a name is nothing.
    {"TwiceGiven",
     {"LANG=de_DE.UTF-8", "LANG=xx_XX", "=x", "DISPLAY"},
     {"HOME=/root", "LANG=de_DE.UTF-8", kSystemPath}},
};

class RootEnvironmentTest : public ::testing::TestWithParam<EnvironmentCase> {};

} // namespace

// Its own environment is its own again: the program that starts again in it goes on.
TEST_P(RootEnvironmentTest, KeepsTheDisplayAndASystemLocaleAlone) {
    const EnvironmentCase& c = GetParam();
    const std::vector<std::string> own = RootsOwnEnvironment(c.given, Checks());
    EXPECT_EQ(own, c.own);
    EXPECT_EQ(RootsOwnEnvironment(own, Checks()), own);
}

INSTANTIATE_TEST_SUITE_P(Callers, RootEnvironmentTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EnvironmentCase>& info) {
                             return std::string(info.param.name);
                         });

// The system's answers: its locales (C is always there), the user's home, and a runtime folder
// that is the user's own and private.
TEST(SystemEnvironmentChecksTest, AsksTheSystem) {
    const EnvironmentChecks checks = SystemEnvironmentChecks();
    EXPECT_TRUE(checks.hasLocale(LC_ALL, "C"));
    EXPECT_TRUE(checks.hasLocale(LC_MESSAGES, "POSIX"));
    EXPECT_FALSE(checks.hasLocale(LC_ALL, "veltora_XX.NOSUCHSET"));
    const struct passwd* user = ::getpwuid(::geteuid());
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(checks.home, user->pw_dir);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::string path = QFile::encodeName(folder).toStdString();
    ASSERT_EQ(::chmod(path.c_str(), 0700), 0);
    // In the user's temporary folder, which nobody else may change (/tmp lets nobody else
    // rename it).
    EXPECT_TRUE(checks.ownPrivateFolder(path));
    ASSERT_EQ(::chmod(path.c_str(), 0750), 0);
    EXPECT_FALSE(checks.ownPrivateFolder(path)) << "others may read it";
    ASSERT_EQ(::chmod(path.c_str(), 0700), 0);
    const std::string link = path + "-link";
    ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
    EXPECT_FALSE(checks.ownPrivateFolder(link)) << "a link to it";
    EXPECT_FALSE(checks.ownPrivateFolder("runtime")) << "a relative path";
}

} // namespace veltora::test
