/*
 * Keeps the cutter's wave with its cut list, marker list and fades, plus a scratch wave for
 * loading, a render wave for writing and a clip wave read from the clipboard file. Edits that
 * change samples (Delete, Trim, Paste, Paste as New) go through runEdit: a writer fills a new
 * temporary file, a builder sets the scratch wave's lists, the overview is rebuilt, an undo record
 * of the state still shown is pushed, and the scratch wave is loaded into the document. Temporary
 * files are listed in m_tempFiles and deleted only once neither the shown wave nor an undo record
 * names them. Long work runs between beginBusy and endBusy, and a cancel seen by progress becomes
 * TCancelled, which the runners swallow without an error box.
 */
#include "cutter/cutter_document.h"

#include "cutter/edit_rules.h"
#include "cutter/region_file.h"

#include "engine/mm_files.h"
#include "engine/mm_strings.h"
#include "engine/wave_display_data.h"
#include "engine/wave_io.h"

#include "platform/file_replacement.h"
#include "platform/ini_file.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <vector>

namespace cutter {

using namespace engine;
namespace fs = std::filesystem;

namespace {

/// Bytes of audio moved at a time while pasting.
constexpr int32_t PastePiece = 32768;
/// Room a write leaves free on the volume besides its own bytes.
constexpr int64_t WriteReserve = 65536;

/// The operation stopped because the user pressed Cancel.
struct TCancelled {};

} // namespace

// Example: with range 0..100 and a wanted range 200..300, moving the end to the data size first
// lets the start reach 200; setting the start first would meet the old end of 100.
void setRange(TMMWave& Wave, int32_t Start, int32_t End) {
    // The setters hold each end against the other: widen first.
    Wave.SetEndPos(Wave.DataSize());
    Wave.SetStartPos(Start);
    Wave.SetEndPos(End);
}

namespace {

// Only the path's last part is kept, uppercased byte by byte, e.g. "dir/song.wav" gives
// "SONG.WAV".
std::string upperFileName(const std::string& Name) {
    std::string title = fs::path(Name).filename().string();
    std::transform(title.begin(), title.end(), title.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return title;
}

// Only Text is uppercased, so Part must already be uppercase, as the ".CUT" caller passes it.
bool containsNoCase(const std::string& Text, std::string_view Part) {
    std::string upper = Text;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return upper.find(Part) != std::string::npos;
}

/// Copies a wave and its overview (when there is one) to To, whose overview
/// name the copy's is. Each copy keeps its original's modification time, so
/// the overview stays valid for the copied wave.
void copyWaveWhole(const std::string& From, const fs::path& To) {
    platform::ReplaceWithCopy(From, To);
    std::error_code error;
    const std::string overview = GetDisplayFileName(From);
    // Uses the error_code form, so a failed check counts as no overview and nothing is copied.
    if (fs::exists(overview, error))
        platform::ReplaceWithCopy(overview, MakeDisplayFileName(To.string()));
}

} // namespace

// Each wave is wired to its own lists. The clip may name a file that is not there yet, since the
// clipboard file is only made by Copy.
TCutterDocument::TCutterDocument(TMMEnvelopeModel& Envelope) : m_envelope(Envelope) {
    m_wave.SetCutList(&m_cuts);
    m_wave.SetMarkerList(&m_markers);
    m_scratch.SetCutList(&m_scratchCuts);
    m_scratch.SetMarkerList(&m_scratchMarkers);
    m_clip.SetMarkerList(&m_clipMarkers);
    m_clip.SetFileMustExist(false);
    // The wave's fade points are the envelope's points, whoever moves them.
    m_envelopeObserver.OnNotify = [this](TMMObserver*, void*) {
        m_wave.VolumeFades().AssignEnvelope(&m_envelope);
    };
    m_envelope.AddObserver(&m_envelopeObserver);
    ReadClip();
}

TCutterDocument::~TCutterDocument() {
    m_view = &m_noView; // the window may be going too
    // Cleared before removing the observer, so a late notification no longer touches m_wave.
    m_envelopeObserver.OnNotify = nullptr;
    m_envelope.RemoveObserver(&m_envelopeObserver);
    try {
        // Nothing shows the wave any more: its file goes too when it was an edit's.
        m_wave.FreeWave();
        ResetUndo();
    } catch (...) {
        // Leaving the window must not fail; what stays is found next time.
    }
}

// ---------------------------------------------------------------- loading

void TCutterDocument::setEnvelopeFrom(const TMMFadeList& Fades, int32_t Length) {
    TMMEnvelopePointList& points = m_envelope.Points();
    TMMUpdateScope update(points);
    // The range is never empty: a length of 0 still gives an X range of 0..1.
    m_envelope.SetRange(0, std::max(Length, 1), 0, 32768, 16384);
    points.FreeAll();
    if (Fades.Count() == 0) {
        m_envelope.ResetEndPoints();
        return;
    }
    // The ends stay on the range's ends and take the list's end levels;
    // the points between go in at their places.
    m_envelope.InsertPoint(TMMEnvelopePoint(0, Fades.Points(0).Level, false), false);
    m_envelope.InsertPoint(TMMEnvelopePoint(m_envelope.RangeMaxX(), Fades.Points(Fades.Count() - 1).Level, false),
                           false);
    for (int32_t i = 1; i < Fades.Count() - 1; ++i)
        m_envelope.InsertPoint(TMMEnvelopePoint(Fades.Points(i).Position, Fades.Points(i).Level, false),
                               false);
}

// Empties the wave and its lists and gives the envelope a default 44100 range with reset end
// points. The cut list is set on the wave again after clearing.
void TCutterDocument::clearAll() {
    m_wave.FreeWave();
    m_cuts.Clear();
    m_markers.Clear();
    m_wave.SetCutList(&m_cuts);
    TMMFadeList none;
    setEnvelopeFrom(none, 44100);
}

void TCutterDocument::Clear() {
    // The view hears of the unload before anything changes and of the cleared wave after.
    m_view->WaveUnloading();
    clearAll();
    m_title.clear();
    m_modified = false;
    m_view->WaveCleared();
}

// A call made while busy (from runEdit) leaves m_busy and the command update to the operation that
// set it; only a call that started the operation ends it.
void TCutterDocument::LoadWave(const TMMEnhancedWave& Source) {
    // The views build the wave's overview and report its progress, the
    // window handling events meanwhile: a load runs as an operation, and
    // what the commands offer is told again when it is over.
    const bool ownOperation = !m_busy;
    m_busy = true;
    const auto done = [&] {
        if (!ownOperation)
            return;
        m_busy = false;
        m_view->CommandsChanged();
    };
    m_view->WaveUnloading();
    try {
        // The same name may hold other samples now: the wave is read anew.
        m_wave.FreeWave();
        m_cuts.Clear();
        m_markers.Clear();
        m_wave.Assign(&Source);
        // A source that shares this document's lists brings nothing: they were cleared just above.
        // Loading m_scratch is how its lists become the document's.
        if (const TMMCutList* cuts = Source.CutList(); cuts && cuts != &m_cuts)
            SetCuts(m_cuts, CutsOf(*cuts));
        if (const TMMMarkerList* markers = Source.MarkerList(); markers && markers != &m_markers)
            SetMarkers(m_markers, MarkersOf(*markers));
        m_wave.SetCutList(&m_cuts);
        m_wave.SetMarkerList(&m_markers);
        setEnvelopeFrom(Source.VolumeFades(), m_wave.DataSize());
        m_view->WaveLoaded();
        m_modified = false;
    } catch (...) {
        clearAll();
        m_title.clear();
        m_view->WaveCleared();
        done();
        if (!m_cancel)
            throw;
        return;
    }
    done();
}

// Resets the scratch wave to FileName with empty cut and marker lists; its marker list stays
// m_scratchMarkers from the constructor.
void TCutterDocument::prepareScratch(const std::string& FileName) {
    m_scratch.FreeWave();
    m_scratchCuts.Clear();
    m_scratchMarkers.Clear();
    m_scratch.SetFileName(FileName);
    m_scratch.SetCutList(&m_scratchCuts);
}

void TCutterDocument::OpenFile(const std::string& Name) {
    // The clipboard file itself is never opened: Copy replaces it by renaming onto its name.
    if (SameFile(Name, ClipFileName()))
        return;
    m_cancel = false;
    prepareScratch(Name);
    m_title = upperFileName(Name);
    LoadWave(m_scratch);
    // Drops the undo records and with them the temporary files of the earlier wave.
    ResetUndo();
}

bool TCutterDocument::OpenRegion(const std::string& Name) {
    m_cancel = false;
    m_scratchCuts.Clear();
    m_scratchMarkers.Clear();
    // On failure the shown wave stays loaded, since LoadWave is not reached.
    if (!ReadRegionFile(m_scratch, Name)) {
        m_view->ErrorBox(SRegionLoadFailed);
        return false;
    }
    m_title = upperFileName(m_scratch.FileName());
    LoadWave(m_scratch);
    ResetUndo();
    return true;
}

// ------------------------------------------------------------------ busy

void TCutterDocument::beginBusy(const std::string& Caption) {
    // The cancel flag starts clear for each operation.
    m_cancel = false;
    m_busy = true;
    m_view->ShowProgress(Caption);
}

void TCutterDocument::endBusy() {
    m_busy = false;
    m_view->HideProgress();
}

// Reports a clamped percent (130 shows as 100) and returns whether cancel was asked; callers turn
// true into TCancelled.
bool TCutterDocument::progress(int32_t Percent) {
    m_view->Progress(std::clamp(Percent, 0, 100));
    return m_cancel;
}

// ------------------------------------------------------------ temp files

void TCutterDocument::releaseTempFile(const std::string& Name) {
    const auto it = std::find(m_tempFiles.begin(), m_tempFiles.end(), Name);
    // Only files this document registered are ever deleted.
    if (it == m_tempFiles.end())
        return;
    // Kept while the wave shows it or an undo record can bring it back.
    if (Name == m_wave.FileName() || SameFile(Name, m_wave.FileName()) || m_undo.RefersTo(Name))
        return;
    DeleteDisplayFile(Name);
    std::error_code ignored;
    fs::remove(Name, ignored);
    m_tempFiles.erase(std::find(m_tempFiles.begin(), m_tempFiles.end(), Name));
}

// ----------------------------------------------------------------- render

TMMEnhancedWave& TCutterDocument::plainRender(int32_t Start, int32_t End) {
    m_render.FreeWave();
    m_render.Assign(&m_wave);
    m_render.SetCutList(nullptr);
    m_render.SetFadeList(nullptr);
    setRange(m_render, Start, End);
    m_render.SetPosition(0);
    return m_render;
}

void TCutterDocument::saveRender(const std::string& Name) {
    m_render.OnProgress = [this](TObject*, int32_t Current, int32_t Total, bool& Cancel) {
        // Computed in 64 bits: Current 30,000,000 times 100 would overflow int32. A zero total
        // reports 100.
        Cancel = progress(Total > 0 ? int32_t(int64_t{Current} * 100 / Total) : 100);
    };
    try {
        m_render.SaveToFile(Name);
    } catch (...) {
        // The handler is removed on every path; a failure after cancel becomes TCancelled so the
        // runners show no error.
        m_render.OnProgress = nullptr;
        if (m_cancel)
            throw TCancelled{};
        throw;
    }
    m_render.OnProgress = nullptr;
}

// Refuses edits leaving fewer samples than the screen is wide, e.g. width 800 and 500 remaining
// shows the error and returns true.
bool TCutterDocument::refuseShortResult(int32_t Remaining) {
    const int32_t w = m_view->ScreenWidth();
    if (Remaining >= w)
        return false;
    m_view->ErrorBox(SRemaining + std::to_string(w) + " samples");
    return true;
}

// A snapshot of the shown wave for a utWave undo record.
TWaveState TCutterDocument::currentState() const {
    TWaveState state;
    state.FileName = m_wave.FileName();
    state.StartPos = m_wave.GetStartPos();
    state.EndPos = m_wave.GetEndPos();
    state.Position = m_wave.GetPosition();
    state.Markers = MarkersOf(m_markers);
    state.Cuts = CutsOf(m_cuts);
    state.Fades = FadesOf(m_wave.VolumeFades());
    return state;
}

// Sets the recorded lists, range and position on the scratch wave; LoadWave then copies them into
// the document's lists.
void TCutterDocument::loadState(const TWaveState& State) {
    prepareScratch(State.FileName);
    SetMarkers(m_scratchMarkers, State.Markers);
    SetCuts(m_scratchCuts, State.Cuts);
    m_scratch.SetCutList(&m_scratchCuts);
    SetFades(m_scratch.VolumeFades(), State.Fades);
    setRange(m_scratch, State.StartPos, State.EndPos);
    m_scratch.SetPosition(State.Position);
    LoadWave(m_scratch);
}

// Order matters: the temp file is registered before Write so a failure can delete it below; the
// undo record is pushed before LoadWave so currentState still reads the wave being replaced; the
// previous file is released only after the new wave shows.
bool TCutterDocument::runEdit(const std::string& Caption, const std::string& TempName,
                              const TWriter& Write, const TBuilder& Build, bool KeepUndo) {
    beginBusy(Caption);
    std::string temp;
    bool done = false;
    try {
        temp = CutterTempFileName(TempName);
        // The same name is listed once even when an earlier edit used it.
        if (std::find(m_tempFiles.begin(), m_tempFiles.end(), temp) == m_tempFiles.end())
            m_tempFiles.push_back(temp);
        Write(temp);
        prepareScratch(temp);
        Build(m_scratch, temp);
        m_view->ShowProgress("Building Peaks...");
        // An overview left under the new name by an earlier file of that name
        // is not this wave's.
        DeleteDisplayFile(temp);
        UpdateDisplayData(m_scratch, [this](TMMWave*, int32_t Percent, bool& Cancel) {
            Cancel = progress(Percent);
        });
        if (m_cancel)
            throw TCancelled{};
        if (KeepUndo) {
            TUndoRecord record;
            record.Type = utWave;
            record.Wave = currentState();
            record.Modified = m_modified;
            PushUndo(std::move(record));
        }
        const std::string previous = m_wave.FileName();
        // An edit without undo starts a new document named NEW.WAV.
        if (!KeepUndo)
            m_title = "NEW.WAV";
        try {
            LoadWave(m_scratch);
        } catch (const std::exception& e) {
            endBusy();
            m_view->ErrorBox(e.what());
            return false;
        }
        m_modified = true;
        if (!KeepUndo)
            ResetUndo();
        // The previous file stays when an undo record still names it.
        releaseTempFile(previous);
        done = true;
    } catch (const TCancelled&) {
    } catch (const std::exception&) {
        // Other failures show a disk-full message unless the user cancelled.
        if (!m_cancel)
            m_view->ErrorBox(SDiskFull);
    }
    endBusy();
    // A failed edit frees the scratch wave and deletes its new file.
    if (!done && !temp.empty()) {
        m_scratch.FreeWave();
        releaseTempFile(temp);
    }
    return done;
}

// ------------------------------------------------------------------ edits

bool TCutterDocument::Copy(int32_t S, int32_t E) {
    if (m_wave.IsEmpty() || S < 0 || E <= S)
        return false;
    std::string temp;
    const bool done = runGuarded("Copy...", [&] {
        temp = CutterTempFileName("temp");
        m_tempFiles.push_back(temp);
        plainRender(S, E);
        saveRender(temp);
        // The new clip takes the clip's name in one step; the old one is
        // never deleted first, so a failure keeps it.
        const std::string clip = ClipFileName();
        fs::rename(temp, clip);
        m_tempFiles.erase(std::find(m_tempFiles.begin(), m_tempFiles.end(), temp));
        temp.clear();
        // The clip's old overview is deleted because the renamed file now holds other samples.
        DeleteDisplayFile(clip);
        m_clip.FreeWave();
        m_clip.SetFileName(clip);
        // Markers and fades inside S..E are moved into the clip, and the region file beside it
        // saves them.
        CarryMarkers(m_markers, S, E, m_clipMarkers);
        CarryFades(m_wave.VolumeFades(), S, E, E - S, m_clip.VolumeFades());
        WriteRegionFile(m_clip, ClipRegionFileName());
        std::error_code error;
        // The size is remembered so RefreshClip can tell when the clipboard file changed.
        m_clipFileSize = int64_t(fs::file_size(clip, error));
    });
    if (!temp.empty())
        releaseTempFile(temp);
    if (done)
        m_view->CommandsChanged();
    return done;
}

bool TCutterDocument::Cut(int32_t S, int32_t E) {
    // Delete runs only after Copy succeeded; a refused Delete still leaves the new clip.
    return Copy(S, E) && Delete(S, E);
}

// Example: length 10000, S 2000, E 3000 leaves 9000 samples, refused when that is below the screen
// width.
bool TCutterDocument::Delete(int32_t S, int32_t E) {
    const int32_t length = m_wave.DataSize();
    if (m_wave.IsEmpty() || S < 0 || E <= S || E > length || refuseShortResult(length - (E - S)))
        return false;
    return runEdit(
        "Deleting...", "temp",
        [&](const std::string& temp) {
            // The whole wave is rendered with a single cut over S..E, so the written file lacks
            // exactly those samples.
            TMMEnhancedWave& render = plainRender(0, length);
            m_renderCuts.Clear();
            TMMCut cut;
            cut.Start = S;
            cut.Length = E - S;
            m_renderCuts.AddCut(cut);
            render.SetCutList(&m_renderCuts);
            saveRender(temp);
            render.SetCutList(nullptr);
        },
        [&](TMMEnhancedWave& scratch, const std::string&) {
            // Copies of the lists are shifted over the removed range in the scratch lists, so the
            // shown lists stay as they are until the load.
            SetMarkers(m_scratchMarkers, MarkersOf(m_markers));
            DeleteMarkers(m_scratchMarkers, S, E);
            SetFades(scratch.VolumeFades(), FadesOf(m_wave.VolumeFades()));
            DeleteFades(scratch.VolumeFades(), S, E, length);
            SetCuts(m_scratchCuts, CutsOf(m_cuts));
            DeleteCuts(m_scratchCuts, S, E);
            scratch.SetCutList(&m_scratchCuts);
        },
        true);
}

// Keeps only S..E. The builder sets no cuts, so the trimmed wave starts with an empty cut list.
bool TCutterDocument::Trim(int32_t S, int32_t E) {
    if (m_wave.IsEmpty() || S < 0 || E <= S || E > m_wave.DataSize() || refuseShortResult(E - S))
        return false;
    return runEdit(
        "Deleting...", "temp",
        [&](const std::string& temp) {
            plainRender(S, E);
            saveRender(temp);
        },
        [&](TMMEnhancedWave& scratch, const std::string&) {
            CarryMarkers(m_markers, S, E, m_scratchMarkers);
            CarryFades(m_wave.VolumeFades(), S, E, scratch.DataSize(), scratch.VolumeFades());
        },
        true);
}

void TCutterDocument::writeSources(const std::string& Target, const TWaveFormatEx& Format,
                                   const std::vector<TSource>& Sources, int32_t Piece) {
    // Pieces are whole blocks: Piece 32768 with nBlockAlign 6 gives 32766; a zero block align
    // counts as 1. total is in bytes, for progress.
    const int32_t block = std::max<int32_t>(Format.nBlockAlign, 1);
    const int32_t piece = std::max(Piece - Piece % block, block);
    int64_t total = 0;
    for (const TSource& source : Sources)
        total += int64_t{std::max(source.Wave->GetPlaySamples(), 0)} * block;

    // A new file beside the target, which takes its place once it is whole.
    platform::TFileReplacement replacement(Target);
    // Writing goes to the replacement's part file; Commit is reached only after every source is
    // written.
    const std::string temp = replacement.Part().string();
    TMMWave out;
    try {
        out.CreateFile(temp, &Format);
        std::vector<uint8_t> buffer(static_cast<size_t>(piece));
        int64_t written = 0;
        for (const TSource& source : Sources) {
            TMMWave& wave = *source.Wave;
            wave.SetPosition(0);
            wave.OpenFile();
            // Closes each source on leaving its loop, thrown out or not.
            struct Closer {
                TMMWave& wave;
                ~Closer() { wave.CloseFile(); }
            } closer{wave};
            for (;;) {
                const int32_t n = wave.ReadPlayData(buffer.data(), piece);
                if (n <= 0)
                    break;
                // Each piece needs its own bytes plus the 64 KiB reserve free on the volume.
                if (!EnoughDiskSpace(fs::path(temp), int64_t{n} + WriteReserve) ||
                    out.WriteData(buffer.data(), n) != n)
                    throw ECutterError(SDiskFull);
                written += n;
                // Counts whole sample frames written from this source: n bytes divided by the
                // block size.
                if (source.Samples)
                    *source.Samples += n / block;
                if (progress(total > 0 ? int32_t(written * 100 / total) : 100))
                    throw TCancelled{};
            }
        }
        out.CloseFile();
        replacement.Commit();
    } catch (...) {
        out.FreeWave();
        throw;
    }
}

// Like plainRender on a wave of the caller's, without resetting the position.
void TCutterDocument::setPlain(TMMEnhancedWave& Wave, int32_t Start, int32_t End) const {
    Wave.FreeWave();
    Wave.Assign(&m_wave);
    Wave.SetCutList(nullptr);
    Wave.SetFadeList(nullptr);
    setRange(Wave, Start, End);
}

// Writes the wave before P, the clip, then the wave from P on. ClipSamples is the clip's length as
// written in the play format, which can differ from its own length when converted.
void TCutterDocument::writePasted(const std::string& Temp, int32_t P, int32_t& ClipSamples) {
    const TWaveFormatEx format = *m_wave.GetPlayFormat();
    TMMEnhancedWave before, after;
    setPlain(before, 0, P);
    setPlain(after, P, m_wave.DataSize());
    // The clip is read in the cutter's play format, converted when its own differs.
    TMMEnhancedWave clip;
    clip.Assign(&m_clip);
    clip.SetCutList(nullptr);
    clip.SetFadeList(nullptr);
    clip.SetAutoPlayFormat(false);
    clip.SetPlayFormat(&format);
    clip.SetEndPos(clip.DataSize());
    int64_t clipSamples = 0;
    writeSources(Temp, format, {{&before, nullptr}, {&clip, &clipSamples}, {&after, nullptr}}, PastePiece);
    ClipSamples = int32_t(clipSamples);
}

bool TCutterDocument::Paste(int32_t P) {
    // P may equal the data size, which appends the clip.
    if (m_wave.IsEmpty() || ClipLength() <= 0 || P < 0 || P > m_wave.DataSize())
        return false;
    // c is set by the writer, which runEdit calls before the builder that uses it.
    int32_t c = 0;
    return runEdit(
        "Insert...", "temp", [&](const std::string& temp) { writePasted(temp, P, c); },
        [&](TMMEnhancedWave& scratch, const std::string&) {
            SetMarkers(m_scratchMarkers, MarkersOf(m_markers));
            PasteMarkers(m_scratchMarkers, m_clipMarkers, P, c);
            SetFades(scratch.VolumeFades(), FadesOf(m_wave.VolumeFades()));
            PasteFades(scratch.VolumeFades(), m_clip.VolumeFades(), P, c);
            SetCuts(m_scratchCuts, CutsOf(m_cuts));
            PasteCuts(m_scratchCuts, P, c);
            scratch.SetCutList(&m_scratchCuts);
        },
        true);
}

bool TCutterDocument::PasteAsNew() {
    if (ClipLength() <= 0)
        return false;
    // A name no one uses: the result of an earlier Paste as New may still be
    // the wave shown or an undo record's, and a cancel must leave it alone.
    const bool done = runEdit(
        "Copy...", "temp",
        [&](const std::string& temp) {
            // The whole clip is written with no cuts and no fades.
            m_render.FreeWave();
            m_render.Assign(&m_clip);
            m_render.SetCutList(nullptr);
            m_render.SetFadeList(nullptr);
            m_render.SetPosition(0);
            saveRender(temp);
        },
        [&](TMMEnhancedWave& scratch, const std::string&) {
            // The new wave takes the clip's markers and fades.
            SetMarkers(m_scratchMarkers, MarkersOf(m_clipMarkers));
            SetFades(scratch.VolumeFades(), FadesOf(m_clip.VolumeFades()));
        },
        false);
    return done;
}

void TCutterDocument::cutsEdited() {
    // Setting the list again makes the wave's play list take up the edited cuts.
    m_wave.SetCutList(&m_cuts); // the play list follows the edited cuts
    m_view->CutsChanged();
}

// Toggles a skip: when S lies in an existing cut that cut is removed and E is ignored; otherwise a
// cut S..E is added. The undo record is pushed before the change.
void TCutterDocument::SkipSelection(int32_t S, int32_t E) {
    if (m_wave.IsEmpty() || S < 0 || E <= S)
        return;
    PushUndo(CutListRecord());
    if (const int32_t i = m_cuts.IndexOfPosition(S); i >= 0) {
        m_cuts.Delete(i);
    } else {
        TMMCut cut;
        cut.Start = S;
        cut.Length = E - S;
        m_cuts.AddCut(cut);
    }
    m_modified = true;
    cutsEdited();
}

// -------------------------------------------------------------- clipboard

void TCutterDocument::ReadClip() {
    std::error_code error;
    const std::string clip = ClipFileName();
    const std::string region = ClipRegionFileName();
    // An unreadable region file removes both clipboard files and empties the clip.
    if (fs::exists(region, error)) {
        if (!ReadRegionFile(m_clip, region)) {
            fs::remove(clip, error);
            fs::remove(region, error);
            m_clip.FreeWave();
            m_clipMarkers.Clear();
            m_clip.VolumeFades().Clear();
        }
    } else {
        m_clip.FreeWave();
        m_clipMarkers.Clear();
        m_clip.SetFileName(clip);
    }
    const auto size = fs::file_size(clip, error);
    // -1 marks a missing clipboard file.
    m_clipFileSize = error ? -1 : int64_t(size);
    m_view->CommandsChanged();
}

// Reloads only when the size differs, including a file appearing or vanishing; a change keeping
// the size is not seen.
void TCutterDocument::RefreshClip() {
    std::error_code error;
    const auto size = fs::file_size(ClipFileName(), error);
    if ((error ? -1 : int64_t(size)) != m_clipFileSize)
        ReadClip();
}

int32_t TCutterDocument::ClipLength() const {
    // A negative play length counts as 0.
    return m_clip.IsEmpty() ? 0 : std::max(m_clip.GetPlaySamples(), 0);
}

// ------------------------------------------------------------------ files

bool TCutterDocument::isTempFile(const std::string& Name) const {
    return std::any_of(m_tempFiles.begin(), m_tempFiles.end(),
                       [&](const std::string& f) { return f == Name || SameFile(f, Name); });
}

// Only wave records name files.
bool TCutterDocument::recordedFile(const std::string& Name) const {
    for (const TUndoRecord& r : m_undo.Records())
        if (r.Type == utWave && SameFile(Name, r.Wave.FileName))
            return true;
    return false;
}

// Like runEdit without loading a new wave; the render is freed on every path.
bool TCutterDocument::runGuarded(const std::string& Caption, const std::function<void()>& Work) {
    beginBusy(Caption);
    bool done = false;
    try {
        Work();
        done = true;
    } catch (const TCancelled&) {
    } catch (const std::exception&) {
        if (!m_cancel)
            m_view->ErrorBox(SDiskFull);
    }
    m_render.FreeWave();
    endBusy();
    return done;
}

bool TCutterDocument::ExportFile(const std::string& Name) {
    if (m_wave.IsEmpty())
        return false;
    // Both are taken before writing, since the export may overwrite the file shown or one an undo
    // record names.
    const bool own = SameFile(Name, m_wave.FileName());
    const bool recorded = recordedFile(Name);
    const bool done = runGuarded("Export...", [&] {
        m_render.FreeWave();
        m_render.Assign(&m_wave);
        m_render.SetCutList(&m_cuts);
        m_render.SetFadeList(&m_wave.VolumeFades());
        writeSources(Name, *m_wave.GetPlayFormat(), {{&m_render, nullptr}}, CutterBufferSize);
    });
    if (!done)
        return false;
    // A file the user exported to is the user's, whatever it was before.
    if (const auto it = std::find(m_tempFiles.begin(), m_tempFiles.end(), Name); it != m_tempFiles.end())
        m_tempFiles.erase(it);
    // The shown file now holds the rendered samples with cuts and fades applied: it is reloaded,
    // its old overview dropped, and undo reset since records describe the old samples.
    if (own) {
        m_view->WaveUnloading();
        DeleteDisplayFile(m_wave.FileName());
        prepareScratch(Name);
        LoadWave(m_scratch);
        m_modified = false;
        ResetUndo();
    } else if (recorded) {
        ResetUndo();
    }
    return true;
}

bool TCutterDocument::ExportSelection(const std::string& Name, int32_t S, int32_t E) {
    if (m_wave.IsEmpty() || S < 0 || E <= S)
        return false;
    if (SameFile(Name, m_wave.FileName())) {
        m_view->ErrorBox(SOpenFile);
        return false;
    }
    // A name containing ".CUT" anywhere, in any case, is exported as a region file rather than as
    // audio.
    const bool region = containsNoCase(Name, ".CUT");
    // A region file must name a wave that outlives the cutter: an edit's
    // temporary file goes when the cutter closes, so the edited wave is
    // saved beside the region first, as Save As Region does.
    const bool keepWave = region && isTempFile(m_wave.FileName());
    // Example: "a.cut" keeps the wave as "a.wav".
    const fs::path kept = fs::path(Name).replace_extension(".wav");
    std::error_code error;
    if (keepWave && fs::exists(kept, error) && !m_view->Confirm(SFileExists))
        return false;
    const bool recorded = recordedFile(Name) || (keepWave && recordedFile(kept.string()));
    const bool done = runGuarded("Export...", [&] {
        // A region export renders no audio: it writes the range S..E of the wave (or its kept
        // copy) with all its lists.
        if (region) {
            TMMEnhancedWave part;
            part.Assign(&m_wave);
            if (keepWave) {
                copyWaveWhole(m_wave.FileName(), kept);
                const int32_t position = m_wave.GetPosition();
                part.SetFileName(kept.string());
                part.SetPosition(position);
            }
            part.SetFadeList(&m_wave.VolumeFades());
            part.SetCutList(&m_cuts);
            part.SetMarkerList(&m_markers);
            setRange(part, S, E);
            WriteRegionFile(part, Name);
        } else {
            // A plain export writes S..E with fades but without cuts.
            m_render.FreeWave();
            m_render.Assign(&m_wave);
            m_render.SetCutList(nullptr);
            m_render.SetFadeList(&m_wave.VolumeFades());
            setRange(m_render, S, E);
            writeSources(Name, *m_wave.GetPlayFormat(), {{&m_render, nullptr}}, CutterBufferSize);
        }
    });
    // An undo record naming an overwritten file can no longer be restored, so all records go.
    if (done && recorded)
        ResetUndo();
    return done;
}

bool TCutterDocument::SaveAsRegion(const std::string& Name) {
    if (m_wave.IsEmpty())
        return false;
    // The wave lives beside the region under the region's name with ".wav".
    const fs::path wave = fs::path(Name).replace_extension(".wav");
    const bool same = SameFile(wave.string(), m_wave.FileName());
    std::error_code error;
    if (!same && fs::exists(wave, error) && !m_view->Confirm(SFileExists))
        return false;
    try {
        // The shown wave moves to the copy: fades, cuts, range and position are set again after
        // SetFileName.
        if (!same) {
            copyWaveWhole(m_wave.FileName(), wave);
            const int32_t a = m_wave.GetStartPos(), b = m_wave.GetEndPos();
            const int32_t position = m_wave.GetPosition();
            m_wave.SetFileName(wave.string());
            m_wave.VolumeFades().AssignEnvelope(&m_envelope);
            m_wave.SetCutList(&m_cuts);
            setRange(m_wave, a, b);
            m_wave.SetPosition(position);
        }
        WriteRegionFile(m_wave, Name);
    } catch (const std::exception&) {
        m_view->ErrorBox(SDiskFull);
        return false;
    }
    m_title = upperFileName(wave.string());
    ResetUndo();
    m_modified = false;
    m_view->WaveFileChanged();
    return true;
}

// ------------------------------------------------------------------- undo

void TCutterDocument::PushUndo(TUndoRecord Record) {
    // Ignored while undoing, so restoring a state records nothing. A record pushed out of the
    // stack releases its file.
    if (m_undoing)
        return;
    std::optional<TUndoRecord> dropped = m_undo.Push(std::move(Record));
    if (dropped && dropped->Type == utWave)
        releaseTempFile(dropped->Wave.FileName);
    m_view->CommandsChanged();
}

bool TCutterDocument::Undo() {
    std::optional<TUndoRecord> record = m_undo.Pop();
    if (!record)
        return false;
    m_undoing = true;
    try {
        switch (record->Type) {
        case utMarkerA:
        case utMarkerB:
        case utMarkers: {
            // utMarkerA restores only the start, utMarkerB only the end, utMarkers both: with A
            // 100 for utMarkerA and range 500..900, the result is 100..900.
            const int32_t a = record->Type == utMarkerB ? m_wave.GetStartPos() : record->A;
            const int32_t b = record->Type == utMarkerA ? m_wave.GetEndPos() : record->B;
            setRange(m_wave, a, b);
            m_view->MarkersRestored(a, b);
            break;
        }
        case utMarkerList:
            SetMarkers(m_markers, record->Markers);
            break;
        case utEnvelope: {
            TMMEnvelopePointList& points = m_envelope.Points();
            TMMUpdateScope update(points);
            points.FreeAll();
            const auto& e = record->Envelope;
            // The ends go in first, as in setEnvelopeFrom; fewer than two saved points reset the
            // end points.
            if (e.size() >= 2) {
                m_envelope.InsertPoint(TMMEnvelopePoint(e.front().X, e.front().Y, false), false);
                m_envelope.InsertPoint(TMMEnvelopePoint(e.back().X, e.back().Y, false), false);
                for (size_t i = 1; i + 1 < e.size(); ++i)
                    m_envelope.InsertPoint(TMMEnvelopePoint(e[i].X, e[i].Y, false), false);
            } else {
                m_envelope.ResetEndPoints();
            }
            break;
        }
        case utCutList:
            SetCuts(m_cuts, record->Cuts);
            cutsEdited();
            break;
        case utWave: {
            const std::string current = m_wave.FileName();
            m_cancel = false;
            loadState(record->Wave);
            // The file shown before is released after the recorded state loads, and stays if
            // another record names it.
            releaseTempFile(current);
            break;
        }
        }
    } catch (...) {
        // Cleared before rethrowing so later edits record again.
        m_undoing = false;
        throw;
    }
    m_modified = record->Modified;
    m_undoing = false;
    m_view->CommandsChanged();
    return true;
}

void TCutterDocument::ResetUndo() {
    m_undo.Clear();
    // A copy is walked because releaseTempFile erases from m_tempFiles; the file still shown
    // stays.
    const std::vector<std::string> files = m_tempFiles;
    for (const std::string& f : files)
        releaseTempFile(f);
    m_view->CommandsChanged();
}

// Each record keeps the modified flag of the moment, restored by Undo.
TUndoRecord TCutterDocument::MarkerListRecord() const {
    TUndoRecord r;
    r.Type = utMarkerList;
    r.Markers = MarkersOf(m_markers);
    r.Modified = m_modified;
    return r;
}

TUndoRecord TCutterDocument::EnvelopeRecord() const {
    TUndoRecord r;
    r.Type = utEnvelope;
    for (int32_t i = 0; i < m_envelope.PointCount(); ++i)
        r.Envelope.push_back({m_envelope.Point(i).X, m_envelope.Point(i).Y});
    r.Modified = m_modified;
    return r;
}

TUndoRecord TCutterDocument::CutListRecord() const {
    TUndoRecord r;
    r.Type = utCutList;
    r.Cuts = CutsOf(m_cuts);
    r.Modified = m_modified;
    return r;
}

// A and B are the start and end the range returns to; which of them Undo uses depends on Type.
TUndoRecord TCutterDocument::MarkersRecord(TUndoType Type, int32_t A, int32_t B) const {
    TUndoRecord r;
    r.Type = Type;
    r.A = A;
    r.B = B;
    r.Modified = m_modified;
    return r;
}

} // namespace cutter
