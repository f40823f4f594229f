// The script editor over the longest script there is, an action for every minute of the day
// (and a tenth of it, for the growth): the open (built, shown and painted), a click on the row
// farthest from the selected one, the delete of the first row, and the load of a script file of
// as many actions.
#include "dialogs/Progr.h"
#include "dialogs/ProgrList.h"
#include "support/EmulatedRig.h"
#include "support/Fake/FakeDialogHost.h"
#include "support/Services.h"
#include "tunerdata/ScriptFile.h"
#include "tunerdata/ScriptTimeRules.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace veltora;
using veltora::test::EmulatedRig;
using veltora::test::FakeDialogHost;
using veltora::test::ScriptedFileChooser;
using veltora::test::ScriptedMessages;

// The two sizes give the complexity fit two points, one ten times the other.
constexpr std::int64_t kSizes[] = {kMinutesPerDay / 10, kMinutesPerDay};

// Every kind in turn, one a minute from midnight.
tScript LongScript(int actions) {
    // The kinds cycle with the minute: minute 7 gives kKinds[7 % 6], which is kActionMuteOff, at
    // the time of minute 7. Every action uses the same FM station.
    tScript script;
    script.Title = QStringLiteral("Every minute");
    constexpr std::uint8_t kKinds[] = {kActionMuteOn, kActionMuteOff, kActionBeep,
                                       kActionVolume, kActionJumpTo,  kActionOff};
    for (int minute = 0; minute < actions; ++minute) {
        script.Add(CreateAction(kKinds[minute % std::size(kKinds)], TimeOfMinuteNumber(minute),
                                tCardStation{bFM, true}));
    }
    return script;
}

// Holds one card, host, preset table and temporary folder, which every editor of the program
// shares.
class Editors {
public:
    Editors() {
        card_ = rig_.OpenCard();
        card_->Tune(true, bFM, 87.5);
        host_ = std::make_unique<FakeDialogHost>(*card_);
    }

    // The clock is fixed at 7:30 and the tone and beep do nothing, so runs do not depend on the
    // time of day or on sound. Show and repaint put the first paint inside the timed open.
    std::unique_ptr<tdProgr> Open(const tScript& script) {
        auto d = std::make_unique<tdProgr>(*host_, script, presets_,
                                           tdProgr::Opening{.ScriptFileName = {},
                                                            .CheckIfTunedST = 3,
                                                            .ProgramFolder = dir_.path(),
                                                            .Now = [] { return QTime(7, 30); },
                                                            .Tone = [](int, int) {}},
                                           nullptr);
        d->Beep = [] {};
        d->show();
        d->repaint();
        return d;
    }

    QString FileOf(const tScript& script) {
        // The file is named by action count and written only if it is absent, so each size is
        // saved once and then reused.
        const QString path = dir_.filePath(QStringLiteral("s%1.vts").arg(script.Count()));
        if (!QFileInfo::exists(path) && !SaveScriptFile(path, script, presets_, nullptr)) {
            qFatal("the benchmark's script was not written");
        }
        return path;
    }

    // The messages are answered yes at once. The chooser returns whatever file BM_ScriptEditorLoad
    // sets before each load.
    ScriptedMessages messages{mbYes};
    ScriptedFileChooser chooser;

private:
    EmulatedRig rig_{mRadioTrack};
    std::unique_ptr<TRadioCard> card_;
    std::unique_ptr<FakeDialogHost> host_;
    tFavorites presets_ = EmptyFavorites();
    QTemporaryDir dir_;
};

// The editors are made on the heap and deleted by a post routine, so they go while the application
// still exists rather than among the static destructors after it.
Editors& TheEditors() {
    static Editors* editors = [] {
        auto* made = new Editors;
        qAddPostRoutine([] { delete &TheEditors(); });
        return made;
    }();
    return *editors;
}

// Scrolling first brings the row into the viewport, so its rectangle's centre is a point the click
// can hit.
void ClickRow(tdProgr& d, int row) {
    d.Script->scrollToItem(d.Script->item(row));
    QTest::mouseClick(d.Script->viewport(), Qt::LeftButton, {},
                      d.Script->visualItemRect(d.Script->item(row)).center());
}

// Only the open is timed; the editor's destruction runs with the timer paused.
void BM_ScriptEditorOpen(benchmark::State& state) {
    const tScript script = LongScript(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<tdProgr> d = TheEditors().Open(script);
        state.PauseTiming();
        d.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

// The clicks alternate between the first and last rows, for example rows 0 and 143 with 144
// actions. The opening click therefore lands on the row farthest from row 0.
void BM_ScriptEditorFarSelection(benchmark::State& state) {
    const int actions = static_cast<int>(state.range(0));
    const std::unique_ptr<tdProgr> d = TheEditors().Open(LongScript(actions));
    const int ends[] = {0, actions - 1};
    int next = 1;
    for (auto _ : state) {
        ClickRow(*d, ends[next]);
        d->repaint();
        if (d->Selected() != ends[next]) {
            state.SkipWithError("the click did not select the row");
            break;
        }
        next = 1 - next;
    }
    state.SetComplexityN(actions);
}

// The first row deleted, again and again; the editor opens anew (not timed) once a tenth of
// its rows are gone.
void BM_ScriptEditorDeleteFirst(benchmark::State& state) {
    const int actions = static_cast<int>(state.range(0));
    const tScript script = LongScript(actions);
    std::unique_ptr<tdProgr> d;
    for (auto _ : state) {
        // The editor reopens once more than a tenth of the rows are gone. With 144 actions, it
        // reopens when fewer than 144 - 14 = 130 remain.
        if (!d || d->ActionCount() < actions - actions / 10) {
            state.PauseTiming();
            d.reset();
            d = TheEditors().Open(script);
            state.ResumeTiming();
        }
        // The count check confirms that the select and click removed exactly one row.
        const int before = d->ActionCount();
        d->SelectAction(0);
        d->LeftClick();
        d->repaint();
        if (d->ActionCount() != before - 1) {
            state.SkipWithError("the row was not deleted");
            break;
        }
    }
    state.SetComplexityN(actions);
}

void BM_ScriptEditorLoad(benchmark::State& state) {
    const int actions = static_cast<int>(state.range(0));
    Editors& editors = TheEditors();
    // The file is written once, before the loop. The editor starts from a one-action script, so
    // each load's result differs from what was shown at the start.
    const QString file = editors.FileOf(LongScript(actions));
    const std::unique_ptr<tdProgr> d = editors.Open(LongScript(1));
    for (auto _ : state) {
        // The chooser's answer is set before every click, so each load reads the same file.
        editors.chooser.Answer(file);
        d->btLoadClick();
        d->repaint();
        // Each load must leave exactly the file's number of actions.
        if (d->ActionCount() != actions) {
            state.SkipWithError("the script was not loaded");
            break;
        }
    }
    state.SetComplexityN(actions);
}

// The benchmarks are registered during static initialisation. Each one gets both sizes,
// millisecond units and a fitted growth class.
[[maybe_unused]] const bool kRegistered = [] {
    for (auto* b :
         {benchmark::RegisterBenchmark("BM_ScriptEditorOpen", BM_ScriptEditorOpen),
          benchmark::RegisterBenchmark("BM_ScriptEditorFarSelection", BM_ScriptEditorFarSelection),
          benchmark::RegisterBenchmark("BM_ScriptEditorDeleteFirst", BM_ScriptEditorDeleteFirst),
          benchmark::RegisterBenchmark("BM_ScriptEditorLoad", BM_ScriptEditorLoad)}) {
        for (const std::int64_t actions : kSizes) {
            b->Arg(actions);
        }
        b->Unit(benchmark::kMillisecond)->Complexity();
        b->MinWarmUpTime(0.02); // the first editor of the program pays for fonts and pictures
    }
    return true;
}();

} // namespace
