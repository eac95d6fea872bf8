/*
 * Implements the acm* conversion calls over a process-wide list of in-process drivers.
 * acmFormatSuggest and acmStreamOpen ask each driver in list order and take the first that
 * accepts, and the opened stream owns that driver's codec. A header must be prepared on a stream
 * before acmStreamConvert uses it: preparing records the owner, buffers and lengths in the
 * header's reserved slots and counts it on the stream, and acmStreamClose refuses while any
 * remain. AcmDriverScope and AcmInstallScope swap the driver list or the present/version flags and
 * restore the old values when destroyed.
 */
#include "engine/acm/acm.h"

#include "engine/acm/builtin_drivers.h"

#include <atomic>
#include <limits>
#include <mutex>
#include <new>
#include <utility>

namespace engine::acm {

// What an HACMSTREAM points to: the codec opened by the chosen driver and the number of headers
// currently prepared on it.
struct AcmStream {
    std::unique_ptr<AcmCodec> codec;
    int preparedHeaders = 0;
};

namespace {

// Atomic so a scope can change them while other threads read; the version is reported as 0 while
// not present.
std::atomic<bool> g_present{true};
std::atomic<uint32_t> g_version{AcmBuiltInVersion};

std::mutex& driverMutex() {
    static std::mutex m;
    return m;
}

std::vector<std::shared_ptr<const AcmDriver>>& driverList() {
    // Filled with the built-in drivers on first use; reads through acmDrivers and swaps by the
    // scopes happen under driverMutex.
    static std::vector<std::shared_ptr<const AcmDriver>> list = acmBuiltInDrivers();
    return list;
}

// Where a prepared header keeps what it was prepared with.
enum ReservedSlot : size_t { SlotOwner, SlotSource, SlotSourceLength, SlotDest, SlotDestLength };

bool isPrepared(const ACMSTREAMHEADER* Header) {
    return (Header->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED) != 0;
}

bool ownedBy(const ACMSTREAMHEADER* Header, HACMSTREAM Stream) {
    // A header belongs to the stream whose address was stored when it was prepared.
    return Header->dwReservedDriver[SlotOwner] == reinterpret_cast<uintptr_t>(Stream);
}

// A record no driver could make sense of is refused before any driver sees it.
bool plausible(const WaveFormatBlock& Format) {
    // Zero channels or a zero sample rate is refused.
    return Format.Format.nChannels > 0 && Format.Format.nSamplesPerSec > 0;
}

} // namespace

bool acmPresent() {
    return g_present.load();
}

uint32_t acmGetVersion() {
    return g_present.load() ? g_version.load() : 0;
}

MMRESULT acmFormatSuggest(const WaveFormatBlock& Source, WaveFormatBlock& Dest, uint32_t Flags) {
    if (!acmPresent())
        return MMSYSERR_NODRIVER;
    // Only bits inside the type mask are allowed.
    if ((Flags & ~ACM_FORMATSUGGESTF_TYPEMASK) != 0)
        return MMSYSERR_INVALFLAG;
    if (!plausible(Source))
        return ACMERR_NOTPOSSIBLE;
    // acmDrivers returns a copy made under the lock, so the loop holds no lock and a scope
    // swapping the list cannot disturb it.
    for (const auto& driver : acmDrivers()) {
        // Each driver works on a copy, so a driver that fails leaves Dest as the caller passed it.
        WaveFormatBlock candidate = Dest;
        if (driver->suggest(Source, candidate, Flags)) {
            Dest = std::move(candidate);
            return MMSYSERR_NOERROR;
        }
    }
    return ACMERR_NOTPOSSIBLE;
}

MMRESULT acmStreamOpen(HACMSTREAM* Stream, const WaveFormatBlock& Source,
                       const WaveFormatBlock& Dest, uint32_t Flags) {
    // Cleared first, so every failure leaves a null handle.
    if (Stream)
        *Stream = nullptr;
    if (!acmPresent())
        return MMSYSERR_NODRIVER;
    if ((Flags & ~(ACM_STREAMOPENF_QUERY | ACM_STREAMOPENF_NONREALTIME)) != 0)
        return MMSYSERR_INVALFLAG;
    const bool query = (Flags & ACM_STREAMOPENF_QUERY) != 0;
    // A query needs no handle; any other open does.
    if (!query && !Stream)
        return MMSYSERR_INVALPARAM;
    if (!plausible(Source) || !plausible(Dest))
        return ACMERR_NOTPOSSIBLE;
    for (const auto& driver : acmDrivers()) {
        if (!driver->supports(Source, Dest))
            continue;
        // A query stops at the first driver that supports the pair, without opening a codec.
        if (query)
            return MMSYSERR_NOERROR;
        try {
            // The last argument is true unless the non-real-time flag is set.
            auto codec = driver->open(Source, Dest, (Flags & ACM_STREAMOPENF_NONREALTIME) == 0);
            if (!codec)
                return MMSYSERR_ERROR;
            *Stream = new AcmStream{std::move(codec), 0};
        } catch (const std::bad_alloc&) {
            // Allocation failure in the driver or in new becomes MMSYSERR_NOMEM; other exceptions
            // pass to the caller.
            return MMSYSERR_NOMEM;
        }
        return MMSYSERR_NOERROR;
    }
    return ACMERR_NOTPOSSIBLE;
}

MMRESULT acmStreamClose(HACMSTREAM Stream) {
    if (!Stream)
        return MMSYSERR_INVALHANDLE;
    // A stream with prepared headers cannot close; each must be unprepared first.
    if (Stream->preparedHeaders > 0)
        return ACMERR_BUSY;
    delete Stream;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamSize(HACMSTREAM Stream, uint32_t Input, uint32_t& Output, uint32_t Flags) {
    Output = 0;
    if (!Stream)
        return MMSYSERR_INVALHANDLE;
    uint64_t size = 0;
    // Flags must be exactly one of the two: SOURCE asks for the destination size that Input source
    // bytes need, DESTINATION the reverse. The size is 64-bit, so zero or a value above the 32-bit
    // range is reported as not possible instead of being cut short.
    if (Flags == ACM_STREAMSIZEF_SOURCE)
        size = Stream->codec->destinationSize(Input);
    else if (Flags == ACM_STREAMSIZEF_DESTINATION)
        size = Stream->codec->sourceSize(Input);
    else
        return MMSYSERR_INVALFLAG;
    if (size == 0 || size > std::numeric_limits<uint32_t>::max())
        return ACMERR_NOTPOSSIBLE;
    Output = static_cast<uint32_t>(size);
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamPrepareHeader(HACMSTREAM Stream, ACMSTREAMHEADER* Header) {
    if (!Stream)
        return MMSYSERR_INVALHANDLE;
    if (!Header || Header->cbStruct < sizeof(ACMSTREAMHEADER) || !Header->pbSrc || !Header->pbDst)
        return MMSYSERR_INVALPARAM;
    // Preparing again on the same stream succeeds without counting twice; a header prepared by
    // another stream is refused.
    if (isPrepared(Header))
        return ownedBy(Header, Stream) ? MMSYSERR_NOERROR : MMSYSERR_INVALPARAM;
    Header->dwReservedDriver[SlotOwner] = reinterpret_cast<uintptr_t>(Stream);
    Header->dwReservedDriver[SlotSource] = reinterpret_cast<uintptr_t>(Header->pbSrc);
    Header->dwReservedDriver[SlotSourceLength] = Header->cbSrcLength;
    Header->dwReservedDriver[SlotDest] = reinterpret_cast<uintptr_t>(Header->pbDst);
    Header->dwReservedDriver[SlotDestLength] = Header->cbDstLength;
    // The status is replaced outright, clearing any DONE bit.
    Header->fdwStatus = ACMSTREAMHEADER_STATUSF_PREPARED;
    ++Stream->preparedHeaders;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamUnprepareHeader(HACMSTREAM Stream, ACMSTREAMHEADER* Header) {
    if (!Stream)
        return MMSYSERR_INVALHANDLE;
    if (!Header)
        return MMSYSERR_INVALPARAM;
    if (!isPrepared(Header))
        return ACMERR_UNPREPARED;
    if (!ownedBy(Header, Stream))
        return MMSYSERR_INVALHANDLE;
    // Unpreparing needs the same lengths as at preparation.
    if (Header->cbSrcLength != Header->dwReservedDriver[SlotSourceLength] ||
        Header->cbDstLength != Header->dwReservedDriver[SlotDestLength])
        return MMSYSERR_INVALPARAM;
    for (uintptr_t& slot : Header->dwReservedDriver)
        slot = 0;
    Header->fdwStatus = 0;
    --Stream->preparedHeaders;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamConvert(HACMSTREAM Stream, ACMSTREAMHEADER* Header, uint32_t Flags) {
    if (!Stream)
        return MMSYSERR_INVALHANDLE;
    if (!Header)
        return MMSYSERR_INVALPARAM;
    if ((Flags &
         ~(ACM_STREAMCONVERTF_BLOCKALIGN | ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_END)) != 0)
        return MMSYSERR_INVALFLAG;
    if (!isPrepared(Header))
        return ACMERR_UNPREPARED;
    if (!ownedBy(Header, Stream))
        return MMSYSERR_INVALHANDLE;
    // Conversion needs the prepared buffers and allows the lengths to shrink but not to grow.
    if (reinterpret_cast<uintptr_t>(Header->pbSrc) != Header->dwReservedDriver[SlotSource] ||
        reinterpret_cast<uintptr_t>(Header->pbDst) != Header->dwReservedDriver[SlotDest] ||
        Header->cbSrcLength > Header->dwReservedDriver[SlotSourceLength] ||
        Header->cbDstLength > Header->dwReservedDriver[SlotDestLength])
        return MMSYSERR_INVALPARAM;
    // Cleared before converting, so a failed conversion leaves both used counts at zero.
    Header->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_DONE;
    Header->cbSrcLengthUsed = 0;
    Header->cbDstLengthUsed = 0;
    // START discards the codec's state from earlier blocks before this one.
    if (Flags & ACM_STREAMCONVERTF_START)
        Stream->codec->reset();
    AcmCodec::Result result;
    try {
        result = Stream->codec->convert(
            {Header->pbSrc, Header->cbSrcLength}, {Header->pbDst, Header->cbDstLength},
            (Flags & ACM_STREAMCONVERTF_BLOCKALIGN) != 0, (Flags & ACM_STREAMCONVERTF_END) != 0);
    } catch (const std::bad_alloc&) {
        return MMSYSERR_NOMEM;
    }
    // DONE is set even when the codec fails; the used counts then stay zero.
    Header->fdwStatus |= ACMSTREAMHEADER_STATUSF_DONE;
    if (!result.ok)
        return MMSYSERR_ERROR;
    Header->cbSrcLengthUsed = result.used;
    Header->cbDstLengthUsed = result.produced;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamReset(HACMSTREAM Stream) {
    if (!Stream)
        return MMSYSERR_INVALHANDLE;
    Stream->codec->reset();
    return MMSYSERR_NOERROR;
}

std::vector<std::shared_ptr<const AcmDriver>> acmDrivers() {
    std::lock_guard lock(driverMutex());
    return driverList();
}

std::vector<std::shared_ptr<const AcmDriver>> acmBuiltInDrivers() {
    std::vector<std::shared_ptr<const AcmDriver>> drivers = {
        makePcmDriver(), makeG711Driver(), makeImaAdpcmDriver(),     makeMsAdpcmDriver(),
        makeGsmDriver(), makeMpegDriver(), makeExtensiblePcmDriver(), makeWidePcmDriver()};
    // First match wins, so this order decides which driver handles a pair several support.
    for (auto& encoder : makeG711Encoders())
        drivers.push_back(std::move(encoder));
    drivers.push_back(makeImaAdpcmEncoder());
    drivers.push_back(makeMsAdpcmEncoder());
    drivers.push_back(makeGsmEncoder());
    return drivers;
}

AcmDriverScope::AcmDriverScope(std::vector<std::shared_ptr<const AcmDriver>> Drivers) {
    std::lock_guard lock(driverMutex());
    // Installs the given list and keeps the old one for the destructor.
    m_saved = std::exchange(driverList(), std::move(Drivers));
}

AcmDriverScope::~AcmDriverScope() {
    std::lock_guard lock(driverMutex());
    driverList() = std::move(m_saved);
}

AcmInstallScope::AcmInstallScope(bool Present, uint32_t Version)
    : m_present(g_present.exchange(Present)), m_version(g_version.exchange(Version)) {}

AcmInstallScope::~AcmInstallScope() {
    g_present = m_present;
    g_version = m_version;
}

} // namespace engine::acm
