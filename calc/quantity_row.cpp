/*
 * Builds one row's four widgets as children of the parent widget. The row itself is only a QObject
 * that turns their signals into touched, sliderMoved and spun, each tagged with its quantity. The
 * setters are how the window pushes values back; setSliderPosition blocks signals so that only
 * user changes reach sliderMoved.
 */
#include "calc/quantity_row.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace calc {

namespace {

constexpr int kSliderWidth = 260;

QToolButton* makeSpinButton(Qt::ArrowType arrow, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setArrowType(arrow);
    // Auto-repeat re-emits clicked while the button is held, so each repeat is one more spin step.
    button->setAutoRepeat(true);
    // With no focus, pressing a spin button leaves the focus where it is and causes no slider
    // focus event.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(18, 12);
    return button;
}

} // namespace

void FocusSlider::focusInEvent(QFocusEvent* event) {
    QSlider::focusInEvent(event);
    // Focus that returns with the window or after a popup is not the user's choice, so it does not
    // count as touching the quantity.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        emit focusEntered();
}

QuantityRow::QuantityRow(Quantity quantity, const QString& objectPrefix, QWidget* parent)
    : QObject(parent), m_quantity(quantity), m_caption(new QLabel(parent)),
      m_value(new QLabel(parent)), m_slider(new FocusSlider(Qt::Horizontal, parent)),
      m_spinButtons(new QWidget(parent)) {
    m_caption->setObjectName(objectPrefix + "Caption");
    m_value->setObjectName(objectPrefix + "Value");
    m_slider->setObjectName(objectPrefix + "Slider");
    // The caption's mnemonic moves the focus onto the slider, which counts as touching its
    // quantity.
    m_caption->setBuddy(m_slider);

    // Wide enough for the longest values users meet, so the fixed-size window
    // does not have to grow with the text.
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_value->setMinimumWidth(m_value->fontMetrics().horizontalAdvance("0000.00 m") + 8);
    QFont bold = m_value->font();
    bold.setBold(true);
    m_value->setFont(bold);

    const SliderRange range = sliderRange(quantity);
    m_slider->setRange(range.min, range.max);
    // PageUp, PageDown or a click in the groove moves 10 mm for focal length or 50 cm for distance
    // and width.
    m_slider->setPageStep(quantity == Quantity::Focal ? 10 : 50);
    m_slider->setMinimumWidth(kSliderWidth);

    auto* spinLayout = new QVBoxLayout(m_spinButtons);
    spinLayout->setContentsMargins(0, 0, 0, 0);
    spinLayout->setSpacing(0);
    QToolButton* up = makeSpinButton(Qt::UpArrow, objectPrefix + "SpinUp", m_spinButtons);
    QToolButton* down = makeSpinButton(Qt::DownArrow, objectPrefix + "SpinDown", m_spinButtons);
    spinLayout->addWidget(up);
    spinLayout->addWidget(down);

    connect(m_slider, &FocusSlider::focusEntered, this, [this] { emit touched(m_quantity); });
    // valueChanged also fires on keyboard and page steps, so every user change counts as a slider
    // move; changes made by the window go through setSliderPosition.
    connect(m_slider, &QSlider::valueChanged, this,
            [this](int position) { emit sliderMoved(m_quantity, position); });
    connect(up, &QToolButton::clicked, this, [this] { emit spun(m_quantity, true); });
    connect(down, &QToolButton::clicked, this, [this] { emit spun(m_quantity, false); });
}

void QuantityRow::addTo(QGridLayout* grid, int row) {
    grid->addWidget(m_caption, row, 0);
    grid->addWidget(m_value, row, 1);
    grid->addWidget(m_slider, row, 2);
    grid->addWidget(m_spinButtons, row, 3);
}

void QuantityRow::setCaption(const QString& caption) {
    m_caption->setText(caption);
}

void QuantityRow::setValueText(const QString& text) {
    m_value->setText(text);
}

void QuantityRow::setSliderPosition(int position) {
    const QSignalBlocker blocker(m_slider);
    m_slider->setValue(position);
}

void QuantityRow::setThumbColour(const QColor& colour) {
    QPalette palette = m_slider->palette();
    // Only this slider's palette changes, and its Button role is the colour the thumb is drawn in.
    palette.setColor(QPalette::Button, colour);
    m_slider->setPalette(palette);
}

} // namespace calc
