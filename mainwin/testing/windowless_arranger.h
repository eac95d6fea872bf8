#pragma once
// The show program's arranger without its window, for the main window's
// end-to-end tests: the arranger model over windowless parts, driving the
// main window's controller link, reached by the main window through its
// link, with the project files over it. Made when the main window creates
// its windows. Main thread only.

#include "arranger/arranger_model.h"
#include "arranger/arranger_parts.h"
#include "arranger/arranger_show_document.h"
#include "arranger/hardware_link.h"
#include "mainwin/arranger_link.h"
#include "mainwin/project_files.h"

#include <functional>

namespace mainwin::testing {

class TWindowlessArranger {
public:
    TWindowlessArranger(control::THardware& Hardware, arranger::TArrangerMainWindow& MainWindow,
                        std::function<void(bool)> ProjectModified)
        : Controller(Hardware), Model(Parts.Parts(), MainWindow, Controller), Link(Model),
          Document(Model), Files(Document) {
        Document.OnProjectModified = std::move(ProjectModified);
        Model.ArrangerPanelResize(1600, 28 * 50);
    }

    arranger::TWindowlessParts Parts;
    arranger::THardwareLink Controller;
    arranger::TArrangerModel Model;
    TArrangerLink Link;
    arranger::TArrangerShowDocument Document;
    TProjectFiles Files;
};

} // namespace mainwin::testing
