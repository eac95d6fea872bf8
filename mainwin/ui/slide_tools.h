#pragma once
// The main window's commands for the slide tool windows: the Window menu's
// virtual screen, tray window, light table and title editor (each shown
// when closed and closed when open, ticked while shown), the screen
// designer menu and the print button. It is the virtual screen's host, so
// the screen follows the arranger's locator and the play keys, and it
// remembers where the screen stood for its next opening. The windows close
// with the main window, before the arranger they show goes. Main thread.

#include "slides/virtual_screen_model.h"

#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QWidget;

namespace arranger {
class TArrangerForm;
}
namespace show {
struct TSettings;
}
namespace slides {
class TArrangerSlideHost;
class TSlideWindows;
} // namespace slides

namespace mainwin {

class TMainModel;

class TSlideTools : public slides::TVirtualScreenHost {
public:
    /// The Window menu's four items go into WindowMenu; Owner is the main
    /// window (the tool windows stay above it, the dialogs are modal to it).
    TSlideTools(TMainModel& Model, QWidget* Owner, QMenu* WindowMenu);
    ~TSlideTools() override;
    TSlideTools(const TSlideTools&) = delete;
    TSlideTools& operator=(const TSlideTools&) = delete;

    /// The windows can open once the arranger exists.
    void Attach(arranger::TArrangerForm& Arranger);

    /// Places a window the Window menu has just opened at its remembered
    /// place (the window layouts keep it off the main window's bars); none:
    /// it stays where it placed itself.
    void SetPlaceOpened(std::function<void(QWidget&)> Place) { m_placeOpened = std::move(Place); }
    /// Places the virtual screen once the screen designer's OK or the
    /// options have sized it (a larger board or picture mixer grows it
    /// where it stands): the window layouts keep
    /// it clear of the other windows' title bars; none: it stays.
    void SetPlaceResized(std::function<void(QWidget&)> Place) { m_placeResized = std::move(Place); }
    /// Where the main window's menu and tool bar stand, which the virtual
    /// screen's own places keep clear of (the window layouts measure them);
    /// none: nothing to keep clear of.
    void SetMainWindowBars(std::function<engine::TRect()> Bars) { m_bars = std::move(Bars); }
    /// The controller window, kept on top: the virtual screen's places keep
    /// clear of it while it is shown. Null: none.
    void SetControllerWindow(QWidget* Window) { m_controller = Window; }

    void VirtualScreenMenuClick();
    /// The virtual screen is made and shown at its remembered place when it
    /// is closed (a display of 15 bits or more needed).
    void OpenVirtualScreen();
    /// Opens and closes the tray window, light table and title editor;
    /// null until the arranger exists.
    slides::TSlideWindows* Windows() const { return m_windows.get(); }
    void VirtualTrayClick();
    void VirtualPultClick();
    void TitleEditorClick();
    /// The screen designer; on OK an open virtual screen takes the new
    /// picture area.
    void MenuScreenDesignerClick();
    void BtnPrintClick();

    /// The items are ticked by what is shown (the Window menu opens); the
    /// virtual screen needs a display of 15 bits or more.
    void UpdateTicks();
    /// An open virtual screen takes the picture area, scale and on-top
    /// setting.
    void ApplyOptions(const show::TSettings& Options);
    /// The options dialog's answer: Apply applies the options; an open
    /// virtual screen that this grew (a larger picture mixer grows it where
    /// it stands) is then placed as after the screen designer's OK.
    void ApplyChosenOptions(const std::function<void()>& Apply);
    /// The tray window, light table and title editor are usable or not
    /// (not while the show plays or renders).
    void SetEnabled(bool Enabled);
    /// Every tool window closes and is gone (the arranger stays).
    void CloseAll();

    QAction* VirtualScreenItem() const { return m_virtualScreen; }
    QAction* VirtualTrayItem() const { return m_virtualTray; }
    QAction* VirtualPultItem() const { return m_virtualPult; }
    QAction* TitleEditorItem() const { return m_titleEditor; }
    void LocalizeCaptions();

    // TVirtualScreenHost
    int32_t LocatorTime() override;
    bool AviRender() override;
    void HandlePlayKeys(uint16_t& Key) override;
    void ScreenDesignerClick() override { MenuScreenDesignerClick(); }
    engine::TPoint VirtualScreenPlace() override { return m_screenPlace; }
    void VirtualScreenMoved(engine::TPoint Place) override { m_screenPlace = Place; }
    void VirtualScreenClosed() override {}
    engine::TRect MainWindowBars() override { return m_bars ? m_bars() : engine::TRect{}; }
    engine::TRect KeptOnTopFrame() override;

private:
    void resizeVirtualScreen(int32_t Left, int32_t Top, const show::TSettings& Options);
    /// Window, when the menu item opened it.
    void placeOpened(QWidget* Window);

    TMainModel& m_model;
    QWidget* m_owner;
    arranger::TArrangerForm* m_arranger = nullptr;
    std::unique_ptr<slides::TArrangerSlideHost> m_host;
    std::unique_ptr<slides::TSlideWindows> m_windows;
    engine::TPoint m_screenPlace{};
    std::function<void(QWidget&)> m_placeOpened;
    std::function<void(QWidget&)> m_placeResized;
    std::function<engine::TRect()> m_bars;
    QPointer<QWidget> m_controller;
    QAction* m_virtualScreen = nullptr;
    QAction* m_virtualTray = nullptr;
    QAction* m_virtualPult = nullptr;
    QAction* m_titleEditor = nullptr;
};

} // namespace mainwin
