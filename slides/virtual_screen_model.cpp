/*
 * Holds the virtual screen's logic apart from its widgets. It takes the shared picture mixer on
 * construction and gives it back on destruction, and each tick it renders a frame at the host's
 * locator time unless an export is rendering. It sizes the mixer and works out the window's outer
 * rectangle from the settings and the screen metrics, and it turns a dragged panel width back into
 * ScreenScale. Metrics get the host's bars and on-top frame before any geometry is computed, and
 * the scale shown at the last placing feeds the drag limits.
 */
#include "slides/virtual_screen_model.h"

#include "show/av_picture.h"
#include "show/language_texts.h"
#include "show/settings.h"

#include "platform/main_thread.h"

#include <algorithm>

namespace slides {

using show::Settings;

TVirtualScreenModel::TVirtualScreenModel(TVirtualScreenHost& Host)
    : m_host(Host), m_mixer(AcquirePictureMixer()) {}

TVirtualScreenModel::~TVirtualScreenModel() {
    ReleasePictureMixer();
}

std::string TVirtualScreenModel::Caption() {
    return "KALEON " + show::LLStr(13);
}

std::string TVirtualScreenModel::ScreenDesignerCaption() {
    return show::LLStr(375);
}

void TVirtualScreenModel::Tick() {
    assertMainThread();
    if (m_host.AviRender())
        return; // the export renders; the window shows its last frame
    m_mixer.CollectSlides(m_host.LocatorTime());
    m_mixer.Render();
}

engine::TRect TVirtualScreenModel::SetScreenGeometry(int32_t Left, int32_t Top, int32_t Width,
                                                     int32_t Height, double Scale,
                                                     const TScreenMetrics& Metrics) {
    // The picture size is the slide picture size times the clamped mix scale.
    const int32_t scale = Settings.clampedPicMixScale();
    m_mixer.SetSize(Width, Height);
    m_mixer.SetPictureSize(show::SlidePictureWidth * scale, show::SlidePictureHeight * scale);
    double shown = 1;
    const engine::TRect outer =
        ScreenGeometry(Left, Top, Width, Height, Scale, m_host.VirtualScreenPlace(),
                       clearOfHostWindows(Metrics), &shown);
    // Capped at 1, so a shown scale of 0.6 stays 0.6, while 1.4 becomes 1.
    m_smallest = std::min(shown, 1.0);
    return outer;
}

engine::TPoint PictureArea(const show::TSettings& Settings) {
    const int32_t scale = Settings.clampedPicMixScale();
    return {Settings.clampedRealSizeX() * scale, Settings.clampedRealSizeY() * scale};
}

engine::TRect TVirtualScreenModel::CreationGeometry(const TScreenMetrics& Metrics) {
    // The whole picture area, as every later resize passes it: a window
    // made one slide in size would show only the top-left screen of a
    // wider board until the options were applied again.
    const engine::TPoint area = PictureArea(Settings);
    // ScreenScale is kept in thousandths: 1500 gives a scale of 1.5.
    return SetScreenGeometry(-1, -1, area.X, area.Y, Settings.clampedScreenScale() / 1000.0,
                             Metrics);
}

TScreenSizeLimits TVirtualScreenModel::SizeLimits(const TScreenMetrics& Metrics) const {
    return ScreenSizeLimits(Settings.clampedRealSizeX(), Settings.clampedRealSizeY(),
                            Settings.clampedPicMixScale(), clearOfHostWindows(Metrics), m_smallest);
}

TScreenMetrics TVirtualScreenModel::clearOfHostWindows(const TScreenMetrics& Metrics) const {
    TScreenMetrics clear = Metrics;
    clear.Bars = m_host.MainWindowBars();
    clear.OnTop = m_host.KeptOnTopFrame();
    return clear;
}

void TVirtualScreenModel::Resized(int32_t PanelClientWidth) {
    // The new scale is derived from the panel's inside width against the mixer's width.
    Settings.ScreenScale = ScreenScaleFor(PanelClientWidth, m_mixer.Width());
}

} // namespace slides
