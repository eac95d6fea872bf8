/*
 * Adapts the show file reading and writing of control to TShowFiles over one show document.
 * ReadProject maps the read status, WriteProject passes the unloaded records to the write and
 * turns its error into ESaveError, and ReadMissingAudio retries those records.
 */
#include "mainwin/project_files.h"

namespace mainwin {

TShowFiles::TReadStatus TProjectFiles::ReadProject(const std::filesystem::path& Name) {
    // Cleared first, so a missing or refused read leaves no old records.
    m_unloaded = control::TUnloadedSamples{};
    const control::TShowFileReadResult Result = control::ReadShowFile(m_document, Name, true, 0);
    switch (Result.Status) {
    case control::TShowFileStatus::Read:
        m_unloaded = Result.Unloaded;
        return Result.Damaged() ? TReadStatus::Damaged : TReadStatus::Read;
    case control::TShowFileStatus::Missing:
        return TReadStatus::Missing;
    default:
        return TReadStatus::Refused;
    }
}

std::filesystem::path TProjectFiles::WriteProject(const std::filesystem::path& Name) {
    try {
        return control::WriteShowFile(m_document, Name, true, &m_unloaded);
    } catch (const control::EShowFileError& E) {
        throw ESaveError(E.what());
    }
}

void TProjectFiles::ReadMissingAudio(const std::filesystem::path& Name) {
    if (m_unloaded.empty())
        return;
    // The records are replaced by whatever still could not be loaded.
    m_unloaded = control::ReadShowAudio(m_document, Name, m_unloaded).Unloaded;
}

void TProjectFiles::ResetUserCurves() {
    control::ResetUserCurves(m_document.Curves());
}

} // namespace mainwin
