/*
 * Tests the export of a cue show as a track file. ComposeQnoTrack takes sixteen cue lists, an aux
 * list and a TAVQuintA composer, and returns a 240-byte header followed by 24-byte records. Each
 * record begins with a little-endian frame word whose low 28 bits hold the frame number, bits 28
 * to 30 the block type and the top bit a stop flag. One frame lasts 40 ms. The tests build
 * expected bytes by hand, derive stop frames from QnoWaitFrames, and check every record against
 * the show's projector and aux state at that frame's time.
 */
#include "control/qno_track.h"

#include "control/testing/aux_show.h"
#include "show/aux_list.h"
#include "show/testing/generated_show.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using control::ComposeQnoTrack;
using control::QnoHeaderSize;
using control::TAVQuintA;
using control::testing::AuxShow;
using show::testing::TGeneratedShow;

using TBytes = std::vector<uint8_t>;

// Sixteen fixed bytes padded with zeros to 240. The empty-show test proves this is the whole
// output when there is nothing to record.
TBytes headerBytes() {
    TBytes header{'Q', 'U', 'I', 'N', 'T', 'A', 'L', 'O', ' ', 'V', '1', '.', '0', 0x0D, 0x0A, 0x1A};
    header.resize(240, 0);
    return header;
}

/// One record as the file stores it, written out field by field.
void appendRecord(TBytes& File, uint32_t FrameWord, uint16_t Selection, uint16_t Value,
                  const std::array<uint8_t, 16>& Data) {
    // A record is 24 bytes: the frame word low byte first, then selection and value as
    // little-endian 16-bit numbers, then the 16 data bytes. The reading loops further down step
    // through the file by this size.
    for (int shift = 0; shift < 32; shift += 8)
        File.push_back(uint8_t(FrameWord >> shift));
    File.push_back(uint8_t(Selection));
    File.push_back(uint8_t(Selection >> 8));
    File.push_back(uint8_t(Value));
    File.push_back(uint8_t(Value >> 8));
    File.insert(File.end(), Data.begin(), Data.end());
}

/// The 16 data bytes with one byte set.
std::array<uint8_t, 16> only(std::size_t Index, uint8_t Value) {
    std::array<uint8_t, 16> data{};
    data[Index] = Value;
    return data;
}

// Takes cue 0 of that projector's list and dereferences it unchecked, so the generated list must
// hold at least one cue.
show::TCue& firstCueOf(TGeneratedShow& Show, int32_t Projector) {
    return *Show.Lists[std::size_t(Projector)].GetCue(0);
}

TEST(QnoTrack, AnEmptyShowIsTheHeaderAlone) {
    // All sixteen slots point at the same empty list, so no projector ever changes and no record
    // is written.
    const show::TCueList empty;
    control::TQnoCueLists lists{};
    lists.fill(&empty);
    const show::TAuxList aux;
    TAVQuintA quinta;
    EXPECT_EQ(ComposeQnoTrack(lists, aux, quinta), headerBytes());
}

TEST(QnoTrack, GeneratedShowsFirstFramesGiveTheseRecords) {
    // Frame n covers n*40 to n*40+39 ms. The first cue at 139 ms therefore falls in frame 3, which
    // is where its WaitUp stop record appears.
    TGeneratedShow generated({.Seed = 3, .CueCount = 32, .Duration = 20000});
    // What the hand-built records below rely on: all projectors dark at slot
    // 0 until projector 8's first cue fades in from 139 ms.
    for (int32_t t = 0; t < 160; t += 40)
        for (const show::TCueList& list : generated.Lists)
            ASSERT_EQ(list.ProjectorStateAt(t), show::TProjectorState{}) << "t " << t;
    // Brightness of projector 8 sampled at frames 4 to 9. Divided by 4 these give the data bytes
    // 1, 3, 5, 8, 10 and 12 expected below.
    const std::array<int32_t, 6> fadeIn{4, 14, 23, 32, 42, 51};
    for (std::size_t n = 0; n < fadeIn.size(); ++n)
        ASSERT_EQ(generated.Lists[8].ProjectorStateAt(int32_t(160 + 40 * n)),
                  (show::TProjectorState{0, false, fadeIn[n]}));
    ASSERT_EQ(firstCueOf(generated, 8).Start, 139);
    // A wait in frame 3, and an aux cue that acts after 40 ms: relays 0 and
    // 3 (3 is not compared, but sent) and dimmer 2 at full level at once.
    firstCueOf(generated, 8).WaitUp = true;
    AuxShow aux;
    // Relay mask 0x0009 sets relays 0 and 3, and mask 0x0004 selects dimmer 2. Level 1000 becomes
    // 1000 / 4 = 250 in data byte 2 of the frame-2 aux record.
    aux.add(40, 0x0009, 0x0004, 1000);

    TAVQuintA quinta;
    const TBytes file = ComposeQnoTrack(generated.ListPointers(), aux.List, quinta);

    TBytes expected = headerBytes();
    // Frame 0: nothing changed (aux block, counter 0); frame 1: nothing
    // changed (projector block, every position). No records.
    appendRecord(expected, 0x40000002, 0x0000, 0x0009, only(2, 250)); // the aux cue
    // 0x80000003 is the stop flag plus frame 3 with type 0. Its data bytes are all zero because
    // every projector is still dark then.
    appendRecord(expected, 0x80000003, 0x0000, 0x0000, {});           // the stop: brightness bytes
    // Projector 8 fades in; the others alternate position and brightness.
    appendRecord(expected, 0x00000004, 0xFEFF, 0x0000, only(8, 1));
    appendRecord(expected, 0x00000005, 0x0000, 0x0000, only(8, 3));
    appendRecord(expected, 0x00000006, 0xFEFF, 0x0000, only(8, 5));
    appendRecord(expected, 0x00000007, 0x0000, 0x0000, only(8, 8));
    appendRecord(expected, 0x00000008, 0xFEFF, 0x0000, only(8, 10));
    appendRecord(expected, 0x00000009, 0x0000, 0x0000, only(8, 12));
    // Only the leading records are pinned; the rest of the 20 s show follows after them.
    ASSERT_GE(file.size(), expected.size());
    EXPECT_EQ(TBytes(file.begin(), file.begin() + std::ptrdiff_t(expected.size())), expected);
}

TEST(QnoTrack, WaitFramesAreAscendingAndEachFrameOnce) {
    TGeneratedShow generated({.Seed = 5, .CueCount = 32, .Duration = 20000});
    show::TCue& a = firstCueOf(generated, 0);
    show::TCue& b = firstCueOf(generated, 1);
    show::TCue& c = firstCueOf(generated, 2);
    // WaitUp frames come from the first time and WaitDown frames from the fourth, divided by 40
    // and rounded down. a gives 400/40 = 10, b gives 439/40 = 10 and 2010/40 = 50, and c gives
    // 441/40 = 11. The duplicate 10 appears once and the result is sorted.
    a.SetTimes(400, 500, 3000, 2000);
    b.SetTimes(439, 600, 3000, 2010);
    c.SetTimes(100, 200, 3000, 441);
    a.WaitUp = true;   // frame 10
    b.WaitUp = true;   // frame 10 again
    b.WaitDown = true; // frame 50
    c.WaitDown = true; // frame 11
    EXPECT_EQ(control::QnoWaitFrames(generated.ListPointers()), (std::vector<int32_t>{10, 11, 50}));
}

TEST(QnoTrack, EveryWaitFrameAndNoOtherIsAStopRecord) {
    TGeneratedShow generated({.Seed = 11, .CueCount = 64, .Duration = 30000});
    int32_t n = 0;
    for (const auto& cue : generated.Cues) {
        // Cues 0, 3, 6 and so on get WaitUp, and cues 0, 5, 10 and so on get WaitDown, which
        // leaves enough waits to pass the 10-frame check.
        cue->WaitUp = n % 3 == 0;
        cue->WaitDown = n % 5 == 0;
        ++n;
    }
    const std::vector<int32_t> waits = control::QnoWaitFrames(generated.ListPointers());
    const int32_t frames = generated.Lists[0].ShowEnd / 40;
    // Only wait frames inside 0 up to ShowEnd/40 can appear as records, so the others are filtered
    // out of the expectation.
    std::vector<int32_t> expected;
    for (const int32_t frame : waits)
        if (frame >= 0 && frame < frames)
            expected.push_back(frame);
    ASSERT_GT(expected.size(), 10u);

    const show::TAuxList noAux;
    TAVQuintA quinta;
    const TBytes file = ComposeQnoTrack(generated.ListPointers(), noAux, quinta);
    std::vector<int32_t> stops;
    for (std::size_t at = QnoHeaderSize; at + 24 <= file.size(); at += 24) {
        const uint32_t word = uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 |
                              uint32_t(file[at + 3]) << 24;
        // The top bit marks a stop. The mask 0x0FFFFFFF keeps the frame number and drops the type
        // bits.
        if ((word & 0x80000000u) != 0)
            stops.push_back(int32_t(word & 0x0FFFFFFFu));
    }
    EXPECT_EQ(stops, expected);
}

TEST(QnoTrack, RecordsFollowTheShowInFrameOrder) {
    TGeneratedShow generated({.Seed = 21, .CueCount = 80, .Duration = 30000});
    AuxShow aux;
    aux.add(1000, 0x0003, 0x00F0, 600);
    aux.add(5000, 0x0100, 0x0001, 250);
    aux.add(9000, 0x0002, 0xFFFF, 0);
    TAVQuintA quinta;
    const TBytes file = ComposeQnoTrack(generated.ListPointers(), aux.List, quinta);
    // The header is followed by whole 24-byte records only, and with these aux cues there are more
    // than 100 of them.
    ASSERT_EQ((file.size() - QnoHeaderSize) % 24, 0u);
    ASSERT_GT(file.size(), QnoHeaderSize + 24 * 100);

    const show::TAuxListSnapshot auxState(aux.List);
    int32_t lastFrame = -1;
    for (std::size_t at = QnoHeaderSize; at < file.size(); at += 24) {
        // The top byte contributes only its low nibble to the frame number. The type comes from
        // bits 4 to 6 of that byte, so the stop flag does not change the type.
        const int32_t frame = int32_t(file[at] | file[at + 1] << 8 | file[at + 2] << 16 | (file[at + 3] & 0x0F) << 24);
        const int32_t type = (file[at + 3] >> 4) & 7;
        const uint16_t selection = uint16_t(file[at + 4] | file[at + 5] << 8);
        const uint16_t value = uint16_t(file[at + 6] | file[at + 7] << 8);
        // Frames strictly increase, so no frame has two records.
        ASSERT_GT(frame, lastFrame);
        lastFrame = frame;
        const int32_t t = frame * 40;
        SCOPED_TRACE(frame);
        if (type == 0) {
            uint16_t snaps = 0;
            for (int32_t i = 0; i < 16; ++i) {
                const show::TProjectorState state = generated.Lists[std::size_t(i)].ProjectorStateAt(t);
                snaps = uint16_t(snaps | (state.Snap ? 1u << i : 0u));
                const uint8_t sent = file[at + 8 + std::size_t(i)];
                // A set selection bit means the byte carries the projector's slot. A clear bit
                // means it carries brightness / 4.
                if ((selection >> i & 1) != 0)
                    ASSERT_EQ(sent, uint8_t(state.Slot)) << "projector " << i;
                else
                    ASSERT_EQ(sent, state.Brightness / 4) << "projector " << i;
            }
            // In a projector block the value is the mask of projectors whose state has Snap set,
            // with bit i for projector i.
            ASSERT_EQ(value, snaps);
        } else {
            // Any record that is not a projector block must be an aux block: type 4, selection 0,
            // the relay mask as value and dimmer levels / 4 as data.
            ASSERT_EQ(type, 4);
            ASSERT_EQ(selection, 0);
            ASSERT_EQ(value, uint16_t(auxState.RelayMaskAt(t)));
            for (int32_t i = 0; i < 16; ++i)
                ASSERT_EQ(file[at + 8 + std::size_t(i)], auxState.DimmerLevelAt(t, i) / 4) << "channel " << i;
        }
    }
    // No record lies at or past the show's end frame.
    EXPECT_LT(lastFrame, generated.Lists[0].ShowEnd / 40);
}

TEST(QnoTrack, ComposerStateFromBeforeTheExportDoesNotLeakIn) {
    TGeneratedShow generated({.Seed = 8, .CueCount = 32, .Duration = 10000});
    const show::TAuxList noAux;
    TAVQuintA fresh;
    TAVQuintA used;
    // Position, relay mask, stop flag and five composed frames leave state in the composer. Equal
    // output shows that ComposeQnoTrack does not carry this state into the export.
    used.SetPosition(3, 77);
    used.RelMask = 0x0F0F;
    used.Stop = true;
    for (int32_t n = 0; n < 5; ++n) {
        bool news = false;
        used.ComposeFrame(news);
    }
    EXPECT_EQ(ComposeQnoTrack(generated.ListPointers(), noAux, used),
              ComposeQnoTrack(generated.ListPointers(), noAux, fresh));
}

} // namespace
