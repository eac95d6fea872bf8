#pragma once
// Our audio compression manager: the operations the engine's format
// conversion uses (suggest a format, query and open a stream, size, convert
// with block-align and end flags, reset, close) over a registry of drivers.
// Each codec driver turns one format into PCM of the same rate and channels,
// each encoder 16-bit PCM into one coded format of the same rate and
// channels; the PCM driver changes bits, channels and rate. No device
// access here.
//
// Formats are a format record with its extra bytes (WaveFormatBlock); they
// may come straight from a file's header and are checked by every driver
// before use.
//
// Threads: suggest and open may run in any thread; one stream is converted by
// one thread at a time. Conversion may allocate inside a decoder, so it runs
// in a loading thread, never in a device callback.

#include "engine/acm/acm_driver.h"
#include "engine/wave_format.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine::acm {

using MMRESULT = uint32_t;

inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_ERROR = 1;
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
inline constexpr MMRESULT MMSYSERR_NODRIVER = 6;
inline constexpr MMRESULT MMSYSERR_NOMEM = 7;
inline constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
inline constexpr MMRESULT ACMERR_NOTPOSSIBLE = 512;
inline constexpr MMRESULT ACMERR_BUSY = 513;
inline constexpr MMRESULT ACMERR_UNPREPARED = 514;

// acmFormatSuggest: the fields of the destination that are fixed.
inline constexpr uint32_t ACM_FORMATSUGGESTF_WFORMATTAG = 0x00010000;
inline constexpr uint32_t ACM_FORMATSUGGESTF_NCHANNELS = 0x00020000;
inline constexpr uint32_t ACM_FORMATSUGGESTF_NSAMPLESPERSEC = 0x00040000;
inline constexpr uint32_t ACM_FORMATSUGGESTF_WBITSPERSAMPLE = 0x00080000;
inline constexpr uint32_t ACM_FORMATSUGGESTF_TYPEMASK = 0x00FF0000;

// acmStreamOpen.
inline constexpr uint32_t ACM_STREAMOPENF_QUERY = 0x00000001;
inline constexpr uint32_t ACM_STREAMOPENF_NONREALTIME = 0x00000004;

// acmStreamSize.
inline constexpr uint32_t ACM_STREAMSIZEF_SOURCE = 0x00000000;
inline constexpr uint32_t ACM_STREAMSIZEF_DESTINATION = 0x00000001;

// acmStreamConvert.
inline constexpr uint32_t ACM_STREAMCONVERTF_BLOCKALIGN = 0x00000004;
inline constexpr uint32_t ACM_STREAMCONVERTF_START = 0x00000010;
inline constexpr uint32_t ACM_STREAMCONVERTF_END = 0x00000020;

// Stream header status.
inline constexpr uint32_t ACMSTREAMHEADER_STATUSF_DONE = 0x00010000;
inline constexpr uint32_t ACMSTREAMHEADER_STATUSF_PREPARED = 0x00020000;
inline constexpr uint32_t ACMSTREAMHEADER_STATUSF_INQUEUE = 0x00100000;

/// The version our manager reports: 4.00 (major in the top byte, minor in
/// the next, build below).
inline constexpr uint32_t AcmBuiltInVersion = 0x04000000;

/// One conversion's buffers. The source and destination pointers and lengths
/// given at prepare time are the most a conversion may use; a conversion
/// reports the bytes it took and gave in the Used fields.
struct ACMSTREAMHEADER {
    uint32_t cbStruct = sizeof(ACMSTREAMHEADER);
    uint32_t fdwStatus = 0;
    uintptr_t dwUser = 0;
    uint8_t* pbSrc = nullptr;
    uint32_t cbSrcLength = 0;
    uint32_t cbSrcLengthUsed = 0;
    uintptr_t dwSrcUser = 0;
    uint8_t* pbDst = nullptr;
    uint32_t cbDstLength = 0;
    uint32_t cbDstLengthUsed = 0;
    uintptr_t dwDstUser = 0;
    uintptr_t dwReservedDriver[10] = {}; // the manager's: the prepared buffers
};

struct AcmStream;
using HACMSTREAM = AcmStream*;

/// True when the manager is installed (always, unless a test says otherwise).
bool acmPresent();
/// The manager's version, 0xMMmmBBBB.
uint32_t acmGetVersion();

/// Fills Dest with a format Source converts to. The fields named by Flags are
/// taken from Dest as given; the first driver with a suggestion fills the
/// rest. ACMERR_NOTPOSSIBLE when no driver has one.
MMRESULT acmFormatSuggest(const WaveFormatBlock& Source, WaveFormatBlock& Dest, uint32_t Flags);

/// Opens a stream from Source to Dest (Stream may be null with
/// ACM_STREAMOPENF_QUERY, which only asks). ACMERR_NOTPOSSIBLE when no
/// driver converts the pair.
MMRESULT acmStreamOpen(HACMSTREAM* Stream, const WaveFormatBlock& Source,
                       const WaveFormatBlock& Dest, uint32_t Flags);
/// Closes a stream; its headers must be unprepared first (ACMERR_BUSY).
MMRESULT acmStreamClose(HACMSTREAM Stream);
/// Destination bytes needed for Input source bytes (ACM_STREAMSIZEF_SOURCE),
/// or source bytes that fill Input destination bytes (..._DESTINATION).
MMRESULT acmStreamSize(HACMSTREAM Stream, uint32_t Input, uint32_t& Output, uint32_t Flags);
MMRESULT acmStreamPrepareHeader(HACMSTREAM Stream, ACMSTREAMHEADER* Header);
/// The header's lengths must be those it was prepared with.
MMRESULT acmStreamUnprepareHeader(HACMSTREAM Stream, ACMSTREAMHEADER* Header);
/// Converts cbSrcLength bytes at pbSrc into at most cbDstLength bytes at
/// pbDst (both within the prepared buffers). ACM_STREAMCONVERTF_BLOCKALIGN
/// converts whole source blocks only; ACM_STREAMCONVERTF_END marks the end of
/// the data: a partial block is dropped and held-back output is flushed (call
/// again while it produces output). Returns when the header is done.
MMRESULT acmStreamConvert(HACMSTREAM Stream, ACMSTREAMHEADER* Header, uint32_t Flags);
/// Forgets the stream's state (held-back input and output).
MMRESULT acmStreamReset(HACMSTREAM Stream);

/// The drivers asked by suggest and open, first to last.
std::vector<std::shared_ptr<const AcmDriver>> acmDrivers();
/// The built-in drivers: PCM, G.711, IMA ADPCM, Microsoft ADPCM, GSM 6.10,
/// MPEG audio, extensible and wide PCM; then the encoders from 16-bit PCM
/// to G.711, IMA and Microsoft ADPCM and GSM 6.10.
std::vector<std::shared_ptr<const AcmDriver>> acmBuiltInDrivers();

/// Replaces the driver list for its lifetime (tests). Not while streams are
/// being opened in another thread.
class AcmDriverScope {
public:
    explicit AcmDriverScope(std::vector<std::shared_ptr<const AcmDriver>> Drivers);
    ~AcmDriverScope();
    AcmDriverScope(const AcmDriverScope&) = delete;
    AcmDriverScope& operator=(const AcmDriverScope&) = delete;

private:
    std::vector<std::shared_ptr<const AcmDriver>> m_saved;
};

/// Makes the manager look absent or of another version until the scope ends
/// (tests of the texts for a missing or old manager).
class AcmInstallScope {
public:
    AcmInstallScope(bool Present, uint32_t Version);
    ~AcmInstallScope();
    AcmInstallScope(const AcmInstallScope&) = delete;
    AcmInstallScope& operator=(const AcmInstallScope&) = delete;

private:
    bool m_present;
    uint32_t m_version;
};

} // namespace engine::acm
