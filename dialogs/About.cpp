/*
 * Builds the about box: a picture on the left and, beside it, a column with the product name in
 * enlarged bold, the platform and version lines, and a two-column grid pairing the "email" and
 * "web" captions with clickable links. A centred Continue button below closes the dialog by
 * accepting it. Every label and the button are kept in public fields under fixed object names.
 * FixDialogSize is called only after all layouts are attached to the dialog.
 */
#include "dialogs/About.h"

#include "controls/DialogButtons.h"
#include "controls/DialogLook.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace veltora {

namespace {

// A label that opens its address in the desktop's mail program or browser.
QLabel* LinkLabel(QWidget* parent, const char* name, const QString& url, const QString& text) {
    // Only the visible text is HTML-escaped; the address is placed into the href attribute as
    // given.
    auto* label =
        new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(url, text.toHtmlEscaped()), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::RichText);
    // Browser interaction makes the link clickable and reachable by keyboard. Opening external
    // links makes the label open the address itself, instead of only emitting linkActivated.
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    label->setOpenExternalLinks(true);
    return label;
}

} // namespace

const QString tdAbout::kMailAddress = QStringLiteral("veltora@example.org");
const QString tdAbout::kWebAddress = QStringLiteral("https://example.org/veltora/");

tdAbout::tdAbout(QWidget* parent)
    : QDialog(parent) {
    SetUpDialog(*this, "dAbout", QStringLiteral(" About"));

    Image1 = AddPicture(*this, 64);
    Image1->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    ProductName = new QLabel(QStringLiteral("Veltora"), this);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    QFont bold = ProductName->font();
    bold.setBold(true);
    // The size grows by 1.8 from the inherited font, so a 9 pt default becomes 16.2 pt.
    bold.setPointSizeF(bold.pointSizeF() * 1.8);
    ProductName->setFont(bold);
    Platform = new QLabel(QStringLiteral("for Linux"), this);
    Platform->setObjectName(QStringLiteral("Platform"));
    Version = new QLabel(QStringLiteral("Ver. 1.10-19.09.1998"), this);
    Version->setObjectName(QStringLiteral("Version"));

    LEmail = new QLabel(QStringLiteral("email"), this);
    LEmail->setObjectName(QStringLiteral("LEmail"));
    // The mailto: scheme sends the click to the desktop's mail program, while the label shows only
    // the bare address.
    Email = LinkLabel(this, "Email", QStringLiteral("mailto:") + kMailAddress, kMailAddress);
    LWeb = new QLabel(QStringLiteral("web"), this);
    LWeb->setObjectName(QStringLiteral("LWeb"));
    Web = LinkLabel(this, "Web", kWebAddress, kWebAddress);

    btContinue = new QPushButton(QStringLiteral("Continue"), this);
    btContinue->setObjectName(QStringLiteral("btContinue"));
    UseDefaultButton(*this, btContinue);
    connect(btContinue, &QPushButton::clicked, this, &QDialog::accept);

    auto* links = new QGridLayout;
    links->addWidget(LEmail, 0, 0);
    links->addWidget(Email, 0, 1);
    links->addWidget(LWeb, 1, 0);
    links->addWidget(Web, 1, 1);
    // Spare width goes to the link column, so the captions stay as narrow as their text.
    links->setColumnStretch(1, 1);

    auto* text = new QVBoxLayout;
    text->addWidget(ProductName);
    text->addWidget(Platform);
    text->addWidget(Version);
    text->addSpacing(10);
    text->addLayout(links);

    auto* top = new QHBoxLayout;
    top->addWidget(Image1);
    top->addSpacing(12);
    top->addLayout(text, 1);

    auto* buttons = new QHBoxLayout;
    // Stretches on both sides keep Continue centred at any dialog width.
    buttons->addStretch();
    buttons->addWidget(btContinue);
    buttons->addStretch();

    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addSpacing(8);
    all->addLayout(buttons);
    FixDialogSize(*this);
}

} // namespace veltora
