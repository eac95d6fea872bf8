// Old show files from anywhere, imported into a sink that keeps what the
// import makes, with a slide store of its own. The import must refuse what
// is no show file, and whatever the records say, make only cues in time
// order with levels in 0..1000 on slides of their projector's tray,
// relay cues at times the file allows and markers inside three hours.
//
// The first byte picks the way in:
//   0: the bytes are the file;
//   1: the bytes are records behind the magic and the seven zero records;
//   2: the same, written to a file and imported from there.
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
    const uint8_t mode = input.byte() % 3;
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
        control::ImportOldShow(*records, *slides, sink);
    } else {
        sink.ShowMessage(control::NoOldShowFileText);
    }
    check(sink);
    return 0;
}
