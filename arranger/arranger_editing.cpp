/*
 * Points every lane's OnStartDrag at the drag-and-drop part while this object lives, and clears
 * those hooks on destruction so no lane calls into a destroyed object.
 */
#include "arranger/arranger_editing.h"

namespace arranger {

// m_edit and m_dragDrop are declared before the parts that take them by reference, so both exist
// when those parts are built.
TArrangerEditing::TArrangerEditing(TArrangerModel& Model, TArrangerMainWindow& MainWindow,
                                   TArrangerEditHost& Host, show::TDias& Dias,
                                   const show::TSettings& Settings)
    : m_model(Model), m_dragDrop(Model, MainWindow, Host, m_edit, Dias, Settings),
      m_commands(Model, MainWindow, Host, m_edit, m_dragDrop), m_mouse(Model, Host, m_edit) {
    for (int32_t i = 0; i < LaneCount; ++i)
        Model.Lane(i).OnStartDrag = [this](TMediaPanelModel& lane) {
            m_dragDrop.LaneStartDrag(lane.Tag);
        };
}

TArrangerEditing::~TArrangerEditing() {
    for (int32_t i = 0; i < LaneCount; ++i)
        m_model.Lane(i).OnStartDrag = nullptr;
}

} // namespace arranger
