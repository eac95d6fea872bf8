#pragma once
// TTOLPDlg: the "TOLP/SURN" dialog over TTOLPModel (mainwin/tolp_export.h),
// which puts a show on a CompactFlash card for the two player devices: the
// temporary wave, the encoder tool and the card folder, each with a "..."
// button (the card's suggests the mounted removable volumes), the signal
// mode "QNO" or "Gildane", Start, Cancel and Close, and the 200 ms timer
// that starts the tool after a complete render.
//
// The window only forwards: every rule is the model's. It frees itself when
// it closes (deleteLater), and closing it in any way (Close, Cancel, the
// title bar, Escape) during a render ends the render as Cancel does.
// Dialogs and messages go through hooks. Main thread.

#include "mainwin/main_view.h"
#include "mainwin/tolp_export.h"

#include <QDialog>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace mainwin {

/// What the dialog asks and tells through its owner.
struct TTOLPDlgHooks {
    /// A file dialog (Save: the save dialog); nothing when cancelled.
    std::function<std::optional<std::filesystem::path>(const TFileDialog& Dialog, bool Save)> FileName;
    /// A folder dialog: title, the folder shown; nothing when cancelled.
    std::function<std::optional<std::string>(const std::string& Title, const std::string& Folder)> PickFolder;
    /// An error box.
    std::function<void(const std::string& Text)> Message;
    /// The encoder tool started with this process id (the dialog closes).
    std::function<void(int64_t Id)> ToolStarted;
};

class TTOLPDlg : public QDialog, public TTOLPView {
    Q_OBJECT
public:
    TTOLPDlg(TTOLPHost& Host, TShowRender& Render, TTOLPDlgHooks Hooks, QWidget* Parent);
    ~TTOLPDlg() override;

    TTOLPModel& Model() { return *m_model; }

    // The controls, by their names.
    QLineEdit& EditTempWavFile() const { return *m_editTempWavFile; }
    QLineEdit& EditSonpressFileName() const { return *m_editSonpressFileName; }
    QLineEdit& EditCardFolder() const { return *m_editCardFolder; }
    QToolButton& SpeedButton1() const { return *m_speedButton1; }
    QToolButton& SpeedButton2() const { return *m_speedButton2; }
    QToolButton& SpeedButton3() const { return *m_speedButton3; }
    /// RGSignalMode's items: 0 "QNO", 1 "Gildane".
    QRadioButton& SignalMode(int32_t Index) const { return *m_signalModes[Index == 1 ? 1 : 0]; }
    QPushButton& BtnStart() const { return *m_btnStart; }
    QPushButton& BtnCancel() const { return *m_btnCancel; }
    QPushButton& BtnClose() const { return *m_btnClose; }
    QTimer& TOLPTimer() { return m_timer; }
    /// The card button's menu: the suggested folders, then the folder dialog.
    QMenu& CardMenu() const { return *m_cardMenu; }

    void BtnStartClick();
    void BtnCancelClick();
    void BtnCloseClick();
    void SpeedButton1Click();
    void SpeedButton2Click();
    /// Fills the card menu and pops it up under the button.
    void SpeedButton3Click();

    // TTOLPView
    void ShowError(const std::string& Text) override;
    void EnableStart(bool Enabled) override;
    void StartTimer(int32_t Ms) override;
    void StopTimer() override;
    void CloseDialog() override;

protected:
    /// Every way of closing comes here (reject, accept, the title bar).
    void done(int Result) override;

private:
    void localizeCaptions();
    /// The controls into the model's fields.
    void takeFields();
    void tOLPTimerTimer();

    TTOLPDlgHooks m_hooks;
    std::unique_ptr<TTOLPModel> m_model;
    QLineEdit* m_editTempWavFile = nullptr;
    QLineEdit* m_editSonpressFileName = nullptr;
    QLineEdit* m_editCardFolder = nullptr;
    QToolButton* m_speedButton1 = nullptr;
    QToolButton* m_speedButton2 = nullptr;
    QToolButton* m_speedButton3 = nullptr;
    QMenu* m_cardMenu = nullptr;
    QRadioButton* m_signalModes[2] = {};
    QPushButton* m_btnStart = nullptr;
    QPushButton* m_btnCancel = nullptr;
    QPushButton* m_btnClose = nullptr;
    QLabel* m_labels[3] = {};
    QGroupBox* m_rgSignalMode = nullptr;
    QTimer m_timer;
    bool m_closing = false;
    bool m_starting = false;       ///< inside BtnStartClick's Start
    bool m_freeAfterStart = false; ///< closed while Start ran
};

} // namespace mainwin
