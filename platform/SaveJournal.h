#pragma once

#include <QByteArray>

namespace veltora {

// The copy of a file's old content that is kept while the file is written in place, so that a
// write cut short (a kill, a crash) can be undone at the next load or save of the file.
//
// The copy lies beside the file as "<name>.before-save" or, where that folder takes no new file,
// in the user's state folder ($XDG_STATE_HOME/Veltora, else ~/.local/state/Veltora) as
// "<name>.<digest of its path>.before-save". It holds the old content, then one line that
// identifies the file as that write could leave it: its device and inode, its save mark, the old
// content's size and digest, and the size and a digest of each 512-byte block of what was being
// written. The old content goes back only onto that file while each block of it is still the
// old one or the one being written (a write cut short leaves nothing else), never over a later
// content.
//
// The save mark is a random value in an extended attribute of the file (user.veltora.save) that
// every completed save of the tuner changes, by whichever user, in place or by a rename (a new
// file, a new mark), before the copy goes; putting the old content back changes it too. A copy
// fits the file only while the mark is the one it names, so a later save that wrote the very
// bytes of the cut-short one (another user's, who could not remove the copy) is never undone.
// Where the file system keeps no such attribute, and for a save by another program, the blocks
// alone decide.
//
// A copy is used when it is a plain file of one name made by a user who may write the file
// (who could change the file itself): the user, root, the file's owner, a member of a group
// that may write it, anybody where everybody may. A copy without that line (from an older
// tuner) is never put back: nobody can say whether the file was saved since.
class SaveJournal {
public:
    // Writes the copy of `old`, the content of the open file `fd` named `name`, before `bytes`
    // are written over it, and syncs it: readable where the file is (its owner, its group, all),
    // no wider. False when it could be put nowhere.
    bool Keep(const QByteArray& name, int fd, const QByteArray& old, const QByteArray& bytes);

    // The new content is on the disk in the open file `fd`: the file gets a new save mark and
    // the copy goes.
    bool Drop(int fd);

    // The write failed: the file gets its old content back and the copy goes, whatever a test
    // makes fail.
    bool PutBack(int fd);

    // Puts the old content back into the file named `name` (links resolved) from a copy that the
    // rules above allow, and removes the copy. False when such a copy could not be put back
    // because the file cannot be written.
    static bool Recover(const QByteArray& name);

    // After a completed save of the file (in place or by a rename): no copy of it is left that
    // the user may remove.
    static void Forget(const QByteArray& name);

    // The open file is a completed save, or will be one once it is in the file's place: a new
    // save mark, which no copy names. Nothing where the file system keeps no user attribute.
    static void MarkSaved(int fd);

private:
    QByteArray place_;
    QByteArray old_;
};

} // namespace veltora
