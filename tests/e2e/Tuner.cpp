#include "Tuner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include "controls/DisplayGlyphs.h"
#include "platform/SerialLock.h"
#include "support/AlsaTestCard.h"

#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace veltora::e2e {

namespace {

const char* const kBuiltProgram = VELTORA_PROGRAM;

// The first card's mixer as the test plugin serves it: master, line-in, CD and microphone.
const char* const kMixerState = "Master Playback Volume\tint\t0\t65535\t-\t50000\t50000\n"
                                "Master Playback Switch\tbool\t0\t1\t-\t1\t1\n"
                                "Line Playback Volume\tint\t0\t31\t-\t20\t20\n"
                                "Line Playback Switch\tbool\t0\t1\t-\t1\t1\n"
                                "CD Playback Volume\tint\t0\t31\t-\t10\t10\n"
                                "CD Playback Switch\tbool\t0\t1\t-\t1\t1\n"
                                "Mic Playback Volume\tint\t0\t31\t-\t5\n"
                                "Mic Playback Switch\tbool\t0\t1\t-\t0\n";

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

bool SameFile(const QString& a, const QString& b) {
    struct stat sa {};
    struct stat sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

TunerFolder::TunerFolder(const QString& folder)
    : folder_(folder) {
    QDir(folder_).removeRecursively();
    const QDir root(folder_);
    ok_ = QDir().mkpath(root.filePath(QStringLiteral("program"))) &&
          QDir().mkpath(root.filePath(QStringLiteral("runtime"))) &&
          QDir().mkpath(root.filePath(QStringLiteral("home"))) &&
          QDir().mkpath(root.filePath(QStringLiteral("alsa")));
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The program and what ships beside it (the tips, the help); no test programs.
    const QFileInfo built(QString::fromLocal8Bit(kBuiltProgram));
    ok_ = ok_ && PlaceFile(built.filePath(), Program());
    for (const QFileInfo& file : built.dir().entryInfoList(QDir::Files)) {
        if (!file.isExecutable() && file.fileName() != QLatin1String("Veltora.ini")) {
            ok_ = ok_ &&
                  PlaceFile(file.filePath(),
                            QDir(Folder() + QStringLiteral("/program")).filePath(file.fileName()));
        }
    }
    // The tests' sound card for the mixer; the tones go to an output that discards them.
    card_ = std::make_unique<test::AlsaTestCard>(kMixerState);
    const QString conf = QStringLiteral("<%1>\npcm.!default { type null }\n")
                             .arg(qEnvironmentVariable("ALSA_CONFIG_PATH"));
    ok_ = ok_ && test::AlsaTestCard::PluginBuilt() &&
          WriteFile(root.filePath(QStringLiteral("alsa/asound.conf")), conf.toUtf8());
}

// The links go with the folder: a built program with a second name is one that
// IoDriverManager refuses to give the port grant.
TunerFolder::~TunerFolder() {
    for (const auto& [from, to] : linked_) {
        if (SameFile(from, to)) {
            QFile::remove(to);
        }
    }
}

// A hard link where the folder allows one (the program is large), else a copy.
bool TunerFolder::PlaceFile(const QString& from, const QString& to) {
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) {
        linked_.emplace_back(from, to);
        return true;
    }
    return QFile::copy(from, to);
}

QString TunerFolder::Program() const {
    return QDir(folder_).filePath(QStringLiteral("program/veltora"));
}

QString TunerFolder::IniPath() const {
    return QDir(folder_).filePath(QStringLiteral("program/Veltora.ini"));
}

QString TunerFolder::Log() const {
    return QDir(folder_).filePath(QStringLiteral("veltora.log"));
}

void TunerFolder::WriteIni(const QString& text) const {
    WriteFile(IniPath(), text.toUtf8());
}

bool TunerFolder::IniExists() const {
    return QFileInfo::exists(IniPath());
}

std::map<QString, QString> TunerFolder::IniSection(const QString& section) const {
    std::map<QString, QString> values;
    QFile f(IniPath());
    if (!f.open(QIODevice::ReadOnly)) {
        return values;
    }
    bool inSection = false;
    for (const QString& raw : QString::fromLocal8Bit(f.readAll()).split('\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith('[') && line.endsWith(']')) {
            inSection = line.mid(1, line.size() - 2).compare(section, Qt::CaseInsensitive) == 0;
        } else if (inSection && line.contains('=')) {
            values[line.section('=', 0, 0).trimmed().toLower()] = line.section('=', 1).trimmed();
        }
    }
    return values;
}

QString TunerFolder::IniValue(const QString& section, const QString& key) const {
    const auto values = IniSection(section);
    const auto it = values.find(key.toLower());
    return it != values.end() ? it->second : QString();
}

QProcessEnvironment TunerFolder::Environment(const Desktop& desktop, const QString& com1) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : env.keys()) {
        if (name.startsWith(QLatin1String("VELTORA_COM")) ||
            name.startsWith(QLatin1String("QT_"))) {
            env.remove(name);
        }
    }
    env.insert(QStringLiteral("DISPLAY"), desktop.Display());
    env.remove(QStringLiteral("XAUTHORITY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("VELTORA_COM1"), com1);
    env.insert(QStringLiteral("ALSA_CONFIG_PATH"),
               QDir(folder_).filePath(QStringLiteral("alsa/asound.conf")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"),
               QDir(folder_).filePath(QStringLiteral("runtime")));
    // The lock of one copy per user, the journey's own: journeys run side by side.
    env.insert(QStringLiteral("VELTORA_INSTANCE_DIR"),
               QDir(folder_).filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("HOME"), QDir(folder_).filePath(QStringLiteral("home")));
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.remove(QStringLiteral("XDG_CACHE_HOME"));
    return env;
}

Tuner::~Tuner() {
    if (process_.Running()) {
        process_.Signal(SIGKILL);
        process_.Wait(std::chrono::seconds(5));
    }
    RemoveLockOfEndedProgram();
}

// A program killed leaves its lock in the folder every serial program shares. Another
// journey's radio may get the same pseudo-terminal, and by then the number in the lock may
// name a live process (the pids go round quickly on a busy machine): the port would be held.
void Tuner::RemoveLockOfEndedProgram() {
    const pid_t pid = std::abs(process_.Pid());
    if (com1_.isEmpty() || pid <= 1 || process_.Running()) {
        return;
    }
    QFile lock(SerialLockFile(com1_));
    if (lock.open(QIODevice::ReadOnly) && SerialLockPid(lock.read(128)) == pid) {
        lock.remove();
    }
}

bool Tuner::Start(const QString& com1, const QStringList& arguments, const QStringList& launcher) {
    RemoveLockOfEndedProgram();
    com1_ = com1;
    clientOrigin_.reset();
    clock_.start();
    QProcessEnvironment environment = folder_.Environment(desktop_, com1);
    environment.insert(extraEnvironment_);
    return process_.Start(launcher + QStringList{folder_.Program()} + arguments, environment,
                          folder_.Log());
}

namespace {

// The main window: the tray icon on its way into the panel has the program's name too.
bool IsMainWindow(const XWindow& w) {
    return !w.overrideRedirect &&
           (w.name == QLatin1String("Veltora") || w.name.startsWith(QLatin1String("Veltora - ")));
}

} // namespace

std::optional<XWindow> Tuner::MainWindow(std::chrono::milliseconds timeout) const {
    std::optional<XWindow> found;
    WaitUntil(
        [&] {
            found = desktop_.WindowOf(Pid(), IsMainWindow);
            return found.has_value();
        },
        timeout);
    return found;
}

std::optional<XWindow> Tuner::WaitForWindow(const QString& name,
                                            std::chrono::milliseconds timeout) const {
    std::optional<XWindow> found;
    WaitUntil(
        [&] {
            found = desktop_.WindowNamed(Pid(), name);
            return found.has_value();
        },
        timeout);
    return found;
}

bool Tuner::WaitForWindowGone(const QString& name, std::chrono::milliseconds timeout) const {
    return WaitUntil([&] { return !desktop_.WindowNamed(Pid(), name).has_value(); }, timeout);
}

bool Tuner::WaitForCaption(const QString& caption, std::chrono::milliseconds timeout) const {
    return WaitUntil([&] { return Caption() == caption; }, timeout);
}

QString Tuner::Caption() const {
    const auto w = desktop_.WindowOf(Pid(), IsMainWindow);
    return w ? w->name : QString();
}

std::string Tuner::FailureReport() const {
    const QString trayEnd = desktop_.TrayHostEnd();
    return "windows: " + WindowNames().join(QStringLiteral(" | ")).toStdString() +
           "\nthe program's output: " + folder_.Log().toStdString() +
           "\npictures: " + desktop_.ShotFolder().toStdString() +
           (trayEnd.isEmpty() ? std::string() : "\n" + trayEnd.toStdString());
}

QStringList Tuner::WindowNames() const {
    QStringList names;
    for (const XWindow& w : desktop_.WindowsOf(Pid())) {
        names << w.name;
    }
    return names;
}

namespace {

// The readout panel is black inside a one-pixel frame, 4 pixels below the top of the client
// area: its first black row in the column just inside the frame gives the client's top.
std::optional<QPoint> FindClientOrigin(const QImage& window) {
    constexpr int kColumn = 2;
    constexpr int kPanelInside = 5;
    for (int y = 0; y + 40 < window.height(); ++y) {
        bool black = true;
        for (int dy = 0; dy < 40 && black; ++dy) {
            black = (window.pixel(kColumn, y + dy) & 0xFFFFFF) == 0;
        }
        if (black) {
            return QPoint(0, y - kPanelInside);
        }
    }
    return std::nullopt;
}

} // namespace

QPoint Tuner::ClientPoint(int x, int y) {
    const auto window = MainWindow();
    if (!window) {
        return {};
    }
    if (!clientOrigin_) {
        clientOrigin_ = FindClientOrigin(desktop_.Screenshot().copy(window->geometry));
    }
    const QPoint origin = clientOrigin_.value_or(QPoint(0, window->geometry.height() - 121));
    return window->geometry.topLeft() + origin + QPoint(x, y);
}

void Tuner::ClickClient(int x, int y, int button) {
    desktop_.Click(ClientPoint(x, y), button);
}

namespace {

// Centres of the runs of marked places along one axis.
QList<int> RunCentres(const QList<bool>& marked) {
    QList<int> centres;
    for (int i = 0; i < marked.size();) {
        if (!marked[i]) {
            ++i;
            continue;
        }
        int j = i;
        while (j < marked.size() && marked[j]) {
            ++j;
        }
        centres << (i + j - 1) / 2;
        i = j;
    }
    return centres;
}

bool Greenish(QRgb p) {
    return qGreen(p) > 40 && qGreen(p) > 2 * qRed(p);
}
bool Lit(QRgb p) {
    return qGreen(p) > 180 && qRed(p) < 120;
}

// One digit cell of the 5 x 7 dot readout: the dots are found where the dim and the lit ones
// lie, then each is read as lit or not and the pattern looked up in the readout's font.
QChar ReadDotDigit(const QImage& cell) {
    QList<bool> columns(cell.width(), false), rows(cell.height(), false);
    for (int y = 0; y < cell.height(); ++y) {
        for (int x = 0; x < cell.width(); ++x) {
            if (Greenish(cell.pixel(x, y))) {
                columns[x] = rows[y] = true;
            }
        }
    }
    const QList<int> xs = RunCentres(columns), ys = RunCentres(rows);
    if (xs.size() != 5 || ys.size() != 7) {
        return '?';
    }
    tDotRows pattern{};
    for (int r = 0; r < 7; ++r) {
        for (int c = 0; c < 5; ++c) {
            if (Lit(cell.pixel(xs[c], ys[r]))) {
                pattern[static_cast<std::size_t>(r)] |= static_cast<std::uint8_t>(1U << (4 - c));
            }
        }
    }
    for (const char c : {' ', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '-'}) {
        if (DotMatrixGlyph(static_cast<unsigned char>(c)) == pattern) {
            return QLatin1Char(c);
        }
    }
    return '?';
}

} // namespace

QString Tuner::ReadoutDigits(const QImage& window) const {
    const auto origin = FindClientOrigin(window);
    if (!origin) {
        return {};
    }
    // The panel is 4 pixels below the client's top; its six digit cells are 33 x 47, the
    // decimal point a small square between the third and the fourth.
    const QPoint panel = *origin + QPoint(0, 4);
    const int digitLeft[6] = {64, 97, 130, 170, 203, 236};
    QString text;
    for (int i = 0; i < 6; ++i) {
        text += ReadDotDigit(window.copy(QRect(panel + QPoint(digitLeft[i], 18), QSize(33, 47))));
        if (i == 2) {
            const QPoint point = panel + QPoint(166, 60);
            text += window.rect().contains(point) && Lit(window.pixel(point)) ? '.' : ' ';
        }
    }
    return text;
}

QImage Tuner::Shot(const QString& name) {
    const auto window = MainWindow(std::chrono::seconds(2));
    return window ? desktop_.Shot(*window, name) : QImage();
}

std::optional<XWindow> Tuner::OpenMenu(const QString& keys) {
    const auto window = MainWindow();
    if (!window) {
        return std::nullopt;
    }
    const QStringList before = MenuIds();
    if (!desktop_.KeyTo(*window, keys)) {
        return std::nullopt;
    }
    return desktop_.WaitForMenu(Pid(), before);
}

bool Tuner::ClickTrayIcon(int button) {
    std::optional<XWindow> icon;
    WaitUntil(
        [&] {
            icon = desktop_.TrayIconOf(Pid());
            return icon.has_value();
        },
        std::chrono::seconds(10));
    if (!icon) {
        return false;
    }
    desktop_.Click(icon->geometry.center(), button);
    return true;
}

std::optional<XWindow> Tuner::OpenTrayMenu(const QStringList& otherWindowIds, const QString& name) {
    const QStringList before = otherWindowIds + MenuIds();
    if (!ClickTrayIcon(3)) {
        return std::nullopt;
    }
    const auto menu = desktop_.WaitForMenu(Pid(), before, std::chrono::seconds(5));
    if (menu) {
        desktop_.Screenshot()
            .copy(menu->geometry.adjusted(-40, -30, 40, 30))
            .save(desktop_.ShotFolder() + QStringLiteral("/") + name + QStringLiteral(".png"));
    }
    return menu;
}

QStringList Tuner::MenuIds() const {
    QStringList ids;
    for (const XWindow& menu : desktop_.MenusOf(Pid())) {
        ids << menu.id;
    }
    return ids;
}

std::optional<int> Tuner::WaitForExit(std::chrono::milliseconds timeout) {
    return process_.Wait(timeout);
}

} // namespace veltora::e2e
