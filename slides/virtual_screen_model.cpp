#include "slides/virtual_screen_model.h"

#include "show/av_picture.h"
#include "show/language_texts.h"
#include "show/settings.h"

#include "platform/main_thread.h"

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
                                                     engine::TPoint Current,
                                                     const TScreenMetrics& Metrics) {
    const int32_t scale = Settings.clampedPicMixScale();
    m_mixer.SetSize(Width, Height);
    m_mixer.SetPictureSize(show::SlidePictureWidth * scale, show::SlidePictureHeight * scale);
    return ScreenGeometry(Left, Top, Width, Height, Scale, Current, clearOfBars(Metrics));
}

engine::TPoint PictureArea(const show::TSettings& Settings) {
    const int32_t scale = Settings.clampedPicMixScale();
    return {Settings.clampedRealSizeX() * scale, Settings.clampedRealSizeY() * scale};
}

engine::TRect TVirtualScreenModel::CreationGeometry(engine::TPoint Current,
                                                    const TScreenMetrics& Metrics) {
    // The whole picture area, as every later resize passes it: a window
    // made one slide in size would show only the top-left screen of a
    // wider board until the options were applied again.
    const engine::TPoint place = m_host.VirtualScreenPlace();
    const engine::TPoint area = PictureArea(Settings);
    return SetScreenGeometry(place.X, place.Y, area.X, area.Y, Settings.clampedScreenScale() / 1000.0, Current,
                             Metrics);
}

TScreenSizeLimits TVirtualScreenModel::SizeLimits(const TScreenMetrics& Metrics) const {
    return ScreenSizeLimits(Settings.clampedRealSizeX(), Settings.clampedRealSizeY(),
                            Settings.clampedPicMixScale(), clearOfBars(Metrics));
}

TScreenMetrics TVirtualScreenModel::clearOfBars(const TScreenMetrics& Metrics) const {
    TScreenMetrics clear = Metrics;
    clear.Bars = m_host.MainWindowBars();
    return clear;
}

void TVirtualScreenModel::Resized(int32_t PanelClientWidth) {
    Settings.ScreenScale = ScreenScaleFor(PanelClientWidth, m_mixer.Width());
}

} // namespace slides
