#include "mainwindow/AskName.h"

#include "mainwindow/MainWindow.h"
#include "tunerdata/TunerTypes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>
#include <algorithm>

namespace veltora {

namespace {

// The nearest position at or before pos that lies between two characters of text.
qsizetype CharacterStartAtOrBefore(const QString& text, qsizetype pos) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(pos);
    if (finder.isAtBoundary()) {
        return pos;
    }
    return std::max<qsizetype>(finder.toPreviousBoundary(), 0);
}

// The same at or after pos.
qsizetype CharacterStartAtOrAfter(const QString& text, qsizetype pos) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(pos);
    if (finder.isAtBoundary()) {
        return pos;
    }
    const qsizetype next = finder.toNextBoundary();
    return next < 0 ? text.size() : next;
}

} // namespace

QString LeftWholeCharacters(const QString& text, int max) {
    if (text.size() <= max) {
        return text;
    }
    return text.left(CharacterStartAtOrBefore(text, std::max(max, 0)));
}

tdAskName::tdAskName(tdMain& owner)
    : QDialog(&owner) {
    setObjectName(QStringLiteral("dAskName"));
    setWindowTitle(QStringLiteral("Asking for station name"));
    Label = new QLabel(QStringLiteral("Station name"), this);
    Label->setObjectName(QStringLiteral("Label"));
    sName = new QLineEdit(this);
    sName->setObjectName(QStringLiteral("sName"));
    Label->setBuddy(sName);
    // Wide enough for 40 characters of an average name.
    sName->setMinimumWidth(sName->fontMetrics().averageCharWidth() * (kPresetNameMax + 4));
    btCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(sName, &QLineEdit::textChanged, this, &tdAskName::sNameChange);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btCancel);
    buttons->addWidget(btOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label);
    layout->addWidget(sName);
    layout->addLayout(buttons);
    setFixedSize(sizeHint());
}

void tdAskName::SetName(const QString& name) {
    sName->setText(LeftWholeCharacters(name, kPresetNameMax));
    sName->selectAll();
}

QString tdAskName::Name() const {
    return sName->text();
}

void tdAskName::sNameChange(const QString& text) {
    if (text.size() <= kPresetNameMax) {
        previous_ = text;
        return;
    }
    // What differs from the text before is what was typed or pasted; of it only as many whole
    // characters are kept as fit, the way a full edit refuses the rest.
    const qsizetype common = std::min(text.size(), previous_.size());
    qsizetype prefix = 0;
    while (prefix < common && text.at(prefix) == previous_.at(prefix)) {
        ++prefix;
    }
    qsizetype suffix = 0;
    while (suffix < common - prefix &&
           text.at(text.size() - 1 - suffix) == previous_.at(previous_.size() - 1 - suffix)) {
        ++suffix;
    }
    prefix = CharacterStartAtOrBefore(text, prefix);
    const qsizetype tail = CharacterStartAtOrAfter(text, text.size() - suffix);
    suffix = text.size() - tail;
    const QString inserted = text.mid(prefix, tail - prefix);
    const int room = static_cast<int>(std::max<qsizetype>(kPresetNameMax - prefix - suffix, 0));
    const QString fitted = LeftWholeCharacters(inserted, room);
    QString result = text.left(prefix) + fitted + text.right(suffix);
    // The text kept around the insertion may itself be too long only if it was so before.
    result = LeftWholeCharacters(result, kPresetNameMax);
    sName->setText(result); // comes back here within the limit
    sName->setCursorPosition(static_cast<int>(std::min(prefix + fitted.size(), result.size())));
}

} // namespace veltora
