/*
 * Implements the byte routines, integer parsing, device-id texts and start-up flags declared in
 * mm_utils.h. Each byte routine checks its count before calling the C library, so a count of zero
 * or less touches no memory. Device-id parsing tries the two fixed words, in any case, before
 * falling back to decimalToInt32. startupFlags builds its record from the platform queries on the
 * first call, and every later call returns that same object.
 */
#include "engine/mm_utils.h"

#include "platform/system_info.h"

#include <charconv>
#include <cstring>
#include <strings.h>

namespace engine {

void IncBy(int32_t& x, int32_t n) {
    // The sum is taken in unsigned arithmetic, where overflow is defined, and then converted back,
    // so INT32_MAX + 1 wraps to INT32_MIN.
    x = static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(n));
}

void FillBytes(void* dest, int32_t count, uint8_t value) {
    if (count > 0)
        std::memset(dest, value, static_cast<size_t>(count));
}

void FillLongs(void* dest, int32_t count, uint32_t value) {
    if (count <= 0)
        return;
    auto* bytes = static_cast<uint8_t*>(dest);
    // Example: a count of 10 writes two whole copies of value over bytes 0 to 7, and bytes 8 and 9
    // get value & 0xFF.
    const size_t words = static_cast<size_t>(count) / 4;
    for (size_t i = 0; i < words; ++i)
        std::memcpy(bytes + 4 * i, &value, 4);
    std::memset(bytes + 4 * words, static_cast<uint8_t>(value & 0xFF),
                static_cast<size_t>(count) % 4);
}

void MoveBytes(const void* source, void* dest, int32_t count) {
    if (count > 0)
        std::memmove(dest, source, static_cast<size_t>(count));
}

bool CompareBytes(const void* p, const void* q, int32_t count) {
    return count <= 0 || std::memcmp(p, q, static_cast<size_t>(count)) == 0;
}

std::optional<int32_t> decimalToInt32(std::string_view text) {
    // from_chars takes no leading '+', so a single one is dropped here. In "+-5" the plus is kept
    // and the parse fails; a lone "+" is also kept and fails.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-')
        text.remove_prefix(1);
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed. "12x" parses 12, but end stops short of the text's end, so
    // the result is nullopt.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

namespace {
constexpr std::string_view mapperWord = "MapperId";
constexpr std::string_view badDeviceWord = "badDeviceId";

bool sameWord(std::string_view text, std::string_view word) {
    // The lengths are compared first, so a word that is only a prefix of the text, or the text of
    // a word, never matches.
    return text.size() == word.size() && ::strncasecmp(text.data(), word.data(), word.size()) == 0;
}
} // namespace

std::string deviceIdToText(int32_t id) {
    if (id == MapperDeviceId)
        return std::string(mapperWord);
    if (id == BadDeviceId)
        return std::string(badDeviceWord);
    return std::to_string(id);
}

std::optional<int32_t> deviceIdFromText(std::string_view text) {
    if (sameWord(text, mapperWord))
        return MapperDeviceId;
    if (sameWord(text, badDeviceWord))
        return BadDeviceId;
    return decimalToInt32(text);
}

const StartupFlags& startupFlags() {
    // A function-local static is initialised once, even when several threads make the first call
    // together, so the platform is queried only once.
    static const StartupFlags flags = [] {
        const platform::WindowsVersionFlags version = platform::windowsVersionFlags();
        const platform::CpuInfo cpu = platform::cpuInfo();
        StartupFlags f;
        f.windows95 = version.windows95;
        f.windows98 = version.windows98;
        f.nt3 = version.nt3;
        f.nt4OrLater = version.nt4OrLater;
        f.nt = version.nt3 || version.nt4OrLater;
        f.cpuFamily = cpu.family;
        f.mmx = cpu.mmx;
        return f;
    }();
    return flags;
}

void InitMMUtils() {
    // This only forces the first evaluation; the returned reference is discarded.
    startupFlags();
}

} // namespace engine
