// A save to be killed: saves a project of CUES slide cues under the name
// given and kills itself (SIGKILL) at the chosen step of the save, as a
// crash or a pulled plug would stop the program there.
//
//   show_file_save_child FILE CUES STEP      STEP: writing, written, backedup, replaced
#include "control/show_file.h"
#include "control/testing/windowless_show_document.h"
#include "platform/main_thread.h"
#include "platform/safe_save.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: show_file_save_child FILE CUES STEP\n";
        return 2;
    }
    platform::setMainThread();
    const std::string step = argv[3];
    platform::SaveStep stopAt;
    if (step == "writing")
        stopAt = platform::SaveStep::Writing;
    else if (step == "written")
        stopAt = platform::SaveStep::Written;
    else if (step == "backedup")
        stopAt = platform::SaveStep::BackedUp;
    else if (step == "replaced")
        stopAt = platform::SaveStep::Replaced;
    else
        return 2;

    control::testing::TWindowlessShowDocument doc;
    const int cues = std::atoi(argv[2]);
    auto dia = std::make_shared<show::TDia>(0x5A5A0001);
    doc.Slides().SetDia(0, 1, dia);
    for (int i = 0; i < cues; ++i) {
        show::TCue cue;
        cue.SetTimes(i * 10000, i * 10000 + 1000, i * 10000 + 4000, i * 10000 + 3000);
        cue.Dia = dia;
        doc.SlideLane(0).AddCue(cue);
    }
    platform::setSaveStepHook([stopAt](platform::SaveStep Step) {
        if (Step == stopAt)
            std::raise(SIGKILL);
    });
    control::WriteShowFile(doc, argv[1], true);
    return 0; // not reached
}
