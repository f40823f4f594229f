#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace veltora {

// Stores the bytes as the whole content of the file, so that at every moment, a crash
// included, the file holds either its old content or the new one. The bytes go to a temporary
// file beside it, which is written, synced and renamed over it; then the folder is synced.
// Through a symbolic link (or a chain of them) the file it points to is written, whether it
// exists yet or not. Where a new file cannot stand in for the old one (it has other hard links,
// its owner or group cannot be given to a new file, or the folder takes no new file) the file
// itself is written, read back, and given its old text again when that failed.
//
// False when the content could not be stored: the old file is then exactly as it was and no
// temporary is left. A read-only file, a folder, a device or a pipe in the file's place is
// never written.
bool StoreFile(const QString& fileName, const QByteArray& bytes);

// The steps of a store, in their order. Those of the temporary file:
// CreateTemporary, Write, Sync, Close, Rename, SyncFolder; in place: Reserve (room for a longer
// text), Write, Truncate, Sync, ReadBack.
enum class StoreStep {
    CreateTemporary,
    Reserve,
    Write,
    Truncate,
    Sync,
    Close,
    Rename,
    SyncFolder,
    ReadBack
};

// Called after each step that succeeded; true makes the step fail as the system would fail it
// (a failed CreateTemporary is a folder that takes no new file). An empty function restores
// normal storing.
void SetStoreFaultForTesting(std::function<bool(StoreStep step)> fails);

} // namespace veltora
