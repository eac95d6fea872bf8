#pragma once
// TShowDocument: what a project or block file holds, as the file code reaches
// it: the 28 lanes (8 audio, 16 slide, 4 aux) and the headers of the audio
// and slide lanes, the show's marker list, the user curves and the slide
// store, the selection range the block file records, the locator a block is
// inserted at, and the folders a moved wave is looked for in. The arranger
// provides it over its lanes; tests, the fuzz target and the benchmarks use
// a document of their own. Main thread only.

#include "arranger/audio_panel_model.h"
#include "arranger/aux_panel_model.h"
#include "arranger/dia_panel_model.h"
#include "arranger/status_panel_model.h"
#include "engine/mm_marker_list.h"
#include "engine/mm_wave.h"
#include "show/dias.h"
#include "show/user_curve.h"

#include <array>
#include <cstdint>
#include <string>

namespace arranger {

class TShowDocument {
public:
    static constexpr int32_t AudioLanes = 8;
    static constexpr int32_t SlideLanes = 16;
    static constexpr int32_t AuxLanes = 4;

    virtual ~TShowDocument() = default;

    /// Lanes by number within their kind: audio 0..7, slide 0..15 (the
    /// projector), aux 0..3.
    virtual TAudioPanelModel& AudioLane(int32_t N) = 0;
    virtual TDiaPanelModel& SlideLane(int32_t N) = 0;
    virtual TAuxPanelModel& AuxLane(int32_t N) = 0;
    /// The headers in front of the audio and slide lanes; null where the
    /// document has none (the lane alone then takes what the file says).
    virtual TAudioStatusModel* AudioHeader(int32_t N) { return nullptr; }
    virtual TLaneStatusModel* SlideHeader(int32_t N) { return nullptr; }

    /// The show's markers (ms on the time line).
    virtual engine::TMMMarkerList& ShowMarkers() = 0;
    /// The 15 user curves.
    virtual show::TCurveTable& Curves() = 0;
    /// The slide store the cues' slides live in.
    virtual show::TDias& Slides() = 0;

    /// The selected elements' time range and all elements' time range, in
    /// frames at 44100 Hz (see TArrangerForm's GetSelectionRange).
    virtual void GetSelectionRange(int32_t& SelectionStart, int32_t& SelectionEnd,
                                   int32_t& ShowStart, int32_t& ShowEnd) const = 0;
    /// The locator (ms): where a block is inserted at the locator.
    virtual int32_t Locator() const = 0;
    /// The folders a wave that is no longer at its stored path is looked for
    /// in, in order (the applied wave folders; stored paths, translated
    /// where they carry a drive letter or "\"). By default the settings'
    /// WavPath and AltWavPath.
    virtual std::array<std::string, 2> WaveFolders() const;
    /// Makes the waveform overview of a wave whose samples show their
    /// waveform match the wave (engine::UpdateDisplayData: rebuilt when the
    /// wave changed since it was made). Raises what the build raises. By
    /// default without progress; the arranger shows its progress.
    virtual void UpdateWaveOverview(engine::TMMWave& Wave);

    /// A file is read into the document from BeginFileRead to EndFileRead:
    /// the document may hold back what each added element would cause
    /// (list rebuilds, header events, modified marks) and catch up once.
    virtual void BeginFileRead() {}
    virtual void EndFileRead() {}
    /// The project's modified flag: set when a read changed the show
    /// against its file or found errors, cleared by a whole-show save or
    /// an error-free whole-show read.
    virtual void SetProjectModified(bool Modified) {}
};

} // namespace arranger
