/*
 * Acts as the program's main window: a strip of fixed height made of a menu bar and a tool bar,
 * whose items and buttons forward to TMainModel. The model calls back in to lock and unlock
 * controls and to show the time, levels, link status, comments and notices. Dialogs go through the
 * process-wide TMainDialogs hooks, each falling back to a Qt dialog when unset. The constructor
 * builds the model, then the menus (which create TSlideTools), then the tool bar and the command
 * units; CreateWindows later adds the controller window, the arranger and the project document and
 * attaches them to those units. The destructor tears them down in the opposite order of
 * dependence, and an application-wide event filter gates tooltips and routes Space and Enter to
 * the model.
 */
#include "mainwin/ui/main_form.h"

#include "arranger/arranger_show_document.h"
#include "arranger/hardware_link.h"
#include "arranger/ui/arranger_form.h"
#include "arranger/ui/button_panel.h"
#include "arranger/ui/locator_panel.h"
#include "arranger/ui/scroll_panel.h"
#include "arranger/ui/time_label.h"
#include "arranger/ui/time_panel.h"
#include "cdcopy/cd_copy_displays_host.h"
#include "cdcopy/ui/cd_form.h"
#include "control/hardware_window.h"
#include "engine/mm_color.h"
#include "engine/mm_wave_in.h"
#include "engine/mm_wave_out.h"
#include "engine/ui/font_substitutes.h"
#include "engine/ui/mm_displays.h"
#include "engine/ui/mm_speed_button.h"
#include "engine/ui/qt_color.h"
#include "mainwin/project_files.h"
#include "mainwin/ui/arranger_form_link.h"
#include "mainwin/ui/comments_panel.h"
#include "mainwin/ui/cue_export_commands.h"
#include "mainwin/ui/export_commands.h"
#include "mainwin/ui/info_form.h"
#include "mainwin/ui/option_form.h"
#include "mainwin/ui/project_menu.h"
#include "mainwin/ui/recorder_launch.h"
#include "mainwin/ui/recorder_qt_dialogs.h"
#include "mainwin/ui/slide_tools.h"
#include "mainwin/ui/tool_bar.h"
#include "mainwin/ui/toolbar_tools.h"
#include "mainwin/ui/window_layouts.h"
#include "platform/qt_modal.h"
#include "platform/qt_question.h"
#include "platform/wave_device.h"
#include "show/language_texts.h"
#include "show/settings.h"
#include "show/ui/dia_cache.h"
#include "show/ui/window_utils.h"
#include "slides/picture_mixer.h"
#include "slides/slide_collector.h"
#include "slides/ui/slide_windows.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <stdexcept>

namespace mainwin {
namespace fs = std::filesystem;

namespace {

// The hooks are shared by every form and by the free functions below, and are replaced only by
// SetDialogs. Each member left empty falls back to the platform dialog, and each call site reads
// the hook when it runs, not when it is built.
TMainDialogs g_dialogs;

// Looks up the language text by its number through show::LLStr and converts it for Qt.
QString text(int32_t Number) {
    return QString::fromStdString(show::LLStr(Number));
}

/// "Text (*.kl5)|*.kl5" as a Qt filter: "Text (*.kl5)".
QString qtFilter(const std::string& Filter) {
    // Only the part before the first '|' becomes the Qt filter; a filter with no bar passes
    // through whole.
    const size_t Bar = Filter.find('|');
    return QString::fromStdString(Bar == std::string::npos ? Filter : Filter.substr(0, Bar));
}

// The box is titled with the application's display name; WithCancel chooses the three-button set
// over Yes/No.
TAnswer platformAsk(QWidget* Parent, const std::string& Text, bool WithCancel) {
    return platform::askQuestion(Parent, QGuiApplication::applicationDisplayName(), Text,
                                 WithCancel ? platform::TButtons::YesNoCancel
                                            : platform::TButtons::YesNo);
}

// Save picks the save dialog, otherwise the open dialog; both get the same title, start name and
// filter.
std::optional<fs::path> platformFileName(QWidget* Parent, const TFileDialog& Dialog, bool Save) {
    const QString Name =
        Save ? QFileDialog::getSaveFileName(Parent, QString::fromStdString(Dialog.Title),
                                            QString::fromStdString(Dialog.InitialName.string()),
                                            qtFilter(Dialog.Filter))
             : QFileDialog::getOpenFileName(Parent, QString::fromStdString(Dialog.Title),
                                            QString::fromStdString(Dialog.InitialName.string()),
                                            qtFilter(Dialog.Filter));
    // An empty name means the user cancelled.
    if (Name.isEmpty())
        return std::nullopt;
    fs::path Path = Name.toStdString();
    // The default extension is added only when the chosen name has none: "show" with DefaultExt
    // "kl5" becomes "show.kl5", while "show.txt" stays as it is.
    if (Path.extension().empty() && !Dialog.DefaultExt.empty())
        Path += "." + Dialog.DefaultExt;
    return Path;
}

void platformMessage(QWidget* Parent, const std::string& Text, TMessageKind Kind) {
    // Any kind other than Information or Warning gets the Critical icon.
    const QMessageBox::Icon Icon = Kind == TMessageKind::Information ? QMessageBox::Information
                                   : Kind == TMessageKind::Warning   ? QMessageBox::Warning
                                                                     : QMessageBox::Critical;
    QMessageBox Box(Icon, QGuiApplication::applicationDisplayName(), QString::fromStdString(Text),
                    QMessageBox::Ok, Parent);
    // Messages name files and folders: the user can select and copy them.
    Box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // exec blocks in its own event loop until the user presses Ok.
    Box.exec();
}

/// A message box through the installed hook, else the platform's.
void showMessage(QWidget* Parent, const std::string& Text, TMessageKind Kind) {
    if (g_dialogs.Message)
        g_dialogs.Message(Parent, Text, Kind);
    else
        platformMessage(Parent, Text, Kind);
}

// Returns nullopt when the user cancels, which Qt reports as an empty path.
std::optional<std::string> platformPickFolder(QWidget* Parent, const std::string& Title, const std::string& Folder) {
    const QString Chosen = QFileDialog::getExistingDirectory(Parent, QString::fromStdString(Title),
                                                             QString::fromStdString(Folder));
    if (Chosen.isEmpty())
        return std::nullopt;
    return Chosen.toStdString();
}

/// The names of Count wave devices, by id.
std::vector<std::string> deviceNames(uint32_t Count, std::string (*Name)(int32_t)) {
    std::vector<std::string> Names;
    for (uint32_t Id = 0; Id < Count; ++Id)
        Names.push_back(Name(static_cast<int32_t>(Id)));
    return Names;
}

/// A tool button of its design size, or larger where its caption needs it.
/// Its caption is in the panels' font, which keeps its pixel size at any
/// desktop font, so the tool bar keeps its width on a small screen.
engine::TMMSpeedButton* button(QWidget* Parent, const char* Name, const QString& Caption,
                               int Width = 36, int Height = 36) {
    // The design size is only a floor through setMinimumSize; the Fixed policy stops layouts from
    // stretching the button past what it asks for.
    auto* B = new engine::TMMSpeedButton(Parent);
    B->setObjectName(Name);
    B->setFont(engine::DefaultPanelFont());
    B->SetCaption(Caption);
    B->setMinimumSize(Width, Height);
    B->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return B;
}

// Callers add their widgets through P->layout(), which is this horizontal layout with 3-pixel
// margins and 1-pixel spacing.
QWidget* panel(QWidget* Parent, const char* Name) {
    auto* P = new QWidget(Parent);
    P->setObjectName(Name);
    auto* Layout = new QHBoxLayout(P);
    Layout->setContentsMargins(3, 3, 3, 3);
    Layout->setSpacing(1);
    return P;
}

/// Space and Enter as the play keys take them (0 for any other key).
uint16_t playKeyCode(int QtKey) {
    switch (QtKey) {
    case Qt::Key_Space:
        return KeySpace;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return KeyEnter;
    default:
        // 0 tells PlayKey that the key is not a play key.
        return 0;
    }
}

} // namespace

// Replaces every hook at once; since g_dialogs is file-wide, this affects all forms and any dialog
// opened afterwards.
void TMainForm::SetDialogs(TMainDialogs Dialogs) {
    g_dialogs = std::move(Dialogs);
}

const TMainDialogs& TMainForm::InstalledDialogs() {
    return g_dialogs;
}

// The notice's Watched test counts the arranger, the controller window and any window named
// "VirtualScreen" as tool windows. Both unique_ptrs stay empty until CreateWindows, so before that
// only the name test can match.
TMainForm::TMainForm(QWidget* Parent)
    : QWidget(Parent), m_notice(*this, [this](const QWidget* Window) {
          return Window == m_arrangerForm.get() || Window == m_hardwareWindow.get() ||
                 Window->objectName() == QLatin1String("VirtualScreen");
      }) {
    setObjectName("MainForm");
    // No maximise box; only the left and right edges size it (its height
    // is fixed).
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // The model must exist before buildMenus, because TSlideTools is built there over *m_model.
    m_model = std::make_unique<TMainModel>(*this);
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    // The layouts give it any width up to the screen's; the tool bar is cut
    // where it is narrower than its panels.
    Layout->setSizeConstraint(QLayout::SetNoConstraint);
    // buildMenus creates m_slideTools and m_windowMenu, which TWindowLayouts takes on the next
    // line, so the two calls cannot swap.
    buildMenus();
    m_windowLayouts = std::make_unique<TWindowLayouts>(
        *m_model, *this, *m_slideTools, [this](const std::string& Text) { ShowMessage(Text, TMessageKind::Error); });
    // Layouts find their items by object name through MenuItem, which throws std::out_of_range for
    // a name buildMenus did not create.
    m_windowLayouts->ConnectMenus([this](const char* Name) -> QAction& { return MenuItem(Name); }, *m_windowMenu);
    m_cueExportCommands = std::make_unique<TCueExportCommands>(*this);
    // setMenuBar puts the menu bar above every item of the layout, so the tool panel added below
    // sits under it.
    Layout->setMenuBar(m_menuBar);
    buildToolBar();
    Layout->addWidget(m_toolPanel);
    // Needs m_toolBar, which buildToolBar has just created.
    m_toolbarTools = std::make_unique<TToolbarTools>(*this, *m_toolBar);
    // The lambda reads the PickFolder hook at each call, so a hook installed after construction is
    // still used.
    m_exportCommands = std::make_unique<TExportCommands>(*this, [](QWidget* Parent, const std::string& Title,
                                                                   const std::string& Folder) {
        return g_dialogs.PickFolder ? g_dialogs.PickFolder(Parent, Title, Folder)
                                    : platformPickFolder(Parent, Title, Folder);
    });
    // Both bars exist from here on; later layout, show, resize and font events run fitHeight again
    // through event().
    fitHeight();
    // The level bars and the spectrum were created by buildToolBar, so this call must follow it.
    m_model->SetDisplays(m_level1, m_level2, m_spectrum);
    // Without a hook, only windows that are QDialogs are opened modally; any other window is left
    // unopened by this fallback.
    m_projectMenu = std::make_unique<TProjectMenu>(*m_model, *this, this, [](QWidget* Window) {
        if (g_dialogs.OpenModal)
            g_dialogs.OpenModal(Window);
        else if (auto* Dialog = qobject_cast<QDialog*>(Window))
            platform::openModal(*Dialog);
    });
    m_projectMenu->Connect(*this);
    // The filter sees the events of every object in the application, which lets it gate tooltips
    // and play keys in the arranger and controller windows too.
    qApp->installEventFilter(this);
}

TMainForm::~TMainForm() {
    // Removed first, so no event reaches the filter while the members it reads are being
    // destroyed.
    qApp->removeEventFilter(this);
    // The slide windows show the arranger's lanes and the memory dialog
    // the controller link: they go first.
    m_windowLayouts.reset();
    m_slideTools.reset();
    m_projectMenu.reset();
    // The export dialog's render runs on the rules.
    m_cueExportCommands.reset();
    m_toolbarTools.reset();
    m_exportCommands.reset();
    // The rules stop the chain and let go of the arranger; the windows over
    // the arranger and the controller link go next; the rules, which own
    // the link, last.
    m_model->Shutdown();
    m_files.reset();
    m_document.reset();
    m_arrangerLink.reset();
    // The global collector is cleared only while it still points at ours, so one set by other code
    // is left in place.
    if (slides::SlideCollector() == m_slideCollector.get())
        slides::SetSlideCollector(nullptr);
    m_slideCollector.reset();
    // AllowClose is called before the arranger form is destroyed, just as closeEvent calls it
    // before hiding the form.
    if (m_arrangerForm)
        m_arrangerForm->AllowClose();
    m_arrangerForm.reset();
    // The cache is a global raw pointer; nulling it makes a later ClearDiaCache a no-op instead of
    // touching freed memory.
    delete show::DiaCache;
    show::DiaCache = nullptr;
    m_hardwareWindow.reset();
    // The link goes after the arranger form, which was built over it in CreateWindows.
    m_hardwareLink.reset();
    // The model goes last, since the other members were built with references to it.
    m_model.reset();
}

namespace {

QMenu* subMenu(QMenu* Parent, const char* Name) {
    // Created with an empty title; LocalizeCaptions sets it later by object name.
    QMenu* Menu = Parent->addMenu(QString());
    Menu->setObjectName(Name);
    return Menu;
}

QMenu* barMenu(QMenuBar* Bar, const char* Name) {
    // Created with an empty title; LocalizeCaptions sets it later by object name.
    QMenu* Menu = Bar->addMenu(QString());
    Menu->setObjectName(Name);
    return Menu;
}

/// A menu item; one without a handler does nothing until a command unit
/// connects to it.
QAction* menuItem(QMenu* Menu, const char* Name, std::function<void()> Click = {}) {
    // The text stays empty until LocalizeCaptions or an explicit setText; the connection's context
    // is the menu, so it ends when the menu does.
    QAction* Item = Menu->addAction(QString());
    Item->setObjectName(Name);
    if (Click)
        QObject::connect(Item, &QAction::triggered, Menu, std::move(Click));
    return Item;
}

// Menu and item captions by object name; the rest of the Window menu's
// items set their own.
constexpr std::pair<const char*, int32_t> MenuCaptions[] = {
    {"FileMenu", 36}, {"OptionsMenu", 37}, {"MarkerMenu", 38}, {"LayoutMenu", 39}, {"WindowMenu", 40},
    {"HelpMenu", 41}, {"FileNewItem", 42}, {"NeuesStandardProjekt", 43}, {"FileOpenItem", 44},
    {"FileSaveItem", 45}, {"FileSaveAsItem", 46}, {"MemFuncs", 348}, {"ImportItem", 48}, {"ExportItem", 49},
    {"ExportQNO", 423}, {"ProjectExportMenu", 50}, {"FileExitItem", 51}, {"BitmapsExportItem", 52},
    {"WaveExportItem", 53}, {"BitmapDeleteItem", 54}, {"AllExportItem", 55}, {"Einstellungen", 56},
    {"MergeMenu", 57}, {"MergeAll", 58}, {"MergeSelectNoCue", 59}, {"MergeMarkersItem", 60},
    {"MergetoAVI", 277}, {"MarkerFindItem", 61}, {"MarkerAddItem", 62}, {"Layout1", 63}, {"Layout2", 64},
    {"Layout3", 65}, {"Layout4", 66}, {"Layout5", 336}, {"SaveLayout", 67}, {"UserLayout", 68},
    {"WindowStatus", 69}, {"WindowSpeedButtons", 72}, {"WindowAudioControl", 73}, {"WindowDisplay", 74},
    {"WindowSpectrum", 75}, {"MarkerListe", 265}, {"HelpContentsItem", 77}, {"HelpSearchItem", 78},
    {"HelpHowToUseItem", 79}, {"HelpAboutItem", 80}, {"LeinwandLayout", 375}, {"ScreenDesigner", 371},
    {"KlbToKlcFiles", 372}, {"LoadBlock1", 382}, {"LoadBlockat", 383}, {"SaveBlockMenu", 384},
    {"BlockMenu", 385}, {"MenuOpen427", 407}};

// Tool-button hints by object name.
constexpr std::pair<const char*, int32_t> ButtonHints[] = {
    {"OpenBtn", 90},         {"SaveBtn", 91},     {"BtnNew", 92},         {"btnEditMode", 93},
    {"BtnMagnet", 94},       {"BtnGrid", 95},     {"BtnOption", 96},      {"BtnKurve", 97},
    {"BtnFindMarker", 98},   {"InfoBtn", 99},     {"ExitBtn", 100},       {"PeakButton", 101},
    {"ZeroButton", 102},     {"BtnSync", 103},    {"BtnStart", 104},      {"BtnStop", 105},
    {"BtnRecord", 106},      {"btnCDCopy", 307},  {"BtnSelectToEnd", 345}, {"BtnPrint", 406},
    {"ZoomInBtn", 404},      {"ZoomOutBtn", 405}, {"MemButton", 348}};

} // namespace

// Object names are the keys that MenuItem, Menu, the command units and MenuCaptions use, so a
// renamed item breaks those lookups.
void TMainForm::buildMenus() {
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName("MainMenu");
    m_fileMenu = barMenu(m_menuBar, "FileMenu");
    // Guarded turns a thrown std::exception into an error message, so a failing command leaves the
    // slot normally.
    m_newAction = menuItem(m_fileMenu, "FileNewItem", [this] { Guarded([this] { m_model->FileNew(); }); });
    menuItem(m_fileMenu, "NeuesStandardProjekt");
    m_openAction = menuItem(m_fileMenu, "FileOpenItem", [this] { Guarded([this] { m_model->FileOpen(); }); });
    menuItem(m_fileMenu, "MenuOpen427");
    m_saveAction = menuItem(m_fileMenu, "FileSaveItem", [this] { Guarded([this] { m_model->FileSave(); }); });
    m_saveAsAction =
        menuItem(m_fileMenu, "FileSaveAsItem", [this] { Guarded([this] { m_model->FileSaveAs(); }); });
    m_fileMenu->addSeparator();
    QMenu* Blocks = subMenu(m_fileMenu, "BlockMenu");
    menuItem(Blocks, "LoadBlock1");
    menuItem(Blocks, "LoadBlockat");
    menuItem(Blocks, "SaveBlockMenu");
    m_fileMenu->addSeparator();
    menuItem(m_fileMenu, "ImportItem");
    menuItem(m_fileMenu, "ExportItem");
    menuItem(m_fileMenu, "ExportQNO");
    QMenu* ProjectExport = subMenu(m_fileMenu, "ProjectExportMenu");
    menuItem(ProjectExport, "BitmapsExportItem");
    menuItem(ProjectExport, "WaveExportItem");
    menuItem(ProjectExport, "AllExportItem");
    ProjectExport->addSeparator();
    menuItem(ProjectExport, "BitmapDeleteItem");
    menuItem(ProjectExport, "KlbToKlcFiles");
    m_fileMenu->addSeparator();
    menuItem(m_fileMenu, "MemFuncs");
    // The players' name; no language text carries it.
    menuItem(m_fileMenu, "TOLPSURN1")->setText("TOLP/SURN");
    m_fileMenu->addSeparator();
    m_mixdownMenu = subMenu(m_fileMenu, "MergeMenu");
    // The four mixdown commands go through the model's Mixdowns unit, each wrapped by Guarded.
    m_mergeAllAction =
        menuItem(m_mixdownMenu, "MergeAll", [this] { Guarded([this] { m_model->Mixdowns().MergeAllClick(); }); });
    m_mergeSelectionAction = menuItem(m_mixdownMenu, "MergeSelectNoCue", [this] {
        Guarded([this] { m_model->Mixdowns().MergeSelectNoCueClick(); });
    });
    m_mergeMarkersAction = menuItem(m_mixdownMenu, "MergeMarkersItem", [this] {
        Guarded([this] { m_model->Mixdowns().MergeMarkersItemClick(); });
    });
    m_mergeAviAction = menuItem(m_mixdownMenu, "MergetoAVI",
                                [this] { Guarded([this] { m_model->Mixdowns().MergetoAVIClick(); }); });
    m_fileMenu->addSeparator();
    // Exit goes through close(), so closeEvent's query and shutdown apply to it just as they do to
    // the title bar's close button.
    m_exitAction = menuItem(m_fileMenu, "FileExitItem", [this] { close(); });

    // Kept from the old tool bar's menu; its commands do nothing.
    QMenu* Edit = barMenu(m_menuBar, "EditMenu");
    // These items use their own names as text and have no handler; the menu is hidden through its
    // menu action, not removed.
    for (const char* Name : {"Undo", "Cut", "Copy", "Paste"})
        menuItem(Edit, Name)->setText(Name);
    Edit->menuAction()->setVisible(false);

    m_optionsMenu = barMenu(m_menuBar, "OptionsMenu");
    // The Options item and the Opt tool button both lead to btnOptionClick.
    m_optionsAction = menuItem(m_optionsMenu, "Einstellungen", [this] { btnOptionClick(); });

    QMenu* Marker = barMenu(m_menuBar, "MarkerMenu");
    menuItem(Marker, "MarkerFindItem");
    menuItem(Marker, "MarkerAddItem");

    QMenu* Layout = barMenu(m_menuBar, "LayoutMenu");
    for (const char* Name : {"Layout1", "Layout2", "Layout3", "Layout4", "Layout5"})
        menuItem(Layout, Name);
    Layout->addSeparator();
    menuItem(Layout, "SaveLayout");
    menuItem(Layout, "UserLayout");

    m_screenMenu = barMenu(m_menuBar, "ScreenDesigner");
    m_screenLayoutAction =
        menuItem(m_screenMenu, "LeinwandLayout", [this] { m_slideTools->MenuScreenDesignerClick(); });

    m_windowMenu = barMenu(m_menuBar, "WindowMenu");
    // Does nothing before CreateWindows; otherwise it flips the controller window's visibility and
    // marks the project modified.
    m_statusWindowAction = menuItem(m_windowMenu, "WindowStatus", [this] {
        if (m_hardwareWindow) {
            m_hardwareWindow->setVisible(!m_hardwareWindow->isVisible());
            m_model->SetProjectModified();
        }
    });
    m_statusWindowAction->setCheckable(true);
    // The check mark is refreshed each time the menu opens, since the controller window can be
    // shown or hidden elsewhere.
    connect(m_windowMenu, &QMenu::aboutToShow, this,
            [this] { m_statusWindowAction->setChecked(m_hardwareWindow && m_hardwareWindow->isVisible()); });
    for (const char* Name :
         {"WindowSpeedButtons", "WindowAudioControl", "WindowDisplay", "WindowSpectrum", "WindowComments"})
        menuItem(m_windowMenu, Name)->setCheckable(true);
    // No language text names the comment panel.
    MenuItem("WindowComments").setText("Comments");
    m_windowMenu->addSeparator();
    // Built here because it takes the Window menu as it stands after the separator, before
    // MarkerListe is added.
    m_slideTools = std::make_unique<TSlideTools>(*m_model, this, m_windowMenu);
    menuItem(m_windowMenu, "MarkerListe")->setCheckable(true);

    m_helpMenu = barMenu(m_menuBar, "HelpMenu");
    menuItem(m_helpMenu, "HelpContentsItem");
    menuItem(m_helpMenu, "HelpSearchItem");
    menuItem(m_helpMenu, "HelpHowToUseItem");
    m_helpMenu->addSeparator();
    // The About item and the Info tool button share helpAbout.
    m_infoAction = menuItem(m_helpMenu, "HelpAboutItem", [this] { helpAbout(); });
}

QAction& TMainForm::MenuItem(const char* ObjectName) const {
    // findChild searches recursively, so an action nested in a submenu under the menu bar is
    // found; the first match wins if two share a name.
    auto* Item = findChild<QAction*>(QLatin1String(ObjectName));
    if (!Item)
        throw std::out_of_range(std::string("no menu item ") + ObjectName);
    return *Item;
}

QMenu& TMainForm::Menu(const char* ObjectName) const {
    // Searches every descendant, submenus included; throws std::out_of_range when no menu has the
    // name.
    auto* Found = findChild<QMenu*>(QLatin1String(ObjectName));
    if (!Found)
        throw std::out_of_range(std::string("no menu ") + ObjectName);
    return *Found;
}

engine::TMMSpeedButton& TMainForm::ToolButton(const char* ObjectName) const {
    // Throws std::out_of_range when no button has the name, so LocalizeCaptions fails loudly on a
    // missing button.
    auto* Button = findChild<engine::TMMSpeedButton*>(QLatin1String(ObjectName));
    if (!Button)
        throw std::out_of_range(std::string("no tool button ") + ObjectName);
    return *Button;
}

void TMainForm::buildToolBar() {
    m_toolBar = new TToolBar(this);
    // m_toolPanel is the same widget as m_toolBar; every panel is parented to it.
    m_toolPanel = m_toolBar;
    m_speedPanel = buildSpeedPanel();
    m_audioControlPanel = buildAudioControlPanel();
    m_displayPanel = buildDisplayPanel();
    m_spectrumPanel = panel(m_toolPanel, "SpectrumPanel");
    m_spectrum = new engine::TMMSpectrum(m_spectrumPanel);
    m_spectrum->setObjectName("Spectrum1");
    // The spectrum uses an FFT length of 64 and a fixed 96 by 40 pixel size.
    m_spectrum->SetFFTLength(64);
    m_spectrum->setFixedSize(96, 40);
    m_spectrumPanel->layout()->addWidget(m_spectrum);
    m_commentsPanel = new TCommentsPanel(m_toolPanel);
    // Each panel is handed over here after it has been built and filled.
    m_toolBar->SetPanels({m_speedPanel, m_audioControlPanel, m_displayPanel, m_spectrumPanel, m_commentsPanel});
}

QWidget* TMainForm::buildSpeedPanel() {
    QWidget* P = panel(m_toolPanel, "SpeedPanel");
    m_btnOpen = button(P, "OpenBtn", "Open");
    m_btnNew = button(P, "BtnNew", "New");
    m_btnSave = button(P, "SaveBtn", "Save");
    m_btnInfo = button(P, "InfoBtn", "Info");
    m_btnExit = button(P, "ExitBtn", "Exit");
    m_btnOption = button(P, "BtnOption", "Opt");
    // Buttons are wired through OnClick callbacks, not Qt signals; each callback gets the clicked
    // button, which is unused here.
    m_btnOption->OnClick = [this](engine::TMMSpeedButton*) { btnOptionClick(); };
    m_btnPrint = button(P, "BtnPrint", "Print");
    m_btnPrint->OnClick = [this](engine::TMMSpeedButton*) { m_slideTools->BtnPrintClick(); };
    m_btnOpen->OnClick = [this](engine::TMMSpeedButton*) { Guarded([this] { m_model->FileOpen(); }); };
    m_btnNew->OnClick = [this](engine::TMMSpeedButton*) { Guarded([this] { m_model->FileNew(); }); };
    m_btnSave->OnClick = [this](engine::TMMSpeedButton*) { Guarded([this] { m_model->FileSave(); }); };
    m_btnInfo->OnClick = [this](engine::TMMSpeedButton*) { helpAbout(); };
    m_btnExit->OnClick = [this](engine::TMMSpeedButton*) { close(); };
    // Wired by the command units; shown down by their state.
    auto* EditMode = button(P, "btnEditMode", "Edit");
    auto* Magnet = button(P, "BtnMagnet", "Snap");
    auto* Grid = button(P, "BtnGrid", "Grid");
    // Each toggle gets its own group (4, 5 and 6), and with AllowAllUp each can go up or down
    // alone. Start uses 1, Sync 2 and Record 3, so no two buttons share a group.
    int32_t Group = 4;
    for (engine::TMMSpeedButton* Toggle : {EditMode, Magnet, Grid}) {
        Toggle->SetGroupIndex(Group++);
        Toggle->SetAllowAllUp(true);
    }
    auto* Curve = button(P, "BtnKurve", "Curve");
    auto* FindMarker = button(P, "BtnFindMarker", "Find");
    auto* Memory = button(P, "MemButton", "Mem");
    // The layout order, not the creation order, sets the order on screen: Open, New, Save, Opt and
    // Print come first, and Info and Exit come last.
    for (QWidget* B : std::initializer_list<QWidget*>{m_btnOpen, m_btnNew, m_btnSave, m_btnOption, m_btnPrint,
                                                      EditMode, Magnet, Grid, Curve, FindMarker, Memory,
                                                      m_btnInfo, m_btnExit})
        P->layout()->addWidget(B);
    return P;
}

QWidget* TMainForm::buildAudioControlPanel() {
    QWidget* P = panel(m_toolPanel, "AudioControlPanel");
    // The Stop and Play buttons use Unicode glyphs as their captions.
    m_btnStop = button(P, "BtnStop", QString::fromUtf8("\u25A0"));
    m_btnStart = button(P, "BtnStart", QString::fromUtf8("\u25B6"));
    m_btnStart->SetGroupIndex(1);
    m_btnStart->SetAllowAllUp(true);
    m_btnCDCopy = button(P, "btnCDCopy", "CD");
    m_btnRecord = button(P, "BtnRecord", "Rec");
    m_btnRecord->SetGroupIndex(3);
    m_btnRecord->SetAllowAllUp(true);
    m_syncPanel = new QWidget(P);
    m_syncPanel->setObjectName("SyncPanel");
    auto* SyncLayout = new QVBoxLayout(m_syncPanel);
    SyncLayout->setContentsMargins(0, 0, 0, 0);
    SyncLayout->setSpacing(0);
    // The Sync button is 48 by 24, half the usual height, so the status label fits below it inside
    // the same column.
    m_btnSync = button(m_syncPanel, "BtnSync", "SYNC", 48, 24);
    m_btnSync->SetGroupIndex(2);
    m_btnSync->SetAllowAllUp(true);
    m_feedLabel = new QLabel(m_syncPanel);
    m_feedLabel->setObjectName("FeedLabel");
    // A 6-point font in the form's family.
    m_feedLabel->setFont(QFont(font().family(), 6));
    // Every status word whole at any font size, and the bar keeps its
    // width whichever word stands there.
    const QFontMetrics Metrics(m_feedLabel->font());
    int Widest = 0;
    // The minimum width is the widest of all status words in this font, so a change of status
    // never changes the bar's width.
    for (const TLinkStatus Status : LinkStatuses)
        Widest = std::max(Widest, Metrics.horizontalAdvance(QString::fromLatin1(LinkStatusLook(Status).Words)));
    m_feedLabel->setMinimumWidth(Widest);
    // The label is at least 12 pixels high, or taller when the font needs it.
    m_feedLabel->setFixedHeight(std::max(12, Metrics.height()));
    SyncLayout->addWidget(m_btnSync);
    SyncLayout->addWidget(m_feedLabel);
    m_btnStop->OnClick = [this](engine::TMMSpeedButton*) { Guarded([this] { m_model->BtnStopClick(); }); };
    m_btnStart->OnClick = [this](engine::TMMSpeedButton*) { Guarded([this] { m_model->BtnStartClick(); }); };
    m_btnCDCopy->OnClick = [this](engine::TMMSpeedButton*) { btnCDCopyClick(); };
    m_btnRecord->OnClick = [this](engine::TMMSpeedButton*) { btnRecordClick(); };
    m_btnSync->OnClick = [this](engine::TMMSpeedButton*) {
        // The button shows the state the rules leave, not the click's.
        Guarded([this] { m_model->BtnSyncClick(); });
        // Down when sync mode is on, or when a controller is present and wanted while the clamped
        // cue-signal mode is 0; for example, sync off, controller wanted and mode 0 leave it down.
        m_btnSync->SetDown(m_model->SyncMode() ||
                           (m_model->Hardware() &&
                            m_model->Hardware()->Wanted() &&
                            show::Settings.clampedCueSignalMode() == 0));
    };
    for (QWidget* B : std::initializer_list<QWidget*>{m_btnStop, m_btnStart, m_btnCDCopy, m_btnRecord, m_syncPanel})
        P->layout()->addWidget(B);
    return P;
}

QWidget* TMainForm::buildDisplayPanel() {
    QWidget* P = panel(m_toolPanel, "DisplayPanel");
    auto* LevelPanel = new QWidget(P);
    LevelPanel->setObjectName("LevelPanel");
    auto* Grid = new QVBoxLayout(LevelPanel);
    Grid->setContentsMargins(0, 0, 0, 0);
    Grid->setSpacing(1);
    auto* Row = new QHBoxLayout();
    Row->setSpacing(1);
    m_timeLabel = new arranger::TTimeLabel(LevelPanel);
    m_timeLabel->setObjectName("TimeLabel");
    m_timeLabel->setMinimumSize(90, 20);
    m_timeLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_peakButton = button(LevelPanel, "PeakButton", "OVER", 40, 20);
    // Starts in the shadow colour; SetOverLamp switches it between that and the red colour.
    m_peakButton->SetFontColor(engine::clBtnShadow);
    m_zeroButton = button(LevelPanel, "ZeroButton", "| <---", 40, 20);
    m_tcLabel = new QLabel("TC", LevelPanel);
    m_tcLabel->setObjectName("TCLabel");
    // Hidden from the start, and ApplyOptions hides it again.
    m_tcLabel->hide();
    auto* SelectToEnd = button(LevelPanel, "BtnSelectToEnd", "|-->", 40, 20);
    auto* ZoomIn = button(LevelPanel, "ZoomInBtn", "+", 20, 20);
    auto* ZoomOut = button(LevelPanel, "ZoomOutBtn", QString::fromUtf8("\u2212"), 20, 20);
    Row->addWidget(m_timeLabel);
    Row->addWidget(m_peakButton);
    Row->addWidget(m_zeroButton);
    Row->addWidget(SelectToEnd);
    Row->addWidget(ZoomIn);
    Row->addWidget(ZoomOut);
    Row->addWidget(m_tcLabel);
    Grid->addLayout(Row);
    m_panelLevel = new QWidget(LevelPanel);
    m_panelLevel->setObjectName("PanelLevel");
    auto* Bars = new QVBoxLayout(m_panelLevel);
    Bars->setContentsMargins(0, 0, 0, 0);
    Bars->setSpacing(1);
    m_level1 = new engine::TMMLevel(m_panelLevel);
    m_level1->setObjectName("Level1");
    m_level2 = new engine::TMMLevel(m_panelLevel);
    m_level2->setObjectName("Level2");
    for (engine::TMMLevel* L : {m_level1, m_level2}) {
        // Both level bars are 7 pixels high and use a decay of 3.
        L->setFixedHeight(7);
        L->SetDecay(3);
        Bars->addWidget(L);
    }
    Grid->addWidget(m_panelLevel);
    P->layout()->addWidget(LevelPanel);
    // Of the buttons in this panel, only the peak button gets a handler here.
    m_peakButton->OnClick = [this](engine::TMMSpeedButton*) { m_model->PeakButtonClick(); };
    return P;
}

// ---------------------------------------------------------------------------
// Start and end

bool TMainForm::FormCreate(const std::vector<std::string>& Arguments) {
    // The result is the model's own; the form adds nothing to it.
    return m_model->FormCreate(Arguments);
}

void TMainForm::LocalizeCaptions() {
    // A name is tried as an action first and then as a menu; Menu throws when neither exists, so
    // every MenuCaptions entry must name something built in buildMenus.
    for (const auto& [Name, Number] : MenuCaptions) {
        if (auto* Item = findChild<QAction*>(QLatin1String(Name)))
            Item->setText(text(Number));
        else
            Menu(Name).setTitle(text(Number));
    }
    // The slide tools set the captions of the items they own, between the menu captions and the
    // tooltips.
    m_slideTools->LocalizeCaptions();
    for (const auto& [Name, Number] : ButtonHints)
        ToolButton(Name).setToolTip(text(Number));
}

int32_t TMainForm::ScreenColorDepth() const {
    const QScreen* Screen = QGuiApplication::primaryScreen();
    // Falls back to 24 when there is no primary screen.
    return Screen ? Screen->depth() : 24;
}

TMainWindows TMainForm::CreateWindows(control::THardware& Hardware, arranger::TArrangerMainWindow& MainWindow) {
    // The controller window comes first, since the arranger's link and the later Attach calls use
    // it and its hardware.
    m_hardwareWindow = std::make_unique<control::THardwareWindow>(Hardware);
    m_hardwareWindow->OnKey = [this](int& Key) {
        if (PlayKey(Key))
            Key = 0;
    };
    m_hardwareLink = std::make_unique<arranger::THardwareLink>(Hardware);
    // Owned by the main window as the tool windows are: a window manager
    // that raises the main window (a click on its menu, a dialog over it
    // closing) raises the windows it owns with it, each where it stood among
    // them, so the tray window and the light table never come up over the
    // arranger when the user had it above them.
    m_arrangerForm = std::make_unique<arranger::TArrangerForm>(MainWindow, *m_hardwareLink, this);
    m_arrangerForm->HandOverSnapshotCollection();
    // The picture mixer (virtual screen, AVI export) takes its scene from
    // the arranger from now on.
    m_slideCollector = std::make_unique<slides::TArrangerSlideCollector>(m_arrangerForm->Model());
    // Installs the collector globally; the destructor uninstalls it only while it is still this
    // one.
    slides::SetSlideCollector(m_slideCollector.get());
    m_arrangerLink = std::make_unique<TArrangerFormLink>(*m_arrangerForm);
    m_document = std::make_unique<arranger::TArrangerShowDocument>(m_arrangerForm->Model());
    // Edits in the document reach the model's project-modified flag.
    m_document->OnProjectModified = [this](bool Modified) { m_model->SetProjectModified(Modified); };
    m_files = std::make_unique<TProjectFiles>(*m_document);
    // Each command unit is attached only after the arranger, the document and the files exist.
    m_slideTools->Attach(*m_arrangerForm);
    m_slideTools->SetControllerWindow(m_hardwareWindow.get());
    m_projectMenu->Attach(*m_arrangerForm, *m_document);
    m_toolbarTools->Attach(*m_arrangerForm);
    m_windowLayouts->Attach(*m_arrangerForm, *m_hardwareWindow);
    // Both pointers stay owned by the form and are valid until its destructor resets them.
    return TMainWindows{m_arrangerLink.get(), m_files.get()};
}

void TMainForm::CreateDiaCache(bool Enabled) {
    // Any previous cache is deleted first, so pointers to it held elsewhere become invalid.
    delete show::DiaCache;
    show::DiaCache = new show::TDiaCache(Enabled);
}

void TMainForm::ClearDiaCache() {
    // A no-op before CreateDiaCache and after the destructor.
    if (show::DiaCache)
        show::DiaCache->Clear();
}

// A slot with ID 0 is skipped; every other picture is forgotten, and then every slide window is
// refreshed.
void TMainForm::PictureFoldersChanged() {
    // The same slide IDs may name other pictures in the new folders.
    if (slides::TPictureMixer* Mixer = slides::PictureMixer())
        for (int I = 0; I < slides::TPictureMixer::PictureCount; ++I)
            if (const uint32_t ID = Mixer->PictureID(I))
                Mixer->ForgetPicture(ID);
    slides::TSlideWindows::RefreshAll();
}

void TMainForm::SetCaption(const std::string& Caption) {
    setWindowTitle(QString::fromStdString(Caption));
}

void TMainForm::ShowMainWindow() {
    // Placing happens only when the form is hidden: left and top of the available area, its full
    // width, and the form's own height, which fitHeight fixes. A visible form is left where it
    // stands.
    if (!isVisible()) {
        const QScreen* Screen = QGuiApplication::primaryScreen();
        if (Screen)
            setGeometry(Screen->availableGeometry().left(), Screen->availableGeometry().top(),
                        Screen->availableGeometry().width(), height());
        show();
    }
}

void TMainForm::CloseToolWindows() {
    // A window destroyed without being closed has freed its tool windows
    // before its rules shut down.
    if (m_slideTools)
        m_slideTools->CloseAll();
}

void TMainForm::ProjectLoaded() {
    slides::TSlideWindows::RefreshAll();
}

void TMainForm::LoadLayoutFromCfg(const fs::path& ProjectName) {
    m_windowLayouts->LoadLayoutFromCfg(ProjectName);
}

void TMainForm::LoadLayoutFromRegistry() {
    m_windowLayouts->LoadLayoutFromRegistry();
}

void TMainForm::SaveLayoutToCfg(const fs::path& ProjectName) {
    m_windowLayouts->SaveLayoutToCfg(ProjectName);
}

void TMainForm::SaveToolWindowSettings(platform::IniFile& Settings) {
    m_windowLayouts->SaveToolWindowSettings(Settings);
}

void TMainForm::LoadToolWindowSettings(platform::IniFile& Settings) {
    m_windowLayouts->LoadToolWindowSettings(Settings);
}

void TMainForm::BringToFront() {
    // A minimized form is restored first, then shown, raised and activated.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void TMainForm::closeEvent(QCloseEvent* Event) {
    // Before the model is created, the form closes without asking.
    if (!m_model->Created()) {
        Event->accept();
        return;
    }
    // A refused query keeps the form open and skips every step below.
    if (!m_model->FormCloseQuery()) {
        Event->ignore();
        return;
    }
    // Set before shutdown begins, so the event filter stops handling play keys from here on.
    m_closing = true;
    m_cueExportCommands->CloseDialog();
    m_model->FormClose();
    if (m_hardwareWindow)
        m_hardwareWindow->hide();
    if (m_arrangerForm) {
        // The arranger is allowed to close and hidden, as the controller window is, before the
        // application quits.
        m_arrangerForm->AllowClose();
        m_arrangerForm->hide();
    }
    Event->accept();
    // Ends the application's event loop once this close is accepted.
    QApplication::quit();
}

// ---------------------------------------------------------------------------
// What the rules show

void TMainForm::setControlsEnabled(bool Enabled, bool Rendering) {
    // With Enabled false, the speed panel, every menu, the sync panel, Record, CD copy, Zero and
    // the arranger panels are disabled; Start and Stop are left to the callers.
    m_speedPanel->setEnabled(Enabled);
    // Disabling a top-level menu's action disables the whole menu it opens.
    for (QAction* Menu : m_menuBar->actions())
        Menu->setEnabled(Enabled);
    m_syncPanel->setEnabled(Enabled);
    // The level bars' own switch, not whether their tool panel is shown.
    m_btnRecord->setEnabled(Enabled && !m_panelLevel->isHidden());
    m_btnCDCopy->setEnabled(Enabled);
    m_zeroButton->setEnabled(Enabled);
    if (m_slideTools)
        m_slideTools->SetEnabled(Enabled);
    if (m_toolbarTools)
        m_toolbarTools->SetEnabled(Enabled);
    if (m_arrangerForm) {
        m_arrangerForm->ArrangerPanel().setEnabled(Enabled);
        // The time ruler and the locator strips too: a click there would
        // move the locator (and the controllers) away from the show.
        m_arrangerForm->TimePanel().setEnabled(Enabled);
        m_arrangerForm->LocatorPanel1().setEnabled(Enabled);
        m_arrangerForm->LocatorPanel2().setEnabled(Enabled);
        m_arrangerForm->HorScrollPanel().setEnabled(Enabled);
        m_arrangerForm->VertScrollPanel().setEnabled(Enabled);
        m_arrangerForm->ButtonPanel().setEnabled(Enabled);
        // The track status panel stays usable unless rendering: Enabled false and Rendering false
        // leave it enabled, while Enabled false and Rendering true disable it.
        m_arrangerForm->TrackStatusClientPanel().setEnabled(Enabled || !Rendering);
    }
}

void TMainForm::LockControls(bool Rendering) {
    // Rendering disables Start; playing instead shows Start down and leaves it enabled, and either
    // way the rest is locked.
    if (Rendering)
        m_btnStart->setEnabled(false);
    else
        m_btnStart->SetDown(true);
    setControlsEnabled(false, Rendering);
}

void TMainForm::UnlockControls() {
    // Clears both the down state and the disabled state, whichever LockControls set, then enables
    // everything.
    m_btnStart->SetDown(false);
    m_btnStart->setEnabled(true);
    setControlsEnabled(true, false);
}

void TMainForm::SetStartDown(bool Down) {
    m_btnStart->SetDown(Down);
}

void TMainForm::SetSyncDown(bool Down) {
    m_btnSync->SetDown(Down);
}

void TMainForm::SetRecordDown(bool Down) {
    m_btnRecord->SetDown(Down);
}

void TMainForm::SetOverLamp(bool Red) {
    // m_overLit keeps the lamp's state, and the peak button's caption colour shows it.
    m_overLit = Red;
    m_peakButton->SetFontColor(Red ? engine::TColor(0x0000FF) : engine::clBtnShadow);
}

void TMainForm::ShowTime(int32_t Ms) {
    m_timeLabel->SetValue(Ms);
}

void TMainForm::ShowComment(const std::string& Comment) {
    m_commentsPanel->SetComment(Comment);
}

void TMainForm::ShowLinkStatus(TLinkStatus Status) {
    // Each state its words and colour: a glance at the panel tells the
    // operator whether the controllers follow, and if not, why.
    const TLinkStatusLook Look = LinkStatusLook(Status);
    m_feedLabel->setText(QString::fromLatin1(Look.Words));
    // The None status clears the style; any other status gets its colour as six zero-padded hex
    // digits, so Rgb 0xFF00 gives "color: #00ff00".
    m_feedLabel->setStyleSheet(Status == TLinkStatus::None
                                   ? QString()
                                   : QString("color: #%1").arg(Look.Rgb, 6, 16, QChar('0')));
}

bool TMainForm::LevelPanelVisible() const {
    // isVisibleTo(this) reports the panel's own visibility relative to the form, so the answer
    // holds even while the form itself is hidden.
    return m_panelLevel->isVisibleTo(const_cast<TMainForm*>(this));
}

bool TMainForm::SpectrumPanelVisible() const {
    return m_spectrumPanel->isVisibleTo(const_cast<TMainForm*>(this));
}

void TMainForm::ApplyOptions(const show::TSettings& Options) {
    // The time display's mode, the level panel, the spectrum and the
    // time-code light; the hints follow the setting in the key filter.
    m_timeLabel->SetSecMode(Options.SecMode);
    // Stop is enabled exactly when Start is.
    m_btnStop->setEnabled(m_btnStart->isEnabled());
    // The level panel is always shown here, so the next line always enables Record.
    m_panelLevel->setVisible(true);
    m_btnRecord->setEnabled(!m_panelLevel->isHidden());
    m_tcLabel->hide();
    m_slideTools->ApplyOptions(Options);
    if (m_toolbarTools)
        m_toolbarTools->ApplyOptions(Options);
}

const std::string& TMainForm::Comment() const {
    return m_commentsPanel->Comment();
}

void TMainForm::SetEditModeButton(bool Down) {
    if (m_toolbarTools)
        m_toolbarTools->SetEditModeButton(Down);
}

void TMainForm::SetBusy(bool On) {
    // Override cursors stack, so each call with true needs a matching call with false.
    if (On)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// The argument is unused; the application's default beep sounds.
void TMainForm::Beep(uint32_t) {
    QApplication::beep();
}

TAnswer TMainForm::Ask(const std::string& Text, bool WithCancel) {
    // Uses the Ask hook when one is installed, otherwise the platform question box.
    return g_dialogs.Ask ? g_dialogs.Ask(this, Text, WithCancel) : platformAsk(this, Text, WithCancel);
}

std::optional<fs::path> TMainForm::AskSaveName(const TFileDialog& Dialog) {
    // Uses the FileName hook when one is installed, otherwise the platform save dialog.
    return g_dialogs.FileName ? g_dialogs.FileName(this, Dialog, true) : platformFileName(this, Dialog, true);
}

std::optional<fs::path> TMainForm::AskOpenName(const TFileDialog& Dialog) {
    // Uses the FileName hook when one is installed, otherwise the platform open dialog.
    return g_dialogs.FileName ? g_dialogs.FileName(this, Dialog, false) : platformFileName(this, Dialog, false);
}

void TMainForm::ShowMessage(const std::string& Text, TMessageKind Kind) {
    // Goes through the Message hook when one is set, otherwise the platform box.
    showMessage(this, Text, Kind);
}

void TMainForm::HideNotice() {
    m_notice.Hide();
}

void TMainForm::ShowNotice(const std::string& Text) {
    m_notice.Show(Text);
}

// ---------------------------------------------------------------------------
// Keys and commands

bool TMainForm::PlayKey(int QtKey) {
    uint16_t Key = playKeyCode(QtKey);
    // Keys other than Space and Enter, and every key before the model is created, reach nothing.
    if (Key == 0 || !m_model->Created())
        return false;
    m_model->HandlePlayKeys(Key);
    return Key == 0;
}

void TMainForm::fitHeight() {
    // Called from the constructor and from event() before both bars may exist.
    if (!m_menuBar || !m_toolBar)
        return;
    // The menu bar as it stands at this width (its height is known only
    // once it is polished, and it may wrap), and the tool bar whole.
    const int Menu = m_menuBar->isVisibleTo(this) ? std::max(m_menuBar->heightForWidth(width()),
                                                             m_menuBar->sizeHint().height())
                                                  : 0;
    // The total is the menu bar's height plus the tool bar's full hint.
    const int Height = Menu + m_toolBar->sizeHint().height();
    // Set only when the height differs, so the layout request that setFixedHeight causes ends in
    // this check instead of a loop.
    if (minimumHeight() != Height || maximumHeight() != Height)
        setFixedHeight(Height);
}

bool TMainForm::event(QEvent* Event) {
    // The base class handles the event first, so the sizes are current when fitHeight reads them.
    const bool Done = QWidget::event(Event);
    switch (Event->type()) {
    case QEvent::LayoutRequest: // a control's size changed (a font, a caption)
    case QEvent::Show:
    case QEvent::Resize: // the menu bar may wrap
    case QEvent::FontChange:
        fitHeight();
        break;
    default:
        break;
    }
    return Done;
}

bool TMainForm::eventFilter(QObject* Watched, QEvent* Event) {
    // The hints of every window of the program are shown or not by the
    // setting.
    if (Event->type() == QEvent::ToolTip && !show::Settings.Hints)
        return true;
    // The play keys of the main window, the arranger and the controller's
    // window (which the arranger and the controller window pass on
    // themselves too); not while a dialog is up.
    if (Event->type() != QEvent::KeyPress || m_closing || QApplication::activeModalWidget())
        return QWidget::eventFilter(Watched, Event);
    auto* Key = static_cast<QKeyEvent*>(Event);
    auto* Widget = qobject_cast<QWidget*>(Watched);
    // Auto-repeats and keys with any modifier other than the keypad's are passed on; Enter on the
    // keypad still counts.
    if (!Widget || Key->isAutoRepeat() || (Key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return QWidget::eventFilter(Watched, Event);
    // A notice beside the show passes them on too: it must not take the
    // show's keys from the user.
    if (Widget->window() != this && !m_notice.Holds(Widget->window()))
        return QWidget::eventFilter(Watched, Event);
    // When PlayKey does not take the key, the normal filtering still runs.
    return PlayKey(Key->key()) || QWidget::eventFilter(Watched, Event);
}

void TMainForm::Guarded(const std::function<void()>& Command) {
    // Only std::exception is caught and shown as an error; any other exception leaves Guarded.
    try {
        Command();
    } catch (const std::exception& E) {
        ShowMessage(E.what(), TMessageKind::Error);
    }
}

void TMainForm::btnCDCopyClick() {
    // The host is shared so the connection below can keep it alive; if the form throws while being
    // built, the host dies at the end of this scope.
    auto Host = std::make_shared<cdcopy::TCDCopyDisplaysHost>(m_model->SoundCardPresent, &m_model->MMWaveIn1,
                                                               m_level1, m_level2, m_spectrum);
    try {
        auto* Form = new cdcopy::ui::TCDForm(*Host, this);
        // The window deletes itself when closed, which fires destroyed and releases the host.
        Form->setAttribute(Qt::WA_DeleteOnClose);
        // The host lives as long as the window.
        connect(Form, &QObject::destroyed, this, [Host] {});
        if (g_dialogs.OpenModal)
            g_dialogs.OpenModal(Form);
        else
            platform::openModal(*Form);
    } catch (const std::exception& E) {
        ShowMessage(E.what(), TMessageKind::Error);
    }
}

void TMainForm::btnRecordClick() {
    // The button shows whether the recorder runs, not the click.
    m_btnRecord->SetDown(false);
    // Created on the first click unless m_recorderDialogs was already set; the form owns the
    // created set.
    if (!m_recorderDialogs) {
        m_ownRecorderDialogs = std::make_unique<ui::TRecorderQtDialogs>(this);
        m_recorderDialogs = m_ownRecorderDialogs.get();
    }
    Guarded([this] { ui::BtnRecordClick(*m_model, *m_recorderDialogs, this); });
}

void TMainForm::btnOptionClick() {
    ui::TOptionFormSetup Setup;
    Setup.Actions.ProjectModified = [this] { m_model->SetProjectModified(); };
    Setup.Actions.WriteDefaults = [this] { Guarded([] { show::WriteOptionsToRegistry(); }); };
    // Device lists are read again at each opening, ordered by device id.
    Setup.RecordingDevices = deviceNames(platform::waveInGetNumDevs(), engine::GetWaveInDeviceName);
    Setup.PlayingDevices = deviceNames(platform::waveOutGetNumDevs(), engine::GetWaveOutDeviceName);
    if (m_model->Hardware())
        Setup.HardwareModel = m_model->Hardware()->HardwareText();
    // The hook, when installed, is copied into the setup here; otherwise the Qt folder picker is
    // used.
    Setup.PickFolder = g_dialogs.PickFolder ? g_dialogs.PickFolder : platformPickFolder;
    Setup.Message = [](QWidget* Parent, const std::string& Text) {
        showMessage(Parent, Text, TMessageKind::Warning);
    };
    // As the Help menu does for the dialog's page.
    Setup.Help = [this] { m_toolbarTools->OpenHelp(THelpCommand::Context, OptionsHelpContext); };
    // Cancel too: the grid settings are stored as they move.
    ui::BtnOptionClick(show::Settings, std::move(Setup), this,
                       [this](bool) {
                           // Runs whether the dialog ends with OK or Cancel; the slide tools apply
                           // the chosen options and then let the model apply them.
                           Guarded([this] { m_slideTools->ApplyChosenOptions([this] { m_model->ApplyOptions(); }); });
                       });
}

void TMainForm::helpAbout() {
    auto* Info = new TInfoForm(this);
    // The window deletes itself when closed; without a hook, platform::openModal opens it.
    Info->setAttribute(Qt::WA_DeleteOnClose);
    if (g_dialogs.OpenModal)
        g_dialogs.OpenModal(Info);
    else
        platform::openModal(*Info);
}

} // namespace mainwin
