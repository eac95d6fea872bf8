// Stand-in language-text libraries for the tests: texts that exercise the
// loader's contract (numbers and capacity passed, long texts, texts without
// a terminator, texts that look like printf formats, Windows-1252 bytes).
// Built twice: with the export, and without it (KL4STR_STUB_NO_EXPORT).

#include "show/kl4str/kl4str.h"

#include <cstdio>
#include <cstring>

namespace {

void copyText(const char* Text, char* Buffer, int32_t Capacity) {
    const std::size_t length = strnlen(Text, static_cast<std::size_t>(Capacity) - 1);
    std::memcpy(Buffer, Text, length);
    Buffer[length] = '\0';
}

void stubText(int32_t Number, char* Buffer, int32_t Capacity) {
    switch (Number) {
    case 100: { // longer than any buffer: the library cuts it at the capacity
        char text[2001];
        std::memset(text, 'a', 2000);
        text[2000] = '\0';
        copyText(text, Buffer, Capacity);
        break;
    }
    case 101: // fills the whole capacity and writes no terminator
        std::memset(Buffer, 'b', static_cast<std::size_t>(Capacity));
        break;
    case 102:
        copyText("%s%n%x", Buffer, Capacity);
        break;
    case 103:
        copyText("Place %d", Buffer, Capacity);
        break;
    case 104:
        copyText("\xE9t\xE9 \x80", Buffer, Capacity); // "ete" with accents and the euro sign
        break;
    default:
        std::snprintf(Buffer, static_cast<std::size_t>(Capacity), "text %d of %d",
                      static_cast<int>(Number), static_cast<int>(Capacity));
        break;
    }
}

} // namespace

#ifdef KL4STR_STUB_NO_EXPORT
// Exported under another name, so the loader finds no "_LLStr".
extern "C" __attribute__((visibility("default"))) void LLStr(int32_t Number, char* Buffer,
                                                             int32_t Capacity) {
    stubText(Number, Buffer, Capacity);
}
#else
extern "C" __attribute__((visibility("default"))) void kl4strLLStr(int32_t Number, char* Buffer,
                                                                   int32_t Capacity) {
    stubText(Number, Buffer, Capacity);
}
#endif
