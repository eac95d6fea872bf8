/*
 * Turns the shared picture mixer's screen into AVI frames: construction acquires the mixer,
 * destruction releases it, and each FrameAt collects and renders the slides at that time, then
 * copies the screen bitmap into a 24-bit bottom-up DIB.
 */
#include "mainwin/mixdown/picture_mixer_frames.h"

#include "slides/picture_mixer.h"

#include <cstring>

namespace mixdown {

TPictureMixerFrames::TPictureMixerFrames() : m_mixer(slides::AcquirePictureMixer()) {}

TPictureMixerFrames::~TPictureMixerFrames() {
    slides::ReleasePictureMixer();
}

engine::TPackedDIB TPictureMixerFrames::FrameAt(int32_t TimeMs) {
    m_mixer.CollectSlides(TimeMs);
    m_mixer.Render();
    return DIBOfImage(m_mixer.ScreenBitmap());
}

engine::TPackedDIB TPictureMixerFrames::DIBOfImage(const QImage& Image) {
    if (Image.isNull())
        return {};
    // BGR888 matches the DIB's three-byte blue-green-red pixels, so whole rows copy unchanged.
    const QImage bgr = Image.format() == QImage::Format_BGR888 ? Image : Image.convertToFormat(QImage::Format_BGR888);
    engine::TPackedDIB dib = engine::AllocDIB(24, +1, bgr.width(), bgr.height(), true);
    if (!dib)
        return {};
    // Bottom-up: the image's first row is the DIB's last.
    uint8_t* bits = engine::DIBBitsPtr(dib.get());
    const int64_t stride = engine::DIBScanlineBytes(dib.get());
    // Only width*3 pixel bytes are copied, placed at the DIB's stride; with height 3, image row 0
    // lands in DIB row 2.
    const auto rowBytes = size_t(bgr.width()) * 3;
    for (int y = 0; y < bgr.height(); ++y)
        std::memcpy(bits + int64_t(bgr.height() - 1 - y) * stride, bgr.constScanLine(y), rowBytes);
    return dib;
}

} // namespace mixdown
