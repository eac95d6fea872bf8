#pragma once
// TCDForm: the CD copy window. A tool bar with the player buttons, the drive
// list and the copy and exit buttons; the track list under its header; a
// status bar of three panels. Every rule lives in TCDCopyModel: the window
// forwards clicks and the 500 ms tick and paints what the model holds. The
// main window opens it modally and gives it a TCDCopyHost.

#include "cdcopy/cd_copy_model.h"

#include <QDialog>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QHeaderView;
class QLabel;
class QPushButton;
class QToolButton;

namespace cdcopy::ui {

class TTrackListBox;
class TCopyDlg;
class TCDConfigDlg;

class TCDForm : public QDialog {
    Q_OBJECT
public:
    /// Asks where a copy goes: the wave file's path, or nothing when the
    /// user cancels. The default is the save dialog ("Track", ".wav", with
    /// the question before a file is replaced).
    using SaveDialogHook = std::function<std::optional<QString>(QWidget* Parent)>;
    /// Puts Hook in place of the save dialog (nullptr: the dialog again).
    static void SetSaveDialogHook(SaveDialogHook Hook);
    /// The hook installed (empty: the save dialog).
    static const SaveDialogHook& InstalledSaveDialogHook();

    /// FormCreate. Raises EMMCDDAError when the drives cannot be reached.
    explicit TCDForm(TCDCopyHost& Host, QWidget* Parent = nullptr);
    ~TCDForm() override;

    TCDCopyModel& Model() { return *m_model; }
    /// The copy dialog while a copy runs.
    TCopyDlg* CopyDialog() const { return m_copyDlg; }
    /// The settings dialog while it is open.
    TCDConfigDlg* ConfigDialog() const { return m_configDlg; }

    /// The 500 ms tick, public so tests can give it.
    void TimerTimer();

public slots:
    void done(int Result) override;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void FormShow();
    void FormClose();
    void DevComboChange(int Index);
    void ListBoxClick();
    void CopyClick();
    void btnOptionsClick();
    /// Paints the model's state.
    void refresh();
    QToolButton* toolButton(const char* Name, const QIcon& Icon);

    std::unique_ptr<TCDCopyModel> m_model;
    QToolButton* m_prev;
    QToolButton* m_next;
    QToolButton* m_play;
    QToolButton* m_stop;
    QToolButton* m_eject;
    QToolButton* m_options;
    QLabel* m_lblCdrom;
    QComboBox* m_devCombo;
    QPushButton* m_okBtn;
    QPushButton* m_copyBtn;
    QHeaderView* m_header;
    TTrackListBox* m_list;
    std::array<QLabel*, 3> m_panels{};
    QTimer m_timer;
    std::vector<std::string> m_shownLines;
    TCopyDlg* m_copyDlg = nullptr;
    TCDConfigDlg* m_configDlg = nullptr;
    bool m_refreshing = false;
};

} // namespace cdcopy::ui
