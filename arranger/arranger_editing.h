#pragma once
// TArrangerEditing: the arranger's editing with the mouse, without its
// window. It holds the element a popup, double click or drag refers to
// (TEditTarget) and the three parts that act on it: the mouse on the lanes
// and strips (arranger/arranger_mouse.h), the popups' commands
// (arranger/arranger_commands.h) and drag and drop
// (arranger/arranger_drag_drop.h). It wires the lanes' and strips' events
// when made and takes them back when it goes; the window that holds it
// answers TArrangerEditHost. Main thread only.

#include "arranger/arranger_commands.h"
#include "arranger/arranger_drag_drop.h"
#include "arranger/arranger_edit_host.h"
#include "arranger/arranger_mouse.h"

namespace arranger {

class TArrangerEditing {
public:
    TArrangerEditing(TArrangerModel& Model, TArrangerMainWindow& MainWindow, TArrangerEditHost& Host,
                     show::TDias& Dias = show::Dias,
                     const show::TSettings& Settings = show::Settings);
    ~TArrangerEditing();
    TArrangerEditing(const TArrangerEditing&) = delete;
    TArrangerEditing& operator=(const TArrangerEditing&) = delete;

    TEditTarget& Edit() { return m_edit; }
    TArrangerMouse& Mouse() { return m_mouse; }
    TArrangerCommands& Commands() { return m_commands; }
    TArrangerDragDrop& DragDrop() { return m_dragDrop; }

private:
    TArrangerModel& m_model;
    TEditTarget m_edit;
    TArrangerDragDrop m_dragDrop;
    TArrangerCommands m_commands;
    TArrangerMouse m_mouse;
};

} // namespace arranger
