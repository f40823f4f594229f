/*
 * Builds a fresh tip form on each Execute, hands it the tip file, the shutdown handler and the
 * startup choice, runs it modally, then copies the checkbox back into showOnStart_.
 */
#include "controls/TipDlg.h"

#include "controls/DialogLook.h"
#include "controls/TipBox.h"

#include <QCheckBox>
#include <QWidget>

#include <memory>

namespace veltora {

TTipOfTheDayDlg::TTipOfTheDayDlg(QObject* owner)
    : QObject(owner) {}

void TTipOfTheDayDlg::Execute() {
    auto form = std::make_unique<tTipOfTheDayForm>(qobject_cast<QWidget*>(parent()));
    form->SetTipFile(tipFile_);
    form->OnShutdown = OnShutdown;
    form->ShowOnStartup->setChecked(showOnStart_);
    form_ = form.get();
    // Resets form_ to null when Execute leaves, by return or exception, before the form itself is
    // destroyed.
    struct Clear {
        tTipOfTheDayForm*& form;
        ~Clear() { form = nullptr; }
    } clear{form_};
    CentreOnScreen(*form);
    form->exec();
    showOnStart_ = form->ShowOnStartup->isChecked();
}

} // namespace veltora
