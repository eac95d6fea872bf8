#pragma once
// TMMWaveEditor: the window of a waveform view. Its model
// (cutter/wave_editor_model.h) holds every rule and composes the picture;
// the window forwards the mouse, copies the picture in one block, adds the
// marks and opens the selection menu on a plain click into the selection.
// Main thread.

#include "cutter/wave_editor_model.h"
#include "engine/ui/mm_marker_panel.h"

class QMenu;

namespace cutter {

class TMMWaveEditor : public engine::TMMCustomMarkerPanel {
public:
    /// 194 x 90 pixels.
    explicit TMMWaveEditor(QWidget* Parent = nullptr);

    TMMWaveEditorModel& Editor() { return static_cast<TMMWaveEditorModel&>(Model()); }
    const TMMWaveEditorModel& Editor() const { return static_cast<const TMMWaveEditorModel&>(Model()); }

    /// The menu a plain click into the selection opens (null: none).
    QMenu* SelectPopup() const { return m_selectPopup; }
    void SetSelectPopup(QMenu* Menu);

protected:
    QImage ComposeFrame() override;
    void CursorChanged(int32_t Cursor) override;

private:
    QMenu* m_selectPopup = nullptr;
};

} // namespace cutter
