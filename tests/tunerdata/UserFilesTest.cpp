// The four files the user keeps (presets, scripts, Veltora.ini, Veltora.db) share one reader's
// text rule and one writer: what comes from Windows reads as it was written there and goes back
// unchanged, and a save that fails or is cut short never costs the old file.
#include "FileTestSupport.h"
#include "SettingsTestSupport.h"
#include "platform/FileStore.h"
#include "platform/IniFile.h"
#include "platform/Locale.h"
#include "support/QtPrinters.h"
#include "tunerdata/Configuration.h"
#include "tunerdata/OrganizerArchive.h"
#include "tunerdata/PresetsFile.h"
#include "tunerdata/ScriptFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <grp.h>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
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
    // Reads the file as the program does at its next start or open; false when it did not read
    // as valid.
    std::function<bool(const QString& path)> load;
    // Valid files of the writer's kind, one longer and one shorter than what it writes.
    QByteArray longer;
    QByteArray shorter;
};

QString UnableToWrite(const QString& path) {
    return "Unable to write to " + path;
}

// n lines made by line(i) for i from 1 to n, after the head.
QByteArray Lines(const QByteArray& head, int n, const std::function<QByteArray(int i)>& line) {
    QByteArray bytes = head;
    for (int i = 1; i <= n; ++i) {
        bytes += line(i) + "\r\n";
    }
    return bytes;
}

const QByteArray kHundredPresets = Lines({}, 100, [](int i) {
    return PresetLine1252(i, QByteArray::number(88 + i / 10.0, 'f', 3).rightJustified(7, '0'),
                          "Old " + QByteArray::number(i))
        .chopped(2);
});

const Writer kWriters[] = {
    {"presets", "presets.vtp",
     [](const QString& path) {
         QString error;
         return SavePresetsFile(path, CodePagePresets(), &error) ? QString() : error;
     },
     [](const QString&) { return QStringLiteral("Presets write error"); },
     [](const QString& path) {
         tFavorites table = EmptyFavorites();
         return LoadPresetsFile(path, table) == kFileRead;
     },
     kHundredPresets, PresetLine1252(1, "088.000", "A")},
    {"script", "morning.vts",
     [](const QString& path) {
         QString error;
         return SaveScriptFile(path, MorningScript("Morning"), EmptyFavorites(), &error) ? QString()
                                                                                         : error;
     },
     [](const QString&) { return QStringLiteral("Script write error"); },
     [](const QString& path) {
         std::unique_ptr<tScript> loaded;
         return LoadScriptFile(path, loaded) == kFileRead;
     },
     Lines(";Old script\r\n", 59,
           [](int i) { return "Mute on.06" + QByteArray::number(i).rightJustified(2, '0'); }),
     ";O\r\nOff.0700\r\n"},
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
     UnableToWrite, [](const QString& path) { return !IniFile(path).Sections().isEmpty(); },
     Lines("[Presets]\r\n", 100,
           [](int i) { return "Station" + QByteArray::number(i) + "=M 088.000 Old station"; }),
     "[WinPos]\r\nX=1\r\n"},
    {"Veltora.db", "Veltora.db",
     [](const QString& path) {
         QString error;
         return WriteOrganizerArchive(path, kRows, &error) ? QString() : error;
     },
     UnableToWrite, [](const QString& path) { return ReadOrganizerArchive(path).Rows.size() != 1; },
     Lines("[Archive]\r\nRows=60\r\n", 60,
           [](int i) {
               const QByteArray n = QByteArray::number(i);
               return "Row" + n + "=1 " + n + " 0 X 000.000 Old folder " + n;
           }),
     "[Archive]\r\nRows=0\r\n"},
};

const QByteArray kOldContent = "what the user had before\r\n";

class UserFilesTest : public ::testing::Test {
protected:
    void TearDown() override {
        SetStoreFaultForTesting({});
        SetGroupUsersForTesting({});
    }

    QString Path(const QString& name) const { return dir_.filePath(name); }
    QStringList Entries() const {
        return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    QTemporaryDir dir_;
    ScopedStateFolder state_;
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
        {StoreStep::CreateTemporary, StoreStep::KeepOld},
        {StoreStep::CreateTemporary, StoreStep::Reserve},
        {StoreStep::CreateTemporary, StoreStep::Truncate},
        {StoreStep::CreateTemporary, StoreStep::DropOld},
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
            EXPECT_EQ(state_.Files(), QStringList()) << "no copy of the old content is left";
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

// A new file takes the user's umask as every editor's does; a file that exists keeps its mode.
TEST_F(UserFilesTest, ANewFileTakesTheUmaskAndAnOldOneKeepsItsMode) {
    struct Case {
        mode_t umask;
        mode_t created;
    };
    const Case cases[] = {{022, 0644}, {077, 0600}, {002, 0664}};
    const mode_t saved = ::umask(022);
    for (const Writer& w : kWriters) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(w.name) + ", umask 0" +
                         QString::number(c.umask, 8).toStdString());
            ::umask(c.umask);
            const QString path = Path(w.file);
            EXPECT_EQ(w.save(path), QString());
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, c.created);
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
            EXPECT_EQ(w.save(path), QString());
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0640u) << "an old file keeps its mode";
            QFile::remove(path);
        }
    }
    ::umask(saved);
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
    // A file system of a few pages of its own, so it can be filled up.
    const PrivateMount small(folder, "tmpfs", "size=64k");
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

namespace {

// Kills the process at the step of the store that `at` picks.
void KillAt(const std::function<bool(StoreStep step)>& at) {
    SetStoreFaultForTesting([at](StoreStep step) {
        if (at(step)) {
            std::raise(SIGKILL);
        }
        return false;
    });
}

// Runs the save in a child process that is killed right after the step-th step of the store
// (counted over every step it reports); true when the save ended before that.
bool SaveKilledAfterStep(const Writer& w, const QString& path, int step, bool folderClosed) {
    const int status = InChild([&] {
        int steps = 0;
        SetStoreFaultForTesting([&](StoreStep s) {
            if (++steps == step) {
                std::raise(SIGKILL);
            }
            return folderClosed && s == StoreStep::CreateTemporary;
        });
        w.save(path);
        return 0;
    });
    EXPECT_TRUE(WIFEXITED(status) || (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL));
    return WIFEXITED(status);
}

} // namespace

// Where a new file cannot stand in for the old one (a second name links the file, or the folder
// takes no new file) the file is written in place. Killed after any step of that, the file at
// its next load holds the old content or the new one, whole, and nothing is left beside it.
TEST_F(UserFilesTest, AnInPlaceSaveKilledAtAnyStepLeavesTheOldOrTheNewFile) {
    for (const Writer& w : kWriters) {
        for (const bool folderClosed : {false, true}) {
            for (const QByteArray& old : {w.longer, w.shorter}) {
                SCOPED_TRACE(std::string(w.name) +
                             (folderClosed ? ", folder takes no new file" : ", a second name") +
                             (old == w.longer ? ", was longer" : ", was shorter"));
                const QString path = Path(w.file);
                const QString second = Path("second-name");
                WriteBytes(path, old);
                ASSERT_TRUE(w.load(path)) << "the old file is valid";
                const QString fresh = Path("fresh");
                WriteBytes(fresh, old);
                ASSERT_EQ(w.save(fresh), QString());
                const QByteArray newContent = ReadBytes(fresh);
                QFile::remove(fresh);
                ASSERT_NE(newContent.size(), old.size());

                bool finished = false;
                bool cutInTheMiddle = false;
                for (int step = 1; !finished && step < 40; ++step) {
                    SCOPED_TRACE("killed after step " + std::to_string(step));
                    WriteBytes(path, old);
                    if (!folderClosed) {
                        ASSERT_EQ(::link(QFile::encodeName(path).constData(),
                                         QFile::encodeName(second).constData()),
                                  0);
                    }
                    finished = SaveKilledAfterStep(w, path, step, folderClosed);
                    const QByteArray killed = ReadBytes(path);
                    if (killed != old && killed != newContent) {
                        // Cut short in the middle: the old content lies where the user finds
                        // it, until the load puts it back.
                        cutInTheMiddle = true;
                        const QStringList copies =
                            folderClosed ? state_.Files() : QStringList(path + ".before-save");
                        ASSERT_EQ(copies.size(), 1);
                        // The old content, then one line that identifies the save.
                        const QByteArray copy = ReadBytes(copies[0]);
                        EXPECT_EQ(copy.left(old.size()), old);
                        EXPECT_EQ(copy.mid(old.size()).count('\n'), 2);
                    }
                    EXPECT_TRUE(w.load(path));
                    const QByteArray now = ReadBytes(path);
                    EXPECT_TRUE(now == old || now == newContent)
                        << "holds " << now.size() << " bytes of "
                        << (now.startsWith(newContent.left(20)) ? "new" : "old") << " content";
                    if (finished) {
                        EXPECT_EQ(now, newContent);
                    }
                    // A temporary that the kill left may remain beside, as after any save.
                    const QRegularExpression temporary(QRegularExpression::anchoredPattern(
                        QRegularExpression::escape(w.file) + R"((\.before-save)?\.\w{6})"));
                    QStringList left;
                    for (const QString& name : Entries()) {
                        if (temporary.match(name).hasMatch()) {
                            QFile::remove(Path(name));
                        } else if (name != "second-name") {
                            left << name;
                        }
                    }
                    EXPECT_EQ(left, QStringList(w.file));
                    EXPECT_EQ(state_.Files(), QStringList());
                    QFile::remove(second);
                }
                EXPECT_TRUE(finished);
                EXPECT_TRUE(cutInTheMiddle);
                QFile::remove(path);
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

namespace {

// Users of the test's own (no account needs to exist for the kernel).
constexpr uid_t kUser = 61001;
constexpr uid_t kOtherUser = 61002;
constexpr uid_t kFolderOwner = 61003;
// A group of the test's own; who is in it the test says (SetGroupUsersForTesting).
constexpr gid_t kGroup = 61010;

// Runs the save as kUser: 0 when it was stored, 1 when it was refused with the writer's own
// message, 2 otherwise.
int SaveAsUser(const Writer& w, const QString& path) {
    const int status = AsUser(kUser, {}, [&] {
        const QString message = w.save(path);
        return message.isEmpty() ? 0 : message == w.message(path) ? 1 : 2;
    });
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// In a sticky folder that others may write (everyone, or a group that holds another user),
// another user's link to the user's own file must not make a save replace that file: a link
// there is followed only when it is the user's or the folder owner's. Elsewhere links are
// followed.
TEST_F(UserFilesTest, ALinkAnotherUserPlantedInASharedFolderIsNotFollowed) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "the save must run as one user and the link belong to another: the test "
                        "takes both parts as root, and runs as "
                     << ::geteuid();
    }
    const QByteArray top = QFile::encodeName(dir_.path());
    ASSERT_EQ(::chmod(top.constData(), 0755), 0);
    const QByteArray home = QFile::encodeName(Path("home"));
    const QByteArray shared = QFile::encodeName(Path("shared"));
    ASSERT_EQ(::mkdir(home.constData(), 0755), 0);
    ASSERT_EQ(::chown(home.constData(), kUser, kUser), 0);
    ASSERT_EQ(::mkdir(shared.constData(), 0755), 0);
    const QByteArray thesis = home + "/thesis.txt";
    const QByteArray kThesis = "Chapter 1\n";
    using Users = std::optional<std::set<uid_t>>;
    struct Case {
        const char* why;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t linkOwner;
        Users group; // the users of the folder's group
        bool followed;
    };
    const Users both = std::set<uid_t>{kUser, kOtherUser};
    const Users alone = std::set<uid_t>{kUser};
    const Case cases[] = {
        {"another user's link in a sticky folder anyone may write", 01777, 0, kOtherUser, alone,
         false},
        {"the user's own link there", 01777, 0, kUser, alone, true},
        {"the folder owner's link there", 01777, kFolderOwner, kFolderOwner, alone, true},
        {"another user's link in a folder without the sticky bit", 0777, 0, kOtherUser, alone,
         true},
        {"another user's link in a sticky folder of a group that holds another user", 01775, 0,
         kOtherUser, both, false},
        {"the same in a set-group-ID folder", 03775, 0, kOtherUser, both, false},
        {"the same where the group's users are unknown", 01775, 0, kOtherUser, std::nullopt, false},
        {"the user's own link in that group folder", 01775, 0, kUser, both, true},
        {"the folder owner's link there", 01775, kFolderOwner, kFolderOwner, both, true},
        {"another user's link in a sticky folder of a group whose lists show the user alone", 01775,
         0, kOtherUser, alone, false},
    };
    for (const Writer& w : kWriters) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(w.name) + ", " + c.why);
            SetGroupUsersForTesting(
                [&](gid_t group) { return group == kGroup ? c.group : Users(); });
            ASSERT_EQ(::chown(shared.constData(), c.folderOwner, kGroup), 0);
            ASSERT_EQ(::chmod(shared.constData(), c.folderMode), 0);
            WriteBytes(QFile::decodeName(thesis), kThesis);
            ASSERT_EQ(::chown(thesis.constData(), kUser, kUser), 0);
            const QByteArray link = shared + '/' + w.file;
            ASSERT_EQ(::symlink(thesis.constData(), link.constData()), 0);
            ASSERT_EQ(::lchown(link.constData(), c.linkOwner, c.linkOwner), 0);

            EXPECT_EQ(SaveAsUser(w, QFile::decodeName(link)), c.followed ? 0 : 1);
            EXPECT_EQ(ReadBytes(QFile::decodeName(thesis)) == kThesis, !c.followed);
            EXPECT_TRUE(QFileInfo(QFile::decodeName(link)).isSymLink());
            EXPECT_EQ(QDir(QFile::decodeName(shared))
                          .entryList(QDir::Files | QDir::Hidden | QDir::System),
                      QStringList(w.file));
            EXPECT_EQ(QDir(QFile::decodeName(home)).entryList(QDir::Files | QDir::Hidden),
                      QStringList("thesis.txt"));
            ::unlink(link.constData());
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

namespace {

// What the writer saves over a file when nothing stops it.
QByteArray SavedContent(const Writer& w, const QString& folder, const QByteArray& old) {
    const QString fresh = folder + "/fresh";
    WriteBytes(fresh, old);
    EXPECT_EQ(w.save(fresh), QString());
    const QByteArray saved = ReadBytes(fresh);
    QFile::remove(fresh);
    return saved;
}

} // namespace

// A save in place cut short after its write leaves the copy of the old content; the file is then
// deleted, written over or replaced. The copy comes back only onto the file as the save left it,
// never over a later content (the copy lives on, a second name of the file keeps it in place).
TEST_F(UserFilesTest, TheOldContentComesBackOnlyOntoTheFileAsTheCutShortSaveLeftIt) {
    struct Case {
        const char* why;
        // Changes the file after the save was cut short; gives what the file then holds.
        std::function<QByteArray(const Writer& w, const QString& path)> since;
        bool putBack;
    };
    const Case cases[] = {
        {"nothing since", [](const Writer&, const QString& path) { return ReadBytes(path); }, true},
        {"deleted, then saved anew",
         [](const Writer& w, const QString& path) {
             QFile::remove(path);
             EXPECT_EQ(w.save(path), QString());
             return ReadBytes(path);
         },
         false},
        {"edited in place by another program",
         [](const Writer&, const QString& path) {
             QByteArray edited = ReadBytes(path);
             char& middle = edited[edited.size() / 2];
             middle = middle == 'x' ? 'y' : 'x';
             WriteBytes(path, edited);
             return edited;
         },
         false},
        {"replaced by another program with what the save left",
         [this](const Writer&, const QString& path) {
             const QByteArray left = ReadBytes(path);
             WriteBytes(Path("other"), left);
             EXPECT_TRUE(::rename(QFile::encodeName(Path("other")).constData(),
                                  QFile::encodeName(path).constData()) == 0);
             return left;
         },
         false},
    };
    for (const Writer& w : kWriters) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(w.name) + ", " + c.why);
            const QString path = Path(w.file);
            const QString second = Path("second-name");
            WriteBytes(path, w.longer);
            ASSERT_EQ(
                ::link(QFile::encodeName(path).constData(), QFile::encodeName(second).constData()),
                0);
            const int status = InChild([&] {
                KillAt([](StoreStep step) { return step == StoreStep::Write; });
                w.save(path);
                return 0;
            });
            ASSERT_TRUE(WIFSIGNALED(status));
            ASSERT_NE(ReadBytes(path), w.longer);
            ASSERT_TRUE(QFileInfo::exists(path + ".before-save"));

            const QByteArray later = c.since(w, path);
            w.load(path);
            EXPECT_EQ(ReadBytes(path), c.putBack ? w.longer : later);
            if (c.putBack) {
                EXPECT_FALSE(QFileInfo::exists(path + ".before-save"));
            }
            for (const QString& name : Entries()) {
                QFile::remove(Path(name));
            }
        }
    }
}

// Two users of a shared program folder, both in its group, that may write the file: B's file or
// root's, which neither owns and so both write in place. A's save in place is cut short after
// its write: B's load gets A's old content back where it can see A's copy (A could have written
// the file as it pleased), and B's save after it, of the very bytes A had been saving, is not
// undone by A's next load, although A's copy outlives it (a sticky folder B may not remove it
// from, or A's own state folder where the folder takes no new file).
TEST_F(UserFilesTest, ACopyOfAnotherUserWhoMayWriteTheFileIsUsedOnceAndNeverOverALaterSave) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "the two users' saves and loads run as two users of a group: the test "
                        "takes both parts as root, and runs as "
                     << ::geteuid();
    }
    constexpr uid_t kA = 47310;
    constexpr uid_t kB = 47311;
    constexpr gid_t kShared = 47320;
    SetGroupUsersForTesting([](gid_t group) {
        return group == kShared ? std::optional<std::set<uid_t>>({kA, kB}) : std::nullopt;
    });
    ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
    // Each user's own state folder, for the copies of files whose folder takes no new file.
    const auto stateOf = [this](uid_t user) { return Path("state-" + QString::number(user)); };
    for (const uid_t user : {kA, kB}) {
        const QByteArray state = QFile::encodeName(stateOf(user));
        ASSERT_EQ(::mkdir(state.constData(), 0700), 0);
        ASSERT_EQ(::chown(state.constData(), user, user), 0);
    }
    // The work's exit code, or the signal that ended it (negative).
    const auto as = [&](uid_t user, const std::function<int()>& work) {
        const int status = AsUser(user, {kShared}, [&] {
            qputenv("XDG_STATE_HOME", QFile::encodeName(stateOf(user)));
            return work();
        });
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    };
    struct Case {
        const char* why;
        mode_t folderMode;
        uid_t fileOwner;
        bool folderTakesNewFiles;
    };
    const Case cases[] = {
        {"B's file in a group folder", 02775, kB, true},
        {"B's file in a sticky group folder", 03775, kB, true},
        {"root's file in a sticky group folder", 03775, 0, true},
        {"root's file in a folder that takes no new file", 0755, 0, false},
    };
    const QString folder = Path("shared");
    const QByteArray shared = QFile::encodeName(folder);
    for (const Case& c : cases) {
        for (const Writer& w : kWriters) {
            SCOPED_TRACE(std::string(w.name) + ", " + c.why);
            ASSERT_EQ(::mkdir(shared.constData(), 0700), 0);
            ASSERT_EQ(::chown(shared.constData(), 0, kShared), 0);
            ASSERT_EQ(::chmod(shared.constData(), c.folderMode), 0);
            const QString path = folder + '/' + w.file;
            const QByteArray name = QFile::encodeName(path);
            WriteBytes(path, w.longer);
            ASSERT_EQ(::chown(name.constData(), c.fileOwner, kShared), 0);
            ASSERT_EQ(::chmod(name.constData(), 0660), 0);
            const QByteArray saves = SavedContent(w, dir_.path(), w.longer);

            // A's save: the file is not A's, so it is written in place; it is cut short once
            // the new bytes are in the file, whole.
            ASSERT_EQ(as(kA,
                         [&] {
                             KillAt([](StoreStep step) { return step == StoreStep::Truncate; });
                             w.save(path);
                             return 0;
                         }),
                      -SIGKILL);
            ASSERT_EQ(ReadBytes(path), saves);
            const QString copy = c.folderTakesNewFiles
                                     ? path + ".before-save"
                                     : QDir(stateOf(kA) + "/Veltora")
                                           .entryInfoList(QDir::Files | QDir::Hidden)
                                           .value(0)
                                           .filePath();
            struct stat kept {};
            ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &kept), 0) << "A's copy";
            EXPECT_EQ(kept.st_uid, kA);
            EXPECT_EQ(kept.st_mode & 07777, 0640u) << "read as the file is, no wider";

            ASSERT_EQ(as(kB,
                         [&] {
                             w.load(path);
                             return 0;
                         }),
                      0);
            if (c.folderTakesNewFiles) {
                EXPECT_EQ(ReadBytes(path), w.longer) << "B's load puts A's old content back";
            }
            ASSERT_EQ(as(kB, [&] { return w.save(path).isEmpty() ? 0 : 1; }), 0);
            ASSERT_EQ(ReadBytes(path), saves) << "B's save wrote what A's had been writing";
            const bool copyOutlivesIt = (c.folderMode & S_ISVTX) != 0 || !c.folderTakesNewFiles;
            EXPECT_EQ(QFileInfo::exists(copy), copyOutlivesIt);
            ASSERT_EQ(as(kA,
                         [&] {
                             w.load(path);
                             return 0;
                         }),
                      0);
            EXPECT_EQ(ReadBytes(path), saves) << "A's next load leaves B's save";
            struct stat now {};
            ASSERT_EQ(::stat(name.constData(), &now), 0);
            EXPECT_EQ(now.st_uid, c.fileOwner);
            QDir(folder).removeRecursively();
            QDir(stateOf(kA) + "/Veltora").removeRecursively();
            QDir(stateOf(kB) + "/Veltora").removeRecursively();
        }
    }
}
