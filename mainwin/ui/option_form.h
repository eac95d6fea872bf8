#pragma once
// TOptionForm: the options dialog over TOptionsModel (mainwin/options_model.h).
// Eight pages of controls named as the dialog names them; every change goes
// to the model at once, and the controls show what the model holds. OK and
// "Vorgabe" store through the model and close accepted, "Abbrechen" closes
// rejected (only the grid settings, stored as they move, remain). The
// folder dialog of the paths page and the help button go through hooks, so
// tests answer them without a nested event loop. The main window opens it
// through BtnOptionClick and applies the options whenever it closes. Main
// thread.

#include "mainwin/options_model.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSlider;
class QTabBar;
class QTableWidget;
class QTabWidget;
class QVBoxLayout;

namespace mainwin::ui {

/// What the dialog needs besides the settings.
struct TOptionFormSetup {
    TOptionsModel::TActions Actions;
    std::vector<std::string> RecordingDevices;
    std::vector<std::string> PlayingDevices;
    /// The model the controller window last identified (empty: none yet).
    std::string HardwareModel;
    /// A folder chosen for a path field: title, the field's folder; none
    /// when the user cancels. Folders are paths of this system (UTF-8).
    std::function<std::optional<std::string>(QWidget* Parent, const std::string& Title,
                                             const std::string& Folder)>
        PickFolder;
    /// The help button.
    std::function<void()> Help;
    /// A message box over the dialog (a folder the settings cannot keep).
    std::function<void(QWidget* Parent, const std::string& Text)> Message;
};

class TOptionForm : public QDialog {
public:
    /// FormCreate and FormShow: the controls, their captions, and every
    /// control loaded from the settings.
    TOptionForm(show::TSettings& Settings, TOptionFormSetup Setup, QWidget* Parent = nullptr);
    ~TOptionForm() override;

    TOptionsModel& Model() { return *m_model; }

    /// OK: the active page and every control stored, then closed accepted.
    void accept() override;
    /// "Vorgabe": as OK, then the settings become the program's defaults.
    void BtnVorgabeClick();

private:
    struct TRadioGroup {
        QGroupBox* Box = nullptr;
        QButtonGroup* Buttons = nullptr;
    };

    /// A radio group whose item index is a control's value.
    struct TRadioSpec {
        const char* Name;
        QString Title;
        QStringList Items;
        int32_t* Control;
    };

    TRadioGroup radioGroup(QWidget* Page, const char* Name, const QString& Title, const QStringList& Items);
    /// Radio groups side by side, each loading and storing its control.
    void radioRow(QWidget* Page, QVBoxLayout* Layout, std::initializer_list<TRadioSpec> Radios);
    static void checkItem(const TRadioGroup& Group, int32_t Item);
    QCheckBox* checkBox(QWidget* Page, const char* Name, int32_t Text, bool* Control);
    QSlider* slider(const char* Name, int32_t Min, int32_t Max);

    QWidget* generalPage();
    QWidget* displayPage();
    QWidget* audioPage();
    QWidget* projectorsPage();
    QWidget* eventsPage();
    QWidget* hardwarePage();
    QWidget* pathsPage();
    QWidget* screenPage();

    /// Every control from the model, without their change signals.
    void loadControls();
    /// Whether every path field can be kept; otherwise the user is told,
    /// the folder in force is back in its field and the paths page shows.
    bool foldersKept();
    void tell(const std::string& Text);
    void refreshProjectorPage();
    void refreshScreenGrid();
    void refreshPicMixSize();
    void refreshLabels();

    std::unique_ptr<TOptionsModel> m_model;
    TOptionFormSetup m_setup;
    bool m_loading = false;
    std::vector<std::function<void()>> m_loaders; // each control's load from the model

    QTabWidget* m_pages = nullptr;
    QLabel* m_timeLabelMaxArrTime = nullptr;
    QSlider* m_gridSlider = nullptr;
    QLabel* m_lblGrid = nullptr;
    QLabel* m_lblSize = nullptr;
    QTabBar* m_projectorTabs = nullptr;
    TRadioGroup m_magazin, m_dtMode;
    QSlider* m_cycTime = nullptr;
    QSlider* m_stepDelay = nullptr;
    QLabel* m_cycTimeLabel = nullptr;
    QLabel* m_stepDelayLabel = nullptr;
    QCheckBox* m_random = nullptr;
    QComboBox* m_comboScreen = nullptr;
    std::array<QLabel*, 3> m_eventLabels{};
    QLabel* m_tcTolLabel = nullptr;
    QTableWidget* m_grid = nullptr;
    QComboBox* m_picMixSize = nullptr;
};

/// The main window's options command: the dialog over MainWindow, modal
/// without a loop of its own. When it closes, however it closes, Closed
/// runs (the main window applies the options: even Cancel keeps the grid
/// settings as they were moved) and the dialog deletes itself afterwards.
/// Returns the dialog.
TOptionForm* BtnOptionClick(show::TSettings& Settings, TOptionFormSetup Setup, QWidget* MainWindow,
                            std::function<void(bool Accepted)> Closed);

} // namespace mainwin::ui
