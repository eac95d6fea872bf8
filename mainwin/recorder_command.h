#pragma once
// The main window's record button without a window: SYNC output off and the
// button down, the target file asked for (an existing one stays until a take
// takes its place), the recorder shown; afterwards the recorded file handed to the arranger when
// the user asked for it, the button up and SYNC output on again when the
// user's SYNC choice is on. The window part (mainwin/ui/recorder_launch.h)
// shows the recorder between Begin and Finish.
//
// Threads: main thread only.

#include "mainwin/recorder_dialogs.h"
#include "mainwin/recorder_host.h"

#include <optional>
#include <string>

namespace mainwin {

class TRecordCommand {
public:
    TRecordCommand(TRecorderHost& Host, TRecorderDialogs& Dialogs) : m_host(Host), m_dialogs(Dialogs) {}

    /// Up to the recorder: the file to record into (a file of that name is
    /// left as it is), or nothing when the user chose none (then the command has
    /// finished already).
    std::optional<std::string> Begin();
    /// After the recorder has closed: InsertFile, when given, goes to the
    /// arranger; the button comes up; SYNC output comes back when chosen.
    void Finish(const std::optional<std::string>& InsertFile);

private:
    void setSyncOutput(bool On);

    TRecorderHost& m_host;
    TRecorderDialogs& m_dialogs;
    bool m_finished = false;
};

} // namespace mainwin
