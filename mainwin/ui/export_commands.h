#pragma once
// The main window's picture and wave commands (mainwin/project_exports.h)
// on its menu items, and the curve button: the project export menu's
// picture, wave and whole-project exports, the deletion of the picture
// files and the conversion of the preview files, each asking its folder
// through the main window's folder dialog; and BtnKurve, which opens the
// curve window modally over the arranger. Main thread only.

#include "mainwin/project_exports.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace mainwin {

class TMainForm;

class TExportCommands : public TProjectExportsHost {
public:
    /// The folder dialog: parent, title, the folder shown; none when cancelled.
    using TPickFolder =
        std::function<std::optional<std::string>(QWidget* Parent, const std::string& Title, const std::string& Folder)>;

    /// Connects to Form's items BitmapsExportItem, WaveExportItem,
    /// AllExportItem, BitmapDeleteItem, KlbToKlcFiles and its button BtnKurve.
    TExportCommands(TMainForm& Form, TPickFolder PickFolder);
    ~TExportCommands() override;
    TExportCommands(const TExportCommands&) = delete;
    TExportCommands& operator=(const TExportCommands&) = delete;

    TProjectExports& Exports() { return *m_exports; }
    /// The curve window, modal, owned by the arranger window; when it
    /// closes (however) the project is marked modified and the slide lanes
    /// redraw their visible range.
    void BtnKurveClick();

    // TProjectExportsHost
    std::optional<std::filesystem::path> PickFolder(const std::string& Title,
                                                    const std::filesystem::path& Start) override;
    void ShowProgress() override;
    void PicturesChanged(const std::vector<uint32_t>& IDs) override;

private:
    TMainForm& m_form;
    TPickFolder m_pickFolder;
    std::unique_ptr<TProjectExports> m_exports;
};

} // namespace mainwin
