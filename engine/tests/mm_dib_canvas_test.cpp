// The canvas's life: properties and rebuilds, the one drawing lock, colours
// and palettes, colour animation and the background picture.
#include "engine/tests/dib_canvas_fixtures.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace dibtest;

// Runs f and returns the message of any EMMDIBError it throws, or a marker string if it throws
// none, so tests can compare against the message constants. Other exception types pass through.
template <class F> std::string errorText(F&& f) {
    try {
        f();
    } catch (const EMMDIBError& e) {
        return e.what();
    }
    return "(no EMMDIBError)";
}

TEST(DIBCanvasTest, ANewCanvasIsOneBlackPixelAtEightBitsBuiltTopDown) {
    TMMDIBCanvas canvas;
    EXPECT_EQ(canvas.BitsPerPixel(), 8);
    EXPECT_EQ(canvas.Width(), 1);
    EXPECT_EQ(canvas.Height(), 1);
    EXPECT_TRUE(canvas.StretchBackGround());
    EXPECT_FALSE(canvas.PaletteRealize());
    EXPECT_FALSE(canvas.PaletteMapped());
    EXPECT_EQ(canvas.AnimatedColors(), 0);
    // A default canvas already has its pixels built before any drawing.
    EXPECT_TRUE(canvas.HandleAllocated());
    const TBitmapInfoHeader* info = canvas.DIBInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->biSize, 40u);
    EXPECT_EQ(info->biWidth, 1);
    EXPECT_EQ(info->biHeight, -1) << "DIBRowOrder is top-down";
    EXPECT_EQ(info->biBitCount, 8);
    // An 8-bit canvas carries a full 256-entry colour table.
    EXPECT_EQ(info->biClrUsed, 256u);
    // A single 8-bit pixel is one byte, which rounds up to one four-byte word.
    EXPECT_EQ(canvas.Stride(), 4);
    EXPECT_EQ(pixelAt(canvas, 0, 0), 0u);
    EXPECT_EQ(canvas.GetClipRect(), (TRect{0, 0, 1, 1}));
}

TEST(DIBCanvasTest, StrideRoundsRowsUpToWholeWordsAtBothDepths) {
    struct Case {
        int32_t bits, width, stride;
    };
    // Rows round up to multiples of four bytes. At 8 bits, 13 pixels are 13 bytes and become 16.
    // At 24 bits, 13 pixels are 39 bytes and become 40, while 4 pixels are exactly 12.
    for (const Case c : {Case{8, 13, 16}, Case{8, 16, 16}, Case{24, 13, 40}, Case{24, 4, 12}}) {
        auto canvas = makeCanvas({c.bits, -1}, c.width, 3);
        EXPECT_EQ(canvas->Stride(), c.stride) << c.bits << " bits, " << c.width << " pixels";
    }
}

TEST(DIBCanvasTest, OnlyEightAndTwentyFourBitsAreSupported) {
    TMMDIBCanvas canvas;
    // An unsupported depth throws and leaves the canvas at 8 bits.
    EXPECT_EQ(errorText([&] { canvas.SetBitsPerPixel(16); }), SDIBBitLength);
    EXPECT_EQ(canvas.BitsPerPixel(), 8);
    canvas.SetBitsPerPixel(24);
    EXPECT_EQ(canvas.DIBInfo()->biBitCount, 24) << "rebuilt at once";
}

TEST(DIBCanvasTest, SetClipRectKeepsTheClipInsideTheCanvas) {
    auto canvas = makeCanvas({8, -1}, 200, 100);
    // The clip is intersected with the canvas bounds. While drawing, SetClipRect also writes the
    // shared draw state's clip.
    canvas->SetClipRect(TRect{-10, -10, 5000, 5000});
    EXPECT_EQ(canvas->GetClipRect(), (TRect{0, 0, 200, 100}));
    {
        TDIBDrawingScope drawing(*canvas);
        canvas->SetClipRect(TRect{5, 6, 7, 8});
        EXPECT_EQ(TMMDIBCanvas::DrawState().ClipRect, (TRect{5, 6, 7, 8})) << "copied at once";
    }
    // Resizing resets the clip to the whole new size.
    canvas->SetSize(50, 40);
    EXPECT_EQ(canvas->GetClipRect(), (TRect{0, 0, 50, 40})) << "a new size resets the clip";
}

TEST(DIBCanvasTest, ColourSettersFillAllFourBytesAtEightBits) {
    auto canvas = makeCanvas({8, -1}, 4, 4);
    TDIBDrawingScope drawing(*canvas);
    // At 8 bits only the low byte of the index is kept and repeated into all four bytes, so 0x1234
    // gives 0x34343434.
    canvas->SetDrawColorIndex(0x1234);
    EXPECT_EQ(TMMDIBCanvas::DrawState().Color, 0x34343434u);
    // SetDrawColor returns the palette index it chose, here 255 for white.
    EXPECT_EQ(canvas->SetDrawColor(clWhite), 255u);
    EXPECT_EQ(TMMDIBCanvas::DrawState().Color, 0xFFFFFFFFu);
    EXPECT_EQ(canvas->SetDrawColor(clBtnShadow), 248u) << "scheme colours resolve: grey 128";
    EXPECT_EQ(canvas->SetDrawColorRGB(RGBColor(0, 0, 0)), 0u)
        << "black is also in entries 10..245; the lowest index wins";
    EXPECT_EQ(canvas->ColorValue(RGBColor(250, 5, 5)), 249u) << "nearest: red";
}

TEST(DIBCanvasTest, ColourSettersKeepColourReferencesAtTwentyFourBits) {
    auto canvas = makeCanvas({24, -1}, 4, 4);
    TDIBDrawingScope drawing(*canvas);
    // At 24 bits, colour references pass through unchanged.
    EXPECT_EQ(canvas->SetDrawColor(clBtnFace), 0xC0C0C0u);
    EXPECT_EQ(canvas->SetDrawColorRGB(0x123456), 0x123456u);
    canvas->SetDrawColorIndex(0x654321);
    EXPECT_EQ(TMMDIBCanvas::DrawState().Color, 0x654321u);
    // The pixel is stored in blue, green, red byte order, so the red low byte of 0x0000FF lands in
    // byte 2.
    canvas->DIBSetPixel(1, 1, 0x0000FF);
    EXPECT_EQ(pixelAddress(*canvas, 1, 1)[2], 0xFF) << "red lies in the third byte";
    EXPECT_EQ(canvas->DIBGetPixel(1, 1), 0x0000FF);
    EXPECT_EQ(canvas->DIBGetPixel(4, 1), -1) << "outside the clip";
}

TEST(DIBCanvasTest, ARebuildWhileDrawingIsRefusedAndChangesNothing) {
    auto canvas = makeCanvas({8, -1}, 20, 10);
    TDIBDrawingScope drawing(*canvas);
    // While the drawing lock is held, each setter that would rebuild the canvas throws and leaves
    // depth, palette and pixels as they were. Drawing still works afterwards.
    EXPECT_EQ(errorText([&] { canvas->SetBitsPerPixel(24); }), SDIBRebuildWhileDrawing);
    EXPECT_EQ(canvas->BitsPerPixel(), 8);
    EXPECT_EQ(errorText([&] { canvas->SetAnimatedColors(4); }), SDIBRebuildWhileDrawing);
    EXPECT_EQ(errorText([&] { canvas->SetPalette(nullptr); }), SDIBRebuildWhileDrawing);
    canvas->SetDrawColorIndex(9);
    canvas->DIBFillRect(TRect{0, 0, 20, 10});
    EXPECT_EQ(pixelAt(*canvas, 19, 9), 9u) << "the picture being drawn is intact";
}

TEST(DIBCanvasTest, ASizeSetWhileDrawingIsBuiltAtTheNextBeginDrawing) {
    auto canvas = makeCanvas({24, -1}, 20, 10);
    canvas->BeginDrawing();
    // SetSize during drawing only records the new size and clears the handle flag. The old 20x10
    // pixels stay in the draw state, the clip stays within them, and the fill covers only them.
    canvas->SetSize(30, 15);
    EXPECT_FALSE(canvas->HandleAllocated());
    EXPECT_EQ(canvas->DIBInfo()->biWidth, 20) << "the old pixels stay while they are drawn";
    canvas->SetClipRect(TRect{0, 0, 30, 15});
    EXPECT_EQ(TMMDIBCanvas::DrawState().ClipRect, (TRect{0, 0, 20, 10}))
        << "the drawing clip never reaches past the pixels being drawn";
    canvas->SetDrawColorIndex(0xFFFFFF);
    canvas->DIBFillRect(TRect{0, 0, 30, 15});
    canvas->EndDrawing();
    EXPECT_EQ(canvas->DIBInfo()->biWidth, 20) << "rebuilt only when needed";

    // The next BeginDrawing builds the 30x15 canvas, cleared to index 0.
    canvas->BeginDrawing();
    EXPECT_EQ(canvas->DIBInfo()->biWidth, 30);
    EXPECT_EQ(TMMDIBCanvas::DrawState().Width, 30);
    EXPECT_EQ(TMMDIBCanvas::DrawState().Height, 15);
    EXPECT_EQ(pixelAt(*canvas, 0, 0), 0u) << "a rebuilt canvas starts black";
    canvas->EndDrawing();
}

TEST(DIBCanvasTest, ASecondBeginDrawingOnTheSameThreadRaisesAndKeepsTheFirst) {
    auto outer = makeCanvas({8, -1}, 10, 10);
    auto inner = makeCanvas({8, -1}, 5, 5);
    outer->BeginDrawing();
    // Any second BeginDrawing on the same thread throws, whether on another canvas or on the same
    // one, and leaves the first drawing in place. EndDrawing on a canvas that is not being drawn
    // does nothing.
    EXPECT_EQ(errorText([&] { inner->BeginDrawing(); }), SDIBNestedDrawing);
    EXPECT_EQ(errorText([&] { outer->BeginDrawing(); }), SDIBNestedDrawing);
    inner->EndDrawing(); // not being drawn: nothing
    outer->SetDrawColorIndex(3);
    outer->DIBFillRect(TRect{0, 0, 10, 10});
    EXPECT_EQ(pixelAt(*outer, 9, 9), 3u) << "the outer drawing state survived";
    outer->EndDrawing();
    inner->BeginDrawing(); // the lock was released
    inner->EndDrawing();
}

TEST(DIBCanvasTest, RoutinesOnACanvasThatIsNotBeingDrawnDrawNothing) {
    auto drawn = makeCanvas({8, -1}, 10, 10);
    auto other = makeCanvas({8, -1}, 10, 10);
    // Drawing routines act only on the canvas that holds the draw state. With no drawing at all,
    // fills draw nothing and DIBGetPixel gives -1. While another canvas is drawn, calls on this
    // canvas leave both canvases untouched.
    other->SetDrawColorIndex(5);
    other->DIBFillRect(TRect{0, 0, 10, 10});
    EXPECT_EQ(other->DIBGetPixel(0, 0), -1);
    TDIBDrawingScope drawing(*drawn);
    drawn->SetDrawColorIndex(5);
    other->DIBLine(0, 0, 9, 9);
    other->DIBClear();
    EXPECT_TRUE(inkedPixels(*other).empty());
    EXPECT_TRUE(inkedPixels(*drawn).empty()) << "nor into the canvas that holds the state";
}

TEST(DIBCanvasTest, EndDrawingClearsTheStateAndAnnouncesTheChange) {
    auto canvas = makeCanvas({8, -1}, 10, 10);
    std::vector<std::string> events;
    canvas->OnChanging = [&](TObject*) { events.push_back("changing"); };
    canvas->OnChange = [&](TObject*) { events.push_back("change"); };
    canvas->BeginDrawing();
    // BeginDrawing points the static draw state at this canvas's bits. After EndDrawing, bits,
    // size, stride and pen are zero, and OnChanging and OnChange have each fired once, in that
    // order.
    EXPECT_EQ(TMMDIBCanvas::DrawState().Bits, canvas->Bits());
    canvas->DIBMoveTo(4, 4);
    canvas->EndDrawing();
    const TDIBDrawState& s = TMMDIBCanvas::DrawState();
    EXPECT_EQ(s.Bits, nullptr);
    EXPECT_EQ(s.Width, 0);
    EXPECT_EQ(s.Stride, 0);
    EXPECT_EQ(s.PenX, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"changing", "change"}));
}

TEST(DIBCanvasTest, AnotherThreadWaitsForTheDrawingLock) {
    auto first = makeCanvas({8, -1}, 8, 8);
    auto second = makeCanvas({8, -1}, 8, 8);
    std::atomic<bool> secondDrawing{false};
    first->BeginDrawing();
    // The thread blocks inside the drawing scope until the first canvas's EndDrawing releases the
    // lock, so after 20 ms it has still not started.
    std::thread other([&] {
        TDIBDrawingScope drawing(*second);
        secondDrawing = true;
        second->SetDrawColorIndex(1);
        second->DIBFillRect(TRect{0, 0, 8, 8});
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(secondDrawing) << "one canvas is drawn at a time";
    first->SetDrawColorIndex(2);
    first->DIBFillRect(TRect{0, 0, 8, 8});
    first->EndDrawing();
    other.join();
    EXPECT_TRUE(secondDrawing);
    // Each thread's fill lands only in its own canvas.
    EXPECT_EQ(pixelAt(*first, 7, 7), 2u);
    EXPECT_EQ(pixelAt(*second, 7, 7), 1u);
}

TEST(DIBCanvasTest, ACanvasTooLargeForMemoryIsLeftWithoutPixelsUntilASizeFits) {
    TMMDIBCanvas canvas;
    canvas.SetBitsPerPixel(24);
    // At 24 bits, 100000 pixels make a 300000-byte row, and 100000 such rows need 3e10 bytes, so
    // no pixels can be built. BeginDrawing then throws SDIBNoDeviceContext, and the canvas is left
    // with no info and no bits.
    canvas.SetSize(100000, 100000);
    EXPECT_EQ(errorText([&] { canvas.BeginDrawing(); }), SDIBNoDeviceContext);
    EXPECT_EQ(canvas.DIBInfo(), nullptr);
    EXPECT_EQ(canvas.Bits(), nullptr);
    EXPECT_FALSE(canvas.HandleAllocated());
    canvas.SetSize(64, 32);
    canvas.BeginDrawing(); // the lock was released by the failed call
    EXPECT_EQ(TMMDIBCanvas::DrawState().Width, 64);
    canvas.EndDrawing();
}

TEST(DIBCanvasTest, ThePaletteHoldsTheStaticColoursAndAStoredPalettesMiddle) {
    auto canvas = makeCanvas({8, -1}, 4, 4);
    // A new canvas's table has fixed colours at both ends and zeros in the middle, as entry 100
    // shows.
    const TRGBQuad* table = DIBColorTable(canvas->DIBInfo());
    EXPECT_EQ(table[8].rgbGreen, 220);
    EXPECT_EQ(table[246].rgbRed, 255);
    EXPECT_EQ(table[246].rgbBlue, 240);
    EXPECT_EQ(table[100].rgbRed, 0);

    TLogPalette stored;
    for (int i = 0; i < 256; ++i)
        stored.palPalEntry.push_back({uint8_t(i), 1, 2, 0});
    // A stored 256-entry palette fills entries 10..246 from the same indexes, flagged
    // PC_NOCOLLAPSE, and leaves the other entries unchanged. The colour lookup then finds the
    // exact entry 100.
    canvas->SetPalette(&stored);
    table = DIBColorTable(canvas->DIBInfo());
    EXPECT_EQ(table[9].rgbRed, 166) << "entries 0..9 stay static";
    EXPECT_EQ(table[10].rgbRed, 10);
    EXPECT_EQ(table[246].rgbRed, 246) << "up to entry 246";
    EXPECT_EQ(table[247].rgbRed, 160);
    EXPECT_EQ(canvas->Palette().palPalEntry[100].peFlags, PC_NOCOLLAPSE);
    EXPECT_EQ(canvas->ColorValue(RGBColor(100, 1, 2)), 100u);

    // A stored palette with this version value is not used, and the middle of the table goes back
    // to zero.
    stored.palVersion = 0x200;
    canvas->SetPalette(&stored);
    EXPECT_EQ(DIBColorTable(canvas->DIBInfo())[100].rgbRed, 0) << "an old palette is dropped";
}

TEST(DIBCanvasTest, AnimatedEntriesTakeUnusedColoursAndFollowSetAnimatedColor) {
    auto canvas = makeCanvas({8, -1}, 4, 4);
    // Both 237 and -1 are refused as animated counts.
    EXPECT_EQ(errorText([&] { canvas->SetAnimatedColors(237); }), SDIBAnimatedCount);
    EXPECT_EQ(errorText([&] { canvas->SetAnimatedColors(-1); }), SDIBAnimatedCount);
    // Three animated entries are taken at 244..246 and flagged PC_RESERVED, and AnimatedIndex(0)
    // gives the first of them.
    canvas->SetAnimatedColors(3);
    EXPECT_EQ(canvas->AnimatedIndex(0), 244);
    const TRGBQuad* table = DIBColorTable(canvas->DIBInfo());
    // Black is taken, so the reserved entries hold colour values 1, 2, 3.
    EXPECT_EQ(table[244].rgbRed, 1);
    EXPECT_EQ(table[245].rgbRed, 2);
    EXPECT_EQ(table[246].rgbRed, 3);
    EXPECT_EQ(canvas->Palette().palPalEntry[246].peFlags, PC_RESERVED);

    int changes = 0;
    canvas->OnChange = [&](TObject*) { ++changes; };
    // Outside an animate block, SetAnimatedColor writes the table entry at once and fires
    // OnChange. Index 3 lies past the three entries and throws.
    canvas->SetAnimatedColor(1, RGBColor(10, 20, 30));
    EXPECT_EQ(table[245].rgbBlue, 30);
    EXPECT_EQ(changes, 1) << "the shown picture must follow";
    EXPECT_EQ(errorText([&] { canvas->SetAnimatedColor(3, 0); }), SDIBAnimatedIndex);

    // BeginAnimate calls nest. Colours set inside are held until the count returns to zero, then
    // applied together with a single OnChange. An extra EndAnimate is ignored.
    canvas->BeginAnimate();
    canvas->BeginAnimate();
    canvas->SetAnimatedColor(0, RGBColor(7, 8, 9));
    canvas->SetAnimatedColor(2, RGBColor(4, 5, 6));
    EXPECT_EQ(table[244].rgbRed, 1) << "held until the last EndAnimate";
    canvas->EndAnimate();
    EXPECT_EQ(table[244].rgbRed, 1);
    canvas->EndAnimate();
    EXPECT_EQ(table[244].rgbRed, 7);
    EXPECT_EQ(table[246].rgbGreen, 5);
    EXPECT_EQ(table[245].rgbBlue, 30) << "an entry not set meanwhile keeps its colour";
    EXPECT_EQ(changes, 2);
    canvas->EndAnimate(); // unbalanced: nothing
}

TEST(DIBCanvasTest, TheBackgroundIsStretchedOrTiledAndCanBeCopiedBack) {
    TDIBBackground picture;
    picture.Width = 2;
    picture.Height = 2;
    picture.Pixels = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    // For every layout, the 2x2 picture stretched to 6x4 puts red in the top-left 3x2 block and
    // white in the bottom-right one. Tiled, it repeats every 2 pixels, so (2,0) is red again and
    // (5,3) is white.
    for (const Layout l : allLayouts()) {
        auto canvas = makeCanvas(l, 6, 4);
        canvas->SetBackGroundBitmap(picture);
        // HandleNeeded builds the canvas, including its background bits, before any drawing
        // starts.
        canvas->HandleNeeded();
        ASSERT_NE(canvas->BackgroundBits(), nullptr);
        const uint32_t red = canvas->ColorValue(RGBColor(255, 0, 0));
        const uint32_t white = canvas->ColorValue(clWhite);
        TDIBDrawingScope drawing(*canvas);
        canvas->DIBCopyBits(canvas->BackgroundBits(), 0, 0, 6, 4, 0, 0);
        EXPECT_EQ(pixelAt(*canvas, 2, 1), red) << l << ": stretched, top left quarter";
        EXPECT_EQ(pixelAt(*canvas, 3, 2), white) << l;
        canvas->EndDrawing();
        canvas->SetStretchBackGround(false);
        canvas->BeginDrawing();
        canvas->DIBCopyBits(canvas->BackgroundBits(), 0, 0, 6, 4, 0, 0);
        EXPECT_EQ(pixelAt(*canvas, 2, 0), red) << l << ": tiled";
        EXPECT_EQ(pixelAt(*canvas, 5, 3), white) << l;
    }
}

TEST(DIBCanvasTest, AnEightBitBackgroundBringsItsPaletteMiddle) {
    TDIBBackground picture;
    picture.Width = 1;
    picture.Height = 1;
    picture.Pixels = {0x102030};
    // An 8-bit picture's table contributes only entries 10..244 to the canvas palette. The
    // background bits keep the picture's pixel as palette index 10, while the canvas itself starts
    // black.
    picture.ColorTable.assign(256, 0);
    picture.ColorTable[10] = 0x102030;
    picture.ColorTable[245] = 0xFFFFFF;
    auto canvas = makeCanvas({8, -1}, 3, 3);
    canvas->SetBackGroundBitmap(picture);
    const TRGBQuad* table = DIBColorTable(canvas->DIBInfo());
    EXPECT_EQ(table[10].rgbRed, 0x10);
    EXPECT_EQ(table[10].rgbBlue, 0x30);
    EXPECT_EQ(table[245].rgbRed, 0) << "entries 10..244 only";
    EXPECT_EQ(pixelAt(*canvas, 0, 0), 0u) << "the picture itself starts black";
    EXPECT_EQ(canvas->BackgroundBits()[0], 10);
}

} // namespace
