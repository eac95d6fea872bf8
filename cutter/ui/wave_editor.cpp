/*
 * Wraps the wave editor model in a Qt panel. The constructor connects the model's selection-popup
 * event to the menu set by SetSelectPopup, shown at the click's global position through the Popup
 * hook. SetSelectPopup also tells the model whether a menu exists. ComposeFrame has the model
 * paint its canvas and copies the canvas into a frame. CursorChanged maps the model's wave cursors
 * to Qt shapes.
 */
#include "cutter/ui/wave_editor.h"

#include "cutter/ui/cutter_services.h"
#include "engine/ui/dib_canvas_image.h"

#include <QMenu>
#include <QPainter>

namespace cutter {

using namespace engine;

TMMWaveEditor::TMMWaveEditor(QWidget* Parent)
    : TMMCustomMarkerPanel(std::make_unique<TMMWaveEditorModel>(), Parent) {
    resize(194, 90);
    Editor().OnSelectPopup = [this](TObject*, int32_t X, int32_t Y) {
        if (m_selectPopup)
            CutterDialogs().Popup(m_selectPopup, mapToGlobal(QPoint(X, Y)));
    };
}

void TMMWaveEditor::SetSelectPopup(QMenu* Menu) {
    m_selectPopup = Menu;
    // The model raises its popup event only when it has been told that a menu is set.
    Editor().SetHasSelectPopup(Menu != nullptr);
}

QImage TMMWaveEditor::ComposeFrame() {
    TMMWaveEditorModel& editor = Editor();
    editor.PaintEditor(&Bevel(), clBtnHighlight, clBtnFace, clBtnShadow);
    QImage frame(size(), QImage::Format_RGB32);
    QPainter painter(&frame);
    CopyToDC(painter, editor.Canvas(), {0, 0, width(), height()}, 0, 0);
    return frame;
}

void TMMWaveEditor::CursorChanged(int32_t Cursor) {
    switch (Cursor) {
    case crWaveSize:
        setCursor(Qt::SizeHorCursor);
        break;
    case crWaveHand:
        setCursor(Qt::OpenHandCursor);
        break;
    case crWaveZoom:
        setCursor(Qt::CrossCursor);
        break;
    default:
        TMMCustomMarkerPanel::CursorChanged(Cursor);
        break;
    }
}

} // namespace cutter
