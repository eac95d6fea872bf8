#include "mainwin/recorder_command.h"

#include <exception>

namespace mainwin {

void TRecordCommand::setSyncOutput(bool On) {
    try {
        m_host.SetSyncOutput(On);
    } catch (const std::exception& e) {
        m_dialogs.ShowWarning(e.what());
    }
}

std::optional<std::string> TRecordCommand::Begin() {
    m_finished = false;
    // The recorder needs the sound card to itself.
    if (m_host.SyncOutput())
        setSyncOutput(false);
    m_host.SetRecordButtonDown(true);
    std::optional<std::string> file = AskRecordFileName(
        m_dialogs, [this](const std::string& File) { return m_host.ShowUseOfWave(File); });
    if (!file) {
        Finish(std::nullopt);
        return std::nullopt;
    }
    // The file stays as it is: a take takes its place at its first stop.
    return file;
}

void TRecordCommand::Finish(const std::optional<std::string>& InsertFile) {
    if (m_finished)
        return;
    m_finished = true;
    if (InsertFile)
        m_host.InsertWaveFile(*InsertFile);
    m_host.SetRecordButtonDown(false);
    if (m_host.SyncMode())
        setSyncOutput(true);
}

} // namespace mainwin
