#pragma once
// The main window as the renders' host: its render flags, live playback's
// start and stop with Rendering set, the arranger's lanes, cue lists and
// markers, the window's dialogs and messages, and the shared picture mixer
// for the AVI export. TMainModel owns it beside its TMixdowns.
// Main thread only.

#include "mainwin/mixdown/mixdown_host.h"
#include "mainwin/mixdown/picture_mixer_frames.h"

#include <memory>

namespace mainwin {

class TMainModel;
class TMainView;

class TMainMixdownHost : public mixdown::TMixdownHost {
public:
    TMainMixdownHost(TMainModel& Model, TMainView& View) : m_model(Model), m_view(View) {}

    arranger::TAudioPanelModel& AudioLane(int32_t N) override;
    int32_t ShowEnd() const override;
    const engine::TMMMarkerList& ShowMarkers() const override;
    bool Playing() const override;
    bool Rendering() const override;
    int32_t RenderStop() const override;
    void SetRenderStop(int32_t Ms) override;
    bool RenderWithCue() const override;
    void SetRenderWithCue(bool Value) override;
    bool SectionRender() const override;
    void SetSectionRender(bool Value) override;
    bool AviRender() const override;
    void SetAviRender(bool Value) override;
    bool ExportPending() const override;
    void SetExportPending(bool Value) override;
    bool StartRender(int32_t Start, int32_t End) override;
    void StopPlayback() override;
    void EndSectionRender() override;
    mixdown::TFrameSource& AcquireFrameSource() override;
    void ReleaseFrameSource() override;
    std::vector<show::TDiaRef> ShownSlides() const override;
    std::optional<std::filesystem::path> AskSaveFileName(const mixdown::TSaveDialog& Dialog) override;
    std::filesystem::path ExportWaveFileName() const override;
    void ShowError(const std::string& Text) override;
    bool AskYesNo(const std::string& Text) override;
    void Beep() override;

private:
    TMainModel& m_model;
    TMainView& m_view;
    std::unique_ptr<mixdown::TPictureMixerFrames> m_frames;
};

} // namespace mainwin
