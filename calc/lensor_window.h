#pragma once
// The lens calculator's main window: three rows (focal length, distance,
// screen width) with value, slider and spin buttons, the slide format radio
// buttons, the logo and the info button. A fixed-size window without a
// maximise button; it reads Screen.ini as it is built and writes it as it
// closes. All arithmetic and state live in LensCalculator.

#include "calc/lens_calculator.h"

#include <QWidget>
#include <array>
#include <filesystem>
#include <string_view>

class QRadioButton;

namespace calc {

class LensorInfoDialog;
class QuantityRow;

class LensorWindow : public QWidget {
    Q_OBJECT
public:
    /// Reads the settings from iniFile and shows the row captions for a
    /// language code ("ITA", "DEU", "NLD", else English).
    LensorWindow(std::filesystem::path iniFile, std::string_view language,
                 QWidget* parent = nullptr);

    const LensCalculator& calculator() const { return m_calculator; }

    /// Opens the info box over the window and returns at once; the box
    /// deletes itself when closed.
    LensorInfoDialog* showInfo();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildRows(std::string_view language);
    QWidget* buildFormats();
    void restoreSettings();
    void saveSettings();
    /// Shows the calculator's values, slider positions and thumb colours.
    void refresh();

    std::filesystem::path m_iniFile;
    LensCalculator m_calculator;
    std::array<QuantityRow*, 3> m_rows{};
    std::array<QRadioButton*, kSlideFormats.size()> m_formats{};
};

} // namespace calc
