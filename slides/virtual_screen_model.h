#pragma once
// What the virtual screen window decides, without the window: it holds the
// shared picture mixer for the window's life, follows the locator on each
// tick (or only redraws while an AVI export drives the mixer), sizes the
// mixer and the window together, and keeps the display scale the user
// dragged to. The main window is reached through TVirtualScreenHost.
// Main thread only.

#include "slides/picture_mixer.h"
#include "slides/screen_geometry.h"

#include "engine/mm_rect.h"
#include "show/settings.h"

#include <cstdint>
#include <string>

namespace slides {

/// The main window as the virtual screen calls on it.
class TVirtualScreenHost {
public:
    virtual ~TVirtualScreenHost() = default;
    /// The arranger's locator (ms).
    virtual int32_t LocatorTime() = 0;
    /// An AVI export runs: it collects and renders the mixer itself.
    virtual bool AviRender() = 0;
    /// A key the window does not take (Windows key code: Space 32, Enter
    /// 13, ...); consumed when set to 0.
    virtual void HandlePlayKeys(uint16_t& Key) = 0;
    /// The pop-up menu's screen designer item.
    virtual void ScreenDesignerClick() = 0;
    /// Where the window opens and what a new picture area keeps (its
    /// remembered place: where it was last given or moved by the user).
    virtual engine::TPoint VirtualScreenPlace() = 0;
    /// The user moved the window there, or it was given that place: the
    /// place to remember. A place the rules moved it to for a picture area
    /// that did not fit is not remembered.
    virtual void VirtualScreenMoved(engine::TPoint Place) = 0;
    /// The main window's menu and tool bar on the desktop, which the places
    /// the window is given keep clear of; empty for none.
    virtual engine::TRect MainWindowBars() = 0;
    /// The frame of the other window kept on top (the controller window)
    /// while it is shown, which the places the window is given keep clear
    /// of; empty for none.
    virtual engine::TRect KeptOnTopFrame() { return {}; }
    /// The window closed; the main window forgets it.
    virtual void VirtualScreenClosed() = 0;
};

/// Stands in for the main window until it exists: the locator stands at 0,
/// no export runs, keys pass on, and the place is kept.
class TVirtualScreenHostStub : public TVirtualScreenHost {
public:
    int32_t Locator = 0;
    bool Exporting = false;
    engine::TPoint Place;
    engine::TRect Bars;
    engine::TRect OnTop;

    int32_t LocatorTime() override { return Locator; }
    bool AviRender() override { return Exporting; }
    void HandlePlayKeys(uint16_t&) override {}
    void ScreenDesignerClick() override {}
    engine::TPoint VirtualScreenPlace() override { return Place; }
    void VirtualScreenMoved(engine::TPoint Where) override { Place = Where; }
    engine::TRect MainWindowBars() override { return Bars; }
    engine::TRect KeptOnTopFrame() override { return OnTop; }
    void VirtualScreenClosed() override {}
};

/// The picture area (pixels) of the settings: RealSizeX x RealSizeY times
/// PicMixScale, each held to its range (a settings file may hold any
/// number).
engine::TPoint PictureArea(const show::TSettings& Settings);

class TVirtualScreenModel {
public:
    /// Acquires the shared mixer.
    explicit TVirtualScreenModel(TVirtualScreenHost& Host);
    /// Releases it (the mixer lives on while another holder has it).
    ~TVirtualScreenModel();
    TVirtualScreenModel(const TVirtualScreenModel&) = delete;
    TVirtualScreenModel& operator=(const TVirtualScreenModel&) = delete;

    TVirtualScreenHost& Host() { return m_host; }
    TPictureMixer& Mixer() { return m_mixer; }

    /// "KALEON " followed by language text 13.
    static std::string Caption();
    /// The pop-up menu item: language text 375.
    static std::string ScreenDesignerCaption();

    /// The 100 ms tick: the slides at the locator are collected and mixed,
    /// unless an AVI export runs. The window redraws after it either way.
    void Tick();

    /// The mixer takes the picture area of Width x Height and pictures of
    /// the slide size times PicMixScale; the window's outer rectangle for it
    /// at Scale, from (Left, Top), clear of the host's main window bars and
    /// of its other window kept on top. -1 takes the coordinate of the
    /// host's remembered place: where the user left the window, which a
    /// picture area that did not fit there moved it from, so that one that
    /// fits brings it back.
    engine::TRect SetScreenGeometry(int32_t Left, int32_t Top, int32_t Width, int32_t Height,
                                    double Scale, const TScreenMetrics& Metrics);
    /// The geometry a new window takes: its remembered place, the whole
    /// picture area (RealSizeX x RealSizeY times PicMixScale) and
    /// ScreenScale.
    engine::TRect CreationGeometry(const TScreenMetrics& Metrics);
    /// The drag limits for the picture area of the settings, within the
    /// room the host's main window bars leave; no smaller drag size than
    /// the window was last given where its picture area did not fit at
    /// scale 1.
    TScreenSizeLimits SizeLimits(const TScreenMetrics& Metrics) const;
    /// The user dragged the window to a size whose panel shows
    /// PanelClientWidth pixels: the display scale is kept in ScreenScale.
    /// (A size the rules gave keeps the scale the user chose.)
    void Resized(int32_t PanelClientWidth);

private:
    /// The metrics with the host's main window bars and other window kept
    /// on top to keep clear of.
    TScreenMetrics clearOfHostWindows(const TScreenMetrics& Metrics) const;

    TVirtualScreenHost& m_host;
    TPictureMixer& m_mixer;
    /// The scale the window was last given, where it is below 1.
    double m_smallest = 1;
};

} // namespace slides
