#pragma once
// The hourglass of the main window's view for as long as a command works.
// Main thread only.

#include "mainwin/main_view.h"

namespace mainwin {

class TBusy {
public:
    explicit TBusy(TMainView& View) : m_view(View) { m_view.SetBusy(true); }
    ~TBusy() { m_view.SetBusy(false); }
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

private:
    TMainView& m_view;
};

} // namespace mainwin
