#pragma once
// A show document for the project files' tests, fuzz target and benchmark:
// the arranger model over windowless parts (no main window, no controller
// link), as the program reads and writes it, with a slide store and user
// curves of its own so that two documents can be compared. It records what
// the file code tells it (modified flag, reads) and looks for moved waves
// in the folders given.

#include "arranger/arranger_links.h"
#include "arranger/arranger_model.h"
#include "arranger/arranger_parts.h"
#include "arranger/arranger_show_document.h"

#include <array>
#include <string>

namespace control::testing {

/// What the document's arranger needs besides itself, made first.
struct TWindowlessArranger {
    TWindowlessArranger();
    arranger::TWindowlessParts Parts;
    arranger::TMainWindowStub MainWindow;
    arranger::TNoController Controller;
    arranger::TArrangerModel Arranger;
    show::TDias SlideStore;
    show::TCurveTable CurveTable = show::ResetCurveTable();
};

class TWindowlessShowDocument : public TWindowlessArranger, public arranger::TArrangerShowDocument {
public:
    TWindowlessShowDocument();

    std::array<std::string, 2> WaveFolders() const override { return Folders; }
    void BeginFileRead() override;
    void EndFileRead() override;
    void SetProjectModified(bool Value) override { Modified = Value; }

    /// As a new project: every lane emptied and, with its header, back to
    /// its defaults, the markers and the slide store emptied, the curves
    /// reset.
    void Clear();
    /// Elements over all lanes.
    int32_t ElementCount();

    engine::TMMMarkerList& Markers;
    std::array<std::string, 2> Folders;
    bool Modified = false;
    int32_t FileReads = 0;
    int32_t FileReadsEnded = 0;
};

} // namespace control::testing
