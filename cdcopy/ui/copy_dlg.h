#pragma once
// TCopyDlg: the progress of one copy. Shown, it starts the copy on its
// first 250 ms tick; a 70 ms tick moves the gauge while the copy runs; it
// closes when the copy ends. Closing it (Abort, Escape, the title bar)
// while the copy runs stops the copy instead, and the dialog closes when the
// copy reports its stop.

#include "cdcopy/cd_copy_model.h"

#include "engine/mm_hi_timer.h"

#include <QDialog>
#include <QTimer>

#include <memory>

class QProgressBar;
class QPushButton;

namespace cdcopy::ui {

class TCopyDlg : public QDialog {
    Q_OBJECT
public:
    /// Takes the job; the dialog is its only owner.
    TCopyDlg(std::unique_ptr<TCopyJob> Job, QWidget* Parent = nullptr);
    ~TCopyDlg() override;

    TCopyJob& Job() { return *m_job; }

    /// The two ticks, public so tests can give them.
    void TimerTimer();
    void Timer2Timer();

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

public slots:
    void reject() override;

private:
    void btnAbortClick();
    /// Follows the job: the gauge, its timer, the end.
    void refresh();
    bool FormCloseQuery();

    std::unique_ptr<TCopyJob> m_job;
    QProgressBar* m_meter;
    QPushButton* m_abort;
    engine::TMMHiTimer m_timer; ///< 70 ms in the main thread, the gauge
    QTimer m_timer2;            ///< 250 ms, the start
};

} // namespace cdcopy::ui
