#pragma once
// TTimeLabel: a time value shown as its time text (show/show_utils.h's
// MsToText), centred at the top of the control, grey while disabled. The
// main window's time display and the options dialog use it.
// Main thread only.

#include "engine/ui/mm_controls.h"

#include <cstdint>
#include <string>

namespace arranger {

class TTimeLabel : public engine::TMMPanel {
public:
    explicit TTimeLabel(QWidget* Parent = nullptr);

    int32_t Value() const { return m_value; }
    void SetValue(int32_t Value);
    bool SecMode() const { return m_secMode; }
    void SetSecMode(bool Value);
    bool MilliSec() const { return m_milliSec; }
    void SetMilliSec(bool Value);
    /// The text shown ("0:00.00" before the first value).
    const std::string& Text() const { return m_text; }
    /// Room for the longest text the label shows (hours, minutes, seconds
    /// and milliseconds) at its font.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override { return minimumSizeHint(); }

protected:
    void Paint(QPainter& Painter) override;

private:
    void refresh();

    std::string m_text = "0:00.00";
    bool m_secMode = false;
    bool m_milliSec = false;
    int32_t m_value = 0;
};

} // namespace arranger
