/*
 * Gives the waveOut and waveIn entry points over the current device lists. A device id indexes the
 * list for its direction, and WAVE_MAPPER selects that direction's mapper driver. Opening checks
 * the flags, answers format queries, opens a port, applies the Open step hook, and wraps the port
 * in a WaveStream that runs the stream and sends the open notice. Error codes map to fixed texts.
 */
#include "platform/wave_device.h"

#include "platform/wave_driver.h"
#include "platform/wave_stream.h"

#include <system_error>

namespace platform {

namespace {

// The snapshot of the lists is handed back in Lists, so the caller keeps it while using the
// driver. WAVE_MAPPER is tested before the range check, and an id outside the list gives no
// driver.
std::shared_ptr<WaveDriver> driverFor(bool Output, int32_t Id,
                                      std::shared_ptr<const WaveDeviceLists>& Lists) {
    Lists = currentWaveDeviceLists();
    const auto& list = Output ? Lists->outputs : Lists->inputs;
    if (Id == WAVE_MAPPER)
        return Output ? Lists->outputMapper : Lists->inputMapper;
    if (Id < 0 || static_cast<size_t>(Id) >= list.size())
        return nullptr;
    return list[static_cast<size_t>(Id)];
}

MMRESULT getCaps(bool Output, int32_t Id, WaveCaps& Caps) {
    std::shared_ptr<const WaveDeviceLists> lists;
    const std::shared_ptr<WaveDriver> driver = driverFor(Output, Id, lists);
    if (!driver)
        return MMSYSERR_BADDEVICEID;
    return driver->caps(Output, Caps);
}

MMRESULT openDevice(bool Output, std::unique_ptr<WaveDevice>* Device, int32_t Id,
                    const WaveFormatEx& Format, WaveCallback Callback, uint32_t Flags) {
    // WAVE_FORMAT_QUERY is the only flag taken; any other bit is refused.
    if (Flags & ~WAVE_FORMAT_QUERY)
        return MMSYSERR_INVALFLAG;
    std::shared_ptr<const WaveDeviceLists> lists;
    const std::shared_ptr<WaveDriver> driver = driverFor(Output, Id, lists);
    if (!driver)
        return MMSYSERR_BADDEVICEID;
    // A query only asks the driver and needs no Device pointer.
    if (Flags & WAVE_FORMAT_QUERY)
        return driver->query(Output, Format);
    if (!Device)
        return MMSYSERR_INVALPARAM;
    std::unique_ptr<WavePort> port;
    if (const MMRESULT error = driver->openPort(Output, Format, port))
        return error;
    // A Fail hook closes the port and returns the hook's error. A Silent hook opens the stream
    // without calling notifyOpen.
    const WaveStepAction action = port->step(WaveStep::Open);
    if (action.kind == WaveStepAction::Kind::Fail) {
        port->close();
        return action.error;
    }
    std::unique_ptr<WaveStream> stream;
    try {
        stream = std::make_unique<WaveStream>(Output ? WaveStream::Direction::Output
                                                     : WaveStream::Direction::Input,
                                              Format, std::move(port), std::move(Callback));
    } catch (const std::system_error&) {
        // The system_error comes from starting the stream's thread. The port was moved into the
        // stream and closes with it.
        return MMSYSERR_NOMEM; // no thread for the stream; the port closed with it
    }
    if (action.kind == WaveStepAction::Kind::Normal)
        stream->notifyOpen();
    *Device = std::move(stream);
    return MMSYSERR_NOERROR;
}

// Our own texts for the codes the devices answer.
const char* errorText(MMRESULT Error) {
    switch (Error) {
    case MMSYSERR_NOERROR:
        return "The command was carried out.";
    case MMSYSERR_ERROR:
        return "The sound device failed.";
    case MMSYSERR_BADDEVICEID:
        return "There is no sound device with this number.";
    case MMSYSERR_NOTENABLED:
        return "The sound device is not enabled.";
    case MMSYSERR_ALLOCATED:
        return "The sound device is in use by another program.";
    case MMSYSERR_INVALHANDLE:
        return "The sound device is not open.";
    case MMSYSERR_NODRIVER:
        return "The sound device is not there.";
    case MMSYSERR_NOMEM:
        return "There is not enough memory for the sound device.";
    case MMSYSERR_NOTSUPPORTED:
        return "The sound device does not do this.";
    case MMSYSERR_INVALFLAG:
        return "The sound device was given an unknown flag.";
    case MMSYSERR_INVALPARAM:
        return "The sound device was given an invalid parameter.";
    case WAVERR_BADFORMAT:
        return "The sound device does not take this wave format.";
    case WAVERR_STILLPLAYING:
        return "The sound device still holds buffers.";
    case WAVERR_UNPREPARED:
        return "The buffer was not prepared for the sound device.";
    default:
        return nullptr;
    }
}

MMRESULT getErrorText(MMRESULT Error, std::string& Text) {
    const char* text = errorText(Error);
    // An unknown code gives MMSYSERR_BADERRNUM and leaves Text unchanged.
    if (!text)
        return MMSYSERR_BADERRNUM;
    Text = text;
    return MMSYSERR_NOERROR;
}

} // namespace

uint32_t waveOutGetNumDevs() {
    // Counts only the listed devices; the mapper is not one of them.
    return static_cast<uint32_t>(currentWaveDeviceLists()->outputs.size());
}

MMRESULT waveOutGetDevCaps(int32_t Id, WaveCaps& Caps) {
    return getCaps(true, Id, Caps);
}

MMRESULT waveOutOpen(std::unique_ptr<WaveDevice>* Device, int32_t Id, const WaveFormatEx& Format,
                     WaveCallback Callback, uint32_t Flags) {
    return openDevice(true, Device, Id, Format, std::move(Callback), Flags);
}

MMRESULT waveOutGetErrorText(MMRESULT Error, std::string& Text) {
    return getErrorText(Error, Text);
}

uint32_t waveInGetNumDevs() {
    return static_cast<uint32_t>(currentWaveDeviceLists()->inputs.size());
}

MMRESULT waveInGetDevCaps(int32_t Id, WaveCaps& Caps) {
    return getCaps(false, Id, Caps);
}

MMRESULT waveInOpen(std::unique_ptr<WaveDevice>* Device, int32_t Id, const WaveFormatEx& Format,
                    WaveCallback Callback, uint32_t Flags) {
    return openDevice(false, Device, Id, Format, std::move(Callback), Flags);
}

MMRESULT waveInGetErrorText(MMRESULT Error, std::string& Text) {
    return getErrorText(Error, Text);
}

} // namespace platform
