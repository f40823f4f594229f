#include "tunerdata/TextFile.h"

#include <QFile>
#include <QFileInfo>

namespace veltora {

bool ReadTextFileBytes(const QString& fileName, QByteArray& bytes) {
    // A device or pipe never ends (or never starts): only a regular file is read.
    const QFileInfo info(fileName);
    if (!info.isFile() || info.size() > kMaxTextFileBytes) {
        return false;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    // Room for what the file holds, and one byte more that tells a file that grew since it was
    // looked at; only such a file is read on, up to one byte beyond the limit.
    QByteArray data = file.read(info.size() + 1);
    if (data.size() > info.size() && file.error() == QFileDevice::NoError) {
        data += file.read(kMaxTextFileBytes + 1 - data.size());
    }
    if (file.error() != QFileDevice::NoError || data.size() > kMaxTextFileBytes) {
        return false;
    }
    bytes = data;
    return true;
}

bool ReadTextLines(const QString& fileName, QStringList& lines) {
    QByteArray data;
    if (!ReadTextFileBytes(fileName, data)) {
        return false;
    }
    QStringList result;
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        const qsizetype next = end < 0 ? data.size() : end + 1;
        if (end < 0) {
            end = data.size();
        } else if (end > start && data.at(end - 1) == '\r') {
            --end;
        }
        QString line = QString::fromUtf8(data.constData() + start, end - start);
        result.append(line.replace(QChar('\r'), QChar(' ')));
        start = next;
    }
    lines = result;
    return true;
}

bool WriteTextLines(const QString& fileName, const QStringList& lines) {
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    bool ok = true;
    for (QString line : lines) {
        // A line break inside a name or title would split its line and spoil the whole file.
        line.replace(QChar('\r'), QChar(' ')).replace(QChar('\n'), QChar(' '));
        const QByteArray bytes = line.toUtf8() + "\r\n";
        if (file.write(bytes) != bytes.size()) {
            ok = false;
            break;
        }
    }
    ok = file.flush() && ok;
    file.close();
    ok = ok && file.error() == QFileDevice::NoError;
    // Only a regular file is erased: a device or pipe the user named stays where it is.
    if (!ok && QFileInfo(fileName).isFile()) {
        file.remove();
    }
    return ok;
}

} // namespace veltora
