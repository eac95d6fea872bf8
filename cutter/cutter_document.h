#pragma once
// TCutterDocument: the wave the cutter edits and everything that goes with
// it: the marker and cut lists, the volume envelope (the fade points of the
// wave), the clipboard on disk, the undo stack and the temporary files.
//
// Destructive edits (Delete, Trim, Paste, Paste as New) never change a file:
// each writes a new temporary wave in the cutter folder, builds the edited
// markers, fades and cuts and the overview for it, and loads it in place of
// the old one, which stays on the undo stack. A temporary file lives while
// the current wave or an undo record refers to it. Files the cutter writes
// for the user (exports, region files, the clipboard) reach their names by
// one rename, whole or not at all.
//
// The document talks to its window through TCutterDocumentView, whose
// defaults do nothing, so tests drive it without one. Positions are samples
// of the wave (its play format). Main thread only.

#include "cutter/cutter_folder.h"
#include "cutter/undo_stack.h"

#include "engine/mm_cut_list.h"
#include "engine/mm_enhanced_wave.h"
#include "engine/mm_envelope_model.h"
#include "engine/mm_marker_list.h"
#include "engine/mm_observer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cutter {

/// Bytes the cutter plays and renders at a time. Volume ramps step per
/// buffer, so exports use the playback's size and sound as it played.
inline constexpr int32_t CutterBufferSize = 4096;

/// Sets a wave's play range (the ends are held against each other).
void setRange(engine::TMMWave& Wave, int32_t Start, int32_t End);

// The cutter's own texts.
inline constexpr const char* SDiskFull = "Unable to write to file, disk full ?";
inline constexpr const char* SRegionLoadFailed = "Unable to load region file !";
inline constexpr const char* SNoUndo = "No undo available !";
inline constexpr const char* SOpenFile = "You can't overwrite a open file !";
inline constexpr const char* SFileExists = "File already exist, overwrite ?";
inline constexpr const char* SRemaining = "The remaining file must contain at least ";

/// What the document asks of the window.
class TCutterDocumentView {
public:
    virtual ~TCutterDocumentView() = default;
    /// A new wave comes: the window locks itself and the views let go of
    /// the old one.
    virtual void WaveUnloading() {}
    /// The wave (the document's Wave()) is loaded: the panels take its
    /// range, markers A and B and locator, the views show it. May raise
    /// (a wave the views cannot show); the document then clears itself.
    virtual void WaveLoaded() {}
    /// The cutter is empty after a failed load.
    virtual void WaveCleared() {}
    /// Undo puts markers A and B back.
    virtual void MarkersRestored(int32_t A, int32_t B) {}
    /// The cut list changed outside a load (views redraw their regions).
    virtual void CutsChanged() {}
    /// The wave took another file with the same contents (saved as a
    /// region): the views show it, keeping selection, locator and zoom.
    virtual void WaveFileChanged() {}
    /// A long operation starts (its caption), goes on (percent) and ends.
    virtual void ShowProgress(const std::string& Caption) {}
    virtual void Progress(int32_t Percent) {}
    virtual void HideProgress() {}
    /// An error box.
    virtual void ErrorBox(const std::string& Text) {}
    /// A Yes/No question; true for Yes.
    virtual bool Confirm(const std::string& Text) { return true; }
    /// The screen's width in pixels: the shortest wave the views can show.
    virtual int32_t ScreenWidth() const { return 1024; }
    /// The undo stack or the clip changed: the edit commands offered may
    /// differ now.
    virtual void CommandsChanged() {}
};

class TCutterDocument {
public:
    /// Envelope is the volume view's model (not owned); its points are the
    /// wave's fade points.
    explicit TCutterDocument(engine::TMMEnvelopeModel& Envelope);
    /// Resets undo and deletes the temporary files, the wave's own too.
    ~TCutterDocument();
    TCutterDocument(const TCutterDocument&) = delete;
    TCutterDocument& operator=(const TCutterDocument&) = delete;

    void SetView(TCutterDocumentView* View) { m_view = View ? View : &m_noView; }

    engine::TMMEnhancedWave& Wave() { return m_wave; }
    const engine::TMMEnhancedWave& Wave() const { return m_wave; }
    engine::TMMMarkerList& Markers() { return m_markers; }
    engine::TMMCutList& Cuts() { return m_cuts; }
    engine::TMMEnvelopeModel& Envelope() { return m_envelope; }
    engine::TMMEnhancedWave& Clip() { return m_clip; }
    /// The wave's fade points: one per envelope point.
    const engine::TMMFadeList& Fades() const { return m_wave.VolumeFades(); }
    /// The name the window shows for the wave (upper case).
    const std::string& Title() const { return m_title; }
    /// Samples of the wave (0 without one).
    int32_t DataLength() const { return m_wave.DataSize(); }

    bool Modified() const { return m_modified; }
    void SetModified(bool Value) { m_modified = Value; }
    /// Set by the progress panel's Cancel; ends the running operation.
    void Cancel() { m_cancel = true; }
    bool Cancelled() const { return m_cancel; }
    /// An operation is running: an edit, an export, a load building the
    /// wave's overview (the window ignores keys and menus).
    bool Busy() const { return m_busy; }

    // Loading.

    /// Loads Source (file, range, position, its cut list, markers and fade
    /// points) into the cutter. On failure the cutter is empty and the
    /// error passes on, unless the user cancelled.
    void LoadWave(const engine::TMMEnhancedWave& Source);
    /// A fresh cutter (no wave).
    void Clear();
    /// Opens a wave file (not the clipboard's): no markers, cuts or fades.
    /// Resets undo. Raises what the load raises.
    void OpenFile(const std::string& Name);
    /// Opens a region file; false after "Unable to load region file !".
    bool OpenRegion(const std::string& Name);

    // Edits (S..E a selection, P an insertion point, in samples). Each
    // returns whether it changed the cutter.

    bool Copy(int32_t S, int32_t E);
    /// Copy, then Delete.
    bool Cut(int32_t S, int32_t E);
    bool Delete(int32_t S, int32_t E);
    bool Trim(int32_t S, int32_t E);
    bool Paste(int32_t P);
    bool PasteAsNew();
    /// Adds a cut S..E, or removes the cut that holds S.
    void SkipSelection(int32_t S, int32_t E);
    /// The cut list was edited in place (a view resized a region): the
    /// wave plays the new list and the views redraw.
    void CutsEdited() { cutsEdited(); }

    // Clipboard.

    /// Reads the clipboard from its region file; on failure both files go
    /// and the clip is empty.
    void ReadClip();
    /// Reads it again when its file's size changed behind it.
    void RefreshClip();
    /// Samples the clip plays, 0 when empty.
    int32_t ClipLength() const;

    // Files.

    /// Writes the whole wave (range A..B, cuts and fades applied). Onto the
    /// wave's own file it is loaded again. False after an error box.
    bool ExportFile(const std::string& Name);
    /// Writes S..E (no cuts) as a wave, or with ".cut" in the name as a
    /// region file of that range; an edited wave, whose file goes with the
    /// cutter, is first copied beside the region file as ".wav" (asking
    /// before it replaces a file) and the region names the copy. Refuses
    /// the wave's own file.
    bool ExportSelection(const std::string& Name, int32_t S, int32_t E);
    /// Copies the wave (and its overview) beside the region file as
    /// ".wav", takes it and writes the region file; resets undo.
    bool SaveAsRegion(const std::string& Name);

    // Undo.

    /// Appends a record (nothing while Undo restores one).
    void PushUndo(TUndoRecord Record);
    /// Restores the newest record: false when there is none.
    bool Undo();
    /// Frees every record and deletes the temporary files.
    void ResetUndo();
    const TUndoStack& UndoStack() const { return m_undo; }
    /// Records of the lists as they are now.
    TUndoRecord MarkerListRecord() const;
    TUndoRecord EnvelopeRecord() const;
    TUndoRecord CutListRecord() const;
    TUndoRecord MarkersRecord(TUndoType Type, int32_t A, int32_t B) const;
    /// The temporary files the document made and still keeps.
    const std::vector<std::string>& TempFiles() const { return m_tempFiles; }

private:
    using TWriter = std::function<void(const std::string& Temp)>;
    using TBuilder = std::function<void(engine::TMMEnhancedWave& Scratch, const std::string& Temp)>;

    /// The frame of the destructive edits.
    bool runEdit(const std::string& Caption, const std::string& TempName, const TWriter& Write,
                 const TBuilder& Build, bool KeepUndo);
    /// The render wave set to the cutter wave's file, without cuts or fades.
    engine::TMMEnhancedWave& plainRender(int32_t Start, int32_t End);
    void saveRender(const std::string& Name);
    struct TSource {
        engine::TMMWave* Wave;
        int64_t* Samples; ///< counts the samples written from it (or null)
    };
    /// Writes the sources' play data one after the other, Piece bytes at a
    /// time, into a new file in Target's folder renamed over Target.
    void writeSources(const std::string& Target, const engine::TWaveFormatEx& Format,
                      const std::vector<TSource>& Sources, int32_t Piece);
    void setPlain(engine::TMMEnhancedWave& Wave, int32_t Start, int32_t End) const;
    void writePasted(const std::string& Temp, int32_t P, int32_t& ClipSamples);
    bool refuseShortResult(int32_t Remaining);
    /// Whether an undo record's wave is the file Name.
    bool recordedFile(const std::string& Name) const;
    /// Whether Name is one of the temporary files the cutter deletes.
    bool isTempFile(const std::string& Name) const;
    /// The frame of Copy and the exports: the progress panel, and the error
    /// box for a failure unless the user cancelled. True when Work ran through.
    bool runGuarded(const std::string& Caption, const std::function<void()>& Work);
    TWaveState currentState() const;
    void loadState(const TWaveState& State);
    void prepareScratch(const std::string& FileName);
    void releaseTempFile(const std::string& Name);
    void setEnvelopeFrom(const engine::TMMFadeList& Fades, int32_t Length);
    void cutsEdited();
    bool progress(int32_t Percent);
    void beginBusy(const std::string& Caption);
    void endBusy();
    void clearAll();

    engine::TMMEnvelopeModel& m_envelope;
    TCutterDocumentView m_noView;
    TCutterDocumentView* m_view = &m_noView;

    engine::TMMMarkerList m_markers;
    engine::TMMCutList m_cuts;
    engine::TMMEnhancedWave m_wave;
    // The scratch wave and its own lists: the result of an edit before it loads.
    engine::TMMMarkerList m_scratchMarkers;
    engine::TMMCutList m_scratchCuts;
    engine::TMMEnhancedWave m_scratch;
    engine::TMMMarkerList m_clipMarkers;
    engine::TMMEnhancedWave m_clip;
    int64_t m_clipFileSize = -1; ///< the size of clip.tmp the clip wave was read with
    engine::TMMCutList m_renderCuts;
    engine::TMMEnhancedWave m_render;
    engine::TMMObserver m_envelopeObserver;

    TUndoStack m_undo;
    std::vector<std::string> m_tempFiles;
    std::string m_title;
    bool m_modified = false;
    bool m_cancel = false;
    bool m_busy = false;
    bool m_undoing = false;
};

} // namespace cutter
