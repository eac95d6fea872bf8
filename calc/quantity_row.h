#pragma once
// One row of the lens calculator's window: the quantity's caption, its value,
// its slider and a pair of spin buttons. The row only reports what the user
// did; the window asks the calculator and sets the row's value, position and
// thumb colour back.

#include "calc/lens_calculator.h"

#include <QColor>
#include <QObject>
#include <QSlider>
#include <QString>

class QGridLayout;
class QLabel;
class QToolButton;

namespace calc {

/// A slider that reports when the user moves the focus onto it (by mouse,
/// keyboard or shortcut), not when its window merely becomes active again.
class FocusSlider : public QSlider {
    Q_OBJECT
public:
    using QSlider::QSlider;

signals:
    void focusEntered();

protected:
    void focusInEvent(QFocusEvent* event) override;
};

class QuantityRow : public QObject {
    Q_OBJECT
public:
    /// Creates the row's controls as children of parent; their object names
    /// start with objectPrefix ("focal", "distance", "width").
    QuantityRow(Quantity quantity, const QString& objectPrefix, QWidget* parent);

    Quantity quantity() const { return m_quantity; }
    /// Places the controls in one row of a grid: caption, value, slider, spin buttons.
    void addTo(QGridLayout* grid, int row);

    void setCaption(const QString& caption);
    void setValueText(const QString& text);
    /// Sets the slider without reporting it as a move by the user.
    void setSliderPosition(int position);
    void setThumbColour(const QColor& colour);

signals:
    /// The slider got the focus from the user.
    void touched(calc::Quantity quantity);
    void sliderMoved(calc::Quantity quantity, int position);
    void spun(calc::Quantity quantity, bool up);

private:
    Quantity m_quantity;
    QLabel* m_caption;
    QLabel* m_value;
    FocusSlider* m_slider;
    QWidget* m_spinButtons;
};

} // namespace calc
