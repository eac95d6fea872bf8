#pragma once
// The main window's record button (BtnRecordClick): SYNC output off and the
// button down, the target file asked for, the recorder shown as a modal
// window; when it closes, the file handed to the arranger if
// the user chose to insert it, the button up and SYNC output on again when
// the user's SYNC choice is on. The window is modal to the whole program
// but has no event loop of its own. Main thread.

#include "mainwin/recorder_dialogs.h"
#include "mainwin/recorder_host.h"

class QWidget;

namespace mainwin::ui {

class TRecordForm;

/// Opens the recorder over MainWindow and returns it (it deletes itself
/// after closing); nullptr when the user chose no file. Host and Dialogs
/// must outlive the window.
TRecordForm* BtnRecordClick(TRecorderHost& Host, TRecorderDialogs& Dialogs, QWidget* MainWindow);

} // namespace mainwin::ui
