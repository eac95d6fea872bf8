#pragma once
// TProjectFiles: the project files (control/show_file.h) over the
// arranger's show document, as the main window opens and saves projects.
// It keeps the records of the samples the last read could not load, so
// that a save writes them back and changed wave folders load them.
// Main thread only.

#include "arranger/show_document.h"
#include "control/show_file.h"
#include "mainwin/show_files.h"

namespace mainwin {

class TProjectFiles : public TShowFiles {
public:
    /// The document must outlive this object.
    explicit TProjectFiles(arranger::TShowDocument& Document) : m_document(Document) {}

    void NewProject() override { m_unloaded = control::TUnloadedSamples{}; }
    TReadStatus ReadProject(const std::filesystem::path& Name) override;
    std::filesystem::path WriteProject(const std::filesystem::path& Name) override;
    void ReadMissingAudio(const std::filesystem::path& Name) override;
    void ResetUserCurves() override;

    /// The samples the last read could not load (nor a later ReadMissingAudio).
    const control::TUnloadedSamples& Unloaded() const { return m_unloaded; }

private:
    arranger::TShowDocument& m_document;
    control::TUnloadedSamples m_unloaded;
};

} // namespace mainwin
