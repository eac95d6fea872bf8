// The encoder tool's files: a list file handed over on the command line
// merged into the work list, its settings file "sonpress.ini" read, written
// back over itself and read again, and a language file "sonpress.lan".
#include "encoder/sonpress_settings.h"
#include "encoder/sonpress_work_list.h"
#include "fuzz/fuzz_support.h"

#include <cstdlib>
#include <stdexcept>

namespace {

constexpr const char* kTextKeys[] = {
    "LLADD",     "LLBITRATE", "LLCANCEL",     "LLCANCELED", "LLCOPY",    "LLDEST",
    "LLDESTSEL", "LLENCODE",  "LLENTF",       "LLEXIT",     "LLFILE",    "LLINDEX",
    "LLINFO",    "LLMFI",     "LLMODE",       "LLMP3",      "LLOF",      "LLOPTION",
    "LLSTART",   "LLSUCCESS", "LLSAMPLERATE", "LLWAVEDLG",  "LLWORKLIST"};

void listFile(const std::filesystem::path& file) {
    std::vector<std::string> paths;
    try {
        paths = encoder::ReadListFile(file);
    } catch (const std::runtime_error&) {
        return;
    }
    const std::vector<std::string> listed{"/music/b.wav", "/music/A.mp3"};
    const auto merged = encoder::MergeWorkList(listed, paths);
    // Sorted without regard to case; names the file system tells apart
    // (case included) are listed once each.
    for (size_t i = 1; i < merged.size(); ++i) {
        const int order = encoder::CompareText(merged[i - 1], merged[i]);
        if (order > 0 || (order == 0 && merged[i - 1] >= merged[i]))
            std::abort();
    }
    // Adding the same files again changes nothing.
    if (encoder::MergeWorkList(merged, paths) != merged)
        std::abort();
    for (const std::string& path : merged) {
        const auto action = encoder::ActionFor(path, true);
        const std::string destination = encoder::DestinationFor(
            path, "/out/", action == encoder::ItemAction::Encode ? ".mp3" : "");
        encoder::IndexAfterCopy(destination, true);
    }
}

void settingsFile(const std::filesystem::path& file) {
    const encoder::SonpressSettings read = encoder::ReadSettings(file);
    read.HasPlacement();
    encoder::BitRateChoiceIndex(read.BitRate);
    encoder::SampleRateChoiceIndex(read.SampleRate);
    if (!encoder::WriteSettings(file, read))
        return;
    if (encoder::ReadSettings(file) != read)
        std::abort();
}

void languageFile(const std::filesystem::path& file) {
    const encoder::SonpressTexts texts(file);
    for (const char* key : kTextKeys)
        texts.Text(key);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto& dir = fuzzsupport::workDir();
    const auto list = dir / "work.lst";
    fuzzsupport::writeFile(list, {data, size});
    listFile(list);
    const auto settings = dir / "sonpress.ini";
    fuzzsupport::writeFile(settings, {data, size});
    settingsFile(settings);
    const auto language = dir / "sonpress.lan";
    fuzzsupport::writeFile(language, {data, size});
    languageFile(language);
    return 0;
}
