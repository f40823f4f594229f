// The four files the user keeps (presets, scripts, Veltora.ini, Veltora.db) share one reader's
// text rule and one writer: what comes from Windows reads as it was written there and goes back
// unchanged, and a save that fails or is cut short never costs the old file.
#include "FileTestSupport.h"
#include "SettingsTestSupport.h"
#include "platform/FileStore.h"
#include "platform/IniFile.h"
#include "platform/Locale.h"
#include "tunerdata/Configuration.h"
#include "tunerdata/OrganizerArchive.h"
#include "tunerdata/PresetsFile.h"
#include "tunerdata/ScriptFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <sched.h>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace veltora;
using namespace veltora::test;

namespace {

// "Köln – WDR" and its neighbours as Windows writes them: one byte a character.
const QByteArray kCologne1252 = "K\xF6ln \x96 WDR";
const QString kCologne = QString::fromUtf8("K\xC3\xB6ln \xE2\x80\x93 WDR");
const QByteArray kCafe1252 = "Caf\xE9 \x80 Radio";
const QString kCafe = QString::fromUtf8("Caf\xC3\xA9 \xE2\x82\xAC Radio");

QByteArray PresetLine1252(int n, const char* frequency, const QByteArray& name) {
    return QByteArray::number(n).rightJustified(3, '0') + '.' + frequency + ".FM." +
           name.leftJustified(40, ' ') + "\r\n";
}

tFavorites CodePagePresets() {
    tFavorites table = EmptyFavorites();
    table[1] = tFavorite{kCologne, 87.5, bFM, false, true};
    table[2] = tFavorite{kCafe, 90.1, bFM, false, true};
    return table;
}

// What the tuner writes at close, in the code page and with CR LF, as a Windows copy holds it.
QByteArray SettingsFile1252(const QString& folder) {
    MainSettings s;
    SetDefaults(s);
    s.Favorites = CodePagePresets();
    const QString utf8 = folder + "/utf8.ini";
    IniFile ini(utf8);
    SaveConfiguration(ini, s, {}, {0, bFM, 87.5, 0.05});
    QByteArray bytes = ReadBytes(utf8);
    QFile::remove(utf8);
    bytes.replace(kCologne.toUtf8(), kCologne1252).replace(kCafe.toUtf8(), kCafe1252);
    return bytes.replace("\n", "\r\n");
}

tScript MorningScript(const QString& title) {
    tScript script;
    script.Title = title;
    script.Add(CreateAction(kActionOff, TimeOfDay(7, 0)));
    return script;
}

const std::vector<tArchiveRow> kRows = {
    {tFolder::kKindFolder, 1, 0, bFM, 0, QString::fromUtf8("Sch\xC3\xB6ne Sender")},
    {tFolder::kKindStation, 2, 1, bFM, 87.5, kCologne},
};

// One of the four writers: it saves its sample into the file and gives the message shown when
// that failed, empty when it was stored.
struct Writer {
    const char* name;
    const char* file;
    std::function<QString(const QString& path)> save;
    std::function<QString(const QString& path)> message;
};

QString UnableToWrite(const QString& path) {
    return "Unable to write to " + path;
}

const Writer kWriters[] = {
    {"presets", "presets.vtp",
     [](const QString& path) {
         QString error;
         return SavePresetsFile(path, CodePagePresets(), &error) ? QString() : error;
     },
     [](const QString&) { return QStringLiteral("Presets write error"); }},
    {"script", "morning.vts",
     [](const QString& path) {
         QString error;
         return SaveScriptFile(path, MorningScript("Morning"), EmptyFavorites(), &error) ? QString()
                                                                                         : error;
     },
     [](const QString&) { return QStringLiteral("Script write error"); }},
    {"Veltora.ini", "Veltora.ini",
     [](const QString& path) {
         MainSettings s;
         SetDefaults(s);
         s.Favorites = CodePagePresets();
         IniFile ini(path);
         try {
             SaveConfiguration(ini, s, {}, {0, bFM, 87.5, 0.05});
         } catch (const EIniFileException& e) {
             return e.Message();
         }
         return QString();
     },
     UnableToWrite},
    {"Veltora.db", "Veltora.db",
     [](const QString& path) {
         QString error;
         return WriteOrganizerArchive(path, kRows, &error) ? QString() : error;
     },
     UnableToWrite},
};

const QByteArray kOldContent = "what the user had before\r\n";

class UserFilesTest : public ::testing::Test {
protected:
    void TearDown() override { SetStoreFaultForTesting({}); }

    QString Path(const QString& name) const { return dir_.filePath(name); }
    QStringList Entries() const {
        return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    QTemporaryDir dir_;
    ScopedLocaleSeparators point_{QChar('.')};
};

} // namespace

TEST_F(UserFilesTest, FilesFromWindowsReadAsTheirCharactersAndGoBackUnchanged) {
    const QByteArray presets =
        PresetLine1252(1, "087.500", kCologne1252) + PresetLine1252(2, "090.100", kCafe1252);
    const QByteArray script = ";Morgen in K\xF6ln \x96 fr\xFCh\r\nOff.0700\r\n";
    const QByteArray archive = "[Archive]\r\nRows=2\r\nRow1=1 1 0 X 000.000 Sch\xF6ne Sender\r\n"
                               "Row2=2 2 1 M 087.500 " +
                               kCologne1252 + "\r\n";
    struct Case {
        const char* file;
        QByteArray content;
        // Reads the file, checks what it read and writes it back unedited.
        std::function<void(const QString& path)> readAndSave;
    };
    const Case cases[] = {
        {"presets.vtp", presets,
         [](const QString& path) {
             tFavorites table = EmptyFavorites();
             ASSERT_EQ(LoadPresetsFile(path, table), kFileRead);
             EXPECT_EQ(table[1].Name, kCologne);
             EXPECT_EQ(table[2].Name, kCafe);
             ASSERT_TRUE(SavePresetsFile(path, table));
         }},
        {"morning.vts", script,
         [](const QString& path) {
             std::unique_ptr<tScript> loaded;
             ASSERT_EQ(LoadScriptFile(path, loaded), kFileRead);
             EXPECT_EQ(loaded->Title,
                       QString::fromUtf8("Morgen in K\xC3\xB6ln \xE2\x80\x93 fr\xC3\xBCh"));
             ASSERT_TRUE(SaveScriptFile(path, *loaded, EmptyFavorites()));
         }},
        {"Veltora.ini", SettingsFile1252(dir_.path()),
         [](const QString& path) {
             IniFile ini(path); // as the main window keeps it from its start to its close
             const MainSettings s = ReadWholeSettings(ini);
             EXPECT_EQ(s.Favorites[1].Name, kCologne);
             EXPECT_EQ(s.Favorites[2].Name, kCafe);
             SaveConfiguration(ini, s, {s.Left, s.Top},
                               {s.Volume, s.StartBand, s.StartFrequency, 0.05});
         }},
        {"Veltora.db", archive,
         [](const QString& path) {
             const tArchive read = ReadOrganizerArchive(path);
             ASSERT_EQ(read.Rows.size(), 2u);
             EXPECT_EQ(read.Rows[0].Name, kRows[0].Name);
             EXPECT_EQ(read.Rows[1].Name, kCologne);
             ASSERT_TRUE(WriteOrganizerArchive(path, read.Rows));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = Path(c.file);
        WriteBytes(path, c.content);
        c.readAndSave(path);
        EXPECT_EQ(ReadBytes(path), c.content);
    }
}

// An edit that the code page can hold keeps the file in it; one it cannot hold puts the whole
// file into UTF-8. Either way every other name reads back as it was.
TEST_F(UserFilesTest, AnEditedNameDecidesWhetherTheFileStaysInTheCodePage) {
    const QString path = Path("presets.vtp");
    const QString lodz = QString::fromUtf8("\xC5\x81\xC3\xB3"
                                           "d\xC5\xBA");            // not in the code page
    const QString euro = QString::fromUtf8("\xE2\x82\xAC uro");     // in it, as 0x80
    const QString mojibake = QString::fromUtf8("\xC3\x83\xC2\xA9"); // its bytes read as UTF-8
    struct Case {
        QString edited;
        bool codePage;
    };
    for (const Case& c : {Case{euro, true}, Case{lodz, false}, Case{mojibake, false}}) {
        SCOPED_TRACE(c.edited.toStdString());
        WriteBytes(path, PresetLine1252(1, "087.500", kCologne1252) +
                             PresetLine1252(2, "090.100", kCafe1252));
        tFavorites table = EmptyFavorites();
        ASSERT_EQ(LoadPresetsFile(path, table), kFileRead);
        table[2].Name = c.edited;
        ASSERT_TRUE(SavePresetsFile(path, table));
        const QByteArray bytes = ReadBytes(path);
        EXPECT_EQ(bytes.startsWith(PresetLine1252(1, "087.500", kCologne1252)), c.codePage);
        EXPECT_EQ(bytes.isValidUtf8(), !c.codePage);
        tFavorites back = EmptyFavorites();
        ASSERT_EQ(LoadPresetsFile(path, back), kFileRead);
        EXPECT_EQ(back[1].Name, kCologne);
        EXPECT_EQ(back[2].Name, c.edited);
    }
}

// The writer fails at each of its steps in turn, as a full disk, a failing device or a
// refused rename fails it: the old file stays byte for byte, no temporary is left, and the
// writer's own message says so. Where no new file can be made the file is written in place, and
// a failure there puts the old text back.
TEST_F(UserFilesTest, EveryWriterKeepsTheOldFileWhenAStepFails) {
    using Steps = std::set<StoreStep>;
    const Steps failing[] = {
        {StoreStep::Write},
        {StoreStep::Sync},
        {StoreStep::Close},
        {StoreStep::Rename},
        {StoreStep::SyncFolder},
        {StoreStep::CreateTemporary, StoreStep::Write},
        {StoreStep::CreateTemporary, StoreStep::Sync},
        {StoreStep::CreateTemporary, StoreStep::ReadBack},
    };
    for (const Writer& w : kWriters) {
        const QString path = Path(w.file);
        for (const Steps& steps : failing) {
            SCOPED_TRACE(std::string(w.name) + ", failing step " +
                         std::to_string(static_cast<int>(*steps.rbegin())));
            WriteBytes(path, kOldContent);
            SetStoreFaultForTesting([&](StoreStep step) { return steps.contains(step); });
            EXPECT_EQ(w.save(path), w.message(path));
            SetStoreFaultForTesting({});
            EXPECT_EQ(ReadBytes(path), kOldContent);
            EXPECT_EQ(Entries(), QStringList(w.file));
        }
        // A folder that takes no new file alone is no failure: the file is written in place.
        SetStoreFaultForTesting([](StoreStep step) { return step == StoreStep::CreateTemporary; });
        EXPECT_EQ(w.save(path), QString()) << w.name;
        SetStoreFaultForTesting({});
        EXPECT_NE(ReadBytes(path), kOldContent) << w.name;
        EXPECT_EQ(Entries(), QStringList(w.file)) << w.name;
        QFile::remove(path);
    }
}

// A file that did not exist before a failed save does not exist after it.
TEST_F(UserFilesTest, AFailedFirstSaveLeavesNoFile) {
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        SetStoreFaultForTesting([](StoreStep step) { return step == StoreStep::SyncFolder; });
        EXPECT_EQ(w.save(Path(w.file)), w.message(Path(w.file)));
        SetStoreFaultForTesting({});
        EXPECT_EQ(Entries(), QStringList());
    }
}

namespace {

// A file system of a few pages of its own, mounted over a folder in a mount namespace private
// to this test process, so it can be filled up.
class SmallFileSystem {
public:
    explicit SmallFileSystem(const QString& folder)
        : folder_(QFile::encodeName(folder)) {
        if (::geteuid() != 0) {
            why_ = "mounting needs root";
        } else if (::unshare(CLONE_NEWNS) != 0) {
            why_ = std::string("no private mount namespace: ") + std::strerror(errno);
        } else if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                   ::mount("tmpfs", folder_.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                           "size=64k") != 0) {
            why_ = std::string("no tmpfs: ") + std::strerror(errno);
        } else {
            mounted_ = true;
        }
    }
    ~SmallFileSystem() {
        if (mounted_) {
            ::umount2(folder_.constData(), MNT_DETACH);
        }
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Why() const { return why_; }

private:
    QByteArray folder_;
    bool mounted_ = false;
    std::string why_;
};

// Fills the file system the file lies on, so that no further page can be had.
void FillUp(const QString& filler) {
    QFile file(filler);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray page(4096, 'f');
    while (file.write(page) == page.size() && file.flush()) {
    }
}

} // namespace

TEST_F(UserFilesTest, EveryWriterKeepsTheOldFileOnAFullDisk) {
    const QString folder = Path("small");
    ASSERT_TRUE(QDir().mkpath(folder));
    SmallFileSystem small(folder);
    if (!small.Mounted()) {
        GTEST_SKIP() << small.Why();
    }
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        const QString path = folder + '/' + w.file;
        const QString filler = folder + "/filler";
        WriteBytes(path, kOldContent);
        FillUp(filler);
        EXPECT_EQ(w.save(path), w.message(path));
        EXPECT_EQ(ReadBytes(path), kOldContent);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                  QStringList({"filler", w.file}));
        ASSERT_TRUE(QFile::remove(filler));
        EXPECT_EQ(w.save(path), QString()) << "with room again";
        ASSERT_TRUE(QFile::remove(path));
    }
}

// Each writer is killed in the middle of its save: the file holds the old content or the whole
// new one, never a part.
TEST_F(UserFilesTest, ASaveKilledOnTheWayLeavesTheOldOrTheNewFile) {
    // The killed save runs in a fork of this process, on this test's own files.
    GTEST_FLAG_SET(death_test_style, "fast");
    for (const Writer& w : kWriters) {
        // What the save makes of the old file when nothing stops it.
        const QString fresh = Path(QString("fresh-") + w.file);
        WriteBytes(fresh, kOldContent);
        ASSERT_EQ(w.save(fresh), QString());
        const QByteArray newContent = ReadBytes(fresh);
        QFile::remove(fresh);
        const QString path = Path(w.file);
        struct Kill {
            StoreStep step;
            bool renamed;
        };
        for (const Kill kill : {Kill{StoreStep::Write, false}, Kill{StoreStep::Sync, false},
                                Kill{StoreStep::SyncFolder, true}}) {
            SCOPED_TRACE(std::string(w.name) + ", killed at step " +
                         std::to_string(static_cast<int>(kill.step)));
            WriteBytes(path, kOldContent);
            EXPECT_EXIT(
                {
                    SetStoreFaultForTesting([&](StoreStep step) {
                        if (step == kill.step) {
                            std::raise(SIGKILL);
                        }
                        return false;
                    });
                    w.save(path);
                },
                ::testing::KilledBySignal(SIGKILL), "");
            EXPECT_EQ(ReadBytes(path), kill.renamed ? newContent : kOldContent);
            // The temporary (or the old file, exchanged) of the killed save may remain beside.
            for (const QString& name : Entries()) {
                if (name != w.file) {
                    QFile::remove(Path(name));
                }
            }
        }
    }
}

// Through a link the file it points to is written, also when that file does not exist yet, and
// the link stays a link: a relative one read from its own folder, a chain followed to its end.
TEST_F(UserFilesTest, EveryWriterWritesThroughALinkToItsTarget) {
    ASSERT_TRUE(QDir().mkpath(Path("settings")));
    ASSERT_TRUE(QDir().mkpath(Path("data")));
    struct Link {
        const char* why;
        QStringList chain; // each name a link to the next; the last is the file
    };
    const Link links[] = {
        {"to a file in the same folder", {"link", "target"}},
        {"relative, into another folder", {"settings/link", "../data/target"}},
        {"a chain of two", {"link", "settings/second", "../data/target"}},
    };
    for (const Writer& w : kWriters) {
        for (const Link& link : links) {
            for (const bool exists : {false, true}) {
                SCOPED_TRACE(std::string(w.name) + ", " + link.why +
                             (exists ? ", existing" : ", not there yet"));
                // Every link is made in the folder the previous one points from.
                QString from = Path(link.chain.first());
                for (qsizetype i = 0; i + 1 < link.chain.size(); ++i) {
                    ASSERT_EQ(::symlink(QFile::encodeName(link.chain.at(i + 1)).constData(),
                                        QFile::encodeName(from).constData()),
                              0);
                    from = QFileInfo(from).absolutePath() + '/' + link.chain.at(i + 1);
                }
                const QString target = QDir::cleanPath(from);
                if (exists) {
                    WriteBytes(target, kOldContent);
                }
                EXPECT_EQ(w.save(Path(link.chain.first())), QString());
                EXPECT_TRUE(QFileInfo(Path(link.chain.first())).isSymLink());
                EXPECT_TRUE(QFileInfo(target).isFile());
                EXPECT_NE(ReadBytes(target), kOldContent);
                EXPECT_EQ(ReadBytes(Path(link.chain.first())), ReadBytes(target));
                // Links and targets go, for the next case.
                from = Path(link.chain.first());
                for (qsizetype i = 0; i + 1 < link.chain.size(); ++i) {
                    QFile::remove(from);
                    from = QFileInfo(from).absolutePath() + '/' + link.chain.at(i + 1);
                }
                QFile::remove(target);
            }
        }
    }
}

// What is no plain file is never replaced by one: a folder, or a device reached through a
// link. The device is a null device of the test's own, so that a writer that went wrong would
// only replace that.
TEST_F(UserFilesTest, NoWriterReplacesAFolderOrADevice) {
    ASSERT_TRUE(QDir().mkpath(Path("folder.vtp")));
    const QByteArray device = QFile::encodeName(Path("null-device"));
    const bool haveDevice =
        ::mknod(device.constData(), S_IFCHR | 0666, ::makedev(1, 3)) == 0 &&
        ::symlink(device.constData(), QFile::encodeName(Path("null")).constData()) == 0;
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        EXPECT_EQ(w.save(Path("folder.vtp")), w.message(Path("folder.vtp")));
        EXPECT_TRUE(QFileInfo(Path("folder.vtp")).isDir());
        if (haveDevice) {
            EXPECT_EQ(w.save(Path("null")), w.message(Path("null")));
            struct stat st {};
            ASSERT_EQ(::stat(device.constData(), &st), 0);
            EXPECT_TRUE(S_ISCHR(st.st_mode));
        }
    }
    if (!haveDevice) {
        GTEST_SKIP() << "no device node can be made here (it needs root)";
    }
}
