/*
 * Binds five export menu items to TProjectExports and the curve button to the envelope window. It
 * also serves as the exports' host for choosing folders, painting progress and reacting to changed
 * pictures. Each menu click goes through the form's Guarded call. The exports object is built with
 * this object as its host and is owned by it through m_exports.
 */
#include "mainwin/ui/export_commands.h"

#include "arranger/ui/arranger_form.h"
#include "arranger/ui/editor_dialogs.h"
#include "arranger/ui/envelope_form.h"
#include "engine/ui/mm_speed_button.h"
#include "mainwin/main_model.h"
#include "mainwin/ui/main_form.h"
#include "slides/picture_mixer.h"
#include "slides/ui/dia_pult_form.h"
#include "slides/ui/tray_form.h"

#include <QAction>
#include <QLabel>

namespace mainwin {
namespace fs = std::filesystem;

TExportCommands::TExportCommands(TMainForm& Form, TPickFolder PickFolder)
    : m_form(Form), m_pickFolder(std::move(PickFolder)),
      m_exports(std::make_unique<TProjectExports>(Form.Model(), Form, *this)) {
    // A table of item names and member pointers lets one loop make every connection.
    const std::pair<const char*, void (TProjectExports::*)()> Items[] = {
        {"BitmapsExportItem", &TProjectExports::BitmapsExportItemClick},
        {"WaveExportItem", &TProjectExports::WaveExportItemClick},
        {"AllExportItem", &TProjectExports::AllExportItemClick},
        {"BitmapDeleteItem", &TProjectExports::BitmapDeleteItemClick},
        {"KlbToKlcFiles", &TProjectExports::KlbToKlcFilesClick},
    };
    for (const auto& [Name, Click] : Items)
        QObject::connect(&Form.MenuItem(Name), &QAction::triggered, &Form,
                         [this, Click = Click] { m_form.Guarded([this, Click] { (m_exports.get()->*Click)(); }); });
    Form.ToolButton("BtnKurve").OnClick = [this](engine::TMMSpeedButton*) { BtnKurveClick(); };
}

TExportCommands::~TExportCommands() = default;

void TExportCommands::BtnKurveClick() {
    arranger::TArrangerForm* Arranger = m_form.ArrangerForm();
    if (!Arranger)
        return;
    // The window gets the arranger's editors and is parented to the arranger window. It is freed
    // with deleteLater in the close callback, after its last use there.
    auto* Window = new arranger::TEnvelopeForm(&Arranger->Editing().Editors(), Arranger);
    arranger::EditorDialogs().ShowModal(*Window, [this, Window](bool) {
        // Whatever the window wrote back, the lanes show the curves anew.
        m_form.Model().SetProjectModified();
        // Without lanes, only the project flag changes.
        if (TMainArranger* Lanes = m_form.Model().Arranger())
            Lanes->RepaintSlideLanes();
        Window->deleteLater();
    });
}

std::optional<fs::path> TExportCommands::PickFolder(const std::string& Title, const fs::path& Start) {
    // With no dialog function, or an empty answer, no folder is returned.
    if (!m_pickFolder)
        return std::nullopt;
    const std::optional<std::string> Folder = m_pickFolder(&m_form, Title, Start.string());
    if (!Folder || Folder->empty())
        return std::nullopt;
    return fs::path(*Folder);
}

void TExportCommands::ShowProgress() {
    // The command runs without the event loop: the panel paints at once.
    if (arranger::TArrangerForm* Arranger = m_form.ArrangerForm())
        Arranger->StatusPanel(StatusHover).repaint();
}

void TExportCommands::PicturesChanged(const std::vector<uint32_t>& IDs) {
    // Each changed picture is dropped from the mixer first; then TrayForm and DiaPultForm refresh,
    // where they exist.
    if (slides::TPictureMixer* Mixer = slides::PictureMixer())
        for (const uint32_t ID : IDs)
            Mixer->ForgetPicture(ID);
    if (slides::TrayForm)
        slides::TrayForm->InvalidateGrid();
    if (slides::DiaPultForm)
        slides::DiaPultForm->RefreshAll();
}

} // namespace mainwin
