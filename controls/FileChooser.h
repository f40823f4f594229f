#pragma once

#include <QFileIconProvider>
#include <QHash>
#include <QMutex>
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

// The pictures and type names of the chooser's files as the toolkit gives them, except that a
// file with a suffix takes the type found for the first file of that suffix: the toolkit finds
// each file's type from its name and then its contents, one file after the other in the
// window's own thread, which held the chooser for seconds over a folder of thousands of files.
class TFileChooserIcons final : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override;

private:
    mutable QMutex mutex_; // the toolkit may ask from its file-reading thread
    mutable QHash<QString, QString> types_;
};

// Shows the chooser modally and returns the chosen path, empty when the user cancelled (or a
// close of the program ended it, or the session is ending).
QString ChooseFile(QWidget* parent, const FileRequest& request);

// Tests answer the choosers themselves; an empty function restores the real ones.
using FileChooserHandler = std::function<QString(const FileRequest&)>;
void SetFileChooserForTesting(FileChooserHandler handler);

} // namespace veltora
