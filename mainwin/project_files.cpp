#include "mainwin/project_files.h"

namespace mainwin {

TShowFiles::TReadStatus TProjectFiles::ReadProject(const std::filesystem::path& Name) {
    m_unloaded = control::TUnloadedSamples{};
    const control::TShowFileReadResult Result = control::ReadShowFile(m_document, Name, true, 0);
    switch (Result.Status) {
    case control::TShowFileStatus::Read:
        m_unloaded = Result.Unloaded;
        return TReadStatus::Read;
    case control::TShowFileStatus::Missing:
        return TReadStatus::Missing;
    default:
        return TReadStatus::Refused;
    }
}

std::filesystem::path TProjectFiles::WriteProject(const std::filesystem::path& Name) {
    try {
        return control::WriteShowFile(m_document, Name, true);
    } catch (const control::EShowFileError& E) {
        throw ESaveError(E.what());
    }
}

void TProjectFiles::ReadMissingAudio(const std::filesystem::path& Name) {
    if (m_unloaded.empty())
        return;
    const control::TShowFileReadResult Result = control::ReadShowAudio(m_document, Name, m_unloaded);
    if (Result.Status == control::TShowFileStatus::Read)
        m_unloaded = Result.Unloaded;
    else if (Result.Status == control::TShowFileStatus::Rewritten)
        m_unloaded = control::TUnloadedSamples{}; // the file is no longer the one read
}

void TProjectFiles::ResetUserCurves() {
    control::ResetUserCurves(m_document.Curves());
}

} // namespace mainwin
