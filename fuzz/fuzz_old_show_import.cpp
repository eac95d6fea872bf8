// Old show files from anywhere, imported into a sink that keeps what the
// import makes, with a slide store of its own. The import must refuse what
// is no show file, and whatever the records say, make only cues in time
// order with levels in 0..1000 on slides of their projector's tray,
// relay cues at times the file allows and markers inside three hours.
//
// The first byte picks the way in:
//   0: the bytes are the file;
//   1: the bytes are records behind the magic and the seven zero records;
//   2: the same, written to a file and imported from there;
//   3: the records of 1 imported into an arranger's lanes over windowless
//      parts: every lane must stay in start order with its dissolves
//      joined, cues apart, and the show must compile and write again.
#include "arranger/arranger_old_show_sink.h"
#include "arranger/arranger_parts.h"
#include "arranger/controller_show.h"
#include "control/old_show_import.h"
#include "control/testing/old_show_collector.h"
#include "fuzz/fuzz_support.h"
#include "platform/main_thread.h"
#include "show/dia.h"

#include <memory>

namespace {

void check(const control::testing::OldShowCollector& sink) {
    for (int32_t p = 0; p < 16; ++p)
        for (const auto& cue : sink.slideLanes[size_t(p)]) {
            if (cue->Start > cue->FadeInEnd || cue->FadeInEnd > cue->FadeOutStart ||
                cue->FadeOutStart > cue->End || cue->Start < 0 ||
                cue->End > control::OldShowMaxEnd)
                __builtin_trap();
            for (int32_t level : {cue->StartBrightness, cue->Brightness, cue->EndBrightness})
                if (level < 0 || level > 1000)
                    __builtin_trap();
            if (!cue->Dia || cue->Dia->Tray != p || cue->Dia->Slot < 0 || cue->Dia->Slot > 250)
                __builtin_trap();
        }
    for (const auto& lane : sink.auxLanes)
        for (const show::TAuxCue& cue : lane)
            if (cue.Time < 0 || cue.Time > control::OldShowMaxEnd || cue.RelayMask <= 0 ||
                cue.RelayMask > 0xFFFF)
                __builtin_trap();
    for (const engine::TMMMarker& marker : sink.markers)
        if (marker.Offset < 0 || marker.Offset > control::OldShowMaxEnd)
            __builtin_trap();
    if (sink.messages.size() > 1)
        __builtin_trap();
}

void checkLanes(const arranger::TArrangerModel& model) {
    for (int32_t n = 0; n < 16; ++n) {
        const arranger::TDiaPanelModel& lane = model.SlideLane(n);
        for (int32_t i = 0; i < lane.GetCount(); ++i) {
            const show::TCue& cue = *lane.GetCue(i);
            if (cue.Start > cue.FadeInEnd || cue.FadeInEnd > cue.FadeOutStart ||
                cue.FadeOutStart > cue.End || cue.Start < 0 || !cue.Dia)
                __builtin_trap();
            if (i == 0)
                continue;
            const show::TCue& before = *lane.GetCue(i - 1);
            const bool joined = lane.IsConnected(i);
            if (joined ? cue.Start != before.FadeOutStart || before.End != cue.FadeInEnd
                       : cue.Start < before.End)
                __builtin_trap();
        }
    }
    for (int32_t i = 0; i < model.ShowMarkers.Count(); ++i)
        for (int32_t j = 0; j < i; ++j)
            if (model.ShowMarkers.Markers(i).ID == model.ShowMarkers.Markers(j).ID)
                __builtin_trap();
}

void importIntoArranger(std::span<const control::TOldShowRecord> records, show::TDias& slides) {
    arranger::TWindowlessParts parts;
    arranger::TMainWindowStub main;
    arranger::TNoController controller;
    show::TShowSnapshotStore store;
    arranger::TArrangerModel model(parts.Parts(), main, controller, store);
    {
        arranger::TArrangerOldShowSink sink(model);
        control::ImportOldShow(records, slides, sink);
    }
    checkLanes(model);
    const std::vector<uint8_t> again =
        control::OldShowFileBytes(arranger::CompileControllerEvents(model));
    if (!control::ParseOldShowFile(again))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::workDir();
    platform::setMainThread();
    // New slides draw their IDs from a counter, so a run does not depend on chance.
    static uint32_t next = 0;
    show::SetDiaIDRandomSource([] { return ++next; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Input input(data, size);
    const uint8_t mode = input.byte() % 4;
    std::vector<uint8_t> bytes;
    if (mode != 0) {
        bytes.assign(control::OldShowMagic().begin(), control::OldShowMagic().end());
        bytes.resize(control::OldShowHeaderRecords * control::OldShowRecordSize, 0);
    }
    bytes.insert(bytes.end(), input.rest().begin(), input.rest().end());

    auto slides = std::make_unique<show::TDias>();
    control::testing::OldShowCollector sink;
    if (mode == 2) {
        const auto file = fuzzsupport::workDir() / "show.klx";
        fuzzsupport::writeFile(file, bytes);
        control::ImportOldShowFile(file, *slides, sink);
    } else if (const auto records = control::ParseOldShowFile(bytes)) {
        if (mode == 3) {
            importIntoArranger(*records, *slides);
            return 0;
        }
        control::ImportOldShow(*records, *slides, sink);
    } else {
        sink.ShowMessage(control::NoOldShowFileText);
    }
    check(sink);
    return 0;
}
