// The engine's stored records and lists as project and block files hold them:
// object streams (directly and as the "ObjectContainer" property), envelope
// point streams ("ENV") read into an envelope of another range, marker, cut
// and fade-point records, and a memory wave's "Data" property played through
// a stored cut list and fade list. Everything read is written out again and
// must read back the same.
#include "engine/class_errors.h"
#include "engine/mm_cut_list.h"
#include "engine/mm_envelope_model.h"
#include "engine/mm_fade_list.h"
#include "engine/mm_filer.h"
#include "engine/mm_marker_list.h"
#include "engine/mm_mul_div.h"
#include "engine/mm_wave.h"
#include "engine/object_list.h"
#include "fuzz/fuzz_support.h"

#include <cstdlib>
#include <memory>
#include <vector>

using namespace engine;

namespace {

// A point as envelope lists store it: a position and a value.
class TFuzzPoint : public TObject {
public:
    std::string ClassName() const override { return "TFuzzPoint"; }
    int32_t Position = 0;
    int16_t Value = 0;
};

// Owned lists free their objects; a stream may say that a list does not own
// them, and then whoever holds the list frees them.
void freeUnowned(TObjectList& list) {
    if (list.OwnsObjects())
        return;
    for (int32_t i = 0; i < list.Count(); ++i)
        delete list.Items(i);
    list.Clear();
}

// An object that holds a list of its own, so that streams nest.
class TFuzzGroup : public TObject {
public:
    ~TFuzzGroup() override { freeUnowned(Members); }
    std::string ClassName() const override { return "TFuzzGroup"; }
    TObjectList Members;
};

// Nesting is limited by the test class, not by the reader: each level is a
// few frames of the real stack.
int g_depth = 0;

void registerClasses() {
    static const bool done = [] {
        RegisterObjectClass(
            "TFuzzPoint", [] { return std::unique_ptr<TObject>(new TFuzzPoint()); },
            [](TObject& o, TStream& s) {
                auto& p = static_cast<TFuzzPoint&>(o);
                p.Position = s.readI32();
                p.Value = s.readI16();
            },
            [](const TObject& o, TStream& s) {
                const auto& p = static_cast<const TFuzzPoint&>(o);
                s.writeI32(p.Position);
                s.writeI16(p.Value);
            });
        RegisterObjectClass(
            "TFuzzGroup", [] { return std::unique_ptr<TObject>(new TFuzzGroup()); },
            [](TObject& o, TStream& s) {
                if (g_depth >= 64)
                    throw EStreamError("nested too deep");
                ++g_depth;
                try {
                    static_cast<TFuzzGroup&>(o).Members.ReadData(s);
                } catch (...) {
                    --g_depth;
                    throw;
                }
                --g_depth;
            },
            [](const TObject& o, TStream& s) {
                static_cast<const TFuzzGroup&>(o).Members.WriteData(s);
            });
        // A reading that fails halfway must not leak what it made.
        RegisterObjectClass(
            "TFuzzBroken", [] { return std::unique_ptr<TObject>(new TFuzzPoint()); },
            [](TObject&, TStream& s) {
                if (s.readU8() & 1)
                    throw EStreamError("broken object");
            },
            nullptr);
        return true;
    }();
    (void)done;
}

std::vector<uint8_t> streamOf(const TObjectList& list) {
    TMemoryStream out;
    list.WriteData(out);
    return out.Bytes();
}

// What a list writes reads back into a list that writes the same bytes.
void objectStream(std::span<const uint8_t> bytes) {
    TObjectList list;
    bool read = false;
    try {
        TMemoryStream in(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        list.ReadData(in);
        read = true;
    } catch (const EStreamError&) {
    } catch (const EClassNotFound&) {
    }
    if (read) {
        const std::vector<uint8_t> written = streamOf(list);
        TObjectList copy;
        TMemoryStream again(written);
        copy.ReadData(again);
        if (streamOf(copy) != written || copy.Count() != list.Count())
            std::abort();
        freeUnowned(copy);
    }
    freeUnowned(list);

    // The same bytes as the stored property of a list that already holds objects.
    TObjectList held;
    auto* point = new TFuzzPoint();
    held.Add(point);
    const std::vector<uint8_t> before = streamOf(held);
    try {
        TBinaryPropertyReader reader(
            {{"ObjectContainer", std::vector<uint8_t>(bytes.begin(), bytes.end())}});
        held.DefineProperties(reader);
    } catch (const EStreamError&) {
        // A refused stream leaves the list as it was.
        if (streamOf(held) != before)
            std::abort();
    } catch (const EClassNotFound&) {
        if (streamOf(held) != before)
            std::abort();
    }
    TBinaryPropertyWriter writer;
    held.DefineProperties(writer);
    const auto it = writer.Properties().find("ObjectContainer");
    if ((held.Count() > 0) != (it != writer.Properties().end()))
        std::abort();
    freeUnowned(held);
}

std::vector<uint8_t> envelopeStream(const TMMEnvelopeModel& env) {
    TMemoryStream out;
    env.Points().WriteData(out);
    return out.Bytes();
}

// An envelope point stream read into an envelope whose ranges the choice
// byte picks: a refused stream leaves the points alone; an accepted one
// gives an envelope that keeps its invariants and writes what it reads.
void envelopePoints(std::span<const uint8_t> bytes, uint8_t choice, int32_t probe) {
    TMMEnvelopeModel env;
    env.SetRange(int32_t(choice & 3) * -500, 1000 * (1 + (choice >> 5)), 0,
                 (choice & 4) ? 32768 : 1000, 500);
    const std::vector<uint8_t> before = envelopeStream(env);
    try {
        TBinaryPropertyReader reader(
            {{"ObjectContainer", std::vector<uint8_t>(bytes.begin(), bytes.end())}});
        env.Points().DefineProperties(reader);
    } catch (const EStreamError&) {
        if (envelopeStream(env) != before)
            std::abort();
        return;
    } catch (const EClassNotFound&) {
        if (envelopeStream(env) != before)
            std::abort();
        return;
    }
    const int32_t count = env.PointCount();
    if (count < 2 || env.Point(0).X != env.RangeMinX() || env.Point(count - 1).X != env.RangeMaxX())
        std::abort();
    for (int32_t i = 0; i < count; ++i) {
        const TMMEnvelopePoint& p = env.Point(i);
        if (p.Y < env.RangeMinY() || p.Y > env.RangeMaxY() || p.Selected ||
            (i > 0 && p.X < env.Point(i - 1).X))
            std::abort();
    }
    const std::vector<uint8_t> written = envelopeStream(env);
    TMMEnvelopeModel copy;
    copy.SetRange(env.RangeMinX(), env.RangeMaxX(), env.RangeMinY(), env.RangeMaxY(), 500);
    TMemoryStream again(written);
    copy.Points().ReadData(again);
    if (envelopeStream(copy) != written)
        std::abort();

    // What the editors do with what was read.
    env.ValueAt(probe);
    env.ValueAt(env.RangeMaxX());
    env.PointAtPos(probe % 256, probe % 128);
    env.SelectAll(true);
    int64_t least = INT32_MIN, most = INT32_MAX, leastY = INT32_MIN, mostY = INT32_MAX;
    env.LimitSelectionMove(least, most, leastY, mostY);
    env.ScalePoints(float(probe) / 64.0f);
    env.InsertPoint(TMMEnvelopePoint(probe, probe, false), (choice & 8) != 0);
    TMMFadeList fades;
    fades.AssignEnvelope(&env);
    fades.AssignToEnvelope(copy);
}

template <class Record, class Read, class Write>
std::vector<Record> records(std::span<const uint8_t> bytes, Read read, Write write) {
    std::vector<Record> out;
    TMemoryStream in(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    try {
        while (in.Remaining() > 0)
            out.push_back(read(in));
    } catch (const EReadError&) {
    }
    TMemoryStream stored;
    for (const Record& r : out)
        write(stored, r);
    stored.SetPosition(0);
    for (const Record& r : out)
        if (!(read(stored) == r))
            std::abort();
    return out;
}

void markerList(const std::vector<TMMMarker>& markers, int32_t probe) {
    TMMMarkerList list;
    for (const TMMMarker& m : markers)
        list.AddMarker(m);
    for (int32_t i = 0; i < list.Count(); ++i) {
        list.PartnerIndex(i);
        if (i > 0 && list.Markers(i - 1).Offset > list.Markers(i).Offset)
            std::abort();
    }
    list.IndexOfOffset(probe);
    if (list.Count() > 0) {
        list.SetOffset(list.Count() / 2, probe);
        TMMMarkerList copy;
        copy.Assign(&list);
    }
}

void cutList(TMMCutList& list, const std::vector<TMMCut>& cuts, int32_t probe) {
    for (const TMMCut& c : cuts)
        list.AddCut(c);
    list.IndexOfPosition(probe);
}

// The points in the order the file stores them, then the editor's insertion
// of each one again into a copy.
void fadeList(TMMFadeList& list, const std::vector<TMMFadePoint>& points, bool takeLevel,
              int32_t probe) {
    for (const TMMFadePoint& p : points)
        list.Add(p);
    TMMFadeList edited;
    edited.Assign(&list);
    for (const TMMFadePoint& p : points) {
        try {
            edited.InsertPoint({p.Position / 2 + 1, p.Level, p.LeftGain, p.RightGain, p.Selected},
                               takeLevel);
        } catch (const EArithmeticFault&) {
        }
    }
    for (const TMMFadeList* l : {&list, &edited}) {
        try {
            l->LevelAt(probe);
        } catch (const EArithmeticFault&) {
        }
    }
}

// A memory wave whose play fades are the stored list, the cursor following
// the position as a wave with fades sets it.
class FuzzWave : public TMMWave {
public:
    explicit FuzzWave(const TMMFadeList& fades) : TMMWave(true), m_fades(fades) {}

protected:
    void SetupFades(bool Seek) override {
        if (!Seek) {
            auto list = std::make_unique<TMMFadeList>();
            list->Assign(&m_fades);
            SetPlayFades(std::move(list));
        }
        TMMFadeCursor& cursor = PlayFades()->Cursor();
        cursor.Position = SamplesToBytes(PositionSamples());
        cursor.LeftGain = cursor.RightGain = PlayFades()->LevelAt(cursor.Position);
    }

private:
    const TMMFadeList& m_fades;
};

void playWave(std::span<const uint8_t> image, TMMCutList& cuts, const TMMFadeList& fades,
              uint8_t choice, int32_t position) {
    FuzzWave wave(fades);
    try {
        TBinaryPropertyReader reader({{"Data", std::vector<uint8_t>(image.begin(), image.end())}});
        wave.DefineProperties(reader);
    } catch (const EMMWaveError&) {
        return;
    }
    TBinaryPropertyWriter writer;
    wave.DefineProperties(writer);
    const auto it = writer.Properties().find("Data");
    if (it == writer.Properties().end() ||
        !std::equal(image.begin(), image.end(), it->second.begin(), it->second.end()))
        std::abort();

    std::vector<uint8_t> buffer(1 + (choice >> 2) * 37);
    try {
        wave.SetTimeFormat(TMMTimeFormat(choice % 3));
        wave.SetNoFades((choice & 0x80) != 0);
        wave.SetCutList(&cuts);
        wave.SetStartPos(0);
        wave.OpenFile();
        // Each read yields at least one byte of a finite play list.
        for (int guard = 0;
             guard < 100000 && wave.ReadPlayData(buffer.data(), int32_t(buffer.size())) > 0;
             ++guard) {
        }
        wave.SetPosition(position);
        wave.ReadPlayData(buffer.data(), int32_t(buffer.size()));
        wave.CloseFile();
    } catch (const EMMWaveError&) {
    } catch (const EArithmeticFault&) {
    }
    wave.SetCutList(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    registerClasses();
    fuzzsupport::Input input(data, size);
    const uint8_t choice = input.byte();
    const int32_t probe = int16_t(input.word()) * 97;
    const size_t cutCount = input.byte() % 16;
    const size_t fadeCount = input.byte() % 16;
    const auto stored = input.rest();

    objectStream(stored);
    envelopePoints(stored, choice, probe);
    const auto markers = records<TMMMarker>(stored, ReadMarker, WriteMarker);
    const auto cuts = records<TMMCut>(stored, ReadCut, WriteCut);
    const auto points = records<TMMFadePoint>(stored, ReadFadePoint, WriteFadePoint);
    markerList(markers, probe);
    TMMCutList cutsRead;
    cutList(cutsRead, cuts, probe);
    TMMFadeList pointsRead;
    fadeList(pointsRead, points, (choice & 1) != 0, probe);

    // A wave image behind a few cut and fade records, as a block file keeps them.
    TMMCutList waveCuts;
    cutList(waveCuts, records<TMMCut>(input.take(cutCount * TMMCut::RecordSize), ReadCut, WriteCut),
            probe);
    TMMFadeList waveFades;
    fadeList(waveFades,
             records<TMMFadePoint>(input.take(fadeCount * TMMFadePoint::RecordSize), ReadFadePoint,
                                   WriteFadePoint),
             (choice & 2) != 0, probe);
    playWave(input.rest(), waveCuts, waveFades, choice, probe);
    return 0;
}
