#include "controls/FileChooser.h"

#include "controls/ModalBox.h"

#include <QDir>
#include <QFileDialog>

namespace veltora {

namespace {

FileChooserHandler& Handler() {
    static FileChooserHandler handler;
    return handler;
}

} // namespace

QString ChooseFile(QWidget* parent, const FileRequest& request) {
    if (BoxesSuppressed()) {
        return {}; // as cancelled: nothing is opened or saved
    }
    if (Handler()) {
        return Handler()(request);
    }
    QFileDialog dialog(parent, request.caption, request.folder, request.filter);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!request.defaultSuffix.isEmpty()) {
        dialog.setDefaultSuffix(request.defaultSuffix);
    }
    if (!request.fileName.isEmpty()) {
        dialog.selectFile(request.fileName);
    }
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
