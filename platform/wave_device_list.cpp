/*
 * Builds this run's device lists from a selection text and keeps the lists in force. The text
 * comes from the environment variable, or else from audio.ini, and parseWaveDeviceSelection turns
 * it into a WaveDeviceSelection. buildLists makes the selected driver slot 0 of both lists and
 * both mappers, then appends ALSA's hinted PCMs. The lists are built lazily under one mutex, and
 * ScopedWaveDevices swaps in hint-free lists while it lives, then restores the previous pointer.
 */
#include "platform/wave_device_list.h"

#include "platform/alsa_wave.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/wave_driver.h"

#include <cstdlib>
#include <mutex>
#include <utility>

namespace platform {

namespace {

// Puts the virtual device behind a device number. Caps and query first ask the device's step hook:
// a Fail action returns its error, and any other kind goes on normally. The direction flag is
// ignored, so both directions report the same caps.
class VirtualDriver final : public WaveDriver {
public:
    explicit VirtualDriver(std::shared_ptr<VirtualWaveDevice> Device)
        : m_device(std::move(Device)) {}

    std::string productName() const override { return m_device->productName(); }

    MMRESULT caps(bool, WaveCaps& Caps) override {
        const WaveStepAction action = m_device->step(WaveStep::Caps);
        if (action.kind == WaveStepAction::Kind::Fail)
            return action.error;
        Caps = m_device->caps();
        return MMSYSERR_NOERROR;
    }

    MMRESULT query(bool, const WaveFormatEx& Format) override {
        const WaveStepAction action = m_device->step(WaveStep::Query);
        if (action.kind == WaveStepAction::Kind::Fail)
            return action.error;
        return m_device->accepts(Format) ? MMSYSERR_NOERROR : WAVERR_BADFORMAT;
    }

    MMRESULT openPort(bool Output, const WaveFormatEx& Format,
                      std::unique_ptr<WavePort>& Port) override {
        MMRESULT error = MMSYSERR_NOERROR;
        Port = m_device->openPort(Output, Format, error);
        return error;
    }

private:
    std::shared_ptr<VirtualWaveDevice> m_device;
};

std::string_view trimmed(std::string_view Text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!Text.empty() && space(Text.front()))
        Text.remove_prefix(1);
    while (!Text.empty() && space(Text.back()))
        Text.remove_suffix(1);
    return Text;
}

// Reads comma-separated options and returns false at the first one it does not know. paced and
// unpaced take no value; capture and source need a non-empty one. A later option overrides an
// earlier one, so "paced,unpaced" ends unpaced. Only the whole option is trimmed, so "capture = x"
// reads the key "capture " and fails. An empty option between commas fails.
bool readVirtualOptions(std::string_view Text, VirtualWaveOptions& Options) {
    while (!Text.empty()) {
        const size_t comma = Text.find(',');
        const std::string_view option = trimmed(Text.substr(0, comma));
        Text = comma == std::string_view::npos ? std::string_view{} : Text.substr(comma + 1);
        const size_t equals = option.find('=');
        const std::string_view key = option.substr(0, equals);
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view{} : option.substr(equals + 1);
        if (key == "paced" && equals == std::string_view::npos)
            Options.paced = true;
        else if (key == "unpaced" && equals == std::string_view::npos)
            Options.paced = false;
        else if (key == "capture" && !value.empty())
            Options.captureFile = std::string(value);
        else if (key == "source" && !value.empty())
            Options.sourceFile = std::string(value);
        else
            return false;
    }
    return true;
}

/// The lists for a selection; with Hints, ALSA's devices follow it.
std::shared_ptr<WaveDeviceLists> buildLists(const std::optional<WaveDeviceSelection>& Selection,
                                            bool Hints) {
    auto lists = std::make_shared<WaveDeviceLists>();
    std::shared_ptr<WaveDriver> selected;
    if (Selection) {
        if (Selection->kind == WaveDeviceSelection::Kind::Virtual) {
            lists->virtualDevice = std::make_shared<VirtualWaveDevice>(Selection->virtualOptions);
            selected = std::make_shared<VirtualDriver>(lists->virtualDevice);
        } else {
            // An ALSA selection uses its PCM name as its product name too.
            selected = makeAlsaDriver(Selection->alsaName, Selection->alsaName);
        }
        // The same driver fills slot 0 of both lists and both mappers, so device 0 and -1 reach it
        // in either direction.
        lists->outputs.push_back(selected);
        lists->inputs.push_back(selected);
        lists->outputMapper = selected;
        lists->inputMapper = selected;
    }
    if (!Hints)
        return lists;
    for (const AlsaPcmHint& hint : alsaPcmHints()) {
        // The selected PCM already has slot 0; listing its hint again would give it a second
        // number.
        if (Selection && Selection->kind == WaveDeviceSelection::Kind::Alsa &&
            hint.name == Selection->alsaName)
            continue;
        auto driver = makeAlsaDriver(hint.name, hint.description);
        if (hint.output)
            lists->outputs.push_back(driver);
        if (hint.input)
            lists->inputs.push_back(driver);
    }
    // The "default" mapper is made only without a selection, and only in a direction that lists at
    // least one device; otherwise that mapper stays null.
    if (!lists->outputMapper && !lists->outputs.empty())
        lists->outputMapper = makeAlsaDriver("default", "Default output device");
    if (!lists->inputMapper && !lists->inputs.empty())
        lists->inputMapper = makeAlsaDriver("default", "Default input device");
    return lists;
}

// The lists are handed out as shared pointers to const, so a caller keeps the lists it got alive
// after a scope replaces them.
std::mutex g_listsMutex;
std::shared_ptr<const WaveDeviceLists> g_lists;

} // namespace

// Prefixes match case-sensitively after trimming: "alsa: hw:0 " gives the name "hw:0". "virtual"
// must be followed by nothing or by ':' and options, so "virtualx" and "" give nullopt, while
// "virtual:" selects the device with default options.
std::optional<WaveDeviceSelection> parseWaveDeviceSelection(std::string_view Text) {
    Text = trimmed(Text);
    WaveDeviceSelection selection;
    constexpr std::string_view alsa = "alsa:";
    constexpr std::string_view virtualName = "virtual";
    if (Text.substr(0, alsa.size()) == alsa) {
        selection.kind = WaveDeviceSelection::Kind::Alsa;
        selection.alsaName = std::string(trimmed(Text.substr(alsa.size())));
        if (selection.alsaName.empty())
            return std::nullopt;
        return selection;
    }
    if (Text.substr(0, virtualName.size()) != virtualName)
        return std::nullopt;
    Text.remove_prefix(virtualName.size());
    if (!Text.empty()) {
        if (Text.front() != ':' || !readVirtualOptions(Text.substr(1), selection.virtualOptions))
            return std::nullopt;
    }
    return selection;
}

std::optional<WaveDeviceSelection> configuredWaveDeviceSelection() {
    // A non-empty variable wins even when it does not parse: nothing is then selected and the file
    // is not read.
    if (const char* value = std::getenv(WaveDeviceVariable); value && *value)
        return parseWaveDeviceSelection(value);
    const IniFile ini(configDir() / "audio.ini");
    return parseWaveDeviceSelection(ini.readString("Devices", "Select", ""));
}

std::shared_ptr<const WaveDeviceLists> currentWaveDeviceLists() {
    std::lock_guard lock(g_listsMutex);
    // The selection is read only on the first call; later changes to the variable or the file do
    // not reach these lists.
    if (!g_lists)
        g_lists = buildLists(configuredWaveDeviceSelection(), true);
    return g_lists;
}

std::shared_ptr<VirtualWaveDevice> selectedVirtualWaveDevice() {
    return currentWaveDeviceLists()->virtualDevice;
}

ScopedWaveDevices::ScopedWaveDevices(std::string_view Selection) {
    auto lists = buildLists(parseWaveDeviceSelection(Selection), false);
    m_virtual = lists->virtualDevice;
    std::lock_guard lock(g_listsMutex);
    // m_virtual keeps the virtual device alive for virtualDevice() after the lists are swapped
    // back.
    m_previous = std::exchange(g_lists, std::move(lists));
}

ScopedWaveDevices::~ScopedWaveDevices() {
    std::lock_guard lock(g_listsMutex);
    // When the previous pointer is null, the next caller builds fresh lists from the
    // configuration.
    g_lists = std::move(m_previous);
}

} // namespace platform
