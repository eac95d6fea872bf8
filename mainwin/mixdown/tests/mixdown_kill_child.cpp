// A mixdown of a silent show of argv[2] ms into argv[1], as the File menu's
// whole-show mixdown writes it, for a test that kills this process at many
// moments of the render. Exit 0 when the render ended whole.
#include "mainwin/mixdown/testing/render_host_stand_in.h"

#include "show/settings.h"

#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    show::Settings.CueSignalMode = 0;
    show::Settings.TcBit16 = false;
    show::Settings.HomeMode = 0;
    show::Settings.SampleFreq = 44100;
    mixdowntest::TRenderHostStandIn host;
    host.ShowEndMs = std::atoi(argv[2]);
    host.SaveAnswers.push_back(std::filesystem::path(argv[1]));
    host.Mixdowns->MergeAllClick();
    host.WaitForRenders();
    return host.Done == std::vector<bool>{true} ? 0 : 1;
}
