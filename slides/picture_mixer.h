#pragma once
// The picture mixer: what the audience sees at a moment, as one image. The
// slides lit at that moment (or the one selected in a slide window) are
// collected, each picture is placed at its screen's offset and weighted by
// its brightness, and the accumulator's mix goes into the screen bitmap,
// which the virtual screen and the AVI export read.
//
// One shared instance lives while anybody holds it (AcquirePictureMixer,
// ReleasePictureMixer): the virtual screen from its creation to its end,
// the AVI export while it runs. The mixer renders only when the collected
// scene changed (dirty), so a still scene costs nothing. Five decoded
// pictures are kept; a slide not among them replaces the one loaded longest
// ago (using a picture does not make it younger).
//
// Sizes and offsets come from the settings through their clamped accessors.
// An area too large for the accumulator leaves the screen black with one
// message, and a picture that cannot be read is black.
//
// Main thread only: collecting reads the slide lanes and the slide store.
// Render uses a few worker threads of its own and joins them before it
// returns.

#include "slides/slide_collector.h"

#include "show/av_picture.h"
#include "show/av_picture_accu.h"

#include <QImage>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace slides {

class TPictureMixer {
public:
    static constexpr int PictureCount = 5;

    /// Accumulator and screen bitmap of (RealSizeX x PicMixScale) x
    /// (RealSizeY x PicMixScale), five pictures of (192 x PicMixScale) x
    /// (128 x PicMixScale), dirty, then one Render.
    TPictureMixer();
    TPictureMixer(const TPictureMixer&) = delete;
    TPictureMixer& operator=(const TPictureMixer&) = delete;

    /// The picture area in pixels (the screen bitmap's size; the accumulator
    /// may be wider, to a multiple of 4).
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }

    /// A new picture area; dirty. A size the accumulator refuses leaves the
    /// screen bitmap null (black) and tells the user once.
    void SetSize(int32_t Width, int32_t Height);
    /// A new size of the five pictures; each that changed forgets its slide,
    /// and the mixer is dirty then.
    void SetPictureSize(int32_t Width, int32_t Height);
    /// Takes the slides lit at Time (ms) from the slide collector, or the
    /// selected slide while a slide window is active; dirty when anything of
    /// the kept table (count, ID, screen, brightness) changed.
    void CollectSlides(int32_t Time);
    /// When dirty: mixes the collected slides into the screen bitmap. True.
    bool Render();
    /// Every picture holding the slide forgets it, and the mixer is dirty:
    /// the slide's picture is read again at the next render.
    void ForgetPicture(uint32_t SlideID);

    /// The image of the last render (Width x Height, top-down); null while
    /// the area is too large.
    const QImage& ScreenBitmap() const { return m_screen; }
    bool Dirty() const { return m_dirty; }
    /// The table the last collection kept.
    const TVisibleSlideTable& Visible() const { return m_visible; }
    /// The slide picture I holds (0: none) and its load stamp (0: none).
    uint32_t PictureID(int I) const { return m_slots.at(size_t(I)).ID; }
    int64_t PictureStamp(int I) const { return m_slots.at(size_t(I)).Stamp; }
    const show::TAVPicture& Picture(int I) const { return *m_slots.at(size_t(I)).Picture; }
    /// Pictures loaded so far (the load counter).
    int64_t Loads() const { return m_counter; }
    /// Renders that changed the screen bitmap so far.
    int64_t Renders() const { return m_renders; }

private:
    struct TSlot {
        std::unique_ptr<show::TAVPicture> Picture;
        uint32_t ID = 0;
        int64_t Stamp = 0;
    };
    /// A picture to be read in this render.
    struct TLoad {
        show::TAVPicture* Picture;
        uint32_t ID;
        const std::string* FileName;
    };

    /// The slot an entry's slide goes to: a hit, or the stalest picture
    /// made ready for loading. Slots already drawn from in this render keep
    /// their picture for that placement and take a fresh one.
    int slotFor(uint32_t ID, const std::string& FileName, std::vector<TLoad>& Loads,
                std::array<bool, PictureCount>& Used);
    std::unique_ptr<show::TAVPicture> sparePicture(int32_t Width, int32_t Height);
    /// Reads the pictures, several at once when there are several.
    void load(const std::vector<TLoad>& Loads);

    int32_t m_width = 0;
    int32_t m_height = 0;
    bool m_refused = false; // the accumulator refused the area
    show::TAVPictureAccu m_accu{0, 0};
    QImage m_screen;
    std::array<TSlot, PictureCount> m_slots;
    /// 64 bits: the stalest-picture choice keeps working past two billion loads.
    int64_t m_counter = 0;
    int64_t m_renders = 0;
    TVisibleSlideTable m_visible;
    bool m_dirty = true;
    /// Pictures replaced during a render that still draws from them.
    std::vector<std::unique_ptr<show::TAVPicture>> m_retired;
    /// Retired pictures kept for reuse.
    std::vector<std::unique_ptr<show::TAVPicture>> m_spares;
};

/// The shared mixer, made when nobody held it; every call must be matched by
/// ReleasePictureMixer. Main thread.
TPictureMixer& AcquirePictureMixer();
/// Frees the mixer when its last holder lets go. Main thread.
void ReleasePictureMixer();
/// The shared mixer while somebody holds it, else nullptr.
TPictureMixer* PictureMixer();

} // namespace slides
