#pragma once
// TRecordForm: the recorder window. Two meters for the input's channels,
// the target file with its button, the "Rec" light, the automatic start
// (box, threshold slider and its level), the rate group, the recorded time,
// the free space and the audio lost, and the start, stop, insert and close
// buttons. Every rule lives in TRecorderModel; the window forwards the
// user's actions and its 200 ms tick and paints what the model holds.
// The main window opens it modal (mainwin/ui/recorder_launch.h).

#include "mainwin/recorder_model.h"

#include <QDialog>
#include <QTimer>

#include <memory>
#include <string>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace engine {
class TMMLight;
class TMMMeter;
class TMMSlider;
class TMMSpeedButton;
} // namespace engine

namespace mainwin::ui {

class TNamePanel;

class TRecordForm : public QDialog {
    Q_OBJECT
public:
    /// FormCreate: the window, its model and the language captions.
    explicit TRecordForm(TRecorderDialogs& Dialogs, QWidget* Parent = nullptr,
                         TRecorderMemory& Memory = RecorderMemory());
    ~TRecordForm() override;

    TRecorderModel& Model() { return *m_model; }
    /// Makes the file the target and starts the input.
    void SetTargetFile(const std::string& FileName);
    /// The 200 ms tick, public so tests can give it.
    void Timer1Timer();

public slots:
    /// Every way of closing ends here: FormClose, then the dialog's end.
    void done(int Result) override;

private:
    void SetCaptions();
    /// Paints the model's state.
    void refresh();

    std::unique_ptr<TRecorderModel> m_model;
    engine::TMMMeter* m_meterL;
    engine::TMMMeter* m_meterR;
    TNamePanel* m_panelFileName;
    QPushButton* m_btnFile;
    engine::TMMLight* m_led;
    QLabel* m_lblRec;
    QCheckBox* m_cbAutoStart;
    engine::TMMSlider* m_autoSlider;
    QLabel* m_lblLevel;
    QGroupBox* m_rateGroup;
    QButtonGroup* m_rateButtons;
    QRadioButton* m_rate44;
    QRadioButton* m_rate48;
    QLabel* m_panelTime;
    QLabel* m_panelFree;
    QLabel* m_panelLost;
    engine::TMMSpeedButton* m_btnStart;
    engine::TMMSpeedButton* m_btnStop;
    QPushButton* m_btnInsert;
    QPushButton* m_btnExit;
    QTimer m_timer1;
};

} // namespace mainwin::ui
