/*
 * Tests TAVQuintA, which composes one block per ComposeFrame call, either a projector block or an
 * aux block, picked from what changed since the last send and from a frame counter, and exposes
 * the result as a TQuintaFrameRecord and as the returned cells. Each test drives a fresh composer
 * through the compose helper and reads the record that FrameRecord gives back right after the
 * call. The tests cover how blocks and news are chosen and how the counter moves, how channels
 * alternate between position and brightness, the 250-block countdown, how channel numbers wrap,
 * the layout of the frame word and the record bytes, agreement between the cells and the records,
 * Reset, and isolation between composers.
 */
#include "control/av_quinta.h"

#include "control/testing/quinta_decoder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using control::QuintaAuxBlock;
using control::QuintaProjectorBlock;
using control::TAVQuintA;
using control::TQuintaFrameRecord;

// Holds both outputs of one composed frame: the news flag that ComposeFrame sets through its
// reference argument, and a copy of the record taken straight after that call.
struct Composed {
    bool News = false;
    TQuintaFrameRecord Record;
};

// FrameRecord is read after ComposeFrame, so it describes the frame that was just composed; read
// beforehand, it would describe the frame before.
Composed compose(TAVQuintA& Quinta) {
    Composed out;
    Quinta.ComposeFrame(out.News);
    out.Record = Quinta.FrameRecord();
    return out;
}

// The block type sits in bits 28 to 30 of the frame word. Bit 31 is the stop flag and is left out,
// so 0xC000007B gives 4, the same as 0x4000007B.
uint8_t blockType(const TQuintaFrameRecord& Record) { return uint8_t((Record.FrameWord >> 28) & 7); }

/// Composes unchanged frames until the counter reaches Counter (counting
/// from a fresh composer).
void advanceCounterTo(TAVQuintA& Quinta, int32_t Counter) {
    // Only frames with no news move the counter, and a fresh composer starts out with none. If the
    // counter stopped moving here, this loop would never end.
    while (Quinta.FrameCounter() < Counter)
        compose(Quinta);
}

// The frame word 0x40000000 is the aux type with frame 0 and no stop. Value and mask are 0 because
// no relay or level is set.
TEST(AVQuintA, FirstFrameOfAnAllZeroStateIsAnAuxBlockWithoutNews) {
    TAVQuintA quinta;
    const Composed first = compose(quinta);
    EXPECT_FALSE(first.News);
    EXPECT_EQ(first.Record.FrameWord, 0x40000000u);
    EXPECT_EQ(first.Record.SelectionMask, 0);
    EXPECT_EQ(first.Record.Value, 0);
    EXPECT_EQ(quinta.FrameCounter(), 1);
}

// From the rows: with no change, counters 0 and 3 give aux and 1 and 2 give projector. A single
// kind of change sends its own block and leaves the counter where it is. Both kinds together pick
// by parity (even gives aux, odd gives projector) and advance the counter. A stop with nothing
// else changed still counts as news and advances the counter.
TEST(AVQuintA, BlockChoiceFollowsWhatChangedAndTheFrameCounter) {
    struct Case {
        std::string Name;
        int32_t CounterBefore;
        bool ProjectorChange;
        bool AuxChange;
        bool Stop;
        uint8_t Block;
        bool News;
        int32_t CounterAfter;
    };
    const std::vector<Case> cases{
        {"neither, counter 0: aux", 0, false, false, false, QuintaAuxBlock, false, 1},
        {"neither, counter 1: projector", 1, false, false, false, QuintaProjectorBlock, false, 2},
        {"neither, counter 2: projector", 2, false, false, false, QuintaProjectorBlock, false, 3},
        {"neither, counter 3: aux", 3, false, false, false, QuintaAuxBlock, false, 4},
        {"projector only keeps the counter", 1, true, false, false, QuintaProjectorBlock, true, 1},
        {"projector only at counter 3", 3, true, false, false, QuintaProjectorBlock, true, 3},
        {"aux only keeps the counter", 1, false, true, false, QuintaAuxBlock, true, 1},
        {"aux only at counter 2", 2, false, true, false, QuintaAuxBlock, true, 2},
        {"both, even counter: aux", 2, true, true, false, QuintaAuxBlock, true, 3},
        {"both, odd counter: projector", 3, true, true, false, QuintaProjectorBlock, true, 4},
        {"stop without change is news", 3, false, false, true, QuintaAuxBlock, true, 4},
        {"stop with a projector change", 1, true, false, true, QuintaProjectorBlock, true, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        TAVQuintA quinta;
        advanceCounterTo(quinta, test.CounterBefore);
        if (test.ProjectorChange)
            quinta.SetBrightness(7, 100);
        if (test.AuxChange)
            quinta.SetAuxLevel(2, 50);
        quinta.Stop = test.Stop;
        quinta.Frame = 9;

        const Composed frame = compose(quinta);
        EXPECT_EQ(blockType(frame.Record), test.Block);
        EXPECT_EQ(frame.News, test.News);
        EXPECT_EQ(quinta.FrameCounter(), test.CounterAfter);
        EXPECT_EQ(frame.Record.FrameWord & 0x0FFFFFFFu, 9u);
        EXPECT_EQ((frame.Record.FrameWord & 0x80000000u) != 0, test.Stop);
        EXPECT_FALSE(quinta.Stop) << "every block clears the stop";
    }
}

// Three of the changes are projector changes and two are aux changes. At counter 1, a row that
// comes out as an aux block shows that the change, not the counter, picked the block.
TEST(AVQuintA, EachKindOfChangeIsSeen) {
    struct Case {
        std::string Name;
        void (*Change)(TAVQuintA&);
        bool Projector; // else aux
    };
    const std::vector<Case> cases{
        {"brightness", [](TAVQuintA& q) { q.SetBrightness(15, 1); }, true},
        {"position", [](TAVQuintA& q) { q.SetPosition(0, 80); }, true},
        {"snap mask", [](TAVQuintA& q) { q.SnapMask = 0x8000; }, true},
        {"aux level", [](TAVQuintA& q) { q.SetAuxLevel(15, 250); }, false},
        {"relay", [](TAVQuintA& q) { q.RelMask = 0x0001; }, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        TAVQuintA quinta;
        advanceCounterTo(quinta, 1); // an unchanged frame here would be a projector block
        test.Change(quinta);
        const Composed frame = compose(quinta);
        EXPECT_TRUE(frame.News);
        EXPECT_EQ(blockType(frame.Record), test.Projector ? QuintaProjectorBlock : QuintaAuxBlock);
        // Sent now, so the next frame has no news.
        EXPECT_FALSE(compose(quinta).News);
    }
}

// Bit 3 of each nibble is left out of change detection: 0x8888 gives no news, while 0x7000 or
// 0x0001 does. Value still carries the full mask, that bit included.
TEST(AVQuintA, RelayBitThreeOfEachNibbleIsNoAuxChange) {
    struct Case {
        uint16_t RelMask;
        bool Change;
    };
    for (const Case& test : {Case{0x0008, false}, Case{0x0080, false}, Case{0x0800, false}, Case{0x8000, false},
                             Case{0x8888, false}, Case{0x0001, true}, Case{0x0004, true}, Case{0x0010, true},
                             Case{0x7000, true}, Case{0xFFFF, true}}) {
        SCOPED_TRACE(test.RelMask);
        TAVQuintA quinta;
        quinta.RelMask = test.RelMask;
        const Composed frame = compose(quinta);
        EXPECT_EQ(frame.News, test.Change);
        // Counter 0: the aux block goes out either way, with the whole mask.
        EXPECT_EQ(blockType(frame.Record), QuintaAuxBlock);
        EXPECT_EQ(frame.Record.Value, test.RelMask);
        EXPECT_EQ(frame.Record.SelectionMask, 0);
    }
}

// A position change at counter 0 sends a projector block instead of the counter's aux block and
// keeps the counter at 0. SelectionMask 0xFFFF marks every entry as a position.
TEST(AVQuintA, FirstProjectorBlockSendsEveryPositionThenEveryBrightness) {
    TAVQuintA quinta;
    quinta.SetPosition(5, 5);
    const Composed first = compose(quinta);
    ASSERT_TRUE(first.News);
    EXPECT_EQ(first.Record.FrameWord, 0u);
    EXPECT_EQ(first.Record.SelectionMask, 0xFFFF);
    std::array<uint8_t, 16> positions{};
    positions[5] = 5;
    EXPECT_EQ(first.Record.Data, positions);
    EXPECT_EQ(quinta.FrameCounter(), 0);

    // Nothing changes: counter 0 gives an aux block, counter 1 the next
    // projector block, in which every toggle is 0.
    EXPECT_EQ(blockType(compose(quinta).Record), QuintaAuxBlock);
    const Composed second = compose(quinta);
    EXPECT_EQ(blockType(second.Record), QuintaProjectorBlock);
    EXPECT_EQ(second.Record.SelectionMask, 0);
    EXPECT_FALSE(second.News);
}

// The two alternate only in projector blocks, so only those are collected. In 12 frames at least
// six turn up, because aux blocks come only at some counter values.
TEST(AVQuintA, UnchangedChannelsAlternatePositionAndBrightness) {
    TAVQuintA quinta;
    quinta.SetPosition(3, 40);
    quinta.SetBrightness(3, 200);
    std::vector<uint16_t> masks;
    std::vector<uint8_t> channel3;
    for (int32_t n = 0; n < 12; ++n) {
        const Composed frame = compose(quinta);
        if (blockType(frame.Record) == QuintaProjectorBlock) {
            masks.push_back(frame.Record.SelectionMask);
            channel3.push_back(frame.Record.Data[3]);
        }
    }
    // The first block: the changed position wins over the changed
    // brightness; the brightness follows in the next one.
    ASSERT_GE(masks.size(), 6u);
    EXPECT_EQ(masks[0], 0xFFFF);
    EXPECT_EQ(channel3[0], 40);
    EXPECT_EQ(masks[1], 0x0000);
    EXPECT_EQ(channel3[1], 200);
    // From the third block on, even blocks send positions (mask 0xFFFF, value 40) and odd blocks
    // send brightness (mask 0, value 200).
    for (std::size_t n = 2; n < masks.size(); ++n) {
        EXPECT_EQ(masks[n], n % 2 == 0 ? 0xFFFF : 0x0000) << "block " << n;
        EXPECT_EQ(channel3[n], n % 2 == 0 ? 40 : 200) << "block " << n;
    }
}

// Each brightness change is a projector-only change. That keeps the counter at 0, so every frame
// is a projector block, which the assertion in the loop relies on.
TEST(AVQuintA, BrightnessChangingEveryBlockLetsThePositionThroughAfter250Blocks) {
    TAVQuintA quinta;
    quinta.SetPosition(0, 12);
    compose(quinta); // the position goes out and its countdown starts at 250
    std::vector<int32_t> positionBlocks;
    for (int32_t n = 1; n <= 600; ++n) {
        // Three values, so each differs from the last two sent.
        quinta.SetBrightness(0, uint8_t(10 + n % 3));
        const Composed frame = compose(quinta);
        ASSERT_EQ(blockType(frame.Record), QuintaProjectorBlock) << "frame " << n;
        if ((frame.Record.SelectionMask & 1) != 0) {
            positionBlocks.push_back(n);
            EXPECT_EQ(frame.Record.Data[0], 12);
        } else {
            EXPECT_EQ(frame.Record.Data[0], 10 + n % 3);
        }
    }
    // The position gets through after 250 brightness blocks, at 251. Sending it starts the
    // countdown again, so it comes back at 251 + 251 = 502.
    EXPECT_EQ(positionBlocks, (std::vector<int32_t>{251, 502}));
}

// Channels are reduced to 16 entries: 18 goes to 2, -1 to 15, and aux channel 33 to 1.
TEST(AVQuintA, ChannelNumbersWrapToSixteenEntries) {
    TAVQuintA quinta;
    quinta.SetPosition(16 + 2, 9);
    quinta.SetPosition(-1, 7); // entry 15
    const Composed first = compose(quinta);
    EXPECT_EQ(first.Record.Data[2], 9);
    EXPECT_EQ(first.Record.Data[15], 7);

    TAVQuintA aux;
    aux.SetAuxLevel(33, 44);
    EXPECT_EQ(compose(aux).Record.Data[1], 44);
}

// Each word is the type bits (0x40000000 for aux, 0 for projector), plus bit 31 for a stop, plus
// the frame's low 28 bits. With 123 and an aux block that gives 0x4000007B. Setting SnapMask makes
// the projector the changed side.
TEST(AVQuintA, FrameWordCarriesTypeFrameAndStop) {
    struct Case {
        int32_t Frame;
        bool Stop;
        bool Projector;
        uint32_t Word;
    };
    for (const Case& test : {Case{123, false, false, 0x4000007Bu}, Case{123, true, false, 0xC000007Bu},
                             Case{123, true, true, 0x8000007Bu}, Case{0x0FFFFFFF, false, true, 0x0FFFFFFFu},
                             Case{-1, false, false, 0x3FFFFFFFu}}) {
        SCOPED_TRACE(test.Frame);
        TAVQuintA quinta;
        if (test.Projector)
            quinta.SnapMask = 1;
        quinta.Frame = test.Frame;
        quinta.Stop = test.Stop;
        EXPECT_EQ(compose(quinta).Record.FrameWord, test.Word);
    }
}

TEST(AVQuintA, RecordBytesAreLittleEndianWithoutPadding) {
    TQuintaFrameRecord record;
    record.FrameWord = 0xC0123456u;
    record.SelectionMask = 0xA55A;
    record.Value = 0x0102;
    for (std::size_t i = 0; i < record.Data.size(); ++i)
        record.Data[i] = uint8_t(0xE0 + i);
    // Eight header bytes come first: the word, the mask and the value, each low byte first. The
    // sixteen data bytes follow in order, giving 24 bytes with no gaps.
    const std::array<uint8_t, 24> expected{0x56, 0x34, 0x12, 0xC0, 0x5A, 0xA5, 0x02, 0x01,
                                           0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7,
                                           0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF};
    EXPECT_EQ(control::FrameRecordToBytes(record), expected);
}

TEST(AVQuintA, CellsCarryTheRecordsBlock) {
    TAVQuintA quinta;
    std::vector<uint8_t> stream;
    std::vector<TQuintaFrameRecord> records;
    for (int32_t n = 0; n < 9; ++n) {
        quinta.SetBrightness(n, uint8_t(n * 20));
        quinta.SetAuxLevel(15 - n, uint8_t(250 - n));
        // Every frame changes the snap mask, the relays, a brightness and a level, so the nine
        // blocks differ in type, mask and data. This lets the decoded stream be matched to its
        // records one to one.
        quinta.SnapMask = uint16_t(1u << n);
        quinta.RelMask = uint16_t(0x0101u << (n % 3));
        bool news = false;
        const TAVQuintA::TCells& cells = quinta.ComposeFrame(news);
        stream.insert(stream.end(), cells.begin(), cells.end());
        records.push_back(quinta.FrameRecord());
    }
    const auto decoded = control::testing::DecodeQuintaCells(stream);
    ASSERT_EQ(decoded.Blocks.size(), records.size());
    for (std::size_t n = 0; n < records.size(); ++n) {
        EXPECT_EQ(decoded.Blocks[n].BlockType, blockType(records[n]));
        EXPECT_EQ(decoded.Blocks[n].SelectionMask, records[n].SelectionMask);
        EXPECT_EQ(decoded.Blocks[n].Value, records[n].Value);
        EXPECT_EQ(decoded.Blocks[n].Data, records[n].Data);
    }
}

// Seven frames leave positions, levels and countdowns already sent. After Reset the first frame
// matches a fresh composer's: no news, the aux word for frame 0, and all-zero data, so the level
// set earlier is gone too.
TEST(AVQuintA, ResetForgetsWhatWasSentAndStartsCountdownsAgain) {
    TAVQuintA quinta;
    quinta.SetPosition(4, 60);
    quinta.SetAuxLevel(1, 90);
    quinta.RelMask = 0x0003;
    quinta.SnapMask = 0x0010;
    for (int32_t n = 0; n < 7; ++n)
        compose(quinta);
    quinta.Reset();
    EXPECT_EQ(quinta.RelMask, 0);
    EXPECT_EQ(quinta.SnapMask, 0);
    EXPECT_EQ(quinta.FrameCounter(), 0);
    const Composed first = compose(quinta);
    EXPECT_FALSE(first.News);
    EXPECT_EQ(first.Record.FrameWord, 0x40000000u);
    EXPECT_EQ(first.Record.Data, (std::array<uint8_t, 16>{}));
}

// SetVersion(97) has no effect on Version(), which still reports 100.
TEST(AVQuintA, VersionIsTheLibrarysAndCannotBeSet) {
    TAVQuintA quinta;
    quinta.SetVersion(97);
    EXPECT_EQ(quinta.Version(), 100);
}

// Between every two calls on first, the second composer is run with other channels. first must
// still produce exactly the records and news of alone, which gets the same calls on its own, so
// nothing is shared between composers.
TEST(AVQuintA, TwoComposersDoNotShareState) {
    const auto run = [](TAVQuintA& Quinta, int32_t Salt) {
        Quinta.SetBrightness(Salt, uint8_t(Salt * 3));
        Quinta.SetAuxLevel(Salt, uint8_t(Salt));
        return compose(Quinta);
    };
    TAVQuintA alone;
    TAVQuintA first;
    TAVQuintA second;
    for (int32_t n = 0; n < 20; ++n) {
        const Composed expected = run(alone, n % 16);
        run(second, (n + 5) % 16);
        const Composed got = run(first, n % 16);
        EXPECT_EQ(got.Record, expected.Record) << "frame " << n;
        EXPECT_EQ(got.News, expected.News) << "frame " << n;
    }
}

} // namespace
