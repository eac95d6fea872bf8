/*
 * Paints the cues of a slide lane into the lane panel's canvas. DrawElements picks the cue indices
 * that touch a redrawn range and calls drawCue for each. drawCue takes the cue's edge columns from
 * the lane model, paints the body and wait marks, then passes the same columns to the fade, mark,
 * handle, time and slide helpers in a fixed order, so later layers lie on top. A cue connected to
 * the next stops at its fade-out start, and the later cue draws both ramps over the dissolve.
 */
#include "arranger/ui/dia_panel.h"

#include "arranger/time_mapping.h"
#include "engine/mm_mul_div.h"
#include "engine/ui/canvas_painter.h"
#include "platform/text_encoding.h"
#include "show/settings.h"
#include "show/ui/dia_cache.h"
#include "show/user_curve.h"

#include <algorithm>

namespace arranger {

using engine::TColor;
using engine::TRect;

namespace {

/// The curve of a number 1..15, null for 0 or any other number.
const show::TUserCurve* curveOf(int32_t Number) {
    // Number 1 is table entry 0 and UserCurveCount is the last valid number.
    if (Number < 1 || Number > show::UserCurveCount)
        return nullptr;
    return &show::CurveTable[std::size_t(Number - 1)];
}

int32_t curveValue(const show::TUserCurve& Curve, int32_t K) {
    // Clamped to UserCurveTop, so a stored value above the top cannot draw a ramp past its target
    // row.
    return std::min<int32_t>(Curve.Values[std::size_t(K)], show::UserCurveTop);
}

} // namespace

// The body fill and the light colour used for the fade lines and the raised edge.
struct TDiaPanel::TCueLook {
    TColor body, light;
};

TDiaPanel::TDiaPanel(QWidget* Parent) : TLanePanel(std::make_unique<TDiaPanelModel>(), 24, Parent) {}

void TDiaPanel::RedrawRange(int32_t From, int32_t To) {
    const TDiaPanelModel& lane = Slides();
    // Skips ranges wholly outside DispMin..DispMax, and reversed ranges.
    if (From > lane.DispMax() || To < lane.DispMin() || To < From)
        return;
    TLanePanel::RedrawRange(From, To);
}

void TDiaPanel::DrawElements(engine::TMMCanvasPainter& Painter, int32_t From, int32_t To) {
    const TDiaPanelModel& lane = Slides();
    // One less than the first index at or after From+1, so a cue that begins before the range but
    // may reach into it is drawn too; never below 0. For example, if that lookup returns 2,
    // drawing starts at 1. SaturateInt32 keeps From+1 inside int32.
    int32_t first = std::max(lane.FirstIndexAtOrAfter(SaturateInt32(int64_t{From} + 1)) - 1, 0);
    // The loop also stops at GetCount, so an index past the end is never drawn.
    const int32_t last = lane.FirstIndexAtOrAfter(To) - 1;
    if (lane.IsConnected(first))
        --first; // the cue whose fade-out the dissolve also shows
    for (int32_t i = first; i <= last && i < lane.GetCount(); ++i)
        drawCue(Painter, i);
}

// Level 0 maps to row h-3 and MaxBrightness to row 2. With h = 24, 0 gives row 21 and full
// brightness row 2. Levels outside the range are clamped first.
int32_t TDiaPanel::BrightnessY(int32_t Level) const {
    const int32_t h = Canvas().Height();
    return engine::LinearInterpolate(std::clamp(Level, 0, show::MaxBrightness), 0,
                                     show::MaxBrightness, h - 3, 2);
}

void TDiaPanel::drawCue(engine::TMMCanvasPainter& Painter, int32_t Index) {
    TDiaPanelModel& lane = Slides();
    show::TCue& cue = *lane.GetCue(Index);
    TEdgeColumns c = lane.CueColumns(Index);
    if (lane.IsConnected(Index + 1))
        c.e = c.fo; // the next cue draws the dissolve
    engine::TMMDIBCanvas& canvas = Canvas();
    const int32_t h = canvas.Height();
    // Drawing is what clears the changed mark, so a cue outside every redrawn range keeps it.
    cue.Changed = false;
    // A connected cue's outline starts at its fade-in end, while the body still fills from c.s
    // under the shared dissolve.
    const int32_t left = cue.Connect ? c.fi : c.s;
    // While the selection is being moved, a selected cue shows only a white frame and none of its
    // content.
    if (lane.Moving() && cue.Selected) {
        FrameRect(TRect{left, 1, c.e, h - 1}, engine::clWhite);
        return;
    }
    const bool off = !cue.Active || lane.InActive();
    const TCueLook look = off ? TCueLook{LaneGrey, LaneSilver} : TCueLook{LaneSilver, engine::clWhite};
    canvas.SetDrawColor(look.body);
    canvas.DIBFillRect(TRect{c.s, 1, c.e, h - 1});

    // Wait marks: the controller stops here.
    canvas.SetDrawColor(LaneRed);
    const show::TCue* prev = lane.IsConnected(Index) ? lane.GetCue(Index - 1) : nullptr;
    if (cue.WaitUp || (prev && prev->WaitDown))
        canvas.DIBFillRect(TRect{c.s + 1, 1, c.s + 4, h - 1});
    if (cue.WaitDown && !lane.IsConnected(Index + 1))
        canvas.DIBFillRect(TRect{c.fo + 1, 1, c.fo + 4, h - 1});

    // Fade ramps or hatching are drawn only when lane.Alpin() is true.
    if (lane.Alpin()) {
        drawFadeIn(Painter, Index, c);
        drawFadeOut(Painter, Index, c);
    }
    // The slide is not in place when the cue starts.
    if (lane.ElementDragKind() == 0 && cue.ReadyTime >= cue.Start && c.e - c.s > 4) {
        const int32_t readyX = std::clamp(X(cue.ReadyTime), c.s, c.e);
        if (readyX - 1 - (c.s + 1) > 2) {
            canvas.SetDrawColor(LaneRed);
            canvas.DIBFillRect(TRect{c.s + 1, h / 2 + 8, readyX - 1, h - 3});
        }
    }
    // Layers in this order: marks, handles (not for a frozen cue), times, slide text and
    // thumbnail, then the outline last so nothing covers it.
    drawMarks(Index, c, look);
    if (!cue.Freezed)
        drawHandles(Index, c);
    drawTimes(Painter, Index, c);
    drawSlide(Painter, Index, c);
    const TRect outline{left, 1, c.e, h - 1};
    if (cue.Selected)
        FrameRect(outline, LaneRed);
    else
        DrawEdge(Painter, TRect{c.s, 1, c.e, h - 1}, look.light, LaneGrey);
}

// Needs more than 9 columns. A plain fade (no curve in curve mode, start 0, top at maximum, and
// for a dissolve a plain previous fade-out) is hatched instead of drawn: a cross for a dissolve, a
// single diagonal otherwise.
void TDiaPanel::drawFadeIn(engine::TMMCanvasPainter& Painter, int32_t Index, const TEdgeColumns& C) {
    if (C.fi - C.s <= 9)
        return;
    const TDiaPanelModel& lane = Slides();
    const show::TCue& cue = *lane.GetCue(Index);
    const show::TCue* prev = lane.IsConnected(Index) ? lane.GetCue(Index - 1) : nullptr;
    const int32_t h = Canvas().Height();
    const bool curveMode = show::Settings.clampedCueSignalMode() >= 2;
    bool ramp = (curveMode && cue.UpCurve != 0) || cue.StartLevel() != 0 ||
                cue.Level() != show::MaxBrightness;
    if (prev)
        ramp = ramp || (curveMode && prev->DownCurve != 0) || prev->Level() != show::MaxBrightness ||
               prev->EndLevel() != 0;
    engine::TMMDIBCanvas& canvas = Canvas();
    if (!ramp) {
        Painter.Hatch(TRect{C.s + 1, 2, C.fi - 1, h - 3},
                      prev ? engine::THatchStyle::bsDiagCross : engine::THatchStyle::bsBDiagonal,
                      engine::clBlack);
        return;
    }
    canvas.SetDrawColor(engine::clBlack);
    const int32_t low = BrightnessY(cue.StartLevel());
    const int32_t high = BrightnessY(cue.Level());
    canvas.DIBMoveTo(C.s, low);
    // Ten curve samples at 1/11 to 10/11 of the fade width. Each value is scaled from
    // 0..UserCurveTop to the rows between the start and top level. Without a curve, the line goes
    // straight to (C.fi, high).
    if (const show::TUserCurve* curve = curveOf(cue.UpCurve))
        for (int32_t k = 1; k <= 10; ++k)
            canvas.DIBLineTo(engine::LinearInterpolate(k, 0, 11, C.s, C.fi),
                             engine::LinearInterpolate(curveValue(*curve, k), 0, show::UserCurveTop, low, high));
    canvas.DIBLineTo(C.fi, high);
    if (!prev)
        return;
    // The earlier cue's fade-out runs over the same dissolve.
    const int32_t prevHigh = BrightnessY(prev->Level());
    const int32_t prevLow = BrightnessY(prev->EndLevel());
    canvas.DIBMoveTo(C.s, prevHigh);
    // The previous cue's down curve is read backwards: LinearInterpolate(k, 11, 0, ...) puts k =
    // 10 at 1/11 of the width and k = 1 at 10/11. The line falls from its level at C.s to its end
    // level at C.fi.
    if (const show::TUserCurve* curve = curveOf(prev->DownCurve))
        for (int32_t k = 10; k >= 1; --k)
            canvas.DIBLineTo(engine::LinearInterpolate(k, 11, 0, C.s, C.fi),
                             engine::LinearInterpolate(curveValue(*curve, k), 0, show::UserCurveTop,
                                                       prevLow, prevHigh));
    canvas.DIBLineTo(C.fi, prevLow);
}

// Mirrors the fade-in over C.fo..C.e. It hatches with the forward diagonal unless a curve (in
// curve mode), a top below maximum or an end level above 0 asks for a ramp.
void TDiaPanel::drawFadeOut(engine::TMMCanvasPainter& Painter, int32_t Index, const TEdgeColumns& C) {
    if (C.e - C.fo <= 9)
        return;
    const show::TCue& cue = *Slides().GetCue(Index);
    const int32_t h = Canvas().Height();
    const bool curveMode = show::Settings.clampedCueSignalMode() >= 2;
    const bool ramp = (curveMode && cue.DownCurve != 0) || cue.Level() != show::MaxBrightness ||
                      cue.EndLevel() != 0;
    if (!ramp) {
        Painter.Hatch(TRect{C.fo + 1, 2, C.e - 1, h - 3}, engine::THatchStyle::bsFDiagonal,
                      engine::clBlack);
        return;
    }
    engine::TMMDIBCanvas& canvas = Canvas();
    canvas.SetDrawColor(engine::clBlack);
    const int32_t high = BrightnessY(cue.Level());
    const int32_t low = BrightnessY(cue.EndLevel());
    canvas.DIBMoveTo(C.fo, high);
    if (const show::TUserCurve* curve = curveOf(cue.DownCurve))
        for (int32_t k = 10; k >= 1; --k)
            canvas.DIBLineTo(engine::LinearInterpolate(k, 11, 0, C.fo, C.e),
                             engine::LinearInterpolate(curveValue(*curve, k), 0, show::UserCurveTop, low, high));
    canvas.DIBLineTo(C.e, low);
}

// The group line runs 6 rows above the bottom between the fade lines. Each snap mark is three
// vertical lines inside the cue's start or end, drawn only when there is room.
void TDiaPanel::drawMarks(int32_t Index, const TEdgeColumns& C, const TCueLook& Look) {
    const show::TCue& cue = *Slides().GetCue(Index);
    engine::TMMDIBCanvas& canvas = Canvas();
    const int32_t h = canvas.Height();
    canvas.SetDrawColor(engine::clBlack);
    if (cue.Group != 0)
        canvas.DIBHorzLine(C.fi + 1, C.fo, h - 6);
    if (cue.SnapIn && C.fo - C.s > 8)
        for (const int32_t x : {C.s + 2, C.s + 5, C.s + 8})
            canvas.DIBVertLine(x, 2, h - 2);
    if (cue.SnapOut && C.e - C.fi > 9)
        for (const int32_t x : {C.e - 3, C.e - 6, C.e - 9})
            canvas.DIBVertLine(x, 2, h - 2);
    // A black column just left of a light one at each fade boundary gives the line its ridge.
    for (const int32_t x : {C.fi, C.fo}) {
        canvas.SetDrawColor(engine::clBlack);
        canvas.DIBVertLine(x - 1, 2, h - 2);
        canvas.SetDrawColor(Look.light);
        canvas.DIBVertLine(x, 2, h - 2);
    }
}

// The top handles sit on the fade boundaries and appear only when the stand is over 2 columns
// wide. The bottom handles at the cue's ends are left out on a side shared with a connected cue.
// Each is drawn pressed when HandlePressed matches one of the listed kinds for this cue.
void TDiaPanel::drawHandles(int32_t Index, const TEdgeColumns& C) {
    const TDiaPanelModel& lane = Slides();
    const int32_t h = Canvas().Height();
    if (C.fo - C.fi > 2) {
        DrawHandle(TRect{C.fi, 1, C.fi + HandleSize, 1 + HandleSize},
                   HandlePressed(Index, {2, 3, 7, 8, 10, 12}));
        DrawHandle(TRect{C.fo - HandleSize, 1, C.fo, 1 + HandleSize},
                   HandlePressed(Index, {4, 5, 7, 8, 11, 12}));
    }
    if (!lane.IsConnected(Index + 1))
        DrawHandle(TRect{C.e - HandleSize, h - 1 - HandleSize, C.e, h - 1}, HandlePressed(Index, {5, 6, 7}));
    if (!lane.IsConnected(Index))
        DrawHandle(TRect{C.s, h - 1 - HandleSize, C.s + HandleSize, h - 1}, HandlePressed(Index, {1, 2, 7}));
}

void TDiaPanel::drawTimes(engine::TMMCanvasPainter& Painter, int32_t Index, const TEdgeColumns& C) {
    const show::TCue& cue = *Slides().GetCue(Index);
    Painter.SetFont("Small Fonts", 7);
    Painter.SetTextColor(engine::clBlack);
    Painter.SetTextBackground(std::nullopt);
    // Each duration is computed in int64 and saturated, so distant times cannot overflow. The text
    // is centred and drawn only when it fits with 2 columns to spare.
    const auto time = [&](int32_t left, int32_t right, int32_t y, int64_t ms) {
        if (right - left <= 2)
            return; // no text fits: zoomed out, most cues are this narrow
        const QString text = QString::fromStdString(SlideTimeText(SaturateInt32(ms)));
        const int32_t w = Painter.TextWidth(text);
        if (w + 2 <= right - left)
            Painter.TextOut(left + (right - left - w) / 2, y, text);
    };
    time(C.s, C.fi, 3, int64_t{cue.FadeInEnd} - cue.Start);
    // The stand time sits between the two top handles, one row higher than the fade times.
    time(C.fi + HandleSize, C.fo - HandleSize, 2, int64_t{cue.FadeOutStart} - cue.FadeInEnd);
    time(C.fo, C.e, 3, int64_t{cue.End} - cue.FadeOutStart);
}

void TDiaPanel::drawSlide(engine::TMMCanvasPainter& Painter, int32_t Index, const TEdgeColumns& C) {
    const TDiaPanelModel& lane = Slides();
    const show::TCue& cue = *lane.GetCue(Index);
    const show::TDia* dia = cue.Dia.get();
    if (!dia)
        return;
    // Slide titles and places are stored in code page 1252 and converted for Qt.
    const QString title = QString::fromStdString(platform::cp1252ToUtf8(dia->Title));
    const QString place = QString::fromStdString(platform::cp1252ToUtf8(dia->GetPlaceText()));
    Painter.SetFont("MS Sans Serif", 7);
    Painter.SetTextColor(engine::clBlack);
    bool thumb = false;
    int32_t thumbRight = 0;
    // A thumbnail needs the lane's picture option, the cache, and more than 53 columns between
    // max(C.fi, C.s+10) and min(C.fo, C.e-10). It is centred between the fade lines from row 13.
    if (lane.ShowPicture() && std::min(C.fo, C.e - 10) - std::max(C.fi, C.s + 10) > 53 &&
        show::DiaCache) {
        const int32_t x = C.fi + (C.fo - C.fi - show::TDiaCache::ThumbWidth) / 2;
        const TRect box{x, 13, x + show::TDiaCache::ThumbWidth, 13 + show::TDiaCache::ThumbHeight};
        thumb = show::DiaCache->DrawThumb(dia, Painter, box);
        if (thumb) {
            TRect edge{box.Left - 1, box.Top - 1, box.Right + 1, box.Bottom + 1};
            Canvas().Frame3D(edge, LaneGrey, engine::clWhite, 1);
            thumbRight = box.Right;
        }
    }
    if (thumb) {
        // Text beside a thumbnail appears only when twice the title width plus 76 is less than the
        // stand width. A title 50 wide needs a stand over 176 columns. Otherwise no text is drawn
        // at all.
        if (2 * Painter.TextWidth(title) + 76 < C.fo - C.fi) {
            Painter.TextOut(thumbRight + 4, 32, title);
            Painter.TextOut(thumbRight + 4, 18, place);
        }
        return;
    }
    // Without a thumbnail, title and place are each centred on the stand and each is left out when
    // wider than the stand.
    const auto centred = [&](const QString& text, int32_t y) {
        const int32_t w = Painter.TextWidth(text);
        if (w <= C.fo - C.fi)
            Painter.TextOut(C.fi + (C.fo - C.fi - w) / 2, y, text);
    };
    centred(title, 32);
    centred(place, 18);
}

} // namespace arranger
