// The presets editor's list: its rows, the derived state kept after every change, and the
// operations on its entries.
#include "dialogs/EditFavorites.h"

#include "dialogs/DialogHost.h"
#include "dialogs/EditFavoritesHelpers.h"
#include "dialogs/StationDialogs.h"
#include "radiocard/FrequencyText.h"
#include "radiocard/RadioCard.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace veltora {

using namespace editfavorites;

// ---- The list

void tdEditFavorites::PresetsDrawItem(QPainter& painter, const QRect& rect, int row) const {
    // Rows count from 0 and entries from 1, so row 0 draws entry 1. The lambda s scales a position
    // laid out for kDesignListWidth to the list's real ListWidth, rounding half to even: if
    // ListWidth were twice kDesignListWidth, s(33) would give 66.
    const int n = row + 1;
    const auto s = [this](int x) {
        return static_cast<int>(
            RoundHalfEven(static_cast<double>(x) * ListWidth / kDesignListWidth));
    };
    const QPoint origin = rect.topLeft();
    // A filled red dot marks the entry named by CurrentPreset. The save and restore keep the red
    // pen, the brush and antialiasing out of the rules and text drawn after it.
    if (n == CurrentPreset) {
        painter.save();
        painter.setPen(Qt::red);
        painter.setBrush(Qt::red);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawEllipse(QRect(origin + QPoint(s(4), s(5)), origin + QPoint(s(11), s(12))));
        painter.restore();
    }
    // The two rules split the row into columns at design x 33 and 108: the number, then the
    // frequency and band, then the name.
    painter.drawLine(origin.x() + s(33), rect.top(), origin.x() + s(33), rect.bottom());
    painter.drawLine(origin.x() + s(108), rect.top(), origin.x() + s(108), rect.bottom());
    // Each cell runs from design x to design right. It is inset by 2 from the top and clipped to
    // the row's height.
    const auto text = [&](int x, int right, const QString& t) {
        painter.drawText(
            QRect(origin.x() + s(x), rect.top() + s(2), s(right) - s(x), rect.height() - s(2)),
            Qt::AlignLeft | Qt::AlignTop, t);
    };
    text(15, 33, PresetNumberText(n));
    const tFavorite& e = Entry(WorkFavorites, n);
    // An unused entry shows only its number; its frequency, band and name cells stay blank.
    if (e.Used) {
        text(40, 85, FrequencyText(e.Frequency));
        text(85, 108, e.Band == bAM ? QStringLiteral("AM") : QStringLiteral("FM"));
        text(115, kDesignListWidth, e.Name);
    }
    // The dotted separator is drawn on the top edge of each row after the first, so nothing is
    // drawn above the list.
    if (row > 0) {
        painter.save();
        QPen pen = painter.pen();
        pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        painter.drawLine(rect.topLeft(), rect.topRight());
        painter.restore();
    }
}

void tdEditFavorites::RefreshList() {
    // This only repaints. Rows are drawn straight from WorkFavorites, so no item data has to be
    // rebuilt after a change.
    Presets->viewport()->update();
}

void tdEditFavorites::RefreshAll() {
    RefreshList();
    ShowEntry(Selected());
    UpdateDerived();
}

void tdEditFavorites::PresetsClick() {
    // Choosing another row ends any running preview, which retunes the card to its saved station.
    ShowEntry(Selected());
    EndPreview();
    UpdateButtons();
}

// ---- Derived state

void tdEditFavorites::UpdateDerived() {
    // The count is rebuilt from scratch on each call. btInsert and btDelete depend on it, so any
    // change to WorkFavorites must end with UpdateDerived.
    StoredCount = 0;
    for (int n = 1; n <= kPresetCount; ++n) {
        StoredCount += Entry(WorkFavorites, n).Used ? 1 : 0;
    }
    StoredEntries->setText(QStringLiteral("Stored entries: ") + QString::number(StoredCount));
    CheckDuplicates();
    UpdateButtons();
}

void tdEditFavorites::CheckDuplicates() {
    duplicates_ = false;
    // Each used entry is compared with every earlier used entry through SameFrequency. The outer
    // loop stops as soon as one pair is found.
    for (int i = 1; i <= kPresetCount && !duplicates_; ++i) {
        const tFavorite& a = Entry(WorkFavorites, i);
        if (!a.Used) {
            continue;
        }
        for (int j = 1; j < i; ++j) {
            const tFavorite& b = Entry(WorkFavorites, j);
            if (b.Used && SameFrequency(a.Frequency, b.Frequency)) {
                duplicates_ = true;
                break;
            }
        }
    }
    // Every way of saving refuses a table the reader would reject.
    btOk->setEnabled(!duplicates_);
    btSave->setEnabled(!duplicates_);
    iSave->setEnabled(!duplicates_);
    iSaveAs->setEnabled(!duplicates_);
    ErrMsg->setVisible(duplicates_);
}

void tdEditFavorites::UpdateButtons() {
    const int n = Selected();
    const tFavorite& e = Entry(WorkFavorites, n);
    const TRadioCard& card = host_.RadioCard();
    // Insert shifts everything below down by one, so it needs the last slot empty, a selection
    // above the last entry and at least one stored entry.
    btInsert->setEnabled(!Entry(WorkFavorites, kPresetCount).Used && n < kPresetCount &&
                         StoredCount > 0);
    btDelete->setEnabled(StoredCount > 0);
    btClear->setEnabled(e.Used);
    btMoveUp->setEnabled(n > 1);
    btMoveDown->setEnabled(n < kPresetCount);
    // Listen is offered only for a used entry whose band the card has.
    btListen->setEnabled(e.Used && (e.Band == bAM ? card.Cap.HasAM : card.Cap.HasFM));
}

// ---- List operations

void tdEditFavorites::SwapEntries(int a, int b) {
    std::swap(Entry(WorkFavorites, a), Entry(WorkFavorites, b));
}

void tdEditFavorites::ClearEntry(int n) {
    Entry(WorkFavorites, n) = tFavorite{};
}

void tdEditFavorites::btUndoClick() {
    const int n = Selected();
    // Only the selected entry is copied back from presets_; the other entries keep their edits.
    Entry(WorkFavorites, n) = Entry(presets_, n);
    ShowEntry(n);
    RefreshList();
    UpdateDerived();
}

void tdEditFavorites::btReloadClick() {
    if (!Confirm(this, QStringLiteral("Warning!"),
                 QStringLiteral("Do you wish restore previous presets?"), MsgIcon::Error, false)) {
        return;
    }
    WorkFavorites = presets_;
    // The mark goes back to OpenPreset together with the table.
    CurrentPreset = OpenPreset;
    RefreshAll();
}

void tdEditFavorites::btMoveUpClick() {
    const int n = Selected();
    if (n <= 1) {
        return;
    }
    SwapEntries(n, n - 1);
    // The mark follows its entry across the swap. Moving entry 5 up while CurrentPreset is 4 makes
    // it 5.
    if (CurrentPreset == n) {
        CurrentPreset = n - 1;
    } else if (CurrentPreset == n - 1) {
        CurrentPreset = n;
    }
    // The moved entry now sits at entry n-1, which is row n-2, so the selection follows it there.
    rowChoice_->SetCurrentRowQuietly(n - 2);
    RefreshList();
    UpdateDerived();
}

void tdEditFavorites::btMoveDownClick() {
    const int n = Selected();
    if (n >= kPresetCount) {
        return;
    }
    SwapEntries(n, n + 1);
    if (CurrentPreset == n) {
        CurrentPreset = n + 1;
    } else if (CurrentPreset == n + 1) {
        CurrentPreset = n;
    }
    // The moved entry is now entry n+1, which is row n.
    rowChoice_->SetCurrentRowQuietly(n);
    RefreshList();
    UpdateDerived();
}

void tdEditFavorites::btClearClick() {
    const int n = Selected();
    if (!Entry(WorkFavorites, n).Used) {
        return;
    }
    if (CurrentPreset == n) {
        // Clearing the marked entry drops the mark; 0 means no entry is marked.
        CurrentPreset = 0;
    }
    ClearEntry(n);
    ShowEntry(n);
    RefreshList();
    UpdateDerived();
}

void tdEditFavorites::btDeleteClick() {
    if (StoredCount <= 0) {
        return;
    }
    const int n = Selected();
    // Later entries move up by one, and the mark moves with them. Deleting entry 3 while
    // CurrentPreset is 7 makes it 6; deleting the marked entry itself drops the mark.
    if (CurrentPreset == n) {
        CurrentPreset = 0;
    } else if (CurrentPreset > n) {
        --CurrentPreset;
    }
    for (int i = n; i < kPresetCount; ++i) {
        Entry(WorkFavorites, i) = Entry(WorkFavorites, i + 1);
    }
    // The last entry was copied into kPresetCount-1, so its slot is emptied rather than left as a
    // second copy.
    ClearEntry(kPresetCount);
    // Entry n now holds what was entry n+1, so the panel shows that.
    ShowEntry(n);
    RefreshList();
    UpdateDerived();
}

void tdEditFavorites::btInsertClick() {
    const int n = Selected();
    if (Entry(WorkFavorites, kPresetCount).Used || n >= kPresetCount || StoredCount <= 0) {
        return;
    }
    if (CurrentPreset >= n) {
        // The marked entry moves down with the others; entry 100 (empty) leaves the table.
        CurrentPreset = CurrentPreset < kPresetCount ? CurrentPreset + 1 : 0;
    }
    // The copy runs from the bottom up, so each entry moves before it is overwritten. The last
    // entry, known to be empty, is the one lost.
    for (int i = kPresetCount; i > n; --i) {
        Entry(WorkFavorites, i) = Entry(WorkFavorites, i - 1);
    }
    ClearEntry(n);
    // The selection follows the entry that was selected, now entry n+1 at row n; the new empty
    // slot is entry n.
    rowChoice_->SetCurrentRowQuietly(n);
    RefreshList();
    UpdateDerived();
}

void tdEditFavorites::btNewClick() {
    if (!Confirm(this, QStringLiteral("Warning!"), QStringLiteral("Do you wish clear all presets?"),
                 MsgIcon::Error, false)) {
        return;
    }
    // Every entry is reset to an empty tFavorite, and the mark goes with them.
    for (int n = 1; n <= kPresetCount; ++n) {
        ClearEntry(n);
    }
    CurrentPreset = 0;
    RefreshAll();
}

} // namespace veltora
