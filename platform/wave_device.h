#pragma once
// The wave devices, shaped as the engine's device components expect the
// system's wave functions: numbered devices per direction with product names
// and format bits, a format query, open and close with their notices, and
// buffers (headers) that are prepared, queued, played or recorded and handed
// back in the order they were queued.
//
// Behind the numbers stand ALSA's PCM devices and, when selected, one extra
// device (the virtual device or an ALSA PCM by name; see
// platform/wave_device_list.h). Device -1 (the mapper) opens ALSA's
// "default", or the selected extra device when there is one.
//
// Rules every device keeps:
// - An output header comes back (Done) only when its samples have played;
//   an input header when it is full, or partly filled at a stop or reset.
// - Pausing before anything is written holds the output: what is written
//   then plays from the restart.
// - A reset gives back every queued header, in order, before it returns;
//   the position is 0 afterwards and a paused output stays paused.
// - Positions count sample frames since the last reset in 64 bits.
// - The callback runs on the device's own thread (Done) or on the caller's
//   thread inside open and close (Open, Close). It must not call the device.
//   The device holds none of its locks while it calls it.

#include "platform/wave_format_ex.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

// Results, numbered as the system's wave functions number them.
using MMRESULT = uint32_t;
inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_ERROR = 1;
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
inline constexpr MMRESULT MMSYSERR_NOTENABLED = 3;
inline constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
inline constexpr MMRESULT MMSYSERR_NODRIVER = 6;
inline constexpr MMRESULT MMSYSERR_NOMEM = 7;
inline constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
inline constexpr MMRESULT MMSYSERR_BADERRNUM = 9;
inline constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
inline constexpr MMRESULT WAVERR_BADFORMAT = 32;
inline constexpr MMRESULT WAVERR_STILLPLAYING = 33;
inline constexpr MMRESULT WAVERR_UNPREPARED = 34;

// Header flags.
inline constexpr uint32_t WHDR_DONE = 0x01;
inline constexpr uint32_t WHDR_PREPARED = 0x02;
inline constexpr uint32_t WHDR_INQUEUE = 0x10;

// Format bits of the capabilities: in each band (11025, 22050, 44100 Hz)
// mono 8-bit, stereo 8-bit, mono 16-bit, stereo 16-bit.
inline constexpr uint32_t WAVE_FORMAT_1M08 = 0x001;
inline constexpr uint32_t WAVE_FORMAT_1S08 = 0x002;
inline constexpr uint32_t WAVE_FORMAT_1M16 = 0x004;
inline constexpr uint32_t WAVE_FORMAT_1S16 = 0x008;
inline constexpr uint32_t WAVE_FORMAT_2M08 = 0x010;
inline constexpr uint32_t WAVE_FORMAT_2S08 = 0x020;
inline constexpr uint32_t WAVE_FORMAT_2M16 = 0x040;
inline constexpr uint32_t WAVE_FORMAT_2S16 = 0x080;
inline constexpr uint32_t WAVE_FORMAT_4M08 = 0x100;
inline constexpr uint32_t WAVE_FORMAT_4S08 = 0x200;
inline constexpr uint32_t WAVE_FORMAT_4M16 = 0x400;
inline constexpr uint32_t WAVE_FORMAT_4S16 = 0x800;
inline constexpr uint32_t WAVE_FORMAT_ALL_BANDS = 0xFFF;

// Open flags.
inline constexpr uint32_t WAVE_FORMAT_QUERY = 0x1; ///< only ask whether the format is taken

/// The mapper: the default device.
inline constexpr int32_t WAVE_MAPPER = -1;

/// A buffer as the devices take it. The engine's chain header begins with
/// it, so the same header goes to the device unchanged. While a header is
/// queued (WHDR_INQUEUE) lpNext and reserved belong to the device, and the
/// data must not be touched.
struct WaveHdr {
    uint8_t* lpData = nullptr;
    uint32_t dwBufferLength = 0;  ///< bytes to play, or room to record into
    uint32_t dwBytesRecorded = 0; ///< bytes recorded (input)
    uintptr_t dwUser = 0;
    /// WHDR_* bits; the device sets WHDR_DONE from its thread, so readers
    /// that poll it see a whole value.
    std::atomic<uint32_t> dwFlags{0};
    uint32_t dwLoops = 0;
    WaveHdr* lpNext = nullptr;
    uintptr_t reserved = 0;
};

/// What a device tells its owner.
enum class WaveMessage {
    Open,  ///< the device is open
    Close, ///< the device is closed
    Done,  ///< a header comes back (played, or recorded)
};
using WaveCallback = std::function<void(WaveMessage Message, WaveHdr* Header)>;

struct WaveCaps {
    std::string productName;
    uint32_t driverVersion = 0;
    uint32_t formats = 0; ///< WAVE_FORMAT_1M08 ... bits
    uint16_t channels = 0;
};

enum class WaveTimeUnit { Samples, Bytes };

/// One open device of either direction. Made by waveOutOpen or waveInOpen;
/// destroying a device that is still open resets it (the headers come back
/// marked done, without notices: the owner is going) and closes it. Every
/// operation may be called from any thread except the device's own (the
/// callback).
class WaveDevice {
public:
    virtual ~WaveDevice() = default;

    virtual MMRESULT prepareHeader(WaveHdr* Header) = 0;
    /// WAVERR_STILLPLAYING while the header is queued.
    virtual MMRESULT unprepareHeader(WaveHdr* Header) = 0;
    /// Output: queues the header for playing. Input: queues it to record
    /// into (waveInAddBuffer). WAVERR_UNPREPARED for a header not prepared.
    virtual MMRESULT write(WaveHdr* Header) = 0;
    /// Output: holds playback where it is (also before anything is queued).
    virtual MMRESULT pause() = 0;
    /// Output: plays on from where pause held.
    virtual MMRESULT restart() = 0;
    /// Input: starts recording into the queued headers.
    virtual MMRESULT start() = 0;
    /// Input: stops recording; a partly filled header comes back, empty
    /// ones stay queued.
    virtual MMRESULT stop() = 0;
    /// Gives back every queued header in order (before it returns) and sets
    /// the position to 0. An output stays paused when it was; an input stops.
    virtual MMRESULT reset() = 0;
    /// Frames played (output) or recorded (input) since the last reset, in
    /// samples or bytes. The device answers in the unit asked when it can
    /// and sets Unit to the one it answers in.
    virtual MMRESULT getPosition(WaveTimeUnit& Unit, int64_t& Value) = 0;
    /// WAVERR_STILLPLAYING while headers are queued. After a successful
    /// close every other operation answers MMSYSERR_INVALHANDLE.
    virtual MMRESULT close() = 0;
    /// Underruns (output: the device ran dry and went on) or overruns
    /// (input) since the open; the system's wave functions have no such
    /// count, ours keep it.
    virtual int64_t xruns() const = 0;
};

// ---------------------------------------------------------------------------
// Output devices (the list of this run: platform/wave_device_list.h).

/// Number of output devices.
uint32_t waveOutGetNumDevs();
/// Capabilities of device Id (-1: the mapper). MMSYSERR_BADDEVICEID for an
/// Id outside the list.
MMRESULT waveOutGetDevCaps(int32_t Id, WaveCaps& Caps);
/// Opens device Id for Format; with WAVE_FORMAT_QUERY only asks whether it
/// plays the format (exactly that rate; WAVERR_BADFORMAT when refused) and
/// leaves Device alone. The Open notice comes before this returns.
MMRESULT waveOutOpen(std::unique_ptr<WaveDevice>* Device, int32_t Id, const WaveFormatEx& Format,
                     WaveCallback Callback, uint32_t Flags);
/// Our text for an error code; MMSYSERR_BADERRNUM for an unknown one.
MMRESULT waveOutGetErrorText(MMRESULT Error, std::string& Text);

// ---------------------------------------------------------------------------
// Input devices.

uint32_t waveInGetNumDevs();
MMRESULT waveInGetDevCaps(int32_t Id, WaveCaps& Caps);
MMRESULT waveInOpen(std::unique_ptr<WaveDevice>* Device, int32_t Id, const WaveFormatEx& Format,
                    WaveCallback Callback, uint32_t Flags);
MMRESULT waveInGetErrorText(MMRESULT Error, std::string& Text);

} // namespace platform
