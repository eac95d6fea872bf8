// Project and block files from anywhere, read into the arranger's lanes over
// windowless parts. Whatever the file says, the reader must not crash or
// loop, every lane must stay in start order with its dissolves joined, every
// cue must show a slide of the store, every slide must stand where it says,
// at most one message may be shown per read (the losses of a damaged file
// and the samples not loaded together), and a show read from a project,
// with the samples it kept as read, must write lines that read back into
// the same lines (in any order: see the end).
//
// The first byte picks the way in:
//   0: the bytes are the file;
//   1: the bytes are plain lines (each a 16-bit little-endian length and
//      its bytes), enciphered as the writer does, so changes reach the records;
//   2: the same lines after a fixed header (signature, counts, AUXLINES
//      with its twelve lines).
// The second byte chooses a project (bit 0 clear) or a block inserted at
// the offset of the next two bytes (ms, times 16).
#include "control/show_file.h"
#include "control/show_file_lines.h"
#include "control/show_file_records.h"
#include "control/testing/windowless_show_document.h"
#include "fuzz/fuzz_support.h"
#include "platform/main_thread.h"
#include "platform/user_message.h"
#include "show/dia.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

using control::testing::TWindowlessShowDocument;
namespace fs = std::filesystem;

show::LocalDateTime fixedNow() {
    return {2021, 7, 14, 12, 30, 15, 250};
}

int32_t messages = 0;

/// A wave of 0.1 s beside the files, for "WAVE=w.wav".
void writeWave(const fs::path& Name) {
    const std::vector<uint8_t> w = fuzzsupport::stereoWave(4410, [](uint32_t i) {
        return uint32_t(int16_t((i * 97) % 20000 - 10000));
    });
    fuzzsupport::writeFile(Name, w);
}

std::string readText(const fs::path& Name) {
    std::ifstream in(Name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> linesOf(std::span<const uint8_t> Bytes) {
    std::vector<std::string> lines;
    while (Bytes.size() >= 2) {
        const std::size_t length = std::min<std::size_t>(Bytes[0] | Bytes[1] << 8, Bytes.size() - 2);
        lines.emplace_back(reinterpret_cast<const char*>(Bytes.data()) + 2, length);
        Bytes = Bytes.subspan(2 + length);
    }
    return lines;
}

std::vector<std::string> fixedHeader() {
    std::vector<std::string> lines = {control::ShowFileSignature, "VersionID=51000",
                                      "KaleonID00000001", "AUDIOEVENTS=0", "SLIDEEVENTS=0",
                                      "MEDIAEVENTS=0", "AUXLINES=12"};
    lines.push_back("MIMA=" + std::string(20, '\0'));
    for (int i = 1; i < control::AuxLineCount; ++i)
        lines.emplace_back(control::FillerLine);
    return lines;
}

/// Says what differs before a failing run stops, so a crash input explains itself.
void explain(const char* What, const std::vector<std::string>& A, const std::vector<std::string>& B) {
    std::fprintf(stderr, "%s: %zu and %zu lines\n", What, A.size(), B.size());
    const auto hex = [](const std::string& Line) {
        std::string text;
        for (unsigned char c : Line) {
            char digits[3];
            std::snprintf(digits, sizeof digits, "%02X", c);
            text += digits;
        }
        return text;
    };
    for (std::size_t i = 0; i < std::min(A.size(), B.size()); ++i)
        if (A[i] != B[i])
            std::fprintf(stderr, "%zu:\n  %s\n  %s\n", i, hex(A[i]).c_str(), hex(B[i]).c_str());
}

void check(TWindowlessShowDocument& Doc) {
    show::TDias& store = Doc.Slides();
    for (int32_t tray = show::LightTableTray; tray < show::TDias::TrayCount; ++tray)
        for (int32_t slot = 0; slot < (tray < 0 ? 4000 : 251); ++slot)
            if (const show::TDiaRef dia = store.GetDia(tray, slot))
                if (dia->Tray != tray || dia->Slot != slot)
                    __builtin_trap();
    for (int32_t n = 0; n < arranger::TShowDocument::SlideLanes; ++n) {
        const arranger::TDiaPanelModel& lane = Doc.SlideLane(n);
        for (int32_t i = 0; i < lane.GetCount(); ++i) {
            const show::TCue& cue = *lane.GetCue(i);
            if (!cue.Dia || (i > 0 && cue.Start < lane.GetCue(i - 1)->Start))
                __builtin_trap();
            // A connected cue starts where the one before fades out, which
            // ends where it has faded in.
            if (lane.IsConnected(i) && (cue.Start != lane.GetCue(i - 1)->FadeOutStart ||
                                        lane.GetCue(i - 1)->End != cue.FadeInEnd))
                __builtin_trap();
        }
    }
    for (int32_t n = 0; n < arranger::TShowDocument::AudioLanes; ++n) {
        const arranger::TAudioPanelModel& lane = Doc.AudioLane(n);
        for (int32_t i = 0; i < lane.GetCount(); ++i)
            if (lane.GetSample(i)->FileName().empty() ||
                (i > 0 && lane.SampleStart(i) < lane.SampleEnd(i - 1)))
                __builtin_trap();
    }
    for (int32_t n = 0; n < arranger::TShowDocument::AuxLanes; ++n) {
        const arranger::TAuxPanelModel& lane = Doc.AuxLane(n);
        for (int32_t i = 1; i < lane.GetCount(); ++i)
            if (lane.CueTime(i) < lane.CueTime(i - 1) || lane.CueTime(i) < 0)
                __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::workDir();
    platform::setMainThread();
    show::setLocalDateTimeSource(&fixedNow);
    static uint32_t next = 0;
    show::SetDiaIDRandomSource([] { return ++next; });
    platform::setUserMessageHandler([](std::string_view) { ++messages; });
    writeWave(fuzzsupport::workDir() / "w.wav");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Kept to the end of the process: their samples must not release their
    // overview entries after the overview registry has gone at exit.
    static auto* const doc = new TWindowlessShowDocument();
    static auto* const again = new TWindowlessShowDocument();
    fuzzsupport::Input input(data, size);
    const uint8_t mode = input.byte() % 3;
    const uint8_t flags = input.byte();
    const int32_t offset = int32_t(input.word()) * 16;
    const bool whole = (flags & 1) == 0;

    const fs::path file = fuzzsupport::workDir() / "show.kl5";
    if (mode == 0) {
        fuzzsupport::writeFile(file, input.rest());
    } else {
        std::vector<std::string> lines = mode == 2 ? fixedHeader() : std::vector<std::string>();
        for (std::string& line : linesOf(input.rest()))
            lines.push_back(std::move(line));
        const std::string text = control::EncipherShowFile(lines, show::MakeBlock(0x1234, 0x5678));
        fuzzsupport::writeFile(file, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    }

    doc->Clear();
    messages = 0;
    control::TShowFileReadResult result = control::ReadShowFile(*doc, file, whole, offset);
    if (messages > 1 || result.SampleErrors < 0) {
        std::fprintf(stderr, "%d messages, %d sample errors\n", messages, result.SampleErrors);
        __builtin_trap();
    }
    check(*doc);
    (void)control::ReadBlockStart(file);
    if (!result.Unloaded.empty()) {
        messages = 0;
        const int32_t unloaded = result.Unloaded.size();
        result.Unloaded = control::ReadShowAudio(*doc, file, result.Unloaded).Unloaded;
        if (messages > 1 || result.Unloaded.size() > unloaded)
            __builtin_trap();
        check(*doc);
    }
    if (result.Status != control::TShowFileStatus::Read)
        return 0;

    // What a project read writes, it reads back as the same lines.
    const fs::path written = fuzzsupport::workDir() / "written.kl5";
    control::WriteShowFile(*doc, written, true, &result.Unloaded);
    if (!whole)
        return 0;
    again->Clear();
    const control::TShowFileReadResult back = control::ReadShowFile(*again, written, true, 0);
    check(*again);
    // What the writer wrote is whole: nothing of it is missing (lines kept
    // as read may be as damaged as they were).
    const control::TShowFileLosses& lost = back.Losses;
    if (lost.EndMissing || lost.Samples.Missing() > 0 || lost.SlideCues.Missing() > 0 ||
        lost.AuxCues.Missing() > 0 || back.Unloaded.size() != result.Unloaded.size()) {
        std::fprintf(stderr, "written again: %s\n",
                     control::ShowFileLossText(written, back.Losses, true).c_str());
        __builtin_trap();
    }
    // Compared as sets of lines: a lane puts an element before those of
    // the same time already there, so elements at equal times come back in
    // the other order (as they always have); their values must not change.
    std::vector<std::string> lines = control::ShowFilePlainLines(*again, true, &back.Unloaded);
    std::vector<std::string> stored = control::DecipherShowFile(readText(written));
    std::sort(lines.begin(), lines.end());
    std::sort(stored.begin(), stored.end());
    if (lines != stored) {
        explain("written again", control::ShowFilePlainLines(*again, true, &back.Unloaded),
                control::DecipherShowFile(readText(written)));
        __builtin_trap();
    }
    return 0;
}
