#pragma once
// The controller memory dialog "MemForm": the controller's memory places in
// a grid (number, name, events, date, clock, tolerance, capacity), the
// "internal clock" check box, a progress bar, and the start and cancel
// buttons. It only shows TMemTransfer (control/memory_transfer.h) and
// forwards the user's actions to it; the main window opens it after the
// model has read the directory. Closing it, whichever way, takes the link
// offline (and releases SYNC in cue-signal mode 0); while a show is loaded
// it cannot be closed.
//
// Main thread only.

#include "control/memory_transfer.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace control {

class TMemForm : public QDialog {
    Q_OBJECT
public:
    /// The model has read the directory and outlives the dialog. A model
    /// without a question hook gets a message box that asks.
    explicit TMemForm(TMemTransfer& Model, QWidget* Parent = nullptr);
    /// Takes back the hooks it gave the model.
    ~TMemForm() override;

    QTableWidget* Grid() const { return m_grid; }
    QPushButton* StartButton() const { return m_start; }
    QPushButton* CancelButton() const { return m_cancel; }
    QCheckBox* InternalClockBox() const { return m_internalClock; }
    QProgressBar* Progress() const { return m_progress; }
    QLabel* OldContentsLabel() const { return m_oldContents; }

    /// Closes through done(): a dialog that is loading the show stays.
    void done(int Result) override;

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void fillGrid();
    /// The grid as large as its columns and places.
    void fitGrid();
    /// Over the window that opened it, wholly on its screen.
    void placeOnScreen();
    void rowSelected(int Row);
    void startClicked();

    TMemTransfer& m_model;
    QLabel* m_oldContents = nullptr;
    QTableWidget* m_grid = nullptr;
    QCheckBox* m_internalClock = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_busy = false;
    bool m_closed = false;
    bool m_asks = false; // the question hook is the dialog's
};

} // namespace control
