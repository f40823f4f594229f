#include "tunerdata/TextFile.h"

#include "platform/FileStore.h"
#include "platform/TextCoding.h"

#include <QFile>
#include <QFileInfo>

namespace veltora {

bool ReadTextFileBytes(const QString& fileName, QByteArray& bytes) {
    RecoverFile(fileName); // a save of it that was cut short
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
    QStringList result = DecodeText(data).Lines;
    for (QString& line : result) {
        line.replace(QChar('\r'), QChar(' '));
    }
    lines = result;
    return true;
}

bool WriteTextLines(const QString& fileName, const QStringList& lines) {
    // A file brought in the Windows code page goes back in it while every character fits.
    QByteArray old;
    const TextCoding coding =
        ReadTextFileBytes(fileName, old) ? DecodeText(old).Coding : TextCoding::Utf8;
    QStringList oneLineEach = lines;
    for (QString& line : oneLineEach) {
        // A line break inside a name or title would split its line and spoil the whole file.
        line.replace(QChar('\r'), QChar(' ')).replace(QChar('\n'), QChar(' '));
    }
    return StoreFile(fileName, EncodeText(oneLineEach, "\r\n", coding));
}

} // namespace veltora
