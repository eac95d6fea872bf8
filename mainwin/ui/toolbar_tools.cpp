/*
 * Wires the main form's tool buttons and menu items to toolbar commands and keeps the toggle
 * buttons in step with the settings. The constructor binds each button's OnClick and each menu
 * action to a member. Those members go through run, which does nothing until Attach has built
 * TToolbarCommands from the arranger. Window menu items toggle the tool bar's panels and are
 * ticked when the menu opens. Help opens an installed page through a process-wide hook or, when
 * none is set, the desktop's handler for local files.
 */
#include "mainwin/ui/toolbar_tools.h"

#include "arranger/ui/arranger_form.h"
#include "engine/ui/mm_speed_button.h"
#include "mainwin/ui/main_form.h"
#include "mainwin/ui/tool_bar.h"
#include "show/settings.h"

#include <QAction>
#include <QDesktopServices>
#include <QMenu>
#include <QUrl>

#include <utility>

namespace mainwin {
namespace fs = std::filesystem;

namespace {

// One opener is shared by every instance and is empty until SetHelpOpener.
TToolbarTools::THelpOpener g_helpOpener;

// The result is openUrl's: false when the desktop could not open the file.
bool desktopOpen(const fs::path& Page) {
    // The desktop's handler for local files, started without a shell.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(Page.string())));
}

/// The Window menu's items of the five panels, in menu order.
constexpr const char* PanelItemNames[ToolPanelCount] = {"WindowSpeedButtons", "WindowAudioControl",
                                                        "WindowDisplay", "WindowSpectrum",
                                                        "WindowComments"};

} // namespace

void TToolbarTools::SetHelpOpener(THelpOpener Opener) {
    g_helpOpener = std::move(Opener);
}

const TToolbarTools::THelpOpener& TToolbarTools::InstalledHelpOpener() {
    return g_helpOpener;
}

TToolbarTools::TToolbarTools(TMainForm& Form, TToolBar& Bar) : m_form(Form), m_bar(Bar) {
    // Replaces the button's OnClick; the button pointer passed to it is ignored.
    const auto click = [&Form](const char* Name, std::function<void()> Command) {
        Form.ToolButton(Name).OnClick = [Command = std::move(Command)](engine::TMMSpeedButton*) {
            Command();
        };
    };
    click("ZoomInBtn", [this] { ZoomInBtnClick(); });
    click("ZoomOutBtn", [this] { ZoomOutBtnClick(); });
    click("ZeroButton", [this] { ZeroButtonClick(); });
    click("BtnSelectToEnd", [this] { BtnSelectToEndClick(); });
    click("BtnMagnet", [this] { BtnMagnetClick(); });
    // The grid button shares the magnet's handler, which sends both buttons' states, so either
    // click passes the pair.
    click("BtnGrid", [this] { BtnMagnetClick(); });
    click("btnEditMode", [this] { btnEditModeClick(); });
    click("BtnFindMarker", [this] { MarkerFindItemClick(); });
    // Toggles (the window makes them so) that show what the commands leave.
    m_btnMagnet = &Form.ToolButton("BtnMagnet");
    m_btnGrid = &Form.ToolButton("BtnGrid");
    m_btnEditMode = &Form.ToolButton("btnEditMode");
    m_viewButtons = {&Form.ToolButton("ZoomInBtn"), &Form.ToolButton("ZoomOutBtn"),
                     &Form.ToolButton("BtnSelectToEnd")};

    const auto item = [&Form](const char* Name, std::function<void()> Command) {
        QAction& Item = Form.MenuItem(Name);
        // Using the form as the context object ends the connection with the form.
        QObject::connect(&Item, &QAction::triggered, &Form, std::move(Command));
        return &Item;
    };
    item("MarkerFindItem", [this] { MarkerFindItemClick(); });
    item("MarkerAddItem", [this] { MarkerAddItemClick(); });
    item("HelpContentsItem", [this] { HelpContents(); });
    item("HelpSearchItem", [this] { HelpSearch(); });
    item("HelpHowToUseItem", [this] { HelpHowToUse(); });
    for (int32_t I = 0; I < ToolPanelCount; ++I) {
        m_panelItems[size_t(I)] =
            item(PanelItemNames[I], [this, I] { WindowPanelClick(TToolPanel(I)); });
    }
    // Ticking on aboutToShow makes the marks match the bar just before the menu appears.
    QObject::connect(&Form.WindowMenu(), &QMenu::aboutToShow, &Form,
                     [this] { FensterMenuClick(); });
}

TToolbarTools::~TToolbarTools() = default;

void TToolbarTools::Attach(arranger::TArrangerForm& Arranger) {
    TToolbarActions Actions;
    Actions.ApplyOptions = [this] { m_form.Model().ApplyOptions(); };
    Actions.ProjectModified = [this] { m_form.Model().SetProjectModified(); };
    // Calling Attach again replaces the previous commands.
    m_commands = std::make_unique<TToolbarCommands>(Arranger.Model(), Arranger.Editing().Editing(),
                                                    show::Settings, std::move(Actions));
}

// Before Attach every command is silently dropped; afterwards it runs inside the form's Guarded.
void TToolbarTools::run(const std::function<void(TToolbarCommands&)>& Command) {
    if (m_commands)
        m_form.Guarded([&] { Command(*m_commands); });
}

void TToolbarTools::ZoomInBtnClick() {
    run([](TToolbarCommands& C) { C.ZoomInBtnClick(); });
}

void TToolbarTools::ZoomOutBtnClick() {
    run([](TToolbarCommands& C) { C.ZoomOutBtnClick(); });
}

void TToolbarTools::ZeroButtonClick() {
    run([](TToolbarCommands& C) { C.ZeroButtonClick(); });
}

void TToolbarTools::BtnSelectToEndClick() {
    run([](TToolbarCommands& C) { C.BtnSelectToEndClick(); });
}

void TToolbarTools::BtnMagnetClick() {
    // The buttons have switched themselves; the settings follow them, and
    // applying the options shows the buttons by the settings again.
    run([this](TToolbarCommands& C) { C.BtnMagnetClick(m_btnMagnet->Down(), m_btnGrid->Down()); });
}

// The button is set from the commands' EditMode after the command, whatever state the click gave
// it.
void TToolbarTools::btnEditModeClick() {
    run([](TToolbarCommands& C) { C.btnEditModeClick(); });
    // The lanes decide, not the click.
    if (m_commands)
        SetEditModeButton(m_commands->EditMode());
}

void TToolbarTools::MarkerFindItemClick() {
    run([](TToolbarCommands& C) { C.MarkerFindItemClick(); });
}

void TToolbarTools::MarkerAddItemClick() {
    run([](TToolbarCommands& C) { C.MarkerAddItemClick(); });
}

void TToolbarTools::WindowPanelClick(TToolPanel Panel) {
    // The panel toggles to the opposite of its current visibility; only the spectrum's state is
    // written into the settings.
    const bool Show = !m_bar.PanelVisible(Panel);
    m_bar.SetPanelVisible(Panel, Show);
    if (Panel == TToolPanel::Spectrum)
        show::Settings.SpectrumVisible = Show;
}

void TToolbarTools::FensterMenuClick() {
    for (int32_t I = 0; I < ToolPanelCount; ++I)
        m_panelItems[size_t(I)]->setChecked(m_bar.PanelVisible(TToolPanel(I)));
}

// A missing page shows an information note naming the folder. A page the opener fails to open
// shows a warning with its path.
void TToolbarTools::OpenHelp(THelpCommand Command, int32_t Context) {
    const fs::path Folder = HelpFolder();
    const std::optional<fs::path> Page = InstalledHelpPage(Folder, Command, Context);
    if (!Page) {
        m_form.ShowMessage(NoHelpText(Folder), TMessageKind::Information);
        return;
    }
    // An installed hook takes precedence over the desktop's handler.
    const bool Opened = g_helpOpener ? g_helpOpener(*Page) : desktopOpen(*Page);
    if (!Opened)
        m_form.ShowMessage("The help page " + Page->string() + " could not be opened.",
                           TMessageKind::Warning);
}

void TToolbarTools::ApplyOptions(const show::TSettings& Options) {
    m_btnMagnet->SetDown(Options.SnapToMarker);
    m_btnGrid->SetDown(Options.DrawGrid);
    m_bar.SetPanelVisible(TToolPanel::Spectrum, Options.SpectrumVisible);
}

void TToolbarTools::SetEnabled(bool Enabled) {
    // Only the zoom-in, zoom-out and select-to-end buttons are affected.
    for (engine::TMMSpeedButton* Button : m_viewButtons)
        Button->setEnabled(Enabled);
}

void TToolbarTools::SetEditModeButton(bool Down) {
    m_btnEditMode->SetDown(Down);
}

} // namespace mainwin
