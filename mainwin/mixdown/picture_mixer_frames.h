#pragma once
// The shared picture mixer as the AVI export's frame source: held from the
// export's opening to its closing, and asked for the slides lit at each
// frame's time. Main thread only.

#include "mainwin/mixdown/frame_source.h"

#include <QImage>

namespace slides {
class TPictureMixer;
}

namespace mixdown {

class TPictureMixerFrames : public TFrameSource {
public:
    /// Acquires the shared mixer.
    TPictureMixerFrames();
    /// Releases it.
    ~TPictureMixerFrames() override;
    TPictureMixerFrames(const TPictureMixerFrames&) = delete;
    TPictureMixerFrames& operator=(const TPictureMixerFrames&) = delete;

    /// Collects and renders the slides at TimeMs and takes the screen
    /// bitmap.
    engine::TPackedDIB FrameAt(int32_t TimeMs) override;

    /// A picture as a 24-bit bottom-up packed DIB; none for a null image.
    static engine::TPackedDIB DIBOfImage(const QImage& Image);

private:
    slides::TPictureMixer& m_mixer;
};

} // namespace mixdown
