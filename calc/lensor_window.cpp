/*
 * Builds the main window from three QuantityRow objects, the format radio buttons, the logo and
 * the info button. Every user action is wired to a LensCalculator call followed by refresh(), the
 * only path from the calculator back to the controls. Rows set slider positions with signals
 * blocked, so a refresh never feeds back as a new move. Settings are read once the layout has
 * fixed the window's size and are written in closeEvent. Window positions are stored relative to
 * the screen's top-left corner.
 */
#include "calc/lensor_window.h"

#include "calc/lensor_info_dialog.h"
#include "calc/lensor_logo.h"
#include "calc/lensor_texts.h"
#include "calc/qt_text.h"
#include "calc/quantity_row.h"
#include "calc/screen_settings.h"
#include "platform/ini_file.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace calc {

namespace {

const char* objectPrefix(Quantity q) {
    switch (q) {
    case Quantity::Focal:
        return "focal";
    case Quantity::Distance:
        return "distance";
    case Quantity::Width:
        break;
    }
    return "width";
}

} // namespace

LensorWindow::LensorWindow(std::filesystem::path iniFile, std::string_view language,
                           QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_iniFile(std::move(iniFile)) {
    setObjectName("lensorWindow");
    setWindowTitle(qtText(kMainCaption));

    auto* layout = new QVBoxLayout(this);
    buildRows(language);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i]->addTo(grid, static_cast<int>(i));
    layout->addLayout(grid);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(buildFormats(), 1);
    auto* logo = new QLabel(this);
    logo->setObjectName("logo");
    logo->setPixmap(QPixmap::fromImage(lensorLogo(palette().color(QPalette::Button))));
    bottom->addWidget(logo);
    auto* info = new QPushButton("Info", this);
    info->setObjectName("infoButton");
    connect(info, &QPushButton::clicked, this, &LensorWindow::showInfo);
    bottom->addWidget(info, 0, Qt::AlignBottom);
    layout->addLayout(bottom);

    // The window's size never changes: no border to drag, no maximise button.
    setFixedSize(sizeHint());
    restoreSettings();
}

void LensorWindow::buildRows(std::string_view language) {
    const std::array<std::string_view, 3> captions = rowCaptions(language);
    for (Quantity q : kQuantities) {
        const auto index = static_cast<size_t>(q);
        auto* row = new QuantityRow(q, objectPrefix(q), this);
        row->setCaption(qtText(captions[index]));
        // Each row signal updates the calculator first; refresh() then redraws all three rows,
        // because one action can change another row's value and every thumb colour.
        connect(row, &QuantityRow::touched, this, [this](Quantity touched) {
            m_calculator.touch(touched);
            refresh();
        });
        connect(row, &QuantityRow::sliderMoved, this, [this](Quantity moved, int position) {
            m_calculator.moveSlider(moved, position);
            refresh();
        });
        connect(row, &QuantityRow::spun, this, [this](Quantity spun, bool up) {
            m_calculator.spin(spun, up);
            refresh();
        });
        m_rows[index] = row;
    }
}

QWidget* LensorWindow::buildFormats() {
    auto* box = new QGroupBox(this);
    auto* layout = new QHBoxLayout(box);
    auto* group = new QButtonGroup(box);
    for (size_t i = 0; i < kSlideFormats.size(); ++i) {
        auto* button = new QRadioButton(qtText(kSlideFormats[i].caption), box);
        // Object names follow the slide width, such as "format348" for 24 x 36.
        button->setObjectName(QString("format%1").arg(kSlideFormats[i].SlideWidth));
        // Button ids are indices into kSlideFormats, which the toggle handler uses to look up the
        // width.
        group->addButton(button, static_cast<int>(i));
        layout->addWidget(button);
        m_formats[i] = button;
    }
    connect(group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // idToggled fires for the button losing its check as well as for the one gaining it; only
        // the latter sets a width.
        if (!checked)
            return;
        m_calculator.setSlideWidth(kSlideFormats[static_cast<size_t>(id)].SlideWidth);
        refresh();
    });
    return box;
}

void LensorWindow::restoreSettings() {
    const QRect screen = this->screen()->geometry();
    const platform::IniFile ini(m_iniFile);
    const ScreenSettings settings = readScreenSettings(
        ini, PixelSize{screen.width(), screen.height()}, PixelSize{width(), height()});
    move(screen.left() + settings.position.Left, screen.top() + settings.position.Top);

    // The constructor only copies the loaded state, so recalculate() brings the computed quantity
    // in line with the two inputs before anything is shown.
    m_calculator = LensCalculator(settings.state);
    m_calculator.recalculate();
    QRadioButton* format = m_formats[static_cast<size_t>(formatIndex(settings.state.SlideWidth))];
    {
        // Blocking the group keeps this first check from calling setSlideWidth, since the state
        // already holds that width.
        const QSignalBlocker blocker(format->group());
        format->setChecked(true);
    }
    // The first focus goes to the format, not to a slider: focusing a slider
    // would already count as touching its quantity.
    format->setFocus();
    refresh();
}

void LensorWindow::saveSettings() {
    const QRect screen = this->screen()->geometry();
    platform::IniFile ini(m_iniFile);
    // The position is stored relative to the screen's top-left corner, the inverse of the offset
    // added in restoreSettings.
    writeScreenSettings(ini, m_calculator.state(),
                        WindowPosition{x() - screen.left(), y() - screen.top()});
    ini.updateFile();
}

void LensorWindow::closeEvent(QCloseEvent* event) {
    // Only std::exception is caught. After the warning the window still closes, and the settings
    // stay unsaved.
    try {
        saveSettings();
    } catch (const std::exception& error) {
        QMessageBox::warning(this, windowTitle(),
                             tr("The settings could not be saved:\n%1").arg(error.what()));
    }
    QWidget::closeEvent(event);
}

LensorInfoDialog* LensorWindow::showInfo() {
    auto* dialog = new LensorInfoDialog(m_calculator.state().Feet, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The connection belongs to the dialog, so feet changes apply while it is open and stop once
    // it deletes itself.
    connect(dialog, &LensorInfoDialog::feetChanged, this, [this](bool feet) {
        m_calculator.setFeet(feet);
        refresh();
    });
    // open() shows the box window-modal and returns without waiting, unlike exec().
    dialog->open();
    return dialog;
}

void LensorWindow::refresh() {
    const QColor buttonFace = palette().color(QPalette::Button);
    // The palette's Highlight colour stands in for the active-caption colour of the inputs.
    const QColor activeCaption = palette().color(QPalette::Highlight);
    const std::array<ThumbColour, 3> colours = m_calculator.thumbColours();
    for (Quantity q : kQuantities) {
        QuantityRow* row = m_rows[static_cast<size_t>(q)];
        row->setValueText(qtText(m_calculator.valueText(q)));
        row->setSliderPosition(m_calculator.sliderPosition(q));
        row->setThumbColour(colours[static_cast<size_t>(q)] == ThumbColour::ButtonFace
                                ? buttonFace
                                : activeCaption);
    }
}

} // namespace calc
