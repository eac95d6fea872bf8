/*
 * Test helpers that build, write and inspect show projects for the show-file tests. The helpers
 * make an empty folder per test, read and write files byte for byte, and install a fixed clock and
 * a user-message collector for as long as a FixedDate or MessageLog lives. They can build a rich
 * show with markers, curves, lane settings, slides, aux and slide cues and samples. describe
 * flattens a document into text lines so two documents compare with one equality check. showFileOf
 * enciphers a minimal file around raw records. The guard destructors reset to null rather than
 * restoring a previous handler, so a nested guard leaves none installed once it ends.
 */
#include "control/tests/show_file_fixtures.h"

#include "control/show_file_lines.h"
#include "control/show_file_records.h"
#include "engine/wave_display_data.h"
#include "platform/testing/run_program.h"
#include "platform/user_message.h"

#include <fstream>
#include <sstream>

namespace showfiletest {

fs::path freshFolder(const std::string& Name) {
    // Whatever an earlier run left under this name is removed first, so each test starts from an
    // empty folder; distinct Names keep tests from sharing files.
    const fs::path dir = fs::path(std::getenv("KALEON_HOME")) / "showfiles" / Name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

fs::path soxWave(const fs::path& Path, int32_t Ms, int32_t Rate) {
    // sox writes a two-channel 16-bit 440 Hz sine lasting Ms milliseconds, passed as seconds (3000
    // becomes 3.000000). A failure is only an EXPECT, so the path is still returned and the test
    // fails later on the missing wave.
    const auto result = platform::testsupport::runProgram(
        {"sox", "-n", "-r", std::to_string(Rate), "-c", "2", "-b", "16", Path.string(), "synth",
         std::to_string(Ms / 1000.0), "sine", "440"});
    EXPECT_EQ(result.exitCode, 0) << "sox could not make " << Path;
    return Path;
}

std::string readText(const fs::path& Path) {
    // Binary mode keeps line ends and enciphered bytes unchanged; streaming rdbuf copies the whole
    // file into one string.
    std::ifstream in(Path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const fs::path& Path, std::string_view Text) {
    // Truncation matters when one path is rewritten in a loop: a shorter cut must not keep the
    // tail of a longer earlier write.
    std::ofstream out(Path, std::ios::binary | std::ios::trunc);
    out.write(Text.data(), std::streamsize(Text.size()));
}

namespace {
// A constant time, so anything the code derives from the current local time is the same in every
// run.
show::LocalDateTime fixedNow() {
    return {2021, 7, 14, 12, 30, 15, 250};
}
} // namespace

FixedDate::FixedDate() {
    show::setLocalDateTimeSource(&fixedNow);
}

FixedDate::~FixedDate() {
    show::setLocalDateTimeSource(nullptr);
}

MessageLog::MessageLog() {
    // The handler captures this, so it must not outlive the log; the destructor clears it. Each
    // message becomes one entry, which is why tests compare whole vectors of texts.
    platform::setUserMessageHandler([this](std::string_view Text) { texts.emplace_back(Text); });
}

MessageLog::~MessageLog() {
    platform::setUserMessageHandler(nullptr);
}

show::TCue cueOn(const show::TDiaRef& Dia, int32_t Start, int32_t FadeInEnd, int32_t FadeOutStart,
                 int32_t End) {
    show::TCue cue;
    // SetTimes takes End before FadeOutStart, while cueOn takes FadeOutStart before End; the call
    // swaps them back.
    cue.SetTimes(Start, FadeInEnd, End, FadeOutStart);
    cue.Dia = Dia;
    return cue;
}

show::TDiaRef slideAt(TWindowlessShowDocument& Doc, int32_t Tray, int32_t Slot, uint32_t ID,
                      const std::string& Title) {
    // The returned pointer is the one handed to SetDia, so later edits made through it, such as
    // SourceFile or Fixed, are edits to the slide the document holds.
    auto dia = std::make_shared<show::TDia>(ID);
    dia->Title = Title;
    Doc.Slides().SetDia(Tray, Slot, dia);
    return dia;
}

show::TSample& sampleOn(TWindowlessShowDocument& Doc, int32_t Lane, const fs::path& Wave,
                        int32_t Start) {
    show::TSample sample;
    sample.SetFileName(Wave.string());
    sample.SetTimes(Start, Start, show::UnsetFadeOutStart);
    arranger::TAudioPanelModel& lane = Doc.AudioLane(Lane);
    EXPECT_TRUE(lane.AddSample(sample)) << "the sample does not fit";
    // The reference comes from the lane, looked up by start time, not from the local sample. Later
    // edits in buildRichShow therefore change what the lane holds.
    return *lane.GetSample(lane.FirstIndexAtOrAfter(Start));
}

// Selected is put on every cue and sample, so both selection states can be written and read back.
void buildRichShow(TWindowlessShowDocument& Doc, const fs::path& WaveFolder, bool Selected) {
    // Markers: with both texts, a name only, none.
    engine::TMMMarker marker;
    marker.ID = 11;
    marker.Offset = 5000;
    marker.Name = "Intro";
    marker.Comment = "Lights down, then the music";
    marker.Fixed = true;
    marker.Color = 0x00FF00;
    marker.RemoteCode = 0x01000005;
    marker.Flags = engine::MarkerHasRemoteCode | engine::MarkerMergeType1;
    Doc.Markers.AddMarker(marker);
    marker = {};
    marker.ID = 12;
    marker.Offset = 65000;
    marker.Name = "Pause";
    marker.Color = 255;
    marker.Flags = engine::MarkerMergeType2;
    Doc.Markers.AddMarker(marker);
    marker = {};
    marker.ID = 13;
    marker.Offset = 120000;
    Doc.Markers.AddMarker(marker);

    // Curves: curve 1 (index 0) is the one a short header skip would lose.
    show::TUserCurve& first = Doc.CurveTable[0];
    // Points 1 to 10 get 24, 48, … 240, with flags on at 3, 6 and 9; point 0 keeps its default.
    for (int32_t j = 1; j <= 10; ++j) {
        first.Values[std::size_t(j)] = uint16_t(j * 24);
        first.Flags[std::size_t(j)] = j % 3 == 0;
    }
    first.Name = "Soft start";
    Doc.CurveTable[1].Values[5] = 250;
    Doc.CurveTable[14].Name = "L\xE4st"; // Windows-1252, as stored

    // Lane records.
    Doc.AudioLane(2).SetMuted(true);
    Doc.AudioLane(2).SetVolume(20000);
    Doc.AudioLane(2).SetPanning(-5000);
    Doc.AudioLane(2).SetTitle("Música A");
    // Lane and header get the same settings, because describe prints both and a read must restore
    // each of them.
    Doc.AudioHeader(2)->SetMuted(true);
    Doc.AudioHeader(2)->SetVolume(20000);
    Doc.AudioHeader(2)->SetTitle("Música A");
    Doc.SlideLane(3).SetInActive(true);
    Doc.SlideLane(3).SetTitle("Überblendung");
    Doc.SlideHeader(3)->SetInActive(true);
    Doc.SlideHeader(3)->SetTitle("Überblendung");

    // Slides in trays and on the light table.
    const show::TDiaRef sunrise = slideAt(Doc, 0, 1, 0x00A1B2C3, "Sunrise");
    sunrise->SourceFile = "/pictures/sun rise.bmp";
    sunrise->Fixed = true;
    const show::TDiaRef beach = slideAt(Doc, 0, 2, 0x00A1B2C4, "Beach");
    // Slot 250 is the last tray slot describe visits (it loops up to 251), so the end of a tray is
    // covered.
    const show::TDiaRef last = slideAt(Doc, 3, 250, 0xFFFFFFFE, "Last slot");
    last->Selected = true;
    const show::TDiaRef table = slideAt(Doc, show::LightTableTray, 0, 0x12345678, "On the table");
    table->Screen = 5;
    // Place 3999 is the last of the 4000 light-table places describe visits.
    slideAt(Doc, show::LightTableTray, 3999, 0x0BADF00D);

    // Aux cues on every aux lane.
    for (int32_t n = 0; n < 4; ++n) {
        show::TAuxCue cue;
        // Times 1000, 11000, 21000 and 31000; relay masks 0x7, 0xE, 0x1C and 0x38; flags differ
        // per lane so a swapped field shows up.
        cue.Time = 1000 + n * 10000;
        cue.RelayOn = n % 2 == 0;
        cue.RelayMask = 0x7 << n;
        cue.DimmerMask = 1 << n;
        cue.Level = int16_t(n == 1 ? 1500 : 500); // out of range: kept as read
        cue.Rate = 20 + n;
        cue.Freezed = n == 2;
        cue.Active = n != 3;
        cue.Group = int16_t(n);
        cue.Title = "Aux " + std::to_string(n);
        cue.Selected = Selected;
        Doc.AuxLane(n).AddCue(cue);
    }

    // Slide cues: a dissolve, every flag, values out of range.
    show::TCue cue = cueOn(sunrise, 0, 1000, 4000, 6000);
    cue.Selected = Selected;
    EXPECT_TRUE(Doc.SlideLane(0).AddCue(cue));
    // A connected cue is added by its fade-in end; the lane joins it to the
    // cue before (its start becomes that cue's fade-out start).
    cue = cueOn(beach, 6000, 6000, 9000, 10000);
    cue.Connect = true;
    cue.Selected = Selected;
    EXPECT_TRUE(Doc.SlideLane(0).AddCue(cue));
    EXPECT_EQ(Doc.SlideLane(0).GetCue(1)->Start, 4000);
    // Snap flags beside the dissolve: the two cues keep fade times of their own.
    Doc.SlideLane(0).GetCue(0)->SnapOut = true;
    Doc.SlideLane(0).GetCue(1)->SnapIn = true;
    // The same slide again: two cues may point to one slide, and place() compares them by its ID
    // and position.
    cue = cueOn(sunrise, 20000, 21000, 24000, 26000);
    cue.SetSnapIn(true);
    cue.SetSnapOut(true);
    cue.Pulse = true;
    cue.PulseOn = 2;
    cue.PulseOff = 12;
    cue.UpCurve = 1;
    cue.DownCurve = 20;
    cue.Brightness = 1200;
    cue.StartBrightness = -5;
    cue.EndBrightness = 100;
    cue.WaitUp = cue.WaitDown = true;
    cue.Group = 7;
    cue.Freezed = true;
    cue.Active = false;
    cue.Selected = Selected;
    EXPECT_TRUE(Doc.SlideLane(0).AddCue(cue));
    cue = cueOn(last, 1000, 2000, 3000, 5000);
    cue.Selected = Selected;
    EXPECT_TRUE(Doc.SlideLane(3).AddCue(cue));
    cue = cueOn(table, 30000, 30500, 31000, 32000);
    cue.Selected = Selected;
    EXPECT_TRUE(Doc.SlideLane(15).AddCue(cue));

    // Samples.
    const fs::path take = soxWave(WaveFolder / "take one.wav", 3000);
    const fs::path bells = soxWave(WaveFolder / "bells.wav", 2000);
    show::TSample& opening = sampleOn(Doc, 0, take, 1000);
    engine::TMMCutList cuts;
    cuts.AddCut(engine::TMMCut{4410, 0, 8820, 0, 0});
    opening.SetCutList(&cuts);
    opening.SetStartPosMs(100);
    opening.SetEndPosMs(2400);
    // Read after the cut and trim settings, so GetEndTime gives the end the sample has by then.
    // The fade-in lasts 300 ms and the fade-out starts 500 ms before the end.
    opening.SetTimes(1000, 1300, opening.GetEndTime() - 500);
    engine::TMMFadeList points;
    points.Add(engine::TMMFadePoint{0, 16384, 0, 0, 0});
    points.Add(engine::TMMFadePoint{44100, 8000, 0, 0, 0});
    points.Add(engine::TMMFadePoint{88200, 20000, 0, 0, 0});
    opening.SetFadeList(&points);
    opening.Title = "Opening";
    opening.SetSelected(Selected);
    // bells.wav serves two samples on lanes 0 and 5; the missing-waves test expects one not-found
    // line for it with "(2 samples)".
    show::TSample& untitled = sampleOn(Doc, 0, bells, 10000);
    untitled.SetSelected(Selected);
    show::TSample& flagged = sampleOn(Doc, 5, bells, 40000);
    flagged.SetMuted(true);
    flagged.Freezed = true;
    flagged.FileFlag = false;
    flagged.Group = 3;
    engine::UpdateDisplayData(flagged);
    flagged.SetShowWaveform(true);
    flagged.Title = "Bells \xB7 far";
    flagged.SetSelected(Selected);
}

namespace {

std::string hex(uint32_t Value) {
    char text[16];
    // Eight uppercase, zero-padded digits, for example 255 gives "000000FF"; the 16-byte buffer
    // holds them and the terminator.
    std::snprintf(text, sizeof text, "%08X", Value);
    return text;
}

template <class... T> std::string fields(const T&... Values) {
    // Each value is followed by one space, so fields(1, "a") gives "1 a ", trailing space
    // included.
    std::ostringstream out;
    ((out << Values << ' '), ...);
    return out.str();
}

std::string place(const show::TDiaRef& Dia) {
    // A slide is identified by its ID and the tray and slot stored on it; a cue without a slide
    // prints "no slide" instead of dereferencing null.
    return Dia ? fields(hex(Dia->ID), Dia->Tray, Dia->Slot) : std::string("no slide");
}

} // namespace

// Lines come in a fixed order: curves, audio lanes, slide lanes, markers, slides, aux cues, slide
// cues, samples. Two documents compare equal only if every item matches and sits at the same
// position within its lane.
std::vector<std::string> describe(TWindowlessShowDocument& Doc) {
    std::vector<std::string> out;
    for (int32_t c = 0; c < show::UserCurveCount; ++c) {
        const show::TUserCurve& curve = Doc.CurveTable[std::size_t(c)];
        std::string line = "curve " + std::to_string(c) + " " + curve.Name + ":";
        for (int32_t j = 0; j < show::UserCurvePoints; ++j)
            line += fields(int(curve.Flags[std::size_t(j)]), curve.Values[std::size_t(j)]);
        out.push_back(line);
    }
    for (int32_t n = 0; n < 8; ++n) {
        auto& lane = Doc.AudioLane(n);
        out.push_back(fields("audio lane", n, lane.Title(), lane.Muted(), lane.Volume(),
                             lane.Panning(), Doc.AudioHeader(n)->Title(),
                             Doc.AudioHeader(n)->Muted(), Doc.AudioHeader(n)->Volume()));
    }
    for (int32_t n = 0; n < 16; ++n) {
        auto& lane = Doc.SlideLane(n);
        out.push_back(fields("slide lane", n, lane.Title(), lane.InActive(),
                             Doc.SlideHeader(n)->Title(), Doc.SlideHeader(n)->InActive()));
    }
    for (int32_t i = 0; i < Doc.Markers.Count(); ++i) {
        const engine::TMMMarker& m = Doc.Markers.Markers(i);
        out.push_back(fields("marker", m.ID, m.Offset, m.Name.str(), "/", m.Comment.str(), "/",
                             m.Fixed, hex(m.RemoteCode), hex(m.Color), hex(m.Flags)));
    }
    // Tray -1 is treated as the light table with 4000 places; trays 0 to 15 have 251 slots.
    for (int32_t tray = -1; tray < 16; ++tray)
        for (int32_t slot = 0; slot < (tray < 0 ? 4000 : 251); ++slot)
            if (const show::TDiaRef dia = Doc.Slides().GetDia(tray, slot))
                out.push_back(fields("slide", tray, slot, place(dia), dia->Title, "/",
                                     dia->SourceFile, "/", dia->Fixed, dia->Selected, dia->Screen));
    for (int32_t n = 0; n < 4; ++n)
        for (int32_t i = 0; i < Doc.AuxLane(n).GetCount(); ++i) {
            const show::TAuxCue& c = *Doc.AuxLane(n).GetCue(i);
            out.push_back(fields("aux", n, c.Time, c.RelayOn, hex(uint32_t(c.RelayMask)),
                                 hex(uint32_t(c.DimmerMask)), c.Level, c.Rate, c.Freezed, c.Active,
                                 c.Group, c.Title, c.Selected));
        }
    for (int32_t n = 0; n < 16; ++n)
        for (int32_t i = 0; i < Doc.SlideLane(n).GetCount(); ++i) {
            const show::TCue& c = *Doc.SlideLane(n).GetCue(i);
            out.push_back(fields("cue", n, c.Start, c.FadeInEnd, c.FadeOutStart, c.End, c.Group,
                                 c.Brightness, place(c.Dia), c.PulseOn, c.PulseOff, c.Pulse,
                                 c.Active, c.Freezed, c.Connect, c.SnapIn, c.SnapOut, c.WaitUp,
                                 c.WaitDown, c.UpCurve, c.DownCurve, c.StartBrightness,
                                 c.EndBrightness, c.Selected));
        }
    for (int32_t n = 0; n < 8; ++n)
        for (int32_t i = 0; i < Doc.AudioLane(n).GetCount(); ++i) {
            const show::TSample& s = *Doc.AudioLane(n).GetSample(i);
            std::string line = fields("sample", n, s.FileName(), s.Title, "/", s.Start(),
                                      s.FadeInEnd(), s.FadeOutStart(), s.GetStartPosMs(),
                                      s.GetEndPosMs(), s.Group, s.FileFlag, s.Freezed,
                                      s.Muted(), s.ShowWaveform, s.Selected(), "cuts");
            // The words "cuts" and "points" separate the lists, so a sample with no cuts still
            // cannot be mistaken for one whose fade points moved.
            for (int32_t k = 0; k < s.Cuts().Count(); ++k)
                line += fields(s.Cuts().Cuts(k).Start, s.Cuts().Cuts(k).Length);
            line += "points ";
            for (int32_t k = 0; k < s.VolumeFades().Count(); ++k)
                line += fields(s.VolumeFades().Points(k).Position, s.VolumeFades().Points(k).Level);
            out.push_back(line);
        }
    return out;
}

void roundTrip(TWindowlessShowDocument& From, TWindowlessShowDocument& To, const fs::path& File) {
    control::WriteShowFile(From, File, true);
    To.Clear();
    // The reset makes sure a Modified flag seen after the read comes from the read itself.
    To.MainWindow.ProjectModified = false; // emptying it was a change
    const control::TShowFileReadResult result = control::ReadShowFile(To, File, true, 0);
    EXPECT_EQ(result.Status, control::TShowFileStatus::Read);
}

std::string showFileOf(const std::vector<std::string>& Records, const std::string& Mima) {
    // All three event counts are zero. Tests that need counts edit these lines after deciphering.
    std::vector<std::string> lines = {"KALEON Data-File", "VersionID=51000", "KaleonID00000001",
                                      "AUDIOEVENTS=0",    "SLIDEEVENTS=0",   "MEDIAEVENTS=0",
                                      "AUXLINES=12"};
    // An empty Mima gets a zero-filled MIMA record of MimaLength.
    lines.push_back(Mima.empty() ? recordOf("MIMA", control::MimaLength) : Mima);
    // Starting at 1 because the AUXLINES line already counts as the first aux line.
    for (int32_t i = 1; i < control::AuxLineCount; ++i)
        lines.emplace_back(control::FillerLine);
    lines.insert(lines.end(), Records.begin(), Records.end());
    // "EAUD" is added only if the records do not already end with it. Tests that simulate an early
    // end deliberately pop it after deciphering.
    if (lines.back() != "EAUD")
        lines.emplace_back("EAUD"); // a whole file
    // The key block is fixed, so the same records always encipher to the same bytes.
    return control::EncipherShowFile(lines, show::MakeBlock(0x01020304, 0x05060708));
}

std::string recordOf(std::string_view Tag, std::size_t Length) {
    std::string line(Length, '\0');
    // Only the first four characters of Tag are used. A shorter tag replaces four bytes with
    // fewer, leaving the record shorter than Length.
    line.replace(0, 4, Tag.substr(0, 4));
    return line;
}

} // namespace showfiletest
