/*
 * Answers the mixdown host's questions by forwarding them. Lanes, cue lists and markers come from
 * the model's arranger. The render flags read and write the model's fields. Dialogs, messages and
 * beeps go to the view. The host owns at most one picture-mixer frame source, made on first
 * acquire and dropped on release.
 */
#include "mainwin/main_mixdowns.h"

#include "mainwin/main_model.h"

#include "show/cue.h"
#include "show/cue_list.h"

namespace mainwin {

arranger::TAudioPanelModel& TMainMixdownHost::AudioLane(int32_t N) {
    return m_model.Arranger()->AudioLane(N);
}

int32_t TMainMixdownHost::ShowEnd() const {
    // Every list carries the show's end.
    return m_model.Arranger()->ProjectorCueList(0).ShowEnd;
}

const engine::TMMMarkerList& TMainMixdownHost::ShowMarkers() const {
    return m_model.Arranger()->ShowMarkers();
}

bool TMainMixdownHost::Playing() const { return m_model.Playing(); }
bool TMainMixdownHost::Rendering() const { return m_model.Rendering(); }
int32_t TMainMixdownHost::RenderStop() const { return m_model.RenderStop; }
void TMainMixdownHost::SetRenderStop(int32_t Ms) { m_model.RenderStop = Ms; }
bool TMainMixdownHost::RenderWithCue() const { return m_model.RenderWithCue(); }
void TMainMixdownHost::SetRenderWithCue(bool Value) { m_model.SetRenderWithCue(Value); }
bool TMainMixdownHost::SectionRender() const { return m_model.SectionRender; }
void TMainMixdownHost::SetSectionRender(bool Value) { m_model.SectionRender = Value; }
bool TMainMixdownHost::AviRender() const { return m_model.AviRender; }
void TMainMixdownHost::SetAviRender(bool Value) { m_model.AviRender = Value; }
bool TMainMixdownHost::ExportPending() const { return m_model.ExportPending; }
void TMainMixdownHost::SetExportPending(bool Value) { m_model.ExportPending = Value; }

// Renders into the file name already set on MergeFile's wave, with the model's current cue choice.
// MergeToWave refuses, returning false, while playing or rendering or when End <= Start.
bool TMainMixdownHost::StartRender(int32_t Start, int32_t End) {
    return m_model.MergeToWave(Start, End, m_model.MergeFile.Wave()->FileName(), m_model.RenderWithCue());
}

void TMainMixdownHost::StopPlayback() {
    m_model.StopPlayback();
}

void TMainMixdownHost::EndSectionRender() {
    m_model.EndSectionRender();
}

// Repeated acquires return the same frame source until ReleaseFrameSource. The acquire after a
// release builds a fresh one, so nothing carries over between exports.
mixdown::TFrameSource& TMainMixdownHost::AcquireFrameSource() {
    if (!m_frames)
        m_frames = std::make_unique<mixdown::TPictureMixerFrames>();
    return *m_frames;
}

void TMainMixdownHost::ReleaseFrameSource() {
    m_frames.reset();
}

// Projectors 0 to 15 are taken in order, each list's cues in order, one entry per cue: a slide
// cued twice is listed twice.
std::vector<show::TDiaRef> TMainMixdownHost::ShownSlides() const {
    std::vector<show::TDiaRef> Slides;
    for (int32_t P = 0; P < 16; ++P) {
        const show::TCueList& Cues = m_model.Arranger()->ProjectorCueList(P);
        for (int32_t I = 0; I < Cues.Count(); ++I)
            Slides.push_back(Cues.GetCue(I)->Dia);
    }
    return Slides;
}

std::optional<std::filesystem::path> TMainMixdownHost::AskSaveFileName(const mixdown::TSaveDialog& Dialog) {
    TFileDialog d;
    d.Filter = Dialog.Filter;
    d.Title = Dialog.Title;
    d.DefaultExt = Dialog.DefaultExt;
    return m_view.AskSaveName(d);
}

std::filesystem::path TMainMixdownHost::ExportWaveFileName() const {
    return m_model.ExportWaveFile;
}

void TMainMixdownHost::ShowError(const std::string& Text) {
    m_view.ShowMessage(Text, TMessageKind::Error);
}

// Only a Yes answer counts as agreement; any other answer is taken as no.
bool TMainMixdownHost::AskYesNo(const std::string& Text) {
    return m_view.Ask(Text, false) == TAnswer::Yes;
}

void TMainMixdownHost::Beep() {
    m_view.Beep(BeepDefault);
}

} // namespace mainwin
