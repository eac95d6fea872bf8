#pragma once
// The slide windows' host in the program: the arranger model's cue lists,
// slide lanes and tray assignment, the main window's project and play keys,
// and the user through the editor dialog service (so tests answer the
// questions and the picture dialog). Main thread only.

#include "slides/slide_window_host.h"

#include <functional>

class QWidget;

namespace arranger {
class TArrangerMainWindow;
class TArrangerModel;
} // namespace arranger

namespace slides {

class TArrangerSlideHost : public TSlideWindowHost {
public:
    /// SaveProject saves the project under its name (the main window's
    /// command); without it nothing is saved and rearranging after Yes stops.
    TArrangerSlideHost(arranger::TArrangerModel& Model, arranger::TArrangerMainWindow& MainWindow,
                       std::function<bool()> SaveProject = {});

    /// The window the questions and dialogs belong to.
    void SetDialogParent(QWidget* Parent) { m_parent = Parent; }

    void BuildAllCueLists() override;
    void RepaintSlideCues(const show::TDia* Dia) override;
    void RepaintSlideLanes() override;
    int32_t CountSlideUses(const show::TDia* Dia) const override;
    void DeleteSlideCues(const show::TDia* Dia) override;
    int32_t AssignSlidesToTrays() override;
    void SetProjectModified() override;
    bool SaveProject() override;
    void HandlePlayKeys(uint16_t& Key) override;
    void Ask(const std::string& Text, TAskButtons Buttons, TAskKind Kind,
             std::function<void(TAnswer)> Done) override;
    void Inform(const std::string& Text, bool Error) override;
    void OpenPictures(const std::string& Title, const std::string& Filter,
                      std::function<void(std::vector<std::string> Files)> Done,
                      const arranger::TPictureChoice& Choice) override;
    void PictureReplaced(uint32_t ID) override;
    void BusyCursor(bool Busy) override;
    void ProcessPendingEvents() override;

private:
    arranger::TArrangerModel& m_model;
    arranger::TArrangerMainWindow& m_main;
    std::function<bool()> m_save;
    QWidget* m_parent = nullptr;
};

} // namespace slides
