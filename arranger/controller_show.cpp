/*
 * Compiles the controller event list on the main thread from the model's cue lists, aux list and
 * show markers, and writes the old show file from a running list when one is given, else from a
 * fresh compile.
 */
#include "arranger/controller_show.h"

#include "platform/main_thread.h"

namespace arranger {

control::TKlx3List CompileControllerEvents(const TArrangerModel& Model) {
    assertMainThread();
    return control::TKlx3List(Model.Lists.ListPointers(), Model.Lists.AuxList, &Model.ShowMarkers);
}

void ExportOldShowFile(const std::filesystem::path& FileName, const TArrangerModel& Model,
                       const control::TKlx3List* Running) {
    if (Running) {
        Running->WriteOldShowFile(FileName);
        return;
    }
    CompileControllerEvents(Model).WriteOldShowFile(FileName);
}

} // namespace arranger
