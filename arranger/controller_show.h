#pragma once
// The arranger's show as the dissolve controller takes it: the event list
// compiled from the arranger's cue lists, aux list and trigger markers, and
// the old show (exchange) file written from it. What the main window's
// Export command, the CompactFlash export and the memory dialog's
// CompileShow hook call; the import's counterpart is
// ImportOldShowIntoArranger (arranger/arranger_old_show_sink.h).
// In arranger_control: the arranger model itself knows no controller file.

#include "arranger/arranger_model.h"
#include "control/controller_events.h"

#include <filesystem>

namespace arranger {

/// The show compiled from the lists as they stand (built by the last
/// rebuild; call it outside a list update). Main thread.
control::TKlx3List CompileControllerEvents(const TArrangerModel& Model);

/// Writes the old show file FileName: from Running when given (the event
/// list the main window keeps during playback), else from a list compiled
/// for it and freed afterwards. Raises control::EOldShowFileError with the
/// reason when the file cannot be written; an existing file then stays as
/// it was. Main thread.
void ExportOldShowFile(const std::filesystem::path& FileName, const TArrangerModel& Model,
                       const control::TKlx3List* Running = nullptr);

} // namespace arranger
