#pragma once
// The main window behind the CompactFlash export's rules (TTOLPModel): the
// cue file comes from the main window's two cue-file exports, and the show
// is rendered by the mixdowns' whole-show render with ExportPending set,
// into the file the export names, with the cue signal as CueSignalMode
// says. A render stopped from elsewhere (the stop button, Space) reaches the
// export as Cancelled, a cut-short one as Failed with the reason; a
// cancelled render's file is removed once the run has unwound. Main thread.

#include "mainwin/main_view.h"
#include "mainwin/tolp_export.h"

#include <filesystem>
#include <optional>
#include <string>

namespace mainwin {

class TMainModel;

class TMainExportLink : public TTOLPHost, public TShowRender {
public:
    /// Takes the renders' OnRenderDone for as long as it lives.
    TMainExportLink(TMainModel& Model, TMainView& View);
    ~TMainExportLink() override;
    TMainExportLink(const TMainExportLink&) = delete;
    TMainExportLink& operator=(const TMainExportLink&) = delete;

    // TTOLPHost
    void WriteCueFile(const std::filesystem::path& File, int32_t SignalMode) override;
    int64_t ShowLengthMs() const override;
    std::string ShowUseOfWave(const std::filesystem::path& File) const override;

    // TShowRender. The render carries the cue signal exactly when
    // CueSignalMode is not 0, which is what the export asks (WithCueSignal).
    void Start(const std::filesystem::path& File, bool WithCueSignal, Done OnDone) override;
    void Cancel() override;

private:
    void renderDone(bool Complete);

    TMainModel& m_model;
    TMainView& m_view;
    Done m_done;
    std::filesystem::path m_file;      ///< the running render's file
    bool m_starting = false;           ///< inside Start
    std::optional<bool> m_endedEarly;  ///< the render ended before Start returned
    bool m_cancelled = false;          ///< a cancelled run has still to unwind
};

} // namespace mainwin
