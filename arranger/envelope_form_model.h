#pragma once
// TEnvelopeFormModel: the curve window without its window. One tab for
// each of the 15 user curves; the shown curve is edited in an envelope
// control over 0..11 x 0..250 whose end points stay at 0 and 250, and its
// name beside it. The window works on a copy of the curve table and writes
// it back on OK (or on Cancel after a change, when the user keeps the
// changes); writing back publishes the curves to the players, marks the
// project modified and redraws the slide lanes.
//
// A curve whose points were not touched is stored as it was: its values
// between the points the editor shows are not recomputed from the polyline,
// so opening the window and closing it with OK changes nothing.
//
// While exactly one cue in the arranger's view uses the shown curve, the
// locator follows a dragged point through that cue's ramp. Main thread.

#include "arranger/editor_host.h"
#include "arranger/envelope_model.h"
#include "show/user_curve.h"

#include <cstdint>
#include <string>
#include <vector>

namespace arranger {

class TEnvelopeFormModel {
public:
    /// The envelope's ranges for a curve: points 0..11, values 0..250.
    static constexpr int32_t CurveMaxX = show::UserCurvePoints - 1;
    static constexpr int32_t CurveMaxY = show::UserCurveTop;
    static constexpr float ScaleUpFactor = 1.1f;
    static constexpr float ScaleDownFactor = 0.9f;

    /// What closing asks.
    enum class TClose : uint8_t {
        Closed, ///< the window may close
        Ask,    ///< ask language text 144 with Yes, No and Cancel, then AnswerCancel
    };

    /// Copies the program's curves and shows the first; Host (null: none)
    /// follows the preview and hears of the written curves.
    TEnvelopeFormModel(TEnvelopeModel& Envelope, TEditorHost* Host,
                       show::TCurveTable& Curves = show::CurveTable);
    ~TEnvelopeFormModel();
    TEnvelopeFormModel(const TEnvelopeFormModel&) = delete;
    TEnvelopeFormModel& operator=(const TEnvelopeFormModel&) = delete;

    /// Language text 143.
    static std::string Caption();
    /// The text asked when a changed window is cancelled (language text 144).
    static std::string KeepChangesQuestion();
    /// "ENV<n>" for curve n (1..15).
    static std::string DefaultName(int32_t Number);

    int32_t CurrentTab() const { return m_tab; }
    /// The tabs' captions (UTF-8): the curves' names.
    const std::vector<std::string>& TabCaptions() const { return m_captions; }
    /// The name field of the shown curve (UTF-8).
    const std::string& Name() const { return m_name; }
    bool Changed() const { return m_changed; }
    /// The working copy.
    const show::TCurveTable& Working() const { return m_working; }

    /// Stores the shown curve and shows another.
    void ChangeTab(int32_t Tab);
    /// The name field changed: it renames the shown tab.
    void SetName(std::string Utf8);
    /// The buttons: scale the curve by 1.1 or 0.9, or reset it to a
    /// straight line.
    void ScaleUp();
    void ScaleDown();
    void ResetCurve();
    /// The envelope was double-clicked.
    void EnvelopeDblClick() { m_changed = true; }
    /// The mouse moved over the envelope: the preview's locator follows.
    void EnvelopeMouseMoved();

    /// OK: the working copy is written back.
    void Ok();
    /// Cancel: Closed without a change; Ask after one.
    TClose Cancel();
    /// The answer to the question of Cancel: Yes writes back and closes, No
    /// closes, Cancel keeps the window open (false).
    bool AnswerCancel(TAnswer Answer);

    /// The cue the preview follows (lane 0..15 and index), -1 without one,
    /// and whether it uses the curve as its up curve.
    int32_t PreviewLane() const { return m_previewLane; }
    int32_t PreviewIndex() const { return m_previewIndex; }
    bool PreviewUp() const { return m_previewUp; }

private:
    void showCurve();
    void storeCurve();
    void writeBack();
    void armPreview();
    void setLastPoint(int32_t Y);

    TEnvelopeModel& m_envelope;
    TEditorHost* m_host;
    show::TCurveTable& m_curves;
    show::TCurveTable m_working;
    std::vector<std::string> m_captions;
    int32_t m_tab = 0;
    std::string m_name;
    bool m_nameModified = false;
    bool m_curveEdited = false; ///< the shown curve's points changed since it was shown
    bool m_changed = false;
    bool m_loading = false;
    int32_t m_previewLane = -1;
    int32_t m_previewIndex = -1;
    bool m_previewUp = true;
};

} // namespace arranger
