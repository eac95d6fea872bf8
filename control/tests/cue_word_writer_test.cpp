#include "control/cue_word_writer.h"

#include "control/controller_events.h"
#include "control/cue_signal.h"
#include "control/testing/noise.h"
#include "show/aux_list.h"
#include "show/show_snapshot.h"
#include "show/testing/generated_show.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

namespace {

using control::AddCheckNibble;
using control::CueSignalBufferBytes;
using control::TControllerEvent;
using control::TCueSignalEncoder;
using control::TCueSignalSources;
using control::TKlx3List;
using control::testing::noise;
using TBytes = std::vector<uint8_t>;

bool leftBit(const TBytes& Stream, std::size_t Frame) {
    return (Stream[Frame * 4] & 1u) != 0;
}

// --- A receiver of our own --------------------------------------------------------

/// The bits of the two-tone signal in bit 0 of the left channel, from frame
/// First on: every bit begins with a rising edge; a 0 is one long cycle
/// (22 frames a half), a 1 two short ones (11). A skipped frame carries the
/// audio's bit and lengthens one run by a frame, which the threshold
/// between short and long absorbs.
std::vector<int> decodeTones(const TBytes& Stream, std::size_t First) {
    struct Run {
        bool Level;
        int32_t Length;
    };
    std::vector<Run> runs;
    for (std::size_t f = First; f < Stream.size() / 4; ++f) {
        const bool level = leftBit(Stream, f);
        if (runs.empty() || runs.back().Level != level)
            runs.push_back({level, 0});
        ++runs.back().Length;
    }
    std::vector<int> bits;
    std::size_t i = 0;
    while (i < runs.size()) {
        EXPECT_TRUE(runs[i].Level) << "a bit must begin high, run " << i;
        if (!runs[i].Level)
            return bits;
        const bool zero = runs[i].Length >= 17;
        bits.push_back(zero ? 0 : 1);
        i += zero ? 2 : 4;
    }
    return bits;
}

/// The words of a bit stream that begins on a word boundary; each frame's
/// 0, nine 1s and the characters' start and stop bits are checked.
std::vector<uint32_t> wordsOf(const std::vector<int>& Bits) {
    std::vector<uint32_t> words;
    for (std::size_t w = 0; w + 50 <= Bits.size(); w += 50) {
        const int* b = &Bits[w];
        EXPECT_EQ(b[0], 0) << "word " << words.size();
        for (int i = 1; i <= 9; ++i)
            EXPECT_EQ(b[i], 1) << "word " << words.size();
        uint32_t word = 0;
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(b[10 + 10 * c], 0);
            EXPECT_EQ(b[19 + 10 * c], 1);
            uint32_t byte = 0;
            for (int bit = 0; bit < 8; ++bit)
                byte |= uint32_t(b[11 + 10 * c + bit]) << bit;
            word = word << 8 | byte;
        }
        words.push_back(word);
    }
    return words;
}

/// The check a receiver makes: the nibble in bits 4-7 plus both nibbles of
/// the byte sum (those bits cleared) is 0 mod 16.
bool checkNibbleValid(uint32_t Word) {
    const uint32_t check = (Word >> 4) & 15;
    const uint32_t w = Word & ~0xF0u;
    const uint32_t s = ((w >> 24) + ((w >> 16) & 0xFF) + ((w >> 8) & 0xFF) + (w & 0xFF)) % 256;
    return (check + s % 16 + s / 16) % 16 == 0;
}

uint16_t unspread(uint32_t Word) {
    return uint16_t(((Word >> 24) & 15) | ((Word >> 16) & 15) << 4 | ((Word >> 8) & 15) << 8 |
                    (Word & 15) << 12);
}

/// The projector and relay state a controller builds from the words.
struct Receiver {
    std::array<int32_t, 16> Positions{};
    uint16_t Snap = 0;
    uint16_t Lamps = 0;
    uint16_t Relays = 0; // bits 3, 7, 11 and 15 are not carried
    uint16_t Pulses = 0;

    void take(uint32_t Word) {
        const uint32_t type = Word >> 28;
        switch (type) {
        case 0xE: {
            const int32_t pair = int32_t(((Word >> 24) & 15) + 6) % 8;
            Positions[std::size_t(2 * pair)] = int32_t((Word >> 16) & 0xFF) - 1;
            Positions[std::size_t(2 * pair + 1)] = int32_t((Word >> 8) & 0xFF) - 1;
            break;
        }
        case 0xC:
            Snap = unspread(Word);
            break;
        case 0x9:
        case 0x1:
            Lamps = unspread(Word);
            break;
        case 0x3:
            Lamps = uint16_t(Lamps | unspread(Word));
            break;
        case 0xD:
            Pulses = uint16_t(~unspread(Word));
            break;
        case 0x4:
            Pulses = unspread(Word);
            break;
        case 0xF: {
            uint16_t relays = 0;
            for (int k = 0; k < 4; ++k)
                for (int b = 0; b < 3; ++b)
                    if (Word >> (26 - 8 * k - b) & 1)
                        relays = uint16_t(relays | 1 << (4 * k + b));
            Relays = relays;
            break;
        }
        default:
            break;
        }
    }
};

/// The state after every event up to tick Tick, applied as a controller does.
Receiver stateAfter(const std::vector<TControllerEvent>& Events, int32_t Tick) {
    Receiver state;
    for (const TControllerEvent& e : Events) {
        if (e.Time > Tick)
            break;
        switch (e.Kind) {
        case control::ekPosition:
            state.Positions[std::size_t(control::BitIndex(e.Mask))] = e.Param % 81;
            break;
        case control::ekSnap:
            state.Snap ^= e.Mask;
            break;
        case control::ekLamp:
            state.Lamps ^= e.Mask;
            break;
        case control::ekLevel:
            state.Lamps |= e.Mask;
            break;
        case control::ekRelays:
            state.Relays ^= e.Mask;
            break;
        case control::ekPulseOn:
            state.Pulses |= e.Mask;
            break;
        case control::ekPulseOff:
            state.Pulses = uint16_t(state.Pulses & ~e.Mask);
            break;
        default:
            break;
        }
    }
    state.Relays &= 0x7777;
    return state;
}

struct CompiledShow {
    show::testing::TGeneratedShow Generated;
    show::TAuxList NoAux;
    show::TShowSnapshotStore Store;

    explicit CompiledShow(uint32_t Seed) : Generated({Seed, 50, 20000, false}) {
        Store.Publish(show::MakeShowSnapshot(Generated.ListPointers(), Generated.Curves));
    }
    TKlx3List compile() const { return TKlx3List(Generated.ListPointers(), NoAux, nullptr); }
};

TBytes renderWords(TCueSignalEncoder& Encoder, int32_t Buffers, bool Standing = false,
                   int32_t Position = 0) {
    TBytes stream;
    for (int32_t i = 0; i < Buffers; ++i) {
        TBytes buffer = noise(CueSignalBufferBytes, 100 + uint32_t(i));
        if (Standing)
            Encoder.EncodeCueWordsAt(buffer, Position);
        else
            Encoder.EncodeCueWords(buffer);
        stream.insert(stream.end(), buffer.begin(), buffer.end());
    }
    return stream;
}

// --- Check nibble ----------------------------------------------------------------

TEST(CueWordWriter, CheckNibbleTakesTheFloorModulo) {
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0xDFDFDF0Fu, 0xDFDFDFAFu}, // the standing cycle's end word
        {0xDFDFDFFFu, 0xDFDFDFAFu}, // whatever bits 4-7 held before
        {0x00000000u, 0x00000000u}, {0xE2010100u, 0xE20101E0u},
        {0x10000000u, 0x100000F0u}, {0xFFFFFF0Fu, 0xFFFFFF4Fu},
    };
    for (const auto& [word, expected] : cases)
        EXPECT_EQ(AddCheckNibble(word), expected) << std::hex << word;
    std::mt19937 random(5);
    for (int i = 0; i < 2000; ++i) {
        const uint32_t word = uint32_t(random());
        const uint32_t checked = AddCheckNibble(word);
        EXPECT_TRUE(checkNibbleValid(checked)) << std::hex << word;
        EXPECT_EQ(checked & ~0xF0u, word & ~0xF0u);
    }
}

// --- Frames -----------------------------------------------------------------------

TEST(CueWordWriter, FourWordsFillTheBufferAndNothingPastIt) {
    // 8820 frames of a larger block: 200 slots are four words of 2205.
    control::TCueWordWriter writer;
    writer.Start(0, nullptr);
    TBytes block((8820 + 100) * 4, 0xFF);
    writer.EncodeCueWords(std::span<uint8_t>(block.data(), block.size()), 200, 44100);
    for (std::size_t f = 8820; f < block.size() / 4; ++f)
        ASSERT_EQ(block[f * 4], 0xFF) << f;
    EXPECT_FALSE(leftBit(block, 8819)); // the last stop bit ends low
    for (std::size_t w = 0; w < 4; ++w) {
        EXPECT_EQ(block[w * control::CueWordFrames * 4], 0xFF) << "skipped frame before word " << w;
        EXPECT_TRUE(leftBit(block, w * control::CueWordFrames + 1));
    }
    EXPECT_EQ(writer.WordCounter, 200);
}

TEST(CueWordWriter, OneBitSlotIsTwoOrOneSquareCycles) {
    for (bool bit : {false, true}) {
        for (bool skip : {false, true}) {
            TBytes buffer(50 * 4, 0x00);
            control::TLsbCursor cursor(buffer, 0);
            control::WriteFskBit(cursor, bit, skip);
            EXPECT_EQ(cursor.Position(), 44 + (skip ? 1 : 0));
            std::string pattern;
            for (int32_t f = 0; f < 50; ++f)
                pattern += leftBit(buffer, std::size_t(f)) ? '1' : '0';
            const std::string half1(11, '1'), half0(11, '0');
            const std::string body =
                bit ? half1 + half0 + half1 + half0 : half1 + half1 + half0 + half0;
            EXPECT_EQ(pattern.substr(skip ? 1 : 0, 44), body);
            EXPECT_EQ(buffer[1], 0) << "the right sample is never touched";
        }
    }
}

// --- Running words ------------------------------------------------------------------

struct RunningCase {
    int32_t Position;
    int32_t SampleRate;
};

class CueWordRunning : public ::testing::TestWithParam<RunningCase> {};

// Every whole word decodes to what the event list gives at its time, with a
// valid check nibble, and the receiver's state follows the events.
TEST_P(CueWordRunning, WordsDecodeBackToTheEventList) {
    const RunningCase c = GetParam();
    CompiledShow shown(11);
    TKlx3List events = shown.compile();
    TKlx3List reference = shown.compile();
    ASSERT_GT(events.Count(), 10);

    TCueSignalEncoder encoder;
    TCueSignalSources sources;
    sources.Show = &shown.Store;
    sources.Events = &events;
    sources.SampleRate = c.SampleRate;
    encoder.StartCueSignal(c.Position, 200, sources);
    const int32_t buffers = 200; // 40 s of slots: the show, its homing and a quiet tail
    const TBytes stream = renderWords(encoder, buffers);

    // The first whole word begins at the first multiple of 50 slots.
    const int32_t lead = (50 - c.Position % 50) % 50;
    const std::size_t leadFrames = std::size_t(lead) * 44 + std::size_t((lead + 9) / 10);
    const std::vector<uint32_t> words = wordsOf(decodeTones(stream, leadFrames + 1));
    ASSERT_EQ(int32_t(words.size()), (buffers * 200 - lead) / 50);

    // The reference list: located at the start, its start word taken and
    // dropped, then one word per 2205 frames at the time of its first frame.
    reference.Locate(c.Position);
    const uint16_t speed = reference.CurrentSpeed;
    reference.CueWordAt(c.Position);
    reference.CurrentSpeed = speed;
    Receiver receiver;
    int32_t checkpoints = 0;
    for (std::size_t k = 0; k < words.size(); ++k) {
        const int64_t slots = lead + 50 * int64_t(k);
        const int32_t t = int32_t(c.Position + slots * 44100 / c.SampleRate);
        if (k > 0)
            reference.LastWordTime = t - 50;
        ASSERT_EQ(words[k], AddCheckNibble(reference.CueWordAt(t))) << "word " << k << " at " << t;
        ASSERT_TRUE(checkNibbleValid(words[k])) << k;
        receiver.take(words[k]);

        // Where the show has been quiet for 1.5 s and every due event is
        // out, two idle cycles have repeated the whole state.
        const int32_t tick = t / 50;
        const auto& all = events.Events();
        const bool quiet = std::none_of(all.begin(), all.end(), [&](const TControllerEvent& e) {
            return e.Time > tick - 30 && e.Time <= tick;
        });
        if (!quiet || t < c.Position + 1500)
            continue;
        const Receiver expected = stateAfter(all, tick);
        EXPECT_EQ(receiver.Positions, expected.Positions) << "at " << t;
        EXPECT_EQ(receiver.Snap, expected.Snap) << "at " << t;
        EXPECT_EQ(receiver.Lamps, expected.Lamps) << "at " << t;
        EXPECT_EQ(receiver.Relays & 0x7777, expected.Relays) << "at " << t;
        ++checkpoints;
    }
    EXPECT_GT(checkpoints, 10);
}

INSTANTIATE_TEST_SUITE_P(Starts, CueWordRunning,
                         ::testing::Values(RunningCase{0, 44100}, RunningCase{1030, 44100},
                                           RunningCase{0, 48000}, RunningCase{1030, 48000}));

// At 48000 Hz words come every 45.9375 ms. Events that fall due together
// still go out one per word, each once, in list order.
TEST(CueWordWriter, EventsOfOneTickAllGoOutAt48000Hz) {
    std::vector<TControllerEvent> list;
    for (int32_t p = 0; p < 6; ++p) {
        TControllerEvent e;
        e.Time = 20; // 1000 ms
        e.Kind = control::ekPosition;
        e.Mask = uint16_t(1 << (2 * p));
        e.Param = uint16_t(10 + p);
        e.Order = p;
        list.push_back(e);
    }
    for (int32_t rate : {44100, 48000}) {
        TKlx3List events = TKlx3List::FromEvents(list);
        show::TShowSnapshotStore store;
        TCueSignalEncoder encoder;
        TCueSignalSources sources;
        sources.Show = &store;
        sources.Events = &events;
        sources.SampleRate = rate;
        encoder.StartCueSignal(0, 200, sources);
        const std::vector<uint32_t> words = wordsOf(decodeTones(renderWords(encoder, 10), 1));
        // Event words are the position pairs that carry a new position;
        // the idle cycle repeats them afterwards.
        std::vector<uint32_t> firstSeen;
        Receiver receiver;
        for (uint32_t w : words) {
            const Receiver before = receiver;
            receiver.take(w);
            if (receiver.Positions != before.Positions)
                firstSeen.push_back(w & 0xFFFFFF00u);
        }
        ASSERT_EQ(firstSeen.size(), 6u) << rate;
        for (std::size_t p = 0; p < 6; ++p)
            EXPECT_EQ(firstSeen[p],
                      (0xE0u + uint32_t((p + 2) % 8)) << 24 | uint32_t(11 + p) << 16 | 1u << 8)
                << rate;
    }
}

TEST(CueWordWriter, APositionEventForProjectorFiveToSlotZeroSendsPairTwo) {
    TControllerEvent away;
    away.Time = 2;
    away.Kind = control::ekPosition;
    away.Mask = 1 << 5;
    away.Param = 7;
    TControllerEvent home = away;
    home.Time = 40;
    home.Param = 0;
    home.Order = 1;
    TKlx3List events = TKlx3List::FromEvents({away, home});
    show::TShowSnapshotStore store;
    TCueSignalEncoder encoder;
    TCueSignalSources sources;
    sources.Show = &store;
    sources.Events = &events;
    encoder.StartCueSignal(0, 200, sources);
    const std::vector<uint32_t> words = wordsOf(decodeTones(renderWords(encoder, 15), 1));
    ASSERT_GT(words.size(), 41u);
    EXPECT_EQ(words[2] & 0xFFFFFF00u, 0xE4010800u);
    EXPECT_EQ(words[40] & 0xFFFFFF00u, 0xE4010100u);
}

// A fade whose speed has no letter needs the speed word first. A start on
// the fade's doorstep must not swallow it in the word that is never sent.
TEST(CueWordWriter, ASpeedWordDueAtTheStartIsSentWhole) {
    TControllerEvent fade;
    fade.Time = 40;
    fade.Kind = control::ekLevel;
    fade.Mask = 1;
    fade.Param = 12; // no letter
    fade.Value = 5;
    for (int32_t position : {0, 1030}) {
        TKlx3List events = TKlx3List::FromEvents({fade});
        show::TShowSnapshotStore store;
        TCueSignalEncoder encoder;
        TCueSignalSources sources;
        sources.Show = &store;
        sources.Events = &events;
        encoder.StartCueSignal(position, 200, sources);
        const int32_t lead = (50 - position % 50) % 50;
        const std::size_t leadFrames = std::size_t(lead) * 44 + std::size_t((lead + 9) / 10);
        const std::vector<uint32_t> words =
            wordsOf(decodeTones(renderWords(encoder, 2), leadFrames + 1));
        ASSERT_FALSE(words.empty());
        // Relay-speed word: speed 12 is nibble (12 + 1) div 2 = 6 in byte 1.
        EXPECT_EQ(words[0] & 0xF000F000u, 0xF0006000u) << position;
    }
}

// --- Standing cycle ------------------------------------------------------------------

TEST(CueWordWriter, StandingCycleRepeatsTheStateAtThePosition) {
    CompiledShow shown(4);
    const show::TShowSnapshot& model = *shown.Store.Current();
    const int32_t position = 9000;
    control::TCueWordWriter writer;

    std::array<int32_t, 16> positions{};
    std::array<int32_t, 16> levels{};
    uint16_t snaps = 0;
    for (int32_t i = 0; i < 16; ++i) {
        const show::TProjectorState state = model.ProjectorStateAt(i, position);
        positions[std::size_t(i)] =
            state.Slot % (model.Projectors[std::size_t(i)].ProjSettings.clampedDiaMax() + 1);
        levels[std::size_t(i)] = (state.Brightness + 49) / 100; // to the nearest 100, 50 going down
        snaps = uint16_t(snaps | (state.Snap ? 1 << i : 0));
    }
    for (int cycle = 0; cycle < 2; ++cycle) {
        for (uint32_t k = 0; k < 8; ++k)
            EXPECT_EQ(writer.StandingWord(model, position),
                      (0xE0u + (k + 2) % 8) << 24 | uint32_t(positions[2 * k] % 81 + 1) << 16 |
                          uint32_t(positions[2 * k + 1] % 81 + 1) << 8);
        EXPECT_EQ(writer.StandingWord(model, position), 0xC0E0C000u | TKlx3List::MaskWord(snaps));
        EXPECT_EQ(writer.StandingWord(model, position), TKlx3List::RelayWord(0) | 0x1000u);
        uint16_t lamps = 0;
        for (int32_t i = 0; i < 16; ++i)
            lamps = uint16_t(lamps | (levels[std::size_t(i)] != 0 ? 1 << i : 0));
        EXPECT_EQ(writer.StandingWord(model, position), 0x9000A000u | TKlx3List::MaskWord(lamps));
        for (uint32_t level = 1; level <= 10; ++level) {
            uint16_t mask = 0;
            for (int32_t i = 0; i < 16; ++i)
                mask = uint16_t(mask | (levels[std::size_t(i)] == int32_t(level) ? 1 << i : 0));
            EXPECT_EQ(writer.StandingWord(model, position),
                      0x30001000u | level << 20 | TKlx3List::MaskWord(mask))
                << level;
        }
        EXPECT_EQ(writer.StandingWord(model, position), control::StandingEndWord);
        EXPECT_EQ(writer.StandingIndex(), 0);
    }
}

TEST(CueWordWriter, StandingSignalDecodesToTheCycleWithEndWordDfDfDfAf) {
    CompiledShow shown(6);
    TCueSignalEncoder encoder;
    TCueSignalSources sources;
    sources.Show = &shown.Store;
    encoder.StartCueSignal(0, 200, sources);
    const TBytes stream = renderWords(encoder, 8, true, 4321);
    // Each word is built at the first slot of its frame and sent in it.
    const std::vector<uint32_t> words = wordsOf(decodeTones(stream, 1));
    ASSERT_EQ(words.size(), 32u);
    control::TCueWordWriter reference;
    for (std::size_t k = 0; k < words.size(); ++k) {
        EXPECT_EQ(words[k], AddCheckNibble(reference.StandingWord(*shown.Store.Current(), 4321)))
            << k;
        EXPECT_TRUE(checkNibbleValid(words[k]));
    }
    EXPECT_EQ(words[21], 0xDFDFDFAFu);
}

} // namespace
