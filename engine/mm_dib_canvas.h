#pragma once
// TMMDIBCanvas: the off-screen picture that lanes, the envelope panel, the
// waveform editor and the overview drawing compose before they show it in one
// block copy. The canvas owns its pixels (8 bits with a 256-entry colour
// table, or 24 bits blue-green-red) in the layout of a packed DIB, rows
// top-down (DIBRowOrder), so the window library shows them without a copy
// (engine/ui/dib_canvas_image.h) and draws text and pictures into the same
// pixels (engine/ui/canvas_painter.h).
//
// The direct routines (DIB...) write straight into the pixels: thousands of
// lines and rectangles per repaint cost no calls into a painter. They work
// only between BeginDrawing and EndDrawing, on the one process-wide drawing
// state DrawState, which one lock guards: only one canvas is drawn at a time,
// and a second BeginDrawing on the thread that holds the lock raises
// EMMDIBError instead of clearing the outer canvas's state. Coordinates are
// pixels from the top left; every end coordinate is exclusive; nothing is
// drawn outside the clip rectangle. Callers keep coordinates within
// -16384..16384.
//
// Colours: TColor values are colour references (engine/mm_color.h). A pixel
// value is a colour reference at 24 bits and a palette index at 8 bits.

#include "engine/dib_color_cache.h"
#include "engine/mm_bevel.h"
#include "engine/mm_color.h"
#include "engine/mm_dib.h"
#include "engine/mm_object.h"
#include "engine/mm_rect.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace engine {

/// Every failure of the canvas.
class EMMDIBError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::string_view SDIBNoDeviceContext = "Unable to access DIB device context";
inline constexpr std::string_view SDIBBitLength = "Bitlength not supported yet";
inline constexpr std::string_view SDIBRebuildWhileDrawing =
    "Attempt to create new DIB while initialized for drawing";
inline constexpr std::string_view SDIBAnimatedCount = "Invalid count of animated colors";
inline constexpr std::string_view SDIBAnimatedIndex = "Invalidate animated color index";
inline constexpr std::string_view SDIBGetPaletteEntries = "Get palette entries failed";
inline constexpr std::string_view SDIBSetPaletteEntries = "Set palette entries failed";
inline constexpr std::string_view SDIBAnimatePalette = "Animation of palette entries failed";
/// A BeginDrawing inside BeginDrawing on the same thread.
inline constexpr std::string_view SDIBNestedDrawing =
    "DIB canvas is already initialized for drawing";

/// The drawing state of the canvas being drawn (one per process; valid
/// between BeginDrawing and EndDrawing).
struct TDIBDrawState {
    int32_t BitsPerPixel = 0;
    int32_t BytesPerPixel = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Stride = 0;
    /// Bytes from one picture row to the one below it.
    int32_t RowStep = 0;
    /// A colour reference at 24 bits; at 8 bits the palette index repeated
    /// in all four bytes.
    uint32_t Color = 0;
    uint8_t* Bits = nullptr;
    int32_t PenX = 0;
    int32_t PenY = 0;
    /// Left and Top inclusive, Right and Bottom exclusive.
    TRect ClipRect;
    /// First byte of picture row 0 (the top row).
    uint8_t* Origin = nullptr;
};

/// Hatch patterns of TMMDIBCanvas::DIBHatchRect (8-pixel period, aligned to
/// the canvas's top left corner).
enum class THatchStyle : uint8_t {
    bsHorizontal,
    bsVertical,
    /// Falling to the right: "\".
    bsFDiagonal,
    /// Rising to the right: "/".
    bsBDiagonal,
    bsCross,
    bsDiagCross,
};

/// A background picture: 32-bit pixels 0x00RRGGBB, first row at the top, and
/// for a picture with a palette its colour table (0x00RRGGBB each).
struct TDIBBackground {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint32_t> Pixels;
    std::vector<uint32_t> ColorTable;

    bool Empty() const { return Width <= 0 || Height <= 0; }
};

class TMMDIBCanvas : public TObject, public TMMBevelCanvas {
public:
    /// 8 bits per pixel, 1 x 1 pixels, the DIB built at once. RowOrder is
    /// DIBRowOrder for every canvas that is shown; +1 builds bottom-up rows.
    explicit TMMDIBCanvas(int32_t RowOrder = DIBRowOrder);
    ~TMMDIBCanvas() override;
    TMMDIBCanvas(const TMMDIBCanvas&) = delete;
    TMMDIBCanvas& operator=(const TMMDIBCanvas&) = delete;

    /// Fire in BeginDrawing (before the pixels change) and EndDrawing, and
    /// OnChange also when an animated colour changed the colour table.
    TNotifyEvent OnChanging;
    TNotifyEvent OnChange;

    // --- Picture and properties (main thread) -----------------------------

    /// Makes the DIB's memory when there is none and builds the DIB when a
    /// rebuild is pending.
    virtual void CreateHandle();
    /// True while a DIB exists and no size change has detached it.
    bool HandleAllocated() const { return m_handleAllocated; }
    /// Builds the DIB now when it is detached (CreateHandle).
    void HandleNeeded();

    /// Stores the size and resets the clip rectangle to the whole canvas;
    /// the DIB is rebuilt at the next BeginDrawing or HandleNeeded. Nothing
    /// when both are unchanged.
    virtual void SetSize(int32_t Width, int32_t Height);
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    void SetWidth(int32_t Value) { SetSize(Value, m_height); }
    void SetHeight(int32_t Value) { SetSize(m_width, Value); }

    /// 8 or 24, else EMMDIBError "Bitlength not supported yet"; rebuilds at
    /// once.
    int32_t BitsPerPixel() const { return m_bitsPerPixel; }
    void SetBitsPerPixel(int32_t Value);
    /// Stored; the display is true-colour, so no palette is realised.
    bool PaletteRealize() const { return m_paletteRealize; }
    void SetPaletteRealize(bool Value);
    bool PaletteMapped() const { return m_paletteMapped; }
    void SetPaletteMapped(bool Value) { m_paletteMapped = Value; }

    /// A copy of Bitmap becomes the background (an empty one removes it);
    /// rebuilds. An 8-bit canvas takes entries 10..244 of its colour table.
    void SetBackGroundBitmap(const TDIBBackground& Bitmap);
    const TDIBBackground& BackGroundBitmap() const { return m_background; }
    /// Stretch the background to the canvas (true) or tile it.
    bool StretchBackGround() const { return m_stretchBackground; }
    void SetStretchBackGround(bool Value);

    /// Keeps a copy of a palette of version 0x300 or above with at most 256
    /// entries (others drop the stored one); an 8-bit canvas takes its
    /// entries 10..246. Rebuilds.
    void SetPalette(const TLogPalette* LogPalette);

    /// Entries reserved for colour animation, 0..236 (EMMDIBError "Invalid
    /// count of animated colors" else); a change rebuilds.
    int32_t AnimatedColors() const { return m_animatedColors; }
    void SetAnimatedColors(int32_t Value);
    /// The palette index of animated colour I.
    int32_t AnimatedIndex(int32_t I) const { return m_firstAnimated + I; }
    /// Sets animated colour Index (0..AnimatedColors - 1, else EMMDIBError
    /// "Invalidate animated color index"). Outside BeginAnimate the colour
    /// table changes at once and OnChange fires, so the shown picture
    /// follows; inside, the colour waits for EndAnimate.
    void SetAnimatedColor(int32_t Index, TColor Color);
    void BeginAnimate();
    void EndAnimate();

    /// The pixel value of Color: its plain colour at 24 bits, the nearest
    /// palette index at 8 bits.
    uint32_t ColorValue(TColor Color) const;

    /// Clip = (max(Left, 0), max(Top, 0), min(Right, Width), min(Bottom,
    /// Height)); while drawing also the drawing state's clip.
    void SetClipRect(const TRect& Rect);
    const TRect& GetClipRect() const { return m_clipRect; }

    /// The built DIB's header and colour table (256 entries); null without
    /// a DIB. Its width, height and depth are those of the pixels, which lag
    /// behind SetSize until the rebuild.
    const TBitmapInfoHeader* DIBInfo() const { return m_info.get(); }
    /// The pixel memory; null without a DIB. Stride() bytes per row, rows in
    /// RowOrder().
    uint8_t* Bits() { return m_bits.empty() ? nullptr : m_bits.data(); }
    const uint8_t* Bits() const { return m_bits.empty() ? nullptr : m_bits.data(); }
    /// The prepared background in the canvas's layout; null without one.
    const uint8_t* BackgroundBits() const {
        return m_backgroundBits.empty() ? nullptr : m_backgroundBits.data();
    }
    int32_t Stride() const { return m_stride; }
    int32_t RowOrder() const { return m_rowOrder; }
    /// The logical palette built with the DIB (256 entries).
    const TLogPalette& Palette() const { return m_palette; }
    /// Counts the rebuilds, so that views of the pixels know when to renew.
    uint64_t Generation() const { return m_generation; }

    // --- Drawing (the thread that called BeginDrawing) --------------------

    /// Takes the drawing lock (EMMDIBError when this thread holds it
    /// already), fires OnChanging, carries out a pending rebuild and loads
    /// the drawing state from this canvas (pen at 0, 0).
    void BeginDrawing();
    /// Clears the drawing state, fires OnChange and releases the lock.
    /// Nothing when this canvas is not being drawn.
    void EndDrawing();
    /// True between this canvas's BeginDrawing and EndDrawing.
    bool Drawing() const { return m_drawing; }
    /// The process's drawing state (for inspection).
    static const TDIBDrawState& DrawState() { return s_drawState; }

    /// Sets the drawing colour from a colour (scheme colours resolved) and
    /// returns its pixel value.
    uint32_t SetDrawColor(TColor Color);
    /// The same for a plain colour reference.
    uint32_t SetDrawColorRGB(TColor RGB);
    /// Sets the drawing colour to a raw pixel value (at 8 bits its low byte).
    void SetDrawColorIndex(uint32_t Value);

    // The direct routines. Without BeginDrawing on this canvas they draw
    // nothing (DIBGetPixel gives -1).
    void DIBSetPixel(int32_t X, int32_t Y, uint32_t Color);
    /// The pixel value (a colour reference at 24 bits); -1 outside the clip.
    int64_t DIBGetPixel(int32_t X, int32_t Y) const;
    void DIBMoveTo(int32_t X, int32_t Y);
    /// Line from the pen; the pen moves to (X, Y).
    void DIBLineTo(int32_t X, int32_t Y);
    /// max(|dx|, |dy|) pixels; the end with the larger x (of a vertical
    /// line, the larger y) is left out.
    void DIBLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    /// As DIBLine, each pixel combined by exclusive-or with the complement
    /// of the colour.
    void DIBXorLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    /// Pixels min(X1, X2) .. max(X1, X2) - 1 of row Y.
    void DIBHorzLine(int32_t X1, int32_t X2, int32_t Y);
    /// Dashes of 4 on, 4 off from the left end; nothing for a span below 4.
    void DIBHorzDashLine(int32_t X1, int32_t X2, int32_t Y);
    /// One pixel, then Gap (at least 1) left out, from the left end.
    void DIBHorzDotLine(int32_t X1, int32_t X2, int32_t Y, int32_t Gap);
    void DIBVertLine(int32_t X, int32_t Y1, int32_t Y2);
    /// 4 on, 4 off from the top end.
    void DIBVertDashLine(int32_t X, int32_t Y1, int32_t Y2);
    void DIBVertDotLine(int32_t X, int32_t Y1, int32_t Y2, int32_t Gap);
    /// Exclusive-or with the colour.
    void DIBVertXorLine(int32_t X, int32_t Y1, int32_t Y2);
    /// Exclusive-or with the complement of the colour.
    void DIBVertInvertLine(int32_t X, int32_t Y1, int32_t Y2);
    /// 8 bits only: Count palette indexes from Source down column X from
    /// row Y. A column cut at the top still starts with Source[0].
    void DIBVertBytes(int32_t X, int32_t Y, const uint8_t* Source, int32_t Count);
    void DIBFrameRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
    /// Corners in either order.
    void DIBFillRect(const TRect& Rect);
    void DIBXorFillRect(const TRect& Rect);
    /// With Dotted every second pixel of every second row from (Left, Top).
    void DIBPatternRect(const TRect& Rect, bool Dotted);
    /// The whole picture (at 8 bits the fill bytes of the rows too),
    /// regardless of the clip.
    void DIBClear();
    /// Copies Width x Height pixels at (SrcX, SrcY) of Source, a block laid
    /// out like this canvas (its own Bits() or BackgroundBits()), to (DstX,
    /// DstY); both places are clipped. Overlapping blocks copy as if through
    /// a temporary.
    void DIBCopyBits(const uint8_t* Source, int32_t DstX, int32_t DstY, int32_t Width,
                     int32_t Height, int32_t SrcX, int32_t SrcY);
    /// Elliptic arc, angles in degrees counter-clockwise from the right;
    /// 0 and 360 draw the whole outline.
    void DIBArc(int32_t CX, int32_t CY, int32_t Angle1, int32_t Angle2, int32_t RX, int32_t RY);
    void DIBFillEllipse(int32_t CX, int32_t CY, int32_t RX, int32_t RY);

    // Drawing beyond the direct routines (engine/ui/canvas_painter.h adds
    // text and the window library's pictures). They keep the drawing colour.

    /// TMMBevelCanvas: Width rings, top and left in TopColor, bottom and right
    /// in BottomColor; Rect shrinks by Width.
    void Frame3D(TRect& Rect, TColor TopColor, TColor BottomColor, int32_t Width) override;
    /// The hatch lines in the drawing colour; the gaps keep their pixels.
    void DIBHatchRect(const TRect& Rect, THatchStyle Style);
    /// The dotted focus frame, inverted, so a second call erases it.
    void DIBFocusRect(const TRect& Rect);
    /// Copies SrcRect of Bitmap into DstRect, stretched without blending
    /// (nearest pixel); pixels of TransparentColor (when given, a colour
    /// reference) are left out. At 8 bits each colour takes its nearest
    /// palette index.
    void DIBDrawBitmap(const TPixelView& Bitmap, const TRect& SrcRect, const TRect& DstRect,
                       std::optional<TColor> TransparentColor = std::nullopt);

    /// The pixel value of a plain colour for this canvas's depth.
    uint32_t pixelValueOf(TColor RGB) const;

private:
    void rebuild();
    void requireMayRebuild() const;
    void buildPalette();
    void fillBackground();
    void lineImpl(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, bool Invert);
    void setColorValue(uint32_t Value);

    static TDIBDrawState s_drawState;

    int32_t m_rowOrder;
    int32_t m_bitsPerPixel = 8;
    int32_t m_width = 1;
    int32_t m_height = 1;
    int32_t m_stride = 0;
    bool m_paletteRealize = false;
    bool m_paletteMapped = false;
    bool m_stretchBackground = true;
    bool m_handleAllocated = false;
    bool m_rebuildPending = false;
    bool m_drawing = false;
    TRect m_clipRect{0, 0, 1, 1};
    TPackedDIB m_info;
    std::vector<uint8_t> m_bits;
    std::vector<uint8_t> m_backgroundBits;
    TDIBBackground m_background;
    TLogPalette m_palette;
    std::unique_ptr<TLogPalette> m_storedPalette;
    int32_t m_animatedColors = 0;
    int32_t m_firstAnimated = 256;
    std::vector<TColor> m_animatedList;
    int32_t m_animateNesting = 0;
    std::vector<TRGBQuad> m_savedColors;
    uint64_t m_generation = 0;
    /// Nearest palette entries of the colours drawn lately; renewed with
    /// every change of the colour table.
    mutable DIBColorCache m_nearest{nullptr, 0};
};

/// BeginDrawing for the life of a scope; EndDrawing also when the drawing
/// code throws.
class TDIBDrawingScope {
public:
    explicit TDIBDrawingScope(TMMDIBCanvas& Canvas) : m_canvas(Canvas) { Canvas.BeginDrawing(); }
    ~TDIBDrawingScope() { m_canvas.EndDrawing(); }
    TDIBDrawingScope(const TDIBDrawingScope&) = delete;
    TDIBDrawingScope& operator=(const TDIBDrawingScope&) = delete;

private:
    TMMDIBCanvas& m_canvas;
};

} // namespace engine
