/*
 * Draws each sample of an audio lane into the lane's canvas and keeps drawing failures from
 * leaving the panel. DrawElements picks the samples whose span can meet the redrawn range and
 * hands each to drawSample. drawSample chooses colours from the mute state, fills the body,
 * hatches the fades, calls drawWaveform, then draws the fade envelope, group line, fade lines,
 * handles, texts and outline in that order, so later parts paint over earlier ones. drawWaveform
 * reads each play-list segment's overview into one static buffer shared by every lane, which
 * CanvasResized widens to the widest canvas. Failures go to reportDisplayError, which posts each
 * distinct message to the main thread once.
 */
#include "arranger/ui/audio_panel.h"

#include "arranger/time_mapping.h"
#include "engine/mm_text.h"
#include "engine/ui/canvas_painter.h"
#include "engine/wave_display_draw.h"
#include "platform/main_thread.h"
#include "platform/text_encoding.h"
#include "platform/user_message.h"

#include <algorithm>
#include <set>
#include <vector>

namespace arranger {

using engine::TColor;
using engine::TRect;

namespace {

constexpr TColor Navy = 8388608;

/// The overview columns of every audio lane: one entry per pixel column.
std::vector<engine::TDisplayPoint>& displayBuffer() {
    // A function-local static, created on first use and shared by all panels; it starts at 2048
    // entries and only grows, since CanvasResized never shrinks it.
    static std::vector<engine::TDisplayPoint> buffer(2048);
    return buffer;
}

} // namespace

struct TAudioPanel::TSampleLook {
    TColor body, light, wave, text;
};

TAudioPanel::TAudioPanel(QWidget* Parent)
    : TLanePanel(std::make_unique<TAudioPanelModel>(), 8, Parent) {
}

// drawWaveform caps the columns it reads to this size.
int32_t TAudioPanel::DisplayBufferColumns() {
    return int32_t(displayBuffer().size());
}

void TAudioPanel::CanvasResized(int32_t Width, int32_t) {
    // The buffer follows the widest lane, so no waveform column is left out.
    if (std::size_t(Width) > displayBuffer().size())
        displayBuffer().resize(std::size_t(Width));
}

void TAudioPanel::RedrawRange(int32_t From, int32_t To) {
    try {
        // Any std::exception from the base redraw stops here and is reported with an empty wave
        // name, so the message is only its text.
        TLanePanel::RedrawRange(From, To);
    } catch (const std::exception& e) {
        // Drawing failed beyond the overviews (which are caught per sample):
        // the lane stays as it was drawn last and the reason is told once.
        reportDisplayError(std::string(), e.what());
    }
}

void TAudioPanel::reportDisplayError(const std::string& WaveName, const std::string& Text) {
    // Keyed by wave name, newline and text: the same failure of the same file is shown once for
    // the process's lifetime, but a new text for that file is shown again.
    static std::set<std::string> reported;
    if (!reported.insert(WaveName + '\n' + Text).second)
        return;
    const std::string message = WaveName.empty() ? Text : WaveName + ": " + Text;
    // The message is posted, so it opens later from the main loop rather than inside the drawing
    // in progress.
    platform::postToMainThread([message] { platform::showUserMessage(message); });
}

void TAudioPanel::DrawElements(engine::TMMCanvasPainter& Painter, int32_t From, int32_t To) {
    const TAudioPanelModel& lane = Audio();
    // Takes the index just before the one returned for From + 1, clamped at 0, so a sample that
    // begins earlier but may reach into the range is still drawn; the sum is done in 64 bits and
    // saturated so From at the int32 maximum cannot overflow.
    const int32_t first = std::max(lane.FirstIndexAtOrAfter(SaturateInt32(int64_t{From} + 1)) - 1, 0);
    const int32_t last = lane.FirstIndexAtOrAfter(To) - 1;
    // The loop also stops at GetCount, so a last index past the end draws nothing extra.
    for (int32_t i = first; i <= last && i < lane.GetCount(); ++i)
        drawSample(Painter, i);
}

void TAudioPanel::drawSample(engine::TMMCanvasPainter& Painter, int32_t Index) {
    TAudioPanelModel& lane = Audio();
    show::TSample& s = *lane.GetSample(Index);
    const TEdgeColumns c = lane.SampleColumns(Index);
    engine::TMMDIBCanvas& canvas = Canvas();
    const int32_t h = canvas.Height();
    const int32_t innerHeight = h - 2;
    // A sample one column wide or less gets nothing at all, not even an outline.
    if (c.e - c.s <= 1)
        return;
    const TRect body{c.s, 1, c.e, h - 1};
    // While the lane is moving samples, each selected one is drawn only as a white frame and
    // nothing else.
    if (lane.Moving() && s.Selected()) {
        FrameRect(body, engine::clWhite);
        return;
    }
    const bool muted = lane.Muted() || s.Muted();
    const TSampleLook look = muted ? TSampleLook{LaneGrey, engine::clBtnFace, engine::clBlack, engine::clSilver}
                                   : TSampleLook{engine::clBtnFace, engine::clWhite, Navy, engine::clBlack};
    canvas.SetDrawColor(look.body);
    canvas.DIBFillRect(body);

    const bool edit = lane.EditMode();
    // A waveform is wanted when the lane shows waveforms and this sample allows it, or in edit
    // mode when its display data is valid; it is drawn only with more than 21 pixels of inner
    // height and when the sample's time span overlaps the shown range.
    const bool wanted = (lane.WaveForm() && s.ShowWaveform) || (edit && engine::DisplayDataValid(s));
    const bool overlaps = s.GetEndTime() > lane.DispMin() && s.Start() < lane.DispMax();
    const bool waveform = wanted && innerHeight > 21 && overlaps;
    // Hatching appears only on Alpin lanes outside edit mode when no waveform will be drawn, and
    // each fade only when it is wider than 9 columns.
    if (lane.Alpin() && !edit && !waveform) {
        if (c.fi - c.s > 9)
            Painter.Hatch(TRect{c.s + 1, 2, c.fi - 1, h - 3}, engine::THatchStyle::bsBDiagonal,
                          engine::clBlack);
        if (c.e - c.fo > 9)
            Painter.Hatch(TRect{c.fo + 1, 2, c.e - 1, h - 3}, engine::THatchStyle::bsFDiagonal,
                          engine::clBlack);
    }
    // Set by drawWaveform and passed on to drawTexts, which adds the DirectMode label when it is
    // true.
    bool direct = false;
    const bool waveDrawn = waveform && drawWaveform(Index, look.wave, direct);
    // The envelope is drawn only over a drawn waveform, and not in edit mode when the sample has
    // cuts.
    if (waveDrawn && !(edit && s.Cuts().Count() > 0))
        engine::DrawFadeEnvelope(canvas, s.GetStartPos(), s.GetEndPos(), LaneRed, engine::clWhite,
                                 engine::clBlack, engine::clBlack, engine::clWhite, 6,
                                 &s.VolumeFades(), TRect{c.s, 2, c.e + 1, h - 3});
    if (!edit) {
        if (s.Group != 0) {
            canvas.SetDrawColor(engine::clBlack);
            canvas.DIBHorzLine(c.s + 1, c.e - 1, h - 6);
        }
        // Each fade line is two columns, black at x - 1 and light at x; a fade column on or
        // outside the body's edges gets no line.
        for (const int32_t x : {c.fi, c.fo}) {
            if (x <= c.s || x >= c.e)
                continue;
            canvas.SetDrawColor(engine::clBlack);
            canvas.DIBVertLine(x - 1, 2, h - 2);
            canvas.SetDrawColor(look.light);
            canvas.DIBVertLine(x, 2, h - 2);
        }
        // Frozen samples get no handles.
        if (!s.Freezed)
            drawHandles(Index, c);
        drawTexts(Painter, Index, c, look, waveDrawn, direct);
    }
    // Selection replaces the raised edge with a red frame.
    if (s.Selected())
        FrameRect(body, LaneRed);
    else
        DrawEdge(Painter, body, look.light, LaneGrey);
    // The rubber band is drawn only over the sample being edited in edit mode.
    if (edit && lane.BandActive() && lane.EditSampleIndex() == Index)
        canvas.DIBFocusRect(lane.BandRect());
}

bool TAudioPanel::drawWaveform(int32_t Index, TColor Color, bool& Direct) {
    TAudioPanelModel& lane = Audio();
    show::TSample& s = *lane.GetSample(Index);
    engine::TMMDIBCanvas& canvas = Canvas();
    const int32_t h = canvas.Height();
    // Capping at the buffer's size keeps every span b - a within the shared buffer.
    const int32_t width = std::min<int32_t>(canvas.Width(), DisplayBufferColumns());
    const int64_t waveMs = s.SamplesToMs(s.PlaySampleCount());
    const engine::TMMCutList& segments = s.PlayList();
    // Counted in edited samples, so each segment's start is the sum of the segments before it.
    int64_t played = 0; // edited samples of the segments before
    bool drawn = false;
    try {
        for (int32_t k = 0; k < segments.Count(); ++k) {
            const engine::TMMCut& segment = segments.Cuts(k);
            // Example: with Start 10000 and SamplesToMs(played) of 1500, this segment begins at
            // 11500 ms on the lane.
            const int64_t segmentStart = int64_t{s.Start()} + s.SamplesToMs(SaturateInt32(played));
            const int64_t segmentEnd =
                int64_t{s.Start()} + s.SamplesToMs(SaturateInt32(played + segment.Length));
            played += segment.Length;
            // Columns are clamped to the canvas, and a segment wholly outside it is skipped.
            const int32_t a = std::max(X(SaturateInt32(segmentStart)), 0);
            const int32_t b = std::min(X(SaturateInt32(segmentEnd)), width);
            if (b <= a)
                continue;
            // The whole wave as this segment lies on the lane: file sample 0
            // where the segment's start minus its offset in the file falls.
            const int64_t waveStart = segmentStart - s.SamplesToMs(segment.Start);
            std::span<engine::TDisplayPoint> points(displayBuffer().data(), std::size_t(b - a));
            // The columns of the whole wave's end and start let the reader map each column of [a,
            // b) to a file position; a return of 1 marks the data as read directly.
            const int32_t fromWave = engine::ReadDisplayData(
                s, a, b, points, SaturateInt32(lane.TimeToXRaw(SaturateInt32(waveStart + waveMs))),
                SaturateInt32(lane.TimeToXRaw(SaturateInt32(waveStart))));
            Direct = Direct || fromWave == 1;
            // Maps a column to edited samples from the sample's start, so the fades are applied
            // over the same span the columns cover.
            const auto editedAt = [&](int32_t x) {
                return s.MsToSamples(SaturateInt32(int64_t{lane.XToTime(x)} - s.Start()));
            };
            engine::ApplyFadesToDisplay(editedAt(a), editedAt(b), b - a, points, &s.Envelope());
            engine::DrawDisplayData(canvas, TRect{a, 2, b, h - 2}, points, Color,
                                    !lane.DisplaySpikes(), false);
            drawn = true;
        }
    } catch (const std::exception& e) {
        // The sample is closed and the failure reported under its file name; segments already
        // drawn stay on the canvas and the result says so.
        s.SetOpen(false);
        reportDisplayError(s.FileName(), e.what());
        return drawn;
    }
    return drawn;
}

void TAudioPanel::drawHandles(int32_t Index, const TEdgeColumns& C) {
    const int32_t h = Canvas().Height();
    const int32_t innerHeight = h - 2;
    // Top handles need more than 21 columns between the fade columns and more than 21 pixels of
    // inner height; the bottom ones need more than 21 body columns and more than 11 pixels.
    if (C.fo - C.fi > 21 && innerHeight > 21) {
        DrawHandle(TRect{C.fi, 1, C.fi + HandleSize, 1 + HandleSize}, HandlePressed(Index, {1, 3, 4, 5}));
        DrawHandle(TRect{C.fo - HandleSize, 1, C.fo, 1 + HandleSize}, HandlePressed(Index, {1, 5, 6, 7}));
    }
    if (C.e - C.s > 21 && innerHeight > 11) {
        DrawHandle(TRect{C.s, h - 1 - HandleSize, C.s + HandleSize, h - 1}, HandlePressed(Index, {1, 2, 3}));
        DrawHandle(TRect{C.e - HandleSize, h - 1 - HandleSize, C.e, h - 1}, HandlePressed(Index, {1, 7, 8}));
    }
}

void TAudioPanel::drawTexts(engine::TMMCanvasPainter& Painter, int32_t Index, const TEdgeColumns& C,
                            const TSampleLook& Look, bool WaveDrawn, bool Direct) {
    const show::TSample& s = *Audio().GetSample(Index);
    const int32_t h = Canvas().Height();
    const int32_t innerHeight = h - 2;
    Painter.SetTextBackground(std::nullopt);
    Painter.SetFont("Small Fonts", 7);
    // With a font taller than the inner height no text is drawn at all, neither lengths nor title.
    if (Painter.TextHeight(QStringLiteral("W")) > innerHeight)
        return;
    Painter.SetTextColor(Look.text);
    // A length centred between two columns when it fits with 2 pixels to spare.
    const auto length = [&](int32_t left, int32_t right, int64_t ms) {
        if (right - left <= 2)
            return; // no text fits: zoomed out, most elements are this narrow
        const QString text = QString::fromStdString(engine::MsToTimeTextMs(SaturateInt32(ms)));
        const int32_t w = Painter.TextWidth(text);
        // Example: columns 100 to 150 are 50 wide; a 30-pixel text fits since 32 <= 50 and starts
        // at 100 + (50 - 30) / 2 = 110.
        if (w + 2 <= right - left)
            Painter.TextOut(left + (right - left - w) / 2, 2, text);
    };
    // Keeps the middle length and the title clear of the handles at both fade columns.
    const int32_t free = HandleSize + 1; // beside each handle
    length(C.s + 1, C.fi - 1, int64_t{s.FadeInEnd()} - s.Start());
    length(C.fi + free, C.fo - free, int64_t{s.FadeOutStart()} - s.FadeInEnd());
    length(C.fo + 1, C.e - 1, int64_t{s.GetEndTime()} - s.FadeOutStart());

    Painter.SetFont("MS Sans Serif", 8);
    const QString title = QStringLiteral(" ") + QString::fromStdString(platform::cp1252ToUtf8(s.Title)) +
                          QStringLiteral(" ");
    const QString directText = Direct ? QStringLiteral("- DirectMode ") : QString();
    const int32_t w = Painter.TextWidth(title) + Painter.TextWidth(directText);
    const int32_t th = Painter.TextHeight(title);
    const int32_t left = C.fi + free;
    const int32_t right = C.fo - free;
    // Title and DirectMode label are measured together and both skipped when they don't fit
    // between the handles or the title is not lower than the inner height less 16.
    if (w > right - left || th >= innerHeight - 16)
        return;
    const int32_t x = left + (right - left - w) / 2;
    // The title's top sits so its bottom lies 4 pixels above the canvas's bottom.
    const int32_t y = h - 2 - 2 - th;
    // Over a waveform the title uses the light colour to stand out from it.
    Painter.SetTextColor(WaveDrawn ? Look.light : Look.text);
    Painter.TextOut(x, y, title);
    if (Direct) {
        // The label gets a red background, which is reset afterwards so later texts draw without
        // one.
        Painter.SetTextBackground(LaneRed);
        Painter.TextOut(x + Painter.TextWidth(title), y, directText);
        Painter.SetTextBackground(std::nullopt);
    }
}

} // namespace arranger
