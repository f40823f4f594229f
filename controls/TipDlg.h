#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace veltora {

class tTipOfTheDayForm;

// Shows the "Tip of the Day" form modally and keeps its "Show Tips at Startup" answer.
class TTipOfTheDayDlg : public QObject {
    Q_OBJECT

public:
    using ShutdownEvent = std::function<void(QObject* sender)>;

    explicit TTipOfTheDayDlg(QObject* owner = nullptr);

    const QString& TipFile() const { return tipFile_; }
    void SetTipFile(const QString& fileName) { tipFile_ = fileName; }
    bool ShowOnStart() const { return showOnStart_; }
    void SetShowOnStart(bool show) { showOnStart_ = show; }
    // Called when the form closes because the session is ending.
    ShutdownEvent OnShutdown;

    // Runs the form modally; afterwards ShowOnStart holds its box, whichever way it closed.
    void Execute();

    // The form while Execute runs, else null.
    tTipOfTheDayForm* Form() const { return form_; }

private:
    QString tipFile_;
    bool showOnStart_ = false;
    tTipOfTheDayForm* form_ = nullptr;
};

} // namespace veltora
