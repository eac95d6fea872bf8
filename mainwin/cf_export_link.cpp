#include "mainwin/cf_export_link.h"

#include "mainwin/cue_file_exports.h"
#include "mainwin/main_model.h"

#include "platform/main_thread.h"

#include <stdexcept>
#include <system_error>

namespace mainwin {

namespace fs = std::filesystem;

TMainExportLink::TMainExportLink(TMainModel& Model, TMainView& View) : m_model(Model), m_view(View) {
    m_model.Mixdowns().OnRenderDone = [this](bool Complete) { renderDone(Complete); };
}

TMainExportLink::~TMainExportLink() {
    m_model.Mixdowns().OnRenderDone = nullptr;
}

void TMainExportLink::WriteCueFile(const fs::path& File, int32_t SignalMode) {
    if (SignalMode == 1)
        ExportOldShowFile(m_model, File);
    else
        ExportQuintaloTrack(m_model, m_view, File);
}

int64_t TMainExportLink::ShowLengthMs() const {
    return m_model.Mixdowns().ShowRenderEnd();
}

std::string TMainExportLink::ShowUseOfWave(const fs::path& File) const {
    return m_model.ShowUseOfWave(File.string());
}

void TMainExportLink::Start(const fs::path& File, bool WithCueSignal, Done OnDone) {
    assertMainThread();
    (void)WithCueSignal;
    if (m_model.Playing() || m_model.Rendering() || m_cancelled)
        throw std::runtime_error("the show is playing or being rendered.");
    m_file = File;
    // The wave writer takes an existing file for a wave to read and makes
    // its own file; the placeholder's unique name is what it writes.
    std::error_code ec;
    fs::remove(File, ec);
    m_done = std::move(OnDone);
    m_endedEarly.reset();
    m_model.ExportWaveFile = File;
    m_model.ExportPending = true;
    m_starting = true;
    m_model.Mixdowns().MergeAllClick();
    m_starting = false;
    if (m_endedEarly) {
        // Nothing runs: a cancel meanwhile has nothing left to unwind.
        m_cancelled = false;
        if (!m_done)
            return;
        m_done = nullptr;
        const std::string failure = m_model.Mixdowns().Failure();
        throw std::runtime_error(failure.empty() ? std::string("the show has nothing to render.") : failure);
    }
    if (m_cancelled && m_model.Rendering())
        m_model.BtnStopClick(); // cancelled while the render was being started
}

void TMainExportLink::Cancel() {
    assertMainThread();
    m_done = nullptr;
    if (m_starting) {
        m_cancelled = true;
        return;
    }
    if (!m_model.Rendering())
        return;
    m_cancelled = true;
    m_model.BtnStopClick();
}

void TMainExportLink::renderDone(bool Complete) {
    if (m_starting) {
        m_endedEarly = Complete;
        return;
    }
    if (m_cancelled) {
        // The run has unwound: its file is closed and goes (the export has
        // already removed it; a render started while it cancelled made it again).
        m_cancelled = false;
        std::error_code ec;
        fs::remove(m_file, ec);
        return;
    }
    if (!m_done)
        return;
    const Done done = std::move(m_done);
    m_done = nullptr;
    if (Complete) {
        done(Outcome::Complete, {});
        return;
    }
    const std::string failure = m_model.Mixdowns().Failure();
    done(failure.empty() ? Outcome::Cancelled : Outcome::Failed, failure);
}

} // namespace mainwin
