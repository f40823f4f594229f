/*
 * Decides whether the driver manager may go on, as a message to end with or an empty string.
 * FolderRefusal first gathers the trusted users: the opened tuner's owner unless that is root,
 * else the owner of the program's own file. It then checks, with ChangeableByOthers, the program's
 * folder, the tuner's resolved file and that file's folder. Last it checks the open descriptor
 * itself: its name count, its type, who may write it, and whether the name still leads to it. Each
 * refusal is worded by Refusal or OtherNamesRefusal.
 */
#include "iodrivermanager/DriverManagerFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <sys/stat.h>

namespace veltora {

namespace {

// Two stat results are one file when both device and inode match; paths are not compared, so two
// names of one file count as the same.
bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What is wrong with the opened tuner itself; empty when nothing is.
QString TunerFileProblem(const QString& tuner, int tunerFd, const std::set<uid_t>& trusted,
                         const GroupUsers& groupUsers) {
    struct stat opened {};
    struct stat named {};
    // fstat goes through the descriptor, so the type and mode checked are those of the file that
    // was opened, not of whatever the name leads to now.
    if (::fstat(tunerFd, &opened) != 0) {
        return QStringLiteral("cannot be looked at");
    }
    if (!S_ISREG(opened.st_mode)) {
        return QStringLiteral("is not a program file");
    }
    if (const QString reason = DescriptorWritableByOthers(tunerFd, trusted, groupUsers);
        !reason.isEmpty()) {
        return reason;
    }
    // The name is looked up last. If it now resolves to another device or inode than the
    // descriptor, the file was swapped between opening and checking.
    if (::stat(QFile::encodeName(tuner).constData(), &named) != 0 || !SameFile(named, opened)) {
        return QStringLiteral("was replaced while it was looked at");
    }
    return {};
}

QString Refusal(const QString& place, const QString& reason, const std::set<uid_t>& trusted) {
    // The list always starts with root, and each other trusted user is appended. For example,
    // trusted {1000} gives "root and " followed by that user's name. A uid 0 in the set is skipped
    // so root is not named twice.
    QString keepers = QStringLiteral("root");
    for (const uid_t user : trusted) {
        if (user != 0) {
            keepers += QStringLiteral(" and ") + UserName(user);
        }
    }
    return QStringLiteral(
               "IoDriverManager: not started: %1 %2. It runs as root: from a folder that "
               "users other than %3 may change it would run their code (a Qt plugin, "
               "qt.conf), and it would give CAP_SYS_RAWIO to a program they can replace. "
               "Keep IoDriverManager and veltora in a folder that only %3 can change, and "
               "every folder above it.")
        .arg(place, reason, keepers);
}

// A path as the shell takes it back.
QString ShellWord(const QString& path) {
    // Only paths made wholly of these characters go unquoted; anything else, a space included, is
    // wrapped in single quotes.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9/._+-]+$"));
    if (plain.match(path).hasMatch()) {
        return path;
    }
    QString quoted = path;
    // Each single quote inside becomes '\'' (close, escaped quote, reopen), so it's comes out as
    // 'it'\''s'.
    return QLatin1Char('\'') + quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''")) +
           QLatin1Char('\'');
}

// Every name of the file would get the capability, wherever it is and whoever may change the
// folder it is in: the other names go, or the tuner gets a file of its own under its name.
QString OtherNamesRefusal(const QString& tuner, nlink_t names) {
    const QString file = ShellWord(tuner);
    // The copy sits beside the tuner with ".new" appended, so the suggested cp && mv puts a fresh
    // file under the same name in the same folder.
    const QString copy = ShellWord(tuner + QStringLiteral(".new"));
    return QStringLiteral(
               "IoDriverManager: not started: %1 has %2 names (hard links), and every one of them "
               "would get CAP_SYS_RAWIO. Remove its other names, or give it a file of its own "
               "(the other names keep the old one): cp %3 %4 && mv %4 %3")
        .arg(tuner)
        .arg(names)
        .arg(file, copy);
}

} // namespace

QString FolderRefusal(const QString& program, const QString& tuner, int tunerFd,
                      const GroupUsers& groupUsers) {
    // The canonical path follows links to the file the capability would go to; it is empty when
    // the path cannot be resolved.
    const QString tunerFile = tunerFd >= 0 ? QFileInfo(tuner).canonicalFilePath() : QString();
    std::set<uid_t> trusted;
    struct stat opened {};
    // A root-owned tuner or a failing fstat falls back to the owner of the program's file. If that
    // owner is unknown too, the set stays empty and only root is trusted.
    if (tunerFd >= 0 && ::fstat(tunerFd, &opened) == 0 && opened.st_uid != 0) {
        trusted.insert(opened.st_uid);
    } else if (const auto owner = FileOwner(program)) {
        trusted.insert(*owner);
    }
    // Checked in order: program folder, tuner file, tuner's folder. The first place that others
    // may change ends the loop with its refusal.
    QStringList places{QFileInfo(program).canonicalPath()};
    if (!tunerFile.isEmpty()) {
        places << tunerFile << QFileInfo(tunerFile).path();
    } else if (tunerFd >= 0) {
        return Refusal(tuner, QStringLiteral("cannot be found"), trusted);
    }
    for (const QString& place : places) {
        if (const auto others = ChangeableByOthers(place, trusted, groupUsers)) {
            return Refusal(others->path, others->reason, trusted);
        }
    }
    if (tunerFd >= 0) {
        // The name count is checked before the other file checks, so a file with several names
        // gets the hint to remove them. If fstat failed above, opened stays zeroed, S_ISREG is
        // false, and TunerFileProblem then reports the failure.
        if (S_ISREG(opened.st_mode) && opened.st_nlink != 1) {
            return OtherNamesRefusal(tunerFile, opened.st_nlink);
        }
        if (const QString problem = TunerFileProblem(tunerFile, tunerFd, trusted, groupUsers);
            !problem.isEmpty()) {
            return Refusal(tunerFile, problem, trusted);
        }
    }
    // Empty: every place and the opened tuner passed.
    return {};
}

} // namespace veltora
