/*
 * Maps CD error codes to fixed English texts through a linear search of a table of codes and
 * texts.
 */
#include "cdcopy/cd_errors.h"

#include <array>
#include <string_view>

namespace cdcopy {

namespace {

struct Entry {
    int32_t code;
    std::string_view text;
};

constexpr auto kTexts = std::to_array<Entry>({
    {CDERR_NONE, ""},
    {CDERR_INIT, "Initialization Error"},
    {CDERR_HANDLE, "Invalid Handle"},
    {CDERR_PARAM, "Invalid param"},
    {CDERR_DEVICEID, "Invalid DeviceID"},
    {CDERR_ALREADYOPEN, "Device already Open"},
    {CDERR_NOTREADY, "Device not ready"},
    {CDERR_OPEN, "Unable to open device"},
    {CDERR_CLOSE, "Unable to close device"},
    {CDERR_LOADEJECT, "Unable to load/eject device"},
    {CDERR_START, "Unable to start device"},
    {CDERR_PAUSE, "Unable to pause device"},
    {CDERR_RESTART, "Unable to restart device"},
    {CDERR_STOP, "Unable to stop device"},
    {CDERR_LOCK, "Unable to lock/unlock device"},
    {CDERR_READ, "Unable to read audio data"},
    {CDERR_SYNC, "Synchronisation failed"},
    {CDERR_LOADASPI, "Could not load WNASPI32.DLL"},
    {CDERR_NOMANAGER, "ASPI-Manager not available"},
    {CDERR_NOADAPTER, "No Host-Adapter available"},
    {CDERR_ASPIDEVICEID, "Invalid DeviceID"},
    {CDERR_TIMEOUT, "Timeout during ASPI-call"},
});

} // namespace

// A code found in the table returns CDERR_NONE; CDERR_NONE itself gives an empty text. Any other
// code gives "Unknown error code" and returns CDERR_UNKNOWN.
int32_t CDErrorText(int32_t Code, std::string& Text) {
    for (const Entry& e : kTexts) {
        if (e.code == Code) {
            Text = e.text;
            return CDERR_NONE;
        }
    }
    Text = "Unknown error code";
    return CDERR_UNKNOWN;
}

std::string CDErrorString(int32_t Code) {
    std::string text;
    // The status is dropped; an unknown code still yields its fallback text.
    CDErrorText(Code, text);
    return text;
}

} // namespace cdcopy
