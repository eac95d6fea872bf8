#pragma once
// TProjectFiles: the project files (control/show_file.h) over the
// arranger's show document, as the main window opens and saves projects.
// It keeps what the last read could not load, so that changed wave folders
// read only those samples again. Main thread only.

#include "arranger/show_document.h"
#include "control/show_file.h"
#include "mainwin/show_files.h"

namespace mainwin {

class TProjectFiles : public TShowFiles {
public:
    /// The document must outlive this object.
    explicit TProjectFiles(arranger::TShowDocument& Document) : m_document(Document) {}

    TReadStatus ReadProject(const std::filesystem::path& Name) override;
    std::filesystem::path WriteProject(const std::filesystem::path& Name) override;
    void ReadMissingAudio(const std::filesystem::path& Name) override;
    void ResetUserCurves() override;

    /// The samples the last read could not load.
    const control::TUnloadedSamples& Unloaded() const { return m_unloaded; }

private:
    arranger::TShowDocument& m_document;
    control::TUnloadedSamples m_unloaded;
};

} // namespace mainwin
