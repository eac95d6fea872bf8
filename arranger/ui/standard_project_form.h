#pragma once
// TStProForm: the standard project dialog over its model
// (arranger/standard_project_model.h): three time sliders with their
// labels, the slide count and the projector buttons. The results are
// computed on every change and once more on OK; the main window builds the
// project from them. Main thread only.

#include "arranger/standard_project_model.h"

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace arranger {

class TStProForm : public QDialog {
public:
    explicit TStProForm(QWidget* Parent = nullptr);

    TStProModel& Model() { return m_model; }
    /// OK: the results once more, then the dialog closes accepted.
    void accept() override;

private:
    void recompute();

    TStProModel m_model;
    QSlider* m_start = nullptr;
    QSlider* m_stand = nullptr;
    QSlider* m_dissolve = nullptr;
    std::array<QLabel*, 3> m_labels{};
    QLineEdit* m_slides = nullptr;
    std::array<QPushButton*, 3> m_projectors{};
};

} // namespace arranger
