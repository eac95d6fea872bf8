/*
 * Routes the slide windows' host calls to the arranger model (cue lists, slide lanes, slide uses),
 * the main window (project modified, play keys), the editor dialog service (questions, messages,
 * picture dialog), the picture cache and the Qt cursor. The dialog parent comes from
 * SetDialogParent and stays null until it is set.
 */
#include "slides/ui/arranger_slide_host.h"

#include "arranger/arranger_links.h"
#include "arranger/arranger_model.h"
#include "arranger/tray_assignment.h"
#include "arranger/ui/editor_dialogs.h"
#include "show/ui/dia_cache.h"

#include <QApplication>

namespace slides {

TArrangerSlideHost::TArrangerSlideHost(arranger::TArrangerModel& Model, arranger::TArrangerMainWindow& MainWindow,
                                       std::function<bool()> SaveProject)
    : m_model(Model), m_main(MainWindow), m_save(std::move(SaveProject)) {}

void TArrangerSlideHost::BuildAllCueLists() { m_model.BuildAllCueLists(); }

void TArrangerSlideHost::RepaintSlideCues(const show::TDia* Dia) { m_model.RepaintSlideCues(Dia); }

void TArrangerSlideHost::RepaintSlideLanes() { m_model.RepaintSlideLanes(); }

int32_t TArrangerSlideHost::CountSlideUses(const show::TDia* Dia) const { return m_model.CountSlideUses(Dia); }

void TArrangerSlideHost::DeleteSlideCues(const show::TDia* Dia) { m_model.DeleteSlideCues(Dia); }

int32_t TArrangerSlideHost::AssignSlidesToTrays() {
    // The tray source reaches the model and turns the busy cursor on and off through BusyCursor
    // while the assignment runs; its result is returned unchanged.
    arranger::TTrayAssignment Assignment(arranger::ArrangerTraySource(m_model, [this](bool Busy) { BusyCursor(Busy); }));
    return Assignment.AssignSlidesToTrays();
}

void TArrangerSlideHost::SetProjectModified() { m_main.SetProjectModified(); }

// Without a save function this returns false.
bool TArrangerSlideHost::SaveProject() { return m_save && m_save(); }

void TArrangerSlideHost::HandlePlayKeys(uint16_t& Key) { m_main.HandlePlayKeys(Key); }

void TArrangerSlideHost::Ask(const std::string& Text, TAskButtons Buttons, TAskKind,
                             std::function<void(TAnswer)> Done) {
    // The kind is ignored; every button set other than OkCancel is asked as YesNoCancel.
    arranger::EditorDialogs().Ask(m_parent, Text,
                                  Buttons == TAskButtons::OkCancel ? arranger::TButtons::OkCancel
                                                                   : arranger::TButtons::YesNoCancel,
                                  std::move(Done));
}

void TArrangerSlideHost::Inform(const std::string& Text, bool Error) {
    arranger::EditorDialogs().Inform(m_parent, Text, Error);
}

void TArrangerSlideHost::OpenPictures(const std::string& Title, const std::string& Filter,
                                      std::function<void(std::vector<std::string> Files)> Done,
                                      const arranger::TPictureChoice& Choice) {
    arranger::EditorDialogs().OpenPictures(m_parent, Title, Filter, std::move(Done), Choice);
}

void TArrangerSlideHost::PictureReplaced(uint32_t ID) {
    // With no picture cache there is nothing to invalidate; otherwise the cached picture of that
    // ID is dropped.
    if (show::DiaCache)
        show::DiaCache->Invalidate(ID);
}

void TArrangerSlideHost::BusyCursor(bool Busy) {
    // Qt stacks override cursors, so each BusyCursor(true) needs a matching BusyCursor(false).
    if (Busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TArrangerSlideHost::ProcessPendingEvents() {
    // Paints only: a click during the import must not start another command.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace slides
