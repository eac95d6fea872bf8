#pragma once
// What the project file tests share: a folder per test, waves made by sox,
// a fixed date (so files are byte-stable), recorded user messages, cues in
// one line, a show with every record kind, and a document described field
// by field for comparisons.

#include "control/show_file.h"
#include "control/testing/windowless_show_document.h"
#include "show/sample.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace showfiletest {

namespace fs = std::filesystem;
using control::testing::TWindowlessShowDocument;

/// A new empty folder under the test home.
fs::path freshFolder(const std::string& Name);

/// A 16-bit stereo sine of Ms milliseconds at Rate written by sox.
fs::path soxWave(const fs::path& Path, int32_t Ms, int32_t Rate = 44100);

std::string readText(const fs::path& Path);
void writeText(const fs::path& Path, std::string_view Text);

/// The date and time every file is written at while it lives:
/// 2021-07-14 12:30:15.250.
class FixedDate {
public:
    FixedDate();
    ~FixedDate();
};

/// Records what the file code shows the user while it lives.
class MessageLog {
public:
    MessageLog();
    ~MessageLog();
    std::vector<std::string> texts;
};

/// A slide cue with its four times on Dia.
show::TCue cueOn(const show::TDiaRef& Dia, int32_t Start, int32_t FadeInEnd,
                 int32_t FadeOutStart, int32_t End);
/// A slide put into the document's store.
show::TDiaRef slideAt(TWindowlessShowDocument& Doc, int32_t Tray, int32_t Slot, uint32_t ID,
                      const std::string& Title = {});
/// A sample of Wave at Start on audio lane Lane.
show::TSample& sampleOn(TWindowlessShowDocument& Doc, int32_t Lane, const fs::path& Wave,
                        int32_t Start);

/// Fills an empty document with every record kind: markers with and
/// without texts, changed curves (curve 1 among them), lane records with
/// non-ASCII titles, tray and light-table slides, aux cues on every aux
/// lane, slide cues with dissolves (snap flags beside one), snaps, pulses, curves and levels out of
/// range, and samples (waves made by sox in WaveFolder) with cuts, play
/// ranges, volume points, flags, a waveform, and an untitled sample after
/// a titled one. Every element is selected when Selected.
void buildRichShow(TWindowlessShowDocument& Doc, const fs::path& WaveFolder, bool Selected = false);

/// Every stored field of the document, one line each, in file order.
std::vector<std::string> describe(TWindowlessShowDocument& Doc);

/// The document written as a project and read into a new one.
void roundTrip(TWindowlessShowDocument& From, TWindowlessShowDocument& To, const fs::path& File);

/// A file of plain lines: the header (its counts 0), the AUXLINES lines
/// (Mima as the first), then Records and the closing "EAUD", enciphered as
/// the writer does.
std::string showFileOf(const std::vector<std::string>& Records, const std::string& Mima = {});

/// A record of Length zero bytes with its tag's four characters.
std::string recordOf(std::string_view Tag, std::size_t Length);

} // namespace showfiletest
