/*
 * Runs one copy job inside a modal dialog and keeps a progress bar in step with it. The
 * constructor hooks the job's OnChanged to refresh(), so each change the job reports updates the
 * gauge and can end the dialog. showEvent arms the 250 ms timer that starts the copy, and
 * refresh() switches the 70 ms gauge timer on or off as the job asks. Every way of closing goes
 * through FormCloseQuery.
 */
#include "cdcopy/ui/copy_dlg.h"

#include <QCloseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace cdcopy::ui {

TCopyDlg::TCopyDlg(std::unique_ptr<TCopyJob> Job, QWidget* Parent) : QDialog(Parent), m_job(std::move(Job)) {
    setObjectName("CopyDlg");
    setWindowTitle("Kopiere...");
    // CustomizeWindowHint drops the default minimize and maximize buttons, leaving only the title
    // and the close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    m_meter = new QProgressBar(this);
    m_meter->setObjectName("Meter1");
    // The range is 0..1 until the first refresh(), which keeps the maximum at 1 or more, because a
    // 0..0 range makes QProgressBar show a busy indicator instead of a value.
    m_meter->setRange(0, 1);
    m_meter->setValue(0);
    m_abort = new QPushButton("Abbrechen", this);
    m_abort->setObjectName("btnAbort");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_meter);
    layout->addWidget(m_abort, 0, Qt::AlignHCenter);
    setFixedWidth(320);
    m_timer.SetCallBackMode(engine::cmWindow);
    m_timer.SetEnabled(false);
    m_timer.SetInterval(70);
    m_timer.SetOnTimer([this](engine::TObject*) { TimerTimer(); });
    m_timer2.setObjectName("Timer2");
    m_timer2.setInterval(250);
    connect(&m_timer2, &QTimer::timeout, this, &TCopyDlg::Timer2Timer);
    connect(m_abort, &QPushButton::clicked, this, &TCopyDlg::btnAbortClick);
    m_job->OnChanged = [this] { refresh(); };
}

TCopyDlg::~TCopyDlg() {
    // m_job is destroyed after this body runs, so its callback is cleared first to keep it from
    // calling refresh() on a dialog that is being torn down.
    m_job->OnChanged = nullptr;
    m_timer.SetEnabled(false);
}

void TCopyDlg::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    // Only a job that has not started yet is started, so showing the dialog again does not start a
    // second copy.
    if (!m_job->Started())
        m_timer2.start();
}

void TCopyDlg::Timer2Timer() {
    // Stopping the timer before StartCopy makes the 250 ms timer act as a one-shot.
    m_timer2.stop();
    m_job->StartCopy();
}

void TCopyDlg::TimerTimer() {
    m_job->GaugeTick();
}

void TCopyDlg::refresh() {
    m_meter->setRange(0, std::max(m_job->GaugeMax(), 1));
    m_meter->setValue(m_job->GaugePosition());
    // repaint() paints at once instead of waiting for the event loop.
    m_meter->repaint();
    m_timer.SetEnabled(m_job->GaugeTimerEnabled());
    if (m_job->Finished()) {
        m_timer2.stop();
        // A failed job ends the dialog as Rejected and any other as Accepted.
        done(m_job->Failed() ? QDialog::Rejected : QDialog::Accepted);
    }
}

bool TCopyDlg::FormCloseQuery() {
    // A finished job closes at once; otherwise the job's CloseQuery decides.
    return m_job->Finished() || m_job->CloseQuery();
}

void TCopyDlg::btnAbortClick() {
    // close() sends a closeEvent, so the Abort button takes the same path as the title bar.
    close();
}

void TCopyDlg::closeEvent(QCloseEvent* Event) {
    if (FormCloseQuery()) {
        m_timer2.stop();
        QDialog::closeEvent(Event);
    } else {
        Event->ignore();
    }
}

// Escape calls reject() rather than closeEvent, so it gets the same check here; a refused query
// leaves the dialog open.
void TCopyDlg::reject() {
    if (FormCloseQuery()) {
        m_timer2.stop();
        QDialog::reject();
    }
}

} // namespace cdcopy::ui
