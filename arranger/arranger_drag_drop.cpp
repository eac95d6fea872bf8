/*
 * Supplies the arranger's drag sources (new slide, new aux cue, wave file, a lane's element, the
 * slide grid), tests and performs drops on the three lane kinds, and serves the waste bin and the
 * Chef button. Each source fills one template in the model (DragCue, DragAuxCue or DragSample).
 * LaneDragOver moves the template to the pointer for a moment to test the fit, and LaneDragDrop
 * repeats that test before it adds, moves or copies the template and rebuilds the affected lists.
 * Lane sources depend on LaneStartDrag having recorded EditLane and EditIndex in the shared
 * TEditTarget. Wave loading and conversion run through dialogs and questions whose callbacks
 * continue the work.
 */
#include "arranger/arranger_drag_drop.h"

#include "arranger/time_mapping.h"
#include "arranger/tray_assignment.h"
#include "engine/resample_wave_file.h"
#include "platform/text_encoding.h"
#include "show/language_texts.h"
#include "show/stored_texts.h"
#include "show/text_format.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

namespace arranger {

namespace {

namespace fs = std::filesystem;

/// The tray slots a new slide may take: three runs of 80, the section
/// starts 81 and 162 left out.
constexpr int32_t LastNewSlideSlot = 242;
/// No slot rated yet: any rating below 1 + 1 beats it.
constexpr double NoRating = 2e9;
/// An open end after the last cue of a projector.
constexpr int32_t OpenEnd = 2000000000;

/// Holds the template's time for a test and puts it back.
template <class T, class Get, class Move> struct TTrialMove {
    T& Element;
    Move MoveBy;
    int32_t Delta;
    // Delta is To minus the element's current time, saturated to int32. Example: Start 1000, To
    // 4000 gives Delta 3000, so the element sits at 4000 until the object goes out of scope.
    TTrialMove(T& E, Get GetTime, Move M, int32_t To)
        : Element(E), MoveBy(M), Delta(SaturateInt32(int64_t{To} - GetTime(E))) {
        MoveBy(Element, Delta);
    }
    // Moving back by the negated Delta restores the time when the enclosing function returns,
    // after its placement test.
    ~TTrialMove() { MoveBy(Element, SaturateInt32(-int64_t{Delta})); }
};

} // namespace

// Picks a free tray slot for Cue on an enabled projector whose cue list leaves a gap for it. Among
// the slots, it takes the one whose transport times fit best into the time before and after the
// cue. If none fits, it takes the first free light table place. Tray and Slot are written only on
// success.
bool FindNewSlidePlace(const show::TCue& Cue,
                       const std::array<show::TCueList, show::ProjectorCount>& CueLists,
                       const show::TDias& Dias, const show::TSettings& Settings, int32_t& Tray,
                       int32_t& Slot) {
    double best = NoRating;
    for (int32_t i = 0; i < show::ProjectorCount; ++i) {
        if (!Settings.DefProjector[std::size_t(i)])
            continue;
        const show::TCueList& list = CueLists[std::size_t(i)];
        // A negative IndexOfTime is clamped to 0, so d is taken as the first cue not before
        // Cue.Start.
        const int32_t d = std::max(list.IndexOfTime(Cue.Start), 0);
        // With no previous cue, the gap starts at time 0 from slot 0. With no next cue, it ends at
        // OpenEnd and the next slot is the previous one.
        const int64_t prevEnd = d >= 1 ? list.CueData(d - 1).End : 0;
        const int32_t prevSlot = d >= 1 ? list.CueSlot(d - 1) : 0;
        const int64_t nextStart = d < list.Count() ? list.CueData(d).Start : OpenEnd;
        const int32_t nextSlot = d < list.Count() ? list.CueSlot(d) : prevSlot;
        // The cue must lie strictly inside the gap. This also keeps both divisors below positive.
        if (!(prevEnd < nextStart && prevEnd < Cue.Start && Cue.End < nextStart))
            continue;
        const int32_t diaMax = Settings.ProjectorSettings[std::size_t(i)].clampedDiaMax();
        for (int32_t l = 1; l <= LastNewSlideSlot; ++l) {
            const int32_t position = l % show::TraySectionSize;
            // A tray of fewer than 80 slides has no slot past them.
            if (position == 0 || position > diaMax || !Dias.IsFree(i, l))
                continue;
            // u and v are transport time over the free time before and after the cue; adding i + l
            // slightly favours lower projectors and slots. Example: transport 500 into a 2000 ms
            // gap gives u of about 0.25.
            const double u = std::fabs(double(list.TransportTime(prevSlot, l) + i + l) /
                                       double(Cue.Start - prevEnd));
            const double v = std::fabs(double(list.TransportTime(l, nextSlot) + i + l) /
                                       double(nextStart - Cue.End));
            // Both sides must fit (ratio below 1). The strict comparison keeps the first slot
            // found when two ratings are equal.
            if (u < 1 && v < 1 && u + v < best) {
                best = u + v;
                Tray = i;
                Slot = l;
            }
        }
    }
    if (best < NoRating)
        return true;
    for (int32_t place = 0; place < show::TDias::LightTablePlaces; ++place)
        if (Dias.IsFree(show::LightTableTray, place)) {
            Tray = show::LightTableTray;
            Slot = place;
            return true;
        }
    return false;
}

TArrangerDragDrop::TArrangerDragDrop(TArrangerModel& Model, TArrangerMainWindow& MainWindow,
                                     TArrangerEditHost& Host, TEditTarget& Edit, show::TDias& Dias,
                                     const show::TSettings& Settings)
    : m_model(Model), m_main(MainWindow), m_host(Host), m_edit(Edit), m_dias(Dias),
      m_settings(Settings) {}

// --- Sources ----------------------------------------------------------------------

void TArrangerDragDrop::DiaQuelleStartDrag() {
    show::TCue& cue = m_model.DragCue;
    cue.Reset();
    // With DefConnect the template has no fade-up. Example: up 500, top 2000, down 500 give times
    // (0, 500, 3000, 2500), or (0, 0, 2500, 2000) when connected.
    const int64_t up = m_settings.clampedDefFadeUp();
    const int64_t top = m_settings.clampedDefTop();
    const int64_t down = m_settings.clampedDefFadeDown();
    if (m_settings.DefConnect)
        cue.SetTimes(0, 0, SaturateInt32(top + down), SaturateInt32(top));
    else
        cue.SetTimes(0, SaturateInt32(up), SaturateInt32(up + top + down),
                     SaturateInt32(up + top));
    // No slide yet; a slide is created or assigned at the drop.
    cue.Dia = nullptr;
    cue.Connect = m_settings.DefConnect;
}

void TArrangerDragDrop::AuxQuelleStartDrag() {
    show::TAuxCue& cue = m_model.DragAuxCue;
    cue.Reset();
    // Time 0 is a placeholder; the drop moves the cue to the pointer.
    cue.SetTime(0);
    cue.Title = "Aux";
}

void TArrangerDragDrop::LaneStartDrag(int32_t Lane) {
    m_edit.EditLane = Lane;
    // EditIndex stays -1 until the template holds a copy. LaneDragOver and RecyclerDragOver refuse
    // a lane source with a negative EditIndex.
    m_edit.EditIndex = -1;
    TLanePanelModel* lane = m_model.Parts().Lane(Lane);
    if (!lane)
        return;
    const int32_t index = lane->GetActiveIndex();
    if (index < 0 || index >= lane->GetCount())
        return;
    if (Lane >= FirstAuxLane) {
        m_model.DragAuxCue.Assign(m_model.AuxLane(Lane - FirstAuxLane).GetCue(index));
    } else if (Lane >= FirstSlideLane) {
        m_model.DragCue.CopyFrom(*m_model.SlideLane(Lane - FirstSlideLane).GetCue(index));
        // The copy is never connected at its new place by default.
        m_model.DragCue.Connect = false;
    } else {
        try {
            m_model.DragSample.Assign(m_model.AudioLane(Lane).GetSample(index));
        } catch (const std::exception& e) {
            // The wave went away under the sample: nothing to drag.
            m_host.Inform(e.what(), true);
            return;
        }
    }
    m_edit.EditIndex = index;
}

void TArrangerDragDrop::AudioQuelleMouseDown() {
    m_main.OpenWaveDialog([this](const std::string& file) {
        // An empty name means the dialog was left without a file.
        if (!file.empty())
            InsertWaveFile(file);
    });
}

void TArrangerDragDrop::emptyDragSample() {
    show::TSample& s = m_model.DragSample;
    // Clears cut, marker and fade lists and the file name, so no state from an earlier wave stays
    // in the template.
    s.SetCutList(nullptr);
    s.SetMarkerList(nullptr);
    s.SetFadeList(nullptr);
    s.SetFileName(std::string());
}

// True only for a file with a wave format and at least one sample. Every refusal empties the
// template and shows a message; an exception's text gets the file name in front unless it already
// contains it.
bool TArrangerDragDrop::loadDragSample(const std::string& File) {
    std::string refusal;
    try {
        emptyDragSample();
        m_model.DragSample.SetFileName(File);
        // A wave of no sample would be a sample nobody sees on the lane.
        if (m_model.DragSample.GetFileFormat() && m_model.DragSample.SampleCount() > 0)
            return true;
        refusal = m_model.DragSample.GetFileFormat() ? show::WaveHoldsNoSampleText(File)
                                                     : "\"" + File + "\" is no wave file the lanes can play.";
    } catch (const std::exception& e) {
        refusal = e.what();
        if (refusal.find(File) == std::string::npos)
            refusal = "\"" + File + "\": " + refusal;
    }
    emptyDragSample();
    m_host.Inform(refusal, true);
    return false;
}

void TArrangerDragDrop::InsertWaveFile(const std::string& FileName) {
    if (!loadDragSample(FileName))
        return;
    const int32_t rate = int32_t(m_model.DragSample.GetFileFormat()->nSamplesPerSec);
    const int32_t showRate = m_settings.clampedSampleFreq();
    // A wave at the project's own rate goes straight into the drag.
    if (rate == showRate) {
        startWaveDrag();
        return;
    }
    // Only the other project rate is converted; any other rate ends here.
    if (rate != 44100 && rate != 48000) {
        emptyDragSample();
        return;
    }
    // On No the template is emptied; on Yes the user names the converted file.
    m_host.Ask(show::LLStr(138) + "\n" + show::LLStr(139), TButtons::YesNo,
               [this, showRate](TAnswer answer) {
                   if (answer == TAnswer::Yes)
                       askConvertedName(showRate);
                   else
                       emptyDragSample();
               });
}

void TArrangerDragDrop::askConvertedName(int32_t TargetRate) {
    const std::string source = m_model.DragSample.FileName();
    m_main.SaveWaveDialog(source, [this, source, TargetRate](const std::string& name) {
        if (name.empty()) {
            emptyDragSample();
            return;
        }
        // Choosing the source file itself brings a message and asks for a name again, until
        // another name or a cancel comes.
        if (SameWaveFile(source, name)) {
            // The converter would write over the file it reads.
            m_host.Inform(show::LLStr(140), false);
            askConvertedName(TargetRate);
            return;
        }
        const bool converted = engine::ResampleWaveFile(
            source, name, TargetRate,
            [this](engine::TObject*, int32_t percent) { m_model.ShowProgress(percent, 130); });
        // The progress display is cleared whether or not the conversion worked.
        m_model.ClearProgress();
        if (!converted) {
            emptyDragSample();
            m_host.Inform(show::LLStr(141), true);
            return;
        }
        // The converted file is loaded anew, so the drag uses the converted wave.
        if (loadDragSample(name))
            startWaveDrag();
    });
}

void TArrangerDragDrop::startWaveDrag() {
    show::TSample& s = m_model.DragSample;
    // The title is the file name without its folder, upper-cased, converted to CP-1252 and cut to
    // the title field's limit.
    std::string title = fs::path(s.FileName()).filename().string();
    for (char& c : title)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    s.Title = platform::utf8ToCp1252(title).substr(0, show::SampleTitleField.Limit);
    s.SetStartPos(0);
    // The sample covers the whole edited length from time 0 and starts unmuted, unselected,
    // unfrozen, ungrouped, with pan 0 and volume 16384.
    s.SetEndPos(s.GetEditedLength());
    s.SetTimes(0, 0, s.GetEndTime());
    s.SetMuted(false);
    s.SetSelected(false);
    s.Freezed = false;
    s.Group = 0;
    s.SetPan(0);
    s.SetVolume(16384);
    m_host.BeginWaveDrag();
}

// --- Lanes as targets -----------------------------------------------------------

show::TDiaRef TArrangerDragDrop::gridSlide() const {
    // May be null when the grid's dragged slot holds no slide; the callers test for that.
    return m_dias.GetDia(GridDragTray, GridDragSlot);
}

void TArrangerDragDrop::shapeNewCue(const TDiaPanelModel& Lane, int32_t T) {
    show::TCue& cue = m_model.DragCue;
    // d is the first cue at or after T, so cue d - 1 is the one before the new cue.
    const int32_t d = Lane.FirstIndexAtOrAfter(T);
    cue.Connect = false;
    cue.Brightness = show::MaxBrightness;
    cue.StartBrightness = 0;
    cue.EndBrightness = 0;
    cue.WaitUp = false;
    cue.WaitDown = false;
    const int64_t s = cue.Start;
    int64_t fadeInEnd, fadeOutStart, end;
    if (m_settings.DefNextLeft && d > 0) {
        // The shape of the cue before it.
        const show::TCue& prev = *Lane.GetCue(d - 1);
        // DefNextLeft copies the previous cue's durations relative to its start.
        fadeInEnd = s + (int64_t{prev.FadeInEnd} - prev.Start);
        fadeOutStart = s + (int64_t{prev.FadeOutStart} - prev.Start);
        end = s + (int64_t{prev.End} - prev.Start);
    } else {
        fadeInEnd = s + m_settings.clampedDefFadeUp();
        fadeOutStart = fadeInEnd + m_settings.clampedDefTop();
        end = fadeOutStart + m_settings.clampedDefFadeDown();
    }
    // Connecting drops the fade-in and shifts the rest earlier by its length. Example: s 10000,
    // fade-in end 10500, fade-out start 12500, end 13000 become 10000, 12000 and 12500.
    if (m_settings.DefConnect && d > 0 && !Lane.GetCue(d - 1)->Freezed) {
        const int64_t shift = s - fadeInEnd;
        end += shift;
        fadeOutStart += shift;
        fadeInEnd = s;
        cue.Connect = true;
    }
    cue.SetTimes(int32_t(s), SaturateInt32(fadeInEnd), SaturateInt32(end),
                 SaturateInt32(fadeOutStart));
}

bool TArrangerDragDrop::LaneDragOver(int32_t Target, TDragSource Source, int32_t X,
                                     TShiftState Shift) {
    const bool fromLane = Source.Kind == TDragSourceKind::Lane;
    // A lane source counts only when it is the element that LaneStartDrag recorded.
    if (fromLane && (m_edit.EditIndex < 0 || m_edit.EditLane != Source.Lane))
        return false;
    // True only for a lane source whose lane is of the target's kind, so elements never cross lane
    // kinds.
    const auto sameKind = [&](int32_t first, int32_t end) {
        return fromLane && Source.Lane >= first && Source.Lane < end;
    };
    // Shift reaches aux and audio tests only for lane sources: with Shift held, a moved element
    // keeps its own time.
    if (Target >= FirstAuxLane && Target < LaneCount) {
        if (sameKind(FirstAuxLane, LaneCount) || Source.Kind == TDragSourceKind::AuxQuelle)
            return auxDragOver(m_model.AuxLane(Target - FirstAuxLane), X, fromLane ? Shift : 0);
    } else if (Target >= FirstSlideLane && Target < FirstAuxLane) {
        if (sameKind(FirstSlideLane, FirstAuxLane) ||
            Source.Kind == TDragSourceKind::DiaQuelle || Source.Kind == TDragSourceKind::SlideGrid)
            return slideDragOver(m_model.SlideLane(Target - FirstSlideLane), Source, X, Shift);
    } else if (Target >= 0 && Target < FirstSlideLane) {
        if (sameKind(0, FirstSlideLane) || Source.Kind == TDragSourceKind::AudioQuelle)
            return audioDragOver(m_model.AudioLane(Target), X, fromLane ? Shift : 0);
    }
    return false;
}

bool TArrangerDragDrop::slideDragOver(TDiaPanelModel& Lane, TDragSource Source, int32_t X,
                                      TShiftState Shift) {
    show::TCue& cue = m_model.DragCue;
    // No drag start of ours precedes a grid's drag: the template may still
    // hold the last lane drag's cue, whose flags and group the new cue
    // must not inherit.
    if (Source.Kind == TDragSourceKind::SlideGrid)
        DiaQuelleStartDrag();
    const bool fromLane = Source.Kind == TDragSourceKind::Lane;
    // A lane drag with Shift keeps the cue's own start; all other drags use the pointer's time.
    const int32_t b = fromLane && (Shift & ssShift) ? cue.Start : Lane.XToTime(X);
    const TTrialMove trial(
        cue, [](const show::TCue& c) { return c.Start; },
        [](show::TCue& c, int32_t d) { ShiftCue(c, d); }, b);
    // New cues get their shape at the tested time; the trial move restores only the start.
    if (!fromLane)
        shapeNewCue(Lane, b);
    if (Lane.CanPlaceCue(cue) != cpRefused)
        return true;
    // Over an existing cue, a grid drag still counts when the grid has a slide, since slideDrop
    // then swaps that cue's slide.
    return Source.Kind == TDragSourceKind::SlideGrid && Lane.CoveringIndex(Lane.XToTime(X)) >= 0 &&
           gridSlide() != nullptr;
}

bool TArrangerDragDrop::audioDragOver(TAudioPanelModel& Lane, int32_t X, TShiftState Shift) {
    show::TSample& s = m_model.DragSample;
    // No format means no wave was loaded into the template.
    if (!s.GetFileFormat())
        return false;
    const int32_t t = (Shift & ssShift) ? s.Start() : Lane.XToTime(X);
    const TTrialMove trial(
        s, [](const show::TSample& x) { return x.Start(); },
        [](show::TSample& x, int32_t d) { x.MoveBy(d); }, t);
    return Lane.CanPlaceSample(s);
}

bool TArrangerDragDrop::auxDragOver(TAuxPanelModel& Lane, int32_t X, TShiftState Shift) {
    show::TAuxCue& cue = m_model.DragAuxCue;
    const int32_t t = (Shift & ssShift) ? cue.Time : Lane.XToTime(X);
    const int32_t old = cue.Time;
    // CanPlaceCue measures the cue's span on this lane, so Lane is set for the test and reset with
    // the time.
    cue.Lane = &Lane; // its span is 50 columns of this lane
    cue.SetTime(t);
    const bool fits = Lane.CanPlaceCue(cue);
    cue.SetTime(old);
    cue.Lane = nullptr;
    return fits;
}

bool TArrangerDragDrop::copying(TDragSource Source, TShiftState Shift) const {
    // Ctrl always copies; a lane drag begun by DuplicateClick copies too.
    if (Shift & ssCtrl)
        return true;
    const TLanePanelModel* lane = m_model.Parts().Lane(Source.Lane);
    return Source.Kind == TDragSourceKind::Lane && lane && lane->DragDuplicate;
}

void TArrangerDragDrop::deselectAll() {
    // Clears every selection so the copy that follows is the only selected element.
    for (int32_t i = 0; i < LaneCount; ++i)
        m_model.Lane(i).SelectAll(false, -1);
}

void TArrangerDragDrop::LaneDragDrop(int32_t Target, TDragSource Source, int32_t X,
                                     TShiftState Shift) {
    // The fit is tested again at the drop, since the model may have changed since the last
    // drag-over.
    if (!LaneDragOver(Target, Source, X, Shift)) {
        m_host.Beep();
        return;
    }
    modified();
    if (Target >= FirstAuxLane)
        auxDrop(m_model.AuxLane(Target - FirstAuxLane), Source, X, Shift);
    else if (Target >= FirstSlideLane)
        slideDrop(m_model.SlideLane(Target - FirstSlideLane), Source, X, Shift);
    else
        audioDrop(m_model.AudioLane(Target), Source, X, Shift);
    // Cleared for any source; a non-lane source's lane is not found and nothing happens.
    if (TLanePanelModel* source = m_model.Parts().Lane(Source.Lane))
        source->DragDuplicate = false;
}

void TArrangerDragDrop::slideDrop(TDiaPanelModel& Lane, TDragSource Source, int32_t X,
                                  TShiftState Shift) {
    show::TCue& cue = m_model.DragCue;
    const int32_t t = Lane.XToTime(X);
    if (Source.Kind == TDragSourceKind::SlideGrid) {
        const int32_t index = Lane.CoveringIndex(t);
        // A grid drop on an existing cue only replaces that cue's slide. Cues of the old and the
        // new slide are repainted and the cue lists rebuilt.
        if (index >= 0) {
            // The cue under the pointer shows the grid's slide instead.
            const show::TDiaRef dia = gridSlide();
            if (!dia)
                return;
            const show::TDiaRef old = Lane.GetCue(index)->Dia;
            Lane.GetCue(index)->Dia = dia;
            m_model.RepaintSlideCues(old.get());
            m_model.RepaintSlideCues(dia.get());
            m_model.BuildAllCueLists();
            return;
        }
    }
    // Moved to the pointer unless a lane element is dropped with Shift, which keeps its time.
    if (Source.Kind != TDragSourceKind::Lane || !(Shift & ssShift))
        ShiftCue(cue, SaturateInt32(int64_t{t} - cue.Start));
    // New cues arrive unselected; moved lane cues keep their selection.
    if (Source.Kind != TDragSourceKind::Lane)
        cue.Selected = false;
    if (Lane.CanPlaceCue(cue) == cpRefused) {
        m_host.Beep();
        return;
    }
    switch (Source.Kind) {
    case TDragSourceKind::DiaQuelle:
        // No free slot or light table place leaves the drop undone.
        if (!PlaceNewSlide())
            return;
        Lane.AddCue(cue);
        break;
    case TDragSourceKind::SlideGrid:
        if (!show::TDias::IsPlace(GridDragTray, GridDragSlot))
            return;
        // An empty grid slot gets a new slide with the standard title before the cue uses it.
        if (m_dias.IsFree(GridDragTray, GridDragSlot)) {
            m_dias.SetDia(GridDragTray, GridDragSlot, std::make_shared<show::TDia>());
            m_dias.SetStandardTitle(GridDragTray, GridDragSlot);
        }
        cue.Dia = m_dias.GetDia(GridDragTray, GridDragSlot);
        Lane.AddCue(cue);
        break;
    default: {
        TDiaPanelModel& from = m_model.SlideLane(Source.Lane - FirstSlideLane);
        const int32_t index = m_edit.EditIndex;
        // A copy is added selected and alone in the selection; the original stays in place.
        if (copying(Source, Shift)) {
            deselectAll();
            cue.Selected = true;
            Lane.AddCue(cue);
            break;
        }
        // The cue is kept and disconnected before it is deleted, so a refused add can put it back.
        show::TCue kept;
        kept.CopyFrom(*from.GetCue(index));
        from.SetConnected(index, false);
        from.DeleteCue(index);
        if (!Lane.AddCue(cue))
            from.AddCue(kept); // the cue is never lost on the way
        break;
    }
    }
    m_model.BuildAllCueLists();
}

void TArrangerDragDrop::audioDrop(TAudioPanelModel& Lane, TDragSource Source, int32_t X,
                                  TShiftState Shift) {
    show::TSample& s = m_model.DragSample;
    const bool fromLane = Source.Kind == TDragSourceKind::Lane;
    // A lane element dropped with Shift keeps its time; everything else moves to the pointer.
    if (!fromLane || !(Shift & ssShift))
        s.MoveBy(SaturateInt32(int64_t{Lane.XToTime(X)} - s.Start()));
    // A new sample starts without waveform; an overview is built below when the lane shows
    // waveforms.
    if (!fromLane)
        s.SetShowWaveform(false);
    if (!Lane.CanPlaceSample(s)) {
        m_host.Beep();
        return;
    }
    TAudioPanelModel* from = fromLane ? &m_model.AudioLane(Source.Lane) : nullptr;
    const bool moving = from && !copying(Source, Shift);
    if (from && !moving) {
        deselectAll();
        s.SetSelected(true);
    }
    show::TSample kept;
    // The copy for putting the sample back is made before anything is deleted, so a failing copy
    // leaves both lanes unchanged.
    try {
        if (moving)
            kept.Assign(from->GetSample(m_edit.EditIndex));
    } catch (const std::exception& e) {
        m_host.Inform(e.what(), true);
        return;
    }
    if (moving)
        from->DeleteElement(m_edit.EditIndex);
    bool added = false;
    try {
        added = Lane.AddSample(s);
    } catch (const std::exception& e) {
        m_host.Inform(e.what(), true);
    }
    // Failures while putting the sample back are ignored.
    if (!added && moving) {
        // The sample is never lost on the way: it goes back where it was
        // (its copy was made from the same wave a moment ago).
        try {
            from->AddSample(kept);
        } catch (const std::exception&) {
        }
    }
    // Only a new sample added to a waveform lane gets an overview here.
    if (!added || fromLane || !Lane.WaveForm())
        return;
    // The sample just added is found by the time one past its start, which lies inside it.
    if (show::TSample* placed = Lane.GetSample(Lane.CoveringIndex(s.Start() + 1))) {
        try {
            m_model.BuildWaveOverview(*placed);
            placed->SetShowWaveform(true);
        } catch (const std::exception& e) {
            m_host.Inform(e.what(), true);
        }
        Lane.RedrawRange(placed->Start(), placed->GetEndTime());
    }
}

void TArrangerDragDrop::auxDrop(TAuxPanelModel& Lane, TDragSource Source, int32_t X,
                                TShiftState Shift) {
    show::TAuxCue& cue = m_model.DragAuxCue;
    const bool fromLane = Source.Kind == TDragSourceKind::Lane;
    // Same timing rule as for samples: only a lane element dropped with Shift keeps its time.
    if (!fromLane || !(Shift & ssShift))
        cue.SetTime(Lane.XToTime(X));
    if (fromLane) {
        if (copying(Source, Shift)) {
            deselectAll();
            cue.Selected = true;
        } else {
            // A move deletes the original from its lane before the template is added to the
            // target.
            m_model.AuxLane(Source.Lane - FirstAuxLane).DeleteElement(m_edit.EditIndex);
        }
    }
    Lane.AddCue(cue);
    m_model.BuildAuxList();
}

bool TArrangerDragDrop::PlaceNewSlide() {
    int32_t tray = 0;
    int32_t slot = 0;
    if (!FindNewSlidePlace(m_model.DragCue, m_model.ProjectorCueLists(), m_dias, m_settings, tray,
                           slot)) {
        // Every slot and the light table are full: a slide outside the
        // store would never be saved.
        m_host.Beep();
        return false;
    }
    // The found place gets a new slide with the standard title, and the template cue uses it.
    m_dias.SetDia(tray, slot, std::make_shared<show::TDia>());
    m_dias.SetStandardTitle(tray, slot);
    m_model.DragCue.Dia = m_dias.GetDia(tray, slot);
    return true;
}

// --- The waste bin and the Chef button ---------------------------------------------------

bool TArrangerDragDrop::RecyclerDragOver(TDragSource Source) const {
    // A lane element needs the recorded edit element, a lane button needs an existing lane, a grid
    // drag needs a slide in its slot; every other source is refused.
    switch (Source.Kind) {
    case TDragSourceKind::Lane: {
        const TLanePanelModel* lane = m_model.Parts().Lane(Source.Lane);
        return lane && m_edit.EditLane == Source.Lane && m_edit.EditIndex >= 0 &&
               m_edit.EditIndex < lane->GetCount();
    }
    case TDragSourceKind::LaneButton:
        return m_model.Parts().Lane(Source.Lane) != nullptr;
    case TDragSourceKind::SlideGrid:
        return gridSlide() != nullptr;
    default:
        return false;
    }
}

void TArrangerDragDrop::RecyclerDragDrop(TDragSource Source) {
    if (!RecyclerDragOver(Source))
        return;
    const int32_t laneIndex = Source.Lane;
    // The list of the lane's kind is rebuilt at once: it may not keep a
    // deleted or cleared cue.
    const auto rebuilt = [this, laneIndex] {
        if (laneIndex >= FirstAuxLane)
            m_model.BuildAuxList();
        else if (laneIndex >= FirstSlideLane)
            m_model.BuildAllCueLists();
        modified();
    };
    // A single element is deleted at once, without a question.
    if (Source.Kind == TDragSourceKind::Lane) {
        m_model.Lane(laneIndex).DeleteElement(m_edit.EditIndex);
        m_model.Lane(laneIndex).DragDuplicate = false;
        rebuilt();
        return;
    }
    if (Source.Kind == TDragSourceKind::LaneButton) {
        // An empty lane is left alone without asking.
        if (m_model.Lane(laneIndex).GetCount() == 0)
            return;
        m_host.Ask(show::LLStr(134), TButtons::YesNoCancel, [this, laneIndex, rebuilt](TAnswer answer) {
            if (answer != TAnswer::Yes)
                return;
            m_model.Lane(laneIndex).Clear();
            rebuilt();
        });
        return;
    }
    const int32_t tray = GridDragTray;
    const int32_t slot = GridDragSlot;
    const show::TDiaRef dia = gridSlide();
    // Deletes every cue showing the slide. The slot is emptied only if it still holds this slide
    // when this runs, since a question may come in between. Light table slides appear in no cue
    // list, so no lists are rebuilt for them.
    const auto freeSlide = [this, tray, slot, dia] {
        m_model.DeleteSlideCues(dia.get());
        if (m_dias.GetDia(tray, slot) == dia)
            m_dias.SetDia(tray, slot, nullptr);
        if (tray != show::LightTableTray)
            m_model.BuildAllCueLists();
        modified();
    };
    // An unused slide is freed without a question; a used one needs Ok.
    if (!m_model.IsSlideUsed(dia.get())) {
        freeSlide();
        return;
    }
    m_host.Ask(show::LLStr(291), TButtons::OkCancel, [freeSlide](TAnswer answer) {
        if (answer == TAnswer::Ok)
            freeSlide();
    });
}

void TArrangerDragDrop::ChefButtonClick() {
    m_host.Ask(show::LLStr(292), TButtons::YesNoCancel, [this](TAnswer answer) {
        // Yes saves first, No goes on without saving, Cancel stops.
        if (answer == TAnswer::Cancel)
            return;
        // Nothing moves unless the save the user asked for happened.
        if (answer == TAnswer::Yes && !m_main.SaveProjectFile())
            return;
        modified();
        // Unfixed slides go to the light table first; the assignment then spreads them over the
        // trays.
        m_dias.MoveUnfixedToLightTable();
        TTrayAssignment assignment(
            ArrangerTraySource(m_model, [this](bool busy) { m_host.BusyCursor(busy); }), m_dias,
            m_settings);
        const int32_t unplaced = assignment.AssignSlidesToTrays();
        m_model.BuildAllCueLists();
        m_model.RepaintSlideLanes();
        // Slides the assignment could not place are only reported as a count.
        if (unplaced > 0)
            m_host.Inform(show::FormatText("%d %s", {unplaced, show::LLStr(301)}), false);
    });
}

} // namespace arranger
