#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace veltora {

// One request for a file name: the open or save chooser with its caption, filter
// ("Presets (*.vtp)"), start folder and proposed name.
struct FileRequest {
    bool save = false;
    QString caption;
    QString filter;
    QString folder;
    QString fileName;
    QString defaultSuffix; // added to a saved name typed without one ("vtp")
};

// Shows the chooser modally and returns the chosen path, empty when the user cancelled (or a
// close of the program ended it, or the session is ending).
QString ChooseFile(QWidget* parent, const FileRequest& request);

// Tests answer the choosers themselves; an empty function restores the real ones.
using FileChooserHandler = std::function<QString(const FileRequest&)>;
void SetFileChooserForTesting(FileChooserHandler handler);

} // namespace veltora
