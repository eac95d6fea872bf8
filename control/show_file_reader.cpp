// ReadShowFile, ReadBlockStart, ReadShowAudio and the placement routines.
#include "control/show_file.h"
#include "control/show_file_records.h"
#include "engine/mm_mul_div.h"
#include "platform/error_text.h"
#include "platform/paths.h"
#include "platform/text_encoding.h"
#include "platform/user_message.h"
#include "show/language_texts.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <functional>
#include <set>
#include <sys/stat.h>

namespace control {
namespace fs = std::filesystem;

namespace {

/// Line 1 is 16 hexadecimal digits; a longer first line is no show file.
constexpr std::size_t FirstLineLimit = 64;

/// Why a sample was not loaded, as the read's message names its wave.
constexpr const char* DamagedRecord = "its record in the project is damaged";
constexpr const char* HoldsNoSample = "it holds no sample";

std::string_view after(std::string_view Line, std::size_t Position) {
    return Position < Line.size() ? Line.substr(Position) : std::string_view();
}

std::string cut(std::string_view Text, std::size_t Limit) {
    return std::string(Text.substr(0, std::min(Text.size(), Limit)));
}

/// The text after the first "=" (a name line's text).
std::string_view textAfterEquals(std::string_view Line) {
    const std::size_t equals = Line.find('=');
    return equals == std::string_view::npos ? std::string_view() : Line.substr(equals + 1);
}

/// A path as stored: one with a drive letter or "\" is a path of the old
/// system and is translated; any other is this system's bytes as they are.
fs::path storedPath(std::string_view Stored) {
    const bool driveLetter = Stored.size() >= 2 && Stored[1] == ':' &&
                             ((Stored[0] >= 'A' && Stored[0] <= 'Z') ||
                              (Stored[0] >= 'a' && Stored[0] <= 'z'));
    if (driveLetter || Stored.find('\\') != std::string_view::npos)
        return platform::translateStoredPath(Stored);
    return fs::path(std::string(Stored));
}

/// Only a regular file counts as found (a FIFO or device would hang the read).
bool regularFile(const fs::path& Path) {
    struct stat st {};
    return !Path.empty() && ::stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

/// The 64-bit sum of a stored time and the offset; nullopt outside 32 bits.
std::optional<int32_t> shifted(int32_t Time, int64_t Offset) {
    const int64_t sum = int64_t{Time} + Offset;
    if (sum < INT32_MIN || sum > INT32_MAX)
        return std::nullopt;
    return int32_t(sum);
}

/// Pairs of a CUTT, VOLQ or VOLP record: as many as the count says and the
/// line holds (a count never reaches past its line).
std::vector<std::pair<int32_t, int32_t>> pairsOf(std::string_view Line) {
    const int64_t count = GetBE32(Line, 5);
    const int64_t room = Line.size() >= 16 ? int64_t(Line.size() - 16) / 8 + 1 : 0;
    std::vector<std::pair<int32_t, int32_t>> pairs;
    const int64_t n = std::clamp<int64_t>(count, 0, room);
    pairs.reserve(std::size_t(n));
    for (int64_t k = 0; k < n; ++k)
        pairs.emplace_back(GetBE32(Line, int32_t(9 + 8 * k)), GetBE32(Line, int32_t(13 + 8 * k)));
    return pairs;
}

/// Adds a copy of the cue to the lane when it fits into a free gap there:
/// the index it went to, -1 when it does not fit. The lane puts such a cue
/// after the cues that start at or before its start.
int32_t addInGap(arranger::TDiaPanelModel& Lane, const show::TCue& Cue) {
    if (Lane.CanPlaceCue(Cue) != arranger::cpFree)
        return -1;
    const int32_t at = Lane.InsertIndexFor(Cue.Start);
    return Lane.AddCue(Cue) ? at : -1;
}

/// A new slide ID that the document's store does not hold either.
uint32_t newSlideID(const show::TDias& Store) {
    for (;;)
        if (const uint32_t id = show::NewDiaID(); !Store.ContainsID(id))
            return id;
}

/// A line as the writer makes it: an even number of hexadecimal digits.
/// Any other deciphers into bytes the file never held.
bool deciphers(std::string_view Hex) {
    return Hex.size() % 2 == 0 && std::all_of(Hex.begin(), Hex.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c)) != 0;
           });
}

/// The number after Key on a header line ("AUDIOEVENTS=12"); -1 when the
/// line is not that one or its number is no plain count.
int32_t headerCount(std::string_view Line, std::string_view Key) {
    if (!Line.starts_with(Key))
        return -1;
    const std::string_view digits = Line.substr(Key.size());
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    return int32_t(std::strtol(std::string(digits).c_str(), nullptr, 10));
}

constexpr std::string_view HeaderKeys[] = {"VersionID=", "KaleonID", "AUDIOEVENTS=", "SLIDEEVENTS=",
                                           "MEDIAEVENTS="};

/// The file's opening lines: line 1 (the register), the signature, the
/// header up to "AUXLINES=".
struct TOpenedFile {
    TShowFileStatus Status = TShowFileStatus::Missing;
    std::ifstream In;
    std::unique_ptr<TLineReader> Reader;
    TLineCipher Cipher{true};
    std::string FirstLine;
    /// The lines AUXLINES announces, read and deciphered (MIMA first).
    std::vector<std::string> AuxLines;
    /// The header's counts of samples, slide cues and aux cues (-1: none).
    int32_t Samples = -1, SlideCues = -1, AuxCues = -1;
    /// Header and aux lines that did not decipher or are no such line.
    int32_t DamagedLines = 0;

    /// The next line deciphered; Whole false when it did not decipher
    /// (it is deciphered all the same: the register chains on through it).
    std::optional<std::string> Next(bool& Whole) {
        std::optional<std::string> line = Reader->Next();
        Whole = line && deciphers(*line);
        if (line)
            *line = Cipher.DecipherLine(*line);
        return line;
    }
};

void open(const fs::path& Name, TOpenedFile& File, bool Report) {
    struct stat st {};
    if (::stat(Name.c_str(), &st) != 0) {
        File.Status = errno == ENOENT || errno == ENOTDIR ? TShowFileStatus::Missing
                                                          : TShowFileStatus::Unreadable;
        if (File.Status == TShowFileStatus::Unreadable && Report)
            platform::showUserMessage("Cannot open " + Name.string() + ": " +
                                      platform::systemErrorText(errno));
        return;
    }
    const auto notAShowFile = [&] {
        File.Status = TShowFileStatus::NotAShowFile;
        if (Report)
            platform::showUserMessage(NoShowFileText);
    };
    if (!S_ISREG(st.st_mode))
        return notAShowFile();
    File.In.open(Name, std::ios::binary);
    if (!File.In) {
        File.Status = TShowFileStatus::Unreadable;
        if (Report)
            platform::showUserMessage("Cannot open " + Name.string() + ": " +
                                      platform::systemErrorText(errno));
        return;
    }
    // Line 1 is read a character at a time: a large file of another kind
    // is refused without reading it whole.
    std::string first;
    for (int c; (c = File.In.get()) != std::char_traits<char>::eof() && c != '\n';) {
        if (first.size() > FirstLineLimit)
            return notAShowFile();
        first += char(c);
    }
    if (!first.empty() && first.back() == '\r')
        first.pop_back();
    // An editor on another system may have saved the file again with a
    // UTF-8 byte order mark: the lines are the same.
    if (first.starts_with("\xEF\xBB\xBF"))
        first.erase(0, 3);
    File.FirstLine = first;
    File.Reader = std::make_unique<TLineReader>(File.In);
    File.Cipher.ResetLineCipher();
    File.Cipher.StartReading(first);
    if (ReadCryptLine(*File.Reader, File.Cipher) != ShowFileSignature)
        return notAShowFile();
    // The header runs to "AUXLINES=", which counts the lines before the
    // records (read by their count, not a fixed number of header lines).
    int64_t auxLines = 0;
    bool whole = true;
    while (std::optional<std::string> line = File.Next(whole)) {
        if (line->starts_with(AuxLinesKey)) {
            auxLines = std::strtoll(line->c_str() + AuxLinesKey.size(), nullptr, 10);
            break;
        }
        File.Samples = std::max(File.Samples, headerCount(*line, "AUDIOEVENTS="));
        File.SlideCues = std::max(File.SlideCues, headerCount(*line, "SLIDEEVENTS="));
        File.AuxCues = std::max(File.AuxCues, headerCount(*line, "MEDIAEVENTS="));
        if (!whole || std::none_of(std::begin(HeaderKeys), std::end(HeaderKeys),
                                   [&](std::string_view Key) { return line->starts_with(Key); }))
            ++File.DamagedLines;
    }
    for (int64_t i = 0; i < auxLines; ++i) {
        std::optional<std::string> line = File.Next(whole);
        if (!line)
            break;
        // The lines after MIMA are fillers: anything else is a record a
        // damaged count would skip.
        if (!whole || (i > 0 && *line != FillerLine))
            ++File.DamagedLines;
        if (File.AuxLines.size() < std::size_t(AuxLineCount))
            File.AuxLines.push_back(std::move(*line));
    }
    File.Status = TShowFileStatus::Read;
}

/// The fixed length of a record with a known tag, before its texts and
/// pairs; 0 for a tag the files do not hold.
int32_t recordLength(uint32_t Tag) {
    switch (Tag) {
    case TagMARK: return MarkLength;
    case TagATRA:
    case TagDTRA: return LaneRecordLength;
    case TagENVP: return EnvpLength;
    case TagENVT: return 6;
    case TagFTIT:
    case TagRULT: return SlideRecordLength;
    case TagDTIT: return 12;
    case TagETIT:
    case TagQULT: return 14;
    case TagXTIT:
    case TagXULT: return 9;
    case TagAUXE: return AuxeLength;
    case TagCue: return CueLength;
    case TagSample: return SampleLength;
    case TagCUTT:
    case TagVOLQ:
    case TagVOLP: return PairListHead + 1;
    case TagWAVE:
    case TagName:
    case TagComment: return 5; // the tag and "="
    case TagEAUX:
    case TagEDIA:
    case TagEAUD: return 4;
    default: return 0;
    }
}

/// A pair list holds exactly the pairs its count says and its closing byte.
bool wholePairList(std::string_view Line) {
    const int64_t count = GetBE32(Line, 5);
    return count >= 0 && int64_t(Line.size()) == PairListHead + 1 + 8 * count;
}

enum class TReadMode { WholeShow, Block, Audio };

/// A read into the document: its hooks and one update of its markers.
class TReadScope {
public:
    explicit TReadScope(arranger::TShowDocument& Doc) : m_doc(Doc) {
        m_doc.BeginFileRead();
        m_doc.ShowMarkers().BeginUpdate();
    }
    ~TReadScope() {
        m_doc.ShowMarkers().EndUpdate();
        m_doc.EndFileRead();
    }
    TReadScope(const TReadScope&) = delete;
    TReadScope& operator=(const TReadScope&) = delete;

private:
    arranger::TShowDocument& m_doc;
};

class TShowFileReader {
public:
    TShowFileReader(arranger::TShowDocument& Doc, const fs::path& Name, TReadMode Mode,
                    int32_t Offset)
        : m_doc(Doc), m_name(Name), m_mode(Mode), m_offset(Offset) {}

    TShowFileReadResult Read() {
        TOpenedFile file;
        open(m_name, file, true);
        m_result.Status = file.Status;
        if (file.Status != TShowFileStatus::Read)
            return m_result;
        TShowFileLosses& losses = m_result.Losses;
        losses.DamagedLines = file.DamagedLines;
        if (whole()) {
            losses.Samples.Expected = file.Samples;
            losses.SlideCues.Expected = file.SlideCues;
            losses.AuxCues.Expected = file.AuxCues;
        }
        bool ended = false;
        bool pastSlides = false;
        {
            // Whatever stops the read, the document and its markers catch up.
            const TReadScope scope(m_doc);
            bool deciphered = true;
            while (std::optional<std::string> line = file.Next(deciphered)) {
                if (line->empty())
                    continue; // an empty line holds nothing to lose
                if (!deciphered) {
                    damaged();
                    continue;
                }
                const uint32_t tag = RecordTag(*line);
                if (tag == TagEAUX || tag == TagEDIA)
                    file.Cipher.ResetLineCipher();
                if (tag == TagEAUD)
                    ended = true;
                // What follows the slides: a cut after it lost none of them.
                if (tag == TagAUXE || tag == TagEAUX || tag == TagCue || tag == TagEDIA ||
                    tag == TagWAVE || tag == TagEAUD)
                    pastSlides = true;
                readLine(tag, *line);
            }
            closeSample();
        }
        losses.EndMissing = !ended;
        losses.SlidesCut = !ended && !pastSlides;
        return finish();
    }

    /// ReadShowAudio: the kept records, sample by sample.
    TShowFileReadResult ReadUnloaded(const TUnloadedSamples& Unloaded) {
        m_result.Status = TShowFileStatus::Read;
        {
            const TReadScope scope(m_doc);
            for (const std::vector<std::string>& records : Unloaded.Samples) {
                for (const std::string& line : records)
                    readLine(RecordTag(line), line);
                closeSample();
            }
        }
        return finish();
    }

private:
    bool whole() const { return m_mode == TReadMode::WholeShow; }
    /// Samples not loaded are kept as read (not those of a block: the
    /// block file holds them still).
    bool keeps() const { return m_mode != TReadMode::Block; }
    void damaged() { ++m_result.Losses.DamagedLines; }

    TShowFileReadResult finish() {
        TShowFileLosses& losses = m_result.Losses;
        losses.Samples.Read = m_samplesRead;
        losses.SlideCues.Read = m_cuesRead;
        losses.AuxCues.Read = m_auxRead;
        losses.TraySlidesRead = m_traySlidesRead;
        losses.TableSlidesRead = m_tableSlidesRead;
        std::vector<std::string> said;
        // Kept records read again were told of when their file was read.
        if (losses.any() && m_mode != TReadMode::Audio)
            said.push_back(ShowFileLossText(m_name, losses, whole()));
        if (m_result.SampleErrors > 0)
            said.push_back(UnloadedWavesText(m_result.SampleErrors, m_result.UnloadedWaves));
        if (!m_result.ShorterWaves.empty())
            said.push_back(ShorterWavesText(m_result.ShorterWaves));
        if (!m_result.OtherRateWaves.empty())
            said.push_back(OtherRateWavesText(m_result.OtherRateWaves));
        // One message for one read.
        if (!said.empty()) {
            std::string text = said.front();
            for (std::size_t i = 1; i < said.size(); ++i)
                text += "\n" + said[i];
            platform::showUserMessage(text);
        }
        m_result.Unloaded.Samples = std::move(m_kept);
        switch (m_mode) {
        case TReadMode::WholeShow:
            m_doc.SetProjectModified(m_result.SampleErrors > 0 || losses.any());
            break;
        case TReadMode::Block:
            if (m_changed || m_result.SampleErrors > 0)
                m_doc.SetProjectModified(true);
            break;
        case TReadMode::Audio:
            // Samples read again were in the file already: only samples
            // still missing leave the show unlike its file.
            if (m_result.SampleErrors > 0)
                m_doc.SetProjectModified(true);
            break;
        }
        return m_result;
    }

    /// One line of the records.
    void readLine(uint32_t Tag, const std::string& Line) {
        const int32_t length = recordLength(Tag);
        if (length == 0) {
            closeSample();
            // The filler lines of a header whose AUXLINES count came out short.
            if (Line != FillerLine)
                damaged();
            return;
        }
        if (int32_t(Line.size()) < length) {
            // A record cut or garbled: a sample it belongs to is incomplete.
            closeSample();
            damaged();
            return;
        }
        // A pair list takes the pairs its line holds, as far as its count goes.
        if ((Tag == TagCUTT || Tag == TagVOLQ || Tag == TagVOLP) && !wholePairList(Line))
            damaged();
        if (sampleLine(Tag, Line))
            return;
        if (m_mode == TReadMode::Audio)
            return; // the kept records hold nothing else
        try {
            switch (Tag) {
            case TagName: m_pendingName = textAfterEquals(Line); break;
            case TagComment: m_pendingComment = textAfterEquals(Line); break;
            case TagMARK: mark(Line); break;
            case TagATRA: audioLane(Line); break;
            case TagDTRA: slideLane(Line); break;
            case TagENVP: curvePoints(Line); break;
            case TagENVT: curveName(Line); break;
            case TagFTIT: slide(Line, false); break;
            case TagRULT: slide(Line, true); break;
            case TagDTIT: oldSlide(Line, false, false); break;
            case TagETIT: oldSlide(Line, false, true); break;
            case TagQULT: oldSlide(Line, true, true); break;
            case TagXTIT: oldSource(Line, false); break;
            case TagXULT: oldSource(Line, true); break;
            case TagAUXE: auxCue(Line); break;
            case TagCue: slideCue(Line); break;
            default: break; // EAUX, EDIA, EAUD
            }
        } catch (const std::exception&) {
            // A fault inside one record skips that record.
            damaged();
        }
    }

    // --- Samples: "WAVE=", its title, CUTT, the sample record, VOLQ --------------

    /// Takes a line of a sample's records; false for any other line (which
    /// ends the sample's records).
    bool sampleLine(uint32_t Tag, const std::string& Line) {
        const bool open = !m_records.empty();
        switch (Tag) {
        case TagWAVE:
            closeSample();
            m_records.push_back(Line);
            guardedSample([&] { wave(Line); });
            return true;
        case TagName:
            if (!open)
                return false; // a marker's name
            m_records.push_back(Line);
            m_pendingName = textAfterEquals(Line);
            return true;
        case TagCUTT:
        case TagSample:
        case TagVOLQ:
        case TagVOLP:
            if (!open) {
                damaged(); // a sample's record without its "WAVE=" line
                return true;
            }
            m_records.push_back(Line);
            if (Tag == TagSample)
                m_sampleRecord = true;
            if (Tag == TagCUTT)
                guardedSample([&] { cuts(Line); });
            else if (Tag == TagSample)
                guardedSample([&] { sample(Line); });
            else
                endSample(Tag == TagVOLP);
            return true;
        default:
            closeSample();
            return false;
        }
    }

    void guardedSample(const std::function<void()>& Step) {
        try {
            Step();
        } catch (const std::exception&) {
            if (m_sample) {
                m_sample.reset();
                unloaded(DamagedRecord);
            }
        }
    }

    /// The volume record ends a sample's records: the sample is placed, or
    /// (whole-show reads) its records are kept as they were read.
    void endSample(bool InMs) {
        const std::string& line = m_records.back();
        bool placed = false;
        try {
            placed = volume(line, InMs);
        } catch (const std::exception&) {
            placed = false;
        }
        // A sample that fits nowhere is not loaded either.
        if (m_sample && !placed)
            unloaded(m_sample->SampleCount() <= 0 ? std::string(HoldsNoSample)
                     : m_sample->GetEndTime() <= m_sample->Start() ? "its sample plays nothing"
                                                                     : "no room on its lane");
        if (placed) {
            m_changed = true;
            ++m_samplesRead;
            if (m_sample->ShowWaveform)
                updateOverview(*m_sample);
            if (m_sample->PlaysPastWaveEnd())
                m_result.ShorterWaves.push_back(
                    {m_sample->FileName(), m_sample->GetEndPosMs(), m_sample->GetEditedLengthMs()});
            if (const engine::TWaveFormatEx* file = m_sample->GetFileFormat();
                file && int32_t(file->nSamplesPerSec) != m_sample->PlayRate())
                m_result.OtherRateWaves.push_back(
                    {m_sample->FileName(), int32_t(file->nSamplesPerSec), m_sample->PlayRate()});
        } else if (keeps() && m_sampleRecord) {
            m_kept.push_back(std::move(m_records));
            ++m_samplesRead;
        }
        m_records.clear();
        m_sampleRecord = false;
        m_sample.reset();
    }

    /// The overview of a placed sample's wave, rebuilt when the wave
    /// changed since it was made (replaced between two openings, or
    /// shortened); each wave once a read. A wave whose overview cannot be
    /// made shows none, and the sample keeps its flag.
    void updateOverview(show::TSample& Sample) {
        if (!m_overviews.insert(Sample.FileName()).second)
            return;
        try {
            m_doc.UpdateWaveOverview(Sample);
        } catch (const std::exception&) {
        }
    }

    /// A sample's records that end before its volume record: the sample is
    /// not loaded (the header's count shows it missing).
    void closeSample() {
        m_records.clear();
        m_sampleRecord = false;
        m_sample.reset();
    }

    // --- Markers, lanes and curves --------------------------------------------

    void mark(std::string_view Line) {
        // The pending texts belong to this marker, even when a block skips it.
        const std::string name = std::exchange(m_pendingName, {});
        const std::string comment = std::exchange(m_pendingComment, {});
        if (!whole())
            return;
        const std::optional<int32_t> offset = shifted(GetBE32(Line, 14), m_offset);
        if (!offset)
            return;
        engine::TMMMarker marker;
        marker.Name = std::string_view(name).substr(0, std::min(name.size(), TitleLimit));
        marker.Comment = std::string_view(comment).substr(0, std::min(comment.size(), CommentLimit));
        marker.Fixed = GetByte(Line, 5) != 0;
        marker.ID = GetBE32(Line, 6);
        marker.NextID = 0;
        marker.RemoteCode = uint32_t(GetBE32(Line, 10));
        marker.Offset = *offset;
        marker.Color = engine::TColor(GetBE32(Line, 18));
        marker.Flags = uint32_t(GetBE32(Line, 22));
        // The file keeps no visibility: the show's markers are shown.
        marker.Visible = true;
        m_doc.ShowMarkers().AddMarker(marker);
    }

    static std::string laneTitle(std::string_view Line) {
        return platform::cp1252ToUtf8(cut(after(Line, LaneRecordLength), TitleLimit));
    }

    void audioLane(std::string_view Line) {
        const int32_t n = GetByte(Line, 5);
        if (n >= arranger::TShowDocument::AudioLanes)
            return damaged();
        if (!whole())
            return;
        const bool muted = GetByte(Line, 6) != 0;
        const int32_t volume = GetBE32(Line, 7);
        const std::string title = laneTitle(Line);
        arranger::TAudioPanelModel& lane = m_doc.AudioLane(n);
        lane.SetMuted(muted);
        lane.SetVolume(volume);
        lane.SetPanning(GetBE32(Line, 11));
        lane.SetTitle(title);
        if (arranger::TAudioStatusModel* header = m_doc.AudioHeader(n)) {
            header->SetMuted(muted);
            header->SetVolume(volume);
            header->SetTitle(title);
        }
    }

    void slideLane(std::string_view Line) {
        const int32_t n = GetByte(Line, 5);
        if (n >= arranger::TShowDocument::SlideLanes)
            return damaged();
        if (!whole())
            return;
        const bool inActive = GetByte(Line, 6) != 0;
        std::string title = laneTitle(Line);
        // Earlier saves (ours and the program whose files these are) kept
        // the lane's default title counted from 0 while its header showed
        // it counted from 1: such a title is the header's default.
        const std::string text = show::LLStr(267);
        if (title == text + " " + std::to_string(n))
            title = text + " " + std::to_string(n + 1);
        arranger::TDiaPanelModel& lane = m_doc.SlideLane(n);
        lane.SetInActive(inActive);
        lane.SetTitle(title);
        if (arranger::TLaneStatusModel* header = m_doc.SlideHeader(n)) {
            header->SetInActive(inActive);
            header->SetTitle(title);
        }
    }

    void curvePoints(std::string_view Line) {
        const int32_t c = GetByte(Line, 5);
        if (c >= show::UserCurveCount)
            return damaged();
        show::TUserCurve& curve = m_doc.Curves()[std::size_t(c)];
        for (int32_t j = 1; j <= 10; ++j) {
            curve.Flags[std::size_t(j)] = GetByte(Line, 2 * j + 4) != 0;
            curve.Values[std::size_t(j)] = GetByte(Line, 2 * j + 5);
        }
    }

    void curveName(std::string_view Line) {
        const int32_t c = GetByte(Line, 5);
        if (c >= show::UserCurveCount)
            return damaged();
        m_doc.Curves()[std::size_t(c)].Name = cut(after(Line, 6), TextLimit);
    }

    // --- Slides --------------------------------------------------------------

    /// The file's own name for a place: tray 0..15, or -1 for the light table.
    using TPlace = std::pair<int32_t, int32_t>;

    /// Remembers which slide a slide record of the file stands for, so that
    /// the file's cues show it even where a block insert had to put it on
    /// the light table because its place was taken.
    void resolved(TPlace Place, const show::TDiaRef& Dia) { m_places[Place] = Dia; }

    void slide(std::string_view Line, bool LightTable) {
        const int32_t first = GetByte(Line, 5);
        const int32_t place = GetBE16(Line, 6);
        const TPlace at{LightTable ? show::LightTableTray : first, place};
        if (!show::TDias::IsPlace(at.first, at.second))
            return damaged();
        const uint32_t id = uint32_t(GetBE32(Line, 8));
        const std::size_t titleLength = GetBE16(Line, 14);
        const std::size_t sourceLength = GetBE16(Line, 16);
        const std::string_view texts = after(Line, SlideRecordLength);
        const std::string_view title = texts.substr(0, std::min(titleLength, texts.size()));
        const std::string_view rest = after(texts, titleLength);
        const std::string_view source = rest.substr(0, std::min(sourceLength, rest.size()));

        show::TDias& store = m_doc.Slides();
        show::TDiaRef dia = store.GetDia(at.first, at.second);
        const bool update = dia && dia->ID == id;
        if (!update)
            dia = std::make_shared<show::TDia>(id);
        dia->Title = cut(title, TextLimit);
        dia->SourceFile = source.empty() ? std::string() : storedPath(source).string();
        dia->Fixed = GetByte(Line, 12) & 1;
        dia->Selected = GetByte(Line, 13) & 1;
        if (LightTable)
            dia->Screen = first;
        if (!update) {
            if (store.GetDia(at.first, at.second)) {
                if (!PutSlideOnLightTable(store, dia))
                    return damaged(); // the light table is full: the slide is lost
            } else {
                store.SetDia(at.first, at.second, dia);
            }
            m_changed = true;
        }
        ++(LightTable ? m_tableSlidesRead : m_traySlidesRead);
        resolved(at, dia);
    }

    /// DTIT, ETIT and QULT: a new slide at the place, replacing the one there.
    void oldSlide(std::string_view Line, bool LightTable, bool WithFlags) {
        const int32_t first = GetByte(Line, 5);
        const TPlace at{LightTable ? show::LightTableTray : first, GetBE16(Line, 6)};
        if (!show::TDias::IsPlace(at.first, at.second))
            return damaged();
        auto dia = std::make_shared<show::TDia>(uint32_t(GetBE32(Line, 8)));
        if (WithFlags) {
            dia->Fixed = GetByte(Line, 12) & 1;
            dia->Selected = GetByte(Line, 13) & 1;
        }
        dia->Title = cut(after(Line, WithFlags ? 14 : 12), TextLimit);
        if (LightTable)
            dia->Screen = first;
        m_doc.Slides().SetDia(at.first, at.second, dia);
        m_changed = true;
        resolved(at, dia);
    }

    /// XTIT and XULT: the source path of the slide at the place.
    void oldSource(std::string_view Line, bool LightTable) {
        const TPlace at{LightTable ? show::LightTableTray : int32_t(GetByte(Line, 5)),
                        GetBE16(Line, 6)};
        const auto it = m_places.find(at);
        const show::TDiaRef dia =
            it != m_places.end() ? it->second : m_doc.Slides().GetDia(at.first, at.second);
        if (dia)
            dia->SourceFile = storedPath(after(Line, 9)).string();
    }

    /// The slide a cue record names by its place: a tray place for tray
    /// 0..15 with slot 0..250, else the light-table place of the slot. An
    /// empty place gets a new slide; null for no place.
    show::TDiaRef cueSlide(int32_t Tray, int32_t Slot) {
        TPlace at{show::LightTableTray, Slot};
        if (Tray < show::TDias::TrayCount && Slot < show::TDias::TraySlots)
            at.first = Tray;
        if (!show::TDias::IsPlace(at.first, at.second))
            return nullptr;
        if (const auto it = m_places.find(at); it != m_places.end())
            return it->second;
        show::TDias& store = m_doc.Slides();
        show::TDiaRef dia = store.GetDia(at.first, at.second);
        if (!dia) {
            dia = std::make_shared<show::TDia>(newSlideID(store));
            store.SetDia(at.first, at.second, dia);
        }
        return dia;
    }

    // --- Cues ----------------------------------------------------------------

    void auxCue(std::string_view Line) {
        const int32_t n = GetByte(Line, 5);
        const std::optional<int32_t> time = shifted(GetBE32(Line, 6), m_offset);
        if (n >= arranger::TShowDocument::AuxLanes)
            return damaged();
        if (!time)
            return;
        show::TAuxCue cue;
        // Like a sample's start, a time before the time line's start is
        // taken as its start.
        cue.StoreTime(*time);
        cue.RelayMask = GetBE32(Line, 10);
        cue.DimmerMask = GetBE32(Line, 14);
        cue.Level = int16_t(GetBE16(Line, 18));
        cue.Rate = GetBE32(Line, 20);
        const uint8_t flags = GetByte(Line, 24);
        cue.RelayOn = flags & 1;
        cue.Freezed = flags & 2;
        cue.Active = flags & 4;
        cue.Group = int16_t(GetBE16(Line, 25));
        cue.Selected = !whole();
        cue.Title = cut(after(Line, AuxeLength), TitleLimit);
        if (m_doc.AuxLane(n).AddCue(cue) >= 0)
            ++m_auxRead;
        m_changed = true;
    }

    void slideCue(std::string_view Line) {
        const int32_t n = GetByte(Line, 5);
        if (n >= arranger::TShowDocument::SlideLanes)
            return damaged();
        std::optional<int32_t> times[4];
        for (int32_t i = 0; i < 4; ++i)
            if (!(times[i] = shifted(GetBE32(Line, 6 + 4 * i), m_offset)))
                return;
        const show::TDiaRef dia = cueSlide(GetByte(Line, 27), GetByte(Line, 26) | GetByte(Line, 28) << 8);
        if (!dia)
            return damaged();
        show::TCue cue;
        cue.SetTimes(*times[0], *times[1], *times[3], *times[2]);
        cue.Group = GetBE16(Line, 22);
        cue.Brightness = int16_t(GetBE16(Line, 24));
        cue.Dia = dia;
        cue.PulseOff = GetByte(Line, 30);
        cue.PulseOn = GetByte(Line, 31);
        const uint8_t flags = GetByte(Line, 32);
        cue.Pulse = flags & 0x01;
        cue.Active = flags & 0x02;
        cue.Freezed = flags & 0x04;
        cue.Connect = flags & 0x08;
        // The snap flags are taken as stored, without their setters: a
        // cue joined by a dissolve keeps fade times of its own beside its
        // snaps, which the setters would move onto its start and end (and
        // so close the dissolve on every load).
        cue.SnapIn = flags & 0x10;
        cue.SnapOut = flags & 0x20;
        cue.WaitUp = flags & 0x40;
        cue.WaitDown = flags & 0x80;
        cue.UpCurve = GetByte(Line, 33);
        cue.DownCurve = GetByte(Line, 34);
        cue.StartBrightness = int16_t(GetBE16(Line, 35));
        cue.EndBrightness = int16_t(GetBE16(Line, 37));
        cue.Selected = !whole();
        // Times out of order are a fault of the record: a lane could not
        // keep its cues in start order with it (a cue joined to it would
        // start before it).
        if (cue.Start > cue.FadeInEnd || cue.FadeInEnd > cue.FadeOutStart ||
            cue.FadeOutStart > cue.End)
            return damaged();
        // A connected cue starts inside its predecessor's fade-out; it is
        // placed by its fade-in end and joined to it again by the lane.
        if (cue.Connect)
            cue.Start = cue.FadeInEnd;
        arranger::TDiaPanelModel* lane = &m_doc.SlideLane(n);
        int32_t at = addInGap(*lane, cue);
        for (int32_t other = 0; at < 0 && other < arranger::TShowDocument::SlideLanes; ++other)
            at = addInGap(*(lane = &m_doc.SlideLane(other)), cue);
        if (at < 0)
            return; // a cue that fits nowhere: a project's count shows it missing
        ++m_cuesRead;
        // The lane copies a cue with the snap setters, which move its fade
        // times onto its start and end; a cue beside a dissolve keeps its
        // own (see above), so they are put back, and a cue the lane joined
        // to it meanwhile is joined again.
        const show::TCue& added = *lane->GetCue(at);
        if (added.FadeInEnd != cue.FadeInEnd || added.FadeOutStart != cue.FadeOutStart) {
            lane->SetCueTimes(at, {.FadeOutStart = cue.FadeOutStart, .FadeInEnd = cue.FadeInEnd});
            if (lane->IsConnected(at + 1))
                lane->SetConnected(at + 1, true);
        }
        m_changed = true;
    }

    // --- Samples -------------------------------------------------------------

    /// The wave of a "WAVE=" path: the path (relative ones from the project
    /// file's folder), else its file name in the two wave folders, else in
    /// the project file's folder. Only a regular file counts.
    std::optional<fs::path> locateWave(std::string_view Stored) const {
        const fs::path projectFolder = fs::absolute(m_name).parent_path();
        fs::path path = storedPath(Stored);
        if (path.is_relative() && !path.empty())
            path = projectFolder / path;
        if (regularFile(path))
            return path;
        const fs::path name = path.filename();
        if (name.empty() || name == "." || name == "..")
            return std::nullopt;
        for (const std::string& folder : m_doc.WaveFolders())
            if (!folder.empty())
                if (const fs::path candidate = storedPath(folder) / name; regularFile(candidate))
                    return candidate;
        if (const fs::path candidate = projectFolder / name; regularFile(candidate))
            return candidate;
        return std::nullopt;
    }

    /// A sample of the wave read last is not loaded, for Reason.
    void unloaded(std::string Reason) {
        ++m_result.SampleErrors;
        m_result.UnloadedWaves.push_back({m_waveName, std::move(Reason)});
    }

    void wave(std::string_view Line) {
        m_sample.reset();
        m_sampleLane = -1;
        m_pendingName.clear();
        m_pendingComment.clear();
        const std::string stored(after(Line, WavePrefix.size()));
        m_waveName = storedPath(stored).string();
        const std::optional<fs::path> found = locateWave(stored);
        if (!found)
            return unloaded("not found");
        m_waveName = found->string();
        auto sample = std::make_unique<show::TSample>();
        try {
            sample->SetFileName(found->string());
        } catch (const std::exception& e) {
            return unloaded(std::string("cannot be opened (") + e.what() + ")");
        }
        if (sample->FileName().empty())
            return unloaded("cannot be opened as a wave");
        sample->SetTimes(0, 0, show::UnsetFadeOutStart);
        sample->SetSelected(m_mode == TReadMode::Block);
        m_sample = std::move(sample);
    }

    void cuts(std::string_view Line) {
        if (!m_sample)
            return;
        engine::TMMCutList list;
        for (const auto& [start, length] : pairsOf(Line)) {
            engine::TMMCut cut;
            cut.Start = start;
            cut.Length = length;
            list.Add(cut);
        }
        m_sample->SetCutList(&list);
    }

    void sample(std::string_view Line) {
        if (!m_sample)
            return;
        const int32_t n = GetByte(Line, 5);
        std::optional<int32_t> times[3];
        for (int32_t i = 0; i < 3; ++i)
            times[i] = shifted(GetBE32(Line, 6 + 4 * i), m_offset);
        if (n >= arranger::TShowDocument::AudioLanes || !times[0] || !times[1] || !times[2]) {
            m_sample.reset();
            unloaded(DamagedRecord);
            return;
        }
        show::TSample& sample = *m_sample;
        sample.Title = cut(std::exchange(m_pendingName, {}), TextLimit);
        m_pendingComment.clear();
        sample.SetStartTime(*times[0]);
        // A range past the end of a wave that became shorter is kept as
        // stored (and reported once the sample is placed).
        sample.SetStoredPlayRange(GetBE32(Line, 18), GetBE32(Line, 22));
        sample.SetFadeInEnd(*times[1]);
        sample.SetFadeOutStart(*times[2]);
        sample.Group = int16_t(GetBE16(Line, 26));
        const uint8_t flags = GetByte(Line, 28);
        sample.FileFlag = flags & 1;
        sample.Freezed = flags & 2;
        sample.SetMuted(flags & 4);
        // The user's choice, whatever became of the overview: it is made
        // anew for a changed wave once the sample is placed.
        sample.SetShowWaveform(flags & 8);
        m_sampleLane = n;
    }

    /// Replaces the wave's volume points and places the sample: true when
    /// it is on a lane now.
    bool volume(std::string_view Line, bool InMs) {
        if (!m_sample)
            return false;
        show::TSample& sample = *m_sample;
        engine::TMMFadeList list;
        for (const auto& [position, level] : pairsOf(Line)) {
            engine::TMMFadePoint point;
            point.Position = InMs ? sample.MsToSamples(position) : position;
            point.Level = level;
            list.Add(point);
        }
        sample.SetFadeList(&list);
        bool placed = false;
        // A sample with an empty play range cannot come from editing (a
        // trimmed sample keeps 22 pixels); on a lane it would stand at
        // another sample's start and keep that one out on the next load.
        if (m_sampleLane >= 0 && sample.GetEndTime() > sample.Start()) {
            arranger::TAudioPanelModel& lane = m_doc.AudioLane(m_sampleLane);
            placed = lane.CanPlaceSample(sample) && lane.AddSample(sample);
            if (!placed && m_mode == TReadMode::Block)
                placed = PlaceSampleOnAnyLane(m_doc, sample);
        }
        return placed;
    }

    arranger::TShowDocument& m_doc;
    fs::path m_name;
    TReadMode m_mode;
    int64_t m_offset;

    TShowFileReadResult m_result;
    bool m_changed = false;
    std::string m_pendingName;
    std::string m_pendingComment;
    std::map<TPlace, show::TDiaRef> m_places;
    std::unique_ptr<show::TSample> m_sample; ///< the working sample: null when closed
    /// The wave of the last "WAVE=" line: as found, else as the file names it.
    std::string m_waveName;
    int32_t m_sampleLane = -1;
    /// The records of the sample being read, from its "WAVE=" line on
    /// (empty between samples), and whether its sample record came.
    std::vector<std::string> m_records;
    bool m_sampleRecord = false;
    /// The waves whose overviews this read made sure of.
    std::set<std::string> m_overviews;
    std::vector<std::vector<std::string>> m_kept;
    int32_t m_samplesRead = 0;
    int32_t m_cuesRead = 0;
    int32_t m_auxRead = 0;
    int32_t m_traySlidesRead = 0;
    int32_t m_tableSlidesRead = 0;
};

} // namespace

TShowFileReadResult ReadShowFile(arranger::TShowDocument& Doc, const fs::path& Name,
                                 bool WholeShow, int32_t OffsetMs) {
    return TShowFileReader(Doc, Name, WholeShow ? TReadMode::WholeShow : TReadMode::Block,
                           WholeShow ? 0 : OffsetMs)
        .Read();
}

TShowFileReadResult ReadShowAudio(arranger::TShowDocument& Doc, const fs::path& Name,
                                  const TUnloadedSamples& Unloaded) {
    if (Unloaded.empty()) {
        TShowFileReadResult nothing;
        nothing.Status = TShowFileStatus::Read;
        return nothing;
    }
    return TShowFileReader(Doc, Name, TReadMode::Audio, 0).ReadUnloaded(Unloaded);
}

int32_t ReadBlockStart(const fs::path& Name) {
    fs::path name = Name;
    // A block named "PART.KB5" (copied from a card or another system) is
    // read as it is: on a case-sensitive file system its ".kb5" twin does
    // not exist, and the block would land at the wrong place.
    std::string extension = name.extension().string();
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (extension != BlockExtension)
        name.replace_extension(BlockExtension);
    TOpenedFile file;
    open(name, file, false);
    if (file.Status != TShowFileStatus::Read || file.AuxLines.empty())
        return 0;
    const std::string& mima = file.AuxLines.front();
    if (mima.size() <= 20 || std::string_view(mima).substr(0, mima.find('=')) != "MIMA")
        return 0;
    int32_t start = GetBE32(mima, 6);
    if (start >= GetBE32(mima, 10))
        start = 0;
    return engine::MulDiv32(start, 1000, 44100);
}

int32_t BlockInsertOffset(const arranger::TShowDocument& Doc, const fs::path& Name,
                          bool AtLocator) {
    if (!AtLocator)
        return 0;
    return int32_t(std::clamp<int64_t>(int64_t{Doc.Locator()} - ReadBlockStart(Name), INT32_MIN,
                                       INT32_MAX));
}

bool PlaceSampleOnAnyLane(arranger::TShowDocument& Doc, const show::TSample& Sample) {
    for (int32_t n = 0; n < arranger::TShowDocument::AudioLanes; ++n)
        if (arranger::TAudioPanelModel& lane = Doc.AudioLane(n); lane.CanPlaceSample(Sample))
            return lane.AddSample(Sample);
    return false;
}

bool PlaceCueOnAnyLane(arranger::TShowDocument& Doc, const show::TCue& Cue) {
    for (int32_t n = 0; n < arranger::TShowDocument::SlideLanes; ++n)
        if (addInGap(Doc.SlideLane(n), Cue) >= 0)
            return true;
    return false;
}

bool PutSlideOnLightTable(show::TDias& Slides, const show::TDiaRef& Slide) {
    for (int32_t place = 0; place < show::TDias::LightTablePlaces; ++place)
        if (Slides.IsFree(show::LightTableTray, place)) {
            Slides.SetDia(show::LightTableTray, place, Slide);
            return true;
        }
    return false;
}

} // namespace control
