/*
 * Binds the compression manager once per process, finds routes of at most four streams from one
 * wave format to another, and runs chains built from them. CanConvert and CreateAcmConverter both
 * plan with planRoute. planRoute query-opens a direct stream and otherwise asks intermediateFormat
 * for a PCM format to pass through, recursing from there. CreateAcmConverter opens each planned
 * step with addStep, and each step reads the previous step's destination buffer. convertSteps
 * feeds new bytes through the steps in order, keeping each step's unused source bytes at the front
 * of its Work buffer for the next call. The binding state is one shared AcmBinding.
 */
#include "engine/acm_converter.h"

#include "engine/mm_strings.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <mutex>

namespace engine {

using namespace acm;

namespace {

// Compared with acmGetVersion() >> 16, whose high byte is the major and low byte the minor number
// as AcmStatusText prints them: 0x0200 is 2.00.
constexpr uint32_t kRequiredVersion = 0x0200; // the version's high word
// A route is at most codec, rate and channels, then bits; anything longer
// means the drivers answer in circles.
constexpr int kMaxSteps = 4;

// Changed under the mutex; conversions read the flags without it.
struct AcmBinding {
    // Serialises binding, unbinding and the status text.
    std::mutex mutex;
    // Read without the mutex by acmUsable's fast path; once it is true, acmUsable never binds
    // again.
    std::atomic<bool> loaded{false};
    bool present = false;
    uint32_t version = 0;
    // Stored before loaded in bindLocked, so a reader that sees loaded true also sees its value.
    std::atomic<bool> usable{false};
};

AcmBinding& binding() {
    static AcmBinding b;
    return b;
}

// The caller holds b.mutex. The result is recomputed from the manager on every call.
bool bindLocked(AcmBinding& b) {
    b.present = acmPresent();
    b.version = b.present ? acmGetVersion() : 0;
    // For example, a version of 0x02000000 has a high word of 0x0200 and is usable; 0x01FF0000 is
    // not.
    b.usable = b.present && (b.version >> 16) >= kRequiredVersion;
    b.loaded = true;
    return b.usable;
}

bool acmUsable() {
    AcmBinding& b = binding();
    // Double-checked: after the first bind no lock is taken. The second test under the lock makes
    // only one thread bind.
    if (!b.loaded) {
        std::lock_guard lock(b.mutex);
        if (!b.loaded)
            bindLocked(b);
    }
    return b.usable;
}

// Real-time opens pass no flag; others pass the non-real-time flag.
uint32_t openFlags(bool RealTime) {
    return RealTime ? 0 : ACM_STREAMOPENF_NONREALTIME;
}

bool canOpen(const WaveFormatBlock& Source, const WaveFormatBlock& Dest, uint32_t Flags) {
    // The query flag only asks whether such a stream could open; no handle is made.
    return acmStreamOpen(nullptr, Source, Dest, Flags | ACM_STREAMOPENF_QUERY) == MMSYSERR_NOERROR;
}

struct RouteStep {
    WaveFormatBlock from;
    WaveFormatBlock to;
};

// The intermediate format a route from Source towards Dest goes through
// when no stream converts directly; false when there is none.
bool intermediateFormat(const WaveFormatBlock& Source, const WaveFormatBlock& Dest, uint32_t Flags,
                        WaveFormatBlock& Between) {
    const TWaveFormatEx& src = Source.Format;
    const TWaveFormatEx& dst = Dest.Format;
    Between = {};
    // PCM the PCM driver reads changes channels and rate in one step; wider
    // samples first become 16-bit PCM of their own, as coded formats do.
    if (IsValidPCMFormat(&src)) {
        // Same channels and rate leave only the bits to change. A PCM source gets no intermediate
        // then, so the route fails where the direct stream failed.
        if (dst.nChannels == src.nChannels && dst.nSamplesPerSec == src.nSamplesPerSec)
            return false;
        // Between is zeroed, then given Dest's channels and rate; the suggest flags pin those two,
        // and the manager fills the rest from Source.
        Between.Format.nChannels = dst.nChannels;
        Between.Format.nSamplesPerSec = dst.nSamplesPerSec;
        // A nonzero result from acmFormatSuggest means the manager has no such format.
        if (acmFormatSuggest(Source, Between,
                             ACM_FORMATSUGGESTF_NCHANNELS | ACM_FORMATSUGGESTF_NSAMPLESPERSEC))
            return false;
        if (!canOpen(Between, Dest, Flags)) {
            // When the suggested PCM cannot reach Dest, the bits are flipped, 16 to 8 and anything
            // else to 16. The suggestion is then retried with the bits pinned as well.
            Between.Format.wBitsPerSample = Between.Format.wBitsPerSample == 16 ? 8 : 16;
            if (acmFormatSuggest(Source, Between,
                                 ACM_FORMATSUGGESTF_NCHANNELS | ACM_FORMATSUGGESTF_NSAMPLESPERSEC |
                                     ACM_FORMATSUGGESTF_WBITSPERSAMPLE))
                return false;
        }
        return true;
    }
    // A coded or wider source first asks for PCM at Dest's channels and rate. Failing that, it
    // takes any PCM the manager offers and leaves channels and rate to a later step.
    Between.Format.wFormatTag = WAVE_FORMAT_PCM;
    Between.Format.nChannels = dst.nChannels;
    Between.Format.nSamplesPerSec = dst.nSamplesPerSec;
    if (acmFormatSuggest(Source, Between,
                         ACM_FORMATSUGGESTF_WFORMATTAG | ACM_FORMATSUGGESTF_NCHANNELS |
                             ACM_FORMATSUGGESTF_NSAMPLESPERSEC) == MMSYSERR_NOERROR)
        return true;
    Between = {};
    Between.Format.wFormatTag = WAVE_FORMAT_PCM;
    return acmFormatSuggest(Source, Between, ACM_FORMATSUGGESTF_WFORMATTAG) == MMSYSERR_NOERROR;
}

// The streams from Source to Dest, appended to Route; false when there is no route.
bool planRoute(const WaveFormatBlock& Source, const WaveFormatBlock& Dest, uint32_t Flags,
               std::vector<RouteStep>& Route) {
    // The depth bound also stops recursion when suggestions keep leading to formats that cannot
    // reach Dest.
    if (Route.size() >= kMaxSteps)
        return false;
    if (canOpen(Source, Dest, Flags)) {
        Route.push_back({Source, Dest});
        return true;
    }
    WaveFormatBlock between;
    // The intermediate must itself be reachable from Source by one stream, or the route fails
    // here.
    if (!intermediateFormat(Source, Dest, Flags, between) || !canOpen(Source, between, Flags))
        return false;
    Route.push_back({Source, between});
    // When between equals Dest in tag, bits, channels and rate, the route ends at between.
    if (FormatsDiffer(&between.Format, &Dest.Format))
        return planRoute(between, Dest, Flags, Route);
    return true;
}

bool fitsInt32(uint64_t Value) {
    return Value <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
}

// Opens one stream and appends its step; false leaves the chain for freeing.
bool addStep(TAcmConverter& Chain, const RouteStep& Route, uint8_t* InputBuffer, uint32_t Flags) {
    // On any false the new step is freed with its unique_ptr; steps already in the chain stay for
    // the caller to free.
    auto step = std::make_unique<TAcmStep>();
    if (acmStreamOpen(&step->Stream, Route.from, Route.to, Flags) != MMSYSERR_NOERROR)
        return false;
    if (!Chain.Steps.empty()) {
        TAcmStep& previous = *Chain.Steps.back();
        // Chained steps read the previous step's destination, so convertSteps can pass each step's
        // output straight on.
        step->Source = previous.Destination.data();
        step->SourceSize = previous.DestinationSize;
    } else if (InputBuffer) {
        step->Source = InputBuffer;
        step->SourceSize = Chain.InputSize;
    } else {
        // With no caller buffer the chain owns a source of four times InputSize. For example, an
        // InputSize of 4096 gives 16384 bytes, which also become this step's SourceSize.
        const uint64_t size = 4 * uint64_t(Chain.InputSize);
        if (!fitsInt32(size))
            return false;
        Chain.OwnedInput.assign(size, 0);
        Chain.OwnsInput = true;
        step->Source = Chain.OwnedInput.data();
        step->SourceSize = static_cast<int32_t>(size);
    }
    uint32_t destinationSize = 0;
    // The stream's own estimate of the output for SourceSize bytes sizes Destination. Work is
    // twice SourceSize so kept bytes plus a full new input fit, and both sizes must fit int32.
    if (acmStreamSize(step->Stream, static_cast<uint32_t>(step->SourceSize), destinationSize,
                      ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR ||
        !fitsInt32(destinationSize) || !fitsInt32(2 * uint64_t(step->SourceSize)))
        return false;
    step->DestinationSize = static_cast<int32_t>(destinationSize);
    step->Destination.assign(destinationSize, 0);
    step->Work.assign(2 * size_t(step->SourceSize), 0);

    ACMSTREAMHEADER& h = step->Header;
    h = ACMSTREAMHEADER{};
    // The header is prepared over the full Work and Destination lengths. convertSteps shrinks
    // cbSrcLength and cbDstLength per call, and ~TAcmStep restores them before unpreparing.
    h.pbSrc = step->Work.data();
    h.cbSrcLength = static_cast<uint32_t>(step->Work.size());
    h.dwSrcUser = static_cast<uint32_t>(step->SourceSize);
    h.pbDst = step->Destination.data();
    h.cbDstLength = destinationSize;
    h.dwDstUser = destinationSize;
    if (acmStreamPrepareHeader(step->Stream, &h) != MMSYSERR_NOERROR)
        return false;

    // Output follows the last step added, so after the loop it is the final step's destination.
    Chain.Output = step->Destination.data();
    Chain.OutputSize = step->DestinationSize;
    Chain.Steps.push_back(std::move(step));
    return true;
}

int32_t convertSteps(TAcmConverter* Chain, int32_t Bytes, bool End) {
    if (!Chain || !acmUsable())
        return -1;
    // Negative byte counts become 0 and counts past InputSize are capped.
    int32_t n = std::clamp(Bytes, 0, Chain->InputSize);
    Chain->Pending = false;
    Chain->Starved = false;
    const uint8_t* in = Chain->Input;
    for (const auto& owned : Chain->Steps) {
        TAcmStep& step = *owned;
        const auto held = static_cast<size_t>(step.Leftover);
        if (n > 0)
            std::memcpy(step.Work.data() + held, in, static_cast<size_t>(n));
        const size_t length = held + static_cast<size_t>(n);
        step.Header.cbSrcLength = static_cast<uint32_t>(length);
        step.Header.cbDstLength = static_cast<uint32_t>(step.DestinationSize);
        // Mid-stream only whole blocks are converted and the rest is kept. END lets the stream
        // drop partial blocks and emit what it holds back.
        const uint32_t flags = End ? ACM_STREAMCONVERTF_END : ACM_STREAMCONVERTF_BLOCKALIGN;
        if (acmStreamConvert(step.Stream, &step.Header, flags) != MMSYSERR_NOERROR ||
            !(step.Header.fdwStatus & ACMSTREAMHEADER_STATUSF_DONE))
            return -1;
        // The used count is capped at what was offered. Unused bytes over SourceSize return -1,
        // since the next call could then overrun Work's 2 * SourceSize bytes.
        const size_t used = std::min<size_t>(step.Header.cbSrcLengthUsed, length);
        const size_t unused = length - used;
        if (unused > static_cast<size_t>(step.SourceSize))
            return -1;
        if (unused > 0) {
            // Kept bytes move to the front of Work, where Leftover says the next call finds them.
            std::memmove(step.Work.data(), step.Work.data() + used, unused);
            Chain->Pending = true;
        } else if (!End && used > 0 && step.Header.cbDstLengthUsed == 0) {
            Chain->Starved = true;
        }
        step.Leftover = static_cast<int32_t>(unused);
        // This step's output, capped at its buffer size, is the next step's input.
        n = static_cast<int32_t>(
            std::min<uint32_t>(step.Header.cbDstLengthUsed, step.DestinationSize));
        in = step.Destination.data();
    }
    // Produced is the last step's output, and Consumed restarts at 0 because Output was
    // overwritten.
    Chain->Produced = n;
    Chain->Consumed = 0;
    return n;
}

} // namespace

// Binds again under the lock even when already bound, so a call after FreeAcmLibrary restores
// operation.
bool LoadAcmLibrary() {
    AcmBinding& b = binding();
    std::lock_guard lock(b.mutex);
    return bindLocked(b);
}

void FreeAcmLibrary() {
    AcmBinding& b = binding();
    std::lock_guard lock(b.mutex);
    // loaded stays true, so acmUsable does not rebind and every operation fails until
    // LoadAcmLibrary.
    b.loaded = true;
    b.present = false;
    b.version = 0;
    b.usable = false;
}

std::string AcmStatusText() {
    // Binds first if nothing has yet, so the flags read below are current.
    acmUsable();
    AcmBinding& b = binding();
    std::lock_guard lock(b.mutex);
    if (b.usable)
        return {};
    if (!b.present)
        return LoadMMString(21);
    std::string text = LoadMMString(22);
    // The version is printed as major.minor with two minor digits. For example, 0x02050000 gives
    // "2.05" and 0x01100000 gives "1.16". It replaces the first "%u.%.02u" in the text, which is 8
    // characters long.
    const std::string version = std::to_string(b.version >> 24) + "." +
                                (((b.version >> 16) & 0xFF) < 10 ? "0" : "") +
                                std::to_string((b.version >> 16) & 0xFF);
    if (const size_t at = text.find("%u.%.02u"); at != std::string::npos)
        text.replace(at, 8, version);
    return text;
}

bool FormatsDiffer(const TWaveFormatEx* A, const TWaveFormatEx* B) {
    // A null argument counts as no difference.
    return A && B &&
           (A->wFormatTag != B->wFormatTag || A->wBitsPerSample != B->wBitsPerSample ||
            A->nChannels != B->nChannels || A->nSamplesPerSec != B->nSamplesPerSec);
}

void SuggestPCMFormat(const WaveFormatBlock* Source, TWaveFormatEx& Dest) {
    Dest = {};
    if (!Source)
        return;
    // PCM is read as it is, without asking the manager.
    if (Source->Format.wFormatTag == WAVE_FORMAT_PCM) {
        Dest = Source->Format;
        Dest.cbSize = 0;
        return;
    }
    if (!acmUsable())
        return;
    WaveFormatBlock suggestion{};
    suggestion.Format.wFormatTag = WAVE_FORMAT_PCM;
    // The manager's PCM is taken only if a stream from Source to it can open; otherwise Dest stays
    // all zero.
    if (acmFormatSuggest(*Source, suggestion, ACM_FORMATSUGGESTF_WFORMATTAG) != MMSYSERR_NOERROR ||
        !canOpen(*Source, suggestion, 0))
        return;
    Dest = suggestion.Format;
    Dest.cbSize = 0;
}

bool CanConvert(const WaveFormatBlock* Source, const WaveFormatBlock* Dest, bool RealTime) {
    if (!Source || !Dest || !acmUsable())
        return false;
    // Equal formats need no chain, so this is true without planning a route.
    if (!FormatsDiffer(&Source->Format, &Dest->Format))
        return true;
    std::vector<RouteStep> route;
    return planRoute(*Source, *Dest, openFlags(RealTime), route);
}

TAcmStep::~TAcmStep() {
    // convertSteps left the lengths of the last call in the header, so the prepared full lengths
    // are put back before unpreparing.
    if (Header.fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED) {
        Header.cbSrcLength = static_cast<uint32_t>(Work.size());
        Header.cbDstLength = static_cast<uint32_t>(Destination.size());
        acmStreamUnprepareHeader(Stream, &Header);
    }
    if (Stream)
        acmStreamClose(Stream);
}

TAcmConverter::~TAcmConverter() {
    // Popping from the back destroys the steps from the last to the first.
    while (!Steps.empty())
        Steps.pop_back();
}

PAcmConverter CreateAcmConverter(const WaveFormatBlock* Source, const WaveFormatBlock* Dest,
                                 uint8_t* InputBuffer, bool RealTime, int32_t Size) {
    if (!Source || !Dest || !acmUsable() || !FormatsDiffer(&Source->Format, &Dest->Format))
        return nullptr;
    // A block larger than the caller's input would never convert: that is
    // no route, not a chain that silently gives nothing.
    const int32_t block = Source->Format.nBlockAlign;
    // A zero or negative block align, or an input smaller than one block, gives no chain.
    if (block <= 0 || Size < block)
        return nullptr;
    const uint32_t flags = openFlags(RealTime);
    std::vector<RouteStep> route;
    if (!planRoute(*Source, *Dest, flags, route))
        return nullptr;
    auto chain = std::make_unique<TAcmConverter>();
    // Rounded down to whole blocks. For example, a Size of 1000 with a 36-byte block gives 972.
    chain->InputSize = Size / block * block;
    for (const RouteStep& step : route)
        if (!addStep(*chain, step, InputBuffer, flags))
            return nullptr;
    // Without a caller buffer the input is the chain's owned buffer, which addStep made the first
    // step's source.
    chain->Input = InputBuffer ? InputBuffer : chain->Steps.front()->Source;
    return chain;
}

int32_t ConvertChain(TAcmConverter* Chain, int32_t Bytes) {
    return convertSteps(Chain, Bytes, false);
}

int32_t ConvertChainEnd(TAcmConverter* Chain, int32_t Bytes) {
    return convertSteps(Chain, Bytes, true);
}

void DropChainOutput(TAcmConverter* Chain) {
    // Marks all of Output taken; the next conversion overwrites it.
    if (Chain)
        Chain->Consumed = Chain->Produced;
}

void ResetAcmConverter(TAcmConverter* Chain) {
    if (!Chain)
        return;
    // Each step's kept bytes are dropped along with the stream's own state, so nothing from before
    // the reset reaches the next conversion.
    Chain->Produced = 0;
    Chain->Consumed = 0;
    Chain->Pending = false;
    Chain->Starved = false;
    for (const auto& step : Chain->Steps) {
        step->Leftover = 0;
        acmStreamReset(step->Stream);
    }
}

void FreeAcmConverter(PAcmConverter& Chain) {
    // Destroying the chain unprepares and closes every stream.
    Chain.reset();
}

} // namespace engine
