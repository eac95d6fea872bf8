// The chain: working buffer sizes, linking and format flow, the order in
// which a sound component forwards its operations, and the buffer protocol.
#include "engine/tests/dsp_fakes.h"

#include "platform/main_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {
using namespace engine;
using namespace dsptest;

using Log = std::vector<std::string>;

// ---------------------------------------------------------------------------
// Working buffer size

struct WorkingSizeCase {
    // The request handed to SetBufferSize.
    int32_t bufferSize;
    // Copied into nBlockAlign; only a positive value is installed as the element's format.
    int32_t blockAlign; // 0: no format
    // What GetBufferSize must report while the element is open.
    int32_t working;
};

class WorkingBufferSize : public ::testing::TestWithParam<WorkingSizeCase> {};

// While open, GetBufferSize reports the request cut down to whole block-align frames but never
// below one frame: 2049 with 4 gives 2048, 100 with 6 gives 96, 3 with 4 gives 4, 5 with 6 gives
// 6; with no format or an align of 1 the request stands.
TEST_P(WorkingBufferSize, IsCutToWholeFramesButAtLeastOne) {
    const WorkingSizeCase c = GetParam();
    CallLog log;
    Element e(log, "E");
    WaveFormatBlock format{};
    format.Format.wFormatTag = 2; // no PCM rule may recompute the block align
    format.Format.nBlockAlign = static_cast<uint16_t>(c.blockAlign);
    if (c.blockAlign > 0)
        e.SetPWaveFormat(&format);
    e.SetBufferSize(c.bufferSize);
    EXPECT_EQ(e.GetBufferSize(), c.bufferSize); // before Open: what was asked for
    e.Open();
    EXPECT_EQ(e.GetBufferSize(), c.working);
    e.SetBufferSize(c.bufferSize + 100); // while open the working size stays
    EXPECT_EQ(e.GetBufferSize(), c.working);
    // BufferSize() keeps the latest request even while GetBufferSize holds the working value, and
    // after Close the new request shows through GetBufferSize too.
    EXPECT_EQ(e.BufferSize(), c.bufferSize + 100);
    e.Close();
    EXPECT_EQ(e.GetBufferSize(), c.bufferSize + 100);
}

// Cases sit around frame edges: exact multiples, one byte over (2049), less than one frame (3 and
// 5), no format, and an align of 1.
INSTANTIATE_TEST_SUITE_P(Cases, WorkingBufferSize,
                         ::testing::Values(WorkingSizeCase{2048, 4, 2048},
                                           WorkingSizeCase{35280, 4, 35280},
                                           WorkingSizeCase{3, 4, 4}, WorkingSizeCase{2049, 4, 2048},
                                           WorkingSizeCase{2047, 0, 2047},
                                           WorkingSizeCase{100, 6, 96}, WorkingSizeCase{5, 6, 6},
                                           WorkingSizeCase{7, 1, 7}));

// A new element asks for 2048 bytes; Start is ignored until Open, and Stop clears only Started.
TEST(DSPComponent, StartsOnlyWhenOpenAndStopLeavesItOpen) {
    CallLog log;
    Element e(log, "E");
    EXPECT_EQ(e.BufferSize(), 2048);
    e.Start();
    EXPECT_FALSE(e.Started());
    e.Open();
    e.Start();
    EXPECT_TRUE(e.Started());
    e.Stop();
    EXPECT_FALSE(e.Started());
    EXPECT_TRUE(e.Opened());
}

// Only a real change stops the element: 2048 equals the current size so it keeps running, while
// 4096 or a new format stops it and leaves the restart to the caller.
TEST(DSPComponent, ChangingBufferSizeOrFormatStopsAStartedElement) {
    CallLog log;
    Element e(log, "E");
    e.Open();
    e.Start();
    e.SetBufferSize(2048); // unchanged: keeps running
    EXPECT_TRUE(e.Started());
    e.SetBufferSize(4096);
    EXPECT_FALSE(e.Started());
    e.Start();
    const WaveFormatBlock format = pcmBlock(16, 2, 44100);
    e.SetPWaveFormat(&format);
    EXPECT_FALSE(e.Started());
}

// ---------------------------------------------------------------------------
// Linking

struct Chain {
    // All three elements write their calls to this one log.
    CallLog log;
    // Held by unique_ptr so a test can free an element in the middle of a chain or replace it with
    // one built with other flags.
    std::unique_ptr<Element> a = std::make_unique<Element>(log, "A");
    std::unique_ptr<Element> b = std::make_unique<Element>(log, "B");
    std::unique_ptr<Element> c = std::make_unique<Element>(log, "C");
    // 16-bit stereo PCM at 44100 Hz, the format pushed down the chain by the format tests.
    WaveFormatBlock format = pcmBlock(16, 2, 44100);
};

// SetInput links both directions at once, and each side records the name of the property pointing
// back at it: B's input is A's Output, A's output is B's Input; unlinking clears both names to
// empty.
TEST(DSPLinking, LinkingSetsBothSidesAndTheBackNames) {
    Chain k;
    k.b->SetInput(k.a.get());
    EXPECT_EQ(k.b->GetInput(), k.a.get());
    EXPECT_EQ(k.a->GetOutput(), k.b.get());
    EXPECT_EQ(k.b->InputBackName(), "Output");
    EXPECT_EQ(k.a->OutputBackName(), "Input");
    k.b->SetInput(nullptr);
    EXPECT_EQ(k.a->GetOutput(), nullptr);
    EXPECT_EQ(k.b->InputBackName(), "");
    EXPECT_EQ(k.a->OutputBackName(), "");
}

// An element has one output, so linking A under B detaches C first; B then receives its own copy
// of A's format.
TEST(DSPLinking, RelinkingAnOutputTakesItFromItsFormerPartner) {
    Chain k;
    k.a->SetPWaveFormat(&k.format);
    k.c->SetInput(k.a.get()); // A -> C
    ASSERT_NE(k.c->GetPWaveFormat(), nullptr);
    k.b->SetInput(k.a.get()); // now A -> B
    EXPECT_EQ(k.c->GetInput(), nullptr);
    EXPECT_EQ(k.a->GetOutput(), k.b.get());
    EXPECT_EQ(k.b->GetInput(), k.a.get());
    ASSERT_NE(k.b->GetPWaveFormat(), nullptr);
    EXPECT_EQ(k.b->GetPWaveFormat()->Format, k.format.Format);
}

// SetOutput does from above what SetInput does from below: C keeps a single input, so A is
// detached and C takes B's format, which is none.
TEST(DSPLinking, SetOutputIsTheMirrorOfSetInput) {
    Chain k;
    k.a->SetPWaveFormat(&k.format);
    k.a->SetOutput(k.c.get()); // A -> C
    k.b->SetOutput(k.c.get()); // B -> C: A loses its Output, C its old format
    EXPECT_EQ(k.a->GetOutput(), nullptr);
    EXPECT_EQ(k.c->GetInput(), k.b.get());
    EXPECT_EQ(k.b->GetOutput(), k.c.get());
    EXPECT_EQ(k.c->GetPWaveFormat(), nullptr); // B has none to give
}

struct RefusedLink {
    // Becomes the test name suffix through the name generator of the instantiation below.
    const char* name;
    // Builds the chain, then tries the link; returns what the link was.
    std::function<void(Chain&)> setup;
    // The link call that must be refused.
    std::function<void(Chain&)> attempt;
    // Expectations that the refused call changed nothing.
    std::function<void(Chain&)> check;
};

class RefusedLinks : public ::testing::TestWithParam<RefusedLink> {};

// Each case runs setup, attempt and check in that order on a fresh Chain.
TEST_P(RefusedLinks, LeaveTheChainAsItWas) {
    Chain k;
    GetParam().setup(k);
    GetParam().attempt(k);
    GetParam().check(k);
}

// A -> B -> C, linked each time from the lower element through SetInput.
const auto linearChain = [](Chain& k) {
    k.b->SetInput(k.a.get());
    k.c->SetInput(k.b.get());
};
// Exactly the links of linearChain, with both chain ends left open.
const auto linearIntact = [](Chain& k) {
    EXPECT_EQ(k.a->GetInput(), nullptr);
    EXPECT_EQ(k.a->GetOutput(), k.b.get());
    EXPECT_EQ(k.b->GetOutput(), k.c.get());
    EXPECT_EQ(k.c->GetInput(), k.b.get());
    EXPECT_EQ(k.c->GetOutput(), nullptr);
};

// Links that would close a loop (A fed from C or from B, C sending to A), link an element to
// itself, or reach an element rebuilt with other constructor flags must all fail without touching
// the existing links.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedLinks,
    ::testing::Values(
        RefusedLink{"InputFromDownstream", linearChain, [](Chain& k) { k.a->SetInput(k.c.get()); },
                    linearIntact},
        RefusedLink{"InputFromDirectOutput", linearChain,
                    [](Chain& k) { k.a->SetInput(k.b.get()); }, linearIntact},
        RefusedLink{"OutputToUpstream", linearChain, [](Chain& k) { k.c->SetOutput(k.a.get()); },
                    linearIntact},
        RefusedLink{"InputToItself", linearChain, [](Chain& k) { k.b->SetInput(k.b.get()); },
                    linearIntact},
        RefusedLink{"OutputToItself", linearChain, [](Chain& k) { k.c->SetOutput(k.c.get()); },
                    linearIntact},
        RefusedLink{"InputWithoutPublishedOutput",
                    [](Chain& k) { k.a = std::make_unique<Element>(k.log, "A", true, false); },
                    [](Chain& k) { k.b->SetInput(k.a.get()); },
                    [](Chain& k) {
                        // Neither side may be left half linked.
                        EXPECT_EQ(k.b->GetInput(), nullptr);
                        EXPECT_EQ(k.a->GetOutput(), nullptr);
                    }},
        RefusedLink{"OutputWithoutPublishedInput",
                    [](Chain& k) { k.b = std::make_unique<Element>(k.log, "B", false, true); },
                    [](Chain& k) { k.a->SetOutput(k.b.get()); },
                    [](Chain& k) { EXPECT_EQ(k.a->GetOutput(), nullptr); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Only chain elements can be connected, so a bare TMMComponent and a null pointer are both
// rejected on either side.
TEST(DSPLinking, AComponentThatIsNoChainElementIsRefused) {
    CallLog log;
    Element e(log, "E");
    TMMComponent plain;
    EXPECT_FALSE(e.CanConnectInput(&plain));
    EXPECT_FALSE(e.CanConnectOutput(&plain));
    EXPECT_FALSE(e.CanConnectInput(nullptr));
}

// ---------------------------------------------------------------------------
// Format flow

TEST(DSPFormat, FlowsDownTheWholeChainAsCopies) {
    // Setting A's format after linking carries equal copies down to B and C; none of them aliases
    // the caller's block or another element's copy.
    Chain k;
    linearChain(k);
    k.a->SetPWaveFormat(&k.format);
    for (Element* e : {k.a.get(), k.b.get(), k.c.get()}) {
        ASSERT_NE(e->GetPWaveFormat(), nullptr);
        EXPECT_EQ(e->GetPWaveFormat()->Format, k.format.Format);
        EXPECT_NE(e->GetPWaveFormat(), &k.format);
    }
    EXPECT_NE(k.b->GetPWaveFormat(), k.c->GetPWaveFormat());
}

// C is linked under B before B has any format, then B under A, and A's format still reaches C.
TEST(DSPFormat, LinkingBelowAFormatHandsItDown) {
    Chain k;
    k.a->SetPWaveFormat(&k.format);
    k.c->SetInput(k.b.get());
    k.b->SetInput(k.a.get());
    ASSERT_NE(k.c->GetPWaveFormat(), nullptr);
    EXPECT_EQ(k.c->GetPWaveFormat()->Format.nSamplesPerSec, 44100u);
}

// A has no input to take a format from, so its own format goes to the new output.
TEST(DSPFormat, AnElementWithoutInputPassesItsOwnFormatToANewOutput) {
    Chain k;
    k.a->SetPWaveFormat(&k.format);
    k.a->SetOutput(k.b.get());
    ASSERT_NE(k.b->GetPWaveFormat(), nullptr);
    EXPECT_EQ(k.b->GetPWaveFormat()->Format, k.format.Format);
}

// Unlinking B from A clears the format of B and of everything below it, while A keeps its own.
TEST(DSPFormat, UnlinkingTakesTheFormatFromEverythingDownstream) {
    Chain k;
    linearChain(k);
    k.a->SetPWaveFormat(&k.format);
    k.b->SetInput(nullptr);
    EXPECT_EQ(k.b->GetPWaveFormat(), nullptr);
    EXPECT_EQ(k.c->GetPWaveFormat(), nullptr);
    EXPECT_NE(k.a->GetPWaveFormat(), nullptr);
}

// Destroying A leaves B without input and clears the formats below, the same outcome as unlinking
// with SetInput(nullptr).
TEST(DSPFormat, FreeingTheInputLeavesNoInputAndNoFormat) {
    Chain k;
    linearChain(k);
    k.a->SetPWaveFormat(&k.format);
    k.a.reset();
    EXPECT_EQ(k.b->GetInput(), nullptr);
    EXPECT_EQ(k.b->GetPWaveFormat(), nullptr);
    EXPECT_EQ(k.c->GetPWaveFormat(), nullptr);
}

// Freeing B leaves A without output and C without input or format.
TEST(DSPFormat, FreeingAMiddleElementLeavesBothNeighboursUnlinked) {
    Chain k;
    linearChain(k);
    k.a->SetPWaveFormat(&k.format);
    k.b.reset();
    EXPECT_EQ(k.a->GetOutput(), nullptr);
    EXPECT_EQ(k.c->GetInput(), nullptr);
    EXPECT_EQ(k.c->GetPWaveFormat(), nullptr);
}

// A PCM copy loses cbSize and the extra bytes; a format with the non-PCM tag 2 keeps its extra
// bytes as given.
TEST(DSPFormat, APCMCopyDropsExtraBytesAndOthersKeepThem) {
    CallLog log;
    Element e(log, "E");
    WaveFormatBlock pcm = pcmBlock(16, 1, 22050);
    pcm.Format.cbSize = 2;
    pcm.Extra = {1, 2};
    e.SetPWaveFormat(&pcm);
    EXPECT_EQ(e.GetPWaveFormat()->Format.cbSize, 0);
    EXPECT_TRUE(e.GetPWaveFormat()->Extra.empty());
    WaveFormatBlock adpcm{};
    adpcm.Format.wFormatTag = 2;
    adpcm.Format.nBlockAlign = 512;
    adpcm.Format.cbSize = 4;
    adpcm.Extra = {9, 8, 7, 6};
    e.SetPWaveFormat(&adpcm);
    EXPECT_EQ(e.GetPWaveFormat()->Extra, adpcm.Extra);
}

// ---------------------------------------------------------------------------
// Forwarding by sound components

TEST(SoundComponent, OpensItsPartUpstreamInOrderWithItsBufferSize) {
    // Opening a sound component logs its own Open first, then walks its upstream part from the far
    // end, Mixer before Ring, handing each element the component's buffer size just before its
    // Open.
    CallLog log;
    Element mixer(log, "Mixer"), ring(log, "Ring");
    Sound out(log, "Out");
    ring.SetInput(&mixer);
    out.SetInput(&ring);
    out.SetBufferSize(35280);
    // Empties the log of the linking calls, so only what Open causes is compared.
    log.take();
    out.Open();
    EXPECT_EQ(log.take(), (Log{"Out.Open", "Mixer.SetBufferSize 35280", "Mixer.Open",
                               "Ring.SetBufferSize 35280", "Ring.Open"}));
    EXPECT_TRUE(mixer.Opened());
    EXPECT_TRUE(ring.Opened());
    EXPECT_TRUE(out.Opened());
    // No sound component sits above Out, so Out drives its own part.
    EXPECT_FALSE(out.DrivenFromUpstream());
}

// Opening In reaches down the chain in order, each element getting the default 2048 right before
// its Open; Out is opened the same way and, having a sound component above it, reports
// DrivenFromUpstream.
TEST(SoundComponent, OpensThePlainElementsDownstreamUpToTheNextSoundComponent) {
    CallLog log;
    Sound in(log, "In"), out(log, "Out");
    Element connector(log, "Conn"), ring(log, "Ring"), file(log, "File"), meter(log, "Meter");
    connector.SetInput(&in);
    ring.SetInput(&connector);
    file.SetInput(&ring);
    out.SetInput(&file);
    meter.SetInput(&out);
    log.take();
    in.Open();
    EXPECT_EQ(log.take(),
              (Log{"In.Open", "Conn.SetBufferSize 2048", "Conn.Open", "Ring.SetBufferSize 2048",
                   "Ring.Open", "File.SetBufferSize 2048", "File.Open", "Out.SetBufferSize 2048",
                   "Out.Open", "Meter.SetBufferSize 2048", "Meter.Open"}));
    EXPECT_TRUE(out.DrivenFromUpstream());
    EXPECT_FALSE(in.DrivenFromUpstream());
}

// Stop and Close both run the component's own call, then the next sound component with the element
// below it, and only then the component's own part, the upstream Src before the downstream Mid.
TEST(SoundComponent, ClosesAndStopsTheNextSoundComponentBeforeItsOwnElements) {
    CallLog log;
    Element src(log, "Src"), mid(log, "Mid"), tail(log, "Tail");
    Sound first(log, "First"), second(log, "Second");
    first.SetInput(&src);
    mid.SetInput(&first);
    second.SetInput(&mid);
    tail.SetInput(&second);
    first.Open();
    first.Start();
    log.take();
    first.Stop();
    EXPECT_EQ(log.take(), (Log{"First.Stop", "Second.Stop", "Tail.Stop", "Src.Stop", "Mid.Stop"}));
    first.Close();
    EXPECT_EQ(log.take(),
              (Log{"First.Close", "Second.Close", "Tail.Close", "Src.Close", "Mid.Close"}));
}

// With a sound component above it, Out opens alone: Src belongs to Up, and Between lies downstream
// of Up.
TEST(SoundComponent, DrivenFromUpstreamOpensOnlyThePlainElementsBetweenTheTwo) {
    CallLog log;
    Element src(log, "Src"), between(log, "Between");
    Sound upstream(log, "Up"), out(log, "Out");
    upstream.SetInput(&src);
    between.SetInput(&upstream);
    out.SetInput(&between);
    log.take();
    out.Open();
    EXPECT_EQ(log.take(), (Log{"Out.Open"}));
    EXPECT_TRUE(out.DrivenFromUpstream());
    EXPECT_FALSE(src.Opened());
    EXPECT_FALSE(between.Opened()); // upstream of the component: the upstream driver's part
}

struct ForwardedOp {
    const char* name;
    // A member pointer on the base class, so one table of cases serves Start, Pause, Restart and
    // Reset.
    void (TMMDSPComponent::*op)();
};

class ForwardedOps : public ::testing::TestWithParam<ForwardedOp> {};

// Each forwarded call logs the component first, then its part in chain order, the upstream Src
// before the downstream After; the Open beforehand lets Start act.
TEST_P(ForwardedOps, ReachEveryPlainElementOfThePartInDownstreamOrder) {
    CallLog log;
    Element src(log, "Src"), after(log, "After");
    Sound s(log, "S");
    s.SetInput(&src);
    after.SetInput(&s);
    s.Open();
    log.take();
    (s.*GetParam().op)();
    const std::string n = GetParam().name;
    EXPECT_EQ(log.take(), (Log{"S." + n, "Src." + n, "After." + n}));
}

INSTANTIATE_TEST_SUITE_P(Cases, ForwardedOps,
                         ::testing::Values(ForwardedOp{"Start", &TMMDSPComponent::Start},
                                           ForwardedOp{"Pause", &TMMDSPComponent::Pause},
                                           ForwardedOp{"Restart", &TMMDSPComponent::Restart},
                                           ForwardedOp{"Reset", &TMMDSPComponent::Reset}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Buffer protocol

TEST(DSPBuffers, ALoadWithoutASourceDeliversNothing) {
    // A has no data source of its own, so a load through B fills nothing and reports no more data.
    CallLog log;
    Element a(log, "A"), b(log, "B");
    b.SetInput(&a);
    PWaveHdr h = AllocWaveHdr(64);
    h->dwBytesRecorded = 0;
    bool more = false;
    b.BufferLoad(h, more);
    EXPECT_EQ(h->dwBytesRecorded, 0u);
    EXPECT_FALSE(more);
    FreeWaveHdr(h);
    // FreeWaveHdr also sets the caller's pointer to null.
    EXPECT_EQ(h, nullptr);
}

// OnBufferLoad sees the header while dwBytesRecorded is still 0; only after that does the
// CountingSource upstream fill all 64 bytes and report more data.
TEST(DSPBuffers, ALoadFiresTheEventWithTheEmptyBufferBeforeAskingUpstream) {
    CallLog log;
    CountingSource src(log, "Src", 100);
    Element e(log, "E");
    e.SetInput(&src);
    std::vector<uint32_t> seen;
    e.OnBufferLoad = [&](TObject*, PWaveHdr h, bool&) { seen.push_back(h->dwBytesRecorded); };
    PWaveHdr h = AllocWaveHdr(64);
    h->dwBufferLength = 64;
    bool more = false;
    e.BufferLoad(h, more);
    EXPECT_EQ(seen, (std::vector<uint32_t>{0}));
    EXPECT_EQ(h->dwBytesRecorded, 64u);
    EXPECT_TRUE(more);
    FreeWaveHdr(h);
}

// BufferReady fires the element's own event and then hands the header to its output, so the events
// run in chain order and the sink receives the buffer once.
TEST(DSPBuffers, AReadyBufferRunsDownElementByElementEventFirst) {
    CallLog log;
    Element a(log, "A"), b(log, "B");
    CollectingSink sink(log, "Sink");
    b.SetInput(&a);
    sink.SetInput(&b);
    std::vector<std::string> order;
    a.OnBufferReady = [&](TObject*, PWaveHdr) { order.push_back("A"); };
    b.OnBufferReady = [&](TObject*, PWaveHdr) { order.push_back("B"); };
    sink.OnBufferReady = [&](TObject*, PWaveHdr) { order.push_back("Sink"); };
    PWaveHdr h = AllocWaveHdr(8);
    h->dwBytesRecorded = 8;
    a.BufferReady(h);
    EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "Sink"}));
    EXPECT_EQ(sink.buffers(), 1);
    FreeWaveHdr(h);
}

// One allocation holds the header followed directly by dwBufferLength data bytes, with the data,
// Looping and PlayingBuffer all zeroed.
TEST(DSPBuffers, AHeaderHoldsItsDataDirectlyBehindItZeroFilled) {
    PWaveHdr h = AllocWaveHdr(32);
    EXPECT_EQ(h->lpData, reinterpret_cast<uint8_t*>(h + 1));
    EXPECT_EQ(h->dwBufferLength, 32u);
    EXPECT_EQ(h->Looping, 0);
    EXPECT_EQ(h->PlayingBuffer, nullptr);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(h->lpData[i], 0);
    FreeWaveHdr(h);
}

// ---------------------------------------------------------------------------
// SynchronizeDSP

TEST(SynchronizeDSP, FromADSPThreadRunsOnTheMainThreadAndWaits) {
    // Registers the test thread as the main thread that isMainThread and SynchronizeDSP compare
    // against.
    platform::setMainThread();
    CallLog log;
    Element owner(log, "Owner");
    bool ranOnMain = false;
    std::atomic<bool> afterCall{false};
    TMMDSPThread* self = nullptr;
    // BodyThread runs the lambda on a DSP thread owned by owner, and Current() inside it returns
    // that thread.
    BodyThread thread(&owner, [&] {
        self = TMMDSPThread::Current();
        SynchronizeDSP([&] { ranOnMain = platform::isMainThread(); });
        afterCall = ranOnMain; // the call has returned only after the main thread ran it
    });
    thread.Resume();
    // The main thread must run the synchronised call while it waits here; the DSP thread can only
    // finish once that call has run.
    EXPECT_TRUE(thread.WaitFor(-1));
    EXPECT_TRUE(ranOnMain);
    EXPECT_TRUE(afterCall);
    EXPECT_EQ(self, &thread);
    EXPECT_EQ(thread.Component(), &owner);
}

// On the main thread, and on a std::thread that is no DSP thread so that Current() is null,
// SynchronizeDSP calls the function at once on the calling thread.
TEST(SynchronizeDSP, FromAnyOtherThreadCallsDirectly) {
    platform::setMainThread();
    bool onMain = false;
    SynchronizeDSP([&] { onMain = platform::isMainThread(); });
    EXPECT_TRUE(onMain);
    bool ranInWorker = false;
    std::thread other([&] {
        EXPECT_EQ(TMMDSPThread::Current(), nullptr);
        SynchronizeDSP([&] { ranInWorker = !platform::isMainThread(); });
    });
    other.join();
    EXPECT_TRUE(ranInWorker);
}

} // namespace
