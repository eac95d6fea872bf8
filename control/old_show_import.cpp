#include "control/old_show_import.h"

#include "engine/mm_marker_list.h"
#include "show/language_texts.h"
#include "show/text_format.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace control {
namespace {

constexpr int32_t TraySection = 81; // positions of one tray section
constexpr int32_t LastSlot = 250;
constexpr int32_t FullLevel = 1000;
/// A fade's Param is its time in 500 ms units per 1000 level steps; 200
/// stands for 200 ms.
constexpr int64_t FadeUnitMs = 500;
constexpr uint8_t ShortFadeParam = 200;
constexpr int64_t ShortFadeMs = 200;

// Kinds only older files have.
constexpr uint8_t OldLampOffAdvance = 2; // lamp toggle; lighting again advances the tray
constexpr uint8_t OldStepBack = 11;
constexpr uint8_t OldStepForward = 12;

// CD-trigger commands and codes.
constexpr uint8_t CdCodedTrack = 205;
constexpr uint8_t CdPlainTrack = 20;

int64_t tickMs(int32_t Tick) {
    return int64_t{Tick} * 50;
}

int64_t fadeTimeOf(uint8_t Param) {
    return Param == ShortFadeParam ? ShortFadeMs : int64_t{Param} * FadeUnitMs;
}

int32_t floorMod(int32_t Value, int32_t Divisor) {
    const int32_t r = Value % Divisor;
    return r < 0 ? r + Divisor : r;
}

/// One projector's state while its events are replayed.
class TProjectorReplay {
public:
    explicit TProjectorReplay(std::vector<TLevelPoint>& Points) : m_points(Points) {}

    /// The record's effect at its time t, after the running fade has been
    /// brought up to t. Records that change nothing of a projector add nothing.
    void apply(const TOldShowRecord& Record) {
        const int64_t t = tickMs(Record.Time);
        switch (Record.Kind) {
        case ekLamp:
        case OldLampOffAdvance:
            closeFade(t);
            startFade(t, m_target != 0 ? 0 : FullLevel, fadeTimeOf(Record.Param));
            if (Record.Kind == OldLampOffAdvance && m_target == 0)
                m_advanceWhenLit = true;
            break;
        case ekLevel:
            if (Record.Value != 0) {
                // Value 10 is full; a byte from a foreign file can say more.
                const int32_t target = std::min<int32_t>(Record.Value * 100, FullLevel);
                const int64_t time = fadeTimeOf(Record.Param);
                if (target == m_target && time == m_fadeTime)
                    return; // repeats the running fade
                closeFade(t);
                startFade(t, target, time);
            } else if (!m_frozen) {
                closeFade(t);
                m_keptTarget = m_target;
                m_target = m_level;
                m_frozen = true;
            } else {
                closeFade(t);
                startFade(t, m_keptTarget, m_fadeTime);
                m_frozen = false;
            }
            break;
        case ekSnap:
            closeFade(t);
            m_snap = !m_snap;
            break;
        case ekPosition:
            // The byte can address past the tray's last slot: no slide is there.
            if (Record.Param > LastSlot)
                return;
            closeFade(t);
            m_position = Record.Param;
            break;
        case OldStepBack:
            closeFade(t);
            m_position = floorMod(m_position - Record.Param, TraySection);
            break;
        case OldStepForward:
            closeFade(t);
            m_position = floorMod(m_position + Record.Param, TraySection);
            break;
        default:
            return;
        }
        point(t, m_level);
    }

    void finish(int64_t ShowEnd) {
        closeFade(ShowEnd);
        point(ShowEnd, m_level);
        point(ShowEnd, 0);
    }

private:
    void startFade(int64_t t, int32_t Target, int64_t Time) {
        const bool lights = m_target == 0 && Target != 0;
        m_target = Target;
        m_fadeTime = Time;
        m_fadeStart = t;
        if (lights && m_advanceWhenLit) {
            m_position = floorMod(m_position + 1, TraySection);
            m_advanceWhenLit = false;
        }
    }

    /// Brings the running fade up to t: a fade still running at t leaves a
    /// point with the level it has reached there and runs on from it; one
    /// that ended leaves a point at its end with its target.
    void closeFade(int64_t t) {
        if (m_level == m_target)
            return;
        const int64_t distance = std::abs(m_target - m_level);
        // A fade of no time is a jump: there is nothing to divide by.
        if (m_fadeTime > 0) {
            const int64_t end = m_fadeStart + m_fadeTime * distance / FullLevel;
            if (end > t) {
                const int64_t moved = FullLevel * (t - m_fadeStart) / m_fadeTime;
                const int64_t reached =
                    m_level + (m_target > m_level ? moved : -moved);
                m_level = int32_t(std::clamp<int64_t>(reached, 0, FullLevel));
                m_fadeStart = t;
                point(t, m_level);
                return;
            }
            point(end, m_target);
        } else {
            point(m_fadeStart, m_target);
        }
        m_level = m_target;
    }

    void point(int64_t t, int32_t Level) {
        m_points.push_back({t, Level, m_snap, m_position});
    }

    std::vector<TLevelPoint>& m_points;
    int32_t m_level = 0;
    int32_t m_target = 0;
    int64_t m_fadeTime = 0; // ms per 1000 level steps
    int64_t m_fadeStart = 0;
    bool m_snap = false;
    int32_t m_position = 0;
    bool m_frozen = false;
    int32_t m_keptTarget = 0;
    bool m_advanceWhenLit = false;
};

void importRelays(std::span<const TOldShowRecord> Records, TOldShowSink& Sink) {
    uint16_t relays = 0;
    for (const TOldShowRecord& Record : Records) {
        if (!IsImportedTime(Record) || Record.Kind != ekRelays || Record.Mask == 0)
            continue;
        const auto on = uint16_t(Record.Mask & ~relays);
        const auto off = uint16_t(Record.Mask & relays);
        for (const auto& [mask, lane] : {std::pair{on, 0}, std::pair{off, 1}}) {
            if (mask == 0)
                continue;
            show::TAuxCue cue;
            cue.SetTime(int32_t(tickMs(Record.Time)));
            cue.RelayOn = lane == 0;
            cue.RelayMask = mask;
            Sink.AddAuxCue(lane, cue);
        }
        relays ^= Record.Mask;
    }
}

void importCdTriggers(std::span<const TOldShowRecord> Records, TOldShowSink& Sink) {
    for (const TOldShowRecord& Record : Records) {
        if (!IsImportedTime(Record) || Record.Kind != ekCdTrigger ||
            (Record.Mask != 2 && Record.Mask != 3))
            continue;
        uint32_t type = 0;
        uint32_t track = 1;
        if (Record.Param == CdCodedTrack) {
            switch (Record.Value) {
            case 10: type = 3; break;
            case 11: type = 2; break;
            case 12: type = 1; break;
            default: track = uint32_t(Record.Value >> 4) * 10 + (Record.Value & 0x0F); break;
            }
        } else if (Record.Param == CdPlainTrack) {
            type = 4;
            track = Record.Value;
        } else {
            continue;
        }
        engine::TMMMarker marker;
        marker.Offset = int32_t(tickMs(Record.Time));
        marker.Color = 0xFFFFFF;
        marker.Visible = true; // the rulers draw only visible markers
        marker.Flags = engine::MarkerHasRemoteCode;
        const uint32_t mode = Record.Mask == 2 ? 2 : 1;
        marker.RemoteCode = mode << 24 | type << 16 | track;
        Sink.AddMarker(marker);
    }
}

void importSlideCues(std::span<const TOldShowRecord> Records, int64_t ShowEnd,
                     show::TDias& Slides, TOldShowSink& Sink) {
    for (int32_t p = 0; p < show::TDias::TrayCount; ++p) {
        const std::vector<TLevelPoint> points = ReplayProjector(Records, p, ShowEnd);
        for (TPointCue& made : CuesOfPoints(points)) {
            show::TDiaRef slide = Slides.GetDia(p, made.Slot);
            if (!slide) {
                slide = std::make_shared<show::TDia>();
                Slides.SetDia(p, made.Slot, slide);
                Slides.SetStandardTitle(p, made.Slot);
            }
            made.Cue.Dia = slide;
            // Only a cue that ends where the new one starts may take it: a
            // join with a cue of the show elsewhere on the lane would move
            // that cue's end back over the new cue's span.
            show::TCue* last = Sink.LastSlideCue(p);
            if (last && last->End == made.Cue.Start && last->TryJoin(made.Cue))
                Sink.SlideCueJoined(p, last->Start, last->End);
            else
                Sink.AddSlideCue(p, made.Cue);
        }
    }
}

} // namespace

bool IsImportedTime(const TOldShowRecord& Record) {
    return Record.Time >= 0 && Record.Time <= OldShowMaxTicks;
}

int64_t OldShowEnd(std::span<const TOldShowRecord> Records) {
    const int64_t last = Records.empty() ? 0 : tickMs(Records.back().Time);
    return std::clamp<int64_t>(last + OldShowEndMargin, 0, OldShowMaxEnd);
}

std::vector<TLevelPoint> ReplayProjector(std::span<const TOldShowRecord> Records,
                                         int32_t Projector, int64_t ShowEnd) {
    std::vector<TLevelPoint> points;
    TProjectorReplay replay(points);
    const auto bit = uint16_t(1u << (Projector & 15));
    for (const TOldShowRecord& Record : Records)
        if (IsImportedTime(Record) && (Record.Mask & bit) != 0)
            replay.apply(Record);
    replay.finish(ShowEnd);
    return points;
}

std::vector<TPointCue> CuesOfPoints(std::span<const TLevelPoint> Points) {
    std::vector<TPointCue> cues;
    for (std::size_t i = 0; i + 1 < Points.size(); ++i) {
        const TLevelPoint& a = Points[i];
        const TLevelPoint& b = Points[i + 1];
        // Dark stretches and stretches behind a closed shutter show nothing;
        // a file out of time order can make a stretch run backwards.
        if ((a.Brightness == 0 && b.Brightness == 0) || a.Snap || b.Time <= a.Time)
            continue;
        const bool previousSnap = i > 0 && Points[i - 1].Snap;
        const bool nextSnap = b.Snap;
        const auto start = int32_t(a.Time);
        const auto end = int32_t(b.Time);
        TPointCue made;
        made.Slot = a.Position;
        show::TCue& cue = made.Cue;
        cue.StartBrightness = int16_t(a.Brightness);
        cue.EndBrightness = int16_t(b.Brightness);
        if (previousSnap || nextSnap) {
            cue.SetTimes(start, start, end, end);
            cue.Brightness = int16_t(a.Brightness);
            cue.SetSnapIn(previousSnap);
            cue.SetSnapOut(nextSnap);
        } else if (a.Brightness < b.Brightness) {
            cue.SetTimes(start, end, end, end); // fades in over its whole length
            cue.Brightness = int16_t(b.Brightness);
        } else if (a.Brightness > b.Brightness) {
            cue.SetTimes(start, start, end, start); // fades out over its whole length
            cue.Brightness = int16_t(a.Brightness);
        } else {
            cue.SetTimes(start, start, end, end);
            cue.Brightness = int16_t(a.Brightness);
        }
        cues.push_back(std::move(made));
    }
    return cues;
}

void ImportOldShow(std::span<const TOldShowRecord> Records, show::TDias& Slides,
                   TOldShowSink& Sink) {
    const int64_t showEnd = OldShowEnd(Records);
    const auto dropped = std::count_if(Records.begin(), Records.end(), [](const TOldShowRecord& r) {
        return r.Kind == ekPulseOn || r.Kind == ekPulseOff || r.Kind == ekDimmerLevel;
    });
    importCdTriggers(Records, Sink);
    importRelays(Records, Sink);
    importSlideCues(Records, showEnd, Slides, Sink);
    if (dropped > 0)
        Sink.ShowMessage(show::FormatText(
            "%d %s%s%s", {int64_t(dropped), show::LLStr(271), "\n", show::LLStr(272)}));
}

bool ImportOldShowFile(const std::filesystem::path& FileName, show::TDias& Slides,
                       TOldShowSink& Sink) {
    // Whatever the file's size, only the records the import takes are read.
    constexpr std::size_t Wanted =
        (OldShowHeaderRecords + OldShowMaxImportedEvents) * OldShowRecordSize;
    std::vector<uint8_t> bytes(Wanted);
    std::ifstream in(FileName, std::ios::binary);
    if (in)
        in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    bytes.resize(in ? bytes.size() : std::size_t(std::max<std::streamsize>(in.gcount(), 0)));
    const std::optional<std::vector<TOldShowRecord>> records = ParseOldShowFile(bytes);
    if (!records) {
        Sink.ShowMessage(NoOldShowFileText);
        return false;
    }
    ImportOldShow(*records, Slides, Sink);
    return true;
}

} // namespace control
