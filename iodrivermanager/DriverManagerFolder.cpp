#include "iodrivermanager/DriverManagerFolder.h"

#include <QFileInfo>
#include <QStringList>

namespace veltora {

QString FolderRefusal(const QString& program, const QString& tuner, const GroupUsers& groupUsers) {
    const QFileInfo tunerFile(QFileInfo(tuner).canonicalFilePath());
    const bool hasTuner = !tunerFile.filePath().isEmpty();
    std::set<uid_t> trusted;
    if (const auto owner = FileOwner(hasTuner ? tunerFile.filePath() : program)) {
        trusted.insert(*owner);
    }
    QStringList places{QFileInfo(program).canonicalPath()};
    if (hasTuner) {
        places << tunerFile.filePath() << tunerFile.path();
    }
    for (const QString& place : places) {
        const QString reason = WritableByOthers(place, trusted, groupUsers);
        if (reason.isEmpty()) {
            continue;
        }
        QString keepers = QStringLiteral("root");
        if (!trusted.empty() && *trusted.begin() != 0) {
            keepers += QStringLiteral(" and ") + UserName(*trusted.begin());
        }
        return QStringLiteral(
                   "IoDriverManager: not started: %1 %2. It runs as root: from a folder that "
                   "users other than %3 may change it would run their code (a Qt plugin, "
                   "qt.conf), and it would give CAP_SYS_RAWIO to a program they can replace. "
                   "Keep IoDriverManager and veltora in a folder that only %3 can change.")
            .arg(place, reason, keepers);
    }
    return {};
}

} // namespace veltora
