/*
 * Opens an audio lane's sample in a cutter window and writes the cutter's result back into the
 * sample. The window comes from the installed factory, or from a wave cutter form when no factory
 * is set. A shared TCutterSession switches SYNC output off when it is created; its Finish saves
 * the dialog's rectangle, frees the window and switches SYNC output back on. The modal dialog's
 * close handler applies an accepted edit, redraws the lane, marks the project modified and then
 * finishes the session.
 */
#include "arranger/ui/sample_cutter.h"

#include "arranger/ui/editor_dialogs.h"
#include "cutter/ui/cutter_form.h"

#include <QPointer>

namespace arranger {

namespace {

/// The wave cutter window in the arranger's reduced mode.
class TWaveCutterWindow : public TSampleCutterWindow {
public:
    // The form is held through a QPointer, so it reads as null once its parent has deleted it.
    explicit TWaveCutterWindow(QWidget* Parent) : m_form(new cutter::TMMCutterForm(Parent)) {}
    // The window may be the sender of the signal that ends its session.
    ~TWaveCutterWindow() override {
        if (m_form)
            m_form->deleteLater();
    }

    QDialog& Dialog() override { return *m_form; }

    bool Load(const show::TSample& Sample, int32_t StartMs,
              std::function<void(int32_t Ms)> OnLocator) override {
        m_form->Model().Tag = StartMs;
        m_form->Model().OnArrangerLocator = std::move(OnLocator);
        if (!m_form->LoadWave(Sample))
            return false;
        // The form is set up only after the wave has loaded; a failed load returns before setup.
        m_form->SetupCutterForm();
        return true;
    }

    TCutterEdit Result() override {
        cutter::TCutterDocument& document = m_form->Model().Document();
        TCutterEdit edit;
        const engine::TMMCutList& cuts = document.Cuts();
        // Copies the document's cuts and volume points in list order, then the wave's play range.
        for (int32_t i = 0; i < cuts.Count(); ++i)
            edit.Cuts.push_back(cuts.Cuts(i));
        const engine::TMMFadeList& fades = document.Fades();
        for (int32_t i = 0; i < fades.Count(); ++i)
            edit.Envelope.push_back(fades.Points(i));
        edit.StartPos = document.Wave().GetStartPos();
        edit.EndPos = document.Wave().GetEndPos();
        return edit;
    }

private:
    QPointer<cutter::TMMCutterForm> m_form;
};

TSampleCutterFactory& factory() {
    static TSampleCutterFactory installed;
    return installed;
}

} // namespace

const TSampleCutterFactory& InstalledSampleCutterFactory() {
    return factory();
}

namespace {

std::unique_ptr<TSampleCutterWindow> makeCutter(QWidget* Parent) {
    // An empty factory falls back to the wave cutter.
    if (factory())
        return factory()(Parent);
    return std::make_unique<TWaveCutterWindow>(Parent);
}

/// From SYNC switched off to the cutter freed: the end runs once, on every
/// path (OK, Cancel, a wave that does not load, an error).
class TCutterSession {
public:
    explicit TCutterSession(TArrangerMainWindow& MainWindow) : m_main(MainWindow) {
        m_main.SuspendSyncOutput();
    }
    ~TCutterSession() { Finish(); }
    TCutterSession(const TCutterSession&) = delete;
    TCutterSession& operator=(const TCutterSession&) = delete;

    std::unique_ptr<TSampleCutterWindow> Window;

    void Open(std::unique_ptr<TSampleCutterWindow> Cutter) {
        Window = std::move(Cutter);
        m_dialog = &Window->Dialog();
    }

    void Finish() {
        // Finish runs from the close handler and again from the destructor; this flag makes the
        // second call do nothing.
        if (m_finished)
            return;
        m_finished = true;
        // The window may be gone already (its owner closed with it open).
        if (m_dialog)
            CutterRect = m_dialog->geometry();
        Window.reset();
        m_main.ResumeSyncOutput();
    }

private:
    TArrangerMainWindow& m_main;
    QPointer<QDialog> m_dialog;
    bool m_finished = false;
};

} // namespace

void SetSampleCutterFactory(TSampleCutterFactory Factory) { factory() = std::move(Factory); }

void EditSampleInCutter(TArrangerModel& Model, TArrangerMainWindow& MainWindow, QWidget& Owner,
                        int32_t Lane, int32_t Index) {
    if (Lane < 0 || Lane >= AudioLaneCount)
        return;
    TAudioPanelModel& lane = Model.AudioLane(Lane);
    show::TSample* sample = lane.GetSample(Index);
    if (!sample || sample->IsEmpty())
        return;
    // Shared so the close handler keeps the session alive after this function returns; on an early
    // return or an exception, the last reference drops here and the destructor finishes the
    // session.
    auto session = std::make_shared<TCutterSession>(MainWindow);
    try {
        Model.BuildWaveOverview(*sample);
        session->Open(makeCutter(&Owner));
        QDialog& dialog = session->Window->Dialog();
        if (CutterRect)
            dialog.setGeometry(*CutterRect);
        const TCutterOrigin origin = PrepareSampleForCutter(*sample);
        // The locator callback holds Model by reference, so the model must outlive the open
        // cutter.
        if (!session->Window->Load(*sample, sample->Start(),
                                   [&Model](int32_t ms) { Model.SetLocator(ms); }))
            return;
        EditorDialogs().ShowModal(dialog, [session, &MainWindow, &Owner, &lane, Index, sample,
                                           origin](bool accepted) {
            // The lane may have lost the sample while the cutter was open.
            if (accepted && lane.GetSample(Index) == sample) {
                try {
                    const int32_t end = ApplyCutterEdit(*sample, session->Window->Result(), origin);
                    lane.RedrawRange(sample->Start(), end);
                    MainWindow.SetProjectModified();
                } catch (const std::exception& e) {
                    EditorDialogs().Inform(&Owner, e.what(), true);
                }
            }
            // Finished here and not left to the destructor, because the handler's own copy of the
            // session would otherwise keep the cutter and the SYNC pause alive for as long as the
            // handler is kept.
            session->Finish();
        });
    } catch (const std::exception& e) {
        // Reports errors from building the overview, making the cutter, preparing the sample or
        // loading it; the session then finishes when its last reference goes.
        EditorDialogs().Inform(&Owner, e.what(), true);
    }
}

} // namespace arranger
