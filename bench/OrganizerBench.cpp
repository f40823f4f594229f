// The station organiser over a large archive, each step a user waits on: the open (read, build,
// sort, shown and painted), expand all and paint, a click on a station far from the last one,
// the sort of a reordered level, a drag of a station into another folder, OK's save, and the
// open again of the nested archive as the save wrote it. Sizes 1k, 10k and 100k stations, nested
// (folders of twenty, three levels deep) and flat (all under the root); the growth class is
// fitted over the sizes. The open of an empty archive is the reference.
//
// The steps after the open run on an organiser opened once for each archive (kept while the
// benchmarks of its shape run), so a short run costs little more than one open of each size.
#include "OrganizerRows.h"
#include "dialogs/Organizer.h"
#include "support/DragEvents.h"
#include "support/EmulatedRig.h"
#include "support/Fake/FakeDialogHost.h"
#include "support/Services.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItemIterator>
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <map>
#include <memory>

namespace {

using namespace veltora;
using veltora::bench::OrganizerRows;
using veltora::bench::tTreeShape;
using veltora::test::EmulatedRig;
using veltora::test::FakeDialogHost;
using veltora::test::ScriptedMessages;

constexpr std::int64_t kSizes[] = {1000, 10000, 100000};

std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The card, the preset table and the settings the organiser opens with, the archives (written at
// their first use) and the organisers kept open; all of it goes before the application does.
class Organizers {
public:
    static Organizers& Get() {
        static Organizers* organizers = [] {
            auto* made = new Organizers;
            qAddPostRoutine([] { delete &Get(); });
            return made;
        }();
        return *organizers;
    }

    // The messages the organisers showed, answered at once: a box would wait for a click.
    QStringList Messages() const { return messages_.Texts(); }

    std::unique_ptr<tdOrganizer> Open(tTreeShape shape, std::int64_t stations) {
        tOrganizerSettings settings = settings_;
        settings.ArchiveFolder = ArchiveFolder(shape, stations);
        auto d = std::make_unique<tdOrganizer>(*host_, table_, settings, nullptr);
        d->show();
        d->repaint();
        return d;
    }

    // Opened once, and kept while the benchmarks of the same shape run.
    tdOrganizer& Opened(tTreeShape shape, std::int64_t stations) {
        std::unique_ptr<tdOrganizer>& d = Kept(shape, stations);
        if (!d) {
            d = Open(shape, stations);
        }
        if (!d->isVisible()) {
            d->show(); // after a save, which closes it
        }
        return *d;
    }

    // An organiser the open benchmark made, for the steps after it.
    void Keep(tTreeShape shape, std::int64_t stations, std::unique_ptr<tdOrganizer> d) {
        Kept(shape, stations) = std::move(d);
    }

private:
    // The place of an organiser kept; those of the other shape go first.
    std::unique_ptr<tdOrganizer>& Kept(tTreeShape shape, std::int64_t stations) {
        if (!opened_.empty() && opened_.begin()->first.first != shape) {
            opened_.clear();
        }
        return opened_[{shape, stations}];
    }

    Organizers() {
        card_ = rig_.OpenCard();
        card_->Tune(true, bFM, 87.5);
        host_ = std::make_unique<FakeDialogHost>(*card_);
    }

    QString ArchiveFolder(tTreeShape shape, std::int64_t stations) {
        QString& folder = folders_[{shape, stations}];
        if (folder.isEmpty()) {
            folder = dir_.filePath(QStringLiteral("%1-%2")
                                       .arg(shape == tTreeShape::Flat ? "flat" : "nested")
                                       .arg(stations));
            QDir().mkpath(folder);
            if (stations > 0 &&
                !WriteOrganizerArchive(QDir(folder).filePath(kArchiveFileName),
                                       OrganizerRows(static_cast<int>(stations), shape))) {
                qFatal("the benchmark's archive was not written");
            }
        }
        return folder;
    }

    ScriptedMessages messages_;
    EmulatedRig rig_{mRadioTrack};
    std::unique_ptr<TRadioCard> card_;
    std::unique_ptr<FakeDialogHost> host_;
    tFavorites table_ = EmptyFavorites();
    const tOrganizerSettings settings_{.TuneStep = 0.1,
                                       .CheckIfTunedST = 3,
                                       .JapaneseFM = false,
                                       .Colours = {1, 3, 5},
                                       .ArchiveFolder = {},
                                       .StepMinimum = 1,
                                       .StepMaximum = 40,
                                       .FrequencyMaximum = 108000,
                                       .FrequencySingleStep = 1000};
    QTemporaryDir dir_;
    std::map<std::pair<tTreeShape, std::int64_t>, QString> folders_;
    std::map<std::pair<tTreeShape, std::int64_t>, std::unique_ptr<tdOrganizer>> opened_;
};

// Expands everything below the root as the user does, with "*" on the root.
void ExpandAll(tdOrganizer& d) {
    d.RadioTree->setCurrentItem(d.Root);
    QTest::keyClick(d.RadioTree, Qt::Key_Asterisk);
}

// The folders that hold nodes, parents first, walked by the view's indexes: asked item by item,
// the view looks for each item's row among its siblings.
std::vector<QModelIndex> Folders(tdOrganizer& d) {
    const QAbstractItemModel* model = d.RadioTree->model();
    std::vector<QModelIndex> folders;
    std::vector<QModelIndex> pending{model->index(0, 0)};
    while (!pending.empty()) {
        const QModelIndex index = pending.back();
        pending.pop_back();
        const int rows = model->rowCount(index);
        if (rows > 0) {
            folders.push_back(index);
        }
        for (int row = rows - 1; row >= 0; --row) {
            pending.push_back(model->index(row, 0, index));
        }
    }
    return folders;
}

// Every folder expanded, as expand all leaves the tree; a tree left so is taken as it is.
void ShowAll(tdOrganizer& d) {
    for (const QModelIndex& folder : Folders(d)) {
        if (!d.RadioTree->isExpanded(folder)) {
            ExpandAll(d);
            return;
        }
    }
}

// Collapses every folder, the images closing with them; parents first, so that a folder no
// longer shown closes without moving the rows below it.
void CollapseAll(tdOrganizer& d) {
    for (const QModelIndex& folder : Folders(d)) {
        d.RadioTree->collapse(folder);
    }
}

QTreeWidgetItem* LastVisible(tdOrganizer& d) {
    QTreeWidgetItem* item = d.Root;
    while (item->childCount() > 0 && item->isExpanded()) {
        item = item->child(item->childCount() - 1);
    }
    return item;
}

QTreeWidgetItem* FirstStation(QTreeWidgetItem* item) {
    while (item->childCount() > 0 && !IsStationNode(item)) {
        item = item->child(0);
    }
    return item;
}

// A click on the node, scrolled to first, as the user finds it.
void Click(tdOrganizer& d, QTreeWidgetItem* node) {
    if (d.RadioTree->currentItem() == node) {
        return; // a click on the node already selected would start its in-place edit
    }
    d.RadioTree->scrollToItem(node);
    QTest::mouseClick(d.RadioTree->viewport(), Qt::LeftButton, {},
                      d.RadioTree->visualItemRect(node).center());
}

// Opens of the shape's archive, with what each one adds to the heap; the last organiser is kept
// for the steps after the open when keep is set.
void TimeOpens(benchmark::State& state, tTreeShape shape, bool keep) {
    const std::int64_t stations = state.range(0);
    Organizers& organizers = Organizers::Get();
    std::size_t heap = 0;
    std::unique_ptr<tdOrganizer> last;
    for (auto _ : state) {
        state.PauseTiming();
        last.reset();
        const std::size_t before = HeapInUse();
        state.ResumeTiming();
        last = organizers.Open(shape, stations);
        state.PauseTiming();
        heap = std::max(heap, HeapInUse() - std::min(before, HeapInUse()));
        state.ResumeTiming();
    }
    if (keep && stations > 0) {
        organizers.Keep(shape, stations, std::move(last));
    }
    state.counters["heap_kB"] = static_cast<double>(heap) / 1024;
    if (stations > 0) {
        state.counters["heap_bytes_per_station"] = static_cast<double>(heap) / stations;
        state.SetComplexityN(stations);
    }
}

void BM_OrganizerOpen(benchmark::State& state, tTreeShape shape) {
    TimeOpens(state, shape, true);
}

// The open of the archive as OK wrote it, after the save's benchmark: every level in order.
void BM_OrganizerReopen(benchmark::State& state, tTreeShape shape) {
    TimeOpens(state, shape, false);
}

void BM_OrganizerExpandAll(benchmark::State& state, tTreeShape shape) {
    tdOrganizer& d = Organizers::Get().Opened(shape, state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        CollapseAll(d);
        state.ResumeTiming();
        ExpandAll(d);
        d.RadioTree->viewport()->repaint();
    }
    state.SetComplexityN(state.range(0));
}

void BM_OrganizerFarSelection(benchmark::State& state, tTreeShape shape) {
    tdOrganizer& d = Organizers::Get().Opened(shape, state.range(0));
    ShowAll(d);
    QTreeWidgetItem* const ends[] = {FirstStation(d.Root), LastVisible(d)};
    Click(d, ends[0]);
    int next = 1;
    for (auto _ : state) {
        Click(d, ends[next]);
        d.RadioTree->viewport()->repaint();
        if (d.RadioTree->currentItem() != ends[next]) {
            state.SkipWithError("the click did not select the station");
            break;
        }
        next = 1 - next;
    }
    state.SetComplexityN(state.range(0));
}

// The root's children in the reverse of their order, as a sort finds them after moves.
void ReverseTopLevel(tdOrganizer& d) {
    QList<QTreeWidgetItem*> children = d.Root->takeChildren();
    std::reverse(children.begin(), children.end());
    d.Root->addChildren(children);
}

// The organiser's order, as its opening sorts the tree.
void BM_OrganizerSortAgain(benchmark::State& state, tTreeShape shape) {
    tdOrganizer& d = Organizers::Get().Opened(shape, state.range(0));
    ShowAll(d);
    const auto compare = [](QTreeWidgetItem* a, QTreeWidgetItem* b, std::intptr_t) {
        return CompareNodes(a, b);
    };
    for (auto _ : state) {
        state.PauseTiming();
        ReverseTopLevel(d);
        d.RadioTree->expandItem(d.Root);
        state.ResumeTiming();
        d.RadioTree->CustomSort(compare, 0);
        d.RadioTree->viewport()->repaint();
    }
    state.SetComplexityN(state.range(0));
}

// A station dragged from the first folder with stations into the last folder and back, expanded.
void BM_OrganizerDrag(benchmark::State& state, tTreeShape shape) {
    tdOrganizer& d = Organizers::Get().Opened(shape, state.range(0));
    ShowAll(d);
    QTreeWidgetItem* station = FirstStation(d.Root);
    // The last folder of the tree other than the station's own: a drop puts a node last in its
    // folder, so the tree's own end moves as the benchmark runs again.
    QTreeWidgetItem* folders[] = {station->parent(), station->parent()};
    for (QTreeWidgetItemIterator it(d.RadioTree); *it; ++it) {
        if (!IsStationNode(*it) && *it != station->parent()) {
            folders[1] = *it;
        }
    }
    if (folders[0] == folders[1]) {
        state.SkipWithError("no second folder to drag into");
        return;
    }
    const std::unique_ptr<QMimeData> data(d.RadioTree->NodeMimeData());
    int next = 1;
    for (auto _ : state) {
        d.RadioTree->setCurrentItem(station); // the node a drag takes
        d.RadioTree->scrollToItem(folders[next]);
        const QPoint target = d.RadioTree->visualItemRect(folders[next]).center();
        const bool dropped =
            veltora::test::DragOver(d.RadioTree->viewport(), target, data.get()).dropped;
        d.RadioTree->viewport()->repaint();
        if (!dropped || station->parent() != folders[next]) {
            const QStringList shown = Organizers::Get().Messages();
            state.SkipWithError(
                ("the station did not move: " + shown.join(", ").toStdString()).c_str());
            break;
        }
        next = 1 - next;
    }
    state.SetComplexityN(state.range(0));
}

void BM_OrganizerSave(benchmark::State& state, tTreeShape shape) {
    tdOrganizer& d = Organizers::Get().Opened(shape, state.range(0));
    for (auto _ : state) {
        d.btSaveExitClick();
        state.PauseTiming();
        if (d.result() != QDialog::Accepted) {
            state.SkipWithError("the archive was not saved");
            break;
        }
        d.setResult(0);
        d.show();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

// Nested first, then flat: each shape's organisers are kept while its steps run.
[[maybe_unused]] const bool kRegistered = [] {
    // The first organiser of the program pays for what every later one finds made (fonts,
    // pictures): warmed up, the empty open is what an open costs before any station.
    benchmark::RegisterBenchmark("BM_OrganizerOpen/empty", BM_OrganizerOpen, tTreeShape::Nested)
        ->Arg(0)
        ->MinWarmUpTime(0.05)
        ->Unit(benchmark::kMillisecond)
        ->ComputeStatistics("min", [](const std::vector<double>& v) {
            return *std::min_element(v.begin(), v.end());
        });
    using tStep = void (*)(benchmark::State&, tTreeShape);
    const std::pair<const char*, tStep> steps[] = {
        {"BM_OrganizerOpen", BM_OrganizerOpen},
        {"BM_OrganizerExpandAll", BM_OrganizerExpandAll},
        {"BM_OrganizerFarSelection", BM_OrganizerFarSelection},
        {"BM_OrganizerSortAgain", BM_OrganizerSortAgain},
        {"BM_OrganizerDrag", BM_OrganizerDrag},
        {"BM_OrganizerSave", BM_OrganizerSave},
        {"BM_OrganizerReopen", BM_OrganizerReopen}};
    for (const tTreeShape shape : {tTreeShape::Nested, tTreeShape::Flat}) {
        const std::string suffix = shape == tTreeShape::Nested ? "/nested" : "/flat";
        for (const auto& [name, step] : steps) {
            if (step == BM_OrganizerReopen && shape == tTreeShape::Flat) {
                continue; // one level of every station: its check is the open's own sort
            }
            benchmark::internal::Benchmark* b =
                benchmark::RegisterBenchmark((name + suffix).c_str(), step, shape);
            for (const std::int64_t stations : kSizes) {
                b->Arg(stations);
            }
            // The least of the repetitions, asked for: on a busy machine that is the figure
            // other work disturbed least.
            b->Unit(benchmark::kMillisecond)
                ->Complexity()
                ->ComputeStatistics("min", [](const std::vector<double>& v) {
                    return *std::min_element(v.begin(), v.end());
                });
        }
    }
    return true;
}();

} // namespace
