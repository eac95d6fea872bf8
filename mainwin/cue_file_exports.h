#pragma once
// The main window's two cue-file exports and their menu commands: the old
// show (exchange) file ".klx" of the compiled controller events, and the
// time-code track file ".qno" of the show's 40 ms track frames. The
// CompactFlash export writes the same files onto the card (TCueFileWriter
// is what it calls). Both files are written beside their name and take it
// only when whole on the disk, so a full disk is reported and never leaves
// half a file under the name. Main thread, while nothing plays (the track
// frames are composed from the cue lists themselves).

#include "mainwin/main_view.h"

#include <filesystem>

namespace mainwin {

class TMainModel;

/// The file dialogs of the two menu commands.
TFileDialog ExpDialog();
/// Preset to the project's name with ".qno" (empty for an unnamed project).
TFileDialog ExpQNODialog(const std::filesystem::path& ProjectFileName);

/// Writes the old show file Name: from the controller events the main
/// window keeps while the feed runs, else from a list compiled for it and
/// freed. Raises std::exception with the reason; an existing file then stays.
void ExportOldShowFile(TMainModel& Model, const std::filesystem::path& Name);
/// Writes the time-code track file Name (hourglass while it is composed).
/// Raises std::exception with the reason; an existing file then stays.
void ExportQuintaloTrack(TMainModel& Model, TMainView& View, const std::filesystem::path& Name);

/// The File menu's Export: the exchange file under the name ExpDialog gives.
/// A failure is shown.
void ExportItemClick(TMainModel& Model, TMainView& View);
/// The File menu's ".qno" export under the name ExpQNODialog gives. A
/// failure is shown.
void ExportQNOClick(TMainModel& Model, TMainView& View);

} // namespace mainwin
