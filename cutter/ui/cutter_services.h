#pragma once
// What the cutter's windows ask of the user, through hooks a test replaces:
// file names from the open and save dialogs, questions, error boxes and
// popup menus. The defaults show the platform's dialogs and menus.
// Main thread.

#include "platform/question.h"

#include <QPoint>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class QMenu;
class QWidget;

namespace cutter {

using platform::TAnswer;

struct TCutterDialogs {
    /// An existing file to open; Filter as "Wave-Files(*.wav)|*.wav".
    std::function<std::optional<std::string>(QWidget* Parent, const std::string& Title,
                                             const std::string& Filter)>
        OpenFileName;
    /// A file name to write to.
    std::function<std::optional<std::string>(QWidget* Parent, const std::string& Filter,
                                             const std::string& DefaultExtension)>
        SaveFileName;
    std::function<TAnswer(QWidget* Parent, const std::string& Text)> YesNoCancel;
    std::function<bool(QWidget* Parent, const std::string& Text)> YesNo;
    std::function<void(QWidget* Parent, const std::string& Text)> Error;
    /// Shows Menu at a global position.
    std::function<void(QMenu* Menu, const QPoint& Global)> Popup;
};

/// The hooks in force; tests replace members and restore them after.
TCutterDialogs& CutterDialogs();
/// Puts the platform's dialogs and menus in force (the program's start).
void InstallCutterDialogs();

} // namespace cutter
