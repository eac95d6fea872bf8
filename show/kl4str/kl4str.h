#pragma once
// The calling contract of the language-text library libkl4str.so.
//
// The library exports one C function under the name "_LLStr". Given a text
// number (1..435 are in use), a caller-owned buffer and its capacity, it
// writes the text into the buffer, cut so that text and terminating zero fit
// the capacity. Texts are single-byte Windows-1252. An unknown number gives
// the empty text. The call keeps no state between calls.
//
// The show program passes a buffer of LLStrBufferSize bytes and the capacity
// LLStrCapacity, and terminates the result itself, so a library that writes
// no terminator still yields at most LLStrCapacity - 1 characters.
//
// Another library honouring this contract changes the program's language.

#include <cstddef>
#include <cstdint>

namespace kl4str {

inline constexpr const char* ExportName = "_LLStr";
inline constexpr std::size_t LLStrBufferSize = 1028;
inline constexpr int32_t LLStrCapacity = 1025;
/// The highest text number in use.
inline constexpr int32_t LastTextNumber = 435;

/// The export's type, for dlsym.
using TLLStrExport = void (*)(int32_t Number, char* Buffer, int32_t Capacity);

} // namespace kl4str

/// The export itself, for a library that provides it: defining this function
/// defines "_LLStr" (the name the loader looks up).
extern "C" void kl4strLLStr(int32_t Number, char* Buffer, int32_t Capacity) __asm__("_LLStr");
