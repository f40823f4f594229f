#pragma once

// Drives the settings dialog's lists as the user does.
#include "dialogs/Setup.h"
#include "radiocard/CardModels.h"

#include <QComboBox>
#include <QListWidget>
#include <gtest/gtest.h>

namespace veltora::test {

// The user picks the model in the model list.
inline void Choose(tdSetup& d, tModel model) {
    d.HwList->setCurrentRow(ModelToConfig(model) - 1);
}

// The user picks the key in a key list.
inline void Pick(QComboBox* list, char key) {
    ASSERT_NE(list, nullptr);
    const int row = list->findText(QString(QChar(key)));
    ASSERT_GE(row, 0);
    list->setCurrentIndex(row);
    emit list->activated(row);
}

} // namespace veltora::test
