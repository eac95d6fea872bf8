#pragma once
// Drawing an overview (engine/wave_display_data.h) and a fade list into a
// drawing canvas (engine/mm_dib_canvas.h): the waveform as lines or spikes,
// one channel or two, and the fade curve with its point handles. The audio
// lanes and the cutter call these between their canvas's BeginDrawing and
// EndDrawing. Main thread.

#include "engine/mm_color.h"
#include "engine/mm_dib_canvas.h"
#include "engine/mm_fade_list.h"
#include "engine/mm_rect.h"
#include "engine/wave_display_data.h"

#include <cstdint>
#include <span>

namespace engine {

/// One point per pixel column of Rect, from its left edge (as many as both
/// have), in Color. Lines: a polyline from each pixel's first value to its
/// second and on to the next pixel's first; else spikes of each pixel's
/// largest magnitude up from the base. TwoChannels: the left channel in the
/// upper half, the right one in the lower; else one picture of both.
/// Nothing for a rectangle without width or height.
void DrawDisplayData(TMMDIBCanvas& Canvas, const TRect& Rect, std::span<const TDisplayPoint> Points,
                     TColor Color, bool Lines, bool TwoChannels);

/// The fade list's Level as a polyline in LineColor over Rect, whose left
/// and right edges are StartPos and EndPos (level 32768 at the top, 0 at the
/// bottom), from the last point before StartPos to the first after EndPos,
/// clipped to Rect; then a PointSize handle for each point drawn, the
/// selected ones last. Nothing without points, for a rectangle of no width
/// or for EndPos <= StartPos.
void DrawFadeEnvelope(TMMDIBCanvas& Canvas, int32_t StartPos, int32_t EndPos, TColor SelectedFill,
                      TColor NormalFill, TColor SelectedFrame, TColor NormalFrame, TColor LineColor,
                      int32_t PointSize, const TMMFadeList* FadeList, const TRect& Rect);

/// One handle: a square of PointSize div 2 around (X, Y), filled and framed.
void DrawFadePoint(TMMDIBCanvas& Canvas, int32_t X, int32_t Y, int32_t PointSize, TColor Fill,
                   TColor Frame);

} // namespace engine
