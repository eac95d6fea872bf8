#pragma once
// TMMWaveEditorModel: the waveform view of the cutter without a window. It
// shows a wave from its overview cache as lines or spikes, scaled by a
// volume envelope, with the active range between markers A and B, the
// wave's skipped regions (its cut list) and a selection; the user makes,
// resizes and moves the selection, edits a skipped region by selecting it,
// or drags a zoom range. Markers, locator, grid and snapping come from the
// marker panel model it extends; positions are samples of the wave.
//
// The model composes its picture in its own 24-bit drawing canvas; the
// window (cutter/ui/wave_editor.h) forwards the mouse, copies the picture
// and adds the marks. Main thread only.

#include "engine/mm_bevel.h"
#include "engine/mm_dib_canvas.h"
#include "engine/mm_enhanced_wave.h"
#include "engine/mm_envelope_model.h"
#include "engine/mm_marker_panel_model.h"
#include "engine/mm_observer.h"
#include "engine/wave_display_data.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace cutter {

/// "File must contain at least <n> Samples" and "Unable to create Display Data".
class EMMWaveEditError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TMMWaveEditorKind : uint8_t { ekLines, ekSpikes };

/// Cursor numbers of the editor (the window gives them their shapes).
inline constexpr int32_t crWaveSize = 3001; ///< over a selection edge
inline constexpr int32_t crWaveHand = 3002; ///< inside the selection
inline constexpr int32_t crWaveZoom = 3003; ///< where a zoom drag starts

class TMMWaveEditorModel : public engine::TMMMarkerPanelModel {
public:
    using TRangeEvent = std::function<void(engine::TObject* Sender, int32_t Start, int32_t End)>;
    using TGenerateEvent = std::function<void(engine::TObject* Sender, int32_t Percent, bool& Cancel)>;
    using TPopupEvent = std::function<void(engine::TObject* Sender, int32_t X, int32_t Y)>;
    using TDrawBevelEvent =
        std::function<void(engine::TObject* Sender, engine::TMMDIBCanvas& Canvas, const engine::TRect& Rect)>;

    /// 194 x 90 pixels, a black background.
    TMMWaveEditorModel();
    /// Lets go of the envelope and the wave (and its overview).
    ~TMMWaveEditorModel() override;

    void SetBounds(int32_t Width, int32_t Height) override;

    // The wave.

    /// The editor's own wave, a copy of the one given.
    const engine::TMMEnhancedWave& Wave() const { return m_wave; }
    /// Shows a copy of Wave (file, range, position, cut list link): its
    /// overview is brought up to date (OnGenerate reports progress), the
    /// value range becomes the wave's length, A and B its play range and
    /// the locator its position. Raises EMMWaveEditError for a wave shorter
    /// than ScreenWidth samples or one whose overview cannot be made (the
    /// editor is empty then). A wave without a file empties the editor.
    void SetWave(const engine::TMMEnhancedWave& Wave);
    /// Forgets the wave (releasing its overview).
    void ClearWave();
    /// The shortest wave shown, in samples: the screen's width in pixels.
    int32_t ScreenWidth() const { return m_screenWidth; }
    void SetScreenWidth(int32_t Value) { m_screenWidth = Value; }
    /// The cut list the editor shows as skipped regions (the wave's link).
    engine::TMMCutList* CutList() const { return m_wave.CutList(); }
    /// The cut list changed: redraw the regions.
    void CutsChanged() { Repaint(); }

    // The envelope that scales the picture (not owned; null: none).
    engine::TMMEnvelopeModel* Envelope() const;
    void SetEnvelope(engine::TMMEnvelopeModel* Envelope);

    // Ranges.

    int32_t ActiveStart() const { return m_activeA; }
    int32_t ActiveEnd() const { return m_activeB; }
    /// Each end held to the value range (-1 kept), reversed ends swapped;
    /// a change applies the selection again.
    void SetActiveRange(int32_t A, int32_t B, bool Redraw);
    /// Markers A and B and the active range together.
    void SetMarkersAB(int32_t A, int32_t B);
    int32_t SelStart() const { return m_selStart; }
    int32_t SelEnd() const { return m_selEnd; }
    bool HasSelection() const { return m_selStart >= 0 && m_selEnd > m_selStart; }
    /// Held to A..B (to the value range when the locator is not corralled),
    /// -1 kept, swapped when reversed; nothing or less becomes (-1, -1).
    void SetSelection(int32_t S, int32_t E, bool Notify);
    /// SetSelection with a repaint, then OnSelecting.
    void Selecting(int32_t S, int32_t E);
    /// SetSelection without a repaint, then OnSelectEnd.
    void SelectEnd(int32_t S, int32_t E);
    void Zooming(int32_t A, int32_t B);
    /// Widened to one sample per pixel inside the value range, shown when
    /// AutoZoom, then OnZoomEnd.
    void ZoomEnd(int32_t A, int32_t B);

    // Look and behaviour.

    TMMWaveEditorKind Kind() const { return m_kind; }
    void SetKind(TMMWaveEditorKind Value) { setLook(m_kind, Value); }
    bool Zoom() const { return m_zoom; }
    void SetZoom(bool Value) { m_zoom = Value; }
    bool AutoZoom() const { return m_autoZoom; }
    void SetAutoZoom(bool Value) { m_autoZoom = Value; }
    bool DeleteDisplayFile() const { return m_deleteDisplayFile; }
    void SetDeleteDisplayFile(bool Value) { m_deleteDisplayFile = Value; }
    bool DrawMidLine() const { return m_drawMidLine; }
    void SetDrawMidLine(bool Value) { setLook(m_drawMidLine, Value); }
    enum TWaveColorIndex : int32_t {
        wcBackground,
        wcForeground,
        wcInactive,
        wcMidLine,
        wcSelect,
        wcZoom,
        wcRegion,
        wcRegionBorder,
        wcCount
    };
    engine::TColor GetWaveColor(int32_t Index) const { return m_colors[Index]; }
    void SetWaveColor(int32_t Index, engine::TColor Value);
    /// A selection menu is set: a plain click into the selection opens it.
    bool HasSelectPopup() const { return m_hasSelectPopup; }
    void SetHasSelectPopup(bool Value) { m_hasSelectPopup = Value; }

    // Mapping and reading.

    /// Whether the display data came from the wave itself (zoomed in to
    /// sample resolution).
    bool SampleResolution() const { return m_sampleResolution; }
    /// The display buffer: one point per column (the width plus 20).
    const std::vector<engine::TDisplayPoint>& DisplayBuffer() const { return m_display; }
    /// Reads the display data of the visible range and repaints.
    void ReadDisplayData();
    void SetDisplayRange(int32_t MinX, int32_t MaxX, int32_t MinY, int32_t MaxY) override;

    // Hints, cursors, snapping.

    std::string GetHintAt(engine::TPoint Point) const override;
    int32_t GetCursorAt(engine::TPoint Point) const override;
    bool SnapX(int32_t X, int32_t& V) const override;
    /// The cut being edited by the running drag, -1 for none.
    int32_t EditedCut() const { return m_editCut; }
    /// A zoom drag's band (pixels) while it lasts.
    bool ZoomBand(engine::TRect& Band) const;

    // Painting.

    /// The picture, as large as the panel.
    engine::TMMDIBCanvas& Canvas() { return m_canvas; }
    /// Composes the picture: background, regions, selection, waveform,
    /// grid, outlines and the bevel (none for no bevel).
    void PaintEditor(const engine::TMMBevel* Bevel, engine::TColor Highlight, engine::TColor Face,
                     engine::TColor Shadow);

    // Events.
    TRangeEvent OnSelecting;
    TRangeEvent OnSelectEnd;
    TRangeEvent OnZooming;
    TRangeEvent OnZoomEnd;
    TGenerateEvent OnGenerate;
    TPopupEvent OnSelectPopup;
    TDrawBevelEvent OnDrawBevel;
    /// A skipped region is about to take a new start and length (Index),
    /// and has taken it.
    std::function<void(engine::TObject* Sender, int32_t Index)> OnCutChanging;
    std::function<void(engine::TObject* Sender, int32_t Index)> OnCutChanged;

protected:
    void MouseDown(engine::TMouseButton Button, engine::TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(engine::TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(engine::TMouseButton Button, engine::TShiftState Shift, int32_t X, int32_t Y) override;

private:
    enum class TDrag : uint8_t { None, New, ResizeStart, ResizeEnd, Move, Zoom };

    void releaseOverview(bool Clear);
    void clearMarks();
    void setupEnvelope();
    int32_t envelopeLevelAt(int32_t Sample) const;
    bool inSkippedRegion(int32_t Sample) const;
    /// A..B when the locator is corralled, else the value range.
    void activeLimits(int32_t& Low, int32_t& High) const;
    void limitsAround(int32_t V, int32_t& Low, int32_t& High) const;
    int32_t clampToLimits(int32_t V) const;
    bool nearStart(int32_t X) const;
    bool nearEnd(int32_t X) const;
    void drawWaveform(engine::TColor Highlight, engine::TColor Face, engine::TColor Shadow);
    void drawStrip(int32_t Top, int32_t H, bool Right, int32_t First, int32_t Last);

    engine::TMMEnhancedWave m_wave;
    std::string m_displayName; ///< the wave file whose overview is in use
    std::vector<engine::TDisplayPoint> m_display;
    bool m_sampleResolution = false;
    int32_t m_screenWidth = 1024;
    bool m_changing = false;

    engine::TMMEnvelopeModel* m_envelope = nullptr;
    engine::TMMObserver m_envelopeObserver;

    int32_t m_activeA = -1;
    int32_t m_activeB = -1;
    int32_t m_selStart = -1;
    int32_t m_selEnd = -1;

    TMMWaveEditorKind m_kind = TMMWaveEditorKind::ekLines;
    bool m_zoom = false;
    bool m_autoZoom = true;
    bool m_deleteDisplayFile = true;
    bool m_drawMidLine = true;
    bool m_hasSelectPopup = false;
    engine::TColor m_colors[wcCount] = {0, 16776960, 8421376, 8421504, 255, 16777215, 0, 12632256};

    engine::TMMDIBCanvas m_canvas;

    // The running drag.
    TDrag m_drag = TDrag::None;
    int32_t m_editCut = -1;
    int32_t m_anchor = 0;
    int32_t m_pressValue = 0;
    int32_t m_pressX = 0;
    int32_t m_moveStart = 0;
    int32_t m_moveEnd = 0;
    int32_t m_low = 0;
    int32_t m_high = 0;
    bool m_moved = false;
    int32_t m_zoomStartX = 0;
    int32_t m_zoomX = 0;
};

} // namespace cutter
