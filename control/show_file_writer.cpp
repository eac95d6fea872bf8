// WriteShowFile and the lines it writes.
#include "control/show_file.h"
#include "control/show_file_lines.h"
#include "control/show_file_records.h"
#include "platform/safe_save.h"
#include "platform/text_encoding.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace control {
namespace fs = std::filesystem;

namespace {

/// A record of Length bytes (zeros) starting with its tag.
std::string record(uint32_t Tag, std::size_t Length) {
    // The tag is put in at position 1 and every record's own fields start at position 5; the rest
    // stays zero, so a field left unset reads as zero.
    std::string line(Length, '\0');
    PutBE32(line, 1, int32_t(Tag));
    return line;
}

// Eight uppercase hex digits, zero-padded: 0x1A2B gives "00001A2B". The buffer holds the eight
// digits and the terminating null.
std::string upperHex8(uint32_t Value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", Value);
    return text;
}

/// The text of a length field: at most 65535 bytes.
std::string_view lengthField(std::string_view Text) {
    // Clamping keeps a text's size within the uint16_t length field written beside it, so the
    // stored length and the appended bytes agree: a 70000-byte title is cut to 65535.
    return Text.substr(0, std::min<std::size_t>(Text.size(), 0xFFFF));
}

class TLineComposer {
public:
    // Unloaded samples are kept only for a whole show; for a block the pointer is dropped, so
    // neither the header count nor the sample section includes them.
    TLineComposer(arranger::TShowDocument& Doc, bool WholeShow, const TUnloadedSamples* Unloaded)
        : m_doc(Doc), m_whole(WholeShow), m_unloaded(WholeShow ? Unloaded : nullptr) {}

    // The sections are written in this order. For a block CountSlideUse must run first, because
    // slides() picks the slides a block writes by the use counts it sets; lane records are written
    // only for a whole show.
    std::vector<std::string> Compose() {
        if (!m_whole)
            CountSlideUse(m_doc);
        header();
        curves();
        if (m_whole)
            lanes();
        markers();
        slides();
        auxCues();
        slideCues();
        samples();
        return std::move(m_lines);
    }

private:
    void add(std::string Line) { m_lines.push_back(std::move(Line)); }
    // A whole show writes every item; a block writes only the selected ones.
    template <class T> bool written(const T& Selected) const { return m_whole || Selected; }

    void header() {
        // The counts are the whole show's, as the records of a project
        // hold it: the reader takes fewer records than they say for a
        // file cut short.
        int32_t samples = m_unloaded ? m_unloaded->size() : 0, cues = 0, auxCues = 0;
        // The unloaded samples are counted together with the loaded samples of every audio lane.
        for (int32_t n = 0; n < arranger::TShowDocument::AudioLanes; ++n)
            samples += m_doc.AudioLane(n).GetCount();
        // Slide cues are counted only when they have a slide, matching slideCues, which leaves the
        // others out.
        for (int32_t n = 0; n < arranger::TShowDocument::SlideLanes; ++n) {
            const arranger::TDiaPanelModel& lane = m_doc.SlideLane(n);
            for (int32_t i = 0; i < lane.GetCount(); ++i)
                cues += lane.GetCue(i)->Dia ? 1 : 0;
        }
        for (int32_t n = 0; n < arranger::TShowDocument::AuxLanes; ++n)
            auxCues += m_doc.AuxLane(n).GetCount();
        add(ShowFileSignature);
        add(std::string(VersionLine));
        // The identification is this saving's: the start register's two words.
        add("KaleonID" + upperHex8(m_id));
        add("AUDIOEVENTS=" + std::to_string(samples));
        add("SLIDEEVENTS=" + std::to_string(cues));
        add("MEDIAEVENTS=" + std::to_string(auxCues));
        add(std::string(AuxLinesKey) + std::to_string(AuxLineCount));
        // The four selection values go into the MIMA record after an '=' at position 5, as four
        // 4-byte fields at 6, 10, 14 and 18.
        int32_t range[4] = {};
        m_doc.GetSelectionRange(range[0], range[1], range[2], range[3]);
        std::string mima = record(TagMIMA, MimaLength);
        PutByte(mima, 5, '=');
        for (int32_t i = 0; i < 4; ++i)
            PutBE32(mima, 6 + 4 * i, range[i]);
        add(std::move(mima));
        // AuxLineCount - 1 filler lines follow the MIMA record; with AuxLineCount 1 there are
        // none.
        for (int32_t i = 1; i < AuxLineCount; ++i)
            add(std::string(FillerLine));
    }

    void curves() {
        const show::TCurveTable& table = m_doc.Curves();
        // Each user curve gives an ENVP record and an ENVT line. The record holds the curve index
        // at 5 and entries 1 to 10 of Flags and Values as byte pairs, entry 1 at 6 and 7 and entry
        // 10 at 24 and 25; entry 0 is not written and each value is cut to its low byte.
        for (int32_t c = 0; c < show::UserCurveCount; ++c) {
            const show::TUserCurve& curve = table[std::size_t(c)];
            std::string envp = record(TagENVP, EnvpLength);
            PutByte(envp, 5, uint8_t(c));
            for (int32_t j = 1; j <= 10; ++j) {
                PutByte(envp, 2 * j + 4, curve.Flags[std::size_t(j)]);
                PutByte(envp, 2 * j + 5, uint8_t(curve.Values[std::size_t(j)]));
            }
            add(std::move(envp));
            // The ENVT line carries the index as a raw byte right after the tag, then '=' and the
            // name as it stands.
            std::string envt = "ENVT";
            envt += char(c);
            envt += '=';
            envt += curve.Name;
            add(std::move(envt));
        }
    }

    // Lane number at 5, flag at 6, volume at 7 and panning at 11, then the title converted to
    // CP1252 appended past the fixed part with no length field, so it runs to the end of the
    // record.
    static std::string laneRecord(uint32_t Tag, int32_t Lane, bool Flag, int32_t Volume,
                                  int32_t Panning, const std::string& Title) {
        std::string line = record(Tag, LaneRecordLength);
        PutByte(line, 5, uint8_t(Lane));
        PutByte(line, 6, Flag);
        PutBE32(line, 7, Volume);
        PutBE32(line, 11, Panning);
        line += platform::utf8ToCp1252(Title);
        return line;
    }

    void lanes() {
        for (int32_t n = 0; n < arranger::TShowDocument::AudioLanes; ++n) {
            const arranger::TAudioPanelModel& lane = m_doc.AudioLane(n);
            add(laneRecord(TagATRA, n, lane.Muted(), lane.Volume(), lane.Panning(), lane.Title()));
        }
        for (int32_t n = 0; n < arranger::TShowDocument::SlideLanes; ++n) {
            const arranger::TDiaPanelModel& lane = m_doc.SlideLane(n);
            // Slide lanes store their InActive state as the flag and zero for volume and panning.
            add(laneRecord(TagDTRA, n, lane.InActive(), 0, 0, lane.Title()));
        }
    }

    void markers() {
        const engine::TMMMarkerList& list = m_doc.ShowMarkers();
        for (int32_t i = 0; i < list.Count(); ++i) {
            const engine::TMMMarker& marker = list.Markers(i);
            // The name and comment lines, each written only when not empty, come before the MARK
            // record they belong to.
            if (marker.Name.Length > 0)
                add(std::string(NamePrefix) + marker.Name.str());
            if (marker.Comment.Length > 0)
                add(std::string(CommentPrefix) + marker.Comment.str());
            std::string mark = record(TagMARK, MarkLength);
            PutByte(mark, 5, marker.Fixed);
            PutBE32(mark, 6, marker.ID);
            PutBE32(mark, 10, int32_t(marker.RemoteCode));
            PutBE32(mark, 14, marker.Offset);
            PutBE32(mark, 18, int32_t(marker.Color));
            PutBE32(mark, 22, int32_t(marker.Flags));
            add(std::move(mark));
        }
    }

    // First (a tray, or a screen for the light table) at 5 and Place at 6, then the clamped
    // lengths of title and source at 14 and 16, so a reader can split the two texts appended after
    // the fixed part.
    void slide(uint32_t Tag, int32_t First, int32_t Place, const show::TDia& Dia) {
        const std::string_view title = lengthField(Dia.Title);
        const std::string_view source = lengthField(Dia.SourceFile);
        std::string line = record(Tag, SlideRecordLength);
        PutByte(line, 5, uint8_t(First));
        PutBE16(line, 6, uint16_t(Place));
        PutBE32(line, 8, int32_t(Dia.ID));
        PutByte(line, 12, Dia.Fixed);
        PutByte(line, 13, Dia.Selected);
        PutBE16(line, 14, uint16_t(title.size()));
        PutBE16(line, 16, uint16_t(source.size()));
        line += title;
        line += source;
        add(std::move(line));
    }

    void slides() {
        const show::TDias& store = m_doc.Slides();
        // A whole show writes every slide present; a block writes only slides with a UseCount of
        // at least 1, which CountSlideUse gives just to slides of selected cues.
        const auto wanted = [this](const show::TDiaRef& Dia) {
            return Dia && (m_whole || Dia->UseCount >= 1);
        };
        for (int32_t tray = 0; tray < show::TDias::TrayCount; ++tray)
            for (int32_t slot = 0; slot < show::TDias::TraySlots; ++slot)
                if (const show::TDiaRef dia = store.GetDia(tray, slot); wanted(dia))
                    slide(TagFTIT, tray, slot, *dia);
        // Light-table slides are written as RULT records with the slide's Screen where tray slides
        // hold their tray number.
        for (int32_t place = 0; place < show::TDias::LightTablePlaces; ++place)
            if (const show::TDiaRef dia = store.GetDia(show::LightTableTray, place); wanted(dia))
                slide(TagRULT, dia->Screen, place, *dia);
    }

    void auxCues() {
        for (int32_t n = 0; n < arranger::TShowDocument::AuxLanes; ++n) {
            const arranger::TAuxPanelModel& lane = m_doc.AuxLane(n);
            for (int32_t i = 0; i < lane.GetCount(); ++i) {
                const show::TAuxCue& cue = *lane.GetCue(i);
                if (!written(cue.Selected))
                    continue;
                const std::string_view title = lengthField(cue.Title);
                std::string line = record(TagAUXE, AuxeLength);
                PutByte(line, 5, uint8_t(n));
                PutBE32(line, 6, cue.Time);
                PutBE32(line, 10, cue.RelayMask);
                PutBE32(line, 14, cue.DimmerMask);
                PutBE16(line, 18, uint16_t(cue.Level));
                PutBE32(line, 20, cue.Rate);
                // Flag byte: bit 0 RelayOn, bit 1 Freezed, bit 2 Active.
                PutByte(line, 24, uint8_t(cue.RelayOn | cue.Freezed << 1 | cue.Active << 2));
                PutBE16(line, 25, uint16_t(cue.Group));
                PutBE16(line, 27, uint16_t(title.size()));
                line += title;
                add(std::move(line));
            }
        }
        // EAUX closes the aux section even when no cue was written; the cipher restarts after it
        // on both writing and reading.
        add("EAUX");
    }

    void slideCues() {
        for (int32_t n = 0; n < arranger::TShowDocument::SlideLanes; ++n) {
            const arranger::TDiaPanelModel& lane = m_doc.SlideLane(n);
            for (int32_t i = 0; i < lane.GetCount(); ++i) {
                const show::TCue& cue = *lane.GetCue(i);
                // A cue always has its slide on a lane; one without would
                // read back as another slide's cue, so it is left out.
                if (!written(cue.Selected) || !cue.Dia)
                    continue;
                std::string line = record(TagCue, CueLength);
                PutByte(line, 5, uint8_t(n));
                PutBE32(line, 6, cue.Start);
                PutBE32(line, 10, cue.FadeInEnd);
                PutBE32(line, 14, cue.FadeOutStart);
                PutBE32(line, 18, cue.End);
                PutBE16(line, 22, uint16_t(cue.Group));
                PutBE16(line, 24, uint16_t(cue.Brightness));
                // The slot is split over two bytes, its low byte at 26 and its high byte at 28, so
                // slot 300 stores 44 and 1. A slide on no tray (Tray below zero) stores
                // LightTableTrayByte at 27.
                const int32_t slot = cue.Dia->Slot;
                PutByte(line, 26, uint8_t(slot));
                PutByte(line, 27, cue.Dia->Tray < 0 ? LightTableTrayByte : uint8_t(cue.Dia->Tray));
                PutByte(line, 28, uint8_t(slot >> 8));
                PutByte(line, 30, uint8_t(cue.PulseOff));
                PutByte(line, 31, uint8_t(cue.PulseOn));
                // Flag byte, from bit 0: Pulse, Active, Freezed, Connect, SnapIn, SnapOut, WaitUp,
                // WaitDown.
                PutByte(line, 32,
                        uint8_t(cue.Pulse | cue.Active << 1 | cue.Freezed << 2 | cue.Connect << 3 |
                                cue.SnapIn << 4 | cue.SnapOut << 5 | cue.WaitUp << 6 |
                                cue.WaitDown << 7));
                PutByte(line, 33, uint8_t(cue.UpCurve));
                PutByte(line, 34, uint8_t(cue.DownCurve));
                PutBE16(line, 35, uint16_t(cue.StartBrightness));
                PutBE16(line, 37, uint16_t(cue.EndBrightness));
                add(std::move(line));
            }
        }
        // EDIA closes the slide-cue section; the cipher restarts after it as after EAUX.
        add("EDIA");
    }

    /// CUTT and VOLQ: the count, the pairs, a closing byte.
    static std::string pairList(uint32_t Tag, const std::vector<std::pair<int32_t, int32_t>>& Pairs) {
        // The length is PairListHead plus one closing byte plus 8 per pair; the count goes at 5
        // and pair k at 9 + 8k and 13 + 8k, so two pairs fill 9 to 24. The closing byte stays
        // zero.
        std::string line = record(Tag, PairListHead + 1 + 8 * Pairs.size());
        PutBE32(line, 5, int32_t(Pairs.size()));
        for (std::size_t k = 0; k < Pairs.size(); ++k) {
            PutBE32(line, int32_t(9 + 8 * k), Pairs[k].first);
            PutBE32(line, int32_t(13 + 8 * k), Pairs[k].second);
        }
        return line;
    }

    // Each sample writes, in order: its wave line, an optional name line, the CUTT list of cut
    // starts and lengths, the sample record, and the VOLQ list of fade positions and levels.
    void samples() {
        for (int32_t n = 0; n < arranger::TShowDocument::AudioLanes; ++n) {
            const arranger::TAudioPanelModel& lane = m_doc.AudioLane(n);
            for (int32_t i = 0; i < lane.GetCount(); ++i) {
                const show::TSample& sample = *lane.GetSample(i);
                if (!written(sample.Selected()))
                    continue;
                add(std::string(WavePrefix) + sample.FileName());
                if (!sample.Title.empty())
                    add(std::string(NamePrefix) + sample.Title);
                std::vector<std::pair<int32_t, int32_t>> pairs;
                const engine::TMMCutList& cuts = sample.Cuts();
                for (int32_t k = 0; k < cuts.Count(); ++k)
                    pairs.emplace_back(cuts.Cuts(k).Start, cuts.Cuts(k).Length);
                add(pairList(TagCUTT, pairs));
                std::string line = record(TagSample, SampleLength);
                PutByte(line, 5, uint8_t(n));
                PutBE32(line, 6, sample.Start());
                PutBE32(line, 10, sample.FadeInEnd());
                PutBE32(line, 14, sample.FadeOutStart());
                PutBE32(line, 18, sample.GetStartPosMs());
                PutBE32(line, 22, sample.GetEndPosMs());
                PutBE16(line, 26, uint16_t(sample.Group));
                // Flag byte: bit 0 FileFlag, bit 1 Freezed, bit 2 Muted, bit 3 ShowWaveform.
                PutByte(line, 28,
                        uint8_t(sample.FileFlag | sample.Freezed << 1 | sample.Muted() << 2 |
                                sample.ShowWaveform << 3));
                add(std::move(line));
                pairs.clear();
                const engine::TMMFadeList& points = sample.VolumeFades();
                for (int32_t k = 0; k < points.Count(); ++k)
                    pairs.emplace_back(points.Points(k).Position, points.Points(k).Level);
                add(pairList(TagVOLQ, pairs));
            }
        }
        // Samples the show could not load go back as they were read.
        if (m_unloaded)
            for (const std::vector<std::string>& records : m_unloaded->Samples)
                for (const std::string& line : records)
                    add(line);
        add("EAUD");
    }

    arranger::TShowDocument& m_doc;
    bool m_whole;
    const TUnloadedSamples* m_unloaded;
    // Stays zero until SetID is called; composeLines sets it before Compose so that the header
    // carries the saving's identification.
    uint32_t m_id = 0;
    std::vector<std::string> m_lines;

public:
    void SetID(uint32_t ID) { m_id = ID; }
};

std::vector<std::string> composeLines(arranger::TShowDocument& Doc, bool WholeShow, uint32_t ID,
                                      const TUnloadedSamples* Unloaded) {
    TLineComposer composer(Doc, WholeShow, Unloaded);
    composer.SetID(ID);
    return composer.Compose();
}

// Both words of the start register are combined by exclusive or: 0x0F and 0xF0 give 0xFF.
uint32_t identification(const show::Block64& Start) {
    return Start[0] ^ Start[1];
}

} // namespace

// Returns the lines before enciphering; their identification comes from a start register made from
// the current local time.
std::vector<std::string> ShowFilePlainLines(arranger::TShowDocument& Doc, bool WholeShow,
                                            const TUnloadedSamples* Unloaded) {
    return composeLines(Doc, WholeShow,
                        identification(LineCipherStartRegister(show::currentLocalDateTime())), Unloaded);
}

// The output opens with the cipher's start text for Start and a LineEnd, then each line
// enciphered. After EAUX, EDIA and EAUD the cipher is reset, so the section that follows starts
// from the same state; a reader must reset at the same lines to follow.
std::string EncipherShowFile(const std::vector<std::string>& Lines, const show::Block64& Start) {
    TLineCipher cipher(false);
    cipher.ResetLineCipher();
    std::string text = cipher.StartWriting(Start);
    text += LineEnd;
    for (const std::string& line : Lines) {
        WriteCryptLine(text, cipher, line);
        if (line == "EAUX" || line == "EDIA" || line == "EAUD")
            cipher.ResetLineCipher();
    }
    return text;
}

std::vector<std::string> DecipherShowFile(std::string_view Text) {
    std::istringstream in{std::string(Text)};
    TLineReader reader(in);
    TLineCipher cipher(true);
    std::vector<std::string> lines;
    // An empty text gives no lines; otherwise the first line sets up the cipher and is not
    // returned.
    const std::optional<std::string> first = reader.Next();
    if (!first)
        return lines;
    cipher.StartReading(*first);
    // Reading stops when ReadCryptLine gives no line; the resets after EAUX and EDIA mirror those
    // of EncipherShowFile.
    while (std::optional<std::string> line = ReadCryptLine(reader, cipher)) {
        if (*line == "EAUX" || *line == "EDIA")
            cipher.ResetLineCipher();
        lines.push_back(std::move(*line));
    }
    return lines;
}

fs::path ShowFileNameFor(const fs::path& Name, bool WholeShow) {
    fs::path name = Name;
    // A whole show takes ProjectExtension and a block takes BlockExtension, replacing any
    // extension Name had.
    name.replace_extension(WholeShow ? ProjectExtension : BlockExtension);
    return name;
}

// First clears every slide's UseCount, then adds one per selected cue that has a slide: a slide
// used by three cues, two of them selected, ends at 2. Unselected cues add nothing, so slides used
// only by them stay at 0 and a block leaves them out.
void CountSlideUse(arranger::TShowDocument& Doc) {
    show::TDias& store = Doc.Slides();
    for (int32_t tray = 0; tray < show::TDias::TrayCount; ++tray)
        for (int32_t slot = 0; slot < show::TDias::TraySlots; ++slot)
            if (const show::TDiaRef dia = store.GetDia(tray, slot))
                dia->UseCount = 0;
    for (int32_t place = 0; place < show::TDias::LightTablePlaces; ++place)
        if (const show::TDiaRef dia = store.GetDia(show::LightTableTray, place))
            dia->UseCount = 0;
    // Slides the store no longer holds are counted from zero too.
    for (int32_t n = 0; n < arranger::TShowDocument::SlideLanes; ++n) {
        const arranger::TDiaPanelModel& lane = Doc.SlideLane(n);
        for (int32_t i = 0; i < lane.GetCount(); ++i)
            if (const show::TCue& cue = *lane.GetCue(i); cue.Dia)
                cue.Dia->UseCount = 0;
    }
    for (int32_t n = 0; n < arranger::TShowDocument::SlideLanes; ++n) {
        const arranger::TDiaPanelModel& lane = Doc.SlideLane(n);
        for (int32_t i = 0; i < lane.GetCount(); ++i)
            if (const show::TCue& cue = *lane.GetCue(i); cue.Selected && cue.Dia)
                ++cue.Dia->UseCount;
    }
}

void ResetUserCurves(show::TCurveTable& Curves) {
    Curves = show::ResetCurveTable();
}

// One start register serves both the header's identification and the cipher, so the two match. The
// text is composed and enciphered in full before saving. A save failure is rethrown as
// EShowFileError and leaves the project marked modified; only a successful whole-show save clears
// the flag.
fs::path WriteShowFile(arranger::TShowDocument& Doc, const fs::path& Name, bool WholeShow,
                       const TUnloadedSamples* Unloaded) {
    const fs::path target = ShowFileNameFor(Name, WholeShow);
    fs::path backup = target;
    backup.replace_extension(BackupExtension);
    const show::Block64 start = LineCipherStartRegister(show::currentLocalDateTime());
    const std::string text =
        EncipherShowFile(composeLines(Doc, WholeShow, identification(start), Unloaded), start);
    try {
        platform::saveFileWithBackup(target, backup, text);
    } catch (const platform::SaveError& error) {
        throw EShowFileError(error.what());
    }
    if (WholeShow)
        Doc.SetProjectModified(false);
    return target;
}

} // namespace control
