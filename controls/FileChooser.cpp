/*
 * Asks the user for a file name, either through a modal QFileDialog built from a FileRequest or
 * through a handler that tests install. TFileChooserIcons caches one type name per suffix so that
 * the dialog does not work out each file's type separately.
 */
#include "controls/FileChooser.h"

#include "controls/ModalBox.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMutexLocker>

namespace veltora {

namespace {

// A function-local static, created on first use, that ChooseFile and SetFileChooserForTesting
// share.
FileChooserHandler& Handler() {
    static FileChooserHandler handler;
    return handler;
}

} // namespace

QString TFileChooserIcons::type(const QFileInfo& info) const {
    const QString suffix = info.suffix();
    // Folders and files without a suffix always go to the toolkit and are never cached.
    if (suffix.isEmpty() || !info.isFile()) {
        return QFileIconProvider::type(info);
    }
    // The lock covers both the lookup and the insert, so two threads that meet a new suffix store
    // it only once.
    const QMutexLocker lock(&mutex_);
    auto found = types_.constFind(suffix);
    if (found == types_.cend()) {
        // The first file seen with a suffix fixes the type name for every later file with that
        // suffix.
        found = types_.insert(suffix, QFileIconProvider::type(info));
    }
    return *found;
}

QString ChooseFile(QWidget* parent, const FileRequest& request) {
    if (BoxesSuppressed()) {
        return {}; // as cancelled: nothing is opened or saved
    }
    // Only a non-empty handler converts to true, so an empty function set for tests falls through
    // to the real dialog.
    if (Handler()) {
        return Handler()(request);
    }
    TFileChooserIcons icons; // outlives the dialog, which only borrows it
    QFileDialog dialog(parent, request.caption, request.folder, request.filter);
    dialog.setIconProvider(&icons);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!request.defaultSuffix.isEmpty()) {
        dialog.setDefaultSuffix(request.defaultSuffix);
    }
    if (!request.fileName.isEmpty()) {
        dialog.selectFile(request.fileName);
    }
    // An accepted dialog that selected no file also counts as cancelled.
    if (RunModalBox(dialog, QDialog::Rejected) != QDialog::Accepted ||
        dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

void SetFileChooserForTesting(FileChooserHandler handler) {
    Handler() = std::move(handler);
}

} // namespace veltora
