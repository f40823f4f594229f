/*
 * Builds kPresetCount preset buttons, ten to a row, over a preset table and current-preset number
 * that the caller owns by reference, so every change here lands in the caller's data at once.
 * ShowButton turns one table entry into a lamp glyph and a hint. Store, Clear and ClearAll edit
 * the table, then repaint the buttons they touch. Drags reach the control through an event filter
 * on each button, which finds the preset from the button's object name and asks CanDrop.
 */
#include "controls/PresetButtons.h"

#include "controls/MessageBox.h"
#include "controls/PixelFont.h"
#include "radiocard/FrequencyText.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFont>
#include <QMenu>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>

namespace veltora {

namespace {

constexpr int kColumns = 10;

bool ValidPreset(int n) {
    return n >= 1 && n <= kPresetCount;
}

// A preset button: the lamp and the two digits side by side, laid out by hand, since the
// style's own spacing would leave no room for the digits in 25 pixels.
class tPresetButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        // The style draws only the button's frame and background; text and icon are cleared so
        // they are not drawn again over the hand-placed ones.
        option.text.clear();
        option.icon = QIcon();
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
        const int shift = isDown() ? 1 : 0;
        const QPixmap lamp = icon().pixmap(iconSize());
        const int left = 2 + shift;
        painter.drawPixmap(left, (height() - lamp.height()) / 2 + shift, lamp);
        // The digits take what is left right of the lamp after a one-pixel gap: with left 2 and a
        // 10-pixel lamp they start at x 13 and are 12 wide on a 25-pixel button.
        const QRect digits(left + lamp.width() + 1, shift, width() - left - lamp.width() - 1,
                           height());
        painter.drawText(digits, Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

} // namespace

TPresetButtons::TPresetButtons(tFavorites& table, std::uint8_t& currentPreset, GlyphSource glyphs,
                               QWidget* parent)
    : QWidget(parent)
    , table_(table)
    , current_(currentPreset)
    , glyphs_(std::move(glyphs)) {
    setFixedSize(kColumns * kButtonWidth, kColumns * kButtonHeight);

    BtMenu = new QMenu(this);
    BtMenu->setObjectName(QStringLiteral("BtMenu"));
    iClear = BtMenu->addAction(QStringLiteral("Clear"));
    iClear->setObjectName(QStringLiteral("iClear"));
    iClearAll = BtMenu->addAction(QStringLiteral("Clear all"));
    iClearAll->setObjectName(QStringLiteral("iClearAll"));
    // One menu serves every button: menuPreset_, set when it pops up, tells Clear which preset was
    // clicked.
    connect(iClear, &QAction::triggered, this, [this] { Clear(menuPreset_); });
    connect(iClearAll, &QAction::triggered, this, [this] { ClearAll(); });

    const QFont font = PixelFont(9);
    for (int n = 1; n <= kPresetCount; ++n) {
        auto* button = new tPresetButton(this);
        button->setObjectName(QStringLiteral("btRadio") + PresetNumberText(n));
        button->setText(PresetNumberText(n));
        // Row-major placement: preset 23 sits in column 2 and row 2, at 50, 44.
        button->setGeometry(((n - 1) % kColumns) * kButtonWidth,
                            ((n - 1) / kColumns) * kButtonHeight, kButtonWidth, kButtonHeight);
        button->setFont(font);
        button->setIconSize(QSize(10, 16));
        button->setFocusPolicy(Qt::NoFocus);
        button->setAcceptDrops(true);
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        button->installEventFilter(this);
        connect(button, &QToolButton::clicked, this, [this, n] {
            if (OnClick) {
                OnClick(n);
            }
        });
        connect(button, &QWidget::customContextMenuRequested, this,
                [this, n, button](const QPoint& pos) { BtMenuPopup(n, button->mapToGlobal(pos)); });
        buttons_[static_cast<std::size_t>(n)] = button;
    }
}

void TPresetButtons::SetCard(const tDevCap& cap) {
    // The first matching capability wins, so a card with both FM bands clears to the standard FM
    // lower limit.
    if (cap.HasFM) {
        clearedBand_ = bFM;
        clearedFrequency_ = kFMLowerLimit;
    } else if (cap.HasJapaneseFM) {
        clearedBand_ = bFM;
        clearedFrequency_ = kJapaneseFMLowerLimit;
    } else {
        clearedBand_ = bAM;
        clearedFrequency_ = kAMLowerLimit;
    }
}

QToolButton* TPresetButtons::Button(int n) const {
    return ValidPreset(n) ? buttons_[static_cast<std::size_t>(n)] : nullptr;
}

int TPresetButtons::PresetOfButtonName(const QString& name) {
    // These are the two characters after the seven-letter prefix: "btRadio05" gives 5 and
    // "btRadio00" gives 100.
    const QString digits = name.mid(7, 2);
    bool ok = false;
    const int nn = digits.toInt(&ok);
    // Both characters must be digits, since toInt alone would accept a sign; a name shorter than
    // nine characters yields fewer than two.
    if (!ok || digits.size() != 2 || !digits.at(0).isDigit() || !digits.at(1).isDigit()) {
        return 0;
    }
    return nn == 0 ? kPresetCount : nn;
}

QString TPresetButtons::PresetHint(const tFavorite& preset) {
    const QString text = FrequencyText(preset.Frequency);
    // The name counts only when it is not blank after trimming, but it is appended untrimmed.
    return TrimText(preset.Name).isEmpty() ? text : text + QStringLiteral(" - ") + preset.Name;
}

bool TPresetButtons::StationStored(const tFavorites& table, double frequency, tBand band) {
    for (int n = 1; n <= kPresetCount; ++n) {
        const tFavorite& preset = table[static_cast<std::size_t>(n)];
        // Empty entries never match, even with the same band and frequency.
        if (preset.Used && preset.Band == band && SameFrequency(preset.Frequency, frequency)) {
            return true;
        }
    }
    return false;
}

QString TPresetButtons::PresetNameOf(const QString& text) {
    QString name = text.left(kPresetNameMax);
    // A cut that ends on the first half of a surrogate pair drops that half, leaving one character
    // fewer than kPresetNameMax.
    if (name.size() == kPresetNameMax && name.back().isHighSurrogate()) {
        name.chop(1);
    }
    return name;
}

QString TPresetButtons::GlyphName(int n, bool lit) const {
    const tFavorite& preset = table_[static_cast<std::size_t>(n)];
    // With the default colours, a used FM preset that is lit gives "BT2ON" and an empty one that
    // is dark gives "BT4OFF".
    int colour = Colours.empty;
    if (preset.Used) {
        colour = preset.Band == bAM ? Colours.am : Colours.fm;
    }
    return QStringLiteral("BT%1%2").arg(colour).arg(lit ? QStringLiteral("ON")
                                                        : QStringLiteral("OFF"));
}

void TPresetButtons::ShowButton(int n, bool lit) {
    QToolButton* button = buttons_[static_cast<std::size_t>(n)];
    const QString glyph = GlyphName(n, lit);
    // Without a glyph source the button gets no lamp; the glyph name is kept as the Glyph property
    // either way.
    button->setIcon(glyphs_ ? glyphs_(glyph) : QIcon());
    button->setProperty("Glyph", glyph);
    const tFavorite& preset = table_[static_cast<std::size_t>(n)];
    button->setToolTip(preset.Used ? PresetHint(preset) : QString());
}

void TPresetButtons::ShowAll() {
    for (int n = 1; n <= kPresetCount; ++n) {
        ShowButton(n, false);
    }
}

void TPresetButtons::Store(int n, const tFavorite& entry) {
    if (!ValidPreset(n)) {
        return;
    }
    // The previous preset is darkened before n is written, so storing into the current preset
    // darkens it and then lights it again.
    const int previous = current_;
    if (ValidPreset(previous)) {
        table_[static_cast<std::size_t>(previous)].Active = false;
        ShowButton(previous, false);
    }
    tFavorite& preset = table_[static_cast<std::size_t>(n)];
    preset = entry;
    preset.Active = true;
    preset.Used = true;
    current_ = static_cast<std::uint8_t>(n);
    ShowButton(n, true);
}

void TPresetButtons::Clear(int n) {
    if (Blocked() || !ValidPreset(n)) {
        return;
    }
    tFavorite& preset = table_[static_cast<std::size_t>(n)];
    preset.Name.clear();
    // The band and the Active flag stay, and the frequency becomes 0, whereas ClearAll leaves the
    // card's lower limit.
    preset.Frequency = 0;
    preset.Used = false;
    ShowButton(n, false);
    if (current_ == n) {
        current_ = 0;
    }
}

void TPresetButtons::ClearAll() {
    if (Blocked()) {
        return;
    }
    MessageRequest question;
    question.caption = QStringLiteral("Clear all favorites");
    question.text = QStringLiteral("Are you sure ?");
    question.icon = MsgIcon::Error;
    question.buttons = mbYes | mbNo;
    if (ShowMessage(window(), question) != mbYes) {
        return;
    }
    for (int n = 1; n <= kPresetCount; ++n) {
        tFavorite& preset = table_[static_cast<std::size_t>(n)];
        preset.Name.clear();
        preset.Used = false;
        // Each entry takes the band and frequency chosen by SetCard; current_ is left as it was.
        preset.Band = clearedBand_;
        preset.Frequency = clearedFrequency_;
        ShowButton(n, false);
    }
}

void TPresetButtons::BtMenuPopup(int n, const QPoint& where) {
    menuPreset_ = n;
    // This is set again on each popup because the one action serves every button.
    iClear->setEnabled(ClearAlwaysEnabled || table_[static_cast<std::size_t>(n)].Used);
    BtMenu->popup(where);
}

bool TPresetButtons::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
        return QWidget::eventFilter(watched, event);
    }
    // In Qt, drag enter and drag move events are drop events too, so the cast holds for all three.
    auto* drop = static_cast<QDropEvent*>(event);
    const int n = PresetOfButtonName(watched->objectName());
    // CanDrop is asked on every enter, move and drop; an unset rule, an unknown button name or
    // missing data refuses, and returning true keeps the button out of it.
    const std::optional<tFavorite> entry = CanDrop && ValidPreset(n) && drop->mimeData()
                                               ? CanDrop(n, *drop->mimeData())
                                               : std::nullopt;
    if (!entry) {
        drop->ignore();
        return true;
    }
    drop->acceptProposedAction();
    if (type == QEvent::Drop) {
        Store(n, *entry);
    }
    return true;
}

} // namespace veltora
