// A project's settings file: every option read from it, then written back.
#include "fuzz/fuzz_support.h"
#include "show/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto project = fuzzsupport::workDir() / "show.kls";
    fuzzsupport::writeFile(show::CfgFileName(project), {data, size});
    show::ReadOptionsFromCfg(project);
    show::WriteOptionsToCfg(project);
    return 0;
}
