/*
 * Builds the bytes of a .qno track by stepping through the show in 40 ms frames. For each frame it
 * loads the composer with the projector states from the cue lists and the aux levels and relays
 * from a snapshot of the aux list. It appends a record only when the composer reports news.
 * QnoWaitFrames gives a sorted list of wait frames, each listed once, and ComposeQnoTrack walks it
 * with a single iterator that moves forward once for each stop frame.
 */
#include "control/qno_track.h"

#include <algorithm>

namespace control {
namespace {

/// Feeds the state of the show at t into the composer.
void setShowState(TAVQuintA& Composer, const TQnoCueLists& Lists, const show::TAuxListSnapshot& Aux, int32_t t) {
    uint16_t snaps = 0;
    for (int32_t i = 0; i < show::ProjectorCount; ++i) {
        const show::TProjectorState state = Lists[std::size_t(i)]->ProjectorStateAt(t);
        // Brightness in 0..1000 becomes 0..250 by integer division, so 1000 gives 250 and 999
        // gives 249.
        Composer.SetBrightness(i, uint8_t(state.Brightness / 4));
        // The cast keeps only the slot's low byte, so slot 260 becomes 4.
        Composer.SetPosition(i, uint8_t(state.Slot));
        if (state.Snap)
            snaps = uint16_t(snaps | (1u << i));
    }
    Composer.SnapMask = snaps;
    for (int32_t i = 0; i < show::AuxChannelCount; ++i)
        Composer.SetAuxLevel(i, uint8_t(Aux.DimmerLevelAt(t, i) / 4));
    Composer.RelMask = uint16_t(Aux.RelayMaskAt(t));
}

} // namespace

std::vector<int32_t> QnoWaitFrames(const TQnoCueLists& Lists) {
    std::vector<int32_t> frames;
    for (const show::TCueList* list : Lists)
        for (int32_t n = 0; n < list->Count(); ++n) {
            const show::TCue* cue = list->GetCue(n);
            if (cue->WaitUp)
                frames.push_back(cue->Start / QuintaFrameTime);
            if (cue->WaitDown)
                frames.push_back(cue->FadeOutStart / QuintaFrameTime);
        }
    std::sort(frames.begin(), frames.end());
    // The composer advances past one wait per stop frame. A duplicate would still be at the front
    // after its frame had passed, and every later stop would then be lost.
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    return frames;
}

std::vector<uint8_t> ComposeQnoTrack(const TQnoCueLists& Lists, const show::TAuxList& Aux, TAVQuintA& Composer) {
    // One copy of the aux list answers every frame by bisection, as the list
    // itself would by scanning.
    const show::TAuxListSnapshot aux(Aux);
    const std::vector<int32_t> waits = QnoWaitFrames(Lists);
    // Frames below 0, such as -1 from a cue starting at -40 ms, can never equal j, so the walk
    // starts past them.
    auto nextWait = std::lower_bound(waits.begin(), waits.end(), 0);

    std::vector<uint8_t> file(QnoHeaderSize, 0);
    std::copy(QnoSignature.begin(), QnoSignature.end(), file.begin());
    Composer.Reset();
    // A ShowEnd of 100000 ms gives 2500 frames, numbered 0..2499.
    const int32_t frames = Lists[0]->ShowEnd / QuintaFrameTime;
    for (int32_t j = 0; j < frames; ++j) {
        setShowState(Composer, Lists, aux, j * QuintaFrameTime);
        Composer.Frame = j;
        Composer.Stop = nextWait != waits.end() && *nextWait == j;
        if (Composer.Stop)
            ++nextWait;
        bool news = false;
        Composer.ComposeFrame(news);
        // When there is no news nothing is written, so the file holds only the frames that carry a
        // change.
        if (news) {
            const auto record = FrameRecordToBytes(Composer.FrameRecord());
            file.insert(file.end(), record.begin(), record.end());
        }
    }
    return file;
}

} // namespace control
