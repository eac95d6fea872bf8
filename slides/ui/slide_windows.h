#pragma once
// The main window's commands for the slide windows: each tool window is
// shown when closed and closed when open (one instance each), the screen
// designer and the print dialog open modal without a nested event loop.
// The windows ask the program through one host. Main thread only.

#include "slides/ui/arranger_slide_host.h"

#include <functional>
#include <string>

class QWidget;

namespace slides {

class TSlideWindows {
public:
    /// Owner: the main window (the tool windows stay above it).
    TSlideWindows(TSlideWindowHost& Host, QWidget* Owner);

    void ShowOrCloseTrayForm();
    void ShowOrCloseLightTable();
    void ShowOrCloseTitleEditor();
    /// The screen designer; Done(accepted) when it closes.
    void ShowScreenDesigner(std::function<void(bool Accepted)> Done = {});
    /// The print dialog for the project of that name.
    void ShowPrintForm(const std::string& ProjectFileName);
    /// Every slide window repaints (the picture files were converted).
    static void RefreshAll();

private:
    TSlideWindowHost& m_host;
    QWidget* m_owner;
};

} // namespace slides
