#pragma once

#include "platform/ProgramFolderAccess.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace veltora {

// Stores the bytes as the whole content of the file, so that at every moment, a crash
// included, the file holds either its old content or the new one. The bytes go to a temporary
// file beside it, which is written, synced and renamed over it; then the folder is synced.
// A new file gets the mode 0666 narrowed by the umask (or the folder's default ACL); a file that
// exists keeps its mode, owner and group.
//
// Through a symbolic link (or a chain of them) the file it points to is written, whether it
// exists yet or not, where the kernel would follow the link on an open; in a sticky folder that
// others may write (everyone, or a group that holds another user) only a link of the user's or
// of the folder owner's is followed. Another user's link there makes the store fail, and
// nothing is written.
//
// Where a new file cannot stand in for the old one (it has other hard links, its owner or group
// cannot be given to a new file, or the folder takes no new file) the file itself is written and
// read back, while a copy of its old content is kept (SaveJournal); a write that fails puts the
// old content back, one that is cut short gets it back from the copy at the next RecoverFile.
// With no place for the copy the store fails. A store that completes gives the file a new save
// mark, so that no copy made before fits it, and removes every copy of the file that the user
// may remove.
//
// False when the content could not be stored: the old file is then exactly as it was and no
// temporary is left. A read-only file, a folder, a device or a pipe in the file's place is
// never written.
bool StoreFile(const QString& fileName, const QByteArray& bytes);

// Gives a file whose store in place was cut short (by a kill or a crash) its old content back
// from the copy kept of it, and removes the copy; nothing when no store of it was cut short, or
// when the file has changed since. The readers of the user's files call it before they read, and
// StoreFile before it writes. Only a copy of a user who may write the file is used.
void RecoverFile(const QString& fileName);

// The steps of a store, in their order. Those of the temporary file:
// CreateTemporary, Write, Sync, Close, Rename, SyncFolder; in place: KeepOld (the copy of the old
// content is on the disk), Reserve (room for a longer text), Write, Truncate, Sync, ReadBack,
// DropOld (the copy is removed). Putting the old content back from a copy takes the steps Write,
// Truncate, Sync and ReadBack.
enum class StoreStep {
    CreateTemporary,
    KeepOld,
    Reserve,
    Write,
    Truncate,
    Sync,
    Close,
    Rename,
    SyncFolder,
    ReadBack,
    DropOld
};

// Called after each step that succeeded; true makes the step fail as the system would fail it
// (a failed CreateTemporary is a folder that takes no new file, and fails the copy beside the
// file as well). An empty function restores normal storing.
void SetStoreFaultForTesting(std::function<bool(StoreStep step)> fails);

// Who is in which group, for the rules on other users' links and copies, in place of the
// system's user and group lists; an empty function restores them.
void SetGroupUsersForTesting(GroupUsers users);

} // namespace veltora
