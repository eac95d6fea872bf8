/*
 * Runs the curve window on a working copy of the curve table. showCurve loads the current tab's
 * stored points into the envelope, storeCurve writes the envelope back into that tab's curve, and
 * writeBack copies the whole working table to the program's table. m_loading is set while the code
 * itself fills the envelope, so OnChange does not count those steps as edits. m_curveEdited limits
 * storeCurve to rewriting the values of curves whose points changed, and m_changed decides whether
 * Cancel asks. armPreview picks the one visible slide cue that uses the curve, and
 * EnvelopeMouseMoved maps a dragged point into that cue's fade to move the locator.
 */
#include "arranger/envelope_form_model.h"

#include "arranger/dia_panel_model.h"
#include "engine/mm_mul_div.h"
#include "platform/text_encoding.h"
#include "show/language_texts.h"
#include "show/settings.h"
#include "show/stored_texts.h"

#include <algorithm>

namespace arranger {

namespace {

int32_t curveValue(int32_t Value) {
    return std::clamp(Value, 0, TEnvelopeFormModel::CurveMaxY);
}

} // namespace

TEnvelopeFormModel::TEnvelopeFormModel(TEnvelopeModel& Envelope, TEditorHost* Host,
                                       show::TCurveTable& Curves)
    : m_envelope(Envelope), m_host(Host), m_curves(Curves), m_working(Curves) {
    m_loading = true;
    m_envelope.SetRange(0, CurveMaxX, 0, CurveMaxY, 0);
    m_envelope.SetDisplayRange(0, CurveMaxX, 0, CurveMaxY);
    // The ends of a curve are the fade's two levels.
    m_envelope.SetMoveFirstPoint(false);
    m_envelope.SetMoveLastPoint(false);
    m_loading = false;
    // Unnamed curves get ENV<n> in the working copy, so writing back also stores those names. The
    // captions are the names converted from cp1252 to UTF-8.
    for (int32_t i = 0; i < show::UserCurveCount; ++i) {
        show::TUserCurve& curve = m_working[std::size_t(i)];
        if (curve.Name.empty())
            curve.Name = DefaultName(i + 1);
        m_captions.push_back(platform::cp1252ToUtf8(curve.Name));
    }
    m_envelope.OnChange = [this](engine::TObject*) {
        if (!m_loading)
            m_changed = m_curveEdited = true;
    };
    m_envelope.OnDblClick = [this](engine::TObject*) { EnvelopeDblClick(); };
    m_envelope.OnGrabbedPointMoved = [this] { EnvelopeMouseMoved(); };
    showCurve();
}

TEnvelopeFormModel::~TEnvelopeFormModel() {
    m_envelope.OnChange = nullptr;
    m_envelope.OnDblClick = nullptr;
    m_envelope.OnGrabbedPointMoved = nullptr;
}

std::string TEnvelopeFormModel::Caption() {
    return show::LLStr(143);
}

std::string TEnvelopeFormModel::KeepChangesQuestion() {
    return show::LLStr(144);
}

std::string TEnvelopeFormModel::DefaultName(int32_t Number) {
    return "ENV" + std::to_string(Number);
}

void TEnvelopeFormModel::setLastPoint(int32_t Y) {
    m_envelope.Points().GetPoint(m_envelope.PointCount() - 1)->Y = Y;
    m_envelope.Changed();
}

// After Reset the last point is raised to the display top. Then each inner x from 1 to CurveMaxX -
// 1 whose flag is set becomes a point, with its stored value clamped to 0..250.
void TEnvelopeFormModel::showCurve() {
    const show::TUserCurve& curve = m_working[std::size_t(m_tab)];
    m_loading = true;
    m_envelope.Reset();
    setLastPoint(m_envelope.DispMaxY());
    for (int32_t x = 1; x < CurveMaxX; ++x)
        if (curve.Flags[std::size_t(x)])
            m_envelope.InsertPoint(
                engine::TMMEnvelopePoint(x, curveValue(curve.Values[std::size_t(x)]), false),
                false);
    m_loading = false;
    m_curveEdited = false;
    m_name = platform::cp1252ToUtf8(curve.Name);
    m_nameModified = false;
    armPreview();
}

// When the points were edited, each x from 0 to 11 takes the envelope's clamped value there, and
// the flags are rebuilt to mark exactly the x positions that hold a point, so showCurve restores
// the same points. An empty name falls back to this tab's ENV<n>.
void TEnvelopeFormModel::storeCurve() {
    show::TUserCurve& curve = m_working[std::size_t(m_tab)];
    if (m_curveEdited) {
        for (int32_t x = 0; x <= CurveMaxX; ++x) {
            curve.Values[std::size_t(x)] = uint16_t(curveValue(m_envelope.ValueAt(x)));
            curve.Flags[std::size_t(x)] = 0;
        }
        for (int32_t i = 0; i < m_envelope.PointCount(); ++i) {
            const int32_t x = m_envelope.Point(i).X;
            if (x >= 0 && x <= CurveMaxX)
                curve.Flags[std::size_t(x)] = 1;
        }
    }
    const std::string name = platform::StoredText(m_name, show::CurveNameField);
    curve.Name = name.empty() ? DefaultName(m_tab + 1) : name;
    m_captions[std::size_t(m_tab)] = platform::cp1252ToUtf8(curve.Name);
    // A name change counts as a change only once it is stored.
    m_changed = m_changed || m_nameModified;
}

// An out-of-range tab or the tab already shown is ignored. Otherwise the shown curve is stored
// before the switch so its edits are kept.
void TEnvelopeFormModel::ChangeTab(int32_t Tab) {
    if (Tab < 0 || Tab >= show::UserCurveCount || Tab == m_tab)
        return;
    storeCurve();
    m_tab = Tab;
    showCurve();
}

void TEnvelopeFormModel::SetName(std::string Utf8) {
    m_name = std::move(Utf8);
    m_nameModified = true;
    // Only the caption follows the typed text, showing ENV<n> while the field is empty. The
    // curve's own name is set by storeCurve.
    m_captions[std::size_t(m_tab)] = m_name.empty() ? DefaultName(m_tab + 1) : m_name;
}

void TEnvelopeFormModel::ScaleUp() {
    m_envelope.ScaleY(ScaleUpFactor);
    m_changed = true;
}

void TEnvelopeFormModel::ScaleDown() {
    m_envelope.ScaleY(ScaleDownFactor);
    m_changed = true;
}

// The first point goes to 0 and the last to the range top, which gives a straight ramp from 0 to
// 250.
void TEnvelopeFormModel::ResetCurve() {
    m_envelope.Reset();
    m_envelope.Points().GetPoint(0)->Y = 0;
    setLastPoint(m_envelope.RangeMaxY());
    m_changed = m_curveEdited = true;
}

// Over every slide lane, counts the cues overlapping the visible range whose up or down curve is
// this tab's curve; tab 0 is curve 1. A cue that uses the curve both ways counts twice. Only a
// single use arms the preview.
void TEnvelopeFormModel::armPreview() {
    m_previewLane = -1;
    m_previewIndex = -1;
    if (!m_host)
        return;
    const int32_t number = m_tab + 1;
    const int32_t from = m_host->VisibleFrom();
    const int32_t to = m_host->VisibleTo();
    int32_t uses = 0;
    for (int32_t lane = 0; lane < show::ProjectorCount; ++lane) {
        const TDiaPanelModel* slides = m_host->SlideLane(lane);
        if (!slides)
            continue;
        for (int32_t i = 0; i < slides->GetCount(); ++i) {
            const show::TCue& c = *slides->GetCue(i);
            if (c.End < from || c.Start > to)
                continue;
            for (const bool up : {true, false}) {
                if ((up ? c.UpCurve : c.DownCurve) != number)
                    continue;
                ++uses;
                m_previewLane = lane;
                m_previewIndex = i;
                m_previewUp = up;
            }
        }
    }
    if (uses != 1) {
        m_previewLane = -1;
        m_previewIndex = -1;
    }
}

void TEnvelopeFormModel::EnvelopeMouseMoved() {
    const int32_t point = m_envelope.GrabbedPoint();
    if (!m_host || m_previewLane < 0 || point < 0 || point >= m_envelope.PointCount())
        return;
    const show::TCue* c = m_host->SlideLane(m_previewLane)->GetCue(m_previewIndex);
    if (!c)
        return;
    // For Start 0 and FadeInEnd 1100, x 3 gives 300 on an up curve. A down curve starts from End
    // at x 0 and reaches FadeOutStart at x 11.
    const int32_t x = m_envelope.Point(point).X;
    // A fade-out runs through its curve from the end backwards.
    m_host->SetLocator(
        m_previewUp ? engine::LinearInterpolateRound(x, 0, CurveMaxX, c->Start, c->FadeInEnd)
                    : engine::LinearInterpolateRound(x, 0, CurveMaxX, c->End, c->FadeOutStart));
}

void TEnvelopeFormModel::writeBack() {
    // The whole working table is copied, so edits on every tab, not only the shown one, reach the
    // program.
    m_curves = m_working;
    if (!m_host)
        return;
    m_host->PublishCurves();
    m_host->SetProjectModified();
    m_host->RepaintSlideLanes();
}

void TEnvelopeFormModel::Ok() {
    storeCurve();
    writeBack();
}

TEnvelopeFormModel::TClose TEnvelopeFormModel::Cancel() {
    // Storing first lets an edit on the shown tab count toward m_changed.
    storeCurve();
    return m_changed ? TClose::Ask : TClose::Closed;
}

bool TEnvelopeFormModel::AnswerCancel(TAnswer Answer) {
    return platform::AnswerSaveQuestion(Answer, [this] {
        writeBack();
        return true;
    });
}

} // namespace arranger
